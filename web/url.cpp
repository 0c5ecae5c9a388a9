// Cutting a URL text into host, port and path: plain text work, no decoding.
#include "web/url.h"

#include "text/text.h"

namespace {

std::string HostBetweenSchemeAndSlash(std::string v, bool mainDomain)
{
    if (TextRight(v, 1) != "/") v += "/";
    if (TextLeft(v, 8) == "https://") {
        v = TextBetween(v, "https://", "/");
    } else {
        // The search runs over the whole text, so a later "http://" (in a query,
        // say) counts as the scheme when the URL has none of its own.
        if (TextFind(v, "http://") == -1) v = "http://" + v;
        v = TextBetween(v, "http://", "/");
    }
    if (mainDomain) {
        const TextList labels = TextSplit(v, ".");
        if (labels.size() > 1) v = labels[labels.size() - 2] + "." + labels.back();
    }
    return v;
}

std::string HostByCountingDots(std::string v, bool mainDomain, int dotSkips)
{
    v = TextReplace(v, "http://", "", true);
    v = TextReplace(v, "https://", "", true);
    if (TextFind(v, "/") != -1) v = TextBefore(v, "/");
    const int length = static_cast<int>(v.size());
    // Starting at the length means a dot in the very last byte never counts.
    int pos = length;
    // Once no dot is left, pos stays -1: the rest of the count changes nothing.
    for (int i = 0; i < dotSkips && pos != -1; ++i) pos = TextFindLast(v, ".", pos);
    const int p2 = TextFindLast(v, ".", pos);
    if (mainDomain) return TextRight(v, length - p2);
    if (p2 != -1) {
        const int p3 = TextFindLast(v, ".", p2);
        if (p3 != -1) return TextRight(v, length - p3);
    }
    return v;
}

}  // namespace

std::string UrlHost(std::string_view url, bool mainDomain, bool keepPort, std::optional<int> dotSkips)
{
    std::string v = TextLower(url);
    v = dotSkips ? HostByCountingDots(std::move(v), mainDomain, *dotSkips)
                 : HostBetweenSchemeAndSlash(std::move(v), mainDomain);
    if (keepPort || TextFind(v, ":") == -1) return v;
    return TextBefore(v, ":");
}

int UrlPort(std::string_view url)
{
    const std::string hostAndPort = UrlHost(url, false, true);
    const int colon = TextFindLast(hostAndPort, ":");
    if (colon == -1) return TextLeft(TextLower(url), 5) == "https" ? 443 : 80;
    // Leading digits only; an overlong number saturates instead of overflowing.
    long long port = 0;
    for (size_t i = static_cast<size_t>(colon); i < hostAndPort.size(); ++i) {
        const char c = hostAndPort[i];
        if (c < '0' || c > '9') break;
        port = port * 10 + (c - '0');
        if (port > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(port);
}

std::string UrlPath(std::string_view url)
{
    const int hostAt = TextFind(url, UrlHost(url), 1, true);
    const int slash = TextFind(url, "/", hostAt, true);
    if (slash == -1) return "/";
    return TextRight(url, static_cast<int>(url.size()) - slash + 1);
}
