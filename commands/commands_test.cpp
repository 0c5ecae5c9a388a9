// Every branch of the parse, download and save-cover commands, natively: a fake main window, and fakes of the
// seams through which the commands reach files, processes and the network.
#include "commands/commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/last_parse.h"
#include "platform/ansi_code_page.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/run_directory.h"
#include "settings/cover_service.h"
#include "video/cover.h"
#include "video/cover_lookup.h"
#include "video/engine_command.h"
#include "video/probe.h"

namespace {

// What the commands did through the view and the seams, in order, one line
// per step; and what the seams answer.
struct World {
    // Each seam and each FakeView method that acts appends one line here, and the tests compare
    // the whole vector, so both the order of steps and their count are checked.
    std::vector<std::string> log;
    std::string reply;  // the cover service's body; empty: the request failed
    ByteBlock picture;  // what the picture fetch gives
    std::string probeText;
    // Runs inside ProbeQualities before it answers. It stands for the events the probe's waits
    // dispatch, so a test can press a button again or close the window mid-parse.
    std::function<void()> duringProbe;
    // What StartProcess answers. When it is false, the download test expects the download-started
    // window anyway.
    bool startSucceeds = true;
    // Bytes written by WriteWholeFile, keyed by path. A second write to the same path replaces the
    // first, which the empty-picture check relies on.
    std::map<std::string, ByteBlock> files;
    unsigned codePage = 936;  // the system's ANSI code page
};
// One shared state for the free seam functions and FakeView alike. SetUp resets it for each test,
// and the table-driven tests also reset it for each case, so nothing leaks between runs.
World world;

// Joins with one space; for example, Line("fetch", "u") gives "fetch u".
std::string Line(std::string_view what, std::string_view detail)
{
    return std::string(what) + " " + std::string(detail);
}

}  // namespace

// ---- The seams ----

const char CoverServiceAddress[] = "http://cover.test:8080";

// The run directory contains a space, so the expected command lines show the quotes the download
// command puts around paths.
std::string RunDirectoryAnsi() { return "C:\\Vantrel 2"; }

// Tests switch world.codePage to 1252 or 936 to change how multibyte folders and names are split
// into characters.
CodePage AnsiCodePage() { return KnownCodePage(world.codePage); }

// Hands back world.reply unchanged and derives the cover address with the program's own
// CoverUrlFromReply. That way an error or empty reply gives exactly the address the parse itself
// would see.
void LookUpCover(std::string_view serviceAddress, std::string_view videoId, std::string& reply,
                 std::string& coverUrl)
{
    world.log.push_back(Line("lookup", std::string(serviceAddress) + " " + std::string(videoId)));
    reply = world.reply;
    coverUrl = CoverUrlFromReply(reply);
}

ByteBlock FetchCoverPicture(std::string_view coverUrl)
{
    world.log.push_back(Line("fetch", coverUrl));
    return world.picture;
}

// The third argument is ignored; only the run directory and the link are logged.
std::string ProbeQualities(std::string_view runDir, std::string_view link, std::uint32_t)
{
    world.log.push_back(Line("probe", std::string(runDir) + " " + std::string(link)));
    if (world.duringProbe) world.duringProbe();
    return world.probeText;
}

// Logged every time, so a parse that fails on the cover shows the removal twice.
void RemoveProbeFiles(std::string_view runDir) { world.log.push_back(Line("remove probe files", runDir)); }

bool StartProcess(std::string_view commandLine)
{
    world.log.push_back(Line("start", commandLine));
    return world.startSucceeds;
}

// Always reports success and keeps the bytes, so a test can read back exactly what was written.
bool WriteWholeFile(std::string_view path, const ByteBlock& bytes)
{
    world.log.push_back(Line("write", path));
    world.files[std::string(path)] = bytes;
    return true;
}

namespace {

// ---- The fake main window ----

std::string BoxLine(MessageOwner owner, std::string_view text, std::string_view title, MessageIcon icon)
{
    return "box " + std::string(title) + "|" + std::string(text) +
           (icon == MessageIcon::Warning ? "|warning" : "|no icon") +
           (owner == MessageOwner::MainWindow ? "|owned" : "|no owner");
}

class FakeView : public CommandView {
public:
    std::string link = "https://www.bilibili.com/video/BV1xx411c7mD/?p=1";
    bool linkIsPlaceholder = false;
    std::string videoFolder = "C:\\Vantrel 2\\File";
    std::string coverFolder = "C:\\Vantrel 2\\File";
    // Both rows are indexed in kQualities order, one flag per quality.
    QualitiesFound checked{};
    QualitiesFound offered{};
    ByteBlock preview = {0xFF, 0xD8, 0x01};
    bool closing = false;
    // Each SetParsing call, in order. Every command path tested here expects exactly {true,
    // false}: set once, cleared once.
    std::vector<bool> parsingChanges;
    // Cleared only if a box appears after parsing was last set to false. It stays true while no
    // SetParsing call has been made yet.
    bool parsingAtEveryBox = true;
    // Runs while a box is up, as the box's modal loop dispatches events.
    std::function<void()> duringBox;

    std::string Link() const override { return link; }
    bool LinkIsPlaceholder() const override { return linkIsPlaceholder; }
    std::string VideoFolder() const override { return videoFolder; }
    std::string CoverFolder() const override { return coverFolder; }
    bool IsQualityChecked(const Quality& quality) const override { return checked[Row(quality)]; }
    bool IsQualityOffered(const Quality& quality) const override { return offered[Row(quality)]; }
    void OfferQualities(const QualitiesFound& found) override
    {
        offered = found;
        world.log.push_back("offer " + Flags(found));
    }
    ByteBlock PreviewPicture() const override { return preview; }
    void SetPreviewPicture(const ByteBlock& picture) override
    {
        preview = picture;
        world.log.push_back("preview " + std::to_string(picture.size()) + " bytes");
    }
    void ShowMessage(MessageOwner owner, std::string_view text, std::string_view title,
                     MessageIcon icon) override
    {
        world.log.push_back(BoxLine(owner, text, title, icon));
        // A box shown after the busy state ended would mean the parse released the button before
        // its message. This flag catches that.
        if (!parsingChanges.empty() && !parsingChanges.back()) parsingAtEveryBox = false;
        // Stands for the box's modal loop dispatching events, so a press can arrive while the
        // message is up.
        if (duringBox) duringBox();
    }
    void ShowDownloadStarted() override { world.log.push_back("download-started window"); }
    void SetParsing(bool parsing) override { parsingChanges.push_back(parsing); }
    bool IsClosing() const override { return closing; }

    // One character per flag in table order; for example, {true, true, false, false} gives "1100".
    static std::string Flags(const QualitiesFound& flags)
    {
        std::string text;
        for (bool flag : flags) text += flag ? '1' : '0';
        return text;
    }

private:
    // The row is a pointer difference from kQualities.data(). The Quality passed must therefore be
    // an element of kQualities itself, not a copy.
    static size_t Row(const Quality& quality) { return static_cast<size_t>(&quality - kQualities.data()); }
};

const char kBoxLinkFirst[] = "box 错误|请先输入B站视频页面链接地址！|warning|no owner";
const char kBoxCoverFailed[] = "box 封面解析失败|抱歉！视频封面图片解析失败...|warning|no owner";
const char kBoxParseFailed[] = "box 解析失败|视频解析失败，请重试...|no icon|no owner";
const char kBoxParseDone[] = "box 解析完成|视频解析完成，请选择已解析的视频质量下载...|no icon|no owner";
const char kBoxParseBeforeDownload[] = "box 错误|请先进行视频解析，再开始下载！|warning|owned";
const char kBoxLinkBeforeSave[] = "box 错误|请先输入B站视频页面链接进行视频解析！|warning|no owner";

// The id BV1xx411c7mD is the one the parse takes from the default link of FakeView.
const char kLookUp[] = "lookup http://cover.test:8080 BV1xx411c7mD";
const char kProbe[] = "probe C:\\Vantrel 2 https://www.bilibili.com/video/BV1xx411c7mD/?p=1";
const char kRemove[] = "remove probe files C:\\Vantrel 2";
const char kCoverReply[] = R"({"code":0,"url":"http://i0.test/bfs/archive/x.jpg"})";

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals VideoId, CoverReply and CoverUrl start as "earlier", so a test can tell
        // whether a command overwrote them.
        world = World{};
        VideoId = CoverReply = CoverUrl = "earlier";
    }
    using Log = std::vector<std::string>;
    FakeView view;
};

// ---- Parse ----

TEST_F(CommandsTest, ParseRefusesThePlaceholderAndChangesNothing)
{
    view.linkIsPlaceholder = true;
    const ByteBlock before = view.preview;
    OnParse(view);
    EXPECT_EQ(world.log, Log{kBoxLinkFirst});
    EXPECT_EQ(VideoId, "earlier");
    EXPECT_EQ(CoverReply, "earlier");
    EXPECT_EQ(CoverUrl, "earlier");
    EXPECT_EQ(view.preview, before);
    // The busy state is set and cleared even when the placeholder refuses the parse at once.
    EXPECT_EQ(view.parsingChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(view.parsingAtEveryBox);
}

TEST_F(CommandsTest, ParseOutcomesFollowTheCoverAndTheQualitiesFound)
{
    struct Case {
        const char* name;
        std::string reply;
        std::string probeText;
        ByteBlock picture;
        const char* offered;
        Log log;
    };
    const ByteBlock cover = {0x89, 'P', 'N', 'G'};
    // Each case's offered string follows from its probe text by table rows: "1080P\r\n720P\r\n"
    // gives "1100", and the lowercase "1080p" is expected to match no row.
    const Case cases[] = {
        {"cover and qualities",
         kCoverReply,
         "1080P\r\n720P\r\n",
         cover,
         "1100",
         {kLookUp, kProbe, "offer 1100", "fetch http://i0.test/bfs/archive/x.jpg", "preview 4 bytes",
          kBoxParseDone, kRemove}},
        {"cover but no quality",
         kCoverReply,
         "1080p",
         cover,
         "0000",
         {kLookUp, kProbe, "offer 0000", "fetch http://i0.test/bfs/archive/x.jpg", "preview 4 bytes",
          kBoxParseFailed, kRemove}},
        // An empty fetch empties the box and says nothing.
        {"cover address but no picture",
         kCoverReply,
         "360P",
         {},
         "0001",
         {kLookUp, kProbe, "offer 0001", "fetch http://i0.test/bfs/archive/x.jpg", "preview 0 bytes",
          kBoxParseDone, kRemove}},
        // The cover failure comes first and removes the probe files once more.
        {"no cover address",
         R"({"code":-404,"message":"none"})",
         "480P",
         cover,
         "0010",
         {kLookUp, kProbe, "offer 0010", kBoxCoverFailed, kRemove, kBoxParseDone, kRemove}},
        {"service unreachable, no quality",
         "",
         "",
         cover,
         "0000",
         {kLookUp, kProbe, "offer 0000", kBoxCoverFailed, kRemove, kBoxParseFailed, kRemove}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // World and view are both rebuilt per case. The preview starts as {1, 2, 3}, so a picture
        // left untouched is recognisable.
        world = World{};
        world.reply = c.reply;
        world.probeText = c.probeText;
        world.picture = c.picture;
        view = FakeView{};
        view.preview = {1, 2, 3};
        OnParse(view);
        EXPECT_EQ(world.log, c.log);
        EXPECT_EQ(FakeView::Flags(view.offered), c.offered);
        EXPECT_EQ(VideoId, "BV1xx411c7mD");
        EXPECT_EQ(CoverReply, c.reply);
        EXPECT_EQ(CoverUrl, CoverUrlFromReply(c.reply));
        // An empty cover address means no fetch is made, so the earlier preview must survive.
        if (CoverUrl.empty()) {
            EXPECT_EQ(view.preview, (ByteBlock{1, 2, 3})) << "the earlier picture stays";
        } else {
            EXPECT_EQ(view.preview, c.picture);
        }
        EXPECT_EQ(view.parsingChanges, (std::vector<bool>{true, false}));
        EXPECT_TRUE(view.parsingAtEveryBox);
    }
}

// A link without a BV id still runs the whole parse. The lookup goes out with the bare "BV", and
// the probe files are still removed last.
TEST_F(CommandsTest, ParseOfALinkWithoutAnIdAsksForBV)
{
    view.link = "https://b23.tv/abc";
    world.probeText = "720P";
    OnParse(view);
    ASSERT_FALSE(world.log.empty());
    EXPECT_EQ(world.log.front(), "lookup http://cover.test:8080 BV");
    EXPECT_EQ(VideoId, "BV");
    EXPECT_EQ(world.log.back(), kRemove);
}

TEST_F(CommandsTest, PressesDuringAParseStartNothing)
{
    world.reply = kCoverReply;
    world.probeText = "720P";
    int pressesDuringProbe = 0, pressesDuringBoxes = 0;
    // The nested press during the probe must log nothing, since the expected log holds just one
    // parse sequence.
    world.duringProbe = [&] {
        ++pressesDuringProbe;
        OnParse(view);
    };
    view.duringBox = [&] {
        ++pressesDuringBoxes;
        // Cleared before pressing, so the nested parse's own boxes, if any, cannot recurse again.
        view.duringBox = nullptr;
        OnParse(view);
    };
    OnParse(view);
    EXPECT_EQ(pressesDuringProbe, 1);
    EXPECT_EQ(pressesDuringBoxes, 1);
    // "720P" alone lights the second row, giving "0100". World.picture is left empty, hence
    // "preview 0 bytes".
    EXPECT_EQ(world.log, (Log{kLookUp, kProbe, "offer 0100", "fetch http://i0.test/bfs/archive/x.jpg",
                              "preview 0 bytes", kBoxParseDone, kRemove}));
    EXPECT_EQ(view.parsingChanges, (std::vector<bool>{true, false}));

    // Once it has ended, the next press parses again.
    world.log.clear();
    world.duringProbe = nullptr;
    OnParse(view);
    // Seven lines is the full sequence, so after the first parse ends, a plain press parses again.
    EXPECT_EQ(world.log.size(), 7u);
}

TEST_F(CommandsTest, ParseEndsSilentlyWhenTheWindowClosedDuringTheProbe)
{
    world.reply = kCoverReply;
    world.probeText = "1080P";
    world.duringProbe = [&] { view.closing = true; };
    view.offered = {true, false, false, false};
    OnParse(view);
    // After a close during the probe, only the cleanup follows: no offer, no fetch and no box.
    EXPECT_EQ(world.log, (Log{kLookUp, kProbe, kRemove}));
    EXPECT_EQ(FakeView::Flags(view.offered), "1000") << "the quality row is left alone";
    EXPECT_EQ(view.parsingChanges, (std::vector<bool>{true, false}));
}

// ---- Download ----

TEST_F(CommandsTest, DownloadBeforeAnyParseAsksForOneInABoxOwnedByTheWindow)
{
    // Offered rows are not checked rows; with nothing checked, the box asks for a parse first.
    view.offered = {true, true, true, true};  // offered is not chosen
    OnDownload(view);
    EXPECT_EQ(world.log, Log{kBoxParseBeforeDownload});
}

TEST_F(CommandsTest, DownloadStartsTheEngineForTheFirstCheckedQualityThenShowsTheWindow)
{
    struct Case {
        QualitiesFound checked;
        const char* code;
    };
    // The codes 80, 64, 32 and 16 belong to the rows in table order. With two rows checked, the
    // earlier row wins.
    const Case cases[] = {
        {{false, true, false, false}, "64"},
        {{false, false, true, false}, "32"},
        {{false, false, false, true}, "16"},
        {{true, false, true, false}, "80"},  // the table's order decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        world = World{};
        view.checked = c.checked;
        view.offered = {true, true, true, true};
        OnDownload(view);
        const std::string line =
            "\"C:\\Vantrel 2\\Cmd_Core.dll\" -f " + std::string(c.code) +
            " -o \"C:\\Vantrel 2\\File\" -p \"https://www.bilibili.com/video/BV1xx411c7mD/?p=1\"";
        EXPECT_EQ(world.log, (Log{"start " + line, "download-started window"}));
    }
}

TEST_F(CommandsTest, DownloadShowsTheWindowEvenWhenTheEngineDoesNotStart)
{
    view.checked = {true, false, false, false};
    // A failed start is not reported; the window still follows the start line.
    world.startSucceeds = false;
    OnDownload(view);
    ASSERT_EQ(world.log.size(), 2u);
    EXPECT_EQ(world.log[1], "download-started window");
}

TEST_F(CommandsTest, DownloadWithAQuoteInTheLinkOrFolderDoesNothing)
{
    view.checked = {false, true, false, false};
    for (const auto& [link, folder] :
         {std::pair{"https://x/BV1?a=\"", "C:\\File"}, std::pair{"https://x/BV1", "C:\\My \"V\""}}) {
        SCOPED_TRACE(std::string(link) + " | " + folder);
        world = World{};
        view.link = link;
        view.videoFolder = folder;
        OnDownload(view);
        // A quote in either the link or the folder stops the command before anything is logged,
        // including any box.
        EXPECT_TRUE(world.log.empty());
    }
}

TEST_F(CommandsTest, DownloadLineFollowsTheSystemsCodePage)
{
    view.checked = {false, false, true, false};
    // 0xE9 0x5C: "é\" on code page 1252, one character on 936.
    view.videoFolder = "C:\\Jos\xE9\\";
    view.link = "https://x/BV1";
    const std::string head = "\"C:\\Vantrel 2\\Cmd_Core.dll\" -f 32 -o \"C:\\Jos\xE9\\";
    const char* const tail = "\" -p \"https://x/BV1\"";
    world.codePage = 1252;
    OnDownload(view);
    // On 1252 the folder really ends in a backslash. It is doubled before the closing quote so
    // that it cannot escape the quote.
    EXPECT_EQ(world.log, (Log{"start " + head + "\\" + tail, "download-started window"}));

    world = World{};
    world.codePage = 936;
    OnDownload(view);
    // On 936 the last two bytes form one character, so nothing is doubled.
    EXPECT_EQ(world.log, (Log{"start " + head + tail, "download-started window"}));

    world = World{};
    view.videoFolder = "C:\\\xBE";  // ends in half a character on 936
    OnDownload(view);
    // A folder ending in a lone lead byte is refused, again without a box.
    EXPECT_TRUE(world.log.empty());
}

// ---- Save cover ----

TEST_F(CommandsTest, SaveCoverRefusesThePlaceholderEvenAfterAParse)
{
    view.linkIsPlaceholder = true;
    CoverReply = kCoverReply;
    OnSaveCover(view);
    EXPECT_EQ(world.log, Log{kBoxLinkBeforeSave});
}

TEST_F(CommandsTest, SaveCoverWritesThePreviewsBytesUnderTheRepliedNameInTheFolderAsItIs)
{
    CoverReply = kCoverReply;
    view.link = "edited after the parse";
    // The bytes include a zero, CR LF and 0x1A, so any text-mode or string-length handling would
    // show up as a mismatch.
    view.preview = {0xFF, 0xD8, 0x00, 0x0D, 0x0A, 0x1A};
    view.coverFolder = " C:\\covers ";  // not trimmed, not tested
    OnSaveCover(view);
    // The file name x.jpg is the last segment of the replied address. The folder keeps its spaces,
    // and the edited link plays no part.
    EXPECT_EQ(world.log, Log{"write  C:\\covers \\x.jpg"});
    EXPECT_EQ(world.files[" C:\\covers \\x.jpg"], view.preview);

    view.preview = {};
    OnSaveCover(view);
    // Saving an empty preview overwrites the earlier file with nothing.
    EXPECT_TRUE(world.files[" C:\\covers \\x.jpg"].empty()) << "an empty picture gives an empty file";
}

TEST_F(CommandsTest, SaveCoverWritesNothingAndSaysNothingForNamesThatAreNoPlainFile)
{
    // Each reply gives a name that is either empty or not a plain file name: a parent step, a
    // backslash, "..", a device name or a trailing dot.
    const char* replies[] = {
        "",  // no parse yet
        R"({"url":"http://i0.test/archive/../x.jpg"})",
        R"({"url":"http://i0.test/archive/a\\x.jpg"})",
        R"({"url":"http://i0.test/archive/.."})",
        R"({"url":"http://i0.test/archive/CON.jpg"})",
        R"({"url":"http://i0.test/archive/x.jpg."})",
    };
    // The world is not reset between replies, so the log must stay empty across all of them.
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        CoverReply = reply;
        OnSaveCover(view);
        EXPECT_TRUE(world.log.empty());
    }
}

TEST_F(CommandsTest, SaveCoverReadsTheNameByTheSystemsCodePage)
{
    // 0x95 0x5C is one character on 936, a bullet and a backslash on 1252.
    CoverReply = "{\"url\":\"http://i0.test/archive/\x95\\cover.jpg\"}";
    world.codePage = 1252;
    OnSaveCover(view);
    // On 1252 the 0x5C byte is a backslash inside the name, so the name is refused.
    EXPECT_TRUE(world.log.empty());

    world.codePage = 936;
    OnSaveCover(view);
    // On 936 the same two bytes are one character, so the file is written under that name.
    EXPECT_EQ(world.log, Log{"write C:\\Vantrel 2\\File\\\x95\\cover.jpg"});
}

}  // namespace
