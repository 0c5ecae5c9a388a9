// The cover lookup and the cover picture fetch, over the network.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

// Asks the cover service at `serviceAddress` (scheme and host, no trailing
// "/") about `videoId` through FetchPage with every other argument left out.
// `reply` gets the body as text, `coverUrl` the address cut out of it; both
// are empty when the request failed. Never fails otherwise.
void LookUpCover(std::string_view serviceAddress, std::string_view videoId, std::string& reply,
                 std::string& coverUrl);

// A plain GET of `coverUrl`, not through FetchPage: the whole body whatever
// the status, or the empty block when the request cannot be made or the body
// cannot be read in full.
ByteBlock FetchCoverPicture(std::string_view coverUrl);
