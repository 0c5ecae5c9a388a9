// The engine's two modes, from read arguments to an exit code.
#pragma once

#include "engine/core/arguments.h"
#include "engine/core/outcome.h"
#include "engine/win/console_win.h"

// Prints the qualities (or one ERROR line) in ASCII; ends within 20 seconds.
ExitCode RunInformation(const Arguments& args, Console& console);

// Downloads and joins; a failure is shown in Chinese and returned.
Failure RunDownload(const Arguments& args, Console& console);
