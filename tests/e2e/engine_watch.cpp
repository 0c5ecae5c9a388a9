// The engine watch over a job's completion port, and another process's console read through AttachConsole.
#include "tests/e2e/engine_watch.h"

#include <algorithm>
#include <cwctype>

#include "tests/support/pump_until.h"

namespace e2e {

namespace {

// Job messages arrive on the port with kJobKey as their completion key, and the destructor posts
// kStopKey to the same port, so the key tells the watch thread which of the two a packet came
// from.
constexpr ULONG_PTR kJobKey = 1;
constexpr ULONG_PTR kStopKey = 2;

// The file name of a process's image, lower case; empty while it is not known.
std::wstring ImageName(HANDLE process)
{
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    // On failure the name stays empty, and Engines asks again on its next call.
    if (!QueryFullProcessImageNameW(process, 0, path, &size)) return {};
    std::wstring name(path, size);
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept; "C:\x\Cmd_Core.dll" becomes "Cmd_Core.dll".
    name = name.substr(name.find_last_of(L"\\/") + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    return name;
}

// The calling process's console is let go for another's while this lives.
class AttachedConsole {
public:
    explicit AttachedConsole(DWORD processId)
    {
        // A process can be attached to only one console, and AttachConsole fails while it still
        // has one, so the own console is freed first.
        FreeConsole();
        attached_ = AttachConsole(processId) != 0;
    }
    ~AttachedConsole()
    {
        if (attached_) FreeConsole();
    }
    AttachedConsole(const AttachedConsole&) = delete;
    AttachedConsole& operator=(const AttachedConsole&) = delete;
    bool Attached() const { return attached_; }

private:
    bool attached_ = false;
};

// CONOUT$ and CONIN$ open the buffers of whatever console is attached at that moment, so this is
// called only while an AttachedConsole is held.
Handle OpenConsoleBuffer(const wchar_t* name)
{
    return Handle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
}

}  // namespace

EngineWatch::EngineWatch(HANDLE job)
{
    // The port is bound to no file, and its concurrency value of 1 matches the single watch
    // thread.
    port_.Reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{reinterpret_cast<void*>(kJobKey), port_.Get()};
    // On any failure the port is dropped, so Ready() reports false, no thread starts and the
    // destructor skips the join.
    if (!port_ || !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                                           sizeof association)) {
        port_.Reset();
        return;
    }
    // The thread starts only after the port is associated; it uses this, so the destructor must
    // join it before the members go.
    thread_ = std::thread([this] { Watch(); });
}

EngineWatch::~EngineWatch()
{
    if (thread_.joinable()) {
        // The stop packet wakes GetQueuedCompletionStatus; the join happens before port_ is closed
        // by member destruction.
        PostQueuedCompletionStatus(port_.Get(), 0, kStopKey, nullptr);
        thread_.join();
    }
    for (const HANDLE engine : Engines()) {
        // A wait of 0 that times out means the engine still runs; it is ended and given up to 10 s
        // to go so its files are released.
        if (WaitForSingleObject(engine, 0) == WAIT_TIMEOUT) {
            TerminateProcess(engine, 1);
            WaitForSingleObject(engine, 10000);
        }
    }
}

void EngineWatch::Watch()
{
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* data = nullptr;
        if (!GetQueuedCompletionStatus(port_.Get(), &message, &key, &data, INFINITE) || key == kStopKey)
            return;
        // For job messages the message id comes in the byte-count field; exit and other messages
        // are ignored.
        if (message != JOB_OBJECT_MSG_NEW_PROCESS) continue;
        // For a new-process message, the process id is carried in the OVERLAPPED pointer's value.
        const DWORD processId = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(data));
        // SYNCHRONIZE serves the waits, limited query serves ImageName, and terminate serves the
        // destructor.
        Handle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                   processId));
        // A process gone before it could be opened is not counted; an engine,
        // which asks the site before it ends, is never that quick.
        if (!process) continue;
        std::lock_guard hold(lock_);
        // The name is left empty here and filled in by Engines once the image name can be read.
        started_.push_back({std::move(process), {}});
    }
}

std::vector<HANDLE> EngineWatch::Engines() const
{
    std::lock_guard hold(lock_);
    std::vector<HANDLE> engines;
    for (Started& process : started_) {
        // The name is cached once found, so each process is queried only until it succeeds.
        if (process.name.empty()) process.name = ImageName(process.process.Get());
        if (process.name == L"cmd_core.dll") engines.push_back(process.process.Get());
    }
    return engines;
}

HANDLE EngineWatch::Engine(size_t index, DWORD timeoutMs) const
{
    std::vector<HANDLE> engines;
    // The list is assigned inside the predicate, so after PumpUntil it holds the last one seen,
    // whether or not the index was reached.
    PumpUntil([&] { return (engines = Engines()).size() > index; }, timeoutMs);
    return engines.size() > index ? engines[index] : nullptr;
}

DWORD WaitForExitCode(HANDLE process, DWORD timeoutMs)
{
    // STILL_ACTIVE is returned for a null handle, a timeout or a failed wait.
    DWORD code = STILL_ACTIVE;
    if (process && WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    return code;
}

bool ReadConsoleOf(DWORD processId, std::wstring& text, std::wstring& title)
{
    // Both outputs are cleared first, so a false return leaves them empty.
    text.clear();
    title.clear();
    // out is declared after console, so it is closed before the console is freed.
    const AttachedConsole console(processId);
    if (!console.Attached()) return false;
    const Handle out = OpenConsoleBuffer(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!out || !GetConsoleScreenBufferInfo(out.Get(), &info)) return false;
    std::wstring row(info.dwSize.X, L' ');
    // Rows 0 through the cursor's row are read; with the cursor at Y = 2, three rows are read, and
    // nothing below the cursor is read.
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(out.Get(), row.data(), info.dwSize.X, COORD{0, y}, &read))
            return false;
        const std::wstring line = row.substr(0, read);
        // An all-blank row gives npos + 1 = 0, so it adds just "\n".
        text += line.substr(0, line.find_last_not_of(L' ') + 1) + L"\n";
    }
    wchar_t caption[512] = {};
    // The title is that of the attached console, cut to 511 characters; the zeroed buffer leaves
    // it empty on failure.
    GetConsoleTitleW(caption, 512);
    title = caption;
    return true;
}

bool PressKeyIn(DWORD processId)
{
    const AttachedConsole console(processId);
    const Handle in = console.Attached() ? OpenConsoleBuffer(L"CONIN$") : Handle();
    if (!in) return false;
    // The first record is set as key down; the second stays zeroed there, so it is the key
    // release.
    INPUT_RECORD keys[2] = {};
    for (INPUT_RECORD& key : keys) {
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
        key.Event.KeyEvent.uChar.UnicodeChar = L' ';
        key.Event.KeyEvent.wRepeatCount = 1;
    }
    keys[0].Event.KeyEvent.bKeyDown = TRUE;
    DWORD written = 0;
    // True only when both records went in.
    return WriteConsoleInputW(in.Get(), keys, 2, &written) && written == 2;
}

}  // namespace e2e
