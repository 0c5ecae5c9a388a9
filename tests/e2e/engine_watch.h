// The download engines a running program starts, watched from outside: their ends and exit codes, and what
// their consoles show.
//
// The program starts the engine and forgets it, so a test cannot get the
// engine's handle from it. The program runs in a job object of the driver's
// (RunningProgram::Job), and the job reports each process that starts in it;
// the watch opens every such process the moment it is reported, so an
// engine's end can be waited for however short it lives. Which of them are
// engines shows later: a process just created has no image name yet.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/handles.h"

namespace e2e {

class EngineWatch {
public:
    // Watches the processes that start in `job` from now on.
    explicit EngineWatch(HANDLE job);
    // Ends the engines still running: a failed test leaves none behind.
    ~EngineWatch();
    EngineWatch(const EngineWatch&) = delete;
    EngineWatch& operator=(const EngineWatch&) = delete;

    // False when the job cannot report to the watch.
    bool Ready() const { return port_.Valid(); }
    // How many engines have started so far (information mode's too).
    size_t EnginesStarted() const { return Engines().size(); }
    // Engine number `index` (0-based, in the order they started) once it has
    // started; null after `timeoutMs`. The watch keeps the handle.
    HANDLE Engine(size_t index, DWORD timeoutMs = 30000) const;

private:
    struct Started {
        Handle process;
        std::wstring name;  // its image's file name, lower case, once known
    };
    void Watch();
    // The engines among the processes whose names are known, in order.
    std::vector<HANDLE> Engines() const;

    Handle port_;
    std::thread thread_;
    mutable std::mutex lock_;
    mutable std::vector<Started> started_;
};

// Waits for a process to end; its exit code, or STILL_ACTIVE after `timeoutMs`.
DWORD WaitForExitCode(HANDLE process, DWORD timeoutMs = 120000);

// What the console of process `processId` shows: its lines, trailing blanks
// cut, and its title. False when it has no console to attach to.
bool ReadConsoleOf(DWORD processId, std::wstring& text, std::wstring& title);
// Presses a key in the console of process `processId`.
bool PressKeyIn(DWORD processId);

}  // namespace e2e
