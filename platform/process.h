// Starting another program from a whole command line.
#pragma once

#include <string_view>

// Starts a whole command line (program in quotes, then its arguments) as a
// new process: no command interpreter, no show mode, this process's current
// directory and environment, no handles inherited. Gives it up to 1000 ms to
// become ready for input (a console program never does, so for one it returns
// as soon as the process exists), closes every handle and returns whether the
// process was created. The process is not waited for.
bool StartProcess(std::string_view commandLine);
