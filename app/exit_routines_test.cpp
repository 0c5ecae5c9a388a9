// Tests of the exit-routine list.
#include "app/exit_routines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string calls;
void First() { calls += "1"; }
void Second() { calls += "2"; }
void Third() { calls += "3"; }
void AddsAnother()
{
    calls += "A";
    AddExitRoutine(Third);  // registered while the list runs: kept for the next run, not this one
}

TEST(ExitRoutines, RunOnceInRegistrationOrderIgnoringDuplicates)
{
    RunExitRoutines();  // whatever an earlier test left
    calls.clear();
    AddExitRoutine(Second);
    AddExitRoutine(First);
    AddExitRoutine(Second);
    AddExitRoutine(nullptr);
    AddExitRoutine(First);
    RunExitRoutines();
    EXPECT_EQ(calls, "21");
    RunExitRoutines();
    EXPECT_EQ(calls, "21") << "the list is emptied by running it";
}

TEST(ExitRoutines, RoutineRegisteringAnotherDoesNotRerunTheList)
{
    RunExitRoutines();
    calls.clear();
    AddExitRoutine(AddsAnother);
    AddExitRoutine(First);
    RunExitRoutines();
    EXPECT_EQ(calls, "A1");
    RunExitRoutines();
    EXPECT_EQ(calls, "A13");
}

}  // namespace
