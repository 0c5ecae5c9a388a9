// Portable pieces of the request head that FetchPage sends.
#include "web/request_head.h"

#include "text/text.h"
#include "web/fetch_page.h"

std::string AgentText(std::string_view headers)
{
    constexpr std::string_view kName = "User-Agent:";
    const int name = TextFind(headers, kName, 0, true);
    if (name == -1) return std::string(DefaultUserAgent);
    // Only the User-Agent line's own value: taking the text behind the block's
    // first colon instead would hand the agent the lines that follow it, CR LF
    // and all, which then go out inside the User-Agent header. The line ends
    // at the first CR LF byte pair, as the network reads it, even where the
    // text model would take the CR for the second half of a character
    // ("\xC4\r").
    std::string_view value = headers.substr(static_cast<std::size_t>(name - 1) + kName.size());
    value = value.substr(0, value.find("\r\n"));
    const std::string agent = TextTrim(value);
    return agent.empty() ? std::string(DefaultUserAgent) : agent;
}
