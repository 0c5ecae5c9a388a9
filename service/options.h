// The service's settings and its command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct ServiceOptions {
    std::string listenAddress = "127.0.0.1";
    int port = 8080;
    // Scheme, host and port of the site's API; https is checked against the
    // system's trusted certificates, or those of `caFile` when it is given.
    std::string origin = "https://api.bilibili.com";
    std::string caFile;
    // One attempt at the site: connecting, and each wait for its answer's
    // bytes; a whole attempt is bounded by it too. Two attempts at most.
    std::chrono::milliseconds siteTimeout{2500};
    std::size_t cacheEntries = 50000;
    std::chrono::hours foundLifetime{24};
    // Failures are kept briefly: long enough that a burst of askers during an
    // outage costs the site one request, short enough to notice its return.
    std::chrono::seconds failureLifetime{60};
    int ratePerMinute = 60;  // 0: no limit
    int burst = 30;
    std::size_t maxClients = 50000;
    std::vector<std::string> trustedProxies;  // canonical addresses
    int threads = 32;                         // requests served at once
    std::size_t waitingConnections = 256;     // accepted, waiting for a thread
    int siteThreads = 8;                      // requests to the site at once
    std::size_t waitingLookups = 64;          // lookups waiting for a site thread
};

struct ParsedOptions {
    ServiceOptions options;
    bool help = false;
    std::string error;  // not empty: the command line is refused, for this reason
};

ParsedOptions ParseOptions(const std::vector<std::string>& args);

std::string UsageText();
