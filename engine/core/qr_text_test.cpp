// Tests of the QR code as block-character text: the drawn lines are turned
// back into a picture and read with a QR decoder (zbarimg, from zbar-tools),
// which must give the encoded text back. Native only: the decoder is a Linux
// program.
#include "engine/core/qr_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The modules the lines show, row by row: true is dark.
std::vector<std::vector<bool>> Modules(const QrText& drawn, QrCells cells)
{
    std::vector<std::vector<bool>> rows;
    for (const std::string& line : drawn.lines) {
        std::vector<bool> top, bottom;
        for (size_t i = 0; i < line.size();) {
            const std::string glyph = line.substr(i, line[i] == ' ' ? 1 : 3);
            i += glyph.size();
            if (cells == QrCells::FullWidthBlocks) {
                if (glyph == " ") i += 1;  // a light module is two spaces
                top.push_back(glyph == "\u2588");
                continue;
            }
            top.push_back(glyph == "\u2588" || glyph == "\u2580");
            bottom.push_back(glyph == "\u2588" || glyph == "\u2584");
        }
        rows.push_back(top);
        if (cells == QrCells::HalfBlocks) rows.push_back(bottom);
    }
    return rows;
}

// What zbarimg reads in a picture of the modules (4 pixels each); empty when nothing.
std::string Decode(const std::vector<std::vector<bool>>& rows)
{
    constexpr int kScale = 4;
    char path[] = "/tmp/vantrel-qr-XXXXXX.pbm";
    const int fd = mkstemps(path, 4);
    if (fd < 0) return {};
    close(fd);
    {
        std::ofstream pbm(path);
        pbm << "P1\n" << rows.front().size() * kScale << " " << rows.size() * kScale << "\n";
        for (const auto& row : rows)
            for (int repeat = 0; repeat < kScale; ++repeat) {
                for (bool dark : row)
                    for (int i = 0; i < kScale; ++i) pbm << (dark ? "1 " : "0 ");
                pbm << "\n";
            }
    }
    std::string out;
    // zbarimg talks of D-Bus on standard error; only its reading matters.
    const std::string command =
        std::string("zbarimg --quiet --raw -Sdisable -Sqrcode.enable ") + path + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    std::remove(path);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(QrText, DrawnCodesDecodeToTheirText)
{
    ASSERT_EQ(std::system("command -v zbarimg >/dev/null"), 0)
        << "no zbarimg: scripts/install-deps installs zbar-tools";
    const std::vector<std::string> texts = {
        "https://account.bilibili.com/h5/account-h5/auth/scan-web?navhide=1&callback=close"
        "&qrcode_key=8f2c2c6a0e8b4b2f9c1d3e5a7b9c0d1e&from=",
        "x",
        std::string("https://example.com/?") + std::string(600, 'a'),
    };
    for (QrCells cells : {QrCells::HalfBlocks, QrCells::FullWidthBlocks}) {
        for (const std::string& text : texts) {
            const QrText drawn = DrawQrCode(text, cells);
            ASSERT_FALSE(drawn.lines.empty()) << text;
            const std::vector<std::vector<bool>> rows = Modules(drawn, cells);
            // A square of modules, as wide as the columns say, framed by a light quiet zone.
            const size_t size = rows.front().size();
            const size_t quiet = cells == QrCells::HalfBlocks ? 4 : 2;
            EXPECT_EQ(static_cast<int>(cells == QrCells::HalfBlocks ? size : 2 * size), drawn.columns);
            ASSERT_GE(rows.size(), size);
            for (size_t y = 0; y < size; ++y) {
                ASSERT_EQ(rows[y].size(), size) << "row " << y;
                for (size_t x = 0; x < size; ++x) {
                    if (x < quiet || y < quiet || x >= size - quiet || y >= size - quiet) {
                        ASSERT_FALSE(rows[y][x]) << "quiet zone at " << x << "," << y;
                    }
                }
            }
            // Half blocks draw an odd number of module rows with a light one below.
            if (rows.size() != size) {
                EXPECT_EQ(rows.size(), size + 1);
                EXPECT_TRUE(
                    std::none_of(rows.back().begin(), rows.back().end(), [](bool dark) { return dark; }));
            }
            EXPECT_EQ(Decode(rows), text) << static_cast<int>(cells);
        }
    }
}

TEST(QrText, NothingToDraw)
{
    EXPECT_TRUE(DrawQrCode("", QrCells::HalfBlocks).lines.empty());
    EXPECT_TRUE(DrawQrCode(std::string("a\0b", 3), QrCells::HalfBlocks).lines.empty());
    EXPECT_TRUE(DrawQrCode(std::string(8000, 'a'), QrCells::HalfBlocks).lines.empty());  // beyond version 40
}

}  // namespace
