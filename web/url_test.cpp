// Tests of cutting URLs into host, port and path.
#include "web/url.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct HostCase {
    const char* url;
    bool mainDomain;
    bool keepPort;
    std::optional<int> dotSkips;
    const char* expected;
};

TEST(UrlHost, Table)
{
    const HostCase cases[] = {
        // The form without dot counting.
        {"HTTPS://H.B.C/x?y", false, false, {}, "h.b.c"},
        {"h.b.c:8080/p", false, false, {}, "h.b.c"},
        {"h.b.c:8080/p", false, true, {}, "h.b.c:8080"},
        {"http://h.b.c?q=1", false, false, {}, "h.b.c?q=1"},
        {"http://h.b.c", false, false, {}, "h.b.c"},
        // A user part is not recognised: the first colon cuts the host.
        {"http://user:secret@h.b.c/x", false, false, {}, "user"},
        {"http://w.a.b.c/", true, false, {}, "b.c"},
        // The labels are taken before the port is cut.
        {"http://w.b.c:81/", true, false, {}, "b.c"},
        {"http://w.b.c:81/", true, true, {}, "b.c:81"},
        {"http://x/", true, false, {}, "x"},
        // No scheme of its own: a later "http://" is taken as the scheme.
        {"h.b/go?to=http://other.c/x", false, false, {}, "other.c"},
        // Another scheme is part of the host.
        {"ftp://h.b/x", false, false, {}, "ftp"},
        {"", false, false, {}, ""},
        // The dot-counting form.
        {"https://w.exa.tld/x", false, false, 0, "exa.tld"},
        {"https://w.exa.tld/x", true, false, 0, "tld"},
        {"https://w.exa.tld/x", true, false, 1, "exa.tld"},
        {"https://w.exa.tld/x", false, false, 1, "w.exa.tld"},
        {"exa.tld.", false, false, 0, "exa.tld."},
        {"https://a.w.exa.tld:8443/x", false, false, 0, "exa.tld"},
        {"https://a.w.exa.tld:8443/x", false, true, 0, "exa.tld:8443"},
        {"https://a.w.exa.tld/x", true, false, -3, "tld"},
        {"https://a.w.exa.tld/x", true, false, 7, "a.w.exa.tld"},
        {"https://a.w.exa.tld/x", true, false, INT_MAX, "a.w.exa.tld"},
        {"https://a.w.exa.tld/x", false, false, INT_MAX, "a.w.exa.tld"},
        // Every scheme text is removed, wherever it stands.
        {"ahttp://b.c", false, false, 0, "ab.c"},
    };
    for (const HostCase& c : cases) {
        EXPECT_EQ(UrlHost(c.url, c.mainDomain, c.keepPort, c.dotSkips), c.expected)
            << c.url << " mainDomain=" << c.mainDomain << " keepPort=" << c.keepPort
            << " dotSkips=" << (c.dotSkips ? std::to_string(*c.dotSkips) : "-");
    }
}

TEST(UrlPort, Table)
{
    const std::pair<const char*, int> cases[] = {
        {"http://h:8080/x", 8080},
        {"https://h/x", 443},
        {"HTTPS://h/x", 443},
        {"h/x", 80},
        {"http://h:/x", 0},
        {"http://h:81x/x", 81},
        {"https://h:8443", 8443},
        // The last colon counts.
        {"h:1:2/x", 2},
        {"http://h:99999999999999/x", 0x7FFFFFFF},
    };
    for (const auto& [url, port] : cases) EXPECT_EQ(UrlPort(url), port) << url;
}

TEST(UrlPath, Table)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://H.b/A/B?c=D", "/A/B?c=D"},
        {"http://h.b", "/"},
        {"http://h.b:81/x", "/x"},
        {"http://h.b?q=1", "/"},
        {"h.b/x/y", "/x/y"},
        {"HTTPS://H.B/X", "/X"},
        {"", "/"},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(UrlPath(url), path) << url;
}

}  // namespace
