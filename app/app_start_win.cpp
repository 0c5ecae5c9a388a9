// Start-up: OLE, the run directory, the exit routine, the main window and its event loop.
#include "app/app_start.h"

#include <ole2.h>

#include <vector>

#include "app/globals.h"
#include "app/settings.h"
#include "platform/wide_text.h"
#include "ui/main_window.h"

std::wstring RunDirectoryFromModulePath(std::wstring_view modulePath)
{
    const size_t slash = modulePath.rfind(L'\\');
    return std::wstring(modulePath.substr(0, slash == std::wstring_view::npos ? 0 : slash));
}

std::wstring RunDirectory()
{
    // Paths may be longer than MAX_PATH; grow until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return RunDirectoryFromModulePath(std::wstring_view(path.data(), length));
        path.resize(path.size() * 2);
    }
}

void MakeRunDirectoryCurrent(const std::wstring& runDirectory)
{
    // "C:" alone would select drive C's remembered directory, not its root.
    SetCurrentDirectoryW((runDirectory + L"\\").c_str());
}

void OnMainWindowCreated(HWND main)
{
    SetWindowTextW(main, (GetWideText(main) + WideFromProgramText(VersionSuffix)).c_str());
    const std::wstring folder = RunDirectory() + L"\\File";
    SetWindowTextW(Control(main, IDC_视频保存路径编辑框), folder.c_str());
    SetWindowTextW(Control(main, IDC_封面保存路径编辑框), folder.c_str());
}

int AppStart()
{
    // The new-style folder browser needs OLE on this thread.
    const HRESULT ole = OleInitialize(nullptr);
    MakeRunDirectoryCurrent(RunDirectory());
    AddExitRoutine(ReleaseGlobals);

    if (const HWND main = CreateMainWindow(GetModuleHandleW(nullptr), OnMainWindowCreated)) {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (PreTranslateMainWindowMessage(main, msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (SUCCEEDED(ole)) OleUninitialize();
    return 0;
}
