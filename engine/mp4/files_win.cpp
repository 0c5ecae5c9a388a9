// Files as sources and sinks over the wide Windows file calls: UTF-16 paths,
// 64-bit offsets given with each read, large reads and writes.
#include <windows.h>

#include <utility>

#include "engine/mp4/files.h"
#include "platform/handles.h"

namespace {

// Larger reads and writes go in parts: ReadFile and WriteFile count in 32 bits.
constexpr DWORD LargestPart = 1u << 30;

// Maps the common Windows error codes for a full disk, a missing path, denied access and a locked
// file to short phrases, and gives any other code as its number, so the text is never empty.
std::string ErrorText(DWORD error)
{
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "disk full";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "no such file or folder";
        case ERROR_ACCESS_DENIED:
            return "access denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is in use";
        default:
            return "Windows error " + std::to_string(error);
    }
}

// Serves reads at any offset from an open handle, checked against the size given at construction
// rather than the file's current length.
class WindowsFileSource : public ByteSource {
public:
    WindowsFileSource(Handle file, uint64_t size) : file_(std::move(file)), size_(size) {}

    uint64_t Size() const override { return size_; }

    bool ReadAt(uint64_t offset, void* data, size_t size) override
    {
        // Testing offset first keeps size_ - offset from wrapping, and comparing against that
        // difference avoids the sum offset + size, which could overflow: with size_ 100, offset 90
        // and size 20, 20 > 10 refuses the read.
        if (offset > size_ || size > size_ - offset) {
            error_ = "a read past the end of the file";
            return false;
        }
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            const DWORD part = size < LargestPart ? static_cast<DWORD>(size) : LargestPart;
            OVERLAPPED at = {};  // on a handle opened for plain I/O this only gives the offset
            // Each call names its own 64-bit offset in two halves, so reads never depend on a
            // shared file position: offset 2^32 + 16 gives Offset 16 and OffsetHigh 1.
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD got = 0;
            if (!ReadFile(file_.Get(), bytes, part, &got, &at)) {
                error_ = ErrorText(GetLastError());
                return false;
            }
            // A successful read of zero bytes means the file ended before the size taken at
            // opening; without this check the loop would never end.
            if (got == 0) {
                error_ = "the file got shorter";
                return false;
            }
            // A short read moves on by what it got, and the loop asks again for the rest.
            bytes += got;
            offset += got;
            size -= got;
        }
        return true;
    }

    std::string LastError() const override { return error_; }

private:
    Handle file_;
    uint64_t size_;
    std::string error_;
};

// Writes one after another at the handle's file position, so the file's bytes come out in the
// order of the Write calls.
class WindowsFileSink : public FileSink {
public:
    explicit WindowsFileSink(Handle file) : file_(std::move(file)) {}

    bool Write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const DWORD part = size < LargestPart ? static_cast<DWORD>(size) : LargestPart;
            DWORD wrote = 0;
            if (!WriteFile(file_.Get(), bytes, part, &wrote, nullptr)) {
                error_ = ErrorText(GetLastError());
                return false;
            }
            // A successful write of nothing would otherwise loop for ever; it is reported as a
            // full disk.
            if (wrote == 0) {
                error_ = "disk full";
                return false;
            }
            bytes += wrote;
            size -= wrote;
        }
        return true;
    }

    bool Close() override
    {
        // The handle is taken out of file_ before it is closed, and a null one counts as already
        // closed and succeeds; a failed CloseHandle is reported through LastError.
        HANDLE file = file_.Release();
        if (!file || CloseHandle(file)) return true;
        error_ = ErrorText(GetLastError());
        return false;
    }

    std::string LastError() const override { return error_; }

private:
    Handle file_;
    std::string error_;
};

}  // namespace

// Opens an existing file for reading, shared with other readers, with a hint for reading in order;
// its size is read once here and fixed in the source.
std::unique_ptr<ByteSource> OpenFileSource(const FilePath& path, std::string* error)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    // Both failures share one branch: GetLastError then holds the code of whichever call failed.
    if (!file || !GetFileSizeEx(file.Get(), &size)) {
        if (error) *error = ErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsFileSource>(std::move(file), static_cast<uint64_t>(size.QuadPart));
}

// CREATE_ALWAYS empties an existing file or makes a new one, and share mode 0 keeps any other
// opener out while it is written.
std::unique_ptr<FileSink> CreateFileSink(const FilePath& path, std::string* error)
{
    Handle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        if (error) *error = ErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsFileSink>(std::move(file));
}
