// End-to-end tests with the real engine: the program, Cmd_Core.dll and the cover service held to their terms
// together, against the local fake of the site.
//
// Each test copies the program's test build (its cover service on this
// machine, on a port fixed at build time) and the real engine into a run
// directory of its own under C:\, starts the program and works it through its
// windows as a user would. The program's cover service is the project's own,
// asking the fake for the videos' information; the engines the program starts
// reach the fake through the test proxy they inherit from the program's
// environment. What happened is read back from the engines' ends and consoles
// (tests/e2e/engine_watch.h), the files written, the requests the fake
// recorded, and ffprobe's view of the joined files. Run it through:
//   python3 tests/e2e/local_site.py --service <vantrel-cover-service> --cover-port <port> --media-check
//       --exec -- wine64 engine_e2e_test.exe
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/engine_watch.h"
#include "tests/e2e/program_driver.h"
#include "tests/support/build_file.h"
#include "tests/support/pump_until.h"
#include "tests/support/server_test.h"
#include "ui/control_ids.h"

namespace {

using e2e::EngineWatch;
using e2e::PressKeyIn;
using e2e::ReadConsoleOf;
using e2e::RunDirectory;
using e2e::RunningProgram;
using e2e::WideFromUtf8;
using nlohmann::json;
using test_server::RawExchange;

const std::wstring kSingle = L"https://www.bilibili.com/video/BV17x411w7KC";
const std::wstring kParts = L"https://www.bilibili.com/video/BV1Ex411F71x";
const std::wstring kSingleTitle = L"Vantrel 测试视频：三种编码";
const std::wstring kParseDone = L"解析完成|视频解析完成，请选择已解析的视频质量下载...";

constexpr int kRadios[] = {IDC_单选框1, IDC_单选框2, IDC_单选框3, IDC_单选框4};
// The Unix path of a file under Wine, for the media check; empty elsewhere.
std::string UnixPath(const std::wstring& path)
{
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(found));
    char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
    if (!unix) return {};
    const std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

std::vector<std::wstring> Listing(const std::wstring& folder)
{
    std::vector<std::wstring> names = e2e::FolderEntries(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// The "stream|..." lines of ffprobe's compact output.
std::vector<std::string> StreamLines(const std::string& probe)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < probe.size();) {
        const size_t end = std::min(probe.find('\n', at), probe.size());
        if (probe.compare(at, 7, "stream|") == 0) lines.push_back(probe.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

class EngineEndToEnd : public test_server::WinsockTest {
protected:
    static void SetUpTestSuite()
    {
        WinsockTest::SetUpTestSuite();
        // Without a console of the test's to inherit, the program has none,
        // as when started from the desktop, and each engine it starts gets a
        // console of its own.
        FreeConsole();
    }

    void SetUp() override
    {
        control_ = test_server::PortFromEnvironment("VANTREL_FAKE_SITE_CONTROL_PORT");
        proxy_ = test_server::PortFromEnvironment("VANTREL_FAKE_SITE_PROXY_PORT");
        mediaCheck_ = test_server::PortFromEnvironment("VANTREL_MEDIA_CHECK_PORT");
        const char* media = std::getenv("VANTREL_FAKE_SITE_MEDIA");
        ASSERT_TRUE(control_ && proxy_ && mediaCheck_ && media)
            << "run through: python3 tests/e2e/local_site.py ... --media-check --exec -- ...";
        ASSERT_EQ(test_server::PortFromEnvironment("VANTREL_COVER_PORT"), E2E_COVER_PORT)
            << "the program's test build asks for covers on port " << E2E_COVER_PORT;
        media_ = media;
        ASSERT_EQ(Control("POST", "/_control/reset").status, 200);
        ASSERT_TRUE(test_server::TrustTestCa(control_));
    }

    void TearDown() override
    {
        if (program_) {
            EXPECT_TRUE(program_->Close()) << "the program did not end by itself with exit code 0";
        }
        engines_.reset();
        program_.reset();
        run_.reset();
    }

    test_server::RawReply Control(const std::string& method, const std::string& target,
                                  const std::string& body = {}) const
    {
        return RawExchange(control_, method, target, body);
    }
    void Post(const std::string& target, const std::string& body) const
    {
        ASSERT_EQ(Control("POST", target, body).status, 200) << target << " " << body;
    }
    // The requests the fake recorded, from number `since` on.
    json Requests(size_t since = 0) const
    {
        return json::parse(Control("GET", "/_control/requests?since=" + std::to_string(since)).body, nullptr,
                           false);
    }
    size_t RequestCount() const
    {
        const json all = Requests();
        return all.is_array() ? all.size() : 0;
    }
    static size_t Count(const json& requests, const std::string& path)
    {
        if (!requests.is_array()) return 0;
        return std::count_if(requests.begin(), requests.end(),
                             [&](const json& r) { return r.value("path", "") == path; });
    }

    // The file name of a video's cover picture, from the fake's catalogue; its
    // address is on the fake's own port of 127.0.0.1.
    std::string PictureName(int aid) const
    {
        const json videos = json::parse(Control("GET", "/_control/videos").body, nullptr, false);
        for (const json& video : videos) {
            if (video.value("aid", 0) != aid) continue;
            const std::string pic = video.value("pic", "");
            const std::string origin = "http://127.0.0.1:" + std::to_string(proxy_) + "/bfs/archive/";
            EXPECT_EQ(pic.rfind(origin, 0), 0u) << pic;
            return pic.substr(pic.rfind('/') + 1);
        }
        ADD_FAILURE() << "no video av" << aid;
        return {};
    }

    void Start()
    {
        run_ =
            std::make_unique<RunDirectory>(e2e::BuildFilePath(E2E_PROGRAM), e2e::BuildFilePath(ENGINE_EXE));
        ASSERT_TRUE(run_->Ready()) << "making " << run_->Path();
        program_ = std::make_unique<RunningProgram>(run_->Path());
        ASSERT_TRUE(program_->Started()) << "the program showed no main window";
        engines_ = std::make_unique<EngineWatch>(program_->Job());
        ASSERT_TRUE(engines_->Ready());
    }

    // Puts the link in and presses 解析视频; the message boxes it shows, as
    // "title|text", each answered, up to the outcome.
    std::vector<std::wstring> Parse(const std::wstring& link)
    {
        std::vector<std::wstring> seen;
        EXPECT_TRUE(program_->SetLink(link));
        EXPECT_TRUE(program_->Click(IDC_解析按钮));
        while (const std::optional<e2e::MessageBoxSeen> box = program_->WaitForMessageBox(60000)) {
            seen.push_back(box->title + L"|" + box->text);
            EXPECT_TRUE(program_->AnswerMessageBox(*box));
            if (box->title == L"解析完成" || box->title == L"解析失败") break;
        }
        EXPECT_TRUE(program_->Settle());
        return seen;
    }

    std::vector<bool> RadiosEnabled() const
    {
        std::vector<bool> enabled;
        for (int id : kRadios) enabled.push_back(program_->IsEnabled(id));
        return enabled;
    }

    // Presses 下载视频 with `radio` checked and `folder` as the video folder,
    // closes the download-started window, and gives the engine it started.
    HANDLE Download(int radio, const std::wstring& folder)
    {
        const size_t before = engines_->EnginesStarted();
        EXPECT_TRUE(program_->SetText(IDC_视频保存路径编辑框, folder));
        EXPECT_TRUE(program_->Click(radio));
        EXPECT_TRUE(program_->Settle());
        EXPECT_TRUE(program_->Click(IDC_下载视频按钮));
        const HWND window = program_->WaitForDownloadStartedWindow();
        EXPECT_NE(window, nullptr) << "no download-started window";
        if (window) {
            EXPECT_TRUE(program_->CloseDownloadStartedWindow(window));
        }
        const HANDLE engine = engines_->Engine(before);
        EXPECT_NE(engine, nullptr) << "no engine started";
        return engine;
    }

    // ffprobe's and the decoder's view of a file; an object with "error" when it could not be asked.
    json CheckMedia(const std::string& unixPath) const
    {
        const test_server::RawReply reply = RawExchange(mediaCheck_, "POST", "/check", unixPath);
        if (reply.status != 200) return {{"error", std::to_string(reply.status) + " " + reply.body}};
        return json::parse(reply.body, nullptr, false);
    }

    unsigned long long MediaFileSize(const std::string& name) const
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const std::wstring path = WideFromUtf8(BuildFilePath(media_ + "/" + name));
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
        return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    // The joined file holds the streams of the stream files `inputs` (in the
    // fake's media folder), as ffprobe sees them: codec, frame count and start
    // time alike; and it decodes without a word from the decoder.
    void ExpectJoinedFrom(const std::wstring& file, const std::vector<std::string>& inputs) const
    {
        SCOPED_TRACE(testing::PrintToString(inputs));
        std::vector<std::string> expected;
        for (const std::string& input : inputs) {
            const json probe = CheckMedia(media_ + "/" + input);
            ASSERT_EQ(probe.value("probe_status", -1), 0) << probe.dump();
            for (const std::string& line : StreamLines(probe.value("probe", ""))) expected.push_back(line);
        }
        ASSERT_EQ(expected.size(), inputs.size());
        const std::string path = UnixPath(file);
        ASSERT_FALSE(path.empty());
        const json joined = CheckMedia(path);
        EXPECT_EQ(joined.value("probe_status", -1), 0) << joined.dump();
        EXPECT_EQ(StreamLines(joined.value("probe", "")), expected) << joined.value("probe", "");
        EXPECT_EQ(joined.value("decode_status", -1), 0);
        EXPECT_EQ(joined.value("decode_errors", "?"), "");
    }

    int control_ = 0;
    int proxy_ = 0;
    int mediaCheck_ = 0;
    std::string media_;
    std::unique_ptr<RunDirectory> run_;
    std::unique_ptr<RunningProgram> program_;
    std::unique_ptr<EngineWatch> engines_;
};

TEST_F(EngineEndToEnd, ParseEnablesExactlyTheQualitiesOffered)
{
    const test_server::RawReply added = Control(
        "POST", "/_control/video", R"({"aid": 740007, "title": "720P60 test", "qualities": [74, 16]})");
    ASSERT_EQ(added.status, 200) << added.body;
    const std::string addedId = json::parse(added.body, nullptr, false).value("bvid", "");
    struct Case {
        std::wstring link;
        int aid;
        int guestMaxQuality;
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {kSingle, 170001, 32, {false, false, true, true}},  // a guest gets 480P at most
        // 720P offered as id 74 (720P60) only
        {L"https://www.bilibili.com/video/" + WideFromUtf8(addedId), 740007, 80, {false, true, false, true}},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string picture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aid);
        Post("/_control/settings", "{\"guest_max_quality\": " + std::to_string(c.guestMaxQuality) + "}");
        const size_t before = RequestCount();
        // No cover failure: the service answered with the picture's address.
        EXPECT_EQ(Parse(c.link), std::vector<std::wstring>{kParseDone});
        EXPECT_EQ(RadiosEnabled(), c.enabled);
        EXPECT_FALSE(run_->HasProbeFiles());
        const json requests = Requests(before);
        EXPECT_EQ(Count(requests, "/x/player/wbi/playurl"), 1u) << "one engine in information mode";
        // The program fetched the picture from that address, on 127.0.0.1.
        picture = PictureName(c.aid);
        EXPECT_EQ(Count(requests, "/bfs/archive/" + picture), 1u) << picture;
    }

    // 保存封面 writes the last picture under its name, as the fake serves it.
    const test_server::RawReply served = RawExchange(proxy_, "GET", "/bfs/archive/" + picture);
    ASSERT_EQ(served.status, 200);
    ASSERT_TRUE(CreateDirectoryW((*run_ / L"File").c_str(), nullptr));
    ASSERT_TRUE(program_->Click(IDC_保存封面按钮));
    ASSERT_TRUE(program_->Settle());
    std::string saved;
    EXPECT_TRUE(e2e::ReadFileBytes(*run_ / (L"File\\" + WideFromUtf8(picture)), saved));
    EXPECT_TRUE(saved == served.body) << saved.size() << " bytes saved, " << served.body.size() << " served";
}

TEST_F(EngineEndToEnd, DownloadWritesOneJoinedFileNamedFromTheTitleInTheChosenFolder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Parse(kSingle), std::vector<std::wstring>{kParseDone});
    const std::wstring folder = *run_ / L"视频 下载";
    const HANDLE engine = Download(IDC_单选框3, folder);
    EXPECT_EQ(e2e::WaitForExitCode(engine), 0u);
    const std::wstring name = kSingleTitle + L".mp4";
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{name}) << "temporary files are gone";
    ExpectJoinedFrom(folder + L"\\" + name, {"avc.m4s", "aac.m4s"});
}

TEST_F(EngineEndToEnd, MultiPartVideoEveryPartInItsOwnFolderAndARunAgainSkipsThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Parse(kParts), std::vector<std::wstring>{kParseDone});
    EXPECT_EQ(RadiosEnabled(), (std::vector<bool>{false, false, true, true}));
    const std::wstring folder = *run_ / L"File";
    EXPECT_EQ(e2e::WaitForExitCode(Download(IDC_单选框4, folder)), 0u);
    const std::wstring videoFolder = folder + L"\\分P测试视频";
    const std::vector<std::wstring> parts = {L"P01 第一集 开场.mp4", L"P02 第二集 中段.mp4",
                                             L"P03 第三集：结尾_.mp4"};
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{L"分P测试视频"});
    EXPECT_EQ(Listing(videoFolder), parts);
    ExpectJoinedFrom(videoFolder + L"\\" + parts[0], {"avc.m4s", "aac.m4s"});
    ExpectJoinedFrom(videoFolder + L"\\" + parts[2], {"short.m4s", "short-aac.m4s"});

    // The same download again finds every part there: nothing fetched, no copies.
    const size_t before = RequestCount();
    EXPECT_EQ(e2e::WaitForExitCode(Download(IDC_单选框4, folder)), 0u);
    EXPECT_EQ(Listing(videoFolder), parts);
    EXPECT_EQ(Count(Requests(before), "/x/player/wbi/playurl"), 0u);
}

TEST_F(EngineEndToEnd, AnInterruptedDownloadResumesFromItsPartialFiles)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Parse(kSingle), std::vector<std::wstring>{kParseDone});
    // Slow video servers, so the download is still under way when its console is closed.
    Post("/_control/fault", R"({"kind": "rate", "bytes_per_second": 60000, "stream": "video"})");
    const std::wstring folder = *run_ / L"File";
    const HANDLE first = Download(IDC_单选框3, folder);
    ASSERT_NE(first, nullptr);
    // Once the console's title shows some percent done, part of it is on disk.
    std::wstring text, title;
    EXPECT_TRUE(PumpUntil(
        [&] {
            ReadConsoleOf(GetProcessId(first), text, title);
            return _wtoi(title.c_str()) > 0 || WaitForSingleObject(first, 0) == WAIT_OBJECT_0;
        },
        60000, 50));
    ASSERT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the download ended first: " << e2e::AnsiFromWide(title);
    // Closing a console window ends its process as this does.
    ASSERT_TRUE(TerminateProcess(first, 1));
    ASSERT_EQ(e2e::WaitForExitCode(first, 10000), 1u);
    const std::wstring name = kSingleTitle + L".mp4";
    const std::vector<std::wstring> left = Listing(folder);
    EXPECT_TRUE(std::find(left.begin(), left.end(), name + L".video.part") != left.end());
    EXPECT_TRUE(std::find(left.begin(), left.end(), name) == left.end());

    // The same download again finishes it, asking only for what is missing.
    Post("/_control/faults/clear", "");
    const size_t before = RequestCount();
    EXPECT_EQ(e2e::WaitForExitCode(Download(IDC_单选框3, folder)), 0u);
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{name});
    ExpectJoinedFrom(folder + L"\\" + name, {"avc.m4s", "aac.m4s"});
    unsigned long long asked = 0;
    for (const json& request : Requests(before)) {
        // Wine's WinHTTP repeats the request's headers on a proxy's CONNECT: only the GETs ask for bytes.
        if (request.value("method", "") != "GET") continue;
        for (const json& header : request.value("headers", json::array())) {
            unsigned long long from = 0, to = 0;
            if (header.size() == 2 && header[0] == "Range" &&
                std::sscanf(header[1].get<std::string>().c_str(), "bytes=%llu-%llu", &from, &to) == 2)
                asked += to - from + 1;
        }
    }
    const unsigned long long whole = MediaFileSize("avc.m4s") + MediaFileSize("aac.m4s");
    EXPECT_GT(asked, 0u);
    EXPECT_LT(asked, whole) << "the second run fetched both streams whole";
}

TEST_F(EngineEndToEnd, ARefusalIsShownAsTheEnginesMessageAndExitCode)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Parse(kSingle), std::vector<std::wstring>{kParseDone});
    // Between the parse and the download the video became visible to its uploader only.
    Post("/_control/fault", R"({"kind": "code", "code": 62012, "endpoint": "view"})");
    const std::wstring folder = *run_ / L"File";
    const HANDLE engine = Download(IDC_单选框3, folder);
    ASSERT_NE(engine, nullptr);
    const DWORD id = GetProcessId(engine);
    std::wstring text, title;
    EXPECT_TRUE(PumpUntil(
        [&] {
            ReadConsoleOf(id, text, title);
            return text.find(L"10 秒后自动关闭") != std::wstring::npos;
        },
        60000, 50))
        << e2e::AnsiFromWide(text);
    EXPECT_NE(text.find(L"下载失败：视频仅 UP 主自己可见（代码 62012）"), std::wstring::npos)
        << e2e::AnsiFromWide(text);
    // A key closes the message at once; it waits for keys only after showing it.
    EXPECT_TRUE(PumpUntil(
        [&] {
            PressKeyIn(id);
            return WaitForSingleObject(engine, 0) == WAIT_OBJECT_0;
        },
        30000, 100));
    EXPECT_EQ(e2e::WaitForExitCode(engine), 3u) << "the site refused";
    EXPECT_TRUE(Listing(folder).empty());
}

}  // namespace
