// How a window test meets its windows: a watch over the top-level windows of this thread, told by window
// hooks when each is created and when it is active, and input sent through the system's queue and waited for.
//
// A test acts on a window (reads it, answers it, closes it) from inside
// whatever loop runs while the window is up: a message box's, a modal
// window's, the folder browser's. Nothing waits for a time: the watch acts
// on the window's own events, and a window it never gets to act on fails the
// test after a bound instead of hanging it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/handles.h"

// When the watch acts on a window.
enum class WindowMoment {
    // As soon as the window's creation message (WM_INITDIALOG for a dialog,
    // WM_CREATE for any other window) has returned, before it is shown: for a
    // dialog that must be answered before it goes on by itself.
    Initialised,
    // Once it is the active window and the loop running while it is up has
    // handled everything queued before its activation: set up, focused and
    // waiting for input.
    Ready,
};

// Watches, for as long as it lives, the top-level windows this thread creates
// and runs `act` once on each that `wanted` picks, at `moment`. A picked
// window still not acted on 15 s after its creation, or still open 15 s after
// `act` ran, fails the test and is closed.
class WindowWatch {
public:
    using Pick = std::function<bool(HWND window)>;
    using Act = std::function<void(HWND window)>;

    WindowWatch(Pick wanted, WindowMoment moment, Act act);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // How many windows `act` has run on.
    int Acted() const { return acted_; }

    // What the hooks report; not for tests.
    void Saw(HWND window, UINT message, WPARAM wParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct Watched {
        HWND window;
        DWORD createdAt;
        bool acted = false;
        DWORD actedAt = 0;
    };
    Watched* Find(HWND window);
    void Run(Watched& watched);
    void GiveUpOnLateWindows();

    Pick wanted_;
    WindowMoment moment_;
    Act act_;
    std::vector<Watched> windows_;
    int acted_ = 0;
    HWND messages_ = nullptr;  // a message-only window: the nudges and the bound's timer come here
    HookHandle afterMessage_;
};

// Picks the windows of one class.
WindowWatch::Pick OfClass(const wchar_t* className);
// A dialog (#32770): message boxes, the folder browser.
bool IsDialog(HWND window);
// The shell's folder browser: a dialog with the browser's title control.
constexpr int kBrowserTitleId = 14146;
bool IsFolderBrowser(HWND window);

// What a message box shows: its title, its text, whether it has an icon, and its owner.
struct MessageBoxSeen {
    std::wstring title;
    std::wstring text;
    bool icon = false;
    HWND owner = nullptr;
};
MessageBoxSeen ReadMessageBox(HWND box);
// Presses a dialog's button (IDOK, IDCANCEL) through its queue.
void PressButton(HWND dialog, int button);

// Sends `inputs` through the system's input queue, followed by a marker
// key, and dispatches this thread's messages until the marker arrives:
// input is delivered in order, so by then everything sent before it has been
// handled or refused. False when the marker does not come (this thread's
// windows do not have the input).
bool SendInputAndSettle(std::vector<INPUT> inputs);
// A left click at a point of the screen, through the input queue, settled.
bool ClickAt(POINT screen);
// The same at the centre of a window.
bool ClickAtCentreOf(HWND window);
