// The engine's modes, from read arguments to an exit code.
#pragma once

#include "engine/core/arguments.h"
#include "engine/core/outcome.h"
#include "engine/win/console_win.h"

// Prints the qualities (or one ERROR line) in ASCII; ends within 20 seconds.
ExitCode RunInformation(const Arguments& args, Console& console);

// Downloads and joins; a failure is shown in Chinese and returned.
Failure RunDownload(const Arguments& args, Console& console);

// Signs in with a QR code for the site's mobile app and saves the session
// beside the engine; a failure is returned for the caller to show.
Failure RunLogin(Console& console);

// Deletes the saved session, saying so.
ExitCode RunLogout(Console& console);
