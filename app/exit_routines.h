// The program-wide texts and the exit-routine list.
//
// The four texts are bytes in the ANSI code page, empty at start, replaced
// whole by each write and never cleared between commands; ReleaseGlobals
// frees them once, at exit.
#pragma once

#include <string>

// The video id ("BV" and its code) of the last parse.
extern std::string VideoId;
// The body of the last cover-lookup reply; the save-cover command takes the
// file name from it.
extern std::string CoverReply;
// The cover picture's address cut out of CoverReply.
extern std::string CoverUrl;
// The folder that the open folder browser pre-selects.
extern std::string BrowseStartPath;

// Frees BrowseStartPath, VideoId, CoverReply and CoverUrl, in this order, each
// only if it holds a value. Runs from the exit-routine list.
void ReleaseGlobals();

using ExitRoutine = void (*)();

// Adds `routine` to the routines run when the program ends, in the order of
// their first registration; registering one that is already listed changes
// nothing.
void AddExitRoutine(ExitRoutine routine);
// Runs the listed routines once, in order, and empties the list. The C
// runtime calls it at exit; tests may call it to stand for the exit.
void RunExitRoutines();
