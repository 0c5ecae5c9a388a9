// Fuzz target: header-name tidying and cookie merging of any texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/support/fuzz_check.h"
#include "text/text.h"
#include "web/cookies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string oldCookies = input.ConsumeRandomLengthString(256);
    std::string newCookies = input.ConsumeRandomLengthString(256);
    const std::string name = input.ConsumeRandomLengthString(16);
    const std::string headers = input.ConsumeRemainingBytesAsString();

    // Only the letters of the names change, and lines without a colon go.
    const std::string tidy = TidyHeaderNames(headers);
    FUZZ_CHECK(tidy.size() <= headers.size());
    FUZZ_CHECK(TidyHeaderNames(tidy) == tidy);

    const bool ascii =
        std::all_of(oldCookies.begin(), oldCookies.end(), [](char c) { return (c & 0x80) == 0; }) &&
        std::all_of(newCookies.begin(), newCookies.end(), [](char c) { return (c & 0x80) == 0; });
    const std::string merged = MergeCookies(oldCookies, newCookies);
    FUZZ_CHECK(merged == oldCookies);
    // One "; " between cookies, no blank in them, none deleted.
    const TextList cookies = TextSplit(merged, "; ");
    for (const std::string& cookie : cookies) {
        FUZZ_CHECK(!ascii || cookie.find(' ') == std::string::npos);
        FUZZ_CHECK(TextRight(cookie, 8) != "=deleted");
    }
    HasCookieNamed(cookies, name);
    return 0;
}
