// Console output through the wide-character calls.
#include "engine/win/console_win.h"

#include "engine/win/wide.h"

Console::Console() : out_(GetStdHandle(STD_OUTPUT_HANDLE))
{
    DWORD mode = 0;
    isConsole_ = out_ != nullptr && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(out_, &mode);
}

void Console::Write(const std::string& text)
{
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
    if (GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.Y == start.Y) {
        DWORD blanked = 0;
        FillConsoleOutputCharacterW(out_, L' ', info.dwSize.X - info.dwCursorPosition.X,
                                    info.dwCursorPosition, &blanked);
    }
    progressShown_ = true;
}

void Console::Title(const std::string& text) { SetConsoleTitleW(Wide(text).c_str()); }

void WaitForKeyOrTimeout(DWORD ms)
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in == nullptr || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) return;
    FlushConsoleInputBuffer(in);
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms || WaitForSingleObject(in, ms - spent) != WAIT_OBJECT_0) return;
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}
