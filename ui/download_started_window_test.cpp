// In-process tests of the download-started window, driven by a window watch while it is open.
#include "ui/download_started_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/wide_text.h"
#include "platform/window_class.h"
#include "tests/support/pump_until.h"
#include "tests/support/window_watch.h"

namespace {

// Runs `act` on the download-started window from inside its modal loop, once
// it is active and waits for input (the focus on 确定).
WindowWatch WatchTheWindow(std::function<void(HWND)> act)
{
    // Acting at the Ready moment means the callback runs inside ShowDownloadStartedWindow's own
    // message loop, so everything it sees is the window while it is still open and modal.
    return WindowWatch(OfClass(kDownloadStartedClass), WindowMoment::Ready, std::move(act));
}

// Screen coordinates of the outer frame; stays all zero if GetWindowRect fails, so a missing
// window shows up as a failed expectation rather than garbage.
RECT OuterRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

// A control's place and size in its parent's client area.
RECT ClientPlace(HWND control)
{
    RECT rect = OuterRect(control);
    // The RECT is passed as its two corner POINTs (count 2) and mapped from screen coordinates
    // (nullptr) into the parent's client area.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LOGFONTW FontOf(HWND control)
{
    LOGFONTW font = {};
    // A control without a set font answers WM_GETFONT with null, GetObjectW then fails, and the
    // zeroed LOGFONTW comes back.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// BM_CLICK makes the button send BN_CLICKED to the window, which closes it through the same path
// as a real click.
void ClickOk(HWND window) { SendMessageW(GetDlgItem(window, IDC_DOWNLOAD_STARTED_按钮1), BM_CLICK, 0, 0); }

constexpr int kMainButtonId = 7;
// Global because MainProc is a plain window procedure with no state of its own; each test resets
// it before counting.
int mainButtonClicks = 0;

// Stands for the main window: counts the clicks of its button.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == kMainButtonId && HIWORD(wParam) == BN_CLICKED)
        ++mainButtonClicks;
    return DefWindowProcW(window, message, wParam, lParam);
}

class DownloadStartedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterWindowClass({.name = L"TestMainWindow", .procedure = MainProc}); }
    void SetUp() override
    {
        // Position 100,50 fixes the expected placement: x = 100 + 280 - 200 = 180 and y = 50 + 250
        // = 300, since the formula uses the download-started window's own width, not this 440.
        main_ = CreateWindowExW(0, L"TestMainWindow", L"main",
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 50, 440, 682,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(main_, nullptr);
        SetForegroundWindow(main_);
        // The main window must be active first, so that the test can tell whether activation comes
        // back to it and real clicks reach it.
        ASSERT_TRUE(PumpUntil([this] { return GetActiveWindow() == main_; }));
    }
    void TearDown() override { DestroyWindow(main_); }

    // Shows the window over main_, lets `act` look at it and close it, and
    // tells whether the call came back only after the window had gone.
    void ShowAndClose(const std::function<void(HWND)>& act)
    {
        // Starts true and turns false only inside the watch's action, so it stays true if the call
        // came back without ever showing a ready window.
        bool returnedEarly = true;
        const WindowWatch watch = WatchTheWindow([&](HWND window) {
            shown_ = window;
            returnedEarly = false;
            // Read from inside the modal loop: proves the main window was among those
            // ThreadWindowsDisabled took.
            mainEnabledWhileOpen_ = IsWindowEnabled(main_) != FALSE;
            act(window);
        });
        ShowDownloadStartedWindow(main_);
        ASSERT_EQ(watch.Acted(), 1) << "the call returned before its window was ready";
        EXPECT_FALSE(returnedEarly);
        EXPECT_FALSE(IsWindow(shown_)) << "the call returned with its window still open";
    }

    HWND main_ = nullptr;
    HWND shown_ = nullptr;
    bool mainEnabledWhileOpen_ = true;
};

TEST_F(DownloadStartedTest, LayoutCaptionAndTexts)
{
    RECT outer = {};
    std::wstring caption, notice, ok;
    LONG style = 0;
    HWND owner = nullptr, parent = nullptr;
    RECT labelPlace = {}, buttonPlace = {};
    LOGFONTW labelFont = {};
    HGDIOBJ buttonFont = nullptr;
    LONG labelStyle = 0;
    ShowAndClose([&](HWND window) {
        outer = OuterRect(window);
        caption = GetWideText(window);
        style = GetWindowLongW(window, GWL_STYLE);
        owner = GetWindow(window, GW_OWNER);
        parent = GetAncestor(window, GA_PARENT);
        HWND label = GetDlgItem(window, IDC_DOWNLOAD_STARTED_内核版权声明);
        HWND button = GetDlgItem(window, IDC_DOWNLOAD_STARTED_按钮1);
        notice = GetWideText(label);
        ok = GetWideText(button);
        labelPlace = ClientPlace(label);
        buttonPlace = ClientPlace(button);
        labelFont = FontOf(label);
        labelStyle = GetWindowLongW(label, GWL_STYLE);
        buttonFont = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
        ClickOk(window);
    });

    EXPECT_EQ(outer.left, 180);
    EXPECT_EQ(outer.top, 300);
    EXPECT_EQ(outer.right - outer.left, 280);
    EXPECT_EQ(outer.bottom - outer.top, 130);
    EXPECT_EQ(caption, L"下载已启动");
    EXPECT_EQ(notice, L"视频下载已开始！\r\n请勿关闭控制台窗口，下载完毕后会自动关闭！");
    EXPECT_EQ(ok, L"确定");

    // Fixed frame with system menu and close box only; no parent or owner.
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD));
    EXPECT_EQ(owner, nullptr);
    // A window without WS_CHILD has the desktop as its GA_PARENT ancestor; together with the null
    // owner this shows it is a free top-level window.
    EXPECT_EQ(parent, GetDesktopWindow());

    EXPECT_EQ(labelPlace.left, 7);
    EXPECT_EQ(labelPlace.top, 9);
    EXPECT_EQ(labelPlace.right - labelPlace.left, 259);
    EXPECT_EQ(labelPlace.bottom - labelPlace.top, 39);
    EXPECT_EQ(labelStyle & SS_TYPEMASK, SS_LEFT);
    EXPECT_EQ(buttonPlace.left, 89);
    EXPECT_EQ(buttonPlace.top, 56);
    EXPECT_EQ(buttonPlace.right - buttonPlace.left, 96);
    EXPECT_EQ(buttonPlace.bottom - buttonPlace.top, 26);

    EXPECT_EQ(labelFont.lfHeight, -12);
    EXPECT_EQ(labelFont.lfWeight, 400);
    EXPECT_EQ(labelFont.lfCharSet, GB2312_CHARSET);
    EXPECT_STREQ(labelFont.lfFaceName, L"微软雅黑");
    EXPECT_EQ(buttonFont, GetStockObject(DEFAULT_GUI_FONT));
}

TEST_F(DownloadStartedTest, PlacedByTheMainWindowsOuterFrameEvenOffTheScreen)
{
    struct Case {
        int mainLeft, mainTop;
        LONG left, top;
    };
    // Worked cases: main at -300,-400 gives -300 + 280 - 200 = -220 and -400 + 250 = -150; main at
    // 0,0 gives 80,250. Nothing is clamped to the screen.
    const Case cases[] = {{100, 50, 180, 300}, {-300, -400, -220, -150}, {0, 0, 80, 250}};
    for (const Case& c : cases) {
        // SWP_NOSIZE keeps the fixture's size; only the main window's left and top enter the
        // formula.
        SetWindowPos(main_, nullptr, c.mainLeft, c.mainTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT outer = {};
        ShowAndClose([&](HWND window) {
            outer = OuterRect(window);
            ClickOk(window);
        });
        EXPECT_EQ(outer.left, c.left) << c.mainLeft;
        EXPECT_EQ(outer.top, c.top) << c.mainTop;
    }
}

TEST_F(DownloadStartedTest, WithoutMainWindowItStaysCentred)
{
    RECT outer = {};
    bool returnedEarly = true;
    const WindowWatch watch = WatchTheWindow([&](HWND window) {
        returnedEarly = false;
        outer = OuterRect(window);
        ClickOk(window);
    });
    // With no main window PlaceOverMainWindow returns early, so the centred creation position
    // stands; the fixture's main_ is still disabled meanwhile.
    ShowDownloadStartedWindow(nullptr);
    ASSERT_EQ(watch.Acted(), 1);
    EXPECT_FALSE(returnedEarly);
    // Integer division, as in ShowDownloadStartedWindow, so an odd difference rounds the same way
    // in both.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 280) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 130) / 2);
}

TEST_F(DownloadStartedTest, EscCloseBoxAndOkCloseItAndOtherWindowsComeBackAsTheyWere)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Case cases[] = {
        {"ok button", ClickOk},
        // Esc as a key press reaches the focused button through the queue.
        {"esc",
         [](HWND window) {
             HWND focus = GetFocus();
             EXPECT_EQ(focus, GetDlgItem(window, IDC_DOWNLOAD_STARTED_按钮1));
             // Posted, not sent, so the modal loop's GetMessageW picks it up and IsEscapeFor
             // closes the window before the button could dispatch it; lParam 1 is a repeat count
             // of one.
             PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
         }},
        {"close box", [](HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    // A window that was disabled before stays disabled after.
    HWND disabledBefore = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED | WS_VISIBLE | WS_DISABLED, 0,
                                          0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        // Reset each round so that a false left by an earlier case cannot pass a case whose window
        // never opened.
        mainEnabledWhileOpen_ = true;
        ShowAndClose(c.close);
        EXPECT_FALSE(mainEnabledWhileOpen_) << c.name;
        EXPECT_TRUE(IsWindowEnabled(main_)) << c.name;
        // ThreadWindowsDisabled collects only windows enabled at the start, so this one is never
        // re-enabled.
        EXPECT_FALSE(IsWindowEnabled(disabledBefore)) << c.name;
    }
    DestroyWindow(disabledBefore);
}

TEST_F(DownloadStartedTest, MainWindowButtonsDoNotRespondWhileItIsOpen)
{
    HWND button =
        CreateWindowExW(0, L"BUTTON", L"go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, main_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMainButtonId)), nullptr, nullptr);
    POINT inButton = {40, 15};
    // The button-relative point becomes a screen point for a click that goes through real input.
    ClientToScreen(button, &inButton);

    // The same click reaches the button when nothing is open.
    mainButtonClicks = 0;
    ASSERT_TRUE(ClickAt(inButton)) << "input does not reach this thread's windows";
    // This baseline shows the click itself works here, so the zero below means the disabled main
    // window blocked it.
    ASSERT_EQ(mainButtonClicks, 1) << "input does not reach windows here";

    mainButtonClicks = 0;
    int clicksWhileOpen = -1;
    ShowAndClose([&](HWND window) {
        EXPECT_TRUE(ClickAt(inButton));
        clicksWhileOpen = mainButtonClicks;
        ClickOk(window);
    });
    EXPECT_EQ(clicksWhileOpen, 0);
    // Nothing of the click is left to reach the button later.
    EXPECT_TRUE(PumpUntil([] { return HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0; }));
    EXPECT_EQ(mainButtonClicks, 0);
}

TEST_F(DownloadStartedTest, QuitWhileOpenClosesItAndReachesTheOuterLoop)
{
    // GetMessageW returns 0 inside the modal loop; the loop posts the quit again with the same
    // code and breaks, and the final Close re-enables the main window.
    ShowAndClose([](HWND) { PostQuitMessage(3); });
    EXPECT_TRUE(IsWindowEnabled(main_));
    MSG message = {};
    // The quit that was posted again waits for an outer loop, still carrying exit code 3.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
