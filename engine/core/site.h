// The steps a run takes on the site's API, over any WebClient: resolving a
// link (short links through their redirect), the video's parts, and the
// signed stream request with guest cookies and signing keys fetched once
// (with a saved session's cookies too, when the jar holds them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

    // The jar holds a saved session's cookies: the signing keys' request
    // (nav) then also says whether the site still accepts them.
    void ExpectSession() { sessionExpected_ = true; }
    // Known once streams were asked for: the session was refused, so the
    // site answers as to a guest.
    bool SessionRefused() const { return sessionExpected_ && guestReady_ && !account_.signedIn; }
    // Who the jar's cookies sign in (a fresh nav request).
    Failure GetAccount(Account& account);

    // The QR sign-in: a new code, and one poll of it. A confirmed poll brings
    // the reply's Set-Cookie values along in `setCookies`.
    Failure StartQrSignIn(QrTicket& ticket);
    Failure PollQrSignIn(const std::string& key, QrPoll& poll, std::vector<std::string>& setCookies);

private:
    Failure Fetch(const std::string& url, std::string& body, std::vector<std::string>* setCookies = nullptr);
    Failure PrepareGuest();

    WebClient& client_;
    CookieJar& jar_;
    std::function<int64_t()> now_;
    std::string mixinKey_;
    bool guestReady_ = false;
    bool sessionExpected_ = false;
    Account account_;
};

// The failure for a WebReply that never arrived.
Failure NetworkFailure(const std::string& detail);
