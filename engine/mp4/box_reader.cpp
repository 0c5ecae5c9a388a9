// Box headers and the walk over packed boxes.
#include "engine/mp4/box_reader.h"

namespace mp4 {

// A backslash is escaped as well, so "\x" in the text always starts an escape; for example
// 0x6d6f6f00 gives "moo\x00".
std::string FourCCText(uint32_t type)
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = static_cast<unsigned char>(type >> shift);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    return text;
}

// Reads size and type, then the 64-bit size when size32 is 1 and the 16-byte uuid extension; each
// extra read is preceded by a check against both room and available, so the cursor never runs
// short.
HeaderStatus DecodeBoxHeader(const uint8_t* bytes, size_t available, uint64_t room, bool toEndAllowed,
                             BoxHeader& header)
{
    if (room < 8 || available < 8) return HeaderStatus::Cut;
    Cursor cursor(bytes, available);
    const uint32_t size32 = cursor.U32();
    header.type = cursor.U32();
    header.headerSize = 8;
    if (size32 == 1) {
        if (room < 16 || available < 16) return HeaderStatus::Cut;
        header.size = cursor.U64();
        header.headerSize = 16;
    } else if (size32 == 0) {
        if (!toEndAllowed) return HeaderStatus::BadSize;
        // Size 0 takes the whole room, so the box ends exactly at the container's end.
        header.size = room;
    } else {
        header.size = size32;
    }
    if (header.type == FourCC("uuid")) {
        header.headerSize += 16;
        if (room < header.headerSize || available < header.headerSize) return HeaderStatus::Cut;
    }
    // For example, size32 of 4 is smaller than the 8-byte header, and a 64-bit size of 12 is
    // smaller than its 16-byte header: both are BadSize.
    if (header.size < header.headerSize) return HeaderStatus::BadSize;
    if (header.size > room) return HeaderStatus::PastTheEnd;
    return HeaderStatus::Ok;
}

bool BoxWalker::Next(Box& box)
{
    // After a failure status_ stays non-Ok and pos_ stays at the broken box, so every later Next()
    // returns false and ProblemOffset() points at it.
    if (status_ != HeaderStatus::Ok || pos_ == size_) return false;
    const size_t room = size_ - pos_;
    BoxHeader header;
    // The whole block is in memory, so available and room are the same; size 0 is refused inside a
    // walked block.
    status_ = DecodeBoxHeader(data_ + pos_, room, room, false, header);
    if (status_ != HeaderStatus::Ok) return false;
    // header.size <= room, so it fits in size_t.
    box.type = header.type;
    box.offset = pos_;
    box.size = static_cast<size_t>(header.size);
    box.payload = data_ + pos_ + header.headerSize;
    box.payloadSize = box.size - header.headerSize;
    // pos_ advances only by a size already checked to be at most room, so it never passes size_.
    pos_ += box.size;
    return true;
}

}  // namespace mp4
