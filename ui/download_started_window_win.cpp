// The download-started window: its layout, placement and modal loop.
#include "ui/download_started_window.h"

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/wide_text.h"
#include "platform/window_class.h"

namespace {

constexpr char kCaption[] = "下载已启动";
constexpr char kNotice[] = "视频下载已开始！\r\n请勿关闭控制台窗口，下载完毕后会自动关闭！";
constexpr char kOkText[] = "确定";
constexpr char kFontFace[] = "微软雅黑";

// Placement over the main window: x = L + W - 200, y = T + 250.
constexpr double kPlaceHorizontalTerm = 200;
constexpr double kPlaceVerticalOffset = 250;

// Disables the thread's enabled top-level windows while it is held, and
// enables exactly those again, once, on Release or when it goes away.
class ThreadWindowsDisabled {
public:
    ThreadWindowsDisabled()
    {
        EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&windows_));
        for (HWND window : windows_) EnableWindow(window, FALSE);
    }
    ~ThreadWindowsDisabled() { Release(); }
    ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
    ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;

    void Release()
    {
        for (HWND window : windows_) {
            if (IsWindow(window)) EnableWindow(window, TRUE);
        }
        windows_.clear();
    }

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM list)
    {
        if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    }
    std::vector<HWND> windows_;
};

// What the window needs while it is open; lives in ShowDownloadStartedWindow.
struct WindowState {
    HWND mainWindow = nullptr;
    FontHandle labelFont;
    ThreadWindowsDisabled* disabled = nullptr;
};

WindowState* StateOf(HWND window)
{
    return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND CreateChild(HWND parent, DWORD exStyle, const wchar_t* className, const char* text, DWORD style,
                 int left, int top, int width, int height, int id)
{
    return CreateWindowExW(exStyle, className, WideFromProgramText(text).c_str(),
                           WS_CHILD | WS_VISIBLE | style, left, top, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

void CreateControls(HWND window, WindowState& state)
{
    const std::wstring face = WideFromProgramText(kFontFace);
    state.labelFont.reset(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
    HWND label = CreateChild(window, WS_EX_TRANSPARENT, L"STATIC", kNotice, SS_LEFT | SS_NOPREFIX, 7, 9, 259,
                             39, IDC_DOWNLOAD_STARTED_内核版权声明);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(state.labelFont.get()), FALSE);
    HWND button = CreateChild(window, 0, L"BUTTON", kOkText, WS_TABSTOP | BS_PUSHBUTTON, 89, 56, 96, 26,
                              IDC_DOWNLOAD_STARTED_按钮1);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

// The created handler: stand over the main window, whatever part of it is on the screen.
void PlaceOverMainWindow(HWND window, HWND mainWindow)
{
    RECT main;
    RECT own;
    if (!mainWindow || !GetWindowRect(mainWindow, &main) || !GetWindowRect(window, &own)) return;
    const double ownWidth = own.right - own.left;
    const int x = static_cast<int>(static_cast<double>(main.left) + ownWidth - kPlaceHorizontalTerm);
    const int y = static_cast<int>(static_cast<double>(main.top) + kPlaceVerticalOffset);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Close(HWND window)
{
    // Enable the other windows before this one goes, so that activation
    // returns to the main window and not to some other program.
    if (WindowState* state = StateOf(window)) state->disabled->Release();
    DestroyWindow(window);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_CREATE: {
            WindowState* state = StateOf(window);
            CreateControls(window, *state);
            PlaceOverMainWindow(window, state->mainWindow);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            // The label draws only its text, over the window's background.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        case WM_COMMAND:
            if ((LOWORD(wParam) == IDC_DOWNLOAD_STARTED_按钮1 && HIWORD(wParam) == BN_CLICKED) ||
                LOWORD(wParam) == IDCANCEL) {
                Close(window);
                return 0;
            }
            break;
        case WM_CLOSE:
            Close(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool IsEscapeFor(HWND window, const MSG& message)
{
    return message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
           (message.hwnd == window || IsChild(window, message.hwnd));
}

}  // namespace

void ShowDownloadStartedWindow(HWND mainWindow)
{
    if (!RegisterWindowClass({.name = kDownloadStartedClass, .procedure = WindowProc})) return;
    WindowState state;
    state.mainWindow = mainWindow;
    ThreadWindowsDisabled disabled;
    state.disabled = &disabled;

    // Centred on the primary screen as the main window is; the created handler
    // then moves it over the main window.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - kDownloadStartedWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - kDownloadStartedHeight) / 2;
    // No icon of its own: the modal frame leaves the caption without one.
    HWND window =
        CreateWindowExW(WS_EX_DLGMODALFRAME, kDownloadStartedClass, WideFromProgramText(kCaption).c_str(),
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, left, top, kDownloadStartedWidth,
                        kDownloadStartedHeight, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
    if (!window) return;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetFocus(GetDlgItem(window, IDC_DOWNLOAD_STARTED_按钮1));

    MSG message;
    while (IsWindow(window)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: close, and leave the quit for the outer loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got == -1) break;
        if (IsEscapeFor(window, message)) {
            Close(window);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (IsWindow(window)) Close(window);
}
