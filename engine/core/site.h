// The steps a run takes on the site's API, over any WebClient: resolving a
// link (short links through their redirect), the video's parts, and the
// signed stream request with guest cookies and signing keys fetched once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/api.h"
#include "engine/core/outcome.h"
#include "engine/core/video_link.h"
#include "engine/core/web_client.h"

class Site {
public:
    // `now` gives the Unix time in seconds for the signature.
    Site(WebClient& client, CookieJar& jar, std::function<int64_t()> now)
        : client_(client), jar_(jar), now_(std::move(now))
    {
    }

    // The video a link names; a short link is followed (a few hops at most)
    // and must land on a video page.
    Failure ResolveLink(const std::string& link, VideoRef& video);
    Failure GetVideo(const VideoRef& video, VideoInfo& info);
    // Asks afresh each time (addresses expire); guest cookies and keys only once.
    Failure GetStreams(const std::string& bvid, int64_t cid, int quality, StreamSet& streams);

private:
    Failure Fetch(const std::string& url, std::string& body);
    Failure PrepareGuest();

    WebClient& client_;
    CookieJar& jar_;
    std::function<int64_t()> now_;
    std::string mixinKey_;
    bool guestReady_ = false;
};

// The failure for a WebReply that never arrived.
Failure NetworkFailure(const std::string& detail);
