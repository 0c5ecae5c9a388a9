// The picture box window class: keeps the file data, decodes it once, paints it in its display mode.
#include "ui/picture_box.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/handles.h"
#include "platform/window_class.h"
#include "ui/picture_decode.h"

namespace {

constexpr wchar_t kClassName[] = L"VantrelPictureBox";

// Per-window state, reached through the pointer at offset 0 of the window's extra bytes; it is
// allocated in WM_NCCREATE and deleted in WM_NCDESTROY. `picture` is empty when `bytes` did not
// decode.
struct PictureBox {
    PictureMode mode = PictureMode::Stretched;
    bool clickable = false;
    ByteBlock bytes;
    DecodedPicture picture;
};

LRESULT CALLBACK PictureBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);

ATOM ClassAtom()
{
    // Registers the class on the first call only. If registration fails, the atom stays 0 for the
    // process and CreatePictureBox returns null.
    static const ATOM atom = RegisterWindowClass({
        .name = kClassName,
        .procedure = PictureBoxProc,
        .style = CS_HREDRAW | CS_VREDRAW,  // a stretched or centred picture depends on the size
        .windowExtraBytes = sizeof(PictureBox*),
    });
    return atom;
}

// Null for any window that is not a picture box.
PictureBox* StateOf(HWND box)
{
    // The class is checked first because slot 0 of another class's window may hold anything; once
    // WM_NCDESTROY has run the slot reads 0, which also gives null.
    if (!box || GetClassLongPtrW(box, GCW_ATOM) != ClassAtom()) return nullptr;
    return reinterpret_cast<PictureBox*>(GetWindowLongPtrW(box, 0));
}

std::uint32_t ButtonFace()
{
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    // Repacked from 0x00BBGGRR to 0x00RRGGBB. The transparency test shows transparent pixels
    // coming out as this colour.
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

RECT DrawRect(const PictureBox& state, int boxWidth, int boxHeight)
{
    if (state.picture.empty()) return {};
    // Widened to 64 bits so that products such as availWidth * height cannot overflow.
    const std::int64_t width = state.picture.width, height = state.picture.height;
    switch (state.mode) {
        case PictureMode::Stretched:
            return {0, 0, boxWidth, boxHeight};
        case PictureMode::Natural:
            return {0, 0, state.picture.width, state.picture.height};
        case PictureMode::Centred:
            break;
    }
    // Centring happens in two steps: the usable space within the box, then the picture within that
    // space.
    const std::int64_t availWidth = std::min<std::int64_t>(boxWidth, width);
    const std::int64_t availHeight = std::min<std::int64_t>(boxHeight, height);
    std::int64_t left = width < boxWidth ? (boxWidth - width) / 2 : 0;
    std::int64_t top = height < boxHeight ? (boxHeight - height) / 2 : 0;
    std::int64_t drawnWidth = width, drawnHeight = height;
    if (width > boxWidth || height > boxHeight) {
        // The smaller factor of availWidth / width and availHeight / height,
        // compared and applied in integers so that truncation is exact.
        if (availWidth * height <= availHeight * width) {
            drawnWidth = availWidth;
            // Worked: 220 x 50 in 200 x 52 has 200 * 50 <= 50 * 220, so the width fills, the
            // height is 50 * 200 / 220 = 45 and top is 1 + (50 - 45) / 2 = 3.
            drawnHeight = height * availWidth / width;
        } else {
            drawnHeight = availHeight;
            // Worked: 100 x 300 in 200 x 52 takes this branch, giving width 100 * 52 / 300 = 17
            // and left 50 + (100 - 17) / 2 = 91.
            drawnWidth = width * availHeight / height;
        }
        left += (availWidth - drawnWidth) / 2;
        top += (availHeight - drawnHeight) / 2;
    }
    return {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + drawnWidth),
            static_cast<LONG>(top + drawnHeight)};
}

void Paint(HWND box, const PictureBox& state, HDC dc)
{
    RECT client;
    GetClientRect(box, &client);
    const RECT picture = DrawRect(state, client.right, client.bottom);
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    RECT shown;
    // No overlap means the whole client area is button face: either no picture is shown or it lies
    // outside the client area.
    if (!IntersectRect(&shown, &picture, &client)) {
        FillRect(dc, &client, face);
        return;
    }
    // Only the background around the picture, so that a new picture does not flicker.
    const RECT bands[] = {{0, 0, client.right, shown.top},
                          {0, shown.bottom, client.right, client.bottom},
                          {0, shown.top, shown.left, shown.bottom},
                          {shown.right, shown.top, client.right, shown.bottom}};
    for (const RECT& band : bands) {
        if (!IsRectEmpty(&band)) FillRect(dc, &band, face);
    }

    const int width = state.picture.width, height = state.picture.height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int drawnWidth = picture.right - picture.left, drawnHeight = picture.bottom - picture.top;
    // Smooth scaling; at the picture's own size every pixel stays as decoded.
    const bool scaled = drawnWidth != width || drawnHeight != height;
    // The old mode and brush origin are restored afterwards, since under WM_PRINTCLIENT the DC
    // belongs to the caller.
    const int oldMode = SetStretchBltMode(dc, scaled ? HALFTONE : COLORONCOLOR);
    POINT oldOrigin{};
    SetBrushOrgEx(dc, 0, 0, &oldOrigin);  // HALFTONE needs it after the mode is set
    StretchDIBits(dc, picture.left, picture.top, drawnWidth, drawnHeight, 0, 0, width, height,
                  state.picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    SetStretchBltMode(dc, oldMode);
}

// Repaints through the parent, so that a sibling drawn over the box (a
// transparent label) is painted again on top of the new picture.
void Repaint(HWND box)
{
    const HWND parent = GetParent(box);
    if (!parent) {
        InvalidateRect(box, nullptr, FALSE);
        return;
    }
    RECT area;
    GetWindowRect(box, &area);
    // The window rectangle, in screen coordinates, is mapped into the parent's client area as two
    // corner points.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&area), 2);
    // RDW_ALLCHILDREN invalidates every child within that area, so the box and any sibling
    // overlapping it repaint while others keep their contents.
    RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT CALLBACK PictureBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Slot 0 reads 0 before WM_NCCREATE stores the state and after WM_NCDESTROY clears it, so each
    // handler checks for null.
    auto* state = reinterpret_cast<PictureBox*>(GetWindowLongPtrW(box, 0));
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            auto* created = new (std::nothrow) PictureBox;
            // Returning FALSE from WM_NCCREATE makes the creation fail and CreatePictureBox return
            // null.
            if (!created) return FALSE;
            created->mode = static_cast<PictureMode>(reinterpret_cast<INT_PTR>(create->lpCreateParams));
            SetWindowLongPtrW(box, 0, reinterpret_cast<LONG_PTR>(created));
            break;
        }
        case WM_NCDESTROY:
            // The slot is cleared before the delete, so StateOf cannot reach the freed state
            // afterwards.
            SetWindowLongPtrW(box, 0, 0);
            delete state;
            break;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT: {
            const PaintDc paint(box);
            if (state) Paint(box, *state, paint.Get());
            return 0;
        }
        case WM_PRINTCLIENT:
            if (state) Paint(box, *state, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_SETCURSOR:
            if (state && state->clickable && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorA(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
            // The press is the click: releasing elsewhere, or not at all, changes nothing.
            if (state && state->clickable) {
                // GetDlgCtrlID gives the id passed at creation. Returning 0 keeps the press from
                // default handling.
                SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), STN_CLICKED),
                             reinterpret_cast<LPARAM>(box));
                return 0;
            }
            break;
    }
    return DefWindowProcW(box, message, wParam, lParam);
}

}  // namespace

HWND CreatePictureBox(HWND parent, int controlId, int x, int y, int width, int height, PictureMode mode)
{
    if (!ClassAtom()) return nullptr;
    // For a child window the HMENU argument carries the control id; the mode travels in
    // lpCreateParams to WM_NCCREATE.
    return CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                           GetModuleHandleW(nullptr), reinterpret_cast<void*>(static_cast<INT_PTR>(mode)));
}

void SetPicture(HWND box, const ByteBlock& bytes)
{
    PictureBox* state = StateOf(box);
    // A null handle or a window of another class is ignored.
    if (!state) return;
    state->bytes = bytes;
    // Decoded once here, not on every paint.
    state->picture = DecodePicture(bytes, ButtonFace());
    Repaint(box);
}

ByteBlock GetPicture(HWND box)
{
    const PictureBox* state = StateOf(box);
    // Returns the kept bytes, or an empty block for a window that is not a picture box.
    return state ? state->bytes : ByteBlock{};
}

void SetPictureBoxClickable(HWND box, bool clickable)
{
    if (PictureBox* state = StateOf(box)) state->clickable = clickable;
}

RECT PictureDrawRect(HWND box)
{
    const PictureBox* state = StateOf(box);
    if (!state) return {};
    RECT client;
    GetClientRect(box, &client);
    // Uses the current client size, so the result follows resizing: a stretched box resized to 300
    // x 100 gives {0,0,300,100}.
    return DrawRect(*state, client.right, client.bottom);
}
