// The service's side of the program's terms: which ids it accepts, where the id
// stands in the request, and the exact bytes of the answer.
//
// The program cuts the picture address out of the answer as the text between
// the first `"url":"` and the next `"}`, and the file name it saves the
// picture under as the text between the first `archive/` and the next `"}`,
// without any JSON parsing; bytes of 0x80 and above start two-byte characters
// for it. So the answer is exactly {"url":"<address>"} and every address put
// into it is plain printable ASCII without quotes or backslashes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "BV1" and nine characters of the site's id alphabet (the digits and letters
// without 0, I, O and l), case-sensitive: exactly the ids the site gives out.
bool IsBvId(std::string_view id);

// The raw value of the "aid" query key in a request target ("/t.php?aid=BV1...").
// The program never URL-encodes the id, so the value is not decoded: an
// encoded id is no id. Nothing when the target has no "aid" key.
std::optional<std::string_view> AidFromTarget(std::string_view target);

// Whether the site's picture address can go into an answer so that the
// program cuts exactly this address and a bare file name out of it: an http
// or https address of printable ASCII, at most 1024 bytes, without `"` or `\`,
// with "archive/" followed by a name holding none of / \ : * ? " < > |.
bool IsUsablePictureAddress(std::string_view address);

// {"url":"<address>"}: "url" the only and so the last member, nothing after
// the closing brace. The empty address is the answer to every failure.
std::string CoverBody(std::string_view address);

// A text from outside, fit for one log line: printable ASCII kept, every other
// byte, quote and backslash written as \xNN, at most `limit` bytes of the
// input shown, "..." marking a cut.
std::string LogSafe(std::string_view text, std::size_t limit = 40);
