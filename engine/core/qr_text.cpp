// QR codes as block-character text, over libqrencode.
#include "engine/core/qr_text.h"

#include <qrencode.h>

#include <memory>

namespace {

struct QrCodeFree {
    void operator()(QRcode* code) const noexcept { QRcode_free(code); }
};

constexpr const char* kUpper = "\u2580";  // ▀
constexpr const char* kLower = "\u2584";  // ▄
constexpr const char* kFull = "\u2588";   // █

}  // namespace

QrText DrawQrCode(std::string_view text, QrCells cells)
{
    if (text.empty()) return {};
    // The 8-bit call takes the bytes as they are (no NUL allowed inside).
    if (text.find('\0') != std::string_view::npos) return {};
    const std::string bytes(text);
    const std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeString8bit(bytes.c_str(), 0, QR_ECLEVEL_M));
    if (!code || code->width <= 0) return {};

    const int quiet = cells == QrCells::HalfBlocks ? 4 : 2;
    const int size = code->width + 2 * quiet;
    // Dark or light at (x, y) of the code with its quiet zone; outside it is light too.
    auto dark = [&](int x, int y) {
        x -= quiet, y -= quiet;
        if (x < 0 || y < 0 || x >= code->width || y >= code->width) return false;
        return (code->data[y * code->width + x] & 1) != 0;
    };

    QrText drawn;
    drawn.columns = cells == QrCells::HalfBlocks ? size : 2 * size;
    std::vector<std::string>& lines = drawn.lines;
    if (cells == QrCells::HalfBlocks) {
        for (int y = 0; y < size; y += 2) {
            std::string line;
            for (int x = 0; x < size; ++x) {
                const bool top = dark(x, y), bottom = dark(x, y + 1);
                line += top && bottom ? kFull : top ? kUpper : bottom ? kLower : " ";
            }
            lines.push_back(std::move(line));
        }
    } else {
        for (int y = 0; y < size; ++y) {
            std::string line;
            for (int x = 0; x < size; ++x) line += dark(x, y) ? kFull : "  ";
            lines.push_back(std::move(line));
        }
    }
    return drawn;
}
