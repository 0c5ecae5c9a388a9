// The window watch over WH_CALLWNDPROCRET, and input settled by a marker key seen through WH_GETMESSAGE.
#include "tests/support/window_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "platform/wide_text.h"
#include "platform/window_class.h"
#include "tests/support/pump_until.h"

namespace {

// Serves both bounds: not acted on, and still open after acting. Checked every kBoundCheckMs, so a
// late window fails between 15000 and 15250 ms.
constexpr DWORD kGiveUpMs = 15000;
// The timer's id; Handle tells the bound's ticks apart from other WM_TIMER messages by it.
constexpr UINT_PTR kBoundTimer = 1;
constexpr DWORD kBoundCheckMs = 250;
// Posted to the watch's own window when a watched window has become active:
// the loop running then dispatches it after what was queued before.
constexpr UINT kActivated = WM_APP + 0x57;

constexpr int kMessageBoxTextId = 0xFFFF;
constexpr int kMessageBoxIconId = 1088;
constexpr WORD kMarkerKey = VK_F24;

// Every live watch: the constructor adds itself and the destructor removes it, and AfterMessage
// hands each hooked message to all of them.
std::vector<WindowWatch*>& Watches()
{
    static std::vector<WindowWatch*> watches;
    return watches;
}

// Names longer than 63 characters are cut; the class is used for picking and for failure messages.
std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// WH_CALLWNDPROCRET runs after the window procedure has returned, so WM_CREATE and WM_INITDIALOG
// reach Saw once the window has handled them.
LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        // A copy: acting may start another watch.
        for (WindowWatch* watch : std::vector<WindowWatch*>(Watches()))
            watch->Saw(call->hwnd, call->message, call->wParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// GWLP_USERDATA holds the watch only between the constructor's SetWindowLongPtrW and the
// destructor's reset; messages outside that span go to DefWindowProcW.
LRESULT CALLBACK WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* watch = reinterpret_cast<WindowWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return watch->Handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Reset by SendInputAndSettle before each send, set by SeeMarker.
bool markerSeen = false;

// Only PM_REMOVE counts, so a peek that leaves the marker queued does not settle early; the key-up
// is the last of the two marker inputs.
LRESULT CALLBACK SeeMarker(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_KEYUP &&
        message->wParam == kMarkerKey)
        markerSeen = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

INPUT Key(WORD key, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    return input;
}

INPUT Mouse(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

}  // namespace

// The user data is set before the timer starts so its ticks reach Handle; the hook goes in last,
// once the watch can take what it reports. A failed start is recorded but the test goes on.
WindowWatch::WindowWatch(Pick wanted, WindowMoment moment, Act act)
    : wanted_(std::move(wanted)), moment_(moment), act_(std::move(act))
{
    RegisterWindowClass({.name = L"VantrelTestWindowWatch", .procedure = WatchWindowProc});
    messages_ = CreateWindowExW(0, L"VantrelTestWindowWatch", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(messages_, kBoundTimer, kBoundCheckMs, nullptr);
    afterMessage_.reset(SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId()));
    EXPECT_TRUE(messages_ && afterMessage_) << "the window watch could not start";
    Watches().push_back(this);
}

// Leaves the registry and unhooks before clearing the user data, so nothing reaches this watch
// while its window is torn down; the timer ends with the window.
WindowWatch::~WindowWatch()
{
    Watches().erase(std::remove(Watches().begin(), Watches().end(), this), Watches().end());
    afterMessage_.reset();
    SetWindowLongPtrW(messages_, GWLP_USERDATA, 0);
    DestroyWindow(messages_);
}

// Null for a window created before the watch began or already destroyed.
WindowWatch::Watched* WindowWatch::Find(HWND window)
{
    for (Watched& watched : windows_)
        if (watched.window == window) return &watched;
    return nullptr;
}

// Child windows (controls) and the watch's own window are skipped. Every other window is recorded
// at WM_CREATE, wanted or not; `wanted_` is asked only in Run and GiveUpOnLateWindows.
void WindowWatch::Saw(HWND window, UINT message, WPARAM wParam)
{
    if (window == messages_ || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) return;
    switch (message) {
        case WM_CREATE:
            windows_.push_back({window, GetTickCount()});
            // A dialog waits for WM_INITDIALOG, which comes after its controls exist.
            if (moment_ == WindowMoment::Initialised && !IsDialog(window)) Run(windows_.back());
            break;
        case WM_INITDIALOG:
            if (Watched* watched = Find(window); watched && moment_ == WindowMoment::Initialised)
                Run(*watched);
            break;
        case WM_ACTIVATE:
            // WA_ACTIVE and WA_CLICKACTIVE pass; only windows recorded at creation are nudged.
            if (moment_ == WindowMoment::Ready && LOWORD(wParam) != WA_INACTIVE && Find(window))
                PostMessageW(messages_, kActivated, 0, reinterpret_cast<LPARAM>(window));
            break;
        case WM_NCDESTROY:
            // WM_NCDESTROY is a window's last message; dropping its entry keeps a reused handle
            // from matching it.
            windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                          [window](const Watched& w) { return w.window == window; }),
                           windows_.end());
            break;
    }
}

void WindowWatch::Run(Watched& watched)
{
    if (watched.acted || !wanted_(watched.window)) return;
    // Marked before `act_` runs, so a message dispatched from inside `act_` cannot run it a second
    // time on the same window.
    watched.acted = true;
    watched.actedAt = GetTickCount();
    ++acted_;
    act_(watched.window);
}

LRESULT WindowWatch::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kActivated) {
        const auto window = reinterpret_cast<HWND>(lParam);
        Watched* watched = Find(window);
        // Deactivated again meanwhile: its next activation comes back here.
        if (watched && IsWindow(window) && GetActiveWindow() == window) Run(*watched);
        return 0;
    }
    if (message == WM_TIMER && wParam == kBoundTimer) {
        GiveUpOnLateWindows();
        return 0;
    }
    return DefWindowProcW(messages_, message, wParam, lParam);
}

void WindowWatch::GiveUpOnLateWindows()
{
    // DWORD subtraction survives the tick count wrapping: createdAt 0xFFFFFF00 and now 0x3000 give
    // 0x3100, 12544 ms.
    const DWORD now = GetTickCount();
    for (Watched& watched : windows_) {
        if (!IsWindow(watched.window)) continue;
        if (!watched.acted && now - watched.createdAt > kGiveUpMs && wanted_(watched.window)) {
            ADD_FAILURE() << "a " << AnsiFromWide(ClassOf(watched.window)) << " window was not "
                          << (moment_ == WindowMoment::Ready ? "active" : "initialised") << " within "
                          << kGiveUpMs << " ms";
            // Counted as acted so that, still visible 15 s later, it fails once more through the
            // second branch.
            watched.acted = true;
            watched.actedAt = now;
            PostMessageW(watched.window, WM_CLOSE, 0, 0);
        } else if (watched.acted && now - watched.actedAt > kGiveUpMs && IsWindowVisible(watched.window)) {
            ADD_FAILURE() << "a " << AnsiFromWide(ClassOf(watched.window)) << " window was still open "
                          << kGiveUpMs << " ms after the test acted on it";
            // Restarting the clock reports a window that ignores WM_CLOSE at most once per 15 s.
            watched.actedAt = now;
            PostMessageW(watched.window, WM_CLOSE, 0, 0);
        }
    }
}

WindowWatch::Pick OfClass(const wchar_t* className)
{
    const std::wstring wanted = className;
    // The name is copied into the lambda, so the caller's string need not outlive the Pick.
    return [wanted](HWND window) { return ClassOf(window) == wanted; };
}

bool IsDialog(HWND window) { return ClassOf(window) == L"#32770"; }

bool IsFolderBrowser(HWND window) { return IsDialog(window) && GetDlgItem(window, kBrowserTitleId); }

MessageBoxSeen ReadMessageBox(HWND box)
{
    MessageBoxSeen seen;
    seen.title = GetWideText(box);
    seen.text = GetWideText(GetDlgItem(box, kMessageBoxTextId));
    // Wine makes the icon's static in every box; only an icon style fills it.
    const HWND icon = GetDlgItem(box, kMessageBoxIconId);
    seen.icon = icon && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
    seen.owner = GetWindow(box, GW_OWNER);
    return seen;
}

// The button id goes in the low word of wParam with notification code 0; posted, it returns before
// the dialog handles it.
void PressButton(HWND dialog, int button) { PostMessageW(dialog, WM_COMMAND, button, 0); }

// `inputs` is taken by value so the marker keys are appended to a copy. The hook is in place
// before SendInput so the marker cannot pass unseen; the HookHandle removes it on return.
bool SendInputAndSettle(std::vector<INPUT> inputs)
{
    markerSeen = false;
    const HookHandle hook(SetWindowsHookExW(WH_GETMESSAGE, SeeMarker, nullptr, GetCurrentThreadId()));
    inputs.push_back(Key(kMarkerKey, 0));
    inputs.push_back(Key(kMarkerKey, KEYEVENTF_KEYUP));
    // SendInput returns how many inputs it inserted; fewer than sent means the input was blocked.
    if (!hook || SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
        return false;
    return PumpUntil([] { return markerSeen; });
}

bool ClickAt(POINT screen)
{
    // The events carry no MOUSEEVENTF_MOVE, so they click wherever the cursor already is.
    SetCursorPos(screen.x, screen.y);
    return SendInputAndSettle({Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)});
}

bool ClickAtCentreOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    // For a window at {100, 50, 300, 250} the click lands at (200, 150).
    return ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
