// Tests of file names made from titles.
#include "engine/core/file_name.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/utf.h"

namespace {

// Converts the UTF-16 stem back to UTF-8, so the cases can be written and compared as plain string
// literals; max defaults to the same bound SafeStem uses.
std::string Stem(const std::string& title, size_t max = kStemUnits)
{
    return Utf16ToUtf8(SafeStem(title, max));
}

TEST(SafeStem, WindowsRules)
{
    // Each pair is a title and its expected stem. COM0 and CONSOLE are not reserved names, so they
    // stay as they are. "..." and "\x7f" reduce to nothing and fall back to "video".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"普通标题 1080P", "普通标题 1080P"},
        {R"(a\b/c:d*e?f"g<h>i|j)", "a_b_c_d_e_f_g_h_i_j"},
        {"..\\..\\windows", ".._.._windows"},
        {"tab\there\r\nline\x01x", "tab here line x"},
        {"  lead and   many  ", "lead and many"},
        {"ends with dots...", "ends with dots"},
        {"ends . . ", "ends"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1", "_Com1"},
        {"LPT9.mp4", "_LPT9.mp4"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"", "video"},
        {"...", "video"},
        {"\x7f", "video"},
        {"　全角空格　", "全角空格"},
    };
    // Streaming the title makes a failing case name itself.
    for (const auto& [title, stem] : cases) EXPECT_EQ(Stem(title), stem) << title;
}

TEST(SafeStem, LengthBoundKeepsWholeCharacters)
{
    // 500 units are well over the bound, so the cut lands exactly on kStemUnits.
    EXPECT_EQ(SafeStem(std::string(500, 'a')).size(), kStemUnits);
    EXPECT_EQ(Stem("abcd efgh", 5), "abcd");  // the cut leaves no trailing blank
    // An emoji is two UTF-16 units: it is dropped whole rather than split.
    EXPECT_EQ(Stem("ab\xF0\x9F\x98\x80", 3), "ab");
    // With room for four units, "ab" plus the two-unit emoji fits exactly, so nothing is dropped.
    EXPECT_EQ(Stem("ab\xF0\x9F\x98\x80", 4), "ab\xF0\x9F\x98\x80");
}

TEST(PartStem, NumberedParts)
{
    // The ':' in the part name becomes '_'; three parts still get two digits, the minimum.
    EXPECT_EQ(Utf16ToUtf8(PartStem(1, 3, "第一集: 开始")), "P01 第一集_ 开始");
    // 120 parts need three digits, so part 7 becomes "P007".
    EXPECT_EQ(Utf16ToUtf8(PartStem(7, 120, "x")), "P007 x");
    // An empty part name leaves only the number, with no trailing blank.
    EXPECT_EQ(Utf16ToUtf8(PartStem(2, 2, "")), "P02");
    // The bound covers the number prefix and the name together.
    EXPECT_LE(PartStem(1, 2, std::string(400, 'x')).size(), kStemUnits);
}

TEST(UniqueName, NumbersUntilFree)
{
    std::set<std::u16string> existing = {u"t.mp4", u"t (2).mp4"};
    const auto taken = [&](const std::u16string& name) { return existing.count(name) > 0; };
    // "t.mp4" and "t (2).mp4" are taken, so the third try, "t (3).mp4", is the first free name.
    EXPECT_EQ(UniqueName(u"t", u".mp4", taken), u"t (3).mp4");
    EXPECT_EQ(UniqueName(u"u", u".mp4", taken), u"u.mp4");
    // A predicate that calls every name taken uses up all tries, and the empty result means giving
    // up.
    EXPECT_EQ(UniqueName(u"t", u".mp4", [](const std::u16string&) { return true; }), u"");
}

}  // namespace
