// Tests of the API steps over a scripted client: the order and form of the
// requests, short links, and how failures of each kind end.
#include "engine/core/site.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/md5.h"

namespace {

// Replies by address prefix; records every address asked and the cookies sent.
class ScriptedClient : public WebClient {
public:
    // Records before routing, so unrouted addresses also appear in asked; the cookie header is
    // read from the jar at the moment of each request.
    WebReply Get(const std::string& url) override
    {
        asked.push_back(url);
        cookies.push_back(jar ? jar->HeaderValue() : "");
        // Routes by prefix (rfind at position 0); when several prefixes match, the map's
        // alphabetical order decides which one answers.
        for (const auto& [prefix, reply] : replies)
            if (url.rfind(prefix, 0) == 0) return reply;
        // An unscripted address comes back unreached, which Site turns into a network failure.
        WebReply none;
        none.netError = "no route";
        return none;
    }
    // Replaces any earlier script for the same prefix, so a test can change one endpoint's answer
    // partway through.
    void Script(const std::string& prefix, int status, const std::string& body,
                const std::string& location = {})
    {
        WebReply r;
        r.reached = true;
        r.status = status;
        r.body = body;
        r.location = location;
        replies[prefix] = r;
    }

    std::map<std::string, WebReply> replies;
    std::vector<std::string> asked;
    std::vector<std::string> cookies;
    CookieJar* jar = nullptr;
};

// A nav reply that gives signing keys but shows no sign-in; the session test expects an expected
// session to count as refused with it.
const char* kNav = R"({"code":-101,"data":{"wbi_img":{
    "img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
    "sub_url":"https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png"}}})";
// b_3 and b_4 become the buvid3 and buvid4 cookies seen on later requests.
const char* kSpi = R"({"code":0,"data":{"b_3":"B3-infoc","b_4":"B4"}})";
// Two parts with cids 11 and 22; asking for part 2 leads to cid 22 in the stream request.
const char* kView =
    R"({"code":0,"data":{"title":"T","pages":[{"cid":11,"page":1,"part":"a"},{"cid":22,"page":2,"part":"b"}]}})";
// One AVC stream (codecid 7) and no audio.
const char* kPlay =
    R"({"code":0,"data":{"dash":{"video":[{"id":32,"codecid":7,"baseUrl":"https://v.example/v"}],"audio":null}}})";

class SiteTest : public ::testing::Test {
protected:
    // Every endpoint the Site uses answers successfully; single tests override one prefix.
    void SetUp() override
    {
        client.jar = &jar;
        client.Script("https://api.bilibili.com/x/web-interface/nav", 200, kNav);
        client.Script("https://api.bilibili.com/x/frontend/finger/spi", 200, kSpi);
        client.Script("https://api.bilibili.com/x/web-interface/view", 200, kView);
        client.Script("https://api.bilibili.com/x/player/wbi/playurl", 200, kPlay);
    }

    ScriptedClient client;
    CookieJar jar;
    // A fixed clock makes the wts in the signed query predictable.
    Site site{client, jar, [] { return int64_t{1702204169}; }};
};

TEST_F(SiteTest, GuestThenSignedStreamRequest)
{
    VideoRef ref;
    ASSERT_FALSE(site.ResolveLink("https://www.bilibili.com/video/BV17x411w7KC?p=2", ref));
    VideoInfo info;
    ASSERT_FALSE(site.GetVideo(ref, info));
    StreamSet streams;
    ASSERT_FALSE(site.GetStreams(info.bvid, info.parts[1].cid, 80, streams));
    // The second call must not repeat spi or nav: five requests in all, namely view, spi, nav and
    // two playurl.
    ASSERT_FALSE(site.GetStreams(info.bvid, info.parts[1].cid, 80, streams));  // keys and cookies kept
    ASSERT_EQ(streams.video.size(), 1u);

    ASSERT_EQ(client.asked.size(), 5u);
    EXPECT_EQ(client.asked[0], "https://api.bilibili.com/x/web-interface/view?bvid=BV17x411w7KC");
    EXPECT_EQ(client.asked[1], "https://api.bilibili.com/x/frontend/finger/spi");
    EXPECT_EQ(client.asked[2], "https://api.bilibili.com/x/web-interface/nav");
    // Parameters sorted by name, with wts from the fixed clock; w_rid is the MD5 of this query
    // followed by the mixin key expected from kNav's two image keys.
    const std::string query =
        "bvid=BV17x411w7KC&cid=22&fnval=4048&fnver=0&fourk=1&qn=80&try_look=1&wts=1702204169";
    EXPECT_EQ(client.asked[3], "https://api.bilibili.com/x/player/wbi/playurl?" + query +
                                   "&w_rid=" + Md5Hex(query + "ea1db124af3c7062474693fa704f4ff8"));
    // The first playurl request already carries the guest cookies set up by PrepareGuest.
    EXPECT_EQ(client.cookies[3], "buvid3=B3-infoc; buvid4=B4");
}

TEST_F(SiteTest, ASavedSessionRefusedByTheSite)
{
    const std::string keys = R"("wbi_img":{
        "img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
        "sub_url":"https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png"})";
    struct Case {
        bool expected;
        std::string nav;
        bool refused;
    };
    // Columns: whether a session is expected, the nav reply, and the expected SessionRefused. Only
    // an expected session whose nav shows no sign-in counts as refused; without an expected
    // session, a guest nav is not a refusal.
    const std::vector<Case> cases = {
        {true, kNav, true},
        {true, R"({"code":0,"data":{"isLogin":true,"uname":"u",)" + keys + "}}", false},
        {false, kNav, false},
    };
    for (const Case& c : cases) {
        ScriptedClient scripted;
        // Each case gets its own client and jar, copying the fixture's routes and replacing only
        // nav.
        scripted.replies = client.replies;
        scripted.Script("https://api.bilibili.com/x/web-interface/nav", 200, c.nav);
        CookieJar cookies;
        Site s(scripted, cookies, [] { return int64_t{1702204169}; });
        if (c.expected) s.ExpectSession();
        // guestReady_ is still false here, so SessionRefused cannot hold yet.
        EXPECT_FALSE(s.SessionRefused());  // not known before nav is asked
        StreamSet streams;
        ASSERT_FALSE(s.GetStreams("BV17x411w7KC", 11, 80, streams));
        EXPECT_EQ(s.SessionRefused(), c.refused) << c.nav;
    }
}

TEST_F(SiteTest, QrSignInRequests)
{
    client.Script("https://passport.bilibili.com/x/passport-login/web/qrcode/generate", 200,
                  R"({"code":0,"data":{"url":"https://account.bilibili.com/scan?k=k1","qrcode_key":"k1"}})");
    WebReply confirmed;
    confirmed.reached = true;
    confirmed.status = 200;
    confirmed.body = R"({"code":0,"data":{"code":0,"url":"https://passport.biligame.com/cross?ticket=1"}})";
    confirmed.setCookies = {"SESSDATA=s1; Path=/", "bili_jct=j"};
    // Assigned directly because Script has no way to set Set-Cookie values.
    client.replies["https://passport.bilibili.com/x/passport-login/web/qrcode/poll"] = confirmed;

    QrTicket ticket;
    ASSERT_FALSE(site.StartQrSignIn(ticket));
    QrPoll poll;
    std::vector<std::string> setCookies;
    ASSERT_FALSE(site.PollQrSignIn(ticket.key, poll, setCookies));
    EXPECT_EQ(poll.state, QrState::Confirmed);
    EXPECT_EQ(setCookies, confirmed.setCookies);
    EXPECT_EQ(
        client.asked.back(),
        "https://passport.bilibili.com/x/passport-login/web/qrcode/poll?qrcode_key=k1&source=main-fe-header");

    // HttpStatusFailure gives 502 the network exit code; the 412 in FailuresOfEachKind gives
    // SiteRefused instead.
    client.Script("https://passport.bilibili.com/x/passport-login/web/qrcode/poll", 502, "");
    EXPECT_EQ(site.PollQrSignIn(ticket.key, poll, setCookies).code, ExitCode::Network);
}

TEST_F(SiteTest, ShortLinksFollowTheirRedirect)
{
    // The redirect target keeps p=2 beside an extra parameter, so the part survives the hop.
    client.Script("https://b23.tv/abc", 302, "", "https://www.bilibili.com/video/BV17x411w7KC?p=2&share=1");
    // These end as usage failures: home redirects to a page that is not a video, loop redirects to
    // itself until the hop limit, and gone answers 404.
    client.Script("https://b23.tv/home", 302, "", "https://www.bilibili.com/");
    client.Script("https://b23.tv/loop", 302, "", "https://b23.tv/loop");
    client.Script("https://b23.tv/gone", 404, "");
    VideoRef ref;
    ASSERT_FALSE(site.ResolveLink("https://b23.tv/abc", ref));
    EXPECT_EQ(ref.bvid, "BV17x411w7KC");
    EXPECT_EQ(ref.part, 2);
    for (const char* link : {"https://b23.tv/home", "https://b23.tv/loop", "https://b23.tv/gone", "hello"})
        EXPECT_EQ(site.ResolveLink(link, ref).code, ExitCode::Usage) << link;
    // nowhere has no script, so its reply never arrives: a network failure, not a usage one.
    EXPECT_EQ(site.ResolveLink("https://b23.tv/nowhere", ref).code, ExitCode::Network);
}

TEST_F(SiteTest, FailuresOfEachKind)
{
    VideoRef ref;
    ref.bvid = "BV17x411w7KC";
    VideoInfo info;
    StreamSet streams;

    ref.part = 3;  // the video has two
    EXPECT_EQ(site.GetVideo(ref, info).code, ExitCode::Usage);

    // A 412 status maps to SiteRefused.
    client.Script("https://api.bilibili.com/x/player/wbi/playurl", 412, "<html>blocked</html>");
    EXPECT_EQ(site.GetStreams("BV17x411w7KC", 11, 80, streams).code, ExitCode::SiteRefused);

    client.Script("https://api.bilibili.com/x/player/wbi/playurl", 200,
                  R"({"code":-352,"message":"风控校验失败"})");
    EXPECT_EQ(site.GetStreams("BV17x411w7KC", 11, 80, streams).ascii.find("-352") != std::string::npos, true);

    // With the view route gone, the request never arrives, so GetVideo reports a network failure.
    client.replies.erase("https://api.bilibili.com/x/web-interface/view");
    EXPECT_EQ(site.GetVideo(ref, info).code, ExitCode::Network);
}

}  // namespace
