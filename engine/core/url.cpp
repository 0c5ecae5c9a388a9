// Address parts for the engine's requests and link forms.
#include "engine/core/url.h"

#include <charconv>

namespace {

// Lowers ASCII only; other bytes, UTF-8 included, pass through unchanged.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The prefix must already be lower case, since only the text is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// Runs on the lowered host, so only lower-case letters need accepting; an underscore, bracket or
// non-ASCII byte fails the split.
bool ValidHost(std::string_view host)
{
    if (host.empty()) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool SplitUrl(std::string_view url, UrlParts& parts, bool assumeHttps)
{
    // Reset first so fields not set below keep their defaults rather than an earlier call's
    // values.
    parts = UrlParts{};
    std::string_view rest = url;
    if (StartsWithNoCase(rest, "https://")) {
        parts.https = true;
        rest.remove_prefix(8);
    } else if (StartsWithNoCase(rest, "http://")) {
        rest.remove_prefix(7);
    } else if (rest.find("://") != std::string_view::npos) {
        return false;
    } else {
        parts.https = assumeHttps;
    }
    // The authority ends at the first "/", "?" or "#", so "host?x" has an empty path that becomes
    // "/" below.
    const size_t authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) return false;  // no user info

    // The first colon splits host from port: "a.b:8443" gives host "a.b", port 8443 and
    // explicitPort.
    const size_t colon = authority.find(':');
    parts.host = Lower(authority.substr(0, colon));
    parts.port = parts.https ? 443 : 80;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        int value = 0;
        // from_chars must consume the whole port: "80x" stops early and fails, as do an empty
        // port, 0 and 65536.
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value <= 0 ||
            value > 65535)
            return false;
        parts.port = value;
        parts.explicitPort = true;
    }
    if (!ValidHost(parts.host)) return false;

    // The fragment is cut before the query is split, so "?a=1#b" gives query "a=1".
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    const size_t question = rest.find('?');
    parts.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
    if (parts.path.empty()) parts.path.push_back('/');  // not = "/": GCC 12 misreports that as -Wrestrict
    return true;
}

// Names match exactly, not by prefix ("ab=1" is no match for "a"), and the first match wins; a
// bare "a" gives an empty value and true.
bool QueryValue(std::string_view query, std::string_view key, std::string& value)
{
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            value = eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
            return true;
        }
        // The last pair was checked; nothing is left to scan.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return false;
}

std::string PercentEncode(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // High nibble then low: a space becomes "%20", "/" becomes "%2F".
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// The suffix must begin at a dot: "a.szbdyd.com" is under "szbdyd.com", "xszbdyd.com" is not. The
// comparison is case-sensitive, and SplitUrl lowers hosts first.
bool HostIsUnder(std::string_view host, std::string_view domain)
{
    if (host == domain) return true;
    return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
           host[host.size() - domain.size() - 1] == '.';
}
