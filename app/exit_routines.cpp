// The exit-routine list.
#include "app/exit_routines.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Built on first use, before std::atexit learns of RunExitRoutines, so it is
// destroyed only after the routines have run.
std::vector<ExitRoutine>& ExitRoutines()
{
    static std::vector<ExitRoutine> routines;
    return routines;
}

}  // namespace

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
