// The wait that keeps this thread's window events flowing, and what it sees of a program that is ending.
#pragma once

#include <windows.h>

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

// True while a WM_QUIT waits in this thread's queue: a nested wait put it
// back for the event loop, which ends the program as soon as the running
// handler returns.
bool ProgramIsQuitting();
