// Tests of the quality probe under Wine, with the stand-in engine in a throw-away run directory.
#include "video/probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ansi_code_page.h"
#include "platform/files.h"
#include "platform/window_class.h"
#include "tests/support/build_file.h"
#include "tests/support/byte_text.h"
#include "tests/support/pump_until.h"
#include "tests/support/scratch_folder.h"
#include "video/engine_command.h"

namespace {

std::string TestEnginePath() { return BuildFilePath(TEST_ENGINE); }

// Milliseconds since `start` by the tick count.
DWORD Since(DWORD start) { return GetTickCount() - start; }

// A bound far below the probe's own, far above a batch run under Wine: the
// probe must end when the batch does, not when its bound runs out.
constexpr DWORD kEndsWithTheBatchMs = 10000;

const char kLink[] = "https://www.bilibili.com/video/BV1xx411c7mD?p=1&t=30";

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(MAX_PATH, savedCwd_);
        runDir_ = MakeRunDir("vantrel probe");
        // As in the program, the run directory is the current one.
        SetCurrentDirectoryA(runDir_.c_str());
    }

    void TearDown() override
    {
        SetCurrentDirectoryA(savedCwd_);
        // An engine cut off by a bound may still hold its files for a while.
        for (const std::string& dir : made_) PumpUntil([&dir] { return RemoveTree(dir); }, 10000);
    }

    // A run directory holding the engine as Cmd_Core.dll and the cmd folder.
    std::string MakeRunDir(const std::string& name)
    {
        std::string dir = TemporaryFolder() + name + " " + std::to_string(GetCurrentProcessId()) + "-" +
                          std::to_string(made_.size());
        RemoveTree(dir);
        EXPECT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
        EXPECT_TRUE(CreateDirectoryA((dir + "\\cmd").c_str(), nullptr));
        EXPECT_TRUE(CopyFileA(TestEnginePath().c_str(), (dir + "\\Cmd_Core.dll").c_str(), FALSE));
        made_.push_back(dir);
        return dir;
    }

    void Script(const std::string& lines, const std::string& dir = {}) const
    {
        WriteWholeFile((dir.empty() ? runDir_ : dir) + "\\engine-script.txt", TextToBytes(lines));
    }

    std::string File(const std::string& name, const std::string& dir = {}) const
    {
        return AsText(ReadWholeFile((dir.empty() ? runDir_ : dir) + "\\" + name));
    }

    bool Exists(const std::string& name) const { return FileExists(runDir_ + "\\" + name); }

    std::string runDir_;

private:
    char savedCwd_[MAX_PATH] = {};
    std::vector<std::string> made_;
};

// A hidden window that counts the timer messages it is given.
class TickingWindow {
public:
    TickingWindow()
    {
        RegisterWindowClass({.name = L"VantrelProbeTestWindow", .procedure = Procedure});
        window_ = CreateWindowExW(0, L"VantrelProbeTestWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        SetTimer(window_, 1, 20, nullptr);
    }
    ~TickingWindow() { DestroyWindow(window_); }
    static inline int ticks = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_TIMER) ++ticks;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

TEST_F(ProbeTest, RunsTheEngineThroughAHiddenBatchFile)
{
    // The engine prints at once, then keeps its output open for a while.
    Script("print=1080P\\r\\n720P\\r\\n\ndelay_ms=400\n");
    TickingWindow window;
    TickingWindow::ticks = 0;

    EXPECT_EQ(ProbeQualities(runDir_, kLink), "1080P\r\n720P\r\n");
    // The window kept getting its events while the probe waited.
    EXPECT_GE(TickingWindow::ticks, 5);
    EXPECT_EQ(File("engine-calls.txt"), std::string("2\n-i\n") + kLink + "\n");
    EXPECT_EQ(File("engine-cwd.txt"), runDir_);
    // One line, no line end, hidden and nothing else.
    EXPECT_EQ(File("cmd\\site.bat"), ProbeBatchLine(runDir_, kLink, AnsiCodePage()));
    // (Wine reports every file as to be archived, whatever was set.)
    EXPECT_EQ(GetFileAttributesA(ProbeBatchPath(runDir_).c_str()) & ~FILE_ATTRIBUTE_ARCHIVE,
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(File("cmd\\site.ini"), "1080P\r\n720P\r\n");

    RemoveProbeFiles(runDir_);
    EXPECT_FALSE(Exists("cmd\\site.bat"));
    EXPECT_FALSE(Exists("cmd\\site.ini"));
}

TEST_F(ProbeTest, ResultIsThePrintedTextUpToAZeroByte)
{
    struct Case {
        const char* script;
        const char* probeText;
    };
    const Case cases[] = {
        {"print=720P\\x00"
         "480P\n",
         "720P"},
        {"print=360P\nexit_code=3\n", "360P"},  // the exit code is not looked at
        {"print=\xD6\xD0 1080P60\n", "\xD6\xD0 1080P60"},
    };
    for (const Case& c : cases) {
        Script(c.script);
        EXPECT_EQ(ProbeQualities(runDir_, kLink), c.probeText) << c.script;
    }
}

// %PATH% names a variable that exists: the command interpreter would expand
// it in the batch file's own path, were that path to hold it.
TEST_F(ProbeTest, PercentSignsReachTheEngineUnchanged)
{
    const std::string dir = MakeRunDir("vantrel %PATH% 100% probe");
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    Script("print=480P\n", dir);
    const std::string link = "https://www.bilibili.com/video/BV1x?t=%E4%B8%AD&a=%PATH% %1 %%~dp0%";
    EXPECT_EQ(ProbeQualities(dir, link), "480P");
    EXPECT_EQ(File("engine-calls.txt", dir), "2\n-i\n" + link + "\n");
    EXPECT_EQ(File("engine-cwd.txt", dir), dir);
}

TEST_F(ProbeTest, LinkThatWouldBreakTheBatchLineIsRefused)
{
    Script("print=1080P\n");
    // Also a link ending in half a character of code page 936, whose lead
    // byte would take the closing quote.
    for (const char* link :
         {"https://x/\"&calc", "https://x/\r\ncalc", "https://x/\ncalc", "\"", "https://x/\xBE"}) {
        const DWORD start = GetTickCount();
        EXPECT_EQ(ProbeQualities(runDir_, link), "");
        EXPECT_LT(Since(start), 1000u);
        EXPECT_FALSE(Exists("cmd\\site.bat"));
        EXPECT_FALSE(Exists("cmd\\site.ini"));
        EXPECT_FALSE(Exists("engine-calls.txt"));
    }
}

TEST_F(ProbeTest, MissingCmdFolderEndsAtOnce)
{
    Script("print=1080P\n");
    ASSERT_TRUE(RemoveDirectoryA((runDir_ + "\\cmd").c_str()));
    const DWORD start = GetTickCount();
    EXPECT_EQ(ProbeQualities(runDir_, kLink), "");
    EXPECT_LT(Since(start), 1000u);
    // The folder is the installation's: never made here.
    EXPECT_FALSE(FolderExists(runDir_ + "\\cmd"));
    EXPECT_FALSE(Exists("engine-calls.txt"));
}

TEST_F(ProbeTest, MissingOrSilentEngineEndsWhenTheBatchEnds)
{
    struct Case {
        const char* what;
        const char* script;
        bool engine;
    };
    const Case cases[] = {
        {"silent", "", true},
        {"only a zero byte",
         "print=\\x00"
         "1080P\n",
         true},
        {"missing", "print=1080P\n", false},
    };
    for (const Case& c : cases) {
        Script(c.script);
        if (!c.engine) DeleteFileAt(runDir_ + "\\Cmd_Core.dll");
        const DWORD start = GetTickCount();
        EXPECT_EQ(ProbeQualities(runDir_, kLink), "") << c.what;
        EXPECT_LT(Since(start), kEndsWithTheBatchMs) << c.what;
        // The redirection made the file all the same.
        EXPECT_TRUE(Exists("cmd\\site.ini")) << c.what;
        EXPECT_EQ(Exists("engine-calls.txt"), c.engine) << c.what;
        RemoveProbeFiles(runDir_);
        DeleteFileAt(runDir_ + "\\engine-calls.txt");
    }
}

TEST_F(ProbeTest, StaleProbeFilesAreNotTakenAsTheAnswer)
{
    for (bool engine : {true, false}) {
        WriteWholeFile(ProbeOutputPath(runDir_), TextToBytes("1080P 720P 480P 360P"));
        WriteWholeFile(ProbeBatchPath(runDir_), TextToBytes("exit"));
        SetHiddenAttribute(ProbeBatchPath(runDir_));
        Script("print=360P\ndelay_ms=200\n");
        if (!engine) DeleteFileAt(runDir_ + "\\Cmd_Core.dll");
        EXPECT_EQ(ProbeQualities(runDir_, kLink), engine ? "360P" : "") << engine;
        EXPECT_EQ(File("cmd\\site.bat"), ProbeBatchLine(runDir_, kLink, AnsiCodePage()));
    }
}

TEST_F(ProbeTest, HangingEngineIsCutOffByTheBound)
{
    Script("print=720P\ndelay_ms=3000\n");
    const DWORD start = GetTickCount();
    EXPECT_EQ(ProbeQualities(runDir_, kLink, 500), "");
    const DWORD took = Since(start);
    EXPECT_GE(took, 500u);
    EXPECT_LT(took, 2500u);
}

TEST_F(ProbeTest, QuitEndsTheProbeAndStaysForTheEventLoop)
{
    Script("print=720P\ndelay_ms=3000\n");
    PostQuitMessage(3);
    const DWORD start = GetTickCount();
    EXPECT_EQ(ProbeQualities(runDir_, kLink), "");
    EXPECT_LT(Since(start), 2500u);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

TEST_F(ProbeTest, RemoveProbeFilesDeletesBothAndEndsOnMissingOnes)
{
    WriteWholeFile(ProbeBatchPath(runDir_), TextToBytes("x"));
    SetHiddenAttribute(ProbeBatchPath(runDir_));
    WriteWholeFile(ProbeOutputPath(runDir_), TextToBytes("y"));
    RemoveProbeFiles(runDir_);
    EXPECT_FALSE(Exists("cmd\\site.bat"));
    EXPECT_FALSE(Exists("cmd\\site.ini"));
    EXPECT_TRUE(FolderExists(runDir_ + "\\cmd"));

    // Nothing there, or only one of them: each loop ends at its first failure.
    RemoveProbeFiles(runDir_);
    WriteWholeFile(ProbeOutputPath(runDir_), TextToBytes("y"));
    RemoveProbeFiles(runDir_);
    EXPECT_FALSE(Exists("cmd\\site.ini"));
    // A missing cmd folder is no obstacle either.
    RemoveDirectoryA((runDir_ + "\\cmd").c_str());
    RemoveProbeFiles(runDir_);
}

}  // namespace
