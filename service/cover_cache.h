// The answers of recent lookups, so that a video asked for again costs no
// request to the site. Bounded in entries; each entry lives until its own
// expiry. Not thread-safe: the cover service guards it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "service/lookup.h"
#include "service/lru_map.h"

class CoverCache {
public:
    using Clock = std::chrono::steady_clock;

    explicit CoverCache(std::size_t capacity) : entries_(capacity) {}

    // The stored lookup for `id`, unless it has expired by `now`.
    std::optional<CoverLookup> Get(const std::string& id, Clock::time_point now);
    // Stores `lookup` until `expires`; a full cache forgets its least recently
    // used entry.
    void Put(const std::string& id, CoverLookup lookup, Clock::time_point expires);
    std::size_t Size() const { return entries_.Size(); }

private:
    struct Entry {
        CoverLookup lookup;
        Clock::time_point expires;
    };
    LruMap<Entry> entries_;
};
