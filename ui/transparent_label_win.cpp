// The transparent label: a subclassed static control that paints what lies beneath it, then its text.
#include "ui/transparent_label.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/wide_text.h"

namespace {

// The label draws the pictures lying beneath it itself, so paint order never
// matters: they clip it out of their own painting (WS_CLIPSIBLINGS). Under
// every other control it touches (the folder labels touch the edit boxes'
// frames) it lies below and is clipped, as those controls draw themselves.
void PaintTransparentLabel(HWND label, HDC target)
{
    RECT client;
    GetClientRect(label, &client);
    if (IsRectEmpty(&client)) return;
    const MemoryDc memory(CreateCompatibleDC(target));
    const BitmapHandle bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
    const SelectedObject bitmapSelected(memory.get(), bitmap.get());
    const HDC dc = memory.get();

    const HWND parent = GetParent(label);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
    const COLORREF textColour = GetTextColor(dc);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));

    POINT labelOrigin{0, 0};
    ClientToScreen(label, &labelOrigin);
    RECT mine;
    GetWindowRect(label, &mine);
    std::vector<HWND> beneath;
    for (HWND sibling = GetWindow(label, GW_HWNDNEXT); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        RECT r, overlap;
        GetWindowRect(sibling, &r);
        if (IsWindowVisible(sibling) && IntersectRect(&overlap, &r, &mine)) beneath.push_back(sibling);
    }
    // The lowest first, so that a higher sibling covers a lower one.
    for (auto it = beneath.rbegin(); it != beneath.rend(); ++it) {
        POINT origin{0, 0};
        ClientToScreen(*it, &origin);
        const int saved = SaveDC(dc);
        SetViewportOrgEx(dc, origin.x - labelOrigin.x, origin.y - labelOrigin.y, nullptr);
        SendMessageW(*it, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        RestoreDC(dc, saved);
    }

    const std::wstring text = GetWideText(label);
    const LONG style = GetWindowLongW(label, GWL_STYLE);
    UINT format = DT_NOPREFIX;
    if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
    format |= (style & SS_CENTERIMAGE) ? DT_SINGLELINE | DT_VCENTER : DT_WORDBREAK;
    {
        const SelectedObject fontSelected(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SetTextColor(dc, textColour);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
    }

    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK TransparentLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT: {
            const PaintDc paint(label);
            PaintTransparentLabel(label, paint.Get());
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintTransparentLabel(label, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The static control may repaint itself its own way at once; paint it over.
            const LRESULT result = DefSubclassProc(label, message, wParam, lParam);
            InvalidateRect(label, nullptr, FALSE);
            return result;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(label, TransparentLabelProc, 0);
            break;
    }
    return DefSubclassProc(label, message, wParam, lParam);
}

}  // namespace

HWND CreateTransparentLabel(HWND parent, int controlId, int x, int y, int width, int height,
                            std::wstring_view text, DWORD style)
{
    const std::wstring caption(text);
    const HWND label = CreateWindowExW(
        0, L"Static", caption.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX | WS_CLIPSIBLINGS | style, x, y,
        width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
        GetModuleHandleW(nullptr), nullptr);
    if (label) SetWindowSubclass(label, TransparentLabelProc, 0, 0);
    return label;
}
