// The text model every other module is written in.
//
// A text is a std::string of bytes in the ANSI code page (GBK for the program's
// own Chinese texts). Positions are 1-based byte positions; a search that finds
// nothing gives -1. A byte of 0x80 or above begins a two-byte character made of
// it and the next byte, and searches never match starting on the second byte of
// such a character; a lead byte at the very end of a text stands alone.
// Blanks are the ASCII space and the full-width space (bytes A1 A1). Case
// folding touches the ASCII letters only.
//
// Every function returns a new value and leaves its arguments alone, except
// where an out argument is named. None of them fails: every input, however
// empty or out of range, has a defined result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using TextList = std::vector<std::string>;
// A counted block of bytes; unlike a text it may hold zero bytes.
using ByteBlock = std::vector<unsigned char>;

// Base operations.

// First occurrence of `what` beginning at or after `startPos` (0 or negative
// counts as 1). An empty `what` gives 1 when the searched part is not empty.
int TextFind(std::string_view text, std::string_view what, int startPos = 0, bool ignoreCase = false);
// Last occurrence lying wholly within the first beforePos - 1 bytes; the whole
// text when `beforePos` is left out.
int TextFindLast(std::string_view text, std::string_view what, std::optional<int> beforePos = std::nullopt,
                 bool ignoreCase = false);
// Cuts clamp to the text: counts of 0 or less give the empty text, counts past
// the end stop there; TextMid gives the empty text for a startPos outside it.
std::string TextLeft(std::string_view text, int n);
std::string TextRight(std::string_view text, int n);
std::string TextMid(std::string_view text, int startPos, int n);
std::string TextTrim(std::string_view text);
std::string TextRemoveSpaces(std::string_view text);
std::string TextUpper(std::string_view text);
std::string TextLower(std::string_view text);
// Left to right, without overlaps; unchanged when `text` or `what` is empty.
std::string TextReplace(std::string_view text, std::string_view what, std::string_view with,
                        bool caseSensitive);
// The empty text gives no pieces, an empty separator one piece. A separator at
// the start gives an empty first piece, one at the very end no empty last piece.
TextList TextSplit(std::string_view text, std::string_view separator);
ByteBlock TextToBytes(std::string_view text);
// The bytes before the first zero byte.
std::string BytesToText(const ByteBlock& block);

// Routines built on them.

// The text between the first `startMarker` at or after `startPos` and the next
// `endMarker` behind it. "#引号" in a marker stands for a double quote.
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                        int startPos = 0, bool ignoreCase = false);
// Drops bytes, not characters.
std::string DropLastChars(std::string_view text, int count);
// Always from the first byte of the text, whatever `startPos` is.
std::string TextBefore(std::string_view text, std::string_view separator, int startPos = 0,
                       bool ignoreCase = false);
std::string ValueAfterColon(std::string_view text);
std::string CapitalizeFirst(std::string_view text);
std::string CookieName(std::string_view cookie);
// Empties `chars`, then fills it with the text's characters (a CR LF pair is
// one entry); returns their number.
int SplitChars(std::string_view text, TextList& chars);
// The distinct items of `text` (split at `separator`, or into characters),
// first occurrences in order, joined by `separator`.
std::string JoinUnique(std::string_view text, std::string_view separator, bool bySeparator);
// 1-based index of the first entry equal to `text`, -1 if none.
int IndexOfText(const TextList& list, std::string_view text);
