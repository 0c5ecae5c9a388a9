// PumpUntil over PeekMessage and MsgWaitForMultipleObjectsEx.
#include "tests/support/pump_until.h"

#include <algorithm>

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD pollMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // The condition is checked before anything is pumped, so a condition that already holds
        // returns at once.
        if (done()) return true;
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The quit is posted again so that the outer loop still sees it.
                PostQuitMessage(static_cast<int>(message.wParam));
                return done();
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        // Unsigned subtraction keeps elapsed right across a GetTickCount wrap.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return done();
        // Sleeps at most pollMs and never past the deadline, and wakes early when input arrives.
        MsgWaitForMultipleObjectsEx(0, nullptr, std::min(pollMs, timeoutMs - elapsed), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

bool TakeQuit()
{
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}
