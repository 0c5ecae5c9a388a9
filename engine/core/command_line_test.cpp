// Tests of splitting a command line by the C runtime's rules, and of reading the engine's arguments.
#include "engine/core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/utf.h"

namespace {

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> args;
    for (const std::u16string& arg : SplitCommandLine(Utf8ToUtf16(line))) args.push_back(Utf16ToUtf8(arg));
    return args;
}

struct SplitCase {
    std::string line;
    std::vector<std::string> args;
};

TEST(SplitCommandLine, RuntimeRules)
{
    const std::vector<SplitCase> cases = {
        // The program's lines: a folder at a drive's root has its trailing backslash doubled.
        {R"("C:\Run\Cmd_Core.dll" -f 80 -o "C:\\" -p "https://b23.tv/x")",
         {R"(C:\Run\Cmd_Core.dll)", "-f", "80", "-o", R"(C:\)", "-p", "https://b23.tv/x"}},
        {R"("C:\Run\Cmd_Core.dll" -f 16 -o "D:\视频\新 建\\" -p "BV1xx")",
         {R"(C:\Run\Cmd_Core.dll)", "-f", "16", "-o", R"(D:\视频\新 建\)", "-p", "BV1xx"}},
        {R"("C:\Run\Cmd_Core.dll" -i "https://www.bilibili.com/video/BV1x?p=2&a=%b")",
         {R"(C:\Run\Cmd_Core.dll)", "-i", "https://www.bilibili.com/video/BV1x?p=2&a=%b"}},
        // The program's name keeps its backslashes even before a quote.
        {R"("C:\a b\"x y)", {R"(C:\a b\x)", "y"}},
        {"prog", {"prog"}},
        {"", {""}},
        {"prog  \t a\tb  ", {"prog", "a", "b"}},
        // Backslashes: literal unless before a quote; 2n -> n and a delimiter; 2n+1 -> n and a quote.
        {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
        {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
        // A doubled quote inside quotes is one literal quote and ends the quoted part.
        {R"(p a"b"" c d)", {"p", R"(ab")", "c", "d"}},
        {R"(p "" x)", {"p", "", "x"}},
        // An unclosed quote runs to the end.
        {R"(p "a b)", {"p", "a b"}},
        {R"(p x\)", {"p", R"(x\)"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(Split(c.line), c.args) << c.line;
}

TEST(Utf, RoundTripsAndReplacesBrokenInput)
{
    const std::string text = "标题 A \xF0\x9F\x98\x80 é";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);  // a surrogate pair
    // Truncated, overlong and stray bytes each become U+FFFD.
    EXPECT_EQ(Utf8ToUtf16("a\xE6\x96"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(AsciiOnly("ok 标\t\x01"), "ok ???\t?");
}

}  // namespace
