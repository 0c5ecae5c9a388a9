// UTF-8 inside the engine, UTF-16 at the Windows edge: the two conversions, and
// plain ASCII for the information mode's output.
#pragma once

#include <string>
#include <string_view>

// Invalid or truncated sequences become U+FFFD, so a text always converts.
std::u16string Utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Every byte outside printable ASCII (and not a tab) becomes '?'.
std::string AsciiOnly(std::string_view text);
