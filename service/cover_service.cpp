// The cover service's lookups: cache, shared site requests, bounded waits.
#include "service/cover_service.h"

#include "service/site_client.h"

// Starts siteThreads site threads at once; each runs FetchLoop until the lookup queue is closed,
// and the queue holds at most waitingLookups ids.
CoverService::CoverService(const ServiceOptions& options, std::function<Clock::time_point()> now)
    : options_(options), now_(std::move(now)), cache_(options.cacheEntries), lookups_(options.waitingLookups)
{
    for (int i = 0; i < options_.siteThreads; ++i) siteThreads_.emplace_back([this] { FetchLoop(); });
}

// stopping_ is set under the lock before the queue closes, so any id a site thread pops from here
// on is finished as Busy without a site request; the join waits for a fetch already in progress.
CoverService::~CoverService()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    lookups_.Close();
    for (auto& thread : siteThreads_) thread.join();
}

CoverService::Answer CoverService::Find(const std::string& id)
{
    std::shared_future<CoverLookup> future;
    {
        std::lock_guard lock(mutex_);
        // A live cache entry answers without touching the queue.
        if (auto cached = cache_.Get(id, now_())) return {*cached, true};
        auto pending = pending_.find(id);
        // An asker for an id that is already pending shares its future, so concurrent requests for
        // one video cost one site request.
        if (pending != pending_.end()) {
            future = pending->second->future;
        } else {
            // Queued under the lock, so the site thread's Finish cannot come
            // before the entry it removes.
            if (!lookups_.TryPush(id)) return {{LookupOutcome::Busy, "", 0}, false};
            auto fresh = std::make_shared<Pending>();
            future = fresh->future;
            pending_.emplace(id, std::move(fresh));
        }
    }
    // Two attempts, and a little for the queue and the reply.
    auto patience = 2 * options_.siteTimeout + std::chrono::milliseconds(250);
    if (future.wait_for(patience) != std::future_status::ready)
        return {{LookupOutcome::TimedOut, "", 0}, false};
    return {future.get(), false};
}

void CoverService::FetchLoop()
{
    SiteClient site(options_.origin, options_.caFile, options_.siteTimeout);
    while (auto id = lookups_.Pop()) {
        bool stopping;
        {
            std::lock_guard lock(mutex_);
            stopping = stopping_;
        }
        Finish(*id, stopping ? CoverLookup{LookupOutcome::Busy, "", 0} : site.FetchCover(*id));
    }
}

void CoverService::Finish(const std::string& id, const CoverLookup& lookup)
{
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        // Busy is never cached, so an id refused while stopping or full is tried again on its next
        // ask.
        if (lookup.outcome == LookupOutcome::Found) {
            cache_.Put(id, lookup, now_() + options_.foundLifetime);
        } else if (lookup.outcome != LookupOutcome::Busy) {
            cache_.Put(id, lookup, now_() + options_.failureLifetime);
        }
        auto node = pending_.extract(id);
        if (!node.empty()) pending = std::move(node.mapped());
    }
    // The promise is set after the lock is released, so waking every waiter never happens while
    // mutex_ is held.
    if (pending) pending->promise.set_value(lookup);
}
