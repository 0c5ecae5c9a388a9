// Tests of Cmd_Core.dll as the program runs it, against the local fake of the
// site (tests/fake_site), which the engine reaches through its test proxy:
//   python3 tests/fake_site/fake_site.py --exec -- wine64 engine_test.exe
// Each test scripts the fake over its control interface, runs the engine in a
// throw-away run directory with standard input not a console (so a failure's
// message does not wait for a key), and checks its output, exit code, files
// and the requests the fake recorded.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/win/wide.h"
#include "tests/support/build_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/server_test.h"

namespace {

using test_server::RawExchange;

// These are the labels the information mode prints; HasLabel looks for them to check that a
// failure line carries none.
const std::vector<std::string> kLabels = {"1080P", "720P", "480P", "360P"};

struct EngineRun {
    // The exit code starts at a value the engine does not return, so a run whose exit code was
    // never read (not started, or killed at the time bound) never passes for 0.
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output and error, as bytes
};

bool HasLabel(const std::string& text)
{
    return std::any_of(kLabels.begin(), kLabels.end(),
                       [&](const std::string& label) { return text.find(label) != std::string::npos; });
}

// The names in a folder, sorted.
std::vector<std::wstring> Listing(const std::wstring& folder)
{
    // Sorting makes listings comparable, which is why the expected vectors are in sorted order: "
    // (2).mp4" comes before ".mp4" because a space (0x20) sorts before a dot (0x2E).
    std::vector<std::wstring> names = FolderEntries(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileStart(const std::wstring& path, size_t size)
{
    std::string bytes(size, '\0');
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(size), &read, nullptr);
    CloseHandle(file);
    // Only the bytes actually read are kept, so a file shorter than `size` gives a shorter string,
    // and one that cannot be opened gives an empty string.
    bytes.resize(read);
    return bytes;
}

class EngineTest : public test_server::WinsockTest {
protected:
    void SetUp() override
    {
        control_ = test_server::PortFromEnvironment("VANTREL_FAKE_SITE_CONTROL_PORT");
        // A zero port means the variable is unset, that is, the test was not started through the
        // fake's launcher.
        ASSERT_NE(control_, 0) << "run through: python3 tests/fake_site/fake_site.py --exec -- ...";
        // Resetting the fake at the start of each test keeps one test's faults and settings from
        // reaching the next.
        ASSERT_EQ(Control("POST", "/_control/reset").status, 200);
        ASSERT_TRUE(test_server::TrustTestCa(control_));
        runDir_ = Wide(TemporaryFolder()) + L"vantrel-engine-" + std::to_wstring(GetCurrentProcessId());
        // CreateDirectoryW fails on an existing folder, so anything left under this process id's
        // name is removed first.
        RemoveTree(runDir_);
        ASSERT_TRUE(CreateDirectoryW(runDir_.c_str(), nullptr));
    }
    void TearDown() override { RemoveTree(runDir_); }

    test_server::RawReply Control(const std::string& method, const std::string& target,
                                  const std::string& body = {}) const
    {
        return RawExchange(control_, method, target, body);
    }
    void Fault(const std::string& json) const
    {
        ASSERT_EQ(Control("POST", "/_control/fault", json).status, 200) << json;
    }
    void Settings(const std::string& json) const
    {
        ASSERT_EQ(Control("POST", "/_control/settings", json).status, 200) << json;
    }
    // The recorded requests as JSON text, for looking things up in.
    std::string Requests() const { return Control("GET", "/_control/requests").body; }
    // How often the recorded requests hold `text`.
    size_t Count(const std::string& text) const
    {
        const std::string all = Requests();
        size_t n = 0;
        // The search resumes one character after each match, so overlapping matches count: "aa"
        // occurs twice in "aaa".
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }

    // Runs the engine with `args` after its quoted path, in the run directory,
    // and collects everything it prints until it ends.
    EngineRun Run(const std::wstring& args) const
    {
        EngineRun run;
        // The write end and NUL are made inheritable so the engine can receive them as its
        // standard handles.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
            run.output = "(no pipe: error " + std::to_string(GetLastError()) + ")";
            return run;
        }
        // The read end stays in this process only; if the engine inherited it, the pipe could stay
        // open after the engine ends.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        // NUL as standard input fails GetConsoleMode, so a failure's wait for a key returns at
        // once.
        const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nul;
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
        const std::wstring exe = Wide(BuildFilePath(ENGINE_EXE));
        // The line starts with the quoted executable path because the child parses its arguments
        // from this whole line; line.data() is passed because CreateProcessW may modify the
        // buffer.
        std::wstring line = L"\"" + exe + L"\" " + args;
        PROCESS_INFORMATION process = {};
        const BOOL started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE,
                                            CREATE_NO_WINDOW, nullptr, runDir_.c_str(), &startup, &process);
        // The error is read before the CloseHandle calls, which could change it.
        const DWORD startError = started ? 0 : GetLastError();
        // After this close the engine holds the only write end, so ReadFile reports the end of the
        // pipe once the engine ends; with it still open here the read loop would never finish.
        CloseHandle(writeEnd);
        CloseHandle(nul);
        if (!started) run.output = "(the engine did not start: error " + std::to_string(startError) + ")";
        if (started) {
            char buffer[4096];
            DWORD read = 0;
            while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
                run.output.append(buffer, read);
            // The pipe ends when the engine does; the bound only guards a hung engine.
            if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
                GetExitCodeProcess(process.hProcess, &run.exitCode);
            else
                TerminateProcess(process.hProcess, 99);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseHandle(readEnd);
        return run;
    }

    EngineRun Information(const std::string& link) const { return Run(L"-i \"" + Wide(link) + L"\""); }
    EngineRun Download(int quality, const std::wstring& folder, const std::string& link) const
    {
        // The folder and link are quoted so spaces and CJK names stay one argument each.
        return Run(L"-f " + std::to_wstring(quality) + L" -o \"" + folder + L"\" -p \"" + Wide(link) + L"\"");
    }

    int control_ = 0;
    std::wstring runDir_;
};

const char* kSingle = "https://www.bilibili.com/video/BV17x411w7KC";
const char* kParts = "https://www.bilibili.com/video/BV1Ex411F71x";

TEST_F(EngineTest, InformationModePrintsTheOfferedQualities)
{
    struct Case {
        std::string settings;
        std::string link;
        std::string output;
    };
    // Each case sets the fake's guest limit itself, since settings are not reset between cases
    // here; the expected output is one label per line, each ending in CRLF, highest first.
    const std::vector<Case> cases = {
        {R"({"guest_max_quality": 32})", kSingle, "480P\r\n360P\r\n"},
        {R"({"guest_max_quality": 80})", kSingle, "1080P\r\n720P\r\n480P\r\n360P\r\n"},
        {R"({"guest_max_quality": 80})", "https://b23.tv/vtl0002", "720P\r\n480P\r\n360P\r\n"},
        {R"({"guest_max_quality": 127})", "av620004",
         "HIGH-FRAMERATE (116)\r\n1080P\r\n720P\r\n480P\r\n360P\r\n"},
        // A title holding a label is never printed.
        {R"({"guest_max_quality": 80})", "BV12x411K72W", "480P\r\n360P\r\n"},
    };
    for (const Case& c : cases) {
        Settings(c.settings);
        const EngineRun run = Information(c.link);
        EXPECT_EQ(run.output, c.output) << c.link;
        EXPECT_EQ(run.exitCode, 0u) << c.link;
    }
}

TEST_F(EngineTest, InformationModeFailuresAreOneAsciiErrorLine)
{
    struct Case {
        std::string fault;  // empty: none
        std::string link;
        DWORD exitCode;
        std::string reason;  // in the ERROR line
    };
    const std::vector<Case> cases = {
        {R"({"kind": "code", "code": -352, "endpoint": "playurl"})", kSingle, 3, "-352"},
        {R"({"kind": "code", "code": -412, "endpoint": "view"})", kSingle, 3, "-412"},
        {R"({"kind": "code", "code": -404, "endpoint": "view"})", kSingle, 3, "-404"},
        {R"({"kind": "code", "code": 62002, "endpoint": "view"})", kSingle, 3, "62002"},
        {R"({"kind": "code", "code": 62004, "endpoint": "view"})", kSingle, 3, "62004"},
        {R"({"kind": "code", "code": 62012, "endpoint": "view"})", kSingle, 3, "62012"},
        {R"({"kind": "http_page", "status": 412, "endpoint": "playurl"})", kSingle, 3, "HTTP 412"},
        {R"({"kind": "garbage", "body": "oops", "endpoint": "nav"})", kSingle, 3, "not JSON"},
        {R"({"kind": "mangle", "remove": ["data.dash.video"], "endpoint": "playurl"})", kSingle, 3,
         "data.dash.video"},
        {R"({"kind": "mangle", "set": {"data.pages": 5}, "endpoint": "view"})", kSingle, 3, "data.pages"},
        {"", "https://example.com/video/BV17x411w7KC", 1, "not a video link"},
        {"", "https://b23.tv/nosuchcode", 1, "short link"},
        {"", "https://www.bilibili.com/video/BV17x411w7KC?p=9", 1, "no part 9"},
    };
    for (const Case& c : cases) {
        // Faults are cleared before each case so that only this case's fault acts.
        ASSERT_EQ(Control("POST", "/_control/faults/clear").status, 200);
        if (!c.fault.empty()) Fault(c.fault);
        const EngineRun run = Information(c.link);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.fault << c.link;
        // The output must begin with "ERROR ".
        EXPECT_EQ(run.output.rfind("ERROR ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        // The first '\n' must be the last character, so the output is exactly one line ending in a
        // line feed.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;  // one line
        EXPECT_FALSE(HasLabel(run.output)) << run.output;
        // Only printable ASCII plus CR and LF may appear, whatever language the reason came from.
        EXPECT_TRUE(std::all_of(run.output.begin(), run.output.end(), [](char ch) {
            return ch == '\r' || ch == '\n' || (ch >= 0x20 && ch < 0x7F);
        })) << run.output;
    }
}

TEST_F(EngineTest, InformationModeEndsWithinItsTimeLimit)
{
    // The view reply is held back for 40 s, twice the 20000 ms the run may take, so only the
    // engine's own time limit can end it, with exit code 2.
    Fault(R"({"kind": "delay", "seconds": 40, "endpoint": "view"})");
    const DWORD start = GetTickCount();
    const EngineRun run = Information(kSingle);
    EXPECT_LT(GetTickCount() - start, 20000u);  // the program's contract, not a speed goal
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.output.rfind("ERROR ", 0), 0u) << run.output;
}

TEST_F(EngineTest, DownloadsOneJoinedFileNamedFromTheTitle)
{
    // The folder arrives as the program writes it: a trailing backslash doubled.
    const std::wstring folder = runDir_ + L"\\视频 下载";
    // Under the standard command-line parsing, backslashes doubled before a closing quote arrive
    // as single ones and the quote still closes the argument, so the engine sees one trailing
    // backslash.
    const EngineRun run = Download(80, folder + L"\\\\", kSingle);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // The engine reports the lowered quality and still exits 0.
    EXPECT_NE(run.output.find("改为下载 480P"), std::string::npos) << run.output;  // guests get 480P at most
    const std::wstring name = Wide("Vantrel 测试视频：三种编码.mp4");
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{name});
    // The bytes at offsets 4 to 7 of an MP4's first box hold its type, here "ftyp".
    EXPECT_EQ(FileStart(folder + L"\\" + name, 8).substr(4), "ftyp");

    // The same again: a new name, the first file untouched.
    const EngineRun again = Download(32, folder, kSingle);
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    // The second run takes the " (2)" name because the first file already holds the plain one.
    EXPECT_EQ(Listing(folder), (std::vector<std::wstring>{Wide("Vantrel 测试视频：三种编码 (2).mp4"), name}));
}

TEST_F(EngineTest, MultiPartVideosAndUnsafeTitles)
{
    const std::wstring folder = runDir_ + L"\\out";
    EngineRun run = Download(64, folder, kParts);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    const std::wstring videoFolder = folder + L"\\" + Wide("分P测试视频");
    // A video of several parts goes into a single folder named after its title, one file per part.
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{Wide("分P测试视频")});
    EXPECT_EQ(Listing(videoFolder),
              (std::vector<std::wstring>{Wide("P01 第一集 开场.mp4"), Wide("P02 第二集 中段.mp4"),
                                         Wide("P03 第三集：结尾_.mp4")}));

    // With ?p=2 only that part is fetched, into the outer folder, named from the title and the
    // part.
    run = Download(64, folder, std::string(kParts) + "?p=2");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(Listing(folder),
              (std::vector<std::wstring>{Wide("分P测试视频"), Wide("分P测试视频 P02 第二集 中段.mp4")}));

    run = Download(64, folder, "BV1rs411o73r");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(GetFileAttributesW((folder + L"\\" + Wide("文件名测试：_a__b_c_d_e__f_ CON.mp4")).c_str()),
              INVALID_FILE_ATTRIBUTES)
        << run.output;
}

TEST_F(EngineTest, AMultiPartRunAgainFetchesOnlyThePartsStillMissing)
{
    // The last part is the long one, and every video connection breaks off
    // before it is whole: the first run finishes parts 1 and 2, then gives up.
    ASSERT_EQ(Control("POST", "/_control/video", R"({"aid": 310002, "parts": [
        {"part": "第一集 开场", "media": {"avc": "short.m4s", "audio": "short-aac.m4s"}},
        "第二集 中段",
        {"part": "第三集：结尾?", "media": {"avc": "avc.m4s", "audio": "aac.m4s"}}]})")
                  .status,
              200);
    // Every video connection is cut after 40000 bytes, which the short parts fit in and the long
    // third part does not.
    Fault(R"({"kind": "drop", "after": 40000, "stream": "video"})");
    const std::wstring folder = runDir_ + L"\\out";
    const std::wstring videoFolder = folder + L"\\" + Wide("分P测试视频");
    EngineRun run = Download(64, folder, kParts);
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    std::vector<std::wstring> left = Listing(videoFolder);
    // Part 2 is kept under its final name and part 3 is absent, so an interrupted run leaves only
    // whole files finished.
    EXPECT_TRUE(std::find(left.begin(), left.end(), Wide("P02 第二集 中段.mp4")) != left.end());
    EXPECT_TRUE(std::find(left.begin(), left.end(), Wide("P03 第三集：结尾_.mp4")) == left.end());

    // The same command again: the finished parts are skipped, not fetched as " (2)" copies.
    ASSERT_EQ(Control("POST", "/_control/faults/clear").status, 200);
    // The length of the recorded text before the run lets substr pick out what the second run
    // added.
    const size_t before = Requests().size();
    run = Download(64, folder, kParts);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("已下载过，跳过：P01 第一集 开场.mp4"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("已下载过，跳过：P02 第二集 中段.mp4"), std::string::npos) << run.output;
    EXPECT_EQ(Listing(videoFolder),
              (std::vector<std::wstring>{Wide("P01 第一集 开场.mp4"), Wide("P02 第二集 中段.mp4"),
                                         Wide("P03 第三集：结尾_.mp4")}));
    // Only the missing part's streams were asked for.
    const std::string second = Requests().substr(before);
    // The cids of parts 1 and 2 must not appear in the second run's requests, and part 3's must.
    EXPECT_EQ(second.find("\"cid\": \"31000201\""), std::string::npos);
    EXPECT_EQ(second.find("\"cid\": \"31000202\""), std::string::npos);
    EXPECT_NE(second.find("\"cid\": \"31000203\""), std::string::npos);
}

TEST_F(EngineTest, TwoRunsOfTheSameDownloadKeepApart)
{
    // Slow servers, so the runs overlap: each must end with a whole file of its own.
    Fault(R"({"kind": "rate", "bytes_per_second": 200000})");
    const std::wstring folder = runDir_ + L"\\twice";
    EngineRun first, second;
    std::thread other([&] { first = Download(32, folder, kSingle); });
    second = Download(32, folder, kSingle);
    other.join();
    EXPECT_EQ(first.exitCode, 0u) << first.output;
    EXPECT_EQ(second.exitCode, 0u) << second.output;
    const std::wstring name = Wide("Vantrel 测试视频：三种编码");
    // Exactly two files and no leftovers: one run took the plain name, the other " (2)".
    ASSERT_EQ(Listing(folder), (std::vector<std::wstring>{name + L" (2).mp4", name + L".mp4"}));
    // The first 4 MiB (4 << 20 bytes) of both files must match, and more than 100000 bytes shows
    // they are not nearly empty.
    const std::string one = FileStart(folder + L"\\" + name + L".mp4", 4 << 20);
    EXPECT_GT(one.size(), 100000u);
    EXPECT_EQ(one, FileStart(folder + L"\\" + name + L" (2).mp4", 4 << 20));
}

TEST_F(EngineTest, AnInterruptedDownloadResumes)
{
    const std::wstring folder = runDir_ + L"\\resume";
    // Every video connection breaks off early: the run gives up, keeping what it got.
    Fault(R"({"kind": "drop", "after": 40000, "stream": "video"})");
    EngineRun run = Download(32, folder, kSingle);
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    const std::wstring name = Wide("Vantrel 测试视频：三种编码.mp4");
    const std::vector<std::wstring> left = Listing(folder);
    // The partial video file is kept for the next run, and there is no file under the final name.
    EXPECT_TRUE(std::find(left.begin(), left.end(), name + L".video.part") != left.end());
    EXPECT_TRUE(std::find(left.begin(), left.end(), name) == left.end());

    ASSERT_EQ(Control("POST", "/_control/faults/clear").status, 200);
    const size_t before = Requests().size();
    run = Download(32, folder, kSingle);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{name});
    // The second run asked only for what was missing: ranges starting inside
    // the pieces (whose starts are multiples of 256 KiB), where the first run stopped.
    const std::string second = Requests().substr(before);
    const std::string key = "[\"Range\", \"bytes=";
    bool resumedInside = false;
    for (size_t at = second.find(key); at != std::string::npos; at = second.find(key, at + 1)) {
        const unsigned long long from = std::strtoull(second.c_str() + at + key.size(), nullptr, 10);
        // 256 << 10 is 262144; a range start that is not a multiple of it, such as 40000, shows
        // the download resumed inside a piece.
        if (from % (256 << 10) != 0) resumedInside = true;
    }
    EXPECT_TRUE(resumedInside) << second.substr(0, 2000);
}

TEST_F(EngineTest, TransferFaultsAreRetriedOrReported)
{
    struct Case {
        std::vector<std::string> faults;
        std::string settings;
        int quality;
        DWORD exitCode;
        std::string said;           // in the output
        std::string recorded = {};  // in the requests the fake recorded: the fault did act
    };
    // Cases that end in 0 show a fault retried past; those that end otherwise show it reported
    // with that exit code and message.
    const std::vector<Case> cases = {
        {{R"({"kind": "status", "status": 503, "first_address": true})"}, "", 32, 0, "", "\"status\": 503"},
        {{R"({"kind": "drop", "after": 1000, "times": 2})"}, "", 32, 0, ""},
        {{R"({"kind": "stall", "after": 1000, "seconds": 30, "host": "upos-sz-mirrorcos.bilivideo.com"})"},
         "",
         32,
         0,
         ""},
        {{R"({"kind": "concurrency", "limit": 1, "status": 429})"}, "", 32, 0, ""},
        {{R"({"kind": "status", "status": 429, "stream": "video", "times": 2})"},
         "",
         32,
         0,
         "",
         "\"status\": 429"},
        {{R"({"kind": "drop", "after": 1000})"}, "", 32, 2, "视频服务器连接失败"},
        {{R"({"kind": "code", "code": -352, "endpoint": "playurl"})"}, "", 32, 3, "风控"},
        {{R"({"kind": "http_page", "status": 412})"}, "", 32, 3, "HTTP 412"},
        {{}, R"({"address_lifetime": 0})", 32, 3, "HTTP 403"},
        {{}, R"({"guest_max_quality": 32})", 16, 0, ""},
        {{}, "", 0, 1, "命令行有误"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Control("POST", "/_control/reset").status, 200);
        for (const std::string& f : c.faults) Fault(f);
        if (!c.settings.empty()) Settings(c.settings);
        const std::wstring folder = runDir_ + L"\\faults";
        // The folder is emptied for each case, so a listing of size 1 shows this run's single
        // file.
        RemoveTree(folder);
        const EngineRun run = Download(c.quality, folder, kSingle);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.settings << testing::PrintToString(c.faults) << run.output;
        // An empty `said` always passes, because find of an empty string returns 0.
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        if (c.exitCode == 0) {
            EXPECT_EQ(Listing(folder).size(), 1u) << run.output;
        }
        if (!c.recorded.empty()) {
            // `recorded` shows the fault really acted, so a success is not one where the fault
            // never fired.
            EXPECT_GE(Count(c.recorded), 1u) << c.recorded;
        }
    }
}

TEST_F(EngineTest, ExpiredAddressesAreAskedForAgain)
{
    // Every address refuses once, as expired ones do; the engine asks the API afresh.
    Fault(R"({"kind": "status", "status": 403, "stream": "video", "times": 3})");
    const EngineRun run = Download(32, runDir_ + L"\\expired", kSingle);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // There are two playurl requests: the first, and one more for fresh addresses after the 403
    // refusals.
    EXPECT_EQ(Count("\"path\": \"/x/player/wbi/playurl\""), 2u);
}

TEST_F(EngineTest, SilentVideoAndNotOfferedQuality)
{
    EngineRun run = Download(64, runDir_ + L"\\silent", "av99999999");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // One playurl request shows the silent video was fetched without asking again.
    EXPECT_EQ(Count("\"path\": \"/x/player/wbi/playurl\""), 1u);

    ASSERT_EQ(Control("POST", "/_control/video", R"({"aid": 99999999, "qualities": [64]})").status, 200);
    Settings(R"({"guest_max_quality": 80})");
    run = Download(32, runDir_ + L"\\none", "av99999999");
    // With only a higher quality offered and none at or below the one asked for, the run ends with
    // exit code 4 and names what is offered.
    EXPECT_EQ(run.exitCode, 4u) << run.output;
    EXPECT_NE(run.output.find("720P"), std::string::npos) << run.output;  // what is offered instead
}

}  // namespace
