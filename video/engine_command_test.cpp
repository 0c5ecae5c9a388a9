// Tests of the engine's command lines: exact bytes, percent doubling, and what the engine's runtime makes of
// them.
#include "video/engine_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// How the engine's C runtime splits its command line into argv (code page
// 936): the program name runs to the next quote or blank without escapes;
// then 2n backslashes before a quote give n and toggle quoting, 2n+1 give n
// and a literal quote, other backslashes are literal, and a lead byte takes
// the next byte with it unread.
std::vector<std::string> RuntimeArgv(const std::string& line)
{
    std::vector<std::string> argv;
    std::size_t p = 0;
    std::string arg;
    bool quoted = false;
    for (; p < line.size() && (quoted || (line[p] != ' ' && line[p] != '\t')); ++p) {
        if (line[p] == '"')
            quoted = !quoted;
        else
            arg += line[p];
    }
    argv.push_back(arg);
    for (;;) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (p >= line.size()) break;
        arg.clear();
        quoted = false;
        while (p < line.size()) {
            std::size_t slashes = 0;
            while (p < line.size() && line[p] == '\\') ++slashes, ++p;
            bool copy = true;
            if (p < line.size() && line[p] == '"') {
                if (slashes % 2 == 0) {
                    if (quoted && p + 1 < line.size() && line[p + 1] == '"')
                        ++p;
                    else {
                        copy = false;
                        quoted = !quoted;
                    }
                }
                slashes /= 2;
            }
            arg.append(slashes, '\\');
            if (p >= line.size() || (!quoted && (line[p] == ' ' || line[p] == '\t'))) break;
            if (copy) {
                const auto b = static_cast<unsigned char>(line[p]);
                if (b >= 0x81 && b <= 0xFE && p + 1 < line.size()) arg += line[p++];
                arg += line[p];
            }
            ++p;
        }
        argv.push_back(arg);
    }
    return argv;
}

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
                                   "https://www.bilibili.com/video/BV1xx411c7mD?p=1"),
                  cases[i].line);
    }
}

TEST(DownloadModeLine, PercentSignsStaySingle)
{
    // No command interpreter reads this line.
    EXPECT_EQ(DownloadModeLine(R"(C:\100%)", kQualities[1], R"(D:\50%)", "https://x/BV1?a=%E4"),
              R"("C:\100%\Cmd_Core.dll" -f 64 -o "D:\50%" -p "https://x/BV1?a=%E4")");
}

TEST(DownloadModeLine, EmptyFolderAndLinkStayEmptyArguments)
{
    EXPECT_EQ(DownloadModeLine("C:", kQualities[3], "", ""), R"("C:\Cmd_Core.dll" -f 16 -o "" -p "")");
}

// Backslashes right before a closing quote are doubled; all others stay.
TEST(DownloadModeLine, BackslashesBeforeClosingQuote)
{
    const struct {
        const char* name;
        std::string folder;
        std::string link;
        std::string folderPiece;  // between -o and -p, quotes included
        std::string linkPiece;    // after -p, quotes included
    } cases[] = {
        {"drive root", R"(C:\)", "l", R"("C:\\")", R"("l")"},
        {"link ends in a backslash", "f", R"(https://x/BV1\)", R"("f")", R"("https://x/BV1\\")"},
        {"inner backslashes", R"(C:\a\\b)", R"(x\y)", R"("C:\a\\b")", R"("x\y")"},
        {"run of three at the end", R"(C:\a\\\)", R"(\\)", R"("C:\a\\\\\\")", R"("\\\\")"},
        {"share root", R"(\\server\share\)", "l", R"("\\server\share\\")", R"("l")"},
        {"GBK character ending in 0x5C", "D:\\\x95\x5C", "l", "\"D:\\\x95\x5C\"", R"("l")"},
        {"GBK character, then a backslash", "D:\\\x95\x5C\\", "l", "\"D:\\\x95\x5C\\\\\"", R"("l")"},
        {"0x80 stands alone", "D:\\\x80\\", "l", "\"D:\\\x80\\\\\"", R"("l")"},
        {"lead byte takes the first backslash", "D:\x95\\\\", "l", "\"D:\x95\\\\\\\"", R"("l")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DownloadModeLine(R"(C:\Run)", kQualities[0], c.folder, c.link),
                  R"("C:\Run\Cmd_Core.dll" -f 80 -o )" + c.folderPiece + " -p " + c.linkPiece);
    }
}

// Whatever folder and link the user gives (without a quote), the engine's
// runtime hands it exactly those as its arguments.
TEST(DownloadModeLine, EngineReceivesFolderAndLinkUnchanged)
{
    const char* values[] = {
        "",
        R"(C:\)",
        R"(C:\Users\me\Videos)",
        R"(C:\a\\\)",
        R"(\\server\share\)",
        "D:\\\xCA\xD3\xC6\xB5",  // 视频
        "D:\\\x95\x5C",          // a character whose second byte is 0x5C
        "D:\\\x95\x5C\\",
        "D:\\\x80\\",
        "D:\x95\\\\",  // the lead byte takes the first backslash
        "https://www.bilibili.com/video/BV1xx411c7mD?p=1&t=30",
        R"(https://x/BV1\)",
        "a b\tc",
        "%PATH% ^&|<>",
    };
    for (const char* folder : values) {
        for (const char* link : values) {
            SCOPED_TRACE(std::string("folder=") + folder + " link=" + link);
            const std::string line =
                DownloadModeLine(R"(C:\Program Files\Vantrel)", kQualities[2], folder, link);
            const std::vector<std::string> expected{
                R"(C:\Program Files\Vantrel\Cmd_Core.dll)", "-f", "32", "-o", folder, "-p", link};
            EXPECT_EQ(RuntimeArgv(line), expected);
        }
    }
}

TEST(InfoModeLine, Pieces)
{
    EXPECT_EQ(
        InfoModeLine(R"(C:\Vantrel)", "https://www.bilibili.com/video/BV1xx411c7mD"),
        R"("C:\Vantrel\Cmd_Core.dll" -i "https://www.bilibili.com/video/BV1xx411c7mD" >"C:\Vantrel\cmd\site.ini")");
    EXPECT_EQ(InfoModeLine("D:", ""), R"("D:\Cmd_Core.dll" -i "" >"D:\cmd\site.ini")");
}

TEST(InfoModeLine, LinkEndingInBackslashesKeepsItsQuote)
{
    EXPECT_EQ(InfoModeLine(R"(C:\V)", R"(x\y\)"), R"("C:\V\Cmd_Core.dll" -i "x\y\\" >"C:\V\cmd\site.ini")");
    EXPECT_EQ(InfoModeLine(R"(C:\V)", R"(x\\)"), R"("C:\V\Cmd_Core.dll" -i "x\\\\" >"C:\V\cmd\site.ini")");
}

TEST(ProbeBatchLine, DoublesEveryPercentSign)
{
    EXPECT_EQ(ProbeBatchLine(R"(C:\V)", "https://x/BV1xx411c7mD"),
              R"("C:\V\Cmd_Core.dll" -i "https://x/BV1xx411c7mD" >"C:\V\cmd\site.ini")");
    EXPECT_EQ(
        ProbeBatchLine(R"(C:\100% real)", "https://x/BV1?a=%E4%B8%AD&b=%%"),
        R"("C:\100%% real\Cmd_Core.dll" -i "https://x/BV1?a=%%E4%%B8%%AD&b=%%%%" >"C:\100%% real\cmd\site.ini")");
    EXPECT_EQ(ProbeBatchLine(R"(C:\V)", R"(%\)"), R"("C:\V\Cmd_Core.dll" -i "%%\\" >"C:\V\cmd\site.ini")");
}

TEST(ProbeBatchLine, GbkBytesPassUntouched)
{
    // 0x25 is never the second byte of a GBK character, so every one is a percent sign.
    EXPECT_EQ(ProbeBatchLine("C:\\\xCA\xD3", "\xD6\xD0%"),
              "\"C:\\\xCA\xD3\\Cmd_Core.dll\" -i \"\xD6\xD0%%\" >\"C:\\\xCA\xD3\\cmd\\site.ini\"");
}

TEST(Refusal, QuotesAndLineBreaks)
{
    const struct {
        const char* value;
        bool fitsInQuotes;
        bool fitsInBatchLine;
    } cases[] = {
        {"", true, true},       {"https://x/BV1", true, true}, {"a\"b", false, false},
        {"\"", false, false},   {"a\rb", true, false},         {"a\nb", true, false},
        {"a\r\n", true, false}, {"\t%^&|<>'", true, true},     {"\xCA\xD3\\", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FitsInQuotes(c.value), c.fitsInQuotes);
        EXPECT_EQ(FitsInBatchLine(c.value), c.fitsInBatchLine);
    }
}

}  // namespace
