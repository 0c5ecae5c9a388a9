// Drives the real program from outside, as a user would: a throw-away run directory, the running process, its
// windows.
//
// Everything here talks to the program across processes: window messages
// (texts, clicks, checks), the windows it shows (message boxes, the
// download-started window), and the files in its run directory. Nothing
// throws; failures come back as empty results and false, and every wait is
// bounded, so a program that hangs or faults fails a test instead of
// stopping it. The end-to-end tests and the parse benchmark share it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "tests/support/scratch_folder.h"

namespace e2e {

// A file of the build, by the path the build machine gives it (a Unix path
// becomes its Z: path under Wine).
std::wstring BuildFilePath(const char* path);

std::wstring WideFromUtf8(const std::string& utf8);
// The system's ANSI code page, as the program reads texts and the engine its arguments.
std::string AnsiFromWide(const std::wstring& wide);

// Whole files, as bytes.
bool ReadFileBytes(const std::wstring& path, std::string& bytes);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
// The names in a folder (tests/support/scratch_folder.h).
using ::FolderEntries;

// A run directory of its own under C:\: the program as Vantrel.exe, the
// engine as Cmd_Core.dll, and the probe folder cmd. Removed with everything
// in it when the object goes.
class RunDirectory {
public:
    // `nameTail` goes at the end of the folder's name (e.g. a percent sign).
    RunDirectory(const std::wstring& program, const std::wstring& engine, const std::wstring& nameTail = L"");
    ~RunDirectory();
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    // False when the folder or one of the copies could not be made.
    bool Ready() const { return ready_; }
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    // The engine's script, engine-script.txt (see tests/engine/test_engine.cpp).
    bool WriteEngineScript(const std::string& script) const;
    // Takes the engine away, as on an installation without it.
    bool RemoveEngine() const;

    // The engine's records: its download-mode arguments (one per line), and
    // every start, each as its list of arguments.
    std::optional<std::vector<std::string>> DownloadArguments() const;
    std::vector<std::vector<std::string>> EngineCalls() const;
    // Forgets both records, so that the next start is the only one.
    void ForgetEngineRecords() const;

    // Whether cmd\site.bat or cmd\site.ini is there.
    bool HasProbeFiles() const;

private:
    std::wstring path_;
    bool ready_ = false;
};

// A message box as it shows on the screen.
struct MessageBoxSeen {
    HWND window = nullptr;
    std::wstring title;
    std::wstring text;
    bool hasIcon = false;
    HWND owner = nullptr;
};

// The program started from its run directory, with its main window up.
class RunningProgram {
public:
    // Starts <runDir>\Vantrel.exe (from another current directory, as a
    // shortcut would) in a job object of its own, which counts every process
    // it starts, and waits for its main window.
    explicit RunningProgram(const std::wstring& runDir);
    // Closes the program as Close() does, if still running.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // False when the process did not start or showed no main window.
    bool Started() const { return main_ != nullptr; }
    HWND MainWindow() const { return main_; }
    HANDLE Process() const { return process_.process.Get(); }
    // The job object the program and every process it starts run in.
    HANDLE Job() const { return job_.Get(); }
    // How many processes the program has started so far, directly or not
    // (the probe's command interpreter and its engine, a download's engine).
    int ProcessesStarted() const;

    // A control of the main window by its ID (IDC_...), wherever it is nested.
    HWND Control(int id) const;
    std::wstring Text(int id) const;
    // Puts a text into an edit box; the box's text-changed handler runs.
    bool SetText(int id, const std::wstring& text) const;
    bool SetLink(const std::wstring& link) const;

    // A click on a button or radio button. Like the mouse, it reaches only a
    // visible, enabled control of an enabled window; false when it could not
    // (the click then does nothing). Posted, not sent: the command it starts
    // may run a modal loop of its own.
    bool Click(int id) const;
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    // The main window takes input (no modal window of the program is up).
    bool IsMainWindowEnabled() const;

    // Returns once every message posted to the program before the call has
    // been handled, or the handler it started runs a modal loop (a message
    // box, a modal window, the probe's waits). False after `timeoutMs`.
    bool Settle(DWORD timeoutMs = 10000) const;

    // Message boxes of the program that are on the screen now.
    std::vector<MessageBoxSeen> MessageBoxes() const;
    // Once Settle() has returned, a handler that shows a message box or the
    // download-started window has made it already, shown or not yet: true
    // when there is none, visible or not, and the main window takes input.
    bool ShowsNothing() const;
    // The first message box to show within `timeoutMs`.
    std::optional<MessageBoxSeen> WaitForMessageBox(DWORD timeoutMs = 15000, DWORD pollMs = 10) const;
    // Presses OK (IDOK) and waits for the box to go; false when it stays.
    bool AnswerMessageBox(const MessageBoxSeen& box, DWORD timeoutMs = 5000) const;

    // The download-started window, once it shows; null after `timeoutMs`.
    HWND WaitForDownloadStartedWindow(DWORD timeoutMs = 15000) const;
    HWND DownloadStartedWindow() const;
    // Presses its 确定 and waits for it to go.
    bool CloseDownloadStartedWindow(HWND window, DWORD timeoutMs = 5000) const;

    // The colour on the screen at the centre of a control, with the main
    // window brought to the top and painted first; CLR_INVALID when it
    // cannot be read. The screen may show it a moment later: wait for the
    // colour wanted with PumpUntil.
    COLORREF ScreenColourAtCentreOf(int id) const;

    // CPU time (user and kernel) that the process has used, in 100 ns units
    // (under Wine in steps of 10 ms; 0 when it cannot be read).
    ULONGLONG CpuTime() const;

    // Closes what is still open (message boxes, the download-started
    // window), then the main window, and waits for the process to end. After
    // `timeoutMs` it terminates it and returns false; true when it ended by
    // itself with exit code 0.
    bool Close(DWORD timeoutMs = 15000);

private:
    ProcessHandles process_;
    Handle job_;
    HWND main_ = nullptr;
    bool closed_ = false;
    std::wstring unixStat_;  // under Wine: where the process's CPU time is read
};

}  // namespace e2e
