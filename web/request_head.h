// Portable pieces of the request head that FetchPage sends.
#pragma once

#include <string>
#include <string_view>

// The agent text for a header block: the value of its User-Agent line (the
// name matched in any letter case), or DefaultUserAgent when the block has no
// such line or its value is blank.
std::string AgentText(std::string_view headers);
