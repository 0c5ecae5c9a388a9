// A QR code drawn as lines of text for a console: libqrencode makes the code,
// block characters draw it. Dark modules are the glyphs' foreground and light
// ones their background, so whoever prints the lines sets dark text on a light
// background first (a console's own colours may be either way round).
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class QrCells {
    // One character per module column and two module rows per line, with
    // ▀ ▄ █ and space: square modules where a character is twice as high as wide.
    HalfBlocks,
    // Consoles that draw block characters two cells wide (East Asian code
    // pages): one module per █ or pair of spaces, one module row per line.
    FullWidthBlocks,
};

struct QrText {
    std::vector<std::string> lines;  // UTF-8, without line ends
    int columns = 0;                 // console cells each line takes
};

// The code for `text` (byte mode, error correction M), with a quiet zone of
// four modules (two in FullWidthBlocks, to keep the width down); no lines
// when the text cannot be encoded.
QrText DrawQrCode(std::string_view text, QrCells cells);
