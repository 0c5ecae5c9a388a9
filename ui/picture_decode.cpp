// Decodes JPEG and PNG file data with libjpeg-turbo and libpng into opaque 32-bit pixels.
#include "ui/picture_decode.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <new>

#include <jpeglib.h>
#include <jerror.h>  // the message codes
#include <png.h>

namespace {

bool SizeAllowed(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= static_cast<std::uint64_t>(kMaxPicturePixels);
}

// Pixel memory within the limits can still be more than a 32-bit process has.
bool TryResize(std::vector<std::uint32_t>& pixels, std::size_t count) noexcept
{
    try {
        pixels.resize(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool StartsWith(const ByteBlock& bytes, std::initializer_list<unsigned char> signature)
{
    if (bytes.size() < signature.size()) return false;
    std::size_t i = 0;
    for (unsigned char b : signature) {
        if (bytes[i++] != b) return false;
    }
    return true;
}

// libjpeg's own handler ends the process; ours jumps back to the decoder.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// A premature end is only a warning to libjpeg, which then pads the rest of the
// picture with grey; we show no half picture. Other warnings (stray bytes
// between markers and the like) are common in real files that look fine.
void JpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegFail(info);
}

void JpegSilent(j_common_ptr) {}

// No C++ object with a destructor lives in this frame: a longjmp must not skip one.
bool DecodeJpeg(const ByteBlock& bytes, DecodedPicture* out)
{
    if (bytes.size() > 0xFFFFFFFFu) return false;  // jpeg_mem_src takes an unsigned long
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegFail;
    errors.base.emit_message = JpegMessage;
    errors.base.output_message = JpegSilent;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const JDIMENSION width = info.image_width, height = info.image_height;
    if (!SizeAllowed(width, height) || !TryResize(out->pixels, static_cast<std::size_t>(width) * height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Straight into the DIB's byte order; grey pictures are widened by the library.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(out->pixels.data() + std::size_t(info.output_scanline) * width);
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Reads on to the end-of-image marker, so a file cut after its last
    // scanline's data is still caught as truncated.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    return true;
}

std::uint32_t Blend(std::uint32_t bgra, std::uint32_t background)
{
    const std::uint32_t alpha = bgra >> 24;
    if (alpha == 255) return bgra & 0xFFFFFFu;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t front = (bgra >> shift) & 0xFF, back = (background >> shift) & 0xFF;
        result |= ((front * alpha + back * (255 - alpha) + 127) / 255) << shift;
    }
    return result;
}

bool DecodePng(const ByteBlock& bytes, std::uint32_t background, DecodedPicture* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    if (!SizeAllowed(image.width, image.height) ||
        !TryResize(out->pixels, static_cast<std::size_t>(image.width) * image.height)) {
        png_image_free(&image);
        return false;
    }
    // Straight (not premultiplied) alpha, in the DIB's byte order.
    image.format = PNG_FORMAT_BGRA;
    const bool read = png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr);
    png_image_free(&image);
    if (!read) return false;
    for (std::uint32_t& pixel : out->pixels) pixel = Blend(pixel, background);
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    return true;
}

}  // namespace

DecodedPicture DecodePicture(const ByteBlock& bytes, std::uint32_t background)
{
    DecodedPicture picture;
    bool decoded = false;
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF})) {
        decoded = DecodeJpeg(bytes, &picture);
    } else if (StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        decoded = DecodePng(bytes, background, &picture);
    }
    if (!decoded) return {};
    return picture;
}
