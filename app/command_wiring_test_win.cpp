// In-process tests of the three commands on the real main window; message boxes are answered from a thread
// timer.
#include "commands/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "app/app_start.h"
#include "app/main_window_view.h"
#include "commands/last_parse.h"
#include "platform/files.h"
#include "platform/pumping_wait.h"
#include "platform/run_directory.h"
#include "platform/wide_text.h"
#include "settings/cover_service.h"
#include "ui/busy_window.h"
#include "ui/download_started_window.h"
#include "ui/link_box.h"
#include "ui/main_window.h"

// Nothing listens there: the lookup fails at once, as with the service down.
// Defined here, it stands in for the build's default in vantrel_win.
const char CoverServiceAddress[] = "http://127.0.0.1:1";

namespace {

struct SeenBox {
    std::wstring text;
    std::wstring title;
    bool icon = false;
    HWND owner = nullptr;
    bool parseButtonEnabled = true;
};

// Watches the thread's windows from a thread timer, which every modal loop
// fires: records and closes each message box and each download-started
// window. `onBox` runs while a box is up, before it is answered.
class Watch {
public:
    explicit Watch(HWND main, std::function<void()> onBox = {}) : main_(main), onBox_(std::move(onBox))
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, Tick);
    }
    ~Watch()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    std::vector<SeenBox> boxes;
    int downloadWindows = 0;

private:
    // This thread's windows only: other tests may show the same kinds meanwhile.
    static BOOL CALLBACK Collect(HWND window, LPARAM list)
    {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if ((wcscmp(name, L"#32770") == 0 || wcscmp(name, kDownloadStartedClass) == 0) &&
            IsWindowVisible(window))
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    }
    static VOID CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Watch* self = current_;
        if (!self) return;
        std::vector<HWND> found;
        EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&found));
        for (HWND window : found) {
            if (std::find(self->handled_.begin(), self->handled_.end(), window) != self->handled_.end())
                continue;
            self->handled_.push_back(window);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (wcscmp(name, kDownloadStartedClass) == 0) {
                ++self->downloadWindows;
                PostMessageW(window, WM_CLOSE, 0, 0);
                continue;
            }
            const HWND icon = GetDlgItem(window, 1088);
            self->boxes.push_back({GetWideText(GetDlgItem(window, 0xFFFF)), GetWideText(window),
                                   icon && SendMessageW(icon, STM_GETICON, 0, 0) != 0,
                                   GetWindow(window, GW_OWNER), IsControlEnabled(self->main_, IDC_解析按钮)});
            if (self->onBox_) self->onBox_();
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
    }
    static inline Watch* current_ = nullptr;
    HWND main_;
    std::function<void()> onBox_;
    std::vector<HWND> handled_;
    UINT_PTR timer_ = 0;
};

std::wstring Program(const char* gbk) { return WideFromProgramText(gbk); }

void Parse(HWND main)
{
    MainWindowView view(main);
    OnParse(view);
}

void Download(HWND main)
{
    MainWindowView view(main);
    OnDownload(view);
}

void SaveCover(HWND main)
{
    MainWindowView view(main);
    OnSaveCover(view);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool TakeQuit()
{
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = CreateMainWindow(GetModuleHandleW(nullptr), {});
        ASSERT_NE(main, nullptr);
        SetForegroundWindow(main);
        Pump();
        VideoId = CoverReply = CoverUrl = "earlier";
    }
    void TearDown() override
    {
        if (IsWindow(main)) DestroyWindow(main);
        Pump();
        TakeQuit();
    }
    void CheckQuality(int radio)
    {
        SetControlEnabled(main, radio, true);
        SetRadioChecked(main, radio, true);
    }
    HWND main = nullptr;
};

TEST_F(CommandsTest, DownloadBeforeAnyParseAsksForOneInABoxOwnedByTheWindow)
{
    Watch watch(main);
    Download(main);
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(watch.boxes[0].text, Program("请先进行视频解析，再开始下载！"));
    EXPECT_EQ(watch.boxes[0].title, Program("错误"));
    EXPECT_TRUE(watch.boxes[0].icon);
    EXPECT_EQ(watch.boxes[0].owner, main);
    EXPECT_EQ(watch.downloadWindows, 0);
}

TEST_F(CommandsTest, DownloadConfirmsEvenWithoutEngineButStartsNothingForAQuote)
{
    struct Case {
        const char* link;
        const char* folder;
        int windows;
    };
    const Case cases[] = {
        {"https://www.bilibili.com/video/BV1ab411c7xy/", "C:\\File", 1},  // no Cmd_Core.dll beside the test
        {"https://www.bilibili.com/video/BV1ab411c7xy/\"x", "C:\\File", 0},
        {"https://www.bilibili.com/video/BV1ab411c7xy/", "C:\\Fi\"le", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " | " + c.folder);
        SetBoxText(main, IDC_视频链接编辑框, c.link);
        SetBoxText(main, IDC_视频保存路径编辑框, c.folder);
        CheckQuality(IDC_单选框3);  // after the link: its change unchecks them all
        Watch watch(main);
        Download(main);
        EXPECT_EQ(watch.downloadWindows, c.windows);
        EXPECT_TRUE(watch.boxes.empty());
    }
}

TEST_F(CommandsTest, ParseRefusesThePlaceholderAndChangesNothing)
{
    const ByteBlock picture = GetControlPicture(main, IDC_预览图片框);
    Watch watch(main);
    Parse(main);
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(watch.boxes[0].text, Program("请先输入B站视频页面链接地址！"));
    EXPECT_EQ(watch.boxes[0].title, Program("错误"));
    EXPECT_TRUE(watch.boxes[0].icon);
    EXPECT_EQ(watch.boxes[0].owner, nullptr);
    EXPECT_EQ(VideoId, "earlier");
    EXPECT_EQ(CoverReply, "earlier");
    EXPECT_EQ(GetControlPicture(main, IDC_预览图片框), picture);
    EXPECT_TRUE(IsControlEnabled(main, IDC_解析按钮));
}

// No cover service and no cmd folder beside the test: both halves fail at
// once, which shows the order of the two messages and the guard around them.
TEST_F(CommandsTest, ParseWithNothingFoundReportsTheCoverThenTheFailureAndIgnoresASecondPress)
{
    ASSERT_FALSE(FolderExists(AnsiFromWide(RunDirectory()) + "\\cmd"))
        << "the test's folder must hold no cmd folder";
    SetBoxText(main, IDC_视频链接编辑框, "https://www.bilibili.com/video/BV1ab411c7xy/?p=1");
    SetControlEnabled(main, IDC_单选框1, true);  // as an earlier parse left it
    const ByteBlock earlier = {0xFF, 0xD8, 0x01, 0x02};
    SetControlPicture(main, IDC_预览图片框, earlier);

    bool pressedAgain = false;
    Watch watch(main, [&] {
        if (pressedAgain) return;
        pressedAgain = true;
        Parse(main);
    });
    Parse(main);

    ASSERT_EQ(watch.boxes.size(), 2u) << "a press during the parse must start nothing";
    EXPECT_EQ(watch.boxes[0].text, Program("抱歉！视频封面图片解析失败..."));
    EXPECT_EQ(watch.boxes[0].title, Program("封面解析失败"));
    EXPECT_TRUE(watch.boxes[0].icon);
    EXPECT_EQ(watch.boxes[1].text, Program("视频解析失败，请重试..."));
    EXPECT_EQ(watch.boxes[1].title, Program("解析失败"));
    EXPECT_FALSE(watch.boxes[1].icon);
    for (const SeenBox& box : watch.boxes) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_FALSE(box.parseButtonEnabled);
    }
    EXPECT_TRUE(IsControlEnabled(main, IDC_解析按钮));
    EXPECT_EQ(VideoId, "BV1ab411c7xy");
    EXPECT_EQ(CoverReply, "");
    EXPECT_EQ(CoverUrl, "");
    for (int radio : QualityRadios) EXPECT_FALSE(IsControlEnabled(main, radio)) << radio;
    EXPECT_EQ(GetControlPicture(main, IDC_预览图片框), earlier);
}

// A message box made while a WM_QUIT waits closes before a watch sees it,
// so this counts the dialog windows as they are created.
int dialogsCreated = 0;
LRESULT CALLBACK CountDialogs(int code, WPARAM wParam, LPARAM lParam)
{
    wchar_t name[16] = {};
    if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16) &&
        wcscmp(name, L"#32770") == 0)
        ++dialogsCreated;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(CommandsTest, ParseEndsSilentlyWhenTheProgramIsQuitting)
{
    SetBoxText(main, IDC_视频链接编辑框, "https://www.bilibili.com/video/BV1ab411c7xy/");
    dialogsCreated = 0;
    const HHOOK hook = SetWindowsHookExW(WH_CBT, CountDialogs, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    PostQuitMessage(0);
    Parse(main);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(dialogsCreated, 0);
    EXPECT_TRUE(IsControlEnabled(main, IDC_解析按钮));
    EXPECT_TRUE(TakeQuit()) << "the WM_QUIT is left for the event loop";
}

TEST_F(CommandsTest, BusyWindowDisablesTheButtonShowsTheBusyPointerAndGivesBothBack)
{
    const HWND button = Control(main, IDC_解析按钮);
    const HWND box = Control(main, IDC_视频链接编辑框);
    auto pointerOverBox = [box] {
        SetCursor(nullptr);
        SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    SetFocus(button);
    {
        const BusyWindow busy(main, IDC_解析按钮);
        EXPECT_FALSE(IsWindowEnabled(button));
        EXPECT_EQ(GetFocus(), main) << "keys must still reach the window";
        EXPECT_EQ(pointerOverBox(), LoadCursorA(nullptr, IDC_APPSTARTING));
    }
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(pointerOverBox(), LoadCursorA(nullptr, IDC_IBEAM));
}

TEST_F(CommandsTest, EscClosesTheWindowDuringANestedWait)
{
    const HWND box = Control(main, IDC_视频链接编辑框);
    SetFocus(box);
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(PumpingWait(100)) << "the wait ends on the WM_QUIT of the closed window";
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(TakeQuit());
}

// A throw-away cover folder.
class SaveCoverTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "vantrel-commands-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        SetBoxText(main, IDC_封面保存路径编辑框, folder);
    }
    void TearDown() override
    {
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do DeleteFileA((folder + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder.c_str());
        CommandsTest::TearDown();
    }
    int FilesInFolder() const
    {
        int count = 0;
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        do count += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FindNextFileA(search, &found));
        FindClose(search);
        return count;
    }
    std::string folder;
};

TEST_F(SaveCoverTest, PlaceholderIsRefusedWithAMessageEvenAfterAParse)
{
    CoverReply = R"({"url":"http://i0.example/bfs/archive/x.jpg"})";
    Watch watch(main);
    SaveCover(main);
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(watch.boxes[0].text, Program("请先输入B站视频页面链接进行视频解析！"));
    EXPECT_EQ(watch.boxes[0].title, Program("错误"));
    EXPECT_TRUE(watch.boxes[0].icon);
    EXPECT_EQ(watch.boxes[0].owner, nullptr);
    EXPECT_EQ(FilesInFolder(), 0);
}

TEST_F(SaveCoverTest, WritesThePicturesBytesUnderTheRepliedNameAndReplacesIt)
{
    SetBoxText(main, IDC_视频链接编辑框, "edited after the parse");
    CoverReply = R"({"code":0,"url":"http://i0.example/bfs/archive/x.jpg"})";
    Watch watch(main);
    const ByteBlock first = {0xFF, 0xD8, 0x00, 0x0D, 0x0A, 0x1A};
    SetControlPicture(main, IDC_预览图片框, first);
    SaveCover(main);
    EXPECT_EQ(ReadWholeFile(folder + "\\x.jpg"), first);

    const ByteBlock second = {0x89, 'P', 'N', 'G'};
    SetControlPicture(main, IDC_预览图片框, second);
    SaveCover(main);
    EXPECT_EQ(ReadWholeFile(folder + "\\x.jpg"), second);
    EXPECT_EQ(FilesInFolder(), 1);
    EXPECT_TRUE(watch.boxes.empty());
}

TEST_F(SaveCoverTest, NamesThatAreNoPlainFileWriteNothingAndSayNothing)
{
    SetBoxText(main, IDC_视频链接编辑框, "https://www.bilibili.com/video/BV1ab411c7xy/");
    SetControlPicture(main, IDC_预览图片框, {0xFF, 0xD8});
    const char* replies[] = {
        "",  // no parse yet
        R"({"url":"http://i0.example/archive/../x.jpg"})",
        R"({"url":"http://i0.example/archive/a\\x.jpg"})",
        R"({"url":"http://i0.example/archive/.."})",
        R"({"url":"http://i0.example/archive/CON.jpg"})",
        R"({"url":"http://i0.example/archive/x.jpg."})",
    };
    Watch watch(main);
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        CoverReply = reply;
        SaveCover(main);
        EXPECT_EQ(FilesInFolder(), 0);
    }
    EXPECT_TRUE(watch.boxes.empty());
}

}  // namespace
