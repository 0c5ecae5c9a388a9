// Tests of the engine's command lines: exact bytes, percent doubling, and what the engine's runtime makes of
// them.
#include "video/engine_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_line_model.h"

namespace {

const CodePage kCp936 = KnownCodePage(936);
const CodePage kCp1252 = KnownCodePage(1252);
const CodePage kCp932 = KnownCodePage(932);

TEST(DownloadModeLine, OneLinePerQuality)
{
    const struct {
        const char* label;
        int radio;
        const char* line;
    } cases[] = {
        {"1080P", 1,
         R"("C:\Vantrel\Cmd_Core.dll" -f 80 -o "C:\Vantrel\File" -p "https://www.bilibili.com/video/BV1xx411c7mD?p=1")"},
        {"720P", 2,
         R"("C:\Vantrel\Cmd_Core.dll" -f 64 -o "C:\Vantrel\File" -p "https://www.bilibili.com/video/BV1xx411c7mD?p=1")"},
        {"480P", 3,
         R"("C:\Vantrel\Cmd_Core.dll" -f 32 -o "C:\Vantrel\File" -p "https://www.bilibili.com/video/BV1xx411c7mD?p=1")"},
        {"360P", 4,
         R"("C:\Vantrel\Cmd_Core.dll" -f 16 -o "C:\Vantrel\File" -p "https://www.bilibili.com/video/BV1xx411c7mD?p=1")"},
    };
    ASSERT_EQ(std::size(cases), kQualities.size());
    for (std::size_t i = 0; i < kQualities.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_STREQ(kQualities[i].label, cases[i].label);
        EXPECT_EQ(kQualities[i].radio, cases[i].radio);
        EXPECT_EQ(DownloadModeLine(R"(C:\Vantrel)", kQualities[i], R"(C:\Vantrel\File)",
                                   "https://www.bilibili.com/video/BV1xx411c7mD?p=1", kCp936),
                  cases[i].line);
    }
}

TEST(DownloadModeLine, PercentSignsStaySingle)
{
    // No command interpreter reads this line.
    EXPECT_EQ(DownloadModeLine(R"(C:\100%)", kQualities[1], R"(D:\50%)", "https://x/BV1?a=%E4", kCp936),
              R"("C:\100%\Cmd_Core.dll" -f 64 -o "D:\50%" -p "https://x/BV1?a=%E4")");
}

TEST(DownloadModeLine, EmptyFolderAndLinkStayEmptyArguments)
{
    EXPECT_EQ(DownloadModeLine("C:", kQualities[3], "", "", kCp936),
              R"("C:\Cmd_Core.dll" -f 16 -o "" -p "")");
}

// Backslashes right before a closing quote are doubled; all others stay. What
// is a backslash depends on the code page the engine's runtime reads by.
TEST(DownloadModeLine, BackslashesBeforeClosingQuote)
{
    const struct {
        const char* name;
        const CodePage& codePage;
        std::string folder;
        std::string link;
        std::string folderPiece;  // between -o and -p, quotes included
        std::string linkPiece;    // after -p, quotes included
    } cases[] = {
        {"drive root", kCp936, R"(C:\)", "l", R"("C:\\")", R"("l")"},
        {"link ends in a backslash", kCp936, "f", R"(https://x/BV1\)", R"("f")", R"("https://x/BV1\\")"},
        {"inner backslashes", kCp936, R"(C:\a\\b)", R"(x\y)", R"("C:\a\\b")", R"("x\y")"},
        {"run of three at the end", kCp936, R"(C:\a\\\)", R"(\\)", R"("C:\a\\\\\\")", R"("\\\\")"},
        {"share root", kCp936, R"(\\server\share\)", "l", R"("\\server\share\\")", R"("l")"},
        {"936: character ending in 0x5C", kCp936, "D:\\\x95\x5C", "l", "\"D:\\\x95\x5C\"", R"("l")"},
        {"936: character, then a backslash", kCp936, "D:\\\x95\x5C\\", "l", "\"D:\\\x95\x5C\\\\\"", R"("l")"},
        {"936: 0x80 stands alone", kCp936, "D:\\\x80\\", "l", "\"D:\\\x80\\\\\"", R"("l")"},
        {"936: lead byte takes the first backslash", kCp936, "D:\x95\\\\", "l", "\"D:\x95\\\\\\\"", R"("l")"},
        {"936: e acute and a backslash are one character", kCp936, "C:\\Jos\xE9\\", "l", "\"C:\\Jos\xE9\\\"",
         R"("l")"},
        {"1252: e acute, then a backslash", kCp1252, "C:\\Users\\Jos\xE9\\", "l",
         "\"C:\\Users\\Jos\xE9\\\\\"", R"("l")"},
        {"1252: a bullet, then a backslash", kCp1252, "D:\\\x95\x5C", "x\xE9\\", "\"D:\\\x95\x5C\\\"",
         "\"x\xE9\\\\\""},
        {"1252: every high byte alone", kCp1252, "D:\xA1\xA1\\\\", "l", "\"D:\xA1\xA1\\\\\\\\\"", R"("l")"},
        {"932: half-width katakana, then a backslash", kCp932, "D:\\\xB1\\", "l", "\"D:\\\xB1\\\\\"",
         R"("l")"},
        {"932: character ending in 0x5C", kCp932, "D:\\\x95\x5C", "l", "\"D:\\\x95\x5C\"", R"("l")"},
        {"932: e acute is a lead byte", kCp932, "C:\\Jos\xE9\\", "l", "\"C:\\Jos\xE9\\\"", R"("l")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DownloadModeLine(R"(C:\Run)", kQualities[0], c.folder, c.link, c.codePage),
                  R"("C:\Run\Cmd_Core.dll" -f 80 -o )" + c.folderPiece + " -p " + c.linkPiece);
    }
}

const char* const kValues[] = {
    "",
    R"(C:\)",
    R"(C:\Users\me\Videos)",
    R"(C:\a\\\)",
    R"(\\server\share\)",
    "D:\\\xCA\xD3\xC6\xB5",  // 视频 in 936
    "D:\\\x95\x5C",          // one character in 936 and 932, a bullet and a backslash in 1252
    "D:\\\x95\x5C\\",
    "D:\\\x80\\",
    "D:\x95\\\\",
    "C:\\Users\\Jos\xE9\\",  // José\ in 1252
    "D:\\\xB1\\",            // a half-width katakana in 932
    "https://www.bilibili.com/video/BV1xx411c7mD?p=1&t=30",
    R"(https://x/BV1\)",
    "a b\tc",
    "%PATH% ^&|<>",
};

// Whatever folder and link the user gives, if they fit in quotes, the
// engine's runtime hands it exactly those as its arguments, in every code page.
TEST(DownloadModeLine, EngineReceivesFolderAndLinkUnchanged)
{
    const std::string runDir = "C:\\Program Files\\\xCA\xD3 Vantrel";
    for (const CodePage* codePage : {&kCp936, &kCp1252, &kCp932}) {
        for (const char* folder : kValues) {
            for (const char* link : kValues) {
                SCOPED_TRACE("code page " + std::to_string(codePage->id) + " folder=" + folder +
                             " link=" + link);
                ASSERT_TRUE(FitsInQuotes(folder, *codePage) && FitsInQuotes(link, *codePage));
                const std::string line = DownloadModeLine(runDir, kQualities[2], folder, link, *codePage);
                const std::vector<std::string> expected{
                    runDir + "\\Cmd_Core.dll", "-f", "32", "-o", folder, "-p", link};
                EXPECT_EQ(RuntimeArgv(line, *codePage), expected);
            }
        }
    }
}

// The batch file, as the command interpreter reads it, starts the engine with
// "-i" and exactly the link, and sends its output to site.ini.
TEST(ProbeBatchLine, EngineReceivesTheLinkUnchanged)
{
    const std::string runDir = "C:\\acc%PATH%run\\\xCA\xD3";
    for (const CodePage* codePage : {&kCp936, &kCp1252, &kCp932}) {
        for (const char* link : kValues) {
            SCOPED_TRACE("code page " + std::to_string(codePage->id) + " link=" + link);
            ASSERT_TRUE(FitsInBatchLine(link, *codePage));
            const std::optional<BatchCommand> batch = ReadBatchLine(ProbeBatchLine(runDir, link, *codePage));
            ASSERT_TRUE(batch.has_value());
            EXPECT_EQ(RuntimeArgv(batch->command, *codePage),
                      (std::vector<std::string>{runDir + "\\Cmd_Core.dll", "-i", link}));
            EXPECT_EQ(batch->redirect, runDir + "\\cmd\\site.ini");
        }
    }
}

TEST(InfoModeLine, Pieces)
{
    EXPECT_EQ(
        InfoModeLine(R"(C:\Vantrel)", "https://www.bilibili.com/video/BV1xx411c7mD", kCp936),
        R"("C:\Vantrel\Cmd_Core.dll" -i "https://www.bilibili.com/video/BV1xx411c7mD" >"C:\Vantrel\cmd\site.ini")");
    EXPECT_EQ(InfoModeLine("D:", "", kCp936), R"("D:\Cmd_Core.dll" -i "" >"D:\cmd\site.ini")");
}

TEST(InfoModeLine, LinkEndingInBackslashesKeepsItsQuote)
{
    const struct {
        const CodePage& codePage;
        const char* link;
        const char* linkPiece;
    } cases[] = {
        {kCp936, R"(x\y\)", R"("x\y\\")"},    {kCp936, R"(x\\)", R"("x\\\\")"},
        {kCp936, "x\xE9\\", "\"x\xE9\\\""},   {kCp1252, "x\xE9\\", "\"x\xE9\\\\\""},
        {kCp932, "x\xB1\\", "\"x\xB1\\\\\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(InfoModeLine(R"(C:\V)", c.link, c.codePage),
                  std::string(R"("C:\V\Cmd_Core.dll" -i )") + c.linkPiece + R"( >"C:\V\cmd\site.ini")");
    }
}

TEST(ProbeBatchLine, DoublesEveryPercentSign)
{
    EXPECT_EQ(ProbeBatchLine(R"(C:\V)", "https://x/BV1xx411c7mD", kCp936),
              R"("C:\V\Cmd_Core.dll" -i "https://x/BV1xx411c7mD" >"C:\V\cmd\site.ini")");
    EXPECT_EQ(
        ProbeBatchLine(R"(C:\100% real)", "https://x/BV1?a=%E4%B8%AD&b=%%", kCp936),
        R"("C:\100%% real\Cmd_Core.dll" -i "https://x/BV1?a=%%E4%%B8%%AD&b=%%%%" >"C:\100%% real\cmd\site.ini")");
    EXPECT_EQ(ProbeBatchLine(R"(C:\V)", R"(%\)", kCp936),
              R"("C:\V\Cmd_Core.dll" -i "%%\\" >"C:\V\cmd\site.ini")");
}

TEST(ProbeBatchLine, GbkBytesPassUntouched)
{
    // 0x25 is never the second byte of a character, so every one is a percent sign.
    EXPECT_EQ(ProbeBatchLine("C:\\\xCA\xD3", "\xD6\xD0%", kCp936),
              "\"C:\\\xCA\xD3\\Cmd_Core.dll\" -i \"\xD6\xD0%%\" >\"C:\\\xCA\xD3\\cmd\\site.ini\"");
}

// A quote, or half a character at the end (whose lead byte would take the
// closing quote as its second byte), and for the batch line a line break.
TEST(Refusal, QuotesHalfCharactersAndLineBreaks)
{
    const struct {
        const char* value;
        const CodePage& codePage;
        bool fitsInQuotes;
        bool fitsInBatchLine;
    } cases[] = {
        {"", kCp936, true, true},
        {"https://x/BV1", kCp936, true, true},
        {"a\"b", kCp936, false, false},
        {"\"", kCp1252, false, false},
        {"a\rb", kCp936, true, false},
        {"a\nb", kCp936, true, false},
        {"a\r\n", kCp936, true, false},
        {"\t%^&|<>'", kCp936, true, true},
        {"\xCA\xD3\\", kCp936, true, true},
        // Half a character at the end.
        {"\xBE", kCp936, false, false},
        {"C:\\\xCA\xD3\xBE", kCp936, false, false},
        {"\xBE\xBE\xBE", kCp936, false, false},
        {"\xBE\xBE", kCp936, true, true},
        {"\xBE", kCp1252, true, true},
        {"\x81", kCp932, false, false},
        {"\xB1", kCp932, true, true},
        {"\xE9", kCp932, false, false},
        // A lead byte whose next byte cannot end a character.
        {"\x81 x", kCp936, false, false},
        {"\x81\x7Fx", kCp932, false, false},
        {"\x81\xFDx", kCp932, false, false},
        {"\x81\xFDx", kCp936, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in code page " + std::to_string(c.codePage.id));
        EXPECT_EQ(FitsInQuotes(c.value, c.codePage), c.fitsInQuotes);
        EXPECT_EQ(FitsInBatchLine(c.value, c.codePage), c.fitsInBatchLine);
    }
}

}  // namespace
