// Finding the cover of a video id: from the cache, or from the site through a
// small pool of site threads. Lookups of the same id that overlap share one
// request to the site; every caller gets an answer within a bounded time.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/bounded_queue.h"
#include "service/cover_cache.h"
#include "service/lookup.h"
#include "service/options.h"

class CoverService {
public:
    using Clock = std::chrono::steady_clock;

    // `now` is the clock of cache lifetimes (tests stop it); waits always use
    // the real clock.
    explicit CoverService(const ServiceOptions& options, std::function<Clock::time_point()> now = Clock::now);
    // Waits for the site requests under way, each bounded by the site time-out.
    ~CoverService();
    CoverService(const CoverService&) = delete;
    CoverService& operator=(const CoverService&) = delete;

    struct Answer {
        CoverLookup lookup;
        bool cacheHit = false;
    };
    // The cover of `id`, a well-formed id. Busy when too many lookups already
    // wait for the site; TimedOut when the site's answer does not arrive
    // within two site time-outs (it still goes into the cache when it comes).
    Answer Find(const std::string& id);

private:
    struct Pending {
        std::promise<CoverLookup> promise;
        std::shared_future<CoverLookup> future = promise.get_future().share();
    };

    void FetchLoop();
    void Finish(const std::string& id, const CoverLookup& lookup);

    const ServiceOptions options_;
    const std::function<Clock::time_point()> now_;
    std::mutex mutex_;  // guards cache_ and pending_
    CoverCache cache_;
    std::unordered_map<std::string, std::shared_ptr<Pending>> pending_;
    BoundedQueue<std::string> lookups_;
    bool stopping_ = false;  // written before lookups_ is closed, read by the site threads
    std::vector<std::thread> siteThreads_;
};
