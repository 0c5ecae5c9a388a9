// Tests of the start-up: run directory, created handler, AppStart's loop and exit, and the real program.
#include "app/app_start.h"

#include <gtest/gtest.h>

#include <string>

#include "app/exit_routines.h"
#include "commands/last_parse.h"
#include "platform/handles.h"
#include "platform/run_directory.h"
#include "platform/wide_text.h"
#include "tests/support/pump_until.h"
#include "tests/support/window_watch.h"
#include "ui/folder_chooser.h"
#include "ui/main_window.h"

namespace {

// Returns the current directory, empty if it doesn't fit MAX_PATH.
std::wstring CurrentDirectory()
{
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder is everything before the last backslash. For example, "C:\Vantrel.exe" gives "C:" and
// a bare file name gives the empty string. The last check holds only while the test binary is
// app_test.exe.
TEST(RunDirectory, IsTheModulesFolderWithoutTrailingBackslash)
{
    struct Case {
        const wchar_t* module;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\Program Files\\Vantrel\\Vantrel.exe", L"C:\\Program Files\\Vantrel"},
        {L"C:\\Vantrel.exe", L"C:"},
        {L"D:\\下载\\Vantrel.exe", L"D:\\下载"},
        {L"\\\\server\\share\\Vantrel.exe", L"\\\\server\\share"},
        {L"Vantrel.exe", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunDirectoryFromModulePath(c.module), c.folder) << c.module;

    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    EXPECT_EQ(RunDirectory() + L"\\app_test.exe", module);
}

// Starting in C:\windows makes the root case visible. A plain "C:" means drive C's current
// directory, so only a result of "C:\" shows the root was taken. The earlier current directory is
// restored afterwards.
TEST(RunDirectory, ADriveRootBecomesTheCurrentDirectoryAsItsRoot)
{
    const std::wstring before = CurrentDirectory();
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
    MakeRunDirectoryCurrent(L"C:");
    EXPECT_EQ(CurrentDirectory(), L"C:\\");
    MakeRunDirectoryCurrent(L"C:\\windows");
    EXPECT_EQ(CurrentDirectory(), L"C:\\windows");
    SetCurrentDirectoryW(before.c_str());
}

// Both path boxes are read as wide text, and the cover box also as ANSI through GetBoxText.
TEST(CreatedHandler, CompletesTheCaptionAndSetsBothFoldersWithoutCreatingThem)
{
    const std::wstring folder = RunDirectory() + L"\\File";
    ASSERT_FALSE(Exists(folder)) << "the test needs a run directory without File";
    const HWND main = CreateMainWindow(GetModuleHandleW(nullptr), {.created = OnMainWindowCreated});
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetWideText(main), L"Vantrel v2.3");
    EXPECT_EQ(GetWideText(Control(main, IDC_视频保存路径编辑框)), folder);
    EXPECT_EQ(GetWideText(Control(main, IDC_封面保存路径编辑框)), folder);
    EXPECT_EQ(GetBoxText(main, IDC_封面保存路径编辑框), AnsiFromWide(folder));
    EXPECT_FALSE(Exists(folder));
    DestroyWindow(main);
    // Drains what the destroyed window left queued, so none of it reaches the next test.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// CoverReply is given 1000 characters so that a capacity below 1000 afterwards proves its buffer
// was freed, not just emptied. The second call checks that already-empty texts pass through
// unchanged.
TEST(Globals, ReleaseGlobalsEmptiesAllFourAndFreesTheirMemory)
{
    VideoId = "BV1xx411c7mD";
    CoverReply = std::string(1000, 'r');
    CoverUrl = "http://i0.example/cover.jpg";
    BrowseStartPath = "C:\\Videos";
    ReleaseGlobals();
    for (const std::string* text : {&VideoId, &CoverReply, &CoverUrl, &BrowseStartPath}) {
        EXPECT_TRUE(text->empty());
        EXPECT_LT(text->capacity(), 1000u);
    }
    ReleaseGlobals();  // again, with nothing to release
    EXPECT_TRUE(VideoId.empty());
}

TEST(AppStart, RunsTheWindowUntilEscThenReturnsZeroAndReleasesGlobalsAtExit)
{
    // Another directory is made current so the check after AppStart shows that AppStart changed
    // it.
    SetCurrentDirectoryW(L"C:\\windows");
    VideoId = "BV1xx411c7mD";
    CoverReply = "{\"url\":\"http://i0.example/a.jpg\"}";
    CoverUrl = "http://i0.example/a.jpg";
    BrowseStartPath = "C:\\";

    // Esc in the link box of the window AppStart opens, once it is up.
    HWND main = nullptr;
    // Fires once the window AppStart created is ready, while AppStart's own loop runs, and posts
    // Esc to the window's link box.
    const WindowWatch pressEsc(OfClass(kMainWindowClass), WindowMoment::Ready, [&main](HWND window) {
        main = window;
        PostMessageW(Control(window, IDC_视频链接编辑框), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(AppStart(), 0);

    ASSERT_EQ(pressEsc.Acted(), 1);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(CurrentDirectory(), RunDirectory());
    // The globals live until the program ends; what the process end runs releases them.
    EXPECT_EQ(VideoId, "BV1xx411c7mD");
    // Stands in for the process end. It also empties the list, so the atexit hook AppStart
    // installed finds nothing left at the real exit.
    RunExitRoutines();
    EXPECT_TRUE(VideoId.empty());
    EXPECT_TRUE(CoverReply.empty());
    EXPECT_TRUE(CoverUrl.empty());
    EXPECT_TRUE(BrowseStartPath.empty());
}

// ---- The real program, in a child process ----

struct FoundWindow {
    DWORD process;
    HWND window;
};

// Stops the enumeration, by returning FALSE, at the first top-level window that both belongs to
// the child process and has the main window class.
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<FoundWindow*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (process != found->process || std::wstring(name) != kMainWindowClass) return TRUE;
    found->window = window;
    return FALSE;
}

// Sends WM_GETTEXT itself because GetWindowTextW does not read the text of another process's
// controls. The system copies the 512-character buffer across.
std::wstring TextOf(HWND window)
{
    wchar_t buffer[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));  // across processes
    return buffer;
}

// The copied program and its process, gone again however the test ends.
struct ChildProgram {
    std::wstring file;
    ProcessHandles process;
    // The child is ended, if needed, and waited on before its handles are closed and the copy
    // deleted, because a running executable's file cannot be deleted.
    ~ChildProgram()
    {
        if (const HANDLE running = process.process.Get()) {
            if (WaitForSingleObject(running, 0) != WAIT_OBJECT_0) TerminateProcess(running, 1);
            WaitForSingleObject(running, 5000);
        }
        process = {};
        if (!file.empty()) DeleteFileW(file.c_str());
    }
};

// Copying the program to the root of C: makes its run directory "C:", so both boxes must read
// "C:\File". The process id in the file name keeps concurrent runs apart.
TEST(Program, AtADriveRootDefaultsToCFileAndEndsWithEsc)
{
    const std::wstring built = RunDirectory() + L"\\Vantrel.exe";
    ASSERT_FALSE(Exists(L"C:\\File"));
    ChildProgram child;
    const std::wstring copy = L"C:\\vantrel-root-test-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    ASSERT_TRUE(CopyFileW(built.c_str(), copy.c_str(), FALSE)) << "needs the program built beside the test";
    child.file = copy;

    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring commandLine = L"\"" + copy + L"\"";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               L"C:\\windows", &si, &info));
    child.process = ProcessHandles(info);
    FoundWindow found{child.process.processId, nullptr};
    // Polls all top-level windows while pumping this thread until the child's main window shows
    // up.
    ASSERT_TRUE(PumpUntil([&found] {
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&found));
        return found.window != nullptr;
    }));

    EXPECT_EQ(TextOf(found.window), L"Vantrel v2.3");
    // The path boxes and the parse button are children of the group box, so each is looked up
    // under it.
    const HWND group = GetDlgItem(found.window, IDC_分组框);
    EXPECT_EQ(TextOf(GetDlgItem(group, IDC_视频保存路径编辑框)), L"C:\\File");
    EXPECT_EQ(TextOf(GetDlgItem(group, IDC_封面保存路径编辑框)), L"C:\\File");
    EXPECT_FALSE(Exists(L"C:\\File"));

    PostMessageW(GetDlgItem(group, IDC_解析按钮), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_EQ(WaitForSingleObject(child.process.process.Get(), 10000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeProcess cannot pass as exit code 0.
    DWORD code = 1;
    GetExitCodeProcess(child.process.process.Get(), &code);
    EXPECT_EQ(code, 0u);
}

}  // namespace
