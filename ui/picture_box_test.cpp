// In-process tests of the picture box under Wine: kept bytes, decoding, the display modes, painting, clicks.
#include "ui/picture_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "platform/handles.h"
#include "platform/window_class.h"

// Looked up by file name; the first test asserts that each one it uses is not empty before relying
// on it.
ByteBlock TestPicture(std::string_view name);  // the committed pictures, built into the test

namespace {

using namespace std::literals;

// ---- Making pictures ----

// 0x00RRGGBB colours throughout, as a 32-bit DIB holds them.
std::uint32_t Rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

// `pixels` holds one byte per channel of `format`, rows without padding.
ByteBlock MakePng(int width, int height, const std::vector<unsigned char>& pixels,
                  png_uint_32 format = PNG_FORMAT_RGBA)
{
    // Writes through libpng's simplified API. A row stride of 0 means packed rows of width times
    // the format's channel count. If the first buffer is too small, it is replaced by one of
    // exactly the reported size and the write is tried again.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    // A first guess that grows slowly with the raw size: a 4 x 4 RGBA picture of 64 bytes gets 64
    // / 64 + 65536 = 65537 bytes.
    ByteBlock out(pixels.size() / 64 + 65536);
    png_alloc_size_t size = out.size();
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
        // Too small a guess: the call has put the size needed into `size`.
        image = png_image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = format;
        // With the block grown to the reported size, the second write is expected to succeed; a
        // failure is reported, but the bytes are still returned.
        out.resize(size);
        EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    }
    // Shrinks the block to the bytes actually written, whichever call wrote them.
    out.resize(size);
    return out;
}

// Every pixel gets alpha 255, so the box shows the colour unblended and exact comparisons hold at
// the picture's own size.
ByteBlock SolidPng(int width, int height, std::uint32_t rgb)
{
    std::vector<unsigned char> pixels;
    // Four bytes per pixel, in the red, green, blue, alpha order of PNG_FORMAT_RGBA.
    pixels.reserve(std::size_t(width) * height * 4);
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(),
                      {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                       static_cast<unsigned char>(rgb), 255});
    }
    return MakePng(width, height, pixels);
}

// One byte per pixel, all at level 90, so the size-limit pictures need only width times height
// bytes: 67,117,056 for 8192 x 8193.
ByteBlock GreyPng(int width, int height)
{
    return MakePng(width, height, std::vector<unsigned char>(std::size_t(width) * height, 90),
                   PNG_FORMAT_GRAY);
}

// A greyscale JPEG with libjpeg's default settings, which are not progressive, so its frame header
// uses the 0xC0 marker. The output buffer is allocated by libjpeg with malloc, so it is copied out
// and released with std::free.
ByteBlock GreyJpeg(int width, int height, unsigned char level = 90)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // in_color_space must be set before jpeg_set_defaults, which reads it to choose the defaults.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // One row is reused for every scanline; jpeg_write_scanlines advances next_scanline until all
    // image_height rows are written.
    std::vector<unsigned char> row(width, level);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    ByteBlock out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

// Returns the offset of the first 0xFF followed by `second`, or npos; the i + 1 < size test keeps
// reads inside blocks of zero or one byte.
std::size_t FindMarker(const ByteBlock& bytes, unsigned char second)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == second) return i;
    }
    return std::string::npos;
}

// Most significant byte first: value 16385 with size 2 writes 0x40 at `at` and then 0x01 at `at` +
// 1.
void PutBigEndian(ByteBlock& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes[at + i] = (value >> (8 * (size - 1 - i))) & 0xFF;
}

// A small, whole JPEG whose frame header claims another size.
ByteBlock JpegClaiming(int width, int height)
{
    // The pixel data stays that of a 16 x 16 picture; only the two size fields of the header
    // change.
    ByteBlock bytes = GreyJpeg(16, 16);
    const std::size_t frame = FindMarker(bytes, 0xC0);
    EXPECT_NE(frame, std::string::npos);
    // After 0xFF 0xC0 come a two-byte length and a one-byte precision, so the height starts 5
    // bytes in and the width 7. Both fields are 16-bit, so claims above 65535 cannot be written.
    PutBigEndian(bytes, frame + 5, height, 2);
    PutBigEndian(bytes, frame + 7, width, 2);
    return bytes;
}

// A small, whole PNG whose header chunk claims another size (with a valid checksum).
ByteBlock PngClaiming(std::uint32_t width, std::uint32_t height)
{
    ByteBlock bytes = SolidPng(4, 4, Rgb(1, 2, 3));
    // After the 8-byte signature, the first chunk's length takes bytes 8 to 11 and its type 12 to
    // 15; its data then holds the width at 16 and the height at 20.
    PutBigEndian(bytes, 16, width, 4);
    PutBigEndian(bytes, 20, height, 4);
    // The checksum at 29 covers the chunk type and its 13 data bytes, 17 bytes from offset 12. It
    // is recomputed so that only the size claim is unusual.
    PutBigEndian(bytes, 29, crc32(0, bytes.data() + 12, 17), 4);
    return bytes;
}

// The first `size` bytes; `size` must not exceed the block's length.
ByteBlock Cut(const ByteBlock& bytes, std::size_t size)
{
    return ByteBlock(bytes.begin(), bytes.begin() + size);
}

// ---- Reading back what the box paints ----

std::uint32_t ButtonFace()
{
    // GetSysColor gives 0x00BBGGRR, so the channels are repacked into the 0x00RRGGBB order of the
    // DIB pixels.
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Holds the pixels of the box's client area, with row 0 at the top. At drops the fourth byte, so
// comparisons see only red, green and blue.
struct Rendering {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x] & 0xFFFFFF; }
};

// Into a DIB section prefilled with a colour the box never paints, so that
// a pixel the box leaves alone shows up.
template <typename Draw>
Rendering RenderWith(HWND box, Draw draw)
{
    RECT client;
    GetClientRect(box, &client);
    Rendering out;
    // The client rectangle starts at 0,0, so right and bottom are the width and height.
    out.width = client.right;
    out.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.width;
    // A negative height makes the DIB top-down, matching the y * width + x indexing in At.
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const WindowDc screen(nullptr);
    const MemoryDc memory(CreateCompatibleDC(screen.Get()));
    void* bits = nullptr;
    const BitmapHandle bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const SelectedObject selected(memory.get(), bitmap.get());
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Any pixel the drawing skips keeps this magenta. WrongPixels counts it, since it is neither
    // button face nor the expected colour.
    std::fill(pixels, pixels + out.width * out.height, Rgb(255, 0, 255));
    draw(memory.get());
    // GDI may batch drawing calls; flushing makes them reach the bits before those are copied.
    GdiFlush();
    out.pixels.assign(pixels, pixels + out.width * out.height);
    return out;
}

Rendering Render(HWND box)
{
    // WM_PRINTCLIENT with PRF_CLIENT makes the box run its painting code into the memory DC,
    // whatever is on screen.
    return RenderWith(
        box, [box](HDC dc) { SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); });
}

// Compares the blue, green and red bytes only. For example, 0xC81E28 and 0xCA1E28 differ by 2 in
// red: they are near at tolerance 2 but not at 1.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// Number of pixels that are not `colour` inside `inside` or not button face outside it.
int WrongPixels(const Rendering& r, const RECT& inside, std::uint32_t colour, int tolerance)
{
    // Outside `inside` the tolerance is always 0, so unpainted magenta or any stray colour next to
    // the picture counts. PtInRect leaves the right and bottom edges outside.
    int wrong = 0;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const POINT p{x, y};
            const bool in = PtInRect(&inside, p);
            if (!Near(r.At(x, y), in ? colour : ButtonFace(), in ? tolerance : 0)) ++wrong;
        }
    }
    return wrong;
}

// An empty rectangle contains no pixel, so every pixel must be exactly button face and `colour`
// plays no part.
bool AllButtonFace(const Rendering& r) { return WrongPixels(r, RECT{}, 0, 0) == 0; }

std::string Describe(const RECT& r)
{
    // Rectangles become text like {0,3,200,48}, so expectations are written as strings and
    // failures print all four edges.
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// ---- The window the boxes live in ----

std::vector<std::pair<WPARAM, LPARAM>> commands;

// Records every WM_COMMAND the boxes send, in order, into `commands`, then leaves all messages to
// default handling.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) commands.emplace_back(wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

class PictureBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(RegisterWindowClass({.name = L"PictureBoxTestParent", .procedure = ParentProc}), 0);
        // The parent is a visible 900 x 700 popup at the screen's top-left, large enough for every
        // box the tests place at 10,10.
        parent_ = CreateWindowExW(0, L"PictureBoxTestParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        // Clearing here keeps notifications from an earlier test out of this test's checks.
        commands.clear();
    }
    // Destroying the parent also destroys the boxes created as its children.
    void TearDown() override { DestroyWindow(parent_); }

    HWND Box(PictureMode mode, int width, int height, int id = 100)
    {
        // Every box is a child of the test's parent at 10,10, with id 100 unless the test passes
        // its own.
        const HWND box = CreatePictureBox(parent_, id, 10, 10, width, height, mode);
        EXPECT_NE(box, nullptr);
        return box;
    }

    HWND parent_ = nullptr;
};

// ---- Tests ----

TEST_F(PictureBoxTest, KeepsExactBytesAndShowsOnlyWholePictures)
{
    const ByteBlock qr = TestPicture("qr.jpg"), noPreview = TestPicture("no-preview.jpg");
    const ByteBlock logo = TestPicture("logo.png"), steps = TestPicture("steps.png");
    ASSERT_FALSE(qr.empty());
    ASSERT_FALSE(noPreview.empty());
    ASSERT_FALSE(logo.empty());
    ASSERT_FALSE(steps.empty());
    // The cut just before the end marker is meant: the library would decode every pixel.
    ASSERT_EQ(qr[qr.size() - 2], 0xFF);
    ASSERT_EQ(qr[qr.size() - 1], 0xD9);
    // Offset 20 is the first byte of the header's height, so flipping one bit there leaves the
    // stored checksum wrong.
    ByteBlock badChecksum = logo;
    badChecksum[20] ^= 0x01;  // a byte of the header chunk

    struct Case {
        const char* name;
        ByteBlock bytes;
        bool shown;
    } cases[] = {
        {"baseline JPEG", qr, true},
        {"progressive JPEG", noPreview, true},
        {"PNG with transparency", logo, true},
        {"second PNG", steps, true},
        {"empty block", {}, false},
        {"text", TextToBytes("not a picture\0with a zero"sv), false},
        {"one zero byte", ByteBlock{0}, false},
        {"JPEG signature alone", ByteBlock{0xFF, 0xD8, 0xFF}, false},
        {"JPEG signature, then garbage", ByteBlock{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0x00}, false},
        {"PNG signature alone", Cut(logo, 8), false},
        {"baseline JPEG cut in half", Cut(qr, qr.size() / 2), false},
        {"progressive JPEG cut in half", Cut(noPreview, noPreview.size() / 2), false},
        {"baseline JPEG without its end marker", Cut(qr, qr.size() - 2), false},
        {"PNG cut in half", Cut(logo, logo.size() / 2), false},
        {"PNG with a bad header checksum", badChecksum, false},
    };
    const HWND box = Box(PictureMode::Stretched, 120, 60);
    // Before any SetPicture the kept bytes are empty and nothing is drawn.
    EXPECT_TRUE(GetPicture(box).empty());
    const RECT none = PictureDrawRect(box);
    EXPECT_TRUE(IsRectEmpty(&none));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPicture(box, qr);  // a picture shown before must not linger
        SetPicture(box, c.bytes);
        // The kept bytes must match exactly whether or not they decode, the empty block and the
        // text with its zero byte included.
        EXPECT_EQ(GetPicture(box), c.bytes);
        const RECT drawn = PictureDrawRect(box);
        EXPECT_EQ(!IsRectEmpty(&drawn), c.shown) << Describe(drawn);
        // A shown picture must change some pixel away from button face; data that is not shown
        // must leave the whole client area button face.
        EXPECT_EQ(AllButtonFace(Render(box)), !c.shown);
    }
}

TEST_F(PictureBoxTest, OversizedPicturesShowNothing)
{
    // Every case is kept byte for byte. The last one is 8192 pixels more than 8192 x 8192 =
    // 67,108,864.
    struct Case {
        const char* name;
        ByteBlock bytes;
        bool shown;
    } cases[] = {
        {"PNG header claiming 100000 x 100000", PngClaiming(100000, 100000), false},
        {"JPEG header claiming 60000 x 60000", JpegClaiming(60000, 60000), false},
        // Whole files that would decode but for the limits, and the largest allowed.
        {"PNG one pixel too wide", GreyPng(16385, 1), false},
        {"PNG one pixel too high", GreyPng(1, 16385), false},
        {"PNG at the widest", GreyPng(16384, 1), true},
        {"JPEG one pixel too wide", GreyJpeg(16385, 8), false},
        {"JPEG at the widest", GreyJpeg(16384, 8), true},
        {"PNG of 8192 x 8193, over 64 Mi pixels", GreyPng(8192, 8193), false},
    };
    // A small stretched box is enough, because only whether anything is shown is checked.
    const HWND box = Box(PictureMode::Stretched, 40, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPicture(box, c.bytes);
        EXPECT_EQ(GetPicture(box), c.bytes);
        const RECT drawn = PictureDrawRect(box);
        EXPECT_EQ(!IsRectEmpty(&drawn), c.shown);
        EXPECT_EQ(AllButtonFace(Render(box)), !c.shown);
    }
}

TEST_F(PictureBoxTest, StretchedFillsTheBoxWhateverTheProportions)
{
    // The sizes include the box's own, very thin ones and ones larger than the box; every one must
    // fill exactly {0,0,420,236}.
    const SIZE sizes[] = {{420, 236}, {2, 300}, {800, 3}, {100, 100}, {1000, 900}};
    const HWND box = Box(PictureMode::Stretched, 420, 236);
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        SetPicture(box, SolidPng(size.cx, size.cy, Rgb(200, 30, 40)));
        const RECT drawn = PictureDrawRect(box);
        EXPECT_EQ(Describe(drawn), "{0,0,420,236}");
        // Tolerance 2 allows for smoothing of the uniform colour when the picture is scaled.
        EXPECT_EQ(WrongPixels(Render(box), drawn, Rgb(200, 30, 40), 2), 0);
    }

    // Four quadrants keep their places when the picture is stretched.
    const std::uint32_t colours[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The index (y / 2) * 2 + x / 2 puts red top-left, green top-right, blue bottom-left
            // and yellow bottom-right, each as a 2 x 2 block.
            const std::uint32_t c = colours[(y / 2) * 2 + x / 2];
            pixels.insert(pixels.end(),
                          {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                           static_cast<unsigned char>(c), 255});
        }
    }
    SetPicture(box, MakePng(4, 4, pixels));
    const Rendering r = Render(box);
    // Points 20 pixels in from each corner lie well inside one quadrant after the stretch to 420 x
    // 236; tolerance 8 allows for smoothing.
    EXPECT_TRUE(Near(r.At(20, 20), colours[0], 8));
    EXPECT_TRUE(Near(r.At(400, 20), colours[1], 8));
    EXPECT_TRUE(Near(r.At(20, 216), colours[2], 8));
    EXPECT_TRUE(Near(r.At(400, 216), colours[3], 8));

    // The box follows its own size.
    SetWindowPos(box, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Describe(PictureDrawRect(box)), "{0,0,300,100}");
}

TEST_F(PictureBoxTest, NaturalDrawsAtOwnSizeFromTheTopLeft)
{
    const HWND box = Box(PictureMode::Natural, 346, 52);
    SetPicture(box, TestPicture("steps.png"));
    // The expectation places steps.png exactly over the box's 346 x 52.
    EXPECT_EQ(Describe(PictureDrawRect(box)), "{0,0,346,52}");

    SetPicture(box, SolidPng(30, 10, Rgb(10, 120, 230)));
    const RECT drawn = PictureDrawRect(box);
    EXPECT_EQ(Describe(drawn), "{0,0,30,10}");
    // Tolerance 0: at its own size the picture is copied without smoothing, so its colour must be
    // exact and everything outside 30 x 10 must be button face.
    EXPECT_EQ(WrongPixels(Render(box), drawn, Rgb(10, 120, 230), 0), 0);

    // Larger than the box: not shrunk, the box shows its top-left part.
    SetPicture(box, SolidPng(400, 60, Rgb(10, 120, 230)));
    // The drawn rectangle reaches past the box, and every client pixel shows the picture's colour.
    EXPECT_EQ(Describe(PictureDrawRect(box)), "{0,0,400,60}");
    EXPECT_EQ(WrongPixels(Render(box), RECT{0, 0, 346, 52}, Rgb(10, 120, 230), 0), 0);
}

TEST_F(PictureBoxTest, CentredFollowsTheLayoutArithmetic)
{
    // The expected rectangles follow DrawRect's integer arithmetic. For example, 220 x 50 in 200 x
    // 52 scales to height 50 * 200 / 220 = 45, then sits at top 1 + (50 - 45) / 2 = 3.
    struct Case {
        int width, height, boxWidth, boxHeight;
        const char* expected;
    } cases[] = {
        {220, 50, 200, 52, "{0,3,200,48}"},    // the logo: scaled to 200 x 45
        {20, 11, 200, 52, "{90,20,110,31}"},   // smaller: integer offsets only
        {100, 300, 200, 52, "{91,0,108,52}"},  // taller: 17 x 52, centred in the 100 pixels
        {300, 100, 200, 52, "{22,0,178,52}"},
        {201, 10, 200, 52, "{0,21,200,30}"},  // 9.95 pixels high, truncated to 9
        {200, 52, 200, 52, "{0,0,200,52}"},
        {400, 104, 200, 52, "{0,0,200,52}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Each case gets a fresh box, destroyed afterwards, so no layout depends on an earlier
        // one.
        const HWND box = Box(PictureMode::Centred, c.boxWidth, c.boxHeight);
        SetPicture(box, SolidPng(c.width, c.height, Rgb(40, 160, 90)));
        const RECT drawn = PictureDrawRect(box);
        EXPECT_EQ(Describe(drawn), c.expected);
        EXPECT_EQ(WrongPixels(Render(box), drawn, Rgb(40, 160, 90), 2), 0);
        DestroyWindow(box);
    }

    // The real logo, in the logo's box.
    const HWND logo = Box(PictureMode::Centred, 200, 52);
    SetPicture(logo, TestPicture("logo.png"));
    EXPECT_EQ(Describe(PictureDrawRect(logo)), "{0,3,200,48}");
    const Rendering r = Render(logo);
    // Transparent parts of the logo come out exactly button face. Every other pixel must lie in
    // rows 3 to 47, and there must be more than 500 of them.
    int logoPixels = 0;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            if (r.At(x, y) == ButtonFace()) continue;
            EXPECT_TRUE(y >= 3 && y < 48) << x << "," << y;
            ++logoPixels;
        }
    }
    EXPECT_GT(logoPixels, 500);
}

TEST_F(PictureBoxTest, PngTransparencyIsBlendedOverButtonFace)
{
    // Transparent red, opaque blue-green, half-transparent black, half-transparent white.
    const std::vector<unsigned char> pixels = {255, 0, 0, 0,   0,   128, 255, 255,
                                               0,   0, 0, 128, 255, 255, 255, 128};
    // A 4 x 1 picture in a 10 x 3 natural box, so the rows below it and the pixels right of x 3
    // stay button face.
    const HWND box = Box(PictureMode::Natural, 10, 3);
    SetPicture(box, MakePng(4, 1, pixels));
    const Rendering r = Render(box);
    const std::uint32_t face = ButtonFace();
    // Blends each channel as level * alpha + face * (1 - alpha), rounded. With a face channel of
    // 240, black at alpha 128 / 255 gives 240 * 127 / 255 + 0.5 = 120.03, truncated to 120.
    auto over = [face](int level, double alpha) {
        auto channel = [&](int shift) {
            return int(level * alpha + ((face >> shift) & 0xFF) * (1 - alpha) + 0.5) << shift;
        };
        return std::uint32_t(channel(16) | channel(8) | channel(0));
    };
    // Alpha 0 must leave exactly button face and alpha 255 exactly the pixel's colour;
    // half-transparent pixels may differ from the formula by 1.
    EXPECT_EQ(r.At(0, 0), face);
    EXPECT_EQ(r.At(1, 0), Rgb(0, 128, 255));
    EXPECT_TRUE(Near(r.At(2, 0), over(0, 128 / 255.0), 1)) << std::hex << r.At(2, 0);
    EXPECT_TRUE(Near(r.At(3, 0), over(255, 128 / 255.0), 1)) << std::hex << r.At(3, 0);
    EXPECT_EQ(r.At(0, 1), face);
}

TEST_F(PictureBoxTest, ProgressiveJpegDecodes)
{
    const ByteBlock noPreview = TestPicture("no-preview.jpg");
    // 0xC2 starts a progressive frame header and 0xC0 a baseline one, so the file is checked to be
    // progressive only.
    ASSERT_NE(FindMarker(noPreview, 0xC2), std::string::npos);  // progressive frame
    ASSERT_EQ(FindMarker(noPreview, 0xC0), std::string::npos);
    const HWND box = Box(PictureMode::Natural, 420, 236);
    SetPicture(box, noPreview);
    ASSERT_EQ(Describe(PictureDrawRect(box)), "{0,0,420,236}");
    const Rendering r = Render(box);
    // Dark background all round, light text in the middle band.
    for (const POINT p : {POINT{3, 3}, POINT{416, 3}, POINT{3, 232}, POINT{416, 232}}) {
        EXPECT_TRUE(Near(r.At(p.x, p.y), Rgb(38, 43, 49), 6)) << p.x << "," << p.y;
    }
    int light = 0;
    for (int y = 90; y < 146; ++y) {
        for (int x = 0; x < 420; ++x) {
            const std::uint32_t c = r.At(x, y);
            // A channel sum above 500, about 167 per channel on average, counts as light.
            if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 500) ++light;
        }
    }
    EXPECT_GT(light, 100);
}

TEST_F(PictureBoxTest, PaintingShowsWhatPrintingShows)
{
    const HWND box = Box(PictureMode::Centred, 200, 52);
    SetPicture(box, SolidPng(20, 11, Rgb(40, 160, 90)));
    // UpdateWindow paints the box through WM_PAINT straight away, and its window DC is then
    // copied, so this checks the paint path rather than WM_PRINTCLIENT.
    UpdateWindow(box);
    const Rendering screen = RenderWith(box, [box](HDC dc) {
        const WindowDc boxDc(box);
        BitBlt(dc, 0, 0, 200, 52, boxDc.Get(), 0, 0, SRCCOPY);
    });
    EXPECT_EQ(WrongPixels(screen, RECT{90, 20, 110, 31}, Rgb(40, 160, 90), 0), 0);
}

TEST_F(PictureBoxTest, NewPictureRepaintsSiblingsDrawnOverIt)
{
    const HWND box = Box(PictureMode::Stretched, 420, 236);
    // The transparent label overlaps the box, which covers 10 to 430 by 10 to 246 in the parent;
    // the second label at 10,300 lies below it.
    const HWND over = CreateWindowExW(WS_EX_TRANSPARENT, L"STATIC", L"x", WS_CHILD | WS_VISIBLE, 150, 140,
                                      156, 24, parent_, nullptr, nullptr, nullptr);
    const HWND apart = CreateWindowExW(0, L"STATIC", L"y", WS_CHILD | WS_VISIBLE, 10, 300, 50, 20, parent_,
                                       nullptr, nullptr, nullptr);
    UpdateWindow(parent_);
    // After the parent is painted neither window has an update region, so the later checks see
    // only what SetPicture invalidates.
    ASSERT_FALSE(GetUpdateRect(over, nullptr, FALSE));
    ASSERT_FALSE(GetUpdateRect(box, nullptr, FALSE));
    SetPicture(box, TestPicture("qr.jpg"));
    // The box and the overlapping label need repainting; the label outside the box's rectangle
    // does not.
    EXPECT_TRUE(GetUpdateRect(box, nullptr, FALSE));
    EXPECT_TRUE(GetUpdateRect(over, nullptr, FALSE));
    EXPECT_FALSE(GetUpdateRect(apart, nullptr, FALSE));
}

TEST_F(PictureBoxTest, ClickableBoxShowsTheHandAndReportsThePress)
{
    const HWND box = Box(PictureMode::Centred, 200, 52, 321);
    // Low word HTCLIENT and high word the mouse message, as WM_SETCURSOR receives them over a
    // client area.
    const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    const LPARAM at = MAKELPARAM(5, 5);

    // Not yet clickable: the message goes to default handling, which the test expects to leave the
    // arrow, and a press sends nothing.
    SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box), overClient);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(commands.empty());

    SetPictureBoxClickable(box, true);
    EXPECT_TRUE(SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box), overClient));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ASSERT_EQ(commands.size(), 1u);
    // SendMessageW is synchronous, so the parent has recorded the command when the call returns;
    // the id 321 given at creation comes back in the low word.
    EXPECT_EQ(commands[0].first, MAKEWPARAM(321, STN_CLICKED));
    EXPECT_EQ(commands[0].second, reinterpret_cast<LPARAM>(box));
    // The press alone counts; the release (wherever it happens) adds nothing.
    SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
    EXPECT_EQ(commands.size(), 1u);

    // Turning the flag off again stops the notifications.
    SetPictureBoxClickable(box, false);
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(commands.size(), 1u);
}

}  // namespace
