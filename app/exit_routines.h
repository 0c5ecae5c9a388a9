// The exit-routine list: what runs once when the program ends.
#pragma once

using ExitRoutine = void (*)();

// Adds `routine` to the routines run when the program ends, in the order of
// their first registration; registering one that is already listed changes
// nothing.
void AddExitRoutine(ExitRoutine routine);
// Runs the listed routines once, in order, and empties the list. The C
// runtime calls it at exit; tests may call it to stand for the exit.
void RunExitRoutines();
