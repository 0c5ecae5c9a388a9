// Tests of the client address behind trusted and untrusted proxies.
#include "service/client_address.h"

#include <gtest/gtest.h>

namespace {

// The proxy list is written in canonical form, as ClientAddress compares texts exactly.
TEST(ClientAddress, ForwardedForOnlyFromTrustedProxies)
{
    const std::vector<std::string> trusted = {"127.0.0.1", "10.0.0.2"};
    // The cases cover a header from another peer being ignored, the right-to-left walk past listed
    // proxies, mapped and IPv6 forms, and entries that stop the walk (garbage, a port) and fall
    // back to the peer.
    const struct {
        const char* name;
        const char* peer;
        const char* forwardedFor;
        const char* client;
    } cases[] = {
        {"direct client", "198.51.100.7", "", "198.51.100.7"},
        {"untrusted peer's header is ignored", "198.51.100.7", "203.0.113.9", "198.51.100.7"},
        {"trusted proxy", "127.0.0.1", "203.0.113.9", "203.0.113.9"},
        {"client's own entries are not believed", "127.0.0.1", "1.1.1.1, 6.6.6.6,203.0.113.9", "203.0.113.9"},
        {"chain of trusted proxies", "127.0.0.1", "1.1.1.1, 203.0.113.9, 10.0.0.2", "203.0.113.9"},
        {"mapped IPv4 peer", "::ffff:127.0.0.1", "203.0.113.9", "203.0.113.9"},
        {"IPv6 client", "127.0.0.1", " 2001:DB8::1 ", "2001:db8::1"},
        {"no header", "127.0.0.1", "", "127.0.0.1"},
        {"garbage entry", "127.0.0.1", "203.0.113.9, unknown", "127.0.0.1"},
        {"entry with a port", "127.0.0.1", "203.0.113.9:4444", "127.0.0.1"},
        {"only trusted entries", "127.0.0.1", "10.0.0.2", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClientAddress(c.peer, c.forwardedFor, trusted), c.client);
    }
}

// An IPv4 key is the address itself. IPv6 addresses in one /64 share a key, and those in different
// /64s differ.
TEST(RateKey, IPv6ClientsByTheirNetwork)
{
    EXPECT_EQ(RateKey("203.0.113.9"), "203.0.113.9");
    // Zeroing the last 64 bits lets inet_ntop compress them to "::", which gives the network form.
    EXPECT_EQ(RateKey("2001:db8:1:2:aaaa:bbbb:cccc:dddd"), "2001:db8:1:2::/64");
    EXPECT_EQ(RateKey("2001:db8:1:2::1"), RateKey("2001:db8:1:2:ffff::9"));
    EXPECT_NE(RateKey("2001:db8:1:2::1"), RateKey("2001:db8:1:3::1"));
}

}  // namespace
