// MD5 for request signing, from Windows itself (BCrypt).
#include "engine/core/md5.h"

#include <windows.h>
#include <bcrypt.h>

namespace {

// One owner per BCrypt handle kind.
struct AlgorithmOwner {
    BCRYPT_ALG_HANDLE handle = nullptr;
    ~AlgorithmOwner()
    {
        if (handle) BCryptCloseAlgorithmProvider(handle, 0);
    }
};

struct HashOwner {
    BCRYPT_HASH_HANDLE handle = nullptr;
    ~HashOwner()
    {
        if (handle) BCryptDestroyHash(handle);
    }
};

bool Ok(NTSTATUS status) { return status >= 0; }

}  // namespace

std::string Md5Hex(std::string_view data)
{
    AlgorithmOwner algorithm;
    if (!Ok(BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_MD5_ALGORITHM, nullptr, 0))) return {};
    HashOwner hash;
    if (!Ok(BCryptCreateHash(algorithm.handle, &hash.handle, nullptr, 0, nullptr, 0, 0))) return {};
    // BCryptHashData takes a ULONG length; hash in pieces so any size is whole.
    size_t at = 0;
    do {
        const ULONG piece = static_cast<ULONG>(std::min<size_t>(data.size() - at, 1u << 30));
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + at));
        if (!Ok(BCryptHashData(hash.handle, bytes, piece, 0))) return {};
        at += piece;
    } while (at < data.size());
    UCHAR digest[16];
    if (!Ok(BCryptFinishHash(hash.handle, digest, sizeof digest, 0))) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (UCHAR byte : digest) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}
