// End-to-end tests: the real program in a throw-away run directory, driven from outside as a user would.
//
// Each test copies the program's test build (its cover service is this
// machine's local test server, on a port fixed at build time) and the
// stand-in engine into a run directory of its own under C:\, starts it, and
// works it through its windows: texts into the boxes, clicks, the message
// boxes and the download-started window answered as they come. What the
// program did is read back from the engine's records, the files in the run
// directory, the requests the server received and the screen. Run it
// through the server, on the port the program has built in:
//   python3 tests/http_server.py --http-port <port> --exec -- wine64 e2e_test.exe
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_driver.h"
#include "tests/support/pump_until.h"
#include "tests/support/test_server_client.h"
#include "ui/control_ids.h"
#include "video/probe.h"

namespace {

using e2e::MessageBoxSeen;
using e2e::RunDirectory;
using e2e::RunningProgram;

// Far below the probe's own bound for a hanging engine, far above a batch
// run under Wine: a missing or silent engine must end the probe when its
// batch ends, not when that bound runs out.
constexpr DWORD kEndsWithTheBatchMs = 10000;
static_assert(kEndsWithTheBatchMs * 4 < kProbeTimeoutMs);

const std::wstring kLink = L"https://www.bilibili.com/video/BV1xx411c7mD/?spm_id_from=333.1007";
const std::string kVideoId = "BV1xx411c7mD";

// The message boxes, as "title|text|icon" or "title|text|no icon".
const std::wstring kLinkFirst = L"错误|请先输入B站视频页面链接地址！|icon";
const std::wstring kCoverFailed = L"封面解析失败|抱歉！视频封面图片解析失败...|icon";
const std::wstring kParseFailed = L"解析失败|视频解析失败，请重试...|no icon";
const std::wstring kParseDone = L"解析完成|视频解析完成，请选择已解析的视频质量下载...|no icon";
const std::wstring kParseBeforeDownload = L"错误|请先进行视频解析，再开始下载！|icon";
const std::wstring kLinkBeforeSave = L"错误|请先输入B站视频页面链接进行视频解析！|icon";

std::wstring Seen(const MessageBoxSeen& box)
{
    return box.title + L"|" + box.text + (box.hasIcon ? L"|icon" : L"|no icon");
}

std::vector<std::wstring> Seen(const std::vector<MessageBoxSeen>& boxes)
{
    std::vector<std::wstring> seen;
    for (const MessageBoxSeen& box : boxes) seen.push_back(Seen(box));
    return seen;
}

constexpr int kRadios[] = {IDC_单选框1, IDC_单选框2, IDC_单选框3, IDC_单选框4};

// A PNG of one colour, which the preview box shows as that colour wherever
// it stretches it.
std::string SolidPng(int width, int height, COLORREF colour)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {GetRValue(colour), GetGValue(colour), GetBValue(colour)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    std::string out(pixels.size() + 4096, '\0');
    png_alloc_size_t size = out.size();
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

bool CloseColours(COLORREF a, COLORREF b)
{
    const auto within = [](int x, int y) { return x - y <= 8 && y - x <= 8; };
    return a != CLR_INVALID && b != CLR_INVALID && within(GetRValue(a), GetRValue(b)) &&
           within(GetGValue(a), GetGValue(b)) && within(GetBValue(a), GetBValue(b));
}

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    static void TearDownTestSuite() { WSACleanup(); }

    void SetUp() override
    {
        port_ = test_server::PortFromEnvironment("VANTREL_HTTP_PORT");
        ASSERT_EQ(port_, E2E_COVER_PORT)
            << "run through: python3 tests/http_server.py --http-port " << E2E_COVER_PORT << " --exec -- ...";
        ASSERT_TRUE(test_server::ResetServer(port_));
    }

    void TearDown() override
    {
        if (program_) {
            EXPECT_TRUE(program_->Close()) << "the program did not end by itself with exit code 0";
        }
        program_.reset();
        run_.reset();
    }

    // A run directory with the engine scripted as given (or no engine at
    // all), and the program started in it.
    void Start(const std::string& engineScript, bool withEngine = true, const std::wstring& nameTail = L"")
    {
        run_ = std::make_unique<RunDirectory>(e2e::BuildFilePath(E2E_PROGRAM),
                                              withEngine ? e2e::BuildFilePath(TEST_ENGINE) : L"", nameTail);
        ASSERT_TRUE(run_->Ready()) << "making " << run_->Path();
        ASSERT_TRUE(run_->WriteEngineScript(engineScript));
        program_ = std::make_unique<RunningProgram>(run_->Path());
        ASSERT_TRUE(program_->Started()) << "the program showed no main window";
    }

    std::string Service() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string CoverAddress(const std::string& name) const { return Service() + "/bfs/archive/" + name; }

    // The cover service's answer for `videoId`, naming the picture `name`;
    // the picture itself is served when given.
    void ScriptCover(const std::string& videoId, const std::string& name,
                     const std::optional<std::string>& picture = std::nullopt) const
    {
        ASSERT_TRUE(test_server::ScriptReply(
            port_, "/t.php?aid=" + videoId,
            test_server::Ok("{\"code\":0,\"title\":\"e2e\",\"url\":\"" + CoverAddress(name) + "\"}")));
        if (picture) {
            ASSERT_TRUE(test_server::ScriptReply(port_, "/bfs/archive/" + name, test_server::Ok(*picture)));
        }
    }

    // Presses 解析视频 and answers the parse's message boxes as they come,
    // until its last one: the cover failure is the only one followed by
    // another. Each box is task-modal, without an owner.
    std::vector<MessageBoxSeen> Parse()
    {
        std::vector<MessageBoxSeen> seen;
        EXPECT_TRUE(program_->Click(IDC_解析按钮));
        while (const std::optional<MessageBoxSeen> box = program_->WaitForMessageBox(30000)) {
            seen.push_back(*box);
            EXPECT_FALSE(program_->IsMainWindowEnabled()) << "not task-modal: " << Seen(*box);
            EXPECT_EQ(box->owner, nullptr) << Seen(*box);
            EXPECT_TRUE(program_->AnswerMessageBox(*box));
            if (Seen(*box) != kCoverFailed) break;
        }
        EXPECT_TRUE(program_->Settle());
        return seen;
    }

    // Nothing else is on the screen, and nothing comes: once everything
    // posted to the program has been handled, no message box and no
    // download-started window exists, and the main window takes input.
    void ExpectNothingShown() const
    {
        EXPECT_TRUE(program_->Settle());
        EXPECT_TRUE(program_->ShowsNothing())
            << (program_->MessageBoxes().empty() ? std::wstring(L"a window")
                                                 : Seen(program_->MessageBoxes().front()));
    }

    std::vector<bool> RadiosEnabled() const
    {
        std::vector<bool> enabled;
        for (int id : kRadios) enabled.push_back(program_->IsEnabled(id));
        return enabled;
    }

    // Presses 下载视频 with `radio` checked and closes the download-started
    // window; the engine's download-mode arguments, once it has recorded them.
    std::vector<std::string> Download(int radio)
    {
        run_->ForgetEngineRecords();
        EXPECT_TRUE(program_->Click(radio));
        EXPECT_TRUE(program_->Settle());
        for (int id : kRadios) EXPECT_EQ(program_->IsChecked(id), id == radio) << id;
        EXPECT_TRUE(program_->Click(IDC_下载视频按钮));
        const HWND window = program_->WaitForDownloadStartedWindow();
        EXPECT_NE(window, nullptr) << "no download-started window";
        if (!window) return {};
        EXPECT_FALSE(program_->IsMainWindowEnabled()) << "the download-started window is modal";
        // The engine runs on its own; its record is whole once it holds six lines.
        std::vector<std::string> arguments;
        PumpUntil([&] {
            arguments = run_->DownloadArguments().value_or(std::vector<std::string>{});
            return arguments.size() >= 6;
        });
        EXPECT_TRUE(program_->CloseDownloadStartedWindow(window));
        return arguments;
    }

    int port_ = 0;
    std::unique_ptr<RunDirectory> run_;
    std::unique_ptr<RunningProgram> program_;
};

// ---- Parse ----

TEST_F(EndToEnd, ParseShowsTheCoverAndEnablesTheQualitiesTheEngineFound)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=1080P\\r\\n480P\\r\\n"));
    const COLORREF red = RGB(200, 30, 40);
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(64, 36, red)));
    EXPECT_FALSE(CloseColours(program_->ScreenColourAtCentreOf(IDC_预览图片框), red))
        << "the test needs another start picture";

    ASSERT_TRUE(program_->SetLink(kLink));
    EXPECT_EQ(Seen(Parse()), std::vector<std::wstring>{kParseDone});

    EXPECT_EQ(RadiosEnabled(), (std::vector<bool>{true, false, true, false}));
    COLORREF shown = CLR_INVALID;
    EXPECT_TRUE(PumpUntil([&] {
        return CloseColours(shown = program_->ScreenColourAtCentreOf(IDC_预览图片框), red);
    })) << std::hex
        << shown;

    // The lookup for the id, then the picture at the address it gave.
    ASSERT_EQ(test_server::RequestCount(port_), 2);
    EXPECT_EQ(test_server::RecordedRequest(port_, 1).rfind("GET /t.php?aid=BV1xx411c7mD HTTP/1.1\r\n", 0),
              0u);
    EXPECT_EQ(test_server::RecordedRequest(port_, 2).rfind("GET /bfs/archive/e2e-cover.png HTTP/1.1\r\n", 0),
              0u);
    // The engine ran once, in information mode, in the run directory; its files are gone.
    EXPECT_EQ(run_->EngineCalls(), (std::vector<std::vector<std::string>>{{"-i", e2e::AnsiFromWide(kLink)}}));
    std::string cwd;
    EXPECT_TRUE(e2e::ReadFileBytes(*run_ / L"engine-cwd.txt", cwd));
    EXPECT_EQ(cwd, e2e::AnsiFromWide(run_->Path()));
    EXPECT_FALSE(run_->HasProbeFiles());
    EXPECT_TRUE(e2e::FolderEntries(*run_ / L"cmd").empty());
    ExpectNothingShown();
}

TEST_F(EndToEnd, PlaceholderLinkIsRefusedBeforeAnythingRuns)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=1080P"));
    EXPECT_EQ(Seen(Parse()), std::vector<std::wstring>{kLinkFirst});
    EXPECT_EQ(test_server::RequestCount(port_), 0);
    EXPECT_TRUE(run_->EngineCalls().empty());
    EXPECT_TRUE(e2e::FolderEntries(*run_ / L"cmd").empty());
    EXPECT_EQ(RadiosEnabled(), std::vector<bool>(4, false));
    ExpectNothingShown();
}

TEST_F(EndToEnd, CoverFailureIsReportedBeforeTheOutcome)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=720P"));
    ASSERT_TRUE(test_server::ScriptReply(port_, "/t.php?aid=" + kVideoId,
                                         test_server::Ok("{\"code\":-404,\"message\":\"none\"}")));
    ASSERT_TRUE(program_->SetLink(kLink));
    EXPECT_EQ(Seen(Parse()), (std::vector<std::wstring>{kCoverFailed, kParseDone}));
    EXPECT_EQ(RadiosEnabled(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(test_server::RequestCount(port_), 1) << "no picture to fetch";
    EXPECT_FALSE(run_->HasProbeFiles());
    ExpectNothingShown();
}

TEST_F(EndToEnd, RadiosAreEnabledExactlyByTheLabelsPrinted)
{
    struct Case {
        const char* print;  // the engine's output, in its script's escapes
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {"1080P60\\r\\n", {true, false, false, false}},
        {"1080p 720p 480p 360p", {false, false, false, false}},
        {"[480P][360P]", {false, false, true, true}},
        {"formats: 360P,720P,1080P,480P", {true, true, true, true}},
        {"no such video", {false, false, false, false}},
        {"\\xC7\\xE5\\xCE\\xFA 720P\\x00 1080P", {false, true, false, false}},  // GBK text, then a zero byte
    };
    ASSERT_NO_FATAL_FAILURE(Start(""));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
    ASSERT_TRUE(program_->SetLink(kLink));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.print);
        ASSERT_TRUE(run_->WriteEngineScript(std::string("print=") + c.print + "\n"));
        const bool any = c.enabled != std::vector<bool>(4, false);
        EXPECT_EQ(Seen(Parse()), std::vector<std::wstring>{any ? kParseDone : kParseFailed});
        EXPECT_EQ(RadiosEnabled(), c.enabled);
        EXPECT_FALSE(run_->HasProbeFiles());
    }
    ExpectNothingShown();
}

TEST_F(EndToEnd, MissingOrSilentEngineEndsTheProbeWhenItsBatchEnds)
{
    struct Case {
        const char* name;
        bool withEngine;
        const char* script;
    };
    const Case cases[] = {
        {"no engine", false, ""},
        {"an engine that prints nothing", true, "exit_code=0"},
        {"an engine that prints nothing and fails", true, "exit_code=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.script, c.withEngine));
        ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
        ASSERT_TRUE(program_->SetLink(kLink));
        const DWORD start = GetTickCount();
        ASSERT_TRUE(program_->Click(IDC_解析按钮));
        const std::optional<MessageBoxSeen> box = program_->WaitForMessageBox(kProbeTimeoutMs + 30000);
        const DWORD took = GetTickCount() - start;
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(Seen(*box), kParseFailed);
        EXPECT_LT(took, kEndsWithTheBatchMs) << "the probe waited for its bound";
        std::printf("    %s: the outcome showed %lu ms after the click\n", c.name, took);
        EXPECT_TRUE(program_->AnswerMessageBox(*box));
        EXPECT_EQ(RadiosEnabled(), std::vector<bool>(4, false));
        ExpectNothingShown();
        EXPECT_FALSE(run_->HasProbeFiles());
        EXPECT_TRUE(program_->Close());
        program_.reset();
        run_.reset();
    }
}

TEST_F(EndToEnd, SecondPressDuringAParseStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=720P\ndelay_ms=2500"));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
    ASSERT_TRUE(program_->SetLink(kLink));
    ASSERT_TRUE(program_->Click(IDC_解析按钮));
    // The engine is running: the parse waits for it, with the window live.
    ASSERT_TRUE(PumpUntil([&] { return !run_->EngineCalls().empty(); }));
    EXPECT_TRUE(program_->Settle(2000)) << "the window does not handle events during the probe";
    EXPECT_TRUE(program_->MessageBoxes().empty());
    EXPECT_FALSE(program_->IsEnabled(IDC_解析按钮)) << "解析视频 takes presses during a parse";
    program_->Click(IDC_解析按钮);  // whatever the button's state: the press must start nothing

    const std::optional<MessageBoxSeen> box = program_->WaitForMessageBox(30000);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(Seen(*box), kParseDone);
    EXPECT_TRUE(program_->AnswerMessageBox(*box));
    ExpectNothingShown();
    EXPECT_EQ(run_->EngineCalls().size(), 1u);
    EXPECT_EQ(test_server::RequestCount(port_), 2) << "one lookup, one picture";
    EXPECT_TRUE(program_->IsEnabled(IDC_解析按钮));
    EXPECT_FALSE(run_->HasProbeFiles());

    // And the next press parses again.
    EXPECT_EQ(Seen(Parse()), std::vector<std::wstring>{kParseDone});
    EXPECT_EQ(run_->EngineCalls().size(), 2u);
}

TEST_F(EndToEnd, QuoteInTheLinkRunsNoEngine)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=1080P"));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
    ASSERT_TRUE(program_->SetLink(L"https://www.bilibili.com/video/BV1xx411c7mD?x=\"&y=1"));
    EXPECT_EQ(Seen(Parse()), std::vector<std::wstring>{kParseFailed});
    EXPECT_TRUE(run_->EngineCalls().empty());
    EXPECT_TRUE(e2e::FolderEntries(*run_ / L"cmd").empty());
    EXPECT_EQ(RadiosEnabled(), std::vector<bool>(4, false));
}

// ---- Download ----

TEST_F(EndToEnd, DownloadStartsTheEngineForTheCheckedQuality)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=1080P 720P 480P 360P"));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
    ASSERT_TRUE(program_->SetLink(kLink));
    ASSERT_EQ(Seen(Parse()), std::vector<std::wstring>{kParseDone});

    const std::string link = e2e::AnsiFromWide(kLink);
    const std::string folder = e2e::AnsiFromWide(*run_ / L"File");
    const std::pair<int, const char*> qualities[] = {
        {IDC_单选框2, "64"}, {IDC_单选框1, "80"}, {IDC_单选框4, "16"}, {IDC_单选框3, "32"}};
    for (const auto& [radio, code] : qualities) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Download(radio), (std::vector<std::string>{"-f", code, "-o", folder, "-p", link}));
        std::string cwd;
        EXPECT_TRUE(e2e::ReadFileBytes(*run_ / L"engine-cwd.txt", cwd));
        EXPECT_EQ(cwd, e2e::AnsiFromWide(run_->Path()));
        ExpectNothingShown();
    }
    // The same press again starts another engine with the same line.
    EXPECT_EQ(Download(IDC_单选框3), (std::vector<std::string>{"-f", "32", "-o", folder, "-p", link}));

    // Without the engine nothing says so: the window shows all the same.
    ASSERT_TRUE(run_->RemoveEngine());
    run_->ForgetEngineRecords();
    ASSERT_TRUE(program_->Click(IDC_下载视频按钮));
    const HWND window = program_->WaitForDownloadStartedWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(program_->CloseDownloadStartedWindow(window));
    ExpectNothingShown();
    EXPECT_TRUE(run_->EngineCalls().empty());
}

TEST_F(EndToEnd, EngineReceivesTheFolderAndTheLinkExactly)
{
    struct Case {
        const char* name;
        std::wstring runDirTail;
        std::wstring link;
        std::wstring folder;  // empty: the default folder
    };
    const Case cases[] = {
        {"video folder at a drive root", L"", kLink, L"C:\\"},
        {"percent signs in the link", L"",
         L"https://www.bilibili.com/video/BV1xx411c7mD?a=%41%&b=%%&c=%PATH%", L""},
        {"link ending in a backslash", L"", L"https://www.bilibili.com/video/BV1xx411c7mD/\\", L"C:\\"},
        {"percent sign in the run directory", L"-100%", kLink, L""},
        // PATH exists: the command interpreter would expand it in a path it is given.
        {"a variable's name between percent signs in the run directory", L"-acc%PATH%run", kLink, L""},
        {"backslashes before the closing quotes", L"", L"https://www.bilibili.com/video/BV1xx411c7mD?p=\\\\",
         L"C:\\vantrel e2e\\\\"},
        {"GBK folder ending in a character whose second byte is 0x5C", L"", kLink, L"C:\\视频\\淺"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start("print=1080P", true, c.runDirTail));
        ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
        ASSERT_TRUE(program_->SetLink(c.link));
        const std::vector<std::wstring> seen = Seen(Parse());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), kParseDone);
        const std::string link = e2e::AnsiFromWide(c.link);
        EXPECT_EQ(run_->EngineCalls(), (std::vector<std::vector<std::string>>{{"-i", link}}));
        std::string cwd;
        EXPECT_TRUE(e2e::ReadFileBytes(*run_ / L"engine-cwd.txt", cwd));
        EXPECT_EQ(cwd, e2e::AnsiFromWide(run_->Path()));

        const std::wstring folder = c.folder.empty() ? *run_ / L"File" : c.folder;
        if (!c.folder.empty()) {
            ASSERT_TRUE(program_->SetText(IDC_视频保存路径编辑框, c.folder));
        }
        EXPECT_EQ(Download(IDC_单选框1),
                  (std::vector<std::string>{"-f", "80", "-o", e2e::AnsiFromWide(folder), "-p", link}));
        ExpectNothingShown();
        EXPECT_TRUE(program_->Close());
        program_.reset();
        run_.reset();
    }
}

TEST_F(EndToEnd, QuoteInTheFolderStartsNothingAndShowsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=720P"));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
    ASSERT_TRUE(program_->SetLink(kLink));
    ASSERT_EQ(Seen(Parse()), std::vector<std::wstring>{kParseDone});
    ASSERT_TRUE(program_->Click(IDC_单选框2));
    ASSERT_TRUE(program_->SetText(IDC_视频保存路径编辑框, L"C:\\My \"Videos\""));
    run_->ForgetEngineRecords();

    const int started = program_->ProcessesStarted();
    ASSERT_TRUE(program_->Click(IDC_下载视频按钮));
    ExpectNothingShown();
    EXPECT_EQ(program_->ProcessesStarted(), started) << "an engine was started";
    EXPECT_TRUE(program_->IsChecked(IDC_单选框2));
}

TEST_F(EndToEnd, DownloadBeforeAnyParseAsksForOne)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=1080P"));
    ASSERT_TRUE(program_->SetLink(kLink));
    ASSERT_TRUE(program_->Click(IDC_下载视频按钮));
    const std::optional<MessageBoxSeen> box = program_->WaitForMessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(Seen(*box), kParseBeforeDownload);
    EXPECT_EQ(box->owner, program_->MainWindow()) << "owned by the main window";
    EXPECT_FALSE(program_->IsMainWindowEnabled());
    EXPECT_EQ(program_->DownloadStartedWindow(), nullptr);
    EXPECT_TRUE(program_->AnswerMessageBox(*box));
    ExpectNothingShown();
    EXPECT_EQ(program_->ProcessesStarted(), 0) << "an engine was started";
}

// ---- Save cover ----

TEST_F(EndToEnd, SaveCoverWritesTheShownPictureUnderTheNameFromTheReply)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=480P"));
    const COLORREF green = RGB(20, 160, 60);
    std::string picture = SolidPng(96, 54, green);
    const char tail[] = "\0\x80\xFF trailing bytes";  // saved as they came, not as decoded
    picture.append(tail, sizeof tail - 1);
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "i0-e2e_cover.jpg", picture));
    ASSERT_TRUE(program_->SetLink(kLink));
    ASSERT_EQ(Seen(Parse()), std::vector<std::wstring>{kParseDone});
    COLORREF shown = CLR_INVALID;
    EXPECT_TRUE(PumpUntil([&] {
        return CloseColours(shown = program_->ScreenColourAtCentreOf(IDC_预览图片框), green);
    })) << std::hex
        << shown;

    const std::wstring folder = *run_ / L"File";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(e2e::WriteFileBytes(folder + L"\\i0-e2e_cover.jpg", "an older file of that name"));
    ASSERT_TRUE(program_->Click(IDC_保存封面按钮));
    ExpectNothingShown();
    std::string saved;
    EXPECT_TRUE(e2e::ReadFileBytes(folder + L"\\i0-e2e_cover.jpg", saved));
    EXPECT_TRUE(saved == picture) << saved.size() << " bytes saved, " << picture.size() << " served";
    EXPECT_EQ(e2e::FolderEntries(folder), std::vector<std::wstring>{L"i0-e2e_cover.jpg"});

    // Into another folder, after the link was edited: the last parse's picture and name.
    ASSERT_TRUE(program_->SetText(IDC_封面保存路径编辑框, L"C:\\"));
    ASSERT_TRUE(program_->SetLink(L"https://www.bilibili.com/video/BV1yy411c7mD"));
    ASSERT_TRUE(program_->Click(IDC_保存封面按钮));
    ExpectNothingShown();
    EXPECT_TRUE(e2e::ReadFileBytes(L"C:\\i0-e2e_cover.jpg", saved));
    DeleteFileW(L"C:\\i0-e2e_cover.jpg");
    EXPECT_TRUE(saved == picture);
}

TEST_F(EndToEnd, SaveCoverRefusesWithoutALinkOrAParse)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=480P"));
    const std::wstring folder = *run_ / L"File";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    // The placeholder in the link box.
    ASSERT_TRUE(program_->Click(IDC_保存封面按钮));
    const std::optional<MessageBoxSeen> box = program_->WaitForMessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(Seen(*box), kLinkBeforeSave);
    EXPECT_EQ(box->owner, nullptr);
    EXPECT_FALSE(program_->IsMainWindowEnabled());
    EXPECT_TRUE(program_->AnswerMessageBox(*box));
    ExpectNothingShown();

    // A link, but no parse yet: no name to save under, and nothing said.
    ASSERT_TRUE(program_->SetLink(kLink));
    ASSERT_TRUE(program_->Click(IDC_保存封面按钮));
    ExpectNothingShown();
    EXPECT_TRUE(e2e::FolderEntries(folder).empty());
}

TEST_F(EndToEnd, SaveCoverWritesNothingUnderANameThatIsNotABareFileName)
{
    // Names that would leave the folder, and names Windows would quietly
    // change (a trailing dot or space is dropped). Device names (CON,
    // nul.png, COM1 ...) are refused too, but a write to one leaves no file
    // to look for; the name check's own tests hold those.
    const char* names[] = {"../e2e-escape.png", "..\\e2e-escape.png", "e2e-dot.png.", "e2e-space.png "};
    ASSERT_NO_FATAL_FAILURE(Start("print=720P"));
    const std::wstring folder = *run_ / L"File";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(program_->SetLink(kLink));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, name));
        const std::vector<std::wstring> seen = Seen(Parse());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), kParseDone);
        ASSERT_TRUE(program_->Click(IDC_保存封面按钮));
        ExpectNothingShown();
        EXPECT_TRUE(e2e::FolderEntries(folder).empty());
        EXPECT_FALSE(e2e::FileExists(*run_ / L"e2e-escape.png"));
    }
}

// ---- Bytes as the system's code page reads them ----

// Run in both test prefixes, code page 936 and 1252 (e2e_test_cp1252 runs
// only these): the same texts are other bytes there, and the same bytes
// other characters.
class EndToEndCodePage : public EndToEnd {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetACP() == 936 || GetACP() == 1252) << "code page " << GetACP();
        EndToEnd::SetUp();
    }
};

// "é" is 0xE9 in 1252: the backslash after it is one of its own, doubled
// before the closing quote, or the engine would take the quote for part of
// the folder and the rest of the line with it. In 936 the same folder is
// "\xA8\xA6\\".
TEST_F(EndToEndCodePage, FolderEndingInABackslashAfterAnAccentReachesTheEngineExactly)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=1080P"));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
    const std::wstring link = L"https://www.bilibili.com/video/BV1xx411c7mD?t=a b";
    ASSERT_TRUE(program_->SetLink(link));
    const std::vector<std::wstring> seen = Seen(Parse());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), kParseDone);
    EXPECT_EQ(run_->EngineCalls(), (std::vector<std::vector<std::string>>{{"-i", e2e::AnsiFromWide(link)}}));

    for (const std::wstring folder : {L"C:\\Users\\José\\", L"C:\\Users\\José\\\\"}) {
        ASSERT_TRUE(program_->SetText(IDC_视频保存路径编辑框, folder));
        EXPECT_EQ(Download(IDC_单选框1),
                  (std::vector<std::string>{"-f", "80", "-o", e2e::AnsiFromWide(folder), "-p",
                                            e2e::AnsiFromWide(link)}));
        ExpectNothingShown();
    }
}

// The command interpreter reads the batch file in the OEM code page: beside
// ANSI 1252 that is 437 (850 on Windows), where "é" is another byte and "“"
// no character at all (a best fit would make it a quote, and the "&" behind
// it would then end the engine's command). In 936 both code pages are one.
TEST_F(EndToEndCodePage, BatchFileIsWrittenAsTheCommandInterpreterReadsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start("print=480P", true, L"-José"));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, "e2e-cover.png", SolidPng(8, 8, RGB(0, 0, 255))));
    const std::wstring link = L"https://www.bilibili.com/video/BV1xx411c7mD?t=é";
    ASSERT_TRUE(program_->SetLink(link));
    std::vector<std::wstring> seen = Seen(Parse());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), kParseDone);
    EXPECT_EQ(run_->EngineCalls(), (std::vector<std::vector<std::string>>{{"-i", e2e::AnsiFromWide(link)}}));
    std::string cwd;
    EXPECT_TRUE(e2e::ReadFileBytes(*run_ / L"engine-cwd.txt", cwd));
    EXPECT_EQ(cwd, e2e::AnsiFromWide(run_->Path()));

    const std::wstring quoted = L"https://www.bilibili.com/video/BV1xx411c7mD?t=“&echo>injected.txt&“";
    run_->ForgetEngineRecords();
    ASSERT_TRUE(program_->SetLink(quoted));
    seen = Seen(Parse());
    ASSERT_FALSE(seen.empty());
    if (GetACP() == 1252) {
        EXPECT_EQ(seen.back(), kParseFailed);
        EXPECT_TRUE(run_->EngineCalls().empty());
    } else {
        EXPECT_EQ(seen.back(), kParseDone);
        EXPECT_EQ(run_->EngineCalls(),
                  (std::vector<std::vector<std::string>>{{"-i", e2e::AnsiFromWide(quoted)}}));
    }
    EXPECT_FALSE(e2e::FileExists(*run_ / L"injected.txt"));
    EXPECT_TRUE(e2e::FolderEntries(*run_ / L"cmd").empty());
}

// 0x95 0x5C is one character in 936; in 1252 it is a bullet and a
// backslash, and the cover would land in a folder "•" inside the cover
// folder. Windows reads the name by the system's code page, and so must the
// check.
TEST_F(EndToEndCodePage, CoverNameIsCheckedAsWindowsReadsIt)
{
    const std::string name = "\x95\\cover.jpg";  // 0x95 0x5C, then "cover.jpg"
    ASSERT_NO_FATAL_FAILURE(Start("print=720P"));
    const std::wstring folder = *run_ / L"File";
    const std::wstring bullet = L"\u2022";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\" + bullet).c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(ScriptCover(kVideoId, name, SolidPng(8, 8, RGB(0, 0, 255))));
    ASSERT_TRUE(program_->SetLink(kLink));
    const std::vector<std::wstring> seen = Seen(Parse());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), kParseDone);

    ASSERT_TRUE(program_->Click(IDC_保存封面按钮));
    ExpectNothingShown();
    EXPECT_TRUE(e2e::FolderEntries(folder + L"\\" + bullet).empty());
    std::vector<std::wstring> expected{bullet};
    if (GetACP() == 936) {
        wchar_t wide[16] = {};
        ASSERT_GT(MultiByteToWideChar(936, 0, name.data(), static_cast<int>(name.size()), wide, 16), 0);
        expected.push_back(wide);
    }
    std::vector<std::wstring> entries = e2e::FolderEntries(folder);
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
}

}  // namespace
