// Whole-file reads and writes over the ANSI file functions.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/handles.h"

namespace {

// Copies the view into a std::string because the ANSI call needs a terminating null, which a
// string_view need not carry. A missing path gives INVALID_FILE_ATTRIBUTES, which every caller
// here tests for.
DWORD AttributesOf(std::string_view path) { return GetFileAttributesA(std::string(path).c_str()); }

}  // namespace

bool WriteWholeFile(std::string_view path, const ByteBlock& bytes)
{
    // CREATE_ALWAYS refuses to replace a hidden or system file unless the
    // same attributes are asked for, so ask for the ones the file has.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD existing = AttributesOf(path);
    // Only the hidden and system bits are passed on. A folder, a missing path or a plain file
    // keeps FILE_ATTRIBUTE_NORMAL, and bits such as archive or read-only are never asked for.
    if (existing != INVALID_FILE_ATTRIBUTES && !(existing & FILE_ATTRIBUTE_DIRECTORY) &&
        (existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        attributes = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    // Share mode 0 keeps every other opener out while the bytes go in. CREATE_ALWAYS truncates an
    // existing file, so writing the empty block leaves a file of length zero.
    Handle file(CreateFileA(std::string(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes,
                            nullptr));
    if (!file) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a DWORD count, so the block goes in pieces of at most 1 GiB (1u << 30):
        // a 2.5 GiB block takes three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A call that succeeds yet writes nothing would never advance `done`, so it ends the write
        // as a failure.
        if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

ByteBlock ReadWholeFile(std::string_view path)
{
    Handle file(CreateFileA(std::string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    ByteBlock content;
    LARGE_INTEGER size{};
    // The size is only a reservation hint. The loop reads until ReadFile reports zero bytes,
    // whatever GetFileSizeEx said.
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0)
        content.reserve(static_cast<size_t>(size.QuadPart));
    unsigned char buffer[65536];
    for (;;) {
        DWORD read = 0;
        // A failed read part-way drops what was gathered: the caller gets the empty block, never a
        // prefix.
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr)) return {};
        if (read == 0) break;
        content.insert(content.end(), buffer, buffer + read);
    }
    return content;
}

bool FileExists(std::string_view path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(std::string_view path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileAt(std::string_view path) { return DeleteFileA(std::string(path).c_str()) != FALSE; }

bool SetHiddenAttribute(std::string_view path)
{
    // FILE_ATTRIBUTE_HIDDEN replaces the whole attribute set, so read-only and archive are cleared
    // in the same call.
    return SetFileAttributesA(std::string(path).c_str(), FILE_ATTRIBUTE_HIDDEN) != FALSE;
}
