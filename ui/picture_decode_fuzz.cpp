// Fuzz target: decoding any bytes as a picture, through libjpeg-turbo and libpng built into the fuzz build.
#include <cstdint>

#include "tests/support/fuzz_check.h"
#include "ui/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteBlock bytes(data, data + size);
    // The background is taken from the data's first bytes, so blending sees many.
    std::uint32_t background = 0;
    for (std::size_t i = 0; i < size && i < 3; ++i) background = background << 8 | data[i];
    const DecodedPicture picture = DecodePicture(bytes, background);
    if (picture.empty()) {
        FUZZ_CHECK(picture.width == 0 && picture.height == 0);
        return 0;
    }
    FUZZ_CHECK(picture.width > 0 && picture.height > 0);
    FUZZ_CHECK(picture.width <= kMaxPictureSide && picture.height <= kMaxPictureSide);
    FUZZ_CHECK(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height);
    FUZZ_CHECK(picture.pixels.size() <= static_cast<std::size_t>(kMaxPicturePixels));
    return 0;
}
