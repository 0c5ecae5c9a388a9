// Turning the link the user typed into the video id that the cover lookup asks for.
#pragma once

#include <string>
#include <string_view>

// "BV" followed by what stands between the first "/BV" and the next "?" (or
// "/"). Never fails: a link without an id gives "BV".
std::string VideoIdFromLink(std::string_view link);
