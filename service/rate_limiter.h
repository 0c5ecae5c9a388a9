// Requests per client: a token bucket per client address, refilled at a steady
// rate up to a burst. The table of clients is bounded; when it is full the
// client seen least recently is forgotten (and starts afresh if it returns).
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "service/lru_map.h"

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // `perMinute` requests a minute on average, up to `burst` at once; a
    // `perMinute` of 0 lets every request through.
    RateLimiter(int perMinute, int burst, std::size_t maxClients);

    struct Verdict {
        bool allowed = true;
        int retryAfterSeconds = 0;  // when refused: whole seconds until the next request is allowed
    };
    // Counts one request of `client` at `now`. Thread-safe.
    Verdict Take(const std::string& client, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    double perSecond_;
    double burst_;
    std::mutex mutex_;
    LruMap<Bucket> clients_;
};
