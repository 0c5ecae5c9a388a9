// Portable pieces of the request head that FetchPage sends.
#include "web/request_head.h"

#include "text/text.h"
#include "web/fetch_page.h"

std::string AgentText(std::string_view headers)
{
    // Only the User-Agent line's own value: taking the text behind the block's
    // first colon instead would hand the agent the lines that follow it, CR LF
    // and all, which then go out inside the User-Agent header.
    const std::string agent =
        TextTrim(TextBetween(std::string(headers) + "\r\n", "User-Agent:", "\r\n", 0, true));
    return agent.empty() ? std::string(DefaultUserAgent) : agent;
}
