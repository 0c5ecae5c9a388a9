// libFuzzer target for the joiner: the box reader, the table builder, the
// HEVC check and the moov writer. An input is a video file, then, from its
// second "ftyp" box on, an audio file (so a seed is two files put end to
// end); without a second ftyp it is a silent video. The joined file goes to
// a sink that only counts.
#include <algorithm>
#include <cstring>

#include "engine/mp4/join.h"

namespace {

class ViewSource : public ByteSource {
public:
    ViewSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* data, size_t size) override
    {
        if (offset > size_ || size > size_ - offset) return false;
        if (size > 0) std::memcpy(data, data_ + offset, size);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class CountingSink : public ByteSink {
public:
    bool Write(const void*, size_t size) override
    {
        written_ += size;
        return true;
    }

private:
    uint64_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The audio file starts 4 bytes before the second "ftyp" (its size field).
    static const uint8_t ftyp[] = {'f', 't', 'y', 'p'};
    size_t split = size;
    if (size > 8) {
        const uint8_t* second = std::search(data + 8, data + size, ftyp, ftyp + 4);
        if (second != data + size) split = static_cast<size_t>(second - data) - 4;
    }
    ViewSource video(data, split), audio(data + split, size - split);
    CountingSink sink;
    JoinDashStreams(video, split < size ? &audio : nullptr, sink);
    return 0;
}
