// The shell's "open" on a file, with a hidden window.
#pragma once

#include <string_view>

#include "platform/handles.h"

// The shell's "open" on a file with no parameters, an empty working directory
// (so the current one) and a hidden window. Returns whether the shell took
// it. With `process` given, it receives the handle of the process the shell
// started, when the shell reports one (for a batch file: the command
// interpreter running it); it stays empty otherwise.
bool ShellOpenHidden(std::string_view file, Handle* process = nullptr);
