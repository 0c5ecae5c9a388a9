// Start-up: the program's entry point, the run directory and the main window's created handler.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Prepares the GUI thread (OLE, the run directory as current directory),
// registers ReleaseGlobals as an exit routine, creates the main window, runs
// the event loop until the window closes, and returns 0.
int AppStart();

// The folder that holds the program file: the module path up to its last
// backslash, without it ("C:" for a program at the root of drive C).
std::wstring RunDirectoryFromModulePath(std::wstring_view modulePath);
std::wstring RunDirectory();
// Makes `runDirectory` the current directory. A bare drive ("C:") means its
// root here, not the drive's last current directory.
void MakeRunDirectoryCurrent(const std::wstring& runDirectory);

// The main window's created handler: completes the caption with the version
// and fills both folder boxes with the run directory followed by "\File",
// without creating that folder.
void OnMainWindowCreated(HWND main);
