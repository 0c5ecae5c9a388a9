// Tests of the service's command line.
#include "service/options.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseOptions, EveryOption)
{
    // Every option is given once except --trusted-proxy, which appears twice to show that its
    // values accumulate.
    auto parsed = ParseOptions({"--listen",
                                "0.0.0.0",
                                "--port",
                                "9000",
                                "--origin",
                                "http://127.0.0.1:8001/",
                                "--ca-file",
                                "/etc/ca.pem",
                                "--site-timeout-ms",
                                "800",
                                "--cache-entries",
                                "10",
                                "--rate-per-minute",
                                "0",
                                "--burst",
                                "5",
                                "--trusted-proxy",
                                "::ffff:10.0.0.1",
                                "--trusted-proxy",
                                "::1",
                                "--threads",
                                "4",
                                "--site-threads",
                                "2"});
    ASSERT_EQ(parsed.error, "");
    const ServiceOptions& o = parsed.options;
    EXPECT_EQ(o.listenAddress, "0.0.0.0");
    EXPECT_EQ(o.port, 9000);
    // The trailing slash of the given origin is dropped.
    EXPECT_EQ(o.origin, "http://127.0.0.1:8001");
    EXPECT_EQ(o.caFile, "/etc/ca.pem");
    EXPECT_EQ(o.siteTimeout.count(), 800);
    EXPECT_EQ(o.cacheEntries, 10u);
    EXPECT_EQ(o.ratePerMinute, 0);
    EXPECT_EQ(o.burst, 5);
    // Both proxies are kept in the order given, the IPv4-mapped one in its canonical IPv4 form.
    EXPECT_EQ(o.trustedProxies, (std::vector<std::string>{"10.0.0.1", "::1"}));
    EXPECT_EQ(o.threads, 4);
    EXPECT_EQ(o.siteThreads, 2);

    // No arguments gives the defaults and no error.
    EXPECT_EQ(ParseOptions({}).options.origin, "https://api.bilibili.com");
    EXPECT_TRUE(ParseOptions({"--help"}).help);
}

TEST(ParseOptions, RefusedCommandLines)
{
    // The cases cover an unknown name, a missing value, values out of range or with trailing text,
    // a host name where an address is needed, an origin with a wrong scheme, no host, a path, a
    // user or a query, and an empty CA file.
    const std::vector<std::vector<std::string>> refused = {
        {"--bogus"},
        {"--port"},
        {"--port", "-1"},
        {"--port", "65536"},
        {"--port", "80x"},
        {"--listen", "localhost"},
        {"--origin", "ftp://h"},
        {"--origin", "https://"},
        {"--origin", "https://h/x"},
        {"--origin", "https://user@h"},
        {"--origin", "https://h?x=1"},
        {"--site-timeout-ms", "99"},
        {"--site-timeout-ms", "30001"},
        {"--cache-entries", "0"},
        {"--rate-per-minute", "-1"},
        {"--burst", "0"},
        {"--trusted-proxy", "proxy.local"},
        {"--threads", "0"},
        {"--ca-file", ""},
    };
    for (const auto& args : refused) {
        // Names the option and its value, so a failing case can be told apart from the others.
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        // Only checks that some error is given, not its text.
        EXPECT_NE(ParseOptions(args).error, "");
    }
}

}  // namespace
