// Tests of the per-client rate limit.
#include "service/rate_limiter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
const RateLimiter::Clock::time_point t0{};

TEST(RateLimiter, BurstThenTheSteadyRate)
{
    RateLimiter limiter(30, 3, 100);  // one request every two seconds
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("1.2.3.4", t0).allowed) << i;
    auto refused = limiter.Take("1.2.3.4", t0);
    EXPECT_FALSE(refused.allowed);
    EXPECT_EQ(refused.retryAfterSeconds, 2);

    EXPECT_EQ(limiter.Take("1.2.3.4", t0 + 1s).retryAfterSeconds, 1);
    EXPECT_TRUE(limiter.Take("1.2.3.4", t0 + 2s).allowed);
    EXPECT_FALSE(limiter.Take("1.2.3.4", t0 + 2s).allowed);

    // Another client has its own bucket; a long pause refills only up to the burst.
    EXPECT_TRUE(limiter.Take("5.6.7.8", t0 + 2s).allowed);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("1.2.3.4", t0 + 1h).allowed) << i;
    EXPECT_FALSE(limiter.Take("1.2.3.4", t0 + 1h).allowed);
}

TEST(RateLimiter, ZeroRateIsNoLimit)
{
    RateLimiter limiter(0, 1, 1);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.Take("1.2.3.4", t0).allowed);
}

TEST(RateLimiter, TableOfClientsIsBounded)
{
    RateLimiter limiter(1, 1, 2);
    EXPECT_TRUE(limiter.Take("a", t0).allowed);
    EXPECT_FALSE(limiter.Take("a", t0).allowed);
    EXPECT_TRUE(limiter.Take("b", t0).allowed);
    EXPECT_FALSE(limiter.Take("a", t0).allowed);  // a is the most recently seen again
    EXPECT_TRUE(limiter.Take("c", t0).allowed);   // forgets b
    EXPECT_FALSE(limiter.Take("a", t0).allowed);
    EXPECT_TRUE(limiter.Take("b", t0).allowed);  // b starts afresh
}

}  // namespace
