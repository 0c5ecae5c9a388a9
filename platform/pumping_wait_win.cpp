// The event-pumping wait over MsgWaitForMultipleObjectsEx.
#include "platform/pumping_wait.h"

namespace {

// The program has one GUI thread, so one filter serves.
WaitingMessageFilter waitingMessageFilter = nullptr;

// Every message a nested wait takes out of the queue goes through here, so a
// window-wide rule (a key the main window must see first) has one place to go.
void DispatchWaitingMessage(MSG& message)
{
    if (waitingMessageFilter && waitingMessageFilter(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

void SetWaitingMessageFilter(WaitingMessageFilter filter) { waitingMessageFilter = filter; }

bool PumpingWait(DWORD milliseconds, HANDLE wakeOn)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            DispatchWaitingMessage(message);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > milliseconds) return true;
        // One tick past the length, so that the wait is strictly longer.
        const DWORD left = milliseconds - elapsed + 1;
        const DWORD count = wakeOn ? 1 : 0;
        const DWORD woke = MsgWaitForMultipleObjectsEx(count, wakeOn ? &wakeOn : nullptr, left, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE);
        if (wakeOn && woke == WAIT_OBJECT_0) return true;
        if (woke == WAIT_FAILED) {
            // A handle that cannot be waited on must not turn this into a
            // spin: go on without it.
            if (!wakeOn) return true;
            wakeOn = nullptr;
        }
    }
}

bool ProgramIsQuitting()
{
    MSG quit;
    return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}
