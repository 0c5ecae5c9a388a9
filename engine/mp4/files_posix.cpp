// Files as sources and sinks over POSIX calls, for the native tests and the
// benchmark's joiner.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "engine/mp4/files.h"

namespace {

// Owner of one file descriptor.
class FileDescriptor {
public:
    // Takes ownership of fd; a negative value means none is held.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    // The descriptor is set to -1 even when close fails, so the destructor never closes it twice;
    // on failure errno is left for the caller to read.
    bool Close()
    {
        if (fd_ < 0) return true;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

// errno as ASCII: strerror's text follows the locale.
std::string ErrorText(int error)
{
    // Fixed ASCII text for the common codes; any other errno becomes "error N", so messages never
    // depend on the locale.
    switch (error) {
        case ENOSPC:
            return "disk full";
        case ENOENT:
            return "no such file or folder";
        case EACCES:
            return "access denied";
        case EIO:
            return "input/output error";
        default:
            return "error " + std::to_string(error);
    }
}

class PosixFileSource : public ByteSource {
public:
    // The size is taken once at open, and reads are checked against it, not against the file's
    // current length.
    PosixFileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

    uint64_t Size() const override { return size_; }

    bool ReadAt(uint64_t offset, void* data, size_t size) override
    {
        // Written so no sum can overflow: offset is compared first, then size against what is
        // left; for a 10-byte file, offset 7 with 4 bytes fails since 4 > 3.
        if (offset > size_ || size > size_ - offset) {
            error_ = "a read past the end of the file";
            return false;
        }
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            // Each pread is capped at 1 GiB, and a short read just continues from where it
            // stopped.
            const size_t part = size < (size_t(1) << 30) ? size : size_t(1) << 30;
            const ssize_t got = ::pread(fd_.Get(), bytes, part, static_cast<off_t>(offset));
            // A read interrupted by a signal is retried.
            if (got < 0 && errno == EINTR) continue;
            // Zero bytes before the expected end means the file shrank after it was opened.
            if (got <= 0) {
                error_ = got < 0 ? ErrorText(errno) : "the file got shorter";
                return false;
            }
            bytes += got;
            offset += static_cast<uint64_t>(got);
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    std::string LastError() const override { return error_; }

private:
    FileDescriptor fd_;
    uint64_t size_;
    std::string error_;
};

class PosixFileSink : public FileSink {
public:
    explicit PosixFileSink(int fd) : fd_(fd) {}

    // Loops until every byte is written, since write may take fewer than asked.
    bool Write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const size_t part = size < (size_t(1) << 30) ? size : size_t(1) << 30;
            const ssize_t wrote = ::write(fd_.Get(), bytes, part);
            // A write interrupted by a signal is retried.
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error_ = wrote < 0 ? ErrorText(errno) : "nothing written";
                return false;
            }
            bytes += wrote;
            size -= static_cast<size_t>(wrote);
        }
        return true;
    }

    bool Close() override
    {
        // On failure the reason comes from the errno that close left behind.
        if (fd_.Close()) return true;
        error_ = ErrorText(errno);
        return false;
    }

    std::string LastError() const override { return error_; }

private:
    FileDescriptor fd_;
    std::string error_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const FilePath& path, std::string* error)
{
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = ErrorText(errno);
        return nullptr;
    }
    struct stat info;
    // fstat works on the opened descriptor, so the checked file is the one read; anything but a
    // regular file is refused, and the descriptor is closed by hand because no owner holds it yet.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error) *error = "not a file";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFileSource>(fd, static_cast<uint64_t>(info.st_size));
}

std::unique_ptr<FileSink> CreateFileSink(const FilePath& path, std::string* error)
{
    // O_TRUNC empties an existing file; a new one gets mode 0644, before the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = ErrorText(errno);
        return nullptr;
    }
    return std::make_unique<PosixFileSink>(fd);
}
