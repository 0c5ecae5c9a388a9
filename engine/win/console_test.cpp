// Tests of the wait that keeps a failure message readable: a key pressed in
// the console ends it, and without a console to press keys in there is no wait.
// Under Wine a console of the test's own needs a display (scripts/test starts Xvfb).
#include "engine/win/console_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr DWORD kLongerThanAnyTest = 600000;

TEST(WaitForKeyOrTimeout, EndsAtOnceWhenInputIsNoConsole)
{
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    const HANDLE before = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, nul);
    WaitForKeyOrTimeout(kLongerThanAnyTest);  // returning is the test
    SetStdHandle(STD_INPUT_HANDLE, before);
    CloseHandle(nul);
}

TEST(WaitForKeyOrTimeout, AKeyPressEndsTheWait)
{
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_INPUT_HANDLE, in);

    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        WaitForKeyOrTimeout(kLongerThanAnyTest);
        returned = true;
    });
    // Keys written before the wait begins are flushed as typed-ahead, so the
    // key goes in again until the wait has ended.
    INPUT_RECORD records[2] = {};
    for (INPUT_RECORD& r : records) {
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent.wVirtualKeyCode = 'A';
        r.Event.KeyEvent.uChar.UnicodeChar = L'a';
        r.Event.KeyEvent.wRepeatCount = 1;
    }
    records[0].Event.KeyEvent.bKeyDown = TRUE;
    bool written = true;
    while (!returned && written) {
        DWORD count = 0;
        written = WriteConsoleInputW(in, records, 2, &count);
        Sleep(20);
    }
    EXPECT_TRUE(written) << "a console needs a display under Wine: scripts/test gives it one";
    if (written) {
        waiter.join();
    } else {
        waiter.detach();  // still waiting; it ends with the process
    }
    CloseHandle(in);
    FreeConsole();
}

}  // namespace
