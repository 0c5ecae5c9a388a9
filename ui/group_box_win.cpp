// The group box: a subclassed button of style BS_GROUPBOX that forwards its children's messages.
#include "ui/group_box.h"

#include <commctrl.h>

#include "platform/handles.h"

namespace {

// A group box draws only its frame, and its parent clips its children out of
// its own background, so the box fills its inside itself.
LRESULT CALLBACK GroupBoxProc(HWND group, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            const PaintDc paint(group);
            FillRect(paint.Get(), &paint.Area(), GetSysColorBrush(COLOR_BTNFACE));
            DefSubclassProc(group, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(paint.Get()), PRF_CLIENT);
            return 0;
        }
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return SendMessageW(GetParent(group), message, wParam, lParam);
        case WM_NCDESTROY:
            RemoveWindowSubclass(group, GroupBoxProc, 0);
            break;
    }
    return DefSubclassProc(group, message, wParam, lParam);
}

}  // namespace

HWND CreateGroupBox(HWND parent, int controlId, int x, int y, int width, int height)
{
    const HWND group = CreateWindowExW(
        WS_EX_CONTROLPARENT, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX | WS_CLIPCHILDREN, x, y,
        width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
        GetModuleHandleW(nullptr), nullptr);
    if (group) SetWindowSubclass(group, GroupBoxProc, 0, 0);
    return group;
}
