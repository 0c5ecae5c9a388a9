// The program's message boxes: fixed GBK texts, always task-modal.
#pragma once

#include <windows.h>

#include <string_view>

// Shows a message box and returns the button pressed (IDOK for an OK-only
// box; 0 when the box could not be shown). Every message box of the program
// is task-modal, so MB_TASKMODAL is always added here: `style` carries only
// the buttons and the icon (MB_OK | MB_ICONEXCLAMATION is 48, MB_OK alone 0).
// The texts are program texts, GBK bytes, shown right on any system code
// page. `owner` may be null (no owner window).
int ShowMessage(HWND owner, std::string_view gbkText, std::string_view gbkTitle, UINT style);
