// Fuzz target: URL parts of any text, with any options, dot counts from INT_MIN to INT_MAX included.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/fuzz_check.h"
#include "web/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool mainDomain = input.ConsumeBool();
    const bool keepPort = input.ConsumeBool();
    const std::optional<int> dotSkips =
        input.ConsumeBool() ? std::optional<int>(input.ConsumeIntegral<int>()) : std::nullopt;
    const std::string url = input.ConsumeRemainingBytesAsString();

    const std::string host = UrlHost(url, mainDomain, keepPort, dotSkips);
    // Lower case and without the port, except where a byte is the second
    // half of a two-byte character.
    if (std::all_of(url.begin(), url.end(), [](char c) { return (c & 0x80) == 0; })) {
        for (char c : host) FUZZ_CHECK(c < 'A' || c > 'Z');
        FUZZ_CHECK(keepPort || host.find(':') == std::string::npos);
    }
    FUZZ_CHECK(UrlPort(url) >= 0);
    const std::string path = UrlPath(url);
    FUZZ_CHECK(!path.empty() && path[0] == '/');
    FUZZ_CHECK(path == "/" || url.compare(url.size() - path.size(), path.size(), path) == 0);
    return 0;
}
