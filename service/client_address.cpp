// Client addresses from the peer and X-Forwarded-For.
#include "service/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {

// Strips the spaces and tabs around a comma-separated entry, so " 2001:DB8::1 " becomes
// "2001:DB8::1".
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Compares exact text, so the list and the address must both already be canonical.
bool IsTrusted(const std::string& address, const std::vector<std::string>& trustedProxies)
{
    return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
}

}  // namespace

std::optional<std::string> CanonicalAddress(std::string_view text)
{
    // Text this long cannot be an address, since INET6_ADDRSTRLEN includes the terminator.
    // inet_pton needs a zero-ended copy.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    std::string zeroEnded(text);
    char out[INET6_ADDRSTRLEN];
    in_addr v4;
    if (inet_pton(AF_INET, zeroEnded.c_str(), &v4) == 1) return inet_ntop(AF_INET, &v4, out, sizeof out);
    in6_addr v6;
    if (inet_pton(AF_INET6, zeroEnded.c_str(), &v6) != 1) return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], 4);
        return inet_ntop(AF_INET, &v4, out, sizeof out);
    }
    return inet_ntop(AF_INET6, &v6, out, sizeof out);
}

std::string ClientAddress(std::string_view peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies)
{
    // A peer that does not parse is kept exactly as given.
    std::string client = CanonicalAddress(peer).value_or(std::string(peer));
    if (!IsTrusted(client, trustedProxies)) return client;
    while (!forwardedFor.empty()) {
        std::size_t comma = forwardedFor.rfind(',');
        std::string_view entry =
            comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        auto address = CanonicalAddress(Trim(entry));
        if (!address) return client;
        if (!IsTrusted(*address, trustedProxies)) return *address;
    }
    return client;
}

// Only IPv6 text parses here, so IPv4 comes back unchanged. Zeroing the last 8 bytes maps
// 2001:db8:1:2::1 and 2001:db8:1:2:ffff::9 to the same 2001:db8:1:2::/64.
std::string RateKey(const std::string& address)
{
    in6_addr v6;
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
    std::memset(&v6.s6_addr[8], 0, 8);
    char out[INET6_ADDRSTRLEN];
    return std::string(inet_ntop(AF_INET6, &v6, out, sizeof out)) + "/64";
}
