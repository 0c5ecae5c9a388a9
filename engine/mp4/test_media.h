// For the joiner's tests: the media files tests/media/make-media wrote for
// this build, byte blocks as sources and sinks, and finding boxes in a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "engine/mp4/join.h"

#ifdef _WIN32
#include "tests/support/build_file.h"
#endif

using Bytes = std::vector<uint8_t>;

inline std::string MediaPath(const std::string& name)
{
    const std::string path = std::string(MEDIA_DIR) + "/" + name;
#ifdef _WIN32
    return BuildFilePath(path);
#else
    return path;
#endif
}

// The whole file; empty when it cannot be read.
inline Bytes ReadMedia(const std::string& name)
{
    std::ifstream file(MediaPath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class MemorySource : public ByteSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* data, size_t size) override
    {
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        if (size > 0) std::memcpy(data, bytes_.data() + offset, size);
        return true;
    }

private:
    Bytes bytes_;
};

class MemorySink : public ByteSink {
public:
    bool Write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        return true;
    }
    const Bytes& Written() const { return bytes_; }

private:
    Bytes bytes_;
};

// Joins files of the media folder in memory; `audio` may be empty.
inline Bytes JoinMedia(const std::string& video, const std::string& audio, JoinResult* result = nullptr)
{
    MemorySource videoSource(ReadMedia(video));
    MemorySource audioSource(audio.empty() ? Bytes() : ReadMedia(audio));
    MemorySink sink;
    const JoinResult joined = JoinDashStreams(videoSource, audio.empty() ? nullptr : &audioSource, sink);
    if (result) *result = joined;
    return joined ? sink.Written() : Bytes();
}

inline uint32_t ReadU32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

inline void WriteU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// Where the boxes along a path of types start, in file order, e.g. every
// trun of {"moof", "traf", "trun"}. Reads 32-bit and 64-bit sizes and does
// not look past a broken box.
inline std::vector<size_t> FindBoxes(const Bytes& file, std::initializer_list<const char*> path)
{
    std::vector<size_t> found;
    const std::vector<const char*> types(path);
    // Depth first, in order: walk one level's boxes, descending into matches.
    const auto walk = [&](auto& self, size_t start, size_t end, size_t depth) -> void {
        size_t at = start;
        while (end - at >= 8) {
            uint64_t size = ReadU32(file, at);
            size_t header = 8;
            if (size == 1 && end - at >= 16) {
                size = uint64_t(ReadU32(file, at + 8)) << 32 | ReadU32(file, at + 12);
                header = 16;
            } else if (size == 0) {
                size = end - at;
            }
            if (size < header || size > end - at) return;
            if (std::memcmp(&file[at + 4], types[depth], 4) == 0) {
                if (depth + 1 == types.size()) {
                    found.push_back(at);
                } else {
                    self(self, at + header, at + static_cast<size_t>(size), depth + 1);
                }
            }
            at += static_cast<size_t>(size);
        }
    };
    walk(walk, 0, file.size(), 0);
    return found;
}

// The types of the top-level boxes, in order.
inline std::vector<std::string> TopLevelTypes(const Bytes& file)
{
    std::vector<std::string> types;
    size_t at = 0;
    while (file.size() - at >= 8) {
        uint64_t size = ReadU32(file, at);
        if (size == 1 && file.size() - at >= 16)
            size = uint64_t(ReadU32(file, at + 8)) << 32 | ReadU32(file, at + 12);
        types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (size < 8 || size > file.size() - at) break;
        at += static_cast<size_t>(size);
    }
    return types;
}
