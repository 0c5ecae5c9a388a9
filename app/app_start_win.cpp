// Start-up: OLE, the run directory, the exit routine, the main window wired to the commands, and its event
// loop.
#include "app/app_start.h"

#include <ole2.h>

#include <string>

#include "app/exit_routines.h"
#include "app/main_window_view.h"
#include "commands/commands.h"
#include "commands/last_parse.h"
#include "platform/run_directory.h"
#include "platform/wide_text.h"
#include "settings/settings.h"
#include "ui/folder_chooser.h"

namespace {

// Each click builds a fresh view over the window and hands it to the command, so the view, and any
// BusyWindow it took on through SetParsing, is destroyed when this returns.
void ParseClicked(HWND main)
{
    MainWindowView view(main);
    OnParse(view);
}

void DownloadClicked(HWND main)
{
    MainWindowView view(main);
    OnDownload(view);
}

void SaveCoverClicked(HWND main)
{
    MainWindowView view(main);
    OnSaveCover(view);
}

// The emptiness check makes a second call a no-op. Swapping with an empty temporary hands the old
// buffer to the temporary, which frees it on destruction, whereas clear() would keep the capacity.
void Release(std::string& text)
{
    if (!text.empty()) std::string().swap(text);  // gives the memory back, not just the length
}

}  // namespace

void OnMainWindowCreated(HWND main)
{
    // Appends to the caption the window already carries, turning VersionSuffix from program text
    // into wide text first.
    SetWindowTextW(main, (GetWideText(main) + WideFromProgramText(VersionSuffix)).c_str());
    // RunDirectory has no trailing backslash, so a drive root gives "C:" and this gives "C:\File".
    // Only the boxes' text is set, and no folder is made.
    const std::wstring folder = RunDirectory() + L"\\File";
    SetWindowTextW(Control(main, IDC_视频保存路径编辑框), folder.c_str());
    SetWindowTextW(Control(main, IDC_封面保存路径编辑框), folder.c_str());
}

MainWindowHandlers ProgramWindowHandlers()
{
    return {.created = OnMainWindowCreated,
            .parseClicked = ParseClicked,
            .downloadClicked = DownloadClicked,
            .saveCoverClicked = SaveCoverClicked};
}

void ReleaseGlobals()
{
    Release(BrowseStartPath);
    Release(VideoId);
    Release(CoverReply);
    Release(CoverUrl);
}

// The run directory becomes current first, so relative paths resolve there. ReleaseGlobals is
// registered as an exit routine, so it runs when the process ends, not when this returns.
int AppStart()
{
    // The new-style folder browser needs OLE on this thread.
    const HRESULT ole = OleInitialize(nullptr);
    MakeRunDirectoryCurrent(RunDirectory());
    AddExitRoutine(ReleaseGlobals);

    // GetMessageW returns 0 on WM_QUIT and -1 on error, and both end the loop. A message
    // PreTranslateMainWindowMessage claims is neither translated nor dispatched.
    if (const HWND main = CreateMainWindow(GetModuleHandleW(nullptr), ProgramWindowHandlers())) {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (PreTranslateMainWindowMessage(main, msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // A successful OleInitialize, S_FALSE included, needs its matching OleUninitialize. A failed
    // one must not get it.
    if (SUCCEEDED(ole)) OleUninitialize();
    return 0;
}
