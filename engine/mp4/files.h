// Files as the joiner's sources and sinks: the downloaded stream files in,
// the joined file out. On Windows a path is UTF-16 and every call is a wide
// one, so any folder name works; elsewhere a path is the system's bytes.
#pragma once

#include <memory>
#include <string>

#include "engine/mp4/join.h"

#ifdef _WIN32
using FilePath = std::wstring;
#else
using FilePath = std::string;
#endif

// Opens an existing file for reading. Null when it cannot be opened, with the
// reason in `error` (ASCII) when given.
std::unique_ptr<ByteSource> OpenFileSource(const FilePath& path, std::string* error = nullptr);

// A file being written. The destructor closes it too, but only Close() says
// whether the last of the data reached the disk.
class FileSink : public ByteSink {
public:
    virtual bool Close() = 0;
};

// Creates the file, or empties an existing one. Null when it cannot be
// created, with the reason in `error` (ASCII) when given.
std::unique_ptr<FileSink> CreateFileSink(const FilePath& path, std::string* error = nullptr);
