// The main window: layout, painting of its labels, event bindings, keyboard, and control access.
#include "ui/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <new>
#include <vector>

#include "app/settings.h"
#include "commands/commands.h"
#include "platform/process.h"
#include "platform/wide_text.h"
#include "ui/folder_chooser.h"
#include "ui/link_box.h"
#include "ui/picture_box.h"

namespace {

enum class Kind { Picture, TransparentLabel, Label, GroupBox, Edit, Button, Radio };

enum class Look { Plain, Grey, Black, Line };

struct ControlLayout {
    int id;
    int parent;  // 0: the window itself
    Kind kind;
    int x, y, width, height;
    const char* text;  // GBK
    DWORD style = 0;   // beyond what the kind gives
    Look look = Look::Plain;
    PictureMode mode = PictureMode::Stretched;
    int picture = 0;  // IDR_... for picture boxes
};

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLineColour = RGB(215, 215, 215);

// In creation order, which is also the order of Tab.
const ControlLayout kLayout[] = {
    {IDC_预览图片框, 0, Kind::Picture, 7, 8, 420, 236, "", 0, Look::Plain, PictureMode::Stretched,
     IDR_NO_PREVIEW_JPG},
    {IDC_内核版权声明1, 0, Kind::TransparentLabel, 139, 132, 156, 24, SiteNotice, SS_CENTER | SS_CENTERIMAGE,
     Look::Grey},
    {IDC_分组框, 0, Kind::GroupBox, 7, 254, 420, 290, ""},
    {IDC_视频链接编辑框, IDC_分组框, Kind::Edit, 9, 14, 400, 24, LinkPlaceholder},
    {IDC_解析按钮, IDC_分组框, Kind::Button, 8, 46, 130, 30, "解析视频"},
    {IDC_保存封面按钮, IDC_分组框, Kind::Button, 144, 46, 130, 30, "保存封面"},
    {IDC_下载视频按钮, IDC_分组框, Kind::Button, 280, 46, 130, 30, "下载视频"},
    {IDC_步骤, IDC_分组框, Kind::Picture, 37, 68, 346, 52, "", 0, Look::Plain, PictureMode::Natural,
     IDR_STEPS_PNG},
    {IDC_线, IDC_分组框, Kind::Label, 10, 124, 400, 1, "", 0, Look::Line},
    {IDC_分组框1, IDC_分组框, Kind::GroupBox, 10, 133, 400, 48, ""},
    {IDC_透明标签1, IDC_分组框1, Kind::TransparentLabel, 15, 18, 104, 16, "当前视频可选质量：",
     SS_CENTERIMAGE, Look::Black},
    {IDC_单选框1, IDC_分组框1, Kind::Radio, 129, 16, 64, 24, "1080P", WS_GROUP},
    {IDC_单选框2, IDC_分组框1, Kind::Radio, 203, 16, 64, 24, "720P"},
    {IDC_单选框3, IDC_分组框1, Kind::Radio, 274, 16, 64, 24, "480P"},
    {IDC_单选框4, IDC_分组框1, Kind::Radio, 339, 16, 52, 24, "360P"},
    {IDC_视频保存位置标签, IDC_分组框, Kind::TransparentLabel, 9, 185, 152, 24, "视频保存位置：",
     SS_CENTERIMAGE, Look::Black},
    {IDC_视频保存路径编辑框, IDC_分组框, Kind::Edit, 9, 207, 296, 24, ""},
    {IDC_视频保存位置更改目录, IDC_分组框, Kind::Button, 310, 206, 100, 26, "更改目录..."},
    {IDC_封边保存位置标签, IDC_分组框, Kind::TransparentLabel, 8, 232, 152, 24, "封面保存位置：",
     SS_CENTERIMAGE, Look::Black},
    {IDC_封面保存路径编辑框, IDC_分组框, Kind::Edit, 9, 254, 296, 24, ""},
    {IDC_封面保存位置更改目录, IDC_分组框, Kind::Button, 310, 253, 100, 26, "更改目录..."},
    {IDC_图片框1, 0, Kind::Picture, 319, 553, 90, 90, "", 0, Look::Plain, PictureMode::Stretched, IDR_QR_JPG},
    {IDC_内核版权声明2, 0, Kind::TransparentLabel, 412, 558, 16, 88, "微\r\n信\r\n公\r\n众\r\n号", 0,
     Look::Grey},
    {IDC_logo, 0, Kind::Picture, 10, 573, 200, 52, "", 0, Look::Plain, PictureMode::Centred, IDR_LOGO_PNG},
    {IDC_内核版权声明, 0, Kind::TransparentLabel, 10, 622, 343, 24, EngineNotice, SS_CENTERIMAGE, Look::Grey},
};

struct MainWindow {
    void (*onCreated)(HWND) = nullptr;
    HWND controls[IDC_LAST_CONTROL - IDC_FIRST_CONTROL + 1] = {};
    HFONT font = nullptr;
    HBRUSH lineBrush = nullptr;
    HWND focusWhenDeactivated = nullptr;
};

MainWindow* StateOf(HWND main)
{
    return main ? reinterpret_cast<MainWindow*>(GetWindowLongPtrW(main, GWLP_USERDATA)) : nullptr;
}

const ControlLayout* LayoutOf(int id)
{
    for (const ControlLayout& c : kLayout)
        if (c.id == id) return &c;
    return nullptr;
}

// ---- Transparent labels ----
//
// A transparent label shows its parent's background and the pictures lying
// beneath it (内核版权声明1 over the preview), with only its text on top. It
// lies above those pictures, which clip it out (WS_CLIPSIBLINGS), so paint
// order never matters: the label draws them itself. Under every other control
// it touches (the folder labels touch the edit boxes' frames) it lies below
// and is clipped, as those controls draw themselves.

void PaintTransparentLabel(HWND label, HDC target)
{
    RECT client;
    GetClientRect(label, &client);
    if (IsRectEmpty(&client)) return;
    const HDC dc = CreateCompatibleDC(target);
    const HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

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
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
    SelectObject(dc, oldFont);

    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

LRESULT CALLBACK TransparentLabelProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(label, &ps);
            PaintTransparentLabel(label, dc);
            EndPaint(label, &ps);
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

// A transparent label lies above the pictures of its parent that it overlaps,
// and below everything else.
bool LiesOverPicture(const ControlLayout& label)
{
    const RECT mine{label.x, label.y, label.x + label.width, label.y + label.height};
    for (const ControlLayout& c : kLayout) {
        const RECT r{c.x, c.y, c.x + c.width, c.y + c.height};
        RECT overlap;
        if (c.kind == Kind::Picture && c.parent == label.parent && IntersectRect(&overlap, &r, &mine))
            return true;
    }
    return false;
}

// ---- Group boxes ----
//
// The group boxes are real parents of the controls inside them; what those
// controls tell their parent goes on to the window, where the handlers are.
// A group box draws only its frame, and the window clips its children out of
// its own background, so the box fills its inside itself.
LRESULT CALLBACK GroupBoxProc(HWND group, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(group, &ps);
            FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
            DefSubclassProc(group, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
            EndPaint(group, &ps);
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

// ---- Building the window ----

HWND CreateControl(HWND main, MainWindow& state, const ControlLayout& c)
{
    const HWND parent = c.parent ? state.controls[c.parent - IDC_FIRST_CONTROL] : main;
    if (c.kind == Kind::Picture) {
        const HWND box = CreatePictureBox(parent, c.id, c.x, c.y, c.width, c.height, c.mode);
        // Clipped by the controls and labels above it (the buttons over 步骤).
        SetWindowLongPtrW(box, GWL_STYLE, GetWindowLongPtrW(box, GWL_STYLE) | WS_CLIPSIBLINGS);
        if (c.id == IDC_logo) SetPictureBoxClickable(box, true);
        return box;
    }
    const wchar_t* className = L"Button";
    DWORD style = WS_CHILD | WS_VISIBLE | c.style;
    DWORD exStyle = 0;
    switch (c.kind) {
        case Kind::TransparentLabel:
            className = L"Static";
            style |= SS_NOPREFIX | WS_CLIPSIBLINGS;
            break;
        case Kind::Label:
            className = L"Static";
            style |= SS_LEFT;
            break;
        case Kind::GroupBox:
            style |= BS_GROUPBOX | WS_CLIPCHILDREN;
            exStyle |= WS_EX_CONTROLPARENT;  // Tab goes on into the controls inside
            break;
        case Kind::Edit:
            className = L"Edit";
            style |= ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
            exStyle |= WS_EX_CLIENTEDGE;
            break;
        case Kind::Button:
            style |= BS_PUSHBUTTON | BS_CENTER | WS_TABSTOP;
            break;
        case Kind::Radio:
            style |= BS_AUTORADIOBUTTON | WS_DISABLED;
            break;
        case Kind::Picture:
            break;
    }
    const HWND control =
        CreateWindowExW(exStyle, className, WideFromProgramText(c.text).c_str(), style, c.x, c.y, c.width,
                        c.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(main, GWLP_HINSTANCE)), nullptr);
    if (!control) return nullptr;
    if (c.kind != Kind::Label) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    if (c.kind == Kind::TransparentLabel) SetWindowSubclass(control, TransparentLabelProc, 0, 0);
    if (c.kind == Kind::GroupBox) SetWindowSubclass(control, GroupBoxProc, 0, 0);
    return control;
}

bool CreateControlOf(HWND main, MainWindow& state, const ControlLayout& c)
{
    const HWND control = CreateControl(main, state, c);
    if (!control) return false;
    state.controls[c.id - IDC_FIRST_CONTROL] = control;
    if (c.kind == Kind::Picture) SetPicture(control, PictureResource(c.picture));
    return true;
}

// The later in the table, the higher.
bool CreateLabelsOverPictures(HWND main, MainWindow& state, int parent)
{
    for (size_t i = std::size(kLayout); i-- > 0;) {
        const ControlLayout& c = kLayout[i];
        if (c.parent == parent && c.kind == Kind::TransparentLabel && LiesOverPicture(c) &&
            !CreateControlOf(main, state, c))
            return false;
    }
    return true;
}

// The radio group takes the Tab focus at its checked button or, with none
// checked, at its first enabled one; the buttons themselves drop WS_TABSTOP
// whenever they are unchecked.
void KeepQualityRowTabbable(HWND main)
{
    HWND stop = nullptr;
    for (int id : QualityRadios) {
        const HWND radio = Control(main, id);
        if (radio && SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) stop = radio;
    }
    for (int id : QualityRadios) {
        const HWND radio = Control(main, id);
        if (!stop && radio && IsWindowEnabled(radio)) stop = radio;
    }
    for (int id : QualityRadios) {
        const HWND radio = Control(main, id);
        if (!radio) continue;
        const LONG_PTR style = GetWindowLongPtrW(radio, GWL_STYLE);
        const LONG_PTR wanted =
            radio == stop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
        if (wanted != style) SetWindowLongPtrW(radio, GWL_STYLE, wanted);
    }
}

bool OnCreate(HWND main, MainWindow& state)
{
    state.font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"微软雅黑");
    state.lineBrush = CreateSolidBrush(kLineColour);
    // A new child goes below its siblings, so this order stacks the
    // transparent labels without moving each one afterwards (window messages
    // and server calls that start-up waits for): a parent's labels over
    // pictures first, the later one higher, then the table's order, which
    // gives Tab, then the other labels.
    if (!CreateLabelsOverPictures(main, state, 0)) return false;
    for (const ControlLayout& c : kLayout) {
        if (c.kind == Kind::TransparentLabel) continue;
        if (!CreateControlOf(main, state, c)) return false;
        if (c.kind == Kind::GroupBox && !CreateLabelsOverPictures(main, state, c.id)) return false;
    }
    for (const ControlLayout& c : kLayout)
        if (c.kind == Kind::TransparentLabel && !LiesOverPicture(c) && !CreateControlOf(main, state, c))
            return false;
    KeepQualityRowTabbable(main);
    if (state.onCreated) state.onCreated(main);
    return true;
}

// ---- Events ----

void OnCommand(HWND main, int id, int code, HWND control)
{
    switch (id) {
        case IDC_解析按钮:
            if (code == BN_CLICKED) OnParse(main);
            break;
        case IDC_保存封面按钮:
            if (code == BN_CLICKED) OnSaveCover(main);
            break;
        case IDC_下载视频按钮:
            if (code == BN_CLICKED) OnDownload(main);
            break;
        case IDC_视频链接编辑框:
            if (code == EN_SETFOCUS)
                OnLinkBoxGotFocus(control);
            else if (code == EN_KILLFOCUS)
                OnLinkBoxLostFocus(control);
            else if (code == EN_CHANGE)
                OnLinkBoxTextChanged(main);
            break;
        case IDC_视频保存位置更改目录:
            if (code == BN_CLICKED) OnChangeFolder(Control(main, IDC_视频保存路径编辑框));
            break;
        case IDC_封面保存位置更改目录:
            if (code == BN_CLICKED) OnChangeFolder(Control(main, IDC_封面保存路径编辑框));
            break;
        case IDC_logo:
            if (code == STN_CLICKED) OpenHomePage();
            break;
    }
}

LRESULT OnControlColour(HWND main, UINT message, HDC dc, HWND control)
{
    const ControlLayout* c = LayoutOf(GetDlgCtrlID(control));
    const MainWindow* state = StateOf(main);
    if (message == WM_CTLCOLOREDIT) {
        SetTextColor(dc, kBlack);
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    if (message == WM_CTLCOLORSTATIC && c && state && c->look != Look::Plain) {
        if (c->look == Look::Line) {
            SetBkColor(dc, kLineColour);
            return reinterpret_cast<LRESULT>(state->lineBrush);
        }
        SetTextColor(dc, c->look == Look::Grey ? kGrey : kBlack);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(main, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
}

LRESULT CALLBACK MainWindowProc(HWND main, UINT message, WPARAM wParam, LPARAM lParam)
{
    MainWindow* state = StateOf(main);
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            auto* created = new (std::nothrow) MainWindow;
            if (!created) return FALSE;
            created->onCreated = reinterpret_cast<void (*)(HWND)>(create->lpCreateParams);
            SetWindowLongPtrW(main, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
            break;
        }
        case WM_CREATE:
            return state && OnCreate(main, *state) ? 0 : -1;
        case WM_COMMAND:
            OnCommand(main, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return OnControlColour(main, message, reinterpret_cast<HDC>(wParam),
                                   reinterpret_cast<HWND>(lParam));
        case WM_ACTIVATE:
            // Not a dialog, so nothing else remembers where the focus was: the
            // link box's focus handlers depend on it coming back on activation.
            if (!state) break;
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                state->focusWhenDeactivated = focus && IsChild(main, focus) ? focus : nullptr;
            } else if (!HIWORD(wParam) && state->focusWhenDeactivated &&
                       IsWindow(state->focusWhenDeactivated)) {
                SetFocus(state->focusWhenDeactivated);
                return 0;
            }
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // After the controls are gone, so none of them still uses the font.
            if (state) {
                DeleteObject(state->font);
                DeleteObject(state->lineBrush);
                delete state;
                SetWindowLongPtrW(main, GWLP_USERDATA, 0);
            }
            break;
    }
    return DefWindowProcW(main, message, wParam, lParam);
}

// The probe's waits dispatch this thread's messages while a command runs;
// the window's keys (Esc, Tab) work there as in the event loop.
bool FilterWaitingMessage(MSG& msg)
{
    const HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    wchar_t name[32] = {};
    if (!top || !GetClassNameW(top, name, 32) || wcscmp(name, kMainWindowClass) != 0) return false;
    return PreTranslateMainWindowMessage(top, msg);
}

ATOM MainWindowClass(HINSTANCE instance)
{
    static const ATOM atom = [instance] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MainWindowProc;
        wc.hInstance = instance;
        wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VANTREL), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                                 LR_SHARED));
        wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VANTREL), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);  // IDC_ARROW is an ANSI resource name here
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kMainWindowClass;
        return RegisterClassExW(&wc);
    }();
    return atom;
}

}  // namespace

int CentredOrigin(int screen, int size) { return (screen - size) / 2; }

HWND CreateMainWindow(HINSTANCE instance, void (*onCreated)(HWND main))
{
    if (!MainWindowClass(instance)) return nullptr;
    SetWaitingMessageFilter(FilterWaitingMessage);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    const HWND main =
        CreateWindowExW(0, kMainWindowClass, WideFromProgramText("Vantrel ").c_str(), style,
                        CentredOrigin(GetSystemMetrics(SM_CXSCREEN), kMainWindowWidth),
                        CentredOrigin(GetSystemMetrics(SM_CYSCREEN), kMainWindowHeight), kMainWindowWidth,
                        kMainWindowHeight, nullptr, nullptr, instance, reinterpret_cast<void*>(onCreated));
    if (!main) return nullptr;
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    return main;
}

bool PreTranslateMainWindowMessage(HWND main, MSG& msg)
{
    if (!main || !IsWindow(main) || (msg.hwnd != main && !IsChild(main, msg.hwnd))) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        SendMessageW(main, WM_CLOSE, 0, 0);
        return true;
    }
    // Tab and arrows between the controls; Enter reaches the window as IDOK,
    // which nothing handles: there is no default button.
    return IsDialogMessageW(main, &msg) != FALSE;
}

HWND Control(HWND main, int controlId)
{
    const MainWindow* state = StateOf(main);
    if (!state || controlId < IDC_FIRST_CONTROL || controlId > IDC_LAST_CONTROL) return nullptr;
    return state->controls[controlId - IDC_FIRST_CONTROL];
}

std::string GetBoxText(HWND main, int controlId)
{
    const HWND box = Control(main, controlId);
    return box ? GetUserText(box) : std::string();
}

void SetBoxText(HWND main, int controlId, std::string_view ansiText)
{
    if (const HWND box = Control(main, controlId)) SetUserText(box, ansiText);
}

bool IsControlEnabled(HWND main, int controlId)
{
    const HWND control = Control(main, controlId);
    return control && IsWindowEnabled(control);
}

void SetControlEnabled(HWND main, int controlId, bool enabled)
{
    const HWND control = Control(main, controlId);
    if (!control) return;
    EnableWindow(control, enabled);
    if (std::find(QualityRadios.begin(), QualityRadios.end(), controlId) != QualityRadios.end())
        KeepQualityRowTabbable(main);
}

bool IsRadioChecked(HWND main, int controlId)
{
    const HWND radio = Control(main, controlId);
    return radio && SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetRadioChecked(HWND main, int controlId, bool checked)
{
    const HWND radio = Control(main, controlId);
    if (!radio) return;
    SendMessageW(radio, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    KeepQualityRowTabbable(main);
}

ByteBlock GetControlPicture(HWND main, int controlId) { return GetPicture(Control(main, controlId)); }

void SetControlPicture(HWND main, int controlId, const ByteBlock& bytes)
{
    if (const HWND box = Control(main, controlId)) SetPicture(box, bytes);
}

ByteBlock PictureResource(int resourceId)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found =
        FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!data) return {};
    return ByteBlock(data, data + SizeofResource(module, found));
}

void OpenHomePage()
{
    ShellExecuteW(nullptr, L"open", WideFromProgramText(HomePageAddress).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}
