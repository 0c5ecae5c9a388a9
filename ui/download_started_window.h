// The small modal window that confirms a started download.
#pragma once

#include <windows.h>

#include "ui/control_ids.h"

// Window class name, for finding the window from outside.
inline constexpr wchar_t kDownloadStartedClass[] = L"VantrelDownloadStarted";

constexpr int kDownloadStartedWidth = 280;
constexpr int kDownloadStartedHeight = 130;

// Shows the window without a parent and returns only when it has been closed
// (确定, Esc or its close box). Meanwhile every other enabled top-level window
// of this thread is disabled; exactly those are enabled again afterwards. It
// places itself by `mainWindow`'s outer frame; without a main window it stays
// centred on the primary screen.
void ShowDownloadStartedWindow(HWND mainWindow);
