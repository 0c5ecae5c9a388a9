// The busy look of the main window: a subclass that answers WM_SETCURSOR while a command runs.
#include "ui/busy_window.h"

#include <commctrl.h>

#include "ui/main_window.h"

namespace {

constexpr UINT_PTR kBusySubclassId = 0x42757379;  // one subclass per window, whoever installs it

LRESULT CALLBACK BusyCursorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The controls ask their parents first (DefWindowProc), so this covers
    // them too. While a message box has the window disabled, the box's own
    // pointer rules.
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT && IsWindowEnabled(window)) {
        SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));  // IDC_* are ANSI resource names here
        return TRUE;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, BusyCursorProc, kBusySubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
}

// Windows sets the pointer only when the mouse moves; ask the window under it
// at once, so the change shows where the pointer rests.
void RefreshPointer(HWND main)
{
    POINT at;
    if (!GetCursorPos(&at)) return;
    const HWND under = WindowFromPoint(at);
    if (!under || (under != main && !IsChild(main, under))) return;
    const LPARAM where = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, where);
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

}  // namespace

BusyWindow::BusyWindow(HWND main, int buttonId)
    : main_(main), buttonId_(buttonId), buttonHadFocus_(GetFocus() == Control(main, buttonId))
{
    // A disabled control loses the focus to nothing, and with nothing focused
    // keys (Esc among them) reach no window of ours: the window keeps it.
    if (buttonHadFocus_) SetFocus(main_);
    SetControlEnabled(main_, buttonId_, false);
    SetWindowSubclass(main_, BusyCursorProc, kBusySubclassId, 0);
    RefreshPointer(main_);
}

BusyWindow::~BusyWindow()
{
    // Closed meanwhile: the button and the subclass went with it.
    if (!IsWindow(main_)) return;
    RemoveWindowSubclass(main_, BusyCursorProc, kBusySubclassId);
    SetControlEnabled(main_, buttonId_, true);
    if (buttonHadFocus_ && GetFocus() == main_) SetFocus(Control(main_, buttonId_));
    RefreshPointer(main_);
}
