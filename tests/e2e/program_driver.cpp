// Drives the real program from outside: run directory, process, windows.
#include "tests/e2e/program_driver.h"

#include <algorithm>
#include <utility>

#include "tests/support/build_file.h"
#include "tests/support/pump_until.h"
#include "tests/support/scratch_folder.h"
#include "ui/control_ids.h"
#include "ui/download_started_window.h"
#include "ui/main_window.h"

namespace e2e {

namespace {

// Answers from the program's thread come at once when it is idle; one that
// takes this long means it hangs, and the driver must not hang with it. Not
// SMTO_ABORTIFHUNG: that gives up at once on a thread that has not taken a
// message for five seconds, which a program still starting on a loaded
// machine has not.
constexpr UINT kSendTimeoutMs = 10000;

// The answer is stored even when the send fails or times out, and is then 0.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr)
{
    DWORD_PTR answer = 0;
    const bool sent =
        SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &answer) != 0;
    if (result) *result = answer;
    return sent;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    // Class names longer than 63 characters are cut; the zeroed buffer gives an empty name on
    // failure.
    GetClassNameW(window, name, 64);
    return name;
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    // The return value is the thread id, which is unused; the process id comes through the out
    // parameter and stays 0 for an invalid window.
    GetWindowThreadProcessId(window, &process);
    return process;
}

struct WindowSearch {
    DWORD process;
    std::wstring className;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    // The process is checked first; the class must match exactly, case included.
    if (ProcessOf(window) == search->process && (!search->visibleOnly || IsWindowVisible(window)) &&
        ClassOf(window) == search->className)
        search->found.push_back(window);
    // Returning TRUE goes on, so every match is collected in the order EnumWindows reports.
    return TRUE;
}

// The process's top-level windows of one class: those on the screen, or all.
std::vector<HWND> TopLevelWindows(DWORD process, const std::wstring& className, bool visibleOnly = true)
{
    WindowSearch search{process, className, visibleOnly, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct ControlSearch {
    int id;
    HWND found;
};

// EnumChildWindows also reaches nested children, so a control with this id at any depth is found.
BOOL CALLBACK FindControl(HWND child, LPARAM param)
{
    auto* search = reinterpret_cast<ControlSearch*>(param);
    if (GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    // FALSE stops the enumeration at the first match.
    return FALSE;
}

// A control's text, read through the control itself (GetWindowText reads no
// control of another process).
std::wstring ControlText(HWND control)
{
    DWORD_PTR length = 0;
    if (!control || !Send(control, WM_GETTEXTLENGTH, 0, 0, &length)) return {};
    // The extra character is room for the terminator; WM_GETTEXT takes the buffer size, terminator
    // included, in wParam.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!Send(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), &copied)) return {};
    // copied excludes the terminator; with length 5, size 6 and copied 5, the text keeps 5
    // characters, and a count that fills the buffer gives an empty text.
    text.resize(copied < text.size() ? copied : 0);
    return text;
}

std::wstring CaptionOf(HWND window)
{
    wchar_t caption[512] = {};
    GetWindowTextW(window, caption, 512);
    return caption;
}

bool WaitUntilGone(HWND window, DWORD timeoutMs)
{
    // A window that is hidden counts as gone, just as one that is destroyed.
    return PumpUntil([window] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

// "a\n\nb" gives "a", "", "b"; a final newline adds no empty line, and any '\r' is kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Wine answers GetProcessTimes for another process with the caller's own
// times; there the program's Unix process is read from /proc instead.
bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Only Wine's ntdll exports wine_get_version.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The /proc stat file of the Unix process whose command line names `exe`.
std::wstring UnixStatFileOf(const std::wstring& exe)
{
    // The path is turned into the ANSI code page so it can be found byte for byte in the cmdline
    // file; the first process id whose command line contains it wins.
    const std::string wanted = AnsiFromWide(exe);
    // Under Wine, drive Z: maps to the Unix root.
    for (const std::wstring& name : FolderEntries(L"Z:\\proc")) {
        // Only all-digit entries are process ids.
        if (name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        std::string commandLine;
        if (ReadFileBytes(L"Z:\\proc\\" + name + L"\\cmdline", commandLine) &&
            commandLine.find(wanted) != std::string::npos)
            return L"Z:\\proc\\" + name + L"\\stat";
    }
    return {};
}

// User and kernel time from a /proc stat file, in 100 ns units.
ULONGLONG UnixCpuTime(const std::wstring& statFile)
{
    std::string stat;
    if (!ReadFileBytes(statFile, stat)) return 0;
    // The name sits in parentheses and may hold spaces or ')', so the search goes from the last
    // ')'.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    // After the name: state, then ten more fields, then utime and stime.
    std::vector<std::string> fields;
    // nameEnd + 2 skips ") "; fields[0] is the state, and fields[11] and fields[12] are utime and
    // stime.
    for (size_t at = nameEnd + 2; at < stat.size() && fields.size() < 13;) {
        const size_t end = std::min(stat.find(' ', at), stat.size());
        fields.push_back(stat.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 13) return 0;
    const ULONGLONG ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
    // At 100 ticks a second, one tick is 10 ms, which is 100000 units of 100 ns.
    return ticks * 100000;  // Linux counts 100 ticks a second
}

}  // namespace

std::wstring BuildFilePath(const char* path) { return WideFromUtf8(::BuildFilePath(path)); }

std::wstring WideFromUtf8(const std::string& utf8)
{
    if (utf8.empty()) return {};
    // The first call measures the output and the second converts into a buffer of that size.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string AnsiFromWide(const std::wstring& wide)
{
    if (wide.empty()) return {};
    // Characters missing from the ANSI code page come out replaced.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string ansi(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n, nullptr,
                        nullptr);
    return ansi;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes)
{
    bytes.clear();
    // Full sharing lets the file be read while another process still has it open, even for
    // deletion.
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    char buffer[65536];
    DWORD n = 0;
    bool ok = true;
    // The loop stops at a read of zero bytes, which is the end of file, or at a failed read; ok
    // keeps the last outcome, so a failure midway returns false with the bytes read so far.
    while ((ok = ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr) != 0) && n > 0)
        bytes.append(buffer, n);
    return ok;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS empties an existing file; no sharing is granted while it is written.
    const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- RunDirectory ----

RunDirectory::RunDirectory(const std::wstring& program, const std::wstring& engine,
                           const std::wstring& nameTail)
{
    // The process id and a per-process counter keep directories apart, both within one test
    // process and between processes running at once.
    static int made = 0;
    path_ = L"C:\\vantrel-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made) +
            nameTail;
    // This removes anything left at the same path by an earlier run.
    RemoveTree(path_);
    // The && chain stops at the first failure; an empty engine skips the copy, so the directory
    // then has no Cmd_Core.dll.
    ready_ = CreateDirectoryW(path_.c_str(), nullptr) &&
             CopyFileW(program.c_str(), (*this / L"Vantrel.exe").c_str(), FALSE) &&
             (engine.empty() || CopyFileW(engine.c_str(), (*this / L"Cmd_Core.dll").c_str(), FALSE)) &&
             CreateDirectoryW((*this / L"cmd").c_str(), nullptr);
}

RunDirectory::~RunDirectory()
{
    // An engine the program started may still hold its files for a moment.
    PumpUntil([this] { return RemoveTree(path_); }, 5000);
}

bool RunDirectory::WriteEngineScript(const std::string& script) const
{
    return WriteFileBytes(*this / L"engine-script.txt", script);
}

bool RunDirectory::RemoveEngine() const { return DeleteFileW((*this / L"Cmd_Core.dll").c_str()) != 0; }

std::optional<std::vector<std::string>> RunDirectory::DownloadArguments() const
{
    std::string text;
    // nullopt when the file is missing, which is not the same as an empty argument list.
    if (!ReadFileBytes(*this / L"engine-args.txt", text)) return std::nullopt;
    return Lines(text);
}

std::vector<std::vector<std::string>> RunDirectory::EngineCalls() const
{
    std::string text;
    // The file is a count line followed by that many argument lines: "2\na\nb\n1\nc" gives [[a,
    // b], [c]]. A missing file gives no calls, and a count line that is not a number makes stoul
    // throw.
    ReadFileBytes(*this / L"engine-calls.txt", text);
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::vector<std::string>> calls;
    for (size_t at = 0; at < lines.size();) {
        const size_t count = std::stoul(lines[at++]);
        std::vector<std::string> arguments;
        for (size_t i = 0; i < count && at < lines.size(); ++i) arguments.push_back(lines[at++]);
        calls.push_back(std::move(arguments));
    }
    return calls;
}

void RunDirectory::ForgetEngineRecords() const
{
    // Failures are ignored: a file already absent is what is wanted.
    DeleteFileW((*this / L"engine-args.txt").c_str());
    DeleteFileW((*this / L"engine-calls.txt").c_str());
}

bool RunDirectory::HasProbeFiles() const
{
    return GetFileAttributesW((*this / L"cmd\\site.bat").c_str()) != INVALID_FILE_ATTRIBUTES ||
           GetFileAttributesW((*this / L"cmd\\site.ini").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---- RunningProgram ----

RunningProgram::RunningProgram(const std::wstring& runDir)
{
    const std::wstring exe = runDir + L"\\Vantrel.exe";
    // The executable path is quoted so that a path with spaces stays a single first argument;
    // CreateProcessW needs the writable buffer that data() gives.
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    job_.Reset(CreateJobObjectW(nullptr, nullptr));
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so that it starts nothing outside it.
    if (!job_ || !CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                 nullptr, L"C:\\windows", &startup, &info))
        return;
    process_ = ProcessHandles(info);
    if (!AssignProcessToJobObject(job_.Get(), process_.process.Get())) {
        // A process that could not join the job is killed rather than left to run outside it.
        TerminateProcess(process_.process.Get(), 1);
        return;
    }
    ResumeThread(process_.thread.Get());
    // PumpUntil stops at the first visible main window, or once the process has ended.
    PumpUntil([this] {
        const std::vector<HWND> windows = TopLevelWindows(process_.processId, kMainWindowClass);
        if (!windows.empty()) main_ = windows.front();
        return main_ || WaitForSingleObject(process_.process.Get(), 0) == WAIT_OBJECT_0;
    });
    // The window shows before the event loop runs: wait for the loop.
    if (main_) WaitForInputIdle(process_.process.Get(), kPumpTimeoutMs);
    // The /proc entry is looked up only once the program is running with its window.
    if (main_ && UnderWine()) unixStat_ = UnixStatFileOf(exe);
}

RunningProgram::~RunningProgram()
{
    if (process_.process && !closed_) Close();
}

int RunningProgram::ProcessesStarted() const
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job_.Get(), JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr))
        return -1;
    // TotalProcesses counts every process ever in the job, the program included; -1 means the
    // query failed.
    return static_cast<int>(accounting.TotalProcesses) - 1;  // the program itself
}

HWND RunningProgram::Control(int id) const
{
    ControlSearch search{id, nullptr};
    // found stays null when there is no main window or no control with that id.
    if (main_) EnumChildWindows(main_, FindControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring RunningProgram::Text(int id) const { return ControlText(Control(id)); }

bool RunningProgram::SetText(int id, const std::wstring& text) const
{
    const HWND box = Control(id);
    DWORD_PTR done = 0;
    return box && Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &done) && done;
}

bool RunningProgram::SetLink(const std::wstring& link) const { return SetText(IDC_视频链接编辑框, link); }

bool RunningProgram::Click(int id) const
{
    const HWND control = Control(id);
    if (!control || !IsWindowVisible(control)) return false;
    for (HWND w = control; w; w = GetAncestor(w, GA_PARENT)) {
        if (!IsWindowEnabled(w)) return false;
        // A disabled ancestor also blocks a click, so the control and each parent up to the main
        // window must be enabled.
        if (w == main_) break;
    }
    // The click is posted rather than sent, so the driver does not block on a handler that opens a
    // modal box.
    return PostMessageW(control, BM_CLICK, 0, 0) != 0;
}

bool RunningProgram::IsEnabled(int id) const
{
    const HWND control = Control(id);
    return control && IsWindowEnabled(control);
}

bool RunningProgram::IsChecked(int id) const
{
    DWORD_PTR state = 0;
    const HWND control = Control(id);
    return control && Send(control, BM_GETCHECK, 0, 0, &state) && state == BST_CHECKED;
}

bool RunningProgram::IsMainWindowEnabled() const { return main_ && IsWindowEnabled(main_); }

bool RunningProgram::Settle(DWORD timeoutMs) const
{
    // A selection change posted to an edit box is a harmless marker: once
    // the box reports it, everything posted before it has been handled.
    HWND box = nullptr;
    // The box needs at least 2 characters so that both positions 1 and 2 are valid selections.
    for (int id : {IDC_视频保存路径编辑框, IDC_封面保存路径编辑框, IDC_视频链接编辑框}) {
        DWORD_PTR length = 0;
        const HWND candidate = Control(id);
        if (candidate && Send(candidate, WM_GETTEXTLENGTH, 0, 0, &length) && length >= 2) {
            box = candidate;
            break;
        }
    }
    if (!box) return false;
    DWORD_PTR selection = 0;
    if (!Send(box, EM_GETSEL, 0, 0, &selection)) return false;
    // The marker is chosen to differ from the current start: 1 becomes 2, and anything else
    // becomes 1, so the change can be seen.
    const WPARAM marker = LOWORD(selection) == 1 ? 2 : 1;
    // Posted messages are handled in order, so this one comes after all earlier posts.
    if (!PostMessageW(box, EM_SETSEL, marker, marker)) return false;
    // The predicate is polled every 5 ms until the box reports the marker as both ends of the
    // selection.
    return PumpUntil(
        [&] {
            return Send(box, EM_GETSEL, 0, 0, &selection) && LOWORD(selection) == marker &&
                   HIWORD(selection) == marker;
        },
        timeoutMs, 5);
}

std::vector<MessageBoxSeen> RunningProgram::MessageBoxes() const
{
    std::vector<MessageBoxSeen> boxes;
    if (!process_.process) return boxes;
    // Every visible top-level window of class #32770 that belongs to the process is counted as a
    // message box.
    for (HWND window : TopLevelWindows(process_.processId, L"#32770")) {
        MessageBoxSeen box;
        box.window = window;
        box.title = CaptionOf(window);
        box.text = ControlText(GetDlgItem(window, 0xFFFF));
        // Wine makes the icon's static in every box; only a box with an
        // icon style puts an icon into it.
        DWORD_PTR icon = 0;
        const HWND iconStatic = GetDlgItem(window, 1088);
        box.hasIcon = iconStatic && Send(iconStatic, STM_GETICON, 0, 0, &icon) && icon != 0;
        // owner is null when the box has no owner.
        box.owner = GetWindow(window, GW_OWNER);
        boxes.push_back(box);
    }
    return boxes;
}

bool RunningProgram::ShowsNothing() const
{
    // Passing false includes hidden windows, so even a hidden box or download-started window means
    // something is shown.
    return process_.process && TopLevelWindows(process_.processId, L"#32770", false).empty() &&
           TopLevelWindows(process_.processId, kDownloadStartedClass, false).empty() && IsMainWindowEnabled();
}

std::optional<MessageBoxSeen> RunningProgram::WaitForMessageBox(DWORD timeoutMs, DWORD pollMs) const
{
    std::vector<MessageBoxSeen> boxes;
    PumpUntil(
        [&] {
            boxes = MessageBoxes();
            // The wait ends early if the program exits, and then nullopt is returned.
            return !boxes.empty() || WaitForSingleObject(process_.process.Get(), 0) == WAIT_OBJECT_0;
        },
        timeoutMs, pollMs);
    if (boxes.empty()) return std::nullopt;
    return boxes.front();
}

bool RunningProgram::AnswerMessageBox(const MessageBoxSeen& box, DWORD timeoutMs) const
{
    // The IDOK command is posted; the box counts as answered once it is destroyed or hidden within
    // the timeout.
    return PostMessageW(box.window, WM_COMMAND, IDOK, 0) && WaitUntilGone(box.window, timeoutMs);
}

HWND RunningProgram::DownloadStartedWindow() const
{
    if (!process_.process) return nullptr;
    const std::vector<HWND> windows = TopLevelWindows(process_.processId, kDownloadStartedClass);
    return windows.empty() ? nullptr : windows.front();
}

HWND RunningProgram::WaitForDownloadStartedWindow(DWORD timeoutMs) const
{
    HWND window = nullptr;
    PumpUntil(
        [&] {
            window = DownloadStartedWindow();
            return window || WaitForSingleObject(process_.process.Get(), 0) == WAIT_OBJECT_0;
        },
        timeoutMs);
    return window;
}

bool RunningProgram::CloseDownloadStartedWindow(HWND window, DWORD timeoutMs) const
{
    // The OK button is looked up by its id in the window and clicked by a posted message, as Click
    // does.
    const HWND ok = GetDlgItem(window, IDC_DOWNLOAD_STARTED_按钮1);
    return ok && PostMessageW(ok, BM_CLICK, 0, 0) && WaitUntilGone(window, timeoutMs);
}

COLORREF RunningProgram::ScreenColourAtCentreOf(int id) const
{
    const HWND control = Control(id);
    RECT rect;
    if (!control || !GetWindowRect(control, &rect)) return CLR_INVALID;
    // Other test programs share the display; on top, nothing covers ours.
    SetWindowPos(main_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Settle then waits until the program has handled what was queued before, so the pixel is read
    // after the repaint.
    RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle();
    const WindowDc screen(nullptr);
    // GetWindowRect gives screen coordinates, so the centre of left 100 and right 200 is x = 150
    // on the screen DC.
    const COLORREF colour =
        GetPixel(screen.Get(), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // The topmost state is undone once the pixel has been read.
    SetWindowPos(main_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return colour;
}

ULONGLONG RunningProgram::CpuTime() const
{
    // Under Wine an empty stat path gives 0.
    if (UnderWine()) return unixStat_.empty() ? 0 : UnixCpuTime(unixStat_);
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process_.process.Get(), &created, &exited, &kernel, &user)) return 0;
    const auto value = [](const FILETIME& t) {
        // FILETIME is split into two 32-bit halves of one count in 100 ns units.
        return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return value(kernel) + value(user);
}

bool RunningProgram::Close(DWORD timeoutMs)
{
    const HANDLE process = process_.process.Get();
    if (!process || closed_) return false;
    closed_ = true;
    // With a timeout of 0, the program is ended right after the first check.
    if (!main_) timeoutMs = 0;  // it never showed its window: nothing to close
    bool asked = false;
    PumpUntil(
        [&] {
            if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
            // A command still at work may show one more box after the last.
            for (const MessageBoxSeen& box : MessageBoxes()) PostMessageW(box.window, WM_COMMAND, IDOK, 0);
            if (const HWND window = DownloadStartedWindow()) PostMessageW(window, WM_CLOSE, 0, 0);
            // WM_CLOSE is posted just once, and only while the main window is enabled, which it is
            // not under a modal box.
            if (!asked && main_ && IsWindowEnabled(main_)) asked = PostMessageW(main_, WM_CLOSE, 0, 0) != 0;
            return false;
        },
        timeoutMs, 50);
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        // A program still running after the timeout is killed, and the result is false.
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        return false;
    }
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    // True only when the driver asked the program to close and it then exited with code 0.
    return asked && code == 0;
}

}  // namespace e2e
