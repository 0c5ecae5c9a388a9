// Fuzz target: the agent text of any header block never runs past its line, as the network reads lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/fuzz_check.h"
#include "web/fetch_page.h"
#include "web/request_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view headers(reinterpret_cast<const char*>(data), size);
    const std::string agent = AgentText(headers);
    FUZZ_CHECK(!agent.empty());
    FUZZ_CHECK(agent.find("\r\n") == std::string::npos);
    FUZZ_CHECK(agent == DefaultUserAgent || headers.find(agent) != std::string_view::npos);
    return 0;
}
