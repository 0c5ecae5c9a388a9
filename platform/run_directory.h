// The run directory: the folder that holds the program file, the current directory from start-up on.
#pragma once

#include <string>
#include <string_view>

// The module path up to its last backslash, without it ("C:" for a program
// at the root of drive C).
std::wstring RunDirectoryFromModulePath(std::wstring_view modulePath);

// The run directory of this process, asked for anew at each call.
std::wstring RunDirectory();
// The same in the ANSI code page, as the probe's files and the engine's
// command lines are written.
std::string RunDirectoryAnsi();

// Makes `runDirectory` the current directory. A bare drive ("C:") means its
// root here, not the drive's last current directory.
void MakeRunDirectoryCurrent(const std::wstring& runDirectory);
