// Decoding JPEG and PNG file data into opaque 32-bit pixels that a picture box can draw as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "text/text.h"

// Pictures larger than this are refused from their header, before any pixel
// memory is taken: a small file can claim a size that no process could hold.
constexpr int kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 64LL * 1024 * 1024;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    // Top-down rows without padding; each pixel is 0x??RRGGBB (top byte unused),
    // which in memory is the B, G, R, unused byte order of a 32-bit DIB.
    std::vector<std::uint32_t> pixels;

    bool empty() const { return pixels.empty(); }
};

// Decodes JPEG (baseline or progressive) or PNG data, told apart by their
// signatures. PNG transparency is blended over `background` (0x00RRGGBB).
// Anything else, a corrupt or truncated file, or one over the size limits
// gives an empty picture. A JPEG that ends before its end-of-image marker
// counts as truncated, even though the library would fill the rest with grey.
DecodedPicture DecodePicture(const ByteBlock& bytes, std::uint32_t background);
