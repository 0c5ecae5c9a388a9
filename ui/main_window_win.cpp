// The main window: layout, colours, event bindings, keyboard, and control access.
#include "ui/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <new>

#include "platform/handles.h"
#include "platform/pumping_wait.h"
#include "platform/wide_text.h"
#include "platform/window_class.h"
#include "settings/settings.h"
#include "ui/folder_chooser.h"
#include "ui/group_box.h"
#include "ui/link_box.h"
#include "ui/picture_box.h"
#include "ui/transparent_label.h"

namespace {

// Picks the creator in CreateControl. Picture returns early, so it never gets the font. Label is
// the only kind left without the font as well.
enum class Kind { Picture, TransparentLabel, Label, GroupBox, Edit, Button, Radio };

// Read by OnControlColour on WM_CTLCOLORSTATIC. Plain gets default painting. Grey and Black set
// the text colour over a transparent background. Line fills the control with kLineColour.
enum class Look { Plain, Grey, Black, Line };

// One row of kLayout. x and y are in the client coordinates of the parent. A non-zero parent is
// the id of a group box that must be created before this control, because CreateControl looks it
// up in MainWindow::controls.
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
    MainWindowHandlers handlers;
    // One slot per id from IDC_FIRST_CONTROL to IDC_LAST_CONTROL, indexed by id minus
    // IDC_FIRST_CONTROL, so every id in kLayout must lie in that range. A slot stays null until
    // its control has been created.
    HWND controls[IDC_LAST_CONTROL - IDC_FIRST_CONTROL + 1] = {};
    // Shared by every control except pictures and the plain label. It is released only when the
    // MainWindow is deleted in WM_NCDESTROY.
    FontHandle font;
    BrushHandle lineBrush;
    // Set on WA_INACTIVE and only when the focus is on a child of the window; otherwise it holds
    // null.
    HWND focusWhenDeactivated = nullptr;
};

MainWindow* StateOf(HWND main)
{
    // Null before WM_NCCREATE stores the state and after WM_NCDESTROY clears it. Every caller
    // checks for that.
    return main ? reinterpret_cast<MainWindow*>(GetWindowLongPtrW(main, GWLP_USERDATA)) : nullptr;
}

// Linear search over the table. It gives null for any id the table lacks, and callers then fall
// back to default handling.
const ControlLayout* LayoutOf(int id)
{
    for (const ControlLayout& c : kLayout)
        if (c.id == id) return &c;
    return nullptr;
}

// A transparent label lies above the pictures of its parent that it overlaps,
// and below everything else.
bool LiesOverPicture(const ControlLayout& label)
{
    // Only pictures with the same parent are compared, so both rectangles are in one coordinate
    // space. Example: IDC_内核版权声明 spans y 622–646 and the logo spans y 573–625, so they overlap at
    // y 622–625 and the result is true. IDC_内核版权声明2 starts at x 412, past the QR picture's right
    // edge of 409, so it counts as not over a picture.
    const RECT mine{label.x, label.y, label.x + label.width, label.y + label.height};
    for (const ControlLayout& c : kLayout) {
        const RECT r{c.x, c.y, c.x + c.width, c.y + c.height};
        RECT overlap;
        if (c.kind == Kind::Picture && c.parent == label.parent && IntersectRect(&overlap, &r, &mine))
            return true;
    }
    return false;
}

// ---- Building the window ----

HWND CreateControl(HWND main, MainWindow& state, const ControlLayout& c)
{
    // The group box parent must already be in controls. kLayout lists each group box before its
    // children, and OnCreate keeps that order.
    const HWND parent = c.parent ? state.controls[c.parent - IDC_FIRST_CONTROL] : main;
    HWND control = nullptr;
    switch (c.kind) {
        case Kind::Picture:
            control = CreatePictureBox(parent, c.id, c.x, c.y, c.width, c.height, c.mode);
            if (!control) return nullptr;
            // Clipped by the controls and labels above it (the buttons over 步骤).
            SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | WS_CLIPSIBLINGS);
            // Lets the logo send STN_CLICKED, which OnCommand turns into OpenHomePage.
            if (c.id == IDC_logo) SetPictureBoxClickable(control, true);
            return control;
        case Kind::TransparentLabel:
            control = CreateTransparentLabel(parent, c.id, c.x, c.y, c.width, c.height,
                                             WideFromProgramText(c.text), c.style);
            break;
        case Kind::GroupBox:
            control = CreateGroupBox(parent, c.id, c.x, c.y, c.width, c.height);
            break;
        case Kind::Label:
        case Kind::Edit:
        case Kind::Button:
        case Kind::Radio: {
            const wchar_t* className = L"Button";
            DWORD style = WS_CHILD | WS_VISIBLE | c.style;
            DWORD exStyle = 0;
            if (c.kind == Kind::Label) {
                className = L"Static";
                // The only Label is the one-pixel-high IDC_线. It has no text and is painted
                // entirely by the Line brush.
                style |= SS_LEFT;
            } else if (c.kind == Kind::Edit) {
                className = L"Edit";
                style |= ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
                exStyle |= WS_EX_CLIENTEDGE;
            } else if (c.kind == Kind::Button) {
                style |= BS_PUSHBUTTON | BS_CENTER | WS_TABSTOP;
            } else {
                // The quality radios start disabled. They are enabled only through
                // SetControlEnabled, which also refreshes their Tab stop. WS_GROUP on the first
                // radio, taken from the table, starts their group.
                style |= BS_AUTORADIOBUTTON | WS_DISABLED;
            }
            // For a child window the HMENU argument carries its control id. That id is what
            // WM_COMMAND and GetDlgCtrlID later report.
            control = CreateWindowExW(
                exStyle, className, WideFromProgramText(c.text).c_str(), style, c.x, c.y, c.width, c.height,
                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(main, GWLP_HINSTANCE)), nullptr);
            break;
        }
    }
    if (control && c.kind != Kind::Label)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.get()), FALSE);
    return control;
}

bool CreateControlOf(HWND main, MainWindow& state, const ControlLayout& c)
{
    const HWND control = CreateControl(main, state, c);
    if (!control) return false;
    // The handle is stored only on success. A false return makes OnCreate fail, WM_CREATE returns
    // -1 and the window is destroyed, which frees the state in WM_NCDESTROY.
    state.controls[c.id - IDC_FIRST_CONTROL] = control;
    // The picture is set after the handle is stored. A missing resource gives an empty block from
    // PictureResource.
    if (c.kind == Kind::Picture) SetPicture(control, PictureResource(c.picture));
    return true;
}

// The later in the table, the higher.
bool CreateLabelsOverPictures(HWND main, MainWindow& state, int parent)
{
    // The usual unsigned count-down: the first pass sees i equal to size minus one and the loop
    // stops after index 0. Because a new child goes below its siblings, the later entry is created
    // first and so ends higher.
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
    // Three passes. First, a checked radio wins, and with several checked the last one in
    // QualityRadios wins. Second, failing that, the first enabled radio wins. Third, only the
    // winner keeps WS_TABSTOP. With none checked and all disabled, every radio loses it and Tab
    // skips the row.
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
        // Writes the style only when it changes, so repeated calls from SetControlEnabled and
        // SetRadioChecked cost nothing when nothing moved.
        if (wanted != style) SetWindowLongPtrW(radio, GWL_STYLE, wanted);
    }
}

bool OnCreate(HWND main, MainWindow& state)
{
    // A negative height asks for a 12-unit character height rather than a 12-unit cell height.
    state.font.reset(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"微软雅黑"));
    state.lineBrush.reset(CreateSolidBrush(kLineColour));
    // A new child goes below its siblings, so this order stacks the
    // transparent labels without moving each one afterwards (window messages
    // and server calls that start-up waits for): a parent's labels over
    // pictures first, the later one higher, then the table's order, which
    // gives Tab, then the other labels.
    if (!CreateLabelsOverPictures(main, state, 0)) return false;
    for (const ControlLayout& c : kLayout) {
        if (c.kind == Kind::TransparentLabel) continue;
        if (!CreateControlOf(main, state, c)) return false;
        // Labels over a group box's pictures are created right after the box, before its other
        // children. With the current table no label inside 分组框 overlaps 步骤, so this creates
        // nothing.
        if (c.kind == Kind::GroupBox && !CreateLabelsOverPictures(main, state, c.id)) return false;
    }
    // The labels left over are created last, which puts them lowest. IDC_内核版权声明2 is one of them.
    for (const ControlLayout& c : kLayout)
        if (c.kind == Kind::TransparentLabel && !LiesOverPicture(c) && !CreateControlOf(main, state, c))
            return false;
    KeepQualityRowTabbable(main);
    // Runs only after every control exists and the radio Tab stops are set, so the handler can use
    // Control and the other accessors.
    if (state.handlers.created) state.handlers.created(main);
    return true;
}

// ---- Events ----

// A handler the creator left out does nothing.
void Run(void (*handler)(HWND), HWND main)
{
    if (handler) handler(main);
}

void OnCommand(HWND main, const MainWindowHandlers& handlers, int id, int code, HWND control)
{
    // Ids and notification codes not listed here are ignored.
    switch (id) {
        case IDC_解析按钮:
            if (code == BN_CLICKED) Run(handlers.parseClicked, main);
            break;
        case IDC_保存封面按钮:
            if (code == BN_CLICKED) Run(handlers.saveCoverClicked, main);
            break;
        case IDC_下载视频按钮:
            if (code == BN_CLICKED) Run(handlers.downloadClicked, main);
            break;
        case IDC_视频链接编辑框:
            // The link box handlers get the edit's own handle for focus changes and the main
            // window for text changes.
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
    // An unknown control gives a null layout and falls through to DefWindowProcW.
    const ControlLayout* c = LayoutOf(GetDlgCtrlID(control));
    const MainWindow* state = StateOf(main);
    // Every enabled edit gets black on white whatever its Look. Read-only or disabled edits send
    // WM_CTLCOLORSTATIC instead, and there their Plain look means default painting.
    if (message == WM_CTLCOLOREDIT) {
        SetTextColor(dc, kBlack);
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    if (message == WM_CTLCOLORSTATIC && c && state && c->look != Look::Plain) {
        if (c->look == Look::Line) {
            // The background colour and the brush match, so the one-pixel static is filled with
            // kLineColour.
            SetBkColor(dc, kLineColour);
            return reinterpret_cast<LRESULT>(state->lineBrush.get());
        }
        SetTextColor(dc, c->look == Look::Grey ? kGrey : kBlack);
        SetBkMode(dc, TRANSPARENT);
        // Transparent text over the button-face brush. The brush handle returned belongs to the
        // system and is not freed.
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
            // Returning FALSE from WM_NCCREATE makes CreateWindowExW fail. The handlers are copied
            // here, so the caller's structure only has to outlive the CreateWindowExW call.
            auto* created = new (std::nothrow) MainWindow;
            if (!created) return FALSE;
            created->handlers = *static_cast<const MainWindowHandlers*>(create->lpCreateParams);
            SetWindowLongPtrW(main, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
            break;
        }
        case WM_CREATE:
            // A missing state or a failed OnCreate returns -1, which aborts creation.
            return state && OnCreate(main, *state) ? 0 : -1;
        case WM_COMMAND:
            // A copy: a handler may close the window, and its state with it.
            if (state) {
                const MainWindowHandlers handlers = state->handlers;
                OnCommand(main, handlers, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            }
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
            // A non-zero HIWORD means the window is being activated while minimized, so the focus
            // is restored only on a normal activation.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                state->focusWhenDeactivated = focus && IsChild(main, focus) ? focus : nullptr;
            } else if (!HIWORD(wParam) && state->focusWhenDeactivated &&
                       IsWindow(state->focusWhenDeactivated)) {
                SetFocus(state->focusWhenDeactivated);
                // Returning 0 keeps DefWindowProcW from moving the focus to the main window
                // itself.
                return 0;
            }
            break;
        case WM_DESTROY:
            // Ends the thread's message loop as soon as this window is destroyed.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // After the controls are gone, so none of them still uses the font.
            if (state) {
                delete state;
                // Cleared so that any later message finds no state instead of the freed block.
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
    // Messages for any control are traced to their top-level window. Only windows of this class
    // are passed on; everything else is left to normal dispatch.
    const HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    wchar_t name[32] = {};
    if (!top || !GetClassNameW(top, name, 32) || wcscmp(name, kMainWindowClass) != 0) return false;
    return PreTranslateMainWindowMessage(top, msg);
}

ATOM MainWindowClass(HINSTANCE instance)
{
    // The lambda runs on the first call only. Later calls return the same atom whatever instance
    // they pass, and C++ makes the initialisation safe across threads.
    static const ATOM atom = [instance] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        // LR_SHARED icons are owned by the system and are never destroyed here.
        const auto icon = [instance](int widthMetric, int heightMetric) {
            return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VANTREL), IMAGE_ICON,
                                                 GetSystemMetrics(widthMetric),
                                                 GetSystemMetrics(heightMetric), LR_SHARED));
        };
        return RegisterWindowClass({.name = kMainWindowClass,
                                    .procedure = MainWindowProc,
                                    .icon = icon(SM_CXICON, SM_CYICON),
                                    .smallIcon = icon(SM_CXSMICON, SM_CYSMICON)});
    }();
    return atom;
}

}  // namespace

// Example: a 1920-pixel screen and a 440-pixel window give (1920 - 440) / 2 = 740. A window wider
// than the screen gives a negative origin.
int CentredOrigin(int screen, int size) { return (screen - size) / 2; }

HWND CreateMainWindow(HINSTANCE instance, const MainWindowHandlers& handlers)
{
    if (!MainWindowClass(instance)) return nullptr;
    // Installed before the window exists, so any wait that dispatches messages during start-up
    // already routes Esc and Tab.
    SetWaitingMessageFilter(FilterWaitingMessage);
    // No thick frame or maximize box, so the window keeps its fixed size. WS_CLIPCHILDREN keeps
    // its own painting off the controls.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    const HWND main = CreateWindowExW(0, kMainWindowClass, WideFromProgramText("Vantrel ").c_str(), style,
                                      CentredOrigin(GetSystemMetrics(SM_CXSCREEN), kMainWindowWidth),
                                      CentredOrigin(GetSystemMetrics(SM_CYSCREEN), kMainWindowHeight),
                                      kMainWindowWidth, kMainWindowHeight, nullptr, nullptr, instance,
                                      const_cast<MainWindowHandlers*>(&handlers));
    if (!main) return nullptr;
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    return main;
}

bool PreTranslateMainWindowMessage(HWND main, MSG& msg)
{
    // Messages for other windows return false, so the caller translates and dispatches them
    // itself.
    if (!main || !IsWindow(main) || (msg.hwnd != main && !IsChild(main, msg.hwnd))) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        // MainWindowProc does not handle WM_CLOSE, so DefWindowProcW destroys the window, and
        // WM_DESTROY then posts the quit message.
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
    // Returns null before creation, after destruction, and for ids outside the control range.
    if (!state || controlId < IDC_FIRST_CONTROL || controlId > IDC_LAST_CONTROL) return nullptr;
    return state->controls[controlId - IDC_FIRST_CONTROL];
}

std::string GetBoxText(HWND main, int controlId)
{
    const HWND box = Control(main, controlId);
    // Gives an empty string when the control does not exist.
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
    // Only the quality radios affect Tab stops, so only they trigger a refresh.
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
    // BM_SETCHECK does not clear the other radios in the group; only a click does that. If two end
    // up checked, the later one in QualityRadios takes the Tab stop.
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
    // The locked resource pointer needs no unlock or free. A zero-size resource yields an empty
    // block.
    if (!data) return {};
    return ByteBlock(data, data + SizeofResource(module, found));
}

void OpenHomePage()
{
    // The shell opens the address with its default handler. The result is ignored, so a failure is
    // silent.
    ShellExecuteW(nullptr, L"open", WideFromProgramText(HomePageAddress).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}
