// Tests of the exit-routine list and ReleaseGlobals.
#include "app/globals.h"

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

TEST(Globals, ReleaseGlobalsEmptiesAllFourAndFreesTheirMemory)
{
    VideoId = "BV1xx411c7mD";
    CoverReply = std::string(1000, 'r');
    CoverUrl = "http://i0.example/cover.jpg";
    BrowseStartPath = "C:\\Videos";
    ReleaseGlobals();
    for (const std::string* text : {&VideoId, &CoverReply, &CoverUrl, &BrowseStartPath}) {
        EXPECT_TRUE(text->empty());
        EXPECT_LT(text->capacity(), 1000u);
    }
    ReleaseGlobals();  // again, with nothing to release
    EXPECT_TRUE(VideoId.empty());
}

}  // namespace
