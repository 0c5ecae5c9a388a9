// The text model: searches, cuts and the small text routines built on them.
#include "text/text.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLowerAscii(char c) { return FoldCase(c); }

int Length(std::string_view text) { return static_cast<int>(std::min<size_t>(text.size(), INT_MAX)); }

// Where the run of high bytes that ends right before p begins: just after the
// last byte below 0x80 in [floor, p), or floor when there is none. Runs of
// Chinese text are long, so eight bytes are looked at in one step.
size_t HighRunStart(std::string_view text, size_t floor, size_t p)
{
    size_t i = p;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kHighBits = 0x8080808080808080ULL;
        while (i - floor >= 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + i - 8, 8);
            const uint64_t low = ~word & kHighBits;  // marks the bytes below 0x80
            if (low != 0) return i - 8 + static_cast<size_t>(63 - std::countl_zero(low)) / 8 + 1;
            i -= 8;
        }
    }
    while (i > floor && IsHigh(text[i - 1])) --i;
    return i;
}

// A byte below 0x80 is never a lead byte, so the position behind it always
// begins a character. Whether p begins one therefore depends only on the
// parity of the run of high bytes right before p. Candidates come in rising
// order and the run is never scanned back past the last position already
// settled, so a whole search stays linear however many candidates it rejects.
class ForwardBoundaries {
public:
    explicit ForwardBoundaries(std::string_view text) : text_(text) {}

    bool Begins(size_t p)
    {
        const bool begins = (p - HighRunStart(text_, known_, p)) % 2 == 0;
        // A rejected p is the second byte of a character, so p + 1 begins one.
        known_ = begins ? p : p + 1;
        return begins;
    }

private:
    std::string_view text_;
    size_t known_ = 0;  // a position known to begin a character
};

// The same question for candidates in falling order: the run of high bytes
// found for one candidate answers every later candidate inside it.
class BackwardBoundaries {
public:
    explicit BackwardBoundaries(std::string_view text) : text_(text) {}

    bool Begins(size_t p)
    {
        if (p < runStart_ || p > runEnd_) {
            runStart_ = HighRunStart(text_, 0, p);
            runEnd_ = p;
        }
        return (p - runStart_) % 2 == 0;
    }

private:
    std::string_view text_;
    // Bytes [runStart_, runEnd_) are all high and runStart_ begins a character.
    size_t runStart_ = 1;
    size_t runEnd_ = 0;
};

bool EqualFolded(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// Finds occurrences byte for byte, optionally folding ASCII letters; knows
// nothing of characters.
class Matcher {
public:
    Matcher(std::string_view text, std::string_view what, bool ignoreCase)
        : text_(text), what_(what), ignoreCase_(ignoreCase)
    {
    }

    // First occurrence starting at or after `from`. `what` must not be empty.
    size_t Next(size_t from) const
    {
        if (!ignoreCase_) return text_.find(what_, from);
        const size_t m = what_.size();
        if (text_.size() < m) return npos;
        const size_t last = text_.size() - m;
        const char first = FoldCase(what_[0]);
        const char other = ToUpperAscii(first);
        for (size_t i = from; i <= last; ++i) {
            const char c = text_[i];
            if ((c == first || c == other) && EqualFolded(text_.data() + i + 1, what_.data() + 1, m - 1))
                return i;
        }
        return npos;
    }

    // Last occurrence starting at or before `upTo`. `what` must not be empty.
    size_t Previous(size_t upTo) const
    {
        if (!ignoreCase_) return text_.rfind(what_, upTo);
        const size_t m = what_.size();
        if (text_.size() < m) return npos;
        size_t i = std::min(upTo, text_.size() - m);
        for (;; --i) {
            if (EqualFolded(text_.data() + i, what_.data(), m)) return i;
            if (i == 0) return npos;
        }
    }

private:
    std::string_view text_;
    std::string_view what_;
    bool ignoreCase_;
};

// First occurrence at or after `from` that begins a character (0-based).
size_t FindFrom(std::string_view text, std::string_view what, size_t from, bool ignoreCase)
{
    const Matcher matcher(text, what, ignoreCase);
    ForwardBoundaries boundaries(text);
    for (size_t p = matcher.Next(from); p != npos; p = matcher.Next(p + 1))
        if (boundaries.Begins(p)) return p;
    return npos;
}

// Calls onMatch(p) for every occurrence of `what`, left to right, without
// overlaps and only where a character begins.
template <typename OnMatch>
void ForEachMatch(std::string_view text, std::string_view what, bool ignoreCase, OnMatch onMatch)
{
    const Matcher matcher(text, what, ignoreCase);
    ForwardBoundaries boundaries(text);
    size_t p = matcher.Next(0);
    while (p != npos) {
        if (boundaries.Begins(p)) {
            onMatch(p);
            p = matcher.Next(p + what.size());
        } else {
            p = matcher.Next(p + 1);
        }
    }
}

// Calls onChar(position, size) for each character; a lead byte at the very
// end stands alone.
template <typename OnChar>
void ForEachChar(std::string_view text, OnChar onChar)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const size_t size = (IsHigh(text[i]) && i + 1 < n) ? 2 : 1;
        onChar(i, size);
        i += size;
    }
}

bool IsBlank(std::string_view text, size_t i, size_t size)
{
    if (size == 1) return text[i] == ' ';
    return text[i] == '\xA1' && text[i + 1] == '\xA1';
}

// "#引号" in GBK, written as bytes so that the source charset does not matter.
constexpr std::string_view kQuoteMarker = "#\xD2\xFD\xBA\xC5";

}  // namespace

int TextFind(std::string_view text, std::string_view what, int startPos, bool ignoreCase)
{
    const int length = Length(text);
    if (startPos < 1) startPos = 1;
    if (startPos > length) return -1;
    if (what.empty()) return 1;
    const size_t p = FindFrom(text, what, static_cast<size_t>(startPos - 1), ignoreCase);
    return p == npos ? -1 : static_cast<int>(p + 1);
}

int TextFindLast(std::string_view text, std::string_view what, std::optional<int> beforePos, bool ignoreCase)
{
    size_t limit = text.size();  // occurrences must end at or before this many bytes
    if (beforePos) {
        if (*beforePos <= 1) return -1;
        limit = std::min(limit, static_cast<size_t>(*beforePos - 1));
    }
    if (limit == 0) return -1;
    if (what.empty()) return 1;
    if (what.size() > limit) return -1;
    const Matcher matcher(text, what, ignoreCase);
    BackwardBoundaries boundaries(text);
    for (size_t p = matcher.Previous(limit - what.size()); p != npos;) {
        if (boundaries.Begins(p)) return static_cast<int>(p + 1);
        if (p == 0) break;
        p = matcher.Previous(p - 1);
    }
    return -1;
}

std::string TextLeft(std::string_view text, int n)
{
    if (n <= 0) return {};
    return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string TextRight(std::string_view text, int n)
{
    if (n <= 0) return {};
    const size_t count = std::min(text.size(), static_cast<size_t>(n));
    return std::string(text.substr(text.size() - count));
}

std::string TextMid(std::string_view text, int startPos, int n)
{
    if (startPos < 1 || startPos > Length(text) || n <= 0) return {};
    return std::string(text.substr(static_cast<size_t>(startPos - 1), static_cast<size_t>(n)));
}

std::string TextTrim(std::string_view text)
{
    size_t begin = npos;
    size_t end = 0;
    ForEachChar(text, [&](size_t i, size_t size) {
        if (IsBlank(text, i, size)) return;
        if (begin == npos) begin = i;
        end = i + size;
    });
    if (begin == npos) return {};
    return std::string(text.substr(begin, end - begin));
}

std::string TextRemoveSpaces(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    ForEachChar(text, [&](size_t i, size_t size) {
        if (!IsBlank(text, i, size)) result.append(text.substr(i, size));
    });
    return result;
}

std::string TextUpper(std::string_view text)
{
    std::string result(text);
    ForEachChar(text, [&](size_t i, size_t size) {
        if (size == 1) result[i] = ToUpperAscii(result[i]);
    });
    return result;
}

std::string TextLower(std::string_view text)
{
    std::string result(text);
    ForEachChar(text, [&](size_t i, size_t size) {
        if (size == 1) result[i] = ToLowerAscii(result[i]);
    });
    return result;
}

std::string TextReplace(std::string_view text, std::string_view what, std::string_view with,
                        bool caseSensitive)
{
    if (text.empty() || what.empty()) return std::string(text);
    std::string result;
    result.reserve(text.size());
    size_t copied = 0;
    ForEachMatch(text, what, !caseSensitive, [&](size_t p) {
        result.append(text.substr(copied, p - copied));
        result.append(with);
        copied = p + what.size();
    });
    result.append(text.substr(copied));
    return result;
}

TextList TextSplit(std::string_view text, std::string_view separator)
{
    TextList pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t pieceStart = 0;
    ForEachMatch(text, separator, false, [&](size_t p) {
        pieces.emplace_back(text.substr(pieceStart, p - pieceStart));
        pieceStart = p + separator.size();
    });
    if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

ByteBlock TextToBytes(std::string_view text) { return ByteBlock(text.begin(), text.end()); }

std::string BytesToText(const ByteBlock& block)
{
    const auto end = std::find(block.begin(), block.end(), 0);
    return std::string(block.begin(), end);
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                        int startPos, bool ignoreCase)
{
    const std::string start = TextReplace(startMarker, kQuoteMarker, "\"", true);
    const std::string end = TextReplace(endMarker, kQuoteMarker, "\"", true);
    const int s = TextFind(text, start, startPos, ignoreCase);
    if (s == -1) return {};
    const int64_t behind = static_cast<int64_t>(s) + static_cast<int64_t>(start.size());
    if (behind > Length(text)) return {};  // nothing left to search for the end marker
    const int c = static_cast<int>(behind);
    const int e = TextFind(text, end, c, ignoreCase);
    if (e == -1) return {};
    return TextMid(text, c, e - c);
}

std::string DropLastChars(std::string_view text, int count)
{
    if (count <= 0) return std::string(text);
    const int64_t keep = static_cast<int64_t>(Length(text)) - count;
    return TextLeft(text, static_cast<int>(std::max<int64_t>(keep, 0)));
}

std::string TextBefore(std::string_view text, std::string_view separator, int startPos, bool ignoreCase)
{
    if (startPos < 1) startPos = 1;
    const int p = TextFind(text, separator, startPos, ignoreCase);
    if (p == -1) return {};
    return TextLeft(text, p - 1);
}

std::string ValueAfterColon(std::string_view text)
{
    const int p = TextFind(text, ":");
    if (p == -1) return {};
    return TextTrim(TextRight(text, Length(text) - p));
}

std::string CapitalizeFirst(std::string_view text)
{
    return TextUpper(TextLeft(text, 1)) + TextMid(text, 2, Length(text));
}

std::string CookieName(std::string_view cookie)
{
    const int p = TextFind(cookie, "=");
    const std::string name = p != -1 ? TextLeft(cookie, p - 1) : std::string(cookie);
    return TextTrim(name);
}

int SplitChars(std::string_view text, TextList& chars)
{
    chars.clear();
    const ByteBlock b = TextToBytes(text);
    const size_t n = b.size();
    size_t i = 0;
    while (i < n) {
        size_t size = 1;
        if (i + 1 < n) {
            // Exactly 0x80 is a character of its own here, unlike in searches.
            if (b[i] > 0x80)
                size = 2;
            else if (b[i] == '\r' && b[i + 1] == '\n')
                size = 2;
        }
        const auto piece = b.begin() + static_cast<std::ptrdiff_t>(i);
        chars.push_back(BytesToText(ByteBlock(piece, piece + static_cast<std::ptrdiff_t>(size))));
        i += size;
    }
    return static_cast<int>(chars.size());
}

std::string JoinUnique(std::string_view text, std::string_view separator, bool bySeparator)
{
    TextList items;
    if (bySeparator)
        items = TextSplit(text, separator);
    else
        SplitChars(text, items);
    std::unordered_set<std::string_view> seen;
    std::string acc;
    for (const std::string& item : items) {
        if (!seen.insert(item).second) continue;
        acc += item;
        acc += separator;
    }
    return TextLeft(acc, Length(acc) - Length(separator));
}

int IndexOfText(const TextList& list, std::string_view text)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return static_cast<int>(i + 1);
    return -1;
}
