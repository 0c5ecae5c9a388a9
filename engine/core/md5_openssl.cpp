// MD5 through OpenSSL's libcrypto, for the native build only.
#include "engine/core/md5.h"

#include <openssl/evp.h>

std::string Md5Hex(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest stores the digest's byte count in length; on a failed call it returns 0, which
    // gives the empty string the header promises.
    if (!EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr)) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so each byte becomes two lower-case hex digits.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}
