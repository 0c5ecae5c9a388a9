// Start-up and exit: the program's entry point, the main window's handlers, and the release of the
// program-wide texts.
#pragma once

#include <windows.h>

#include "ui/main_window.h"

// Prepares the GUI thread (OLE, the run directory as current directory),
// registers ReleaseGlobals as an exit routine, creates the main window with
// the program's handlers, runs the event loop until the window closes, and
// returns 0.
int AppStart();

// The main window's created handler: completes the caption with the version
// and fills both folder boxes with the run directory followed by "\File",
// without creating that folder.
void OnMainWindowCreated(HWND main);

// The program's wiring of the main window: the created handler above, and
// the three command buttons to the commands, each over the window's view.
MainWindowHandlers ProgramWindowHandlers();

// Frees the four program-wide texts, BrowseStartPath, VideoId, CoverReply and
// CoverUrl, in this order, each only if it holds a value. Runs from the
// exit-routine list.
void ReleaseGlobals();
