// The site's API steps.
#include "engine/core/site.h"

#include "engine/core/wbi.h"

namespace {

// Bounds the redirect chain in ResolveLink: a short link that keeps leading to short links (or to
// itself) stops after three requests and ends in LinkFailure rather than looping.
constexpr int kMaxShortLinkHops = 3;

// The usage failure for text that is no video link, and for a short link whose hops never reach a
// video page.
Failure LinkFailure()
{
    return Fail(ExitCode::Usage, "无法识别的视频链接：请使用 BV 号或 av 号的视频页面链接，或 b23.tv 短链接",
                "not a video link");
}

}  // namespace

// The detail goes only into the ASCII message, e.g. "network failure (no route)" from the scripted
// test client.
Failure NetworkFailure(const std::string& detail)
{
    return Fail(ExitCode::Network, "网络连接失败，请检查网络后重试", "network failure (" + detail + ")");
}

// Every request goes through here. A reply that never arrived becomes a network failure, and any
// status but 200 goes to HttpStatusFailure. Only a 200 moves the body, and the Set-Cookie values
// when asked for, out to the caller. An empty Failure means success.
Failure Site::Fetch(const std::string& url, std::string& body, std::vector<std::string>* setCookies)
{
    WebReply reply = client_.Get(url);
    if (!reply.reached) return NetworkFailure(reply.netError);
    if (reply.status != 200) return HttpStatusFailure(reply.status);
    body = std::move(reply.body);
    if (setCookies) *setCookies = std::move(reply.setCookies);
    return {};
}

Failure Site::ResolveLink(const std::string& link, VideoRef& video)
{
    ParsedLink parsed = ParseLink(link);
    // Each hop asks the short address and reparses its Location; a link that already parses as a
    // video skips the loop.
    for (int hop = 0; parsed.kind == LinkKind::ShortLink && hop < kMaxShortLinkHops; ++hop) {
        const WebReply reply = client_.Get(parsed.shortUrl);
        if (!reply.reached) return NetworkFailure(reply.netError);
        // Only a 3xx with a Location counts as a redirect; a 404 or a target-less redirect is a
        // usage failure, not a network one.
        if (reply.status < 300 || reply.status > 399 || reply.location.empty())
            return Fail(ExitCode::Usage, "短链接没有指向视频", "the short link leads to no video");
        parsed = ParseLink(reply.location);
    }
    // Also reached when the hops run out on a link that is still short, or when a redirect lands
    // on a page that is not a video.
    if (parsed.kind != LinkKind::Video) return LinkFailure();
    video = parsed.video;
    return {};
}

Failure Site::GetVideo(const VideoRef& video, VideoInfo& info)
{
    std::string body;
    if (Failure f = Fetch(ViewUrl(video), body)) return f;
    if (Failure f = ParseViewReply(body, info)) return f;
    // When the reply carries no bvid, the one from the link is kept for the stream request.
    if (info.bvid.empty()) info.bvid = video.bvid;
    // Parts beyond the reply's count are refused even though the request succeeded: with two
    // parts, part 2 passes and part 3 fails.
    if (video.part > static_cast<int>(info.parts.size()))
        return Fail(ExitCode::Usage, "这个视频没有第 " + std::to_string(video.part) + " 个分P",
                    "the video has no part " + std::to_string(video.part));
    return {};
}

// guestReady_ is set only after both requests and parses succeed, so any failure makes the next
// GetStreams redo the whole setup.
Failure Site::PrepareGuest()
{
    if (guestReady_) return {};
    std::string body;
    if (Failure f = Fetch(SpiUrl(), body)) return f;
    GuestIds ids;
    if (Failure f = ParseSpiReply(body, ids)) return f;
    // The cookies go into the shared jar before nav is asked, so nav and every later request carry
    // them.
    jar_.Set("buvid3", ids.buvid3);
    if (!ids.buvid4.empty()) jar_.Set("buvid4", ids.buvid4);

    if (Failure f = Fetch(NavUrl(), body)) return f;
    WbiKeys keys;
    // nav also fills account_, which SessionRefused reads afterwards.
    if (Failure f = ParseNavReply(body, keys, account_)) return f;
    mixinKey_ = WbiMixinKey(keys.imgKey, keys.subKey);
    guestReady_ = true;
    return {};
}

Failure Site::GetAccount(Account& account)
{
    std::string body;
    if (Failure f = Fetch(NavUrl(), body)) return f;
    WbiKeys keys;
    // The keys are dropped here; mixinKey_ and account_ are left as they were.
    return ParseNavReply(body, keys, account);
}

Failure Site::GetStreams(const std::string& bvid, int64_t cid, int quality, StreamSet& streams)
{
    if (Failure f = PrepareGuest()) return f;
    // Signed with the key from PrepareGuest and the time from now_; an empty result means signing
    // failed.
    const std::string query = SignedQuery(PlayUrlParams(bvid, cid, quality), mixinKey_, now_());
    if (query.empty()) return Fail(ExitCode::SiteRefused, "无法为请求签名", "signing failed");
    std::string body;
    if (Failure f = Fetch(PlayUrl(query), body)) return f;
    // Reset so nothing from an earlier call is left in streams when parsing fills it.
    streams = StreamSet{};
    return ParsePlayUrlReply(body, streams);
}

Failure Site::StartQrSignIn(QrTicket& ticket)
{
    std::string body;
    if (Failure f = Fetch(QrGenerateUrl(), body)) return f;
    return ParseQrGenerateReply(body, ticket);
}

Failure Site::PollQrSignIn(const std::string& key, QrPoll& poll, std::vector<std::string>& setCookies)
{
    std::string body;
    // Only this request asks for Set-Cookie values, which a confirmed poll carries.
    if (Failure f = Fetch(QrPollUrl(key), body, &setCookies)) return f;
    return ParseQrPollReply(body, poll);
}
