// Link forms: www/m.bilibili.com/video/<id>[?p=N], bare BV ids and av numbers,
// https://b23.tv/<code>.
#include "engine/core/video_link.h"

#include <charconv>

#include "engine/core/url.h"
#include "engine/core/video_id.h"

namespace {

// Strips only space, tab, CR and LF from both ends, so a link pasted with a trailing newline or
// surrounding spaces still parses.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool ParseDecimal(std::string_view text, uint64_t& value)
{
    // At most 18 digits keeps every accepted number below 10^18, well inside uint64_t, and
    // from_chars must consume the whole text, so "12x" fails.
    if (text.empty() || text.size() > 18) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// A BV id or "av<number>" (either case for "av"); the BV id of the video.
bool IdToBv(std::string_view id, std::string& bvid)
{
    if (IsBvId(id)) {
        bvid = std::string(id);
        return true;
    }
    uint64_t av = 0;
    // "av" in either case followed by decimal digits; AvToBv gives empty for 0 and for numbers of
    // 2^51 and up, so "av0" is rejected here.
    if (id.size() > 2 && (id[0] == 'a' || id[0] == 'A') && (id[1] == 'v' || id[1] == 'V') &&
        ParseDecimal(id.substr(2), av)) {
        bvid = AvToBv(av);
        return !bvid.empty();
    }
    return false;
}

bool IsVideoHost(const std::string& host)
{
    return host == "www.bilibili.com" || host == "bilibili.com" || host == "m.bilibili.com";
}

// A short code is 1 to 32 letters, digits, '-' or '_', so a code such as "a/b" fails and only a
// checked code goes into the rebuilt address.
bool IsShortCode(std::string_view code)
{
    if (code.empty() || code.size() > 32) return false;
    for (char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

ParsedLink ParseLink(std::string_view link)
{
    ParsedLink parsed;
    link = Trim(link);
    // A bare id is tried before any URL parsing, so "BV1..." or "av123" needs no host.
    if (IdToBv(link, parsed.video.bvid)) {
        parsed.kind = LinkKind::Video;
        return parsed;
    }

    UrlParts url;
    // A link with an explicit port is refused outright, even on an accepted host.
    if (!SplitUrl(link, url, true) || url.explicitPort) return parsed;

    if (url.host == "b23.tv") {
        std::string_view code = url.path;
        // Drops the path's leading '/'; one trailing '/' is allowed too.
        code.remove_prefix(1);
        if (!code.empty() && code.back() == '/') code.remove_suffix(1);
        if (!IsShortCode(code)) return parsed;
        parsed.kind = LinkKind::ShortLink;
        parsed.shortUrl = "https://b23.tv/" + std::string(code);
        return parsed;
    }

    if (!IsVideoHost(url.host)) return parsed;
    std::string_view path = url.path;
    // Only the /video/<id> path counts; other pages of the site stay Invalid.
    if (path.substr(0, 7) != "/video/") return parsed;
    path.remove_prefix(7);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (!IdToBv(path, parsed.video.bvid)) return parsed;

    std::string p;
    if (QueryValue(url.query, "p", p)) {
        uint64_t part = 0;
        // A p that is present but not a number in 1..100000 makes the whole link Invalid rather
        // than dropping the part; ParsedLink{} also discards the bvid already filled in.
        if (!ParseDecimal(p, part) || part == 0 || part > 100000) return ParsedLink{};
        parsed.video.part = static_cast<int>(part);
    }
    parsed.kind = LinkKind::Video;
    return parsed;
}
