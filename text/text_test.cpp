// Tests of the text model: positions, clamping, the two-byte rule and the routines.
#include "text/text.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// GBK bytes, written out so that the tests do not depend on the source charset.
const std::string kNi = "\xC4\xE3";                 // 你
const std::string kHao = "\xBA\xC3";                // 好
const std::string kWideSpace = "\xA1\xA1";          // full-width space
const std::string kQuoteWord = "\xD2\xFD\xBA\xC5";  // 引号
// A character whose second byte is an ASCII letter: 0x81 'a'.
const std::string kLowTrail =
    "\x81"
    "a";

// One table row: the arguments for TextFind and the expected 1-based position, or -1.
struct FindCase {
    std::string text;
    std::string what;
    int startPos;
    bool ignoreCase;
    int expected;
};

// Worked rows: "abcabc" searched from 3 skips the "bc" at 2 and gives 5. An empty `what` from 3
// still gives 1 because "c" is left to search, but from 4 nothing is left, so -1. '@' and '`'
// differ by the same 0x20 as a case pair yet are not letters, so folding leaves them unequal.
TEST(TextFind, PositionsAndArguments)
{
    const std::vector<FindCase> cases = {
        {"abcabc", "bc", 0, false, 2},
        {"abcabc", "bc", 3, false, 5},
        {"abcabc", "bc", 6, false, -1},
        {"abc", "c", -5, false, 3},
        {"abc", "a", 2, false, -1},
        {"abc", "b", 4, false, -1},  // beyond the length finds nothing
        {"abc", "abcd", 0, false, -1},
        {"", "a", 0, false, -1},
        // An empty `what` gives 1, not startPos, while anything is left to search.
        {"abc", "", 0, false, 1},
        {"abc", "", 3, false, 1},
        {"abc", "", 4, false, -1},
        {"", "", 0, false, -1},
        {"Hello World", "WORLD", 0, false, -1},
        {"Hello World", "WORLD", 0, true, 7},
        {"Hello World", "o w", 0, true, 5},
        {"a[b", "A[", 0, true, 1},
        {"@`", "`", 0, true, 2},  // bytes next to the letters are not folded
        {"@", "`", 0, true, -1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(TextFind(c.text, c.what, c.startPos, c.ignoreCase), c.expected)
            << "text=" << c.text << " what=" << c.what << " startPos=" << c.startPos;
}

// Worked rows: "x" + kNi + kHao has characters starting at bytes 1, 2 and 4, so kHao is found at 4
// and a search from 5 starts inside it and finds nothing. In "x\xC4\xC4\xC4" characters start at
// 1, 2 and 4; byte 4 is a lone lead byte and "\xC4\xC4" cannot fit there, so -1. In kNi + kNi from
// 2, byte 2 is a second byte and the next start is 3.
TEST(TextFind, NeverStartsOnTheSecondByteOfACharacter)
{
    const std::vector<FindCase> cases = {
        {kNi + kHao, "\xE3\xBA", 0, false, -1},
        {"x" + kNi + kHao, "\xE3\xBA", 0, false, -1},
        {"x" + kNi + kHao, kHao, 0, false, 4},
        {"x" + kNi + kHao, kHao, 5, false, -1},
        // An ASCII byte can be a second byte; the byte after it still begins a character.
        {kLowTrail, "a", 0, false, -1},
        {kLowTrail + "a", "a", 0, false, 3},
        {kLowTrail + "A", "a", 0, true, 3},
        {kLowTrail + kNi, kNi, 0, false, 3},
        {kLowTrail + kNi, "a" + kNi, 0, false, -1},
        // Runs of high bytes: only even offsets from the run's start begin a character.
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", 0, false, -1},
        {"a\xB0\xA1\xB0\xA1", "\xB0\xA1", 3, false, 4},
        {"\xC4\xC4\xC4\xC4", "\xC4\xC4", 2, false, 3},
        {"x\xC4\xC4\xC4", "\xC4\xC4", 3, false, -1},
        // A lead byte at the very end stands alone.
        {"ab\xC4", "\xC4", 0, false, 3},
        {kNi + "\xC4", "\xC4", 2, false, 3},
        {"\xC4\xC4\xC4", "\xC4", 2, false, 3},
        // startPos on a second byte: the character grid still comes from the text's start.
        {kNi + kNi, "\xC4", 2, false, 3},
        {kNi + kNi, "\xE3", 1, false, -1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(TextFind(c.text, c.what, c.startPos, c.ignoreCase), c.expected)
            << "text=" << c.text << " what=" << c.what << " startPos=" << c.startPos;
}

// A long run of two-byte characters where every odd offset matches byte-wise:
// each candidate must be rejected without rescanning the run.
TEST(TextFind, LongRunOfTwoByteCharacters)
{
    std::string run;
    // 200000 bytes of identical pairs; "\xA1\xB0" matches byte-wise at every even position, and
    // each of those is a second byte.
    for (int i = 0; i < 100000; ++i) run += "\xB0\xA1";
    EXPECT_EQ(TextFind(run, "\xA1\xB0"), -1);
    // The last A1 of the run is a second byte, so it cannot begin a match with the "x" behind it.
    EXPECT_EQ(TextFind(run + "x", "\xA1x"), -1);
    // The run's pairs end exactly at its last byte, so the appended byte begins a character, at
    // run.size() + 1.
    EXPECT_EQ(TextFind(run + "\xA1", "\xA1"), static_cast<int>(run.size()) + 1);
    EXPECT_EQ(TextFindLast(run, "\xA1\xB0"), -1);
    // With "x" in front the pairs start at 2, so the last pair begins at 2 + run.size() - 2, which
    // is run.size().
    EXPECT_EQ(TextFindLast("x" + run, "\xB0\xA1"), static_cast<int>(run.size()));
    // No match is possible, so the text comes back unchanged and splits into a single piece.
    EXPECT_EQ(TextReplace(run, "\xA1\xB0", "!", true), run);
    EXPECT_EQ(TextSplit(run, "\xA1\xB0"), TextList{run});
}

// Random texts checked against a plain walk over the characters from the first
// byte: runs of high bytes of every length, broken by low bytes at every offset.
class TwoByteModel {
public:
    // starts_[i] is true where a character begins at byte offset i, found by walking from offset
    // 0; the extra entry at text.size() is never set.
    explicit TwoByteModel(const std::string& text) : text_(text), starts_(text.size() + 1)
    {
        size_t i = 0;
        while (i < text.size()) {
            starts_[i] = true;
            // A high byte takes the next byte with it unless it is the last byte: "\xC4\xC4\xC4"
            // gets starts at offsets 0 and 2.
            i += (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) ? 2 : 1;
        }
    }

    // False unless `i` begins a character and all of `what` fits behind it; then bytes compare one
    // by one with A to Z folded on both sides.
    bool MatchesAt(size_t i, const std::string& what, bool ignoreCase) const
    {
        if (!starts_[i] || i + what.size() > text_.size()) return false;
        for (size_t k = 0; k < what.size(); ++k) {
            char a = text_[i + k], b = what[k];
            if (ignoreCase) {
                if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
                if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
            }
            if (a != b) return false;
        }
        return true;
    }

    // Reference for TextFind: positions below 1 count as 1, a start past the end gives -1, and
    // only after that check does an empty `what` give 1, so the searched part is never empty then.
    int Find(const std::string& what, int startPos, bool ignoreCase) const
    {
        const int n = static_cast<int>(text_.size());
        if (startPos < 1) startPos = 1;
        if (startPos > n) return -1;
        if (what.empty()) return 1;
        for (int i = startPos - 1; i < n; ++i)
            if (MatchesAt(i, what, ignoreCase)) return i + 1;
        return -1;
    }

    // limit is how many leading bytes the match must lie within; the scan starts at the last
    // offset where `what` still fits. Example: "abc", "bc", beforePos 4 gives limit 3, i starts at
    // 1 and matches, result 2; beforePos 3 gives limit 2, i = 0 compares "ab", result -1.
    int FindLast(const std::string& what, int beforePos, bool ignoreCase) const
    {
        const int limit = std::min(beforePos - 1, static_cast<int>(text_.size()));
        if (limit <= 0) return -1;
        if (what.empty()) return 1;
        for (int i = limit - static_cast<int>(what.size()); i >= 0; --i)
            if (MatchesAt(i, what, ignoreCase)) return i + 1;
        return -1;
    }

    // Left to right: a match skips its whole length, so matches never overlap and `with` is never
    // searched; otherwise one byte is copied. Character starts always come from the original text.
    std::string Replace(const std::string& what, const std::string& with, bool ignoreCase) const
    {
        std::string out;
        size_t i = 0;
        while (i < text_.size()) {
            if (MatchesAt(i, what, ignoreCase)) {
                out += with;
                i += what.size();
            } else {
                out += text_[i++];
            }
        }
        return out;
    }

private:
    std::string text_;
    std::vector<bool> starts_;
};

TEST(TextFind, AgreesWithACharacterWalkOnRandomTexts)
{
    // Mostly high bytes, so that long runs of them are common.
    const std::string alphabet = "aA!\xB0\xA1\xC4\xB0\xA1\xC4\xB0";
    // A fixed seed gives the same texts on every run, so a failure can be reproduced from its
    // printed arguments.
    unsigned state = 12345;
    auto next = [&state](unsigned n) {
        // A linear congruential step; the result takes the bits from 16 upward, reduced modulo n.
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    auto randomText = [&](unsigned maxLength) {
        // The length runs from 0 to maxLength inclusive, so empty texts occur too.
        std::string t(next(maxLength + 1), ' ');
        for (char& c : t) c = alphabet[next(static_cast<unsigned>(alphabet.size()))];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomText(40);
        const std::string what = randomText(3);
        // The model's Replace advances by what.size() after a match, so it needs a non-empty
        // `what`.
        if (what.empty()) continue;
        const TwoByteModel model(text);
        const int n = static_cast<int>(text.size());
        for (bool ignoreCase : {false, true}) {
            // Positions 0 and n + 1 lie outside the text on both sides, covering the clamp below 1
            // and the start past the end.
            for (int pos = 0; pos <= n + 1; ++pos) {
                ASSERT_EQ(TextFind(text, what, pos, ignoreCase), model.Find(what, pos, ignoreCase))
                    << "text=" << text << " what=" << what << " startPos=" << pos;
                ASSERT_EQ(TextFindLast(text, what, pos, ignoreCase), model.FindLast(what, pos, ignoreCase))
                    << "text=" << text << " what=" << what << " beforePos=" << pos;
            }
            // TextReplace takes case sensitivity, the opposite sense of ignoreCase.
            ASSERT_EQ(TextReplace(text, what, "#", !ignoreCase), model.Replace(what, "#", ignoreCase))
                << "text=" << text << " what=" << what;
        }
    }
}

// A beforePos left empty means the whole text is searched.
struct FindLastCase {
    std::string text;
    std::string what;
    std::optional<int> beforePos;
    bool ignoreCase;
    int expected;
};

// Worked rows: in "x.yz.abc" beforePos 5 limits the search to "x.yz", giving 2, and beforePos 2 to
// "x", giving -1. In "\xB0\xA1\xB0\xA1" characters start at 1 and 3, so "\xB0" is found at 3, or
// at 1 when beforePos 3 leaves only two bytes, and "\xA1\xB0" never matches. In "\xA1\xA1\xA1"
// characters start at 1 and 3, the last a lone lead byte.
TEST(TextFindLast, PositionsAndArguments)
{
    const std::vector<FindLastCase> cases = {
        {"x.yz.abc", ".", std::nullopt, false, 5},
        {"x.yz.abc", ".", 8, false, 5},
        {"x.yz.abc", ".", 5, false, 2},
        {"x.yz.abc", ".", 2, false, -1},
        {"abca", "a", 100, false, 4},  // beyond the length: the whole text
        {"abca", "a", 4, false, 1},
        {"abca", "a", 1, false, -1},
        {"abca", "a", 0, false, -1},
        {"abca", "a", -3, false, -1},
        {"abc", "bc", 4, false, 2},
        {"abc", "bc", 3, false, -1},  // must lie wholly within the first 2 bytes
        {"abc", "abcd", std::nullopt, false, -1},
        {"abc", "", std::nullopt, false, 1},
        {"abc", "", 2, false, 1},
        {"abc", "", 1, false, -1},
        {"", "", std::nullopt, false, -1},
        {"", "a", std::nullopt, false, -1},
        {"aXbx", "x", std::nullopt, true, 4},
        {"aXbx", "x", 4, true, 2},
        {"aXbx", "x", 4, false, -1},
        {"aXbY", "xBy", std::nullopt, true, 2},
        // The two-byte rule, searching backwards.
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", std::nullopt, false, -1},
        {"\xB0\xA1\xB0\xA1", "\xB0", std::nullopt, false, 3},
        {"\xB0\xA1\xB0\xA1", "\xB0", 3, false, 1},
        {"a\xB0\xA1\xB0\xA1\xB0", "\xB0", std::nullopt, false, 6},
        {"a\xB0\xA1\xB0\xA1\xB0", "\xA1", std::nullopt, false, -1},
        {"\xA1\xA1\xA1", "\xA1", std::nullopt, false, 3},
        {kLowTrail + "a" + kLowTrail, "a", std::nullopt, false, 3},
        {kLowTrail + "a" + kLowTrail, "A", std::nullopt, true, 3},
    };
    // The message shows "none" when beforePos is left out.
    for (const FindLastCase& c : cases)
        EXPECT_EQ(TextFindLast(c.text, c.what, c.beforePos, c.ignoreCase), c.expected)
            << "text=" << c.text << " what=" << c.what
            << " beforePos=" << (c.beforePos ? std::to_string(*c.beforePos) : "none");
}

// Mid rows: start 5 with 9 bytes keeps "ef", the two bytes left; start 7 lies past the 6-byte text
// and start 0 before it, and both give the empty text.
TEST(TextCuts, LeftRightMidClamp)
{
    EXPECT_EQ(TextLeft("abc", 2), "ab");
    EXPECT_EQ(TextLeft("abc", 3), "abc");
    EXPECT_EQ(TextLeft("abc", INT_MAX), "abc");
    EXPECT_EQ(TextLeft("abc", 0), "");
    EXPECT_EQ(TextLeft("abc", -1), "");
    EXPECT_EQ(TextLeft("", 1), "");

    EXPECT_EQ(TextRight("abc", 2), "bc");
    EXPECT_EQ(TextRight("abc", 9), "abc");
    EXPECT_EQ(TextRight("abc", 0), "");
    EXPECT_EQ(TextRight("abc", INT_MIN), "");

    struct MidCase {
        int startPos, n;
        std::string expected;
    };
    const std::vector<MidCase> mids = {
        {2, 3, "bcd"}, {5, 9, "ef"}, {6, 1, "f"}, {1, 6, "abcdef"}, {2, INT_MAX, "bcdef"},
        {0, 2, ""},    {-1, 3, ""},  {7, 1, ""},  {2, 0, ""},       {2, -1, ""},
    };
    for (const MidCase& c : mids)
        EXPECT_EQ(TextMid("abcdef", c.startPos, c.n), c.expected)
            << "startPos=" << c.startPos << " n=" << c.n;
}

// A text and what one routine should turn it into.
struct OneTextCase {
    std::string text;
    std::string expected;
};

// Worked rows: "\xB0\xA1\xA1" reads as B0 A1 and a lone A1, so no A1 A1 pair begins a character
// and nothing is trimmed; in "\xB0\xA1\xA1\xA1" the second character is A1 A1 and goes; in
// "\xA1\xA1\xA1" the first character goes and the lone A1 stays.
TEST(TextTrim, BlanksAreSpaceAndFullWidthSpaceOnly)
{
    const std::vector<OneTextCase> cases = {
        {kWideSpace + "a\t", "a\t"},  // a tab is no blank
        {"  a b  ", "a b"},
        {kWideSpace + " " + kWideSpace, ""},
        {"", ""},
        {"\t a \t", "\t a \t"},
        {"\r\na\r\n", "\r\na\r\n"},
        {" " + kNi + kWideSpace, kNi},
        // A1 A1 is a blank only where a character begins.
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        {"\xA1\xA1\xA1", "\xA1"},
        {"a\xC4\xA1\xA1", "a\xC4\xA1\xA1"},
    };
    for (const OneTextCase& c : cases) EXPECT_EQ(TextTrim(c.text), c.expected) << c.text;
}

// In "\xB0\xA1\xA1\xB0" the characters are B0 A1 and A1 B0, so the A1 A1 in the middle is not a
// blank.
TEST(TextRemoveSpaces, DropsEveryBlankCharacter)
{
    const std::vector<OneTextCase> cases = {
        {" a" + kWideSpace + " b ", "ab"},
        {"a\tb", "a\tb"},
        {"\xB0\xA1\xA1\xB0", "\xB0\xA1\xA1\xB0"},  // A1 A1 straddles two characters
        {kWideSpace + kWideSpace, ""},
        {"", ""},
    };
    for (const OneTextCase& c : cases) EXPECT_EQ(TextRemoveSpaces(c.text), c.expected) << c.text;
}

// In kLowTrail + "a" the first 'a' is the second byte of 81 'a' and stays lowercase; only the one
// behind it is folded.
TEST(TextCase, FoldsAsciiLettersOutsideTwoByteCharacters)
{
    EXPECT_EQ(TextUpper("abc" + kNi + "xyZ"), "ABC" + kNi + "XYZ");
    EXPECT_EQ(TextUpper(kLowTrail + "a"), kLowTrail + "A");
    EXPECT_EQ(TextUpper("a\x81"), "A\x81");  // a lead byte at the end stands alone
    EXPECT_EQ(TextUpper("@[`{z"), "@[`{Z");
    // "\x81AA" reads as the character 81 'A' followed by 'A', so only the last byte is lowered.
    EXPECT_EQ(TextLower("\x81"
                        "AA"),
              "\x81"
              "Aa");
    EXPECT_EQ(TextLower("HeLLo 1"), "hello 1");
    EXPECT_EQ(TextLower(""), "");
}

// caseSensitive true compares the bytes exactly.
struct ReplaceCase {
    std::string text, what, with;
    bool caseSensitive;
    std::string expected;
};

// Last row: the characters are C4 C4, C4 C4 and a lone C4, starting at 1, 3 and 5; each start
// matches, and the skipped second bytes are copied as they are, giving "!\xC4!\xC4!".
TEST(TextReplace, EveryOccurrenceLeftToRight)
{
    const std::vector<ReplaceCase> cases = {
        {"a-b-c", "-", "+", true, "a+b+c"},
        {"aaa", "aa", "b", true, "ba"},     // no overlaps
        {"aXa", "a", "aa", true, "aaXaa"},  // inserted text is not searched again
        {"a--b", "-", "", true, "ab"},
        {"Abc abc ABC", "abc", "x", true, "Abc x ABC"},
        {"Abc abc ABC", "abc", "x", false, "x x x"},
        {"abc", "", "x", true, "abc"},
        {"", "a", "x", true, ""},
        {"abc", "abcd", "x", true, "abc"},
        // Only where a character begins.
        {kLowTrail + "a", "a", "x", true, kLowTrail + "x"},
        {kLowTrail + "A", "a", "x", false, kLowTrail + "x"},
        {kNi + kHao, "\xE3\xBA", "!", true, kNi + kHao},
        {"\xC4\xC4\xC4\xC4\xC4", "\xC4", "!", true, "!\xC4!\xC4!"},
    };
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(TextReplace(c.text, c.what, c.with, c.caseSensitive), c.expected)
            << "text=" << c.text << " what=" << c.what;
}

struct SplitCase {
    std::string text, separator;
    TextList expected;
};

// In kLowTrail + "ab" the 'a' at 2 is a second byte, so only the 'a' at 3 separates. A lone ";"
// gives the empty first piece and no last piece.
TEST(TextSplit, PiecesBetweenSeparators)
{
    const std::vector<SplitCase> cases = {
        {";a;;b;", ";", {"", "a", "", "b"}},
        {"a;b", ";", {"a", "b"}},
        {"abc", ";", {"abc"}},
        {"", ";", {}},
        {"", "", {}},
        {"abc", "", {"abc"}},
        {";", ";", {""}},
        {"a;;", ";", {"a", ""}},  // only the very last empty piece is dropped
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
        {kNi + "," + kHao, ",", {kNi, kHao}},
        {kNi + kHao, "\xE3", {kNi + kHao}},
        {kLowTrail + "ab", "a", {kLowTrail, "b"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(TextSplit(c.text, c.separator), c.expected)
            << "text=" << c.text << " separator=" << c.separator;
}

// ByteBlock holds unsigned bytes, so 0xC4 keeps its value 0xC4 in the block.
TEST(TextBytes, RoundTripAndZeroByte)
{
    EXPECT_EQ(TextToBytes("a\xC4"), (ByteBlock{'a', 0xC4}));
    EXPECT_TRUE(TextToBytes("").empty());
    EXPECT_EQ(BytesToText({'a', 'b'}), "ab");
    EXPECT_EQ(BytesToText({'a', 0, 'b'}), "a");
    EXPECT_EQ(BytesToText({0}), "");
    EXPECT_EQ(BytesToText({}), "");
}

struct BetweenCase {
    std::string text, startMarker, endMarker;
    int startPos;
    bool ignoreCase;
    std::string expected;
};

// Worked rows: in "abcabc" the "c" right behind the "b" at 2 leaves nothing between. An empty
// start marker is found at 1, so "abc" up to "c" gives "ab". From 2 the first "[" is at 4, giving
// "b"; from 5 there is none. An end marker holding only the first two bytes of the marker word is
// not read as a quote, so the quote in "a\"b" does not end the value.
TEST(TextBetween, FirstStartMarkerThenEndMarkerBehindIt)
{
    // The marker TextBetween reads as a double quote.
    const std::string quote = "#" + kQuoteWord;
    const std::vector<BetweenCase> cases = {
        {"a=1;b=2", "b=", ";", 0, false, ""},
        {"abcabc", "b", "c", 0, false, ""},
        {"axyzb", "a", "b", 0, false, "xyz"},
        {"abc", "c", "", 0, false, ""},
        {"abc", "", "c", 0, false, "ab"},
        {"AxyB", "a", "b", 0, false, ""},
        {"AxyB", "a", "b", 0, true, "xy"},
        {"[a][b]", "[", "]", 2, false, "b"},
        {"[a][b]", "[", "]", 5, false, ""},
        {"b=;a=1;", "a=", ";", 0, false, "1"},
        // The quote marker, in either marker and more than once.
        {"x\"abc\"", quote + "a", quote, 0, false, "bc"},
        {"k=\"\"v\"\"", "k=" + quote + quote, quote, 0, false, "v"},
        {"#x#y", "#", "#", 0, false, "x"},  // a bare # is just a byte
        {"a\"b", "a", "#" + kQuoteWord.substr(0, 2), 0, false, ""},
        {kNi + "\"v\"", kNi + quote, quote, 0, false, "v"},
    };
    for (const BetweenCase& c : cases)
        EXPECT_EQ(TextBetween(c.text, c.startMarker, c.endMarker, c.startPos, c.ignoreCase), c.expected)
            << "text=" << c.text << " start=" << c.startMarker << " end=" << c.endMarker;
}

// Dropping one byte from "a" + kNi leaves the lead byte C4 alone; negative counts, INT_MIN
// included, drop nothing.
TEST(DropLastChars, DropsBytes)
{
    EXPECT_EQ(DropLastChars("abc", 1), "ab");
    EXPECT_EQ(DropLastChars("abc", 3), "");
    EXPECT_EQ(DropLastChars("abc", 5), "");
    EXPECT_EQ(DropLastChars("abc", 0), "abc");
    EXPECT_EQ(DropLastChars("abc", -2), "abc");
    EXPECT_EQ(DropLastChars("abc", INT_MIN), "abc");
    EXPECT_EQ(DropLastChars("abc", INT_MAX), "");
    EXPECT_EQ(DropLastChars("a" + kNi, 1), "a\xC4");
}

// From 3 the ":" found is the one at 4, yet the result still starts at byte 1: "a:b". An empty
// separator is found at 1, leaving nothing before it.
TEST(TextBefore, AlwaysFromTheFirstByte)
{
    EXPECT_EQ(TextBefore("Set-Cookie: a=1", ": "), "Set-Cookie");
    EXPECT_EQ(TextBefore("HTTP/1.1 200 OK", ": "), "");
    EXPECT_EQ(TextBefore("a:b:c", ":", 3), "a:b");
    EXPECT_EQ(TextBefore("a:b", ":", -3), "a");
    EXPECT_EQ(TextBefore("a:b", ":", 9), "");
    EXPECT_EQ(TextBefore("keyXvalue", "x"), "");
    EXPECT_EQ(TextBefore("keyXvalue", "x", 0, true), "key");
    EXPECT_EQ(TextBefore("abc", ""), "");
}

// Only the first colon splits; blanks, full-width ones included, are trimmed from the value.
TEST(ValueAfterColon, TrimmedTextBehindTheFirstColon)
{
    const std::vector<OneTextCase> cases = {
        {"User-Agent:  X Y  ", "X Y"},
        {"a:b:c", "b:c"},
        {"abc", ""},
        {"a:", ""},
        {"a:" + kWideSpace + "v" + kWideSpace, "v"},
    };
    for (const OneTextCase& c : cases) EXPECT_EQ(ValueAfterColon(c.text), c.expected) << c.text;
}

// Only the first byte is looked at; in kNi + "a" and kLowTrail it is a high byte and stays.
TEST(CapitalizeFirst, OnlyTheFirstByte)
{
    const std::vector<OneTextCase> cases = {
        {"content", "Content"}, {"x", "X"}, {"", ""}, {"9a", "9a"}, {"aB c", "AB c"}, {kNi + "a", kNi + "a"},
        {kLowTrail, kLowTrail},
    };
    for (const OneTextCase& c : cases) EXPECT_EQ(CapitalizeFirst(c.text), c.expected) << c.text;
}

// The name is the part before the first '=', trimmed; without '=' the whole text is the name.
TEST(CookieName, TrimmedNamePart)
{
    const std::vector<OneTextCase> cases = {
        {" sid = 1 ", "sid"},          {"flag", "flag"}, {"=v", ""}, {"a=b=c", "a"},
        {kWideSpace + "sid=1", "sid"}, {"", ""},
    };
    for (const OneTextCase& c : cases) EXPECT_EQ(CookieName(c.text), c.expected) << c.text;
}

struct SplitCharsCase {
    std::string text;
    TextList expected;
};

// After the lead byte C4 the CR becomes its second byte, so the LF behind it stands alone. In
// "\n\r" the order is wrong for a pair.
TEST(SplitChars, CharactersWithCrLfAsOne)
{
    const std::vector<SplitCharsCase> cases = {
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"\r\r\n", {"\r", "\r\n"}},
        {"\n\r", {"\n", "\r"}},
        {"a\r", {"a", "\r"}},
        {kNi + "x", {kNi, "x"}},
        {"x\xC4", {"x", "\xC4"}},  // a lone lead byte at the end
        {"\x81"
         "a",
         {"\x81"
          "a"}},
        {"\x80"
         "a",
         {"\x80", "a"}},  // exactly 0x80 is a character of one byte
        {"\xC4\r\n", {"\xC4\r", "\n"}},
        {"", {}},
    };
    for (const SplitCharsCase& c : cases) {
        // Prefilled so that a SplitChars which only appended would fail.
        TextList chars = {"left", "over"};
        EXPECT_EQ(SplitChars(c.text, chars), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(chars, c.expected) << c.text;
    }
}

struct JoinCase {
    std::string text, separator;
    bool bySeparator;
    std::string expected;
};

// Worked rows: "a;;b;;c" has the items a, empty, b, empty, c, and the second empty item is a
// repeat and is dropped. ";a;" splits into an empty item and "a". An empty separator with
// bySeparator yields one piece, the text unchanged; split into characters, each CR LF pair counts
// as one item.
TEST(JoinUnique, FirstOccurrencesInOrder)
{
    const std::vector<JoinCase> cases = {
        {"b; a; b", "; ", true, "b; a"},
        {"aabca", ",", false, "a,b,c"},
        {"", ",", true, ""},
        {"", ",", false, ""},
        {"a;;b;;c", ";", true, "a;;b;c"},  // the first empty item stays
        {";a;", ";", true, ";a"},
        {"a;A;a", ";", true, "a;A"},
        {"abca", "", false, "abc"},
        {"a b", "", true, "a b"},
        {kNi + "a" + kNi + "\r\n\r\n", ",", false, kNi + ",a,\r\n"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(JoinUnique(c.text, c.separator, c.bySeparator), c.expected)
            << "text=" << c.text << " separator=" << c.separator;
}

// Whole, case-sensitive equality: "B" does not match "b", and "ab" does not match "a".
TEST(IndexOfText, FirstEqualEntry)
{
    EXPECT_EQ(IndexOfText({"a", "B"}, "b"), -1);
    EXPECT_EQ(IndexOfText({"a", "B", "b", "b"}, "b"), 3);
    EXPECT_EQ(IndexOfText({}, ""), -1);
    EXPECT_EQ(IndexOfText({"", "x"}, ""), 1);
    EXPECT_EQ(IndexOfText({"ab"}, "a"), -1);
}

}  // namespace
