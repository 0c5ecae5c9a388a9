// Tests of the cover cache's lifetimes and its bound.
#include "service/cover_cache.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
const CoverCache::Clock::time_point t0{};

CoverLookup Found(const std::string& url) { return {LookupOutcome::Found, url, 0}; }

TEST(CoverCache, EntryLivesUntilItsExpiry)
{
    CoverCache cache(10);
    cache.Put("a", Found("http://h/archive/a.jpg"), t0 + 24h);
    cache.Put("b", {LookupOutcome::SiteCode, "", -404}, t0 + 60s);

    EXPECT_EQ(cache.Get("a", t0 + 24h - 1s)->url, "http://h/archive/a.jpg");
    EXPECT_EQ(cache.Get("b", t0 + 59s)->detail, -404);
    EXPECT_FALSE(cache.Get("b", t0 + 60s));
    EXPECT_FALSE(cache.Get("a", t0 + 24h));
    EXPECT_FALSE(cache.Get("never", t0));
    EXPECT_EQ(cache.Size(), 0u);  // expired entries are dropped when met

    // A new answer replaces the old one and its lifetime.
    cache.Put("a", Found("http://h/archive/old.jpg"), t0 + 1s);
    cache.Put("a", Found("http://h/archive/new.jpg"), t0 + 10s);
    EXPECT_EQ(cache.Get("a", t0 + 5s)->url, "http://h/archive/new.jpg");
    EXPECT_EQ(cache.Size(), 1u);
}

TEST(CoverCache, FullCacheForgetsTheLeastRecentlyUsed)
{
    CoverCache cache(3);
    for (const char* id : {"a", "b", "c"}) cache.Put(id, Found(id), t0 + 1h);
    ASSERT_TRUE(cache.Get("a", t0));  // a is now the most recently used
    cache.Put("d", Found("d"), t0 + 1h);

    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_FALSE(cache.Get("b", t0));
    for (const char* id : {"a", "c", "d"}) EXPECT_TRUE(cache.Get(id, t0)) << id;
}

}  // namespace
