// Console output through the wide-character calls.
#include "engine/win/console_win.h"

#include <algorithm>

#include "engine/win/wide.h"

Console::Console(DWORD which) : out_(GetStdHandle(which))
{
    DWORD mode = 0;
    // isConsole_ is true only when the handle is real and GetConsoleMode accepts it, which fails
    // for a file, a pipe or NUL; every method below branches on this flag.
    isConsole_ = out_ != nullptr && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(out_, &mode);
}

void Console::Write(const std::string& text)
{
    // On a console the UTF-8 text goes out as UTF-16 through WriteConsoleW, so the console's code
    // page does not matter; otherwise the same bytes go out unchanged through Bytes.
    if (isConsole_) {
        const std::wstring wide = Wide(text);
        DWORD written = 0;
        WriteConsoleW(out_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        Bytes(text);
    }
}

void Console::Bytes(const std::string& bytes)
{
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(out_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Console::EndProgress()
{
    // progressShown_ is set only by the console branch of Progress, so a line end is added only
    // when a live line is on screen.
    if (progressShown_) Write("\r\n");
    progressShown_ = false;
}

void Console::Line(const std::string& text)
{
    EndProgress();
    Write(text + "\r\n");
}

void Console::Progress(const std::string& text)
{
    if (!isConsole_) {
        // Plain output gets at most one progress line per 2000 ms. The `| 1` keeps the stored tick
        // nonzero, because zero means nothing has been written yet: a tick of 4000 is stored as
        // 4001. The unsigned subtraction stays right when the tick counter wraps.
        const DWORD now = GetTickCount();
        if (lastPlainProgress_ != 0 && now - lastPlainProgress_ < 2000) return;
        lastPlainProgress_ = now | 1;
        Write(text + "\r\n");
        return;
    }
    // Back to the line's start, write, then blank what an earlier, longer line left.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    COORD start = {0, info.dwCursorPosition.Y};
    SetConsoleCursorPosition(out_, start);
    Write(text);
    // Blanking happens only if the text stayed on its row; the fill runs from the cursor to the
    // buffer's right edge, e.g. width 120 with the cursor at 45 gives 75 spaces, and the cursor
    // does not move.
    if (GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.Y == start.Y) {
        DWORD blanked = 0;
        FillConsoleOutputCharacterW(out_, L' ', info.dwSize.X - info.dwCursorPosition.X,
                                    info.dwCursorPosition, &blanked);
    }
    progressShown_ = true;
}

void Console::Title(const std::string& text) { SetConsoleTitleW(Wide(text).c_str()); }

int Console::CellsOf(wchar_t glyph)
{
    if (!isConsole_) return 1;
    EndProgress();
    CONSOLE_SCREEN_BUFFER_INFO before, after;
    if (!GetConsoleScreenBufferInfo(out_, &before)) return 1;
    DWORD written = 0;
    WriteConsoleW(out_, &glyph, 1, &written, nullptr);
    if (!GetConsoleScreenBufferInfo(out_, &after)) return 1;
    // The glyph's width is the cursor's advance on the same row; a wrap onto the next row counts
    // as 1.
    const int cells = after.dwCursorPosition.Y == before.dwCursorPosition.Y
                          ? after.dwCursorPosition.X - before.dwCursorPosition.X
                          : 1;
    SetConsoleCursorPosition(out_, before.dwCursorPosition);
    // Two cells are blanked from the old cursor, which clears the glyph whether it took one cell
    // or two.
    FillConsoleOutputCharacterW(out_, L' ', 2, before.dwCursorPosition, &written);
    return cells == 2 ? 2 : 1;
}

void Console::Picture(const std::vector<std::string>& lines, int columns)
{
    if (!isConsole_) {
        for (const std::string& line : lines) Line(line);
        return;
    }
    EndProgress();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    // A console narrower than the picture would wrap its lines and break it.
    if (info.dwSize.X < columns + 1) {
        const COORD size = {static_cast<SHORT>(columns + 1), info.dwSize.Y};
        if (SetConsoleScreenBufferSize(out_, size)) {
            const COORD largest = GetLargestConsoleWindowSize(out_);
            SMALL_RECT window = info.srWindow;
            window.Right = static_cast<SHORT>(window.Left + std::min<int>(columns + 1, largest.X) - 1);
            SetConsoleWindowInfo(out_, TRUE, &window);
        }
    }
    // Black on bright white: the dark modules are the glyphs, the light ones
    // the ground, as a QR code needs, on a dark console and a light one alike.
    // The old colours come back before each line end, so the rest of the line
    // and new lines keep them.
    constexpr WORD kDarkOnLight = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE | BACKGROUND_INTENSITY;
    for (const std::string& line : lines) {
        SetConsoleTextAttribute(out_, kDarkOnLight);
        Write(line);
        SetConsoleTextAttribute(out_, info.wAttributes);
        Write("\r\n");
    }
}

void WaitForKeyOrTimeout(DWORD ms)
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in == nullptr || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) return;
    // Keys typed before the wait are discarded, so only a key pressed during it ends the wait.
    FlushConsoleInputBuffer(in);
    const DWORD start = GetTickCount();
    for (;;) {
        // The remaining time is worked out again on each pass, so events that do not end the wait
        // (key releases, mouse, focus) do not lengthen it: with ms 5000 and 3000 spent, the next
        // wait is 2000.
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms || WaitForSingleObject(in, ms - spent) != WAIT_OBJECT_0) return;
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}
