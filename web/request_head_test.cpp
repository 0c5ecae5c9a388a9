// The agent text taken from a caller's header block.
#include "web/request_head.h"

#include <gtest/gtest.h>

#include "web/fetch_page.h"

TEST(AgentText, TakesTheUserAgentLineInAnySpelling)
{
    struct Case {
        const char* headers;
        std::string agent;
    } cases[] = {
        {"", DefaultUserAgent},
        {"Accept: */*", DefaultUserAgent},
        {"User-Agent: Tool/1", "Tool/1"},
        {"user-agent: Tool/1", "Tool/1"},
        {"User-Agent:  Tool/1  ", "Tool/1"},
        {"X-A: 1\r\nUser-Agent: Tool/1\r\nX-B: 2", "Tool/1"},
        // Not first and spelt in lower case: still only its own value, never
        // the following lines.
        {"X-A: 1\r\nuser-agent: Tool/1\r\nX-B: 2", "Tool/1"},
        {"User-Agent: \r\nX-B: 2", DefaultUserAgent},
        // The line ends at the first CR LF byte pair, even right after a byte
        // that the text model would pair with the CR.
        {"User-Agent: Tool/1 \xC4\r\nX-B: 2", "Tool/1 \xC4"},
        {"X-A: 1\r\nuser-agent: \xC4\r\nX-B: 2\r\n", "\xC4"},
        {"User-Agent: Tool/1\xA1\xA1\r\nX-B: 2", "Tool/1"},
        {"User-Agent: Tool/1 \xC4\rX\nY", "Tool/1 \xC4\rX\nY"},
    };
    for (const Case& c : cases) EXPECT_EQ(AgentText(c.headers), c.agent) << c.headers;
}
