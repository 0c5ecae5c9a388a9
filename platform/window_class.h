// Registering a window class: the one way every window class of the program and its tests is made.
#pragma once

#include <windows.h>

// A window class of this module. Fields left out of the designated
// initialiser take what the program's windows have: the arrow pointer and
// the button-face background.
struct WindowClass {
    const wchar_t* name = nullptr;
    WNDPROC procedure = nullptr;
    UINT style = 0;
    int windowExtraBytes = 0;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;  // null: the arrow
    HBRUSH background = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
};

// Registers the class in this module the first time and returns its atom;
// later calls with the same name return the atom of the class already there.
// 0 when it cannot be registered.
ATOM RegisterWindowClass(const WindowClass& windowClass);
