// The link forms the engine accepts: video pages by BV id or av number (with
// ?p=N for one part), bare ids, and b23.tv short links, which name their video
// only through the redirect they answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VideoRef {
    std::string bvid;  // always set: an av number is turned into its BV id
    int part = 0;      // 1-based part from ?p=N; 0 when the link names none
};

enum class LinkKind { Video, ShortLink, Invalid };

struct ParsedLink {
    LinkKind kind = LinkKind::Invalid;
    VideoRef video;        // LinkKind::Video
    std::string shortUrl;  // LinkKind::ShortLink: the https address to ask for the redirect
};

// Surrounding blanks are ignored; anything not recognised is Invalid, so no
// request ever goes to an address guessed from an arbitrary text.
ParsedLink ParseLink(std::string_view link);
