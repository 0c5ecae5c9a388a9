// Token buckets per client address.
#include "service/rate_limiter.h"

#include <algorithm>
#include <cmath>

// A negative rate becomes 0, which means no limit, and a burst below 1 becomes 1.
RateLimiter::RateLimiter(int perMinute, int burst, std::size_t maxClients)
    : perSecond_(std::max(perMinute, 0) / 60.0), burst_(std::max(burst, 1)), clients_(maxClients)
{
}

RateLimiter::Verdict RateLimiter::Take(const std::string& client, Clock::time_point now)
{
    if (perSecond_ == 0) return {};
    std::lock_guard lock(mutex_);
    Bucket* bucket = clients_.Find(client);
    // A new or forgotten client starts with a full bucket.
    if (!bucket) bucket = &clients_.Put(client, Bucket{burst_, now});
    // Only time moving forward refills the bucket; a `now` equal to or earlier than the last
    // update leaves it as it is.
    if (now > bucket->updated) {
        double elapsed = std::chrono::duration<double>(now - bucket->updated).count();
        bucket->tokens = std::min(burst_, bucket->tokens + elapsed * perSecond_);
        bucket->updated = now;
    }
    if (bucket->tokens >= 1) {
        bucket->tokens -= 1;
        return {};
    }
    // With 60 a minute (1 a second) and 0.25 tokens, the wait is ceil(0.75) = 1 second; with 6 a
    // minute (0.1 a second) and 0.5 tokens, it is ceil(5) = 5 seconds.
    int wait = static_cast<int>(std::ceil((1 - bucket->tokens) / perSecond_));
    return {false, std::max(wait, 1)};
}
