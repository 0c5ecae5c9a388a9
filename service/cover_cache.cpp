// The cover cache: lookups by video id with an expiry each.
#include "service/cover_cache.h"

#include <utility>

std::optional<CoverLookup> CoverCache::Get(const std::string& id, Clock::time_point now)
{
    Entry* entry = entries_.Find(id);
    if (!entry) return std::nullopt;
    if (now >= entry->expires) {
        entries_.Erase(id);
        return std::nullopt;
    }
    return entry->lookup;
}

void CoverCache::Put(const std::string& id, CoverLookup lookup, Clock::time_point expires)
{
    entries_.Put(id, Entry{std::move(lookup), expires});
}
