// The engine's console: wide-character output (so Chinese reads right on any
// code page), one live progress line, the window title, pictures drawn in
// block characters (the sign-in's QR code), and the wait that keeps a failure
// readable.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Console {
public:
    // Standard output, or the handle given (STD_ERROR_HANDLE).
    explicit Console(DWORD which = STD_OUTPUT_HANDLE);
    // Standard output is a console window (not a file or a pipe).
    bool IsConsole() const { return isConsole_; }

    // A whole line, UTF-8. Ends a live progress line first. Not a console:
    // written as UTF-8 bytes.
    void Line(const std::string& text);
    // Plain bytes, as they are: the information mode's ASCII output.
    void Bytes(const std::string& bytes);
    // Rewrites the live progress line. Not a console: a plain line now and
    // then, so a log is not flooded.
    void Progress(const std::string& text);
    void Title(const std::string& text);

    // Console cells the console draws `glyph` in: 2 where it draws it full
    // width (the block characters under East Asian code pages), else 1. It
    // writes the glyph once to see, and blanks it again. Not a console: 1.
    int CellsOf(wchar_t glyph);
    // Lines of block characters, `columns` cells wide, drawn black on bright
    // white whatever the console's colours (dark glyphs on a light ground),
    // the console widened to hold them when it can. Not a console: the lines
    // as UTF-8.
    void Picture(const std::vector<std::string>& lines, int columns);

private:
    void Write(const std::string& text);
    void EndProgress();

    HANDLE out_;
    bool isConsole_ = false;
    bool progressShown_ = false;
    DWORD lastPlainProgress_ = 0;
};

// Keeps a failure message readable: returns after `ms` milliseconds or at the
// first key pressed in the console. When standard input is not a console (a
// file, a pipe, NUL: how tests run the engine), nobody can press a key and it
// returns at once.
void WaitForKeyOrTimeout(DWORD ms);
