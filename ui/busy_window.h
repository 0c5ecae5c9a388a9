// The main window's look while a command runs on: its button disabled, the busy pointer over it.
#pragma once

#include <windows.h>

// Disables the command's button and shows the "working in background"
// pointer over the main window's client area for as long as it lives; the
// button and the pointer come back on every path out of the command. The
// window stays live: the pointer says so, where the hourglass would not.
class BusyWindow {
public:
    BusyWindow(HWND main, int buttonId);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    HWND main_;
    int buttonId_;
    bool buttonHadFocus_;
};
