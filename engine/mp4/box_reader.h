// Reading the MP4 box format out of byte blocks: a cursor over big-endian
// fields that never reads past its block, box headers in their 32-bit, 64-bit
// and "to the end" forms, and a walk over the boxes packed in a payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mp4 {

constexpr uint32_t FourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// A box type as ASCII for error details: printable bytes as they are, others as \xNN.
std::string FourCCText(uint32_t type);

// Big-endian fields from a byte block. A read past the end gives zeros and
// fails the cursor for good, so a parser reads a whole record and checks once.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8() { return Need(1) ? data_[pos_++] : 0; }
    uint16_t U16() { return uint16_t(Read(2)); }
    uint32_t U24() { return uint32_t(Read(3)); }
    uint32_t U32() { return uint32_t(Read(4)); }
    uint64_t U64() { return Read(8); }
    void Skip(size_t count)
    {
        if (Need(count)) pos_ += count;
    }
    // The next `count` bytes, or null (and a failed cursor) when fewer are left.
    const uint8_t* Take(size_t count)
    {
        if (!Need(count)) return nullptr;
        const uint8_t* bytes = data_ + pos_;
        pos_ += count;
        return bytes;
    }

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Left() const { return size_ - pos_; }

private:
    bool Need(size_t count)
    {
        if (ok_ && count <= size_ - pos_) return true;
        ok_ = false;
        return false;
    }
    uint64_t Read(size_t count)
    {
        if (!Need(count)) return 0;
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) value = value << 8 | data_[pos_ + i];
        pos_ += count;
        return value;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The most header bytes a box can have: size, type, 64-bit size, uuid.
constexpr size_t MaxBoxHeaderSize = 32;

struct BoxHeader {
    uint32_t type = 0;
    uint32_t headerSize = 0;  // 8 or 16, and 16 more for a uuid box
    uint64_t size = 0;        // the whole box, header included
};

enum class HeaderStatus {
    Ok,
    Cut,         // the header itself does not fit in the room left
    BadSize,     // a size smaller than the header, or 0 where "to the end" is not allowed
    PastTheEnd,  // the box runs past the room left
};

// Decodes the header of the box whose first bytes are `bytes` (`available` of
// them, at most what `room` allows); `room` is what is left of the container
// (the file or the parent box) from the box's start. Size 0 means "to the end
// of the container" only where `toEndAllowed`.
HeaderStatus DecodeBoxHeader(const uint8_t* bytes, size_t available, uint64_t room, bool toEndAllowed,
                             BoxHeader& header);

// One box inside a payload held in memory.
struct Box {
    uint32_t type = 0;
    size_t offset = 0;  // from the start of the walked block
    size_t size = 0;    // header included
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
};

// Walks the boxes packed in a block, such as a container's payload. Next()
// gives one box after another; it returns false at the end of the block and
// on a broken box, which Failed() and Problem() then describe.
class BoxWalker {
public:
    BoxWalker(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Next(Box& box);
    bool Failed() const { return status_ != HeaderStatus::Ok; }
    HeaderStatus Problem() const { return status_; }
    // The offset within the block of the box that failed.
    size_t ProblemOffset() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    HeaderStatus status_ = HeaderStatus::Ok;
};

}  // namespace mp4
