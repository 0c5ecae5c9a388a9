// Process start, shell open and the event-pumping wait over the Win32 API.
#include "platform/process.h"

#include <shellapi.h>

#include <string>

namespace {

constexpr DWORD kInputIdleMs = 1000;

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

bool StartProcess(std::string_view commandLine)
{
    // CreateProcessA may write into the command line, so it gets its own copy.
    std::string line(commandLine);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    ProcessHandles handles(info);
    WaitForInputIdle(handles.process.Get(), kInputIdleMs);
    return true;
}

bool ShellOpenHidden(std::string_view file, Handle* process)
{
    const std::string path(file);
    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof execute;
    // NOASYNC: the shell finishes the start before returning, so the handle
    // is there; FLAG_NO_UI: a failure is a result, not a dialog.
    execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = "open";
    execute.lpFile = path.c_str();
    execute.lpParameters = nullptr;
    execute.lpDirectory = "";
    execute.nShow = SW_HIDE;
    const bool started = ShellExecuteExA(&execute) != FALSE;
    Handle startedProcess(started ? execute.hProcess : nullptr);
    if (process) *process = std::move(startedProcess);
    return started;
}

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
