// The program-wide texts and the exit-routine list.
#include "app/globals.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

std::string VideoId;
std::string CoverReply;
std::string CoverUrl;
std::string BrowseStartPath;

namespace {

// Built on first use, before std::atexit learns of RunExitRoutines, so it is
// destroyed only after the routines have run.
std::vector<ExitRoutine>& ExitRoutines()
{
    static std::vector<ExitRoutine> routines;
    return routines;
}

void Release(std::string& text)
{
    if (!text.empty()) std::string().swap(text);  // gives the memory back, not just the length
}

}  // namespace

void ReleaseGlobals()
{
    Release(BrowseStartPath);
    Release(VideoId);
    Release(CoverReply);
    Release(CoverUrl);
}

void AddExitRoutine(ExitRoutine routine)
{
    auto& routines = ExitRoutines();
    if (!routine || std::find(routines.begin(), routines.end(), routine) != routines.end()) return;
    static const bool hooked = std::atexit(RunExitRoutines) == 0;
    (void)hooked;
    routines.push_back(routine);
}

void RunExitRoutines()
{
    // Taken out first: a routine that registers another one does not make the
    // list run again, and a second call finds it empty.
    std::vector<ExitRoutine> routines;
    routines.swap(ExitRoutines());
    for (ExitRoutine routine : routines) routine();
}
