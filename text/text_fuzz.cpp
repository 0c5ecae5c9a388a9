// Fuzz target: every text operation on any bytes, positions and counts, with the promises each one makes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/support/fuzz_check.h"
#include "text/text.h"

namespace {

// Lowercases A to Z only, so bytes such as '@' and '`', or any high byte, compare unchanged, as
// the header's folding rule requires.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `what` stands in `text` at the 1-based position `pos`.
bool StandsAt(const std::string& text, const std::string& what, int pos, bool ignoreCase)
{
    // Bytes only: it does not check that `pos` begins a character, so the checks below test a
    // weaker promise than the two-byte rule. pos >= 1 is tested first so that pos - 1 cannot go
    // below zero in the size_t sum.
    if (pos < 1 || static_cast<std::size_t>(pos) - 1 + what.size() > text.size()) return false;
    return std::equal(what.begin(), what.end(), text.begin() + (pos - 1),
                      [&](char a, char b) { return ignoreCase ? Fold(a) == Fold(b) : a == b; });
}

}  // namespace

// Each input feeds every operation once; calls whose result gets no FUZZ_CHECK must still return
// for any bytes, positions and counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // The order of these draws decides which input bytes become which argument.
    const std::string what = input.ConsumeRandomLengthString(12);
    const std::string other = input.ConsumeRandomLengthString(12);
    // Any int, INT_MIN and INT_MAX included, so every clamp and every negative-position rule is
    // reached.
    const int pos = input.ConsumeIntegral<int>();
    const int count = input.ConsumeIntegral<int>();
    const bool ignoreCase = input.ConsumeBool();
    // Drawn last, so the text gets all remaining bytes, zero bytes and lone lead bytes included.
    const std::string text = input.ConsumeRemainingBytesAsString();
    const int length = static_cast<int>(text.size());

    const int found = TextFind(text, what, pos, ignoreCase);
    // (An empty `what` is found at 1 whenever the searched part is not empty.)
    FUZZ_CHECK(
        found == -1 ||
        (what.empty() ? found == 1 : found >= std::max(pos, 1) && StandsAt(text, what, found, ignoreCase)));
    // Widened to 64 bits because pos - 1 overflows an int when pos is INT_MIN. Example: "abc",
    // "bc", pos 4 gives last 2, and 1 + 2 <= 3 holds.
    const int last = TextFindLast(text, what, pos, ignoreCase);
    FUZZ_CHECK(last == -1 || (StandsAt(text, what, last, ignoreCase) &&
                              std::int64_t{last} - 1 + std::int64_t(what.size()) <= std::int64_t{pos} - 1));
    const int lastOfAll = TextFindLast(text, what, std::nullopt, ignoreCase);
    FUZZ_CHECK(lastOfAll == -1 || StandsAt(text, what, lastOfAll, ignoreCase));

    FUZZ_CHECK(TextLeft(text, count) ==
               text.substr(0, static_cast<std::size_t>(std::clamp(count, 0, length))));
    const std::string right = TextRight(text, count);
    FUZZ_CHECK(right.size() == static_cast<std::size_t>(std::clamp(count, 0, length)) &&
               text.compare(text.size() - right.size(), right.size(), right) == 0);
    const std::string mid = TextMid(text, pos, count);
    // A non-empty cut must be the bytes found at `pos`, and `pos` must lie inside the text.
    FUZZ_CHECK(mid.empty() || (pos >= 1 && StandsAt(text, mid, pos, false)));

    FUZZ_CHECK(TextTrim(text).size() <= text.size());
    // Where no byte begins a two-byte character, every space is a blank.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    // A space can be the second byte of a two-byte character and is then no blank, so the check
    // holds only for texts without high bytes.
    FUZZ_CHECK(!ascii || TextRemoveSpaces(text).find(' ') == std::string::npos);
    FUZZ_CHECK(TextUpper(text).size() == text.size() && TextLower(text).size() == text.size());
    // Both sides fold the same byte positions, so upper then lower must equal lower alone.
    FUZZ_CHECK(TextLower(TextUpper(text)) == TextLower(text));
    TextReplace(text, what, other, !ignoreCase);

    // Joining the pieces gives back the text, less a separator at its very end.
    const TextList pieces = TextSplit(text, what);
    if (!text.empty() && !what.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? what : "") + pieces[i];
        // TextSplit drops one separator at the very end: "a;" split at ";" gives {"a"}, which
        // needs `what` appended to rebuild the text.
        FUZZ_CHECK(joined == text || joined + what == text);
    }

    // find gives npos when there is no zero byte, and substr then keeps the whole text.
    FUZZ_CHECK(BytesToText(TextToBytes(text)) == text.substr(0, text.find('\0')));
    const std::string between = TextBetween(text, what, other, pos, ignoreCase);
    FUZZ_CHECK(between.size() <= text.size());
    FUZZ_CHECK(DropLastChars(text, count).size() ==
               static_cast<std::size_t>(length - std::clamp(count, 0, length)));
    const std::string before = TextBefore(text, what, pos, ignoreCase);
    FUZZ_CHECK(text.compare(0, before.size(), before) == 0);
    ValueAfterColon(text);
    FUZZ_CHECK(CapitalizeFirst(text).size() == text.size());
    CookieName(text);

    // The stale entry checks that SplitChars empties its out argument before filling it.
    TextList chars{"left over"};
    const int charCount = SplitChars(text, chars);
    FUZZ_CHECK(charCount == static_cast<int>(chars.size()));
    // ignoreCase is reused here as bySeparator.
    JoinUnique(text, what, ignoreCase);
    const int index = IndexOfText(pieces, what);
    // The index is 1-based, hence the - 1.
    FUZZ_CHECK(index == -1 || pieces[static_cast<std::size_t>(index - 1)] == what);
    return 0;
}
