// Starting other programs, the shell's "open", and the wait that keeps window events flowing.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/handle.h"

// The two handles CreateProcess hands back, closed together.
struct ProcessHandles {
    ProcessHandles() = default;
    explicit ProcessHandles(const PROCESS_INFORMATION& info) : process(info.hProcess), thread(info.hThread) {}
    Handle process;
    Handle thread;
};

// Starts a whole command line (program in quotes, then its arguments) as a
// new process: no command interpreter, no show mode, this process's current
// directory and environment, no handles inherited. Gives it up to 1000 ms to
// become ready for input (a console program never does, so for one it returns
// as soon as the process exists), closes every handle and returns whether the
// process was created. The process is not waited for.
bool StartProcess(std::string_view commandLine);

// The shell's "open" on a file with no parameters, an empty working directory
// (so the current one) and a hidden window. Returns whether the shell took
// it. With `process` given, it receives the handle of the process the shell
// started, when the shell reports one (for a batch file: the command
// interpreter running it); it stays empty otherwise.
bool ShellOpenHidden(std::string_view file, Handle* process = nullptr);

// Sees each message that a nested wait (PumpingWait) takes out of the queue
// before it is dispatched, as a window's own event loop would: the main
// window's Esc and Tab keep working while a command waits. Returns true when
// it has handled the message, which is then not dispatched. One filter for
// the thread; null removes it.
using WaitingMessageFilter = bool (*)(MSG& message);
void SetWaitingMessageFilter(WaitingMessageFilter filter);

// Lets more than `milliseconds` pass by the tick count while dispatching
// every window message of this thread as it arrives, sleeping meanwhile.
// Returns early, with true, once `wakeOn` (when given) is signalled. Returns
// false at once when it takes WM_QUIT out of the queue: the message is posted
// again for the event loop, and the caller should stop what it is doing.
bool PumpingWait(DWORD milliseconds, HANDLE wakeOn = nullptr);
