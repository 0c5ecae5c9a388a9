// Writing MP4 boxes into a byte block: big-endian fields, and boxes whose
// size is filled in once their contents are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mp4 {

using Bytes = std::vector<uint8_t>;

inline void PutU8(Bytes& out, uint8_t value) { out.push_back(value); }
inline void PutU16(Bytes& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}
inline void PutU32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}
inline void PutU64(Bytes& out, uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}
inline void PutZeros(Bytes& out, size_t count) { out.insert(out.end(), count, 0); }
inline void PutBytes(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Starts a box; returns where it starts, for EndBox. The moov is the largest
// box built in memory, and the sample limit keeps it far below 4 GiB, so a
// 32-bit size always fits.
inline size_t BeginBox(Bytes& out, uint32_t type)
{
    const size_t start = out.size();
    PutU32(out, 0);
    PutU32(out, type);
    return start;
}
inline size_t BeginFullBox(Bytes& out, uint32_t type, uint8_t version, uint32_t flags)
{
    const size_t start = BeginBox(out, type);
    PutU32(out, uint32_t(version) << 24 | (flags & 0xffffff));
    return start;
}
inline void EndBox(Bytes& out, size_t start)
{
    const uint32_t size = static_cast<uint32_t>(out.size() - start);
    for (int i = 0; i < 4; ++i) out[start + i] = uint8_t(size >> (24 - 8 * i));
}

}  // namespace mp4
