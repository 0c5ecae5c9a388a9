// The main window: its layout, its event bindings, and the operations on its
// controls that the start-up and the commands' view use.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "text/text.h"
#include "ui/control_ids.h"

inline constexpr wchar_t kMainWindowClass[] = L"VantrelMainWindow";
constexpr int kMainWindowWidth = 440;
constexpr int kMainWindowHeight = 682;

// 单选框1 to 单选框4, labelled "1080P", "720P", "480P", "360P".
inline constexpr std::array<int, 4> QualityRadios = {IDC_单选框1, IDC_单选框2, IDC_单选框3, IDC_单选框4};

// Where a window of `size` starts so that it is centred on a screen of
// `screen`: integer division, negative when the screen is the smaller.
int CentredOrigin(int screen, int size);

// What the window's creator binds to its events, each called with the main
// window on the GUI thread; a handler left null does nothing. The link box,
// the two "更改目录..." buttons and the logo are the window's own.
struct MainWindowHandlers {
    // Once every control exists, before the user can act on them.
    void (*created)(HWND main) = nullptr;
    // 解析按钮, 下载视频按钮 and 保存封面按钮 clicked.
    void (*parseClicked)(HWND main) = nullptr;
    void (*downloadClicked)(HWND main) = nullptr;
    void (*saveCoverClicked)(HWND main) = nullptr;
};

// Creates and shows the main window, centred on the primary screen, with its
// caption "Vantrel " and every control of its layout, bound to `handlers`.
// Closing the window posts WM_QUIT. Null when the window cannot be made.
HWND CreateMainWindow(HINSTANCE instance, const MainWindowHandlers& handlers);

// What the event loop does with a message before dispatching it: Esc from the
// window or any of its controls closes the window; Tab and the arrow keys move
// the focus. True when the message has been handled and is not to be
// dispatched. Also for other loops that run while the window is up.
bool PreTranslateMainWindowMessage(HWND main, MSG& msg);

// A control of the main window by its ID (IDC_...), wherever it is nested;
// null for an ID that is not one of the window's controls.
HWND Control(HWND main, int controlId);

// Edit boxes: the user's text, in the ANSI code page.
std::string GetBoxText(HWND main, int controlId);
void SetBoxText(HWND main, int controlId, std::string_view ansiText);

bool IsControlEnabled(HWND main, int controlId);
// Keeps a radio group reachable with Tab when radio buttons change.
void SetControlEnabled(HWND main, int controlId, bool enabled);
bool IsRadioChecked(HWND main, int controlId);
void SetRadioChecked(HWND main, int controlId, bool checked);

// The picture boxes' file data (预览图片框, 图片框1, logo, 步骤).
ByteBlock GetControlPicture(HWND main, int controlId);
void SetControlPicture(HWND main, int controlId, const ByteBlock& bytes);

// The bytes of one of the pictures compiled into the program (IDR_...).
ByteBlock PictureResource(int resourceId);

// Opens HomePageAddress in the user's web browser, without waiting.
void OpenHomePage();
