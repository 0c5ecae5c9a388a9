// Small reads from a source through a window of a few kilobytes: walking
// many small things (top-level box headers, NAL unit headers) then costs one
// read of the source per window, however small the things are.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/mp4/join.h"

namespace mp4 {

class SourceWindow {
public:
    static constexpr size_t Size = 4096;

    explicit SourceWindow(ByteSource& source) : source_(source) {}

    // Copies `size` bytes (at most Size) at `offset`; false when the source
    // ends before them or cannot be read.
    bool Read(uint64_t offset, void* data, size_t size)
    {
        if (offset < start_ || offset - start_ > filled_ || size > filled_ - (offset - start_)) {
            const uint64_t total = source_.Size();
            if (offset > total || size > Size) return false;
            filled_ = static_cast<size_t>(std::min<uint64_t>(Size, total - offset));
            start_ = offset;
            if (filled_ < size || !source_.ReadAt(offset, buffer_, filled_)) {
                filled_ = 0;
                return false;
            }
        }
        std::memcpy(data, buffer_ + (offset - start_), size);
        return true;
    }

private:
    ByteSource& source_;
    uint8_t buffer_[Size];
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

}  // namespace mp4
