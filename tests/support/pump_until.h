// Waiting for a condition, not for a time: this thread's messages dispatched until it holds.
#pragma once

#include <windows.h>

#include <functional>

// Long enough for anything a test waits for on a loaded machine; a bound
// that is reached means the awaited event never came.
constexpr DWORD kPumpTimeoutMs = 20000;

// Dispatches this thread's messages until `done` holds, checking it after
// each message and, while none arrives, every `pollMs` (a condition in another
// process, or in a file, sends no message). True as soon as it holds; false
// when `timeoutMs` passes first. A WM_QUIT ends the wait too: it is posted
// again for whoever runs the outer loop.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = kPumpTimeoutMs, DWORD pollMs = 10);

// True when a WM_QUIT waits in this thread's queue; takes it out.
bool TakeQuit();
