// The session file: DPAPI-encrypted, replaced atomically.
#include "engine/win/session_win.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "platform/handles.h"

namespace {

// The file name, joined to the folder of the running executable.
constexpr wchar_t kFileName[] = L"Cmd_Core.session";
// 64 KiB. A file larger than this, or an empty one, is reported as unreadable without any attempt
// to decrypt it.
constexpr DWORD kMaxFile = 64 << 10;

// Mixed into the encryption, so the blob is this engine's and not any
// program's that the same user runs. Not a secret: DPAPI's key is the user's.
constexpr char kEntropy[] = "Vantrel Cmd_Core sign-in v1";
// The description DPAPI stores inside the encrypted blob.
constexpr wchar_t kDescription[] = L"Vantrel sign-in";

// Owner of the buffer DPAPI allocates; a plain text one is wiped before it goes.
class LocalBlob {
public:
    // Pass true for a buffer that holds decrypted text and false for one that holds only the
    // encrypted form.
    explicit LocalBlob(bool wipe) : wipe_(wipe) {}
    ~LocalBlob()
    {
        if (!blob.pbData) return;
        if (wipe_) SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;

    DATA_BLOB blob{};

private:
    bool wipe_;
};

// Zeroes the bytes before clearing them, so the decrypted record does not stay in freed memory.
// SecureZeroMemory is not optimized away.
void Wipe(std::string& text)
{
    if (!text.empty()) SecureZeroMemory(text.data(), text.size());
    text.clear();
}

// DATA_BLOB needs a non-const pointer; the blobs made here are used only as DPAPI input.
DATA_BLOB BlobOf(const void* data, size_t size)
{
    return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

bool ReadSmallFile(const std::wstring& path, std::string& bytes)
{
    // Others may read the file while it is open, but not write to it.
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    // One ReadFile for the whole size, which the 64 KiB bound keeps within a DWORD; a short read
    // counts as failure.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFile) return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
           read == bytes.size();
}

}  // namespace

std::wstring SessionFilePath()
{
    // Starts at MAX_PATH and doubles while the name fills the whole buffer, which is how
    // GetModuleFileNameW signals truncation: 260, 520 and so on up to 33280, where it gives up.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            // Either separator counts, and the executable's name after it is replaced by
            // kFileName.
            const size_t slash = path.find_last_of(L"\\/");
            if (slash == std::wstring::npos) return {};
            return path.substr(0, slash + 1) + kFileName;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

SessionLoad LoadSession(CookieJar& jar)
{
    const std::wstring path = SessionFilePath();
    // A missing file or an unknown folder is None, not Unreadable: nothing is saved, so there is
    // nothing to warn about.
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return SessionLoad::None;
    std::string sealed;
    if (!ReadSmallFile(path, sealed)) return SessionLoad::Unreadable;
    DATA_BLOB in = BlobOf(sealed.data(), sealed.size());
    // The entropy's length leaves out the terminating NUL. SaveSession uses the same bytes, and
    // any difference makes decryption fail.
    DATA_BLOB entropy = BlobOf(kEntropy, sizeof kEntropy - 1);
    LocalBlob plain(true);
    // With CRYPTPROTECT_UI_FORBIDDEN, DPAPI fails rather than prompting the user.
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain.blob))
        return SessionLoad::Unreadable;
    std::string record(reinterpret_cast<const char*>(plain.blob.pbData), plain.blob.cbData);
    Session session;
    const bool ok = ParseSessionRecord(record, session);
    // The plain copy is wiped whether or not it parsed; the DPAPI buffer is wiped by its LocalBlob
    // owner.
    Wipe(record);
    if (!ok) return SessionLoad::Unreadable;
    AddSessionToJar(session, jar);
    return SessionLoad::Loaded;
}

bool SaveSession(const Session& session, std::string& error)
{
    const std::wstring path = SessionFilePath();
    if (path.empty()) {
        error = "the engine's folder is unknown";
        return false;
    }
    std::string record = SessionRecord(session);
    DATA_BLOB in = BlobOf(record.data(), record.size());
    DATA_BLOB entropy = BlobOf(kEntropy, sizeof kEntropy - 1);
    LocalBlob sealed(false);
    const BOOL encrypted = CryptProtectData(&in, kDescription, &entropy, nullptr, nullptr,
                                            CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob);
    Wipe(record);
    if (!encrypted) {
        error = "encryption failed (" + std::to_string(GetLastError()) + ")";
        return false;
    }

    // Written beside the final name, then moved over it: a reader finds the
    // old file or the new one, never half of one.
    const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // The temporary name carries the process id, so two runs saving at once never write into the
    // same temporary file.
    bool written = false;
    {
        Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD done = 0;
        // Flushed before the move, so the renamed file already holds every byte on disk.
        written = file && WriteFile(file.Get(), sealed.blob.pbData, sealed.blob.cbData, &done, nullptr) &&
                  done == sealed.blob.cbData && FlushFileBuffers(file.Get());
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move itself is on disk.
    if (!written ||
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot write the file beside the engine (" + std::to_string(GetLastError()) + ")";
        // On failure the temporary file is removed, and any saved sign-in stays as it was.
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

SessionRemoval RemoveSession()
{
    const std::wstring path = SessionFilePath();
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return SessionRemoval::NotThere;
    // Whatever exists under the name is deleted; if the delete fails, the file stays for the user
    // to remove.
    return DeleteFileW(path.c_str()) ? SessionRemoval::Removed : SessionRemoval::Failed;
}
