// In-process tests of the main window wired to the three commands through its view: the real window, the
// real message boxes and download-started window, answered by a window watch. The commands' own branches are
// tested natively (commands/commands_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_start.h"
#include "app/main_window_view.h"
#include "commands/last_parse.h"
#include "platform/files.h"
#include "platform/run_directory.h"
#include "platform/wide_text.h"
#include "settings/cover_service.h"
#include "tests/support/pump_until.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_watch.h"
#include "ui/download_started_window.h"
#include "ui/main_window.h"

// Nothing listens there: the lookup fails at once, as with the service down.
// Defined here, it stands in for the build's default.
const char CoverServiceAddress[] = "http://127.0.0.1:1";

namespace {

struct SeenBox {
    MessageBoxSeen box;
    bool parseButtonEnabled = true;
};

// Answers every message box and closes every download-started window of
// this thread as soon as each is ready, recording what it saw. `onBox` runs
// while a box is up, before it is answered.
class Answers {
public:
    explicit Answers(HWND main, std::function<void()> onBox = {})
        : boxes_(IsDialog, WindowMoment::Ready,
                 [this, main, onBox = std::move(onBox)](HWND box) {
                     boxes.push_back({ReadMessageBox(box), IsControlEnabled(main, IDC_解析按钮)});
                     if (onBox) onBox();
                     PressButton(box, IDOK);
                 }),
          downloadWindows_(OfClass(kDownloadStartedClass), WindowMoment::Ready,
                           [](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); })
    {
    }
    int DownloadWindows() const { return downloadWindows_.Acted(); }
    std::vector<SeenBox> boxes;

private:
    WindowWatch boxes_;
    WindowWatch downloadWindows_;
};

std::wstring Program(const char* gbk) { return WideFromProgramText(gbk); }

void Click(HWND main, int button) { SendMessageW(Control(main, button), BM_CLICK, 0, 0); }

class CommandWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = CreateMainWindow(GetModuleHandleW(nullptr), ProgramWindowHandlers());
        ASSERT_NE(main, nullptr);
        SetForegroundWindow(main);
        ASSERT_TRUE(PumpUntil([this] { return GetActiveWindow() == main; }));
        VideoId = CoverReply = CoverUrl = "earlier";
    }
    void TearDown() override
    {
        if (IsWindow(main)) DestroyWindow(main);
        PumpUntil([] { return HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0; });
        TakeQuit();
    }
    void CheckQuality(int radio)
    {
        SetControlEnabled(main, radio, true);
        SetRadioChecked(main, radio, true);
    }
    HWND main = nullptr;
};

TEST_F(CommandWiringTest, DownloadBeforeAnyParseAsksInABoxOwnedByTheWindow)
{
    Answers answers(main);
    Click(main, IDC_下载视频按钮);
    ASSERT_EQ(answers.boxes.size(), 1u);
    const MessageBoxSeen& box = answers.boxes[0].box;
    EXPECT_EQ(box.text, Program("请先进行视频解析，再开始下载！"));
    EXPECT_EQ(box.title, Program("错误"));
    EXPECT_TRUE(box.icon);
    EXPECT_EQ(box.owner, main);
    EXPECT_EQ(answers.DownloadWindows(), 0);
}

TEST_F(CommandWiringTest, DownloadReadsTheBoxesAndTheCheckedQualityAndShowsTheWindow)
{
    SetBoxText(main, IDC_视频链接编辑框, "https://www.bilibili.com/video/BV1ab411c7xy/");
    SetBoxText(main, IDC_视频保存路径编辑框, "C:\\File");
    CheckQuality(IDC_单选框3);  // after the link: its change unchecks them all
    Answers answers(main);
    Click(main, IDC_下载视频按钮);  // no Cmd_Core.dll beside the test: the window shows all the same
    EXPECT_EQ(answers.DownloadWindows(), 1);
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(CommandWiringTest, ParseRefusesThePlaceholderWithTheButtonDisabledMeanwhile)
{
    const ByteBlock picture = GetControlPicture(main, IDC_预览图片框);
    Answers answers(main);
    Click(main, IDC_解析按钮);
    ASSERT_EQ(answers.boxes.size(), 1u);
    const MessageBoxSeen& box = answers.boxes[0].box;
    EXPECT_EQ(box.text, Program("请先输入B站视频页面链接地址！"));
    EXPECT_EQ(box.title, Program("错误"));
    EXPECT_TRUE(box.icon);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(answers.boxes[0].parseButtonEnabled);
    EXPECT_TRUE(IsControlEnabled(main, IDC_解析按钮));
    EXPECT_EQ(VideoId, "earlier");
    EXPECT_EQ(GetControlPicture(main, IDC_预览图片框), picture);
}

// No cover service and no cmd folder beside the test: both halves fail at
// once through the real lookup and probe.
TEST_F(CommandWiringTest, ParseWithNothingFoundReportsTheCoverThenTheFailureAndIgnoresASecondPress)
{
    ASSERT_FALSE(FolderExists(RunDirectoryAnsi() + "\\cmd")) << "the test's folder must hold no cmd folder";
    SetBoxText(main, IDC_视频链接编辑框, "https://www.bilibili.com/video/BV1ab411c7xy/?p=1");
    SetControlEnabled(main, IDC_单选框1, true);  // as an earlier parse left it
    const ByteBlock earlier = {0xFF, 0xD8, 0x01, 0x02};
    SetControlPicture(main, IDC_预览图片框, earlier);

    bool pressedAgain = false;
    Answers answers(main, [&] {
        if (pressedAgain) return;
        pressedAgain = true;
        ProgramWindowHandlers().parseClicked(main);  // the button itself is disabled meanwhile
    });
    Click(main, IDC_解析按钮);

    ASSERT_EQ(answers.boxes.size(), 2u) << "a press during the parse must start nothing";
    EXPECT_EQ(answers.boxes[0].box.title, Program("封面解析失败"));
    EXPECT_EQ(answers.boxes[1].box.title, Program("解析失败"));
    EXPECT_FALSE(answers.boxes[1].box.icon);
    for (const SeenBox& seen : answers.boxes) {
        EXPECT_EQ(seen.box.owner, nullptr);
        EXPECT_FALSE(seen.parseButtonEnabled);
    }
    EXPECT_TRUE(IsControlEnabled(main, IDC_解析按钮));
    EXPECT_EQ(VideoId, "BV1ab411c7xy");
    EXPECT_EQ(CoverReply, "");
    for (int radio : QualityRadios) EXPECT_FALSE(IsControlEnabled(main, radio)) << radio;
    EXPECT_EQ(GetControlPicture(main, IDC_预览图片框), earlier);
}

TEST_F(CommandWiringTest, ParseEndsSilentlyWhenTheProgramIsQuitting)
{
    SetBoxText(main, IDC_视频链接编辑框, "https://www.bilibili.com/video/BV1ab411c7xy/");
    // A box made while a WM_QUIT waits closes before it could be ready, so
    // this counts the dialogs as they are made.
    const WindowWatch dialogs(IsDialog, WindowMoment::Initialised, [](HWND) {});
    PostQuitMessage(0);
    Click(main, IDC_解析按钮);
    EXPECT_EQ(dialogs.Acted(), 0);
    EXPECT_TRUE(IsControlEnabled(main, IDC_解析按钮));
    EXPECT_TRUE(TakeQuit()) << "the WM_QUIT is left for the event loop";
}

TEST_F(CommandWiringTest, OfferedQualitiesKeepTheirCheckAndTheRowReachableWithTab)
{
    CheckQuality(IDC_单选框2);
    MainWindowView view(main);
    view.OfferQualities({false, true, true, false});
    EXPECT_TRUE(view.IsQualityOffered(kQualities[1]));
    EXPECT_FALSE(view.IsQualityOffered(kQualities[0]));
    EXPECT_TRUE(view.IsQualityChecked(kQualities[1]));
    EXPECT_EQ(GetNextDlgTabItem(main, Control(main, IDC_下载视频按钮), FALSE), Control(main, IDC_单选框2));
    view.OfferQualities({false, false, true, false});
    EXPECT_TRUE(view.IsQualityChecked(kQualities[1])) << "a disabled radio button keeps its check";
}

// A throw-away cover folder.
class SaveCoverWiringTest : public CommandWiringTest {
protected:
    void SetUp() override
    {
        CommandWiringTest::SetUp();
        folder = TemporaryFolder() + "vantrel-commands-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        SetBoxText(main, IDC_封面保存路径编辑框, folder);
    }
    void TearDown() override
    {
        RemoveTree(folder);
        CommandWiringTest::TearDown();
    }
    std::string folder;
};

TEST_F(SaveCoverWiringTest, PlaceholderIsRefusedWithAMessage)
{
    CoverReply = R"({"url":"http://i0.example/bfs/archive/x.jpg"})";
    Answers answers(main);
    Click(main, IDC_保存封面按钮);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].box.text, Program("请先输入B站视频页面链接进行视频解析！"));
    EXPECT_EQ(answers.boxes[0].box.owner, nullptr);
    EXPECT_FALSE(FileExists(folder + "\\x.jpg"));
}

TEST_F(SaveCoverWiringTest, WritesThePicturesBytesUnderTheRepliedNameAndReplacesIt)
{
    SetBoxText(main, IDC_视频链接编辑框, "edited after the parse");
    CoverReply = R"({"code":0,"url":"http://i0.example/bfs/archive/x.jpg"})";
    Answers answers(main);
    const ByteBlock first = {0xFF, 0xD8, 0x00, 0x0D, 0x0A, 0x1A};
    SetControlPicture(main, IDC_预览图片框, first);
    Click(main, IDC_保存封面按钮);
    EXPECT_EQ(ReadWholeFile(folder + "\\x.jpg"), first);

    const ByteBlock second = {0x89, 'P', 'N', 'G'};
    SetControlPicture(main, IDC_预览图片框, second);
    Click(main, IDC_保存封面按钮);
    EXPECT_EQ(ReadWholeFile(folder + "\\x.jpg"), second);
    EXPECT_TRUE(answers.boxes.empty());
}

}  // namespace
