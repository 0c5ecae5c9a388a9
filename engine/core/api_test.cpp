// Tests of reading the API's replies: good replies, every refusal code, and
// replies of another shape.
#include "engine/core/api.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A view reply with two parts. The title holds a slash and "1080P", so the test can see that the
// title comes back exactly as the reply gives it. The second part has an empty name.
const std::string kView = R"({"code":0,"message":"0","data":{"bvid":"BV17x411w7KC","title":"标题/1080P",
  "pages":[{"cid":101,"page":1,"part":"第一集","duration":6},{"cid":102,"page":2,"part":"","duration":1}]}})";

const std::string kPlay = R"({"code":0,"message":"0","data":{"quality":80,"accept_quality":[80,64,32,16],
  "dash":{"video":[
    {"id":80,"codecid":7,"baseUrl":"https://upos-sz-mirrorcos.bilivideo.com/v80.m4s?a=1\u0026b=2",
     "backupUrl":["https://upos-sz-mirrorali.bilivideo.com/v80.m4s","https://x.mcdn.bilivideo.cn:8082/v80.m4s"],
     "bandwidth":2000000,"width":1920,"height":1080},
    {"id":32,"codecid":12,"base_url":"https://a.bilivideo.com/v32.m4s","backup_url":null}],
   "audio":[{"id":30280,"baseUrl":"https://a.bilivideo.com/a.m4s","backupUrl":[],"bandwidth":192000}]}}})";

TEST(ApiReplies, GoodReplies)
{
    VideoInfo info;
    // A Failure that tests false means success, which is why every good reply is asserted false.
    ASSERT_FALSE(ParseViewReply(kView, info));
    EXPECT_EQ(info.title, "标题/1080P");
    ASSERT_EQ(info.parts.size(), 2u);
    EXPECT_EQ(info.parts[0].cid, 101);
    EXPECT_EQ(info.parts[0].name, "第一集");
    EXPECT_EQ(info.parts[1].page, 2);

    StreamSet streams;
    ASSERT_FALSE(ParsePlayUrlReply(kPlay, streams));
    ASSERT_EQ(streams.video.size(), 2u);
    // The base address comes first, with the JSON escape decoded to '&', then the backups in their
    // reply order; the address with a port is kept as given.
    EXPECT_EQ(streams.video[0].urls,
              (std::vector<std::string>{"https://upos-sz-mirrorcos.bilivideo.com/v80.m4s?a=1&b=2",
                                        "https://upos-sz-mirrorali.bilivideo.com/v80.m4s",
                                        "https://x.mcdn.bilivideo.cn:8082/v80.m4s"}));
    EXPECT_EQ(streams.video[0].codec, 7);
    // The snake_case spelling with "backup_url":null gives the base address alone.
    EXPECT_EQ(streams.video[1].urls, std::vector<std::string>{"https://a.bilivideo.com/v32.m4s"});
    ASSERT_EQ(streams.audio.size(), 1u);
    EXPECT_EQ(streams.audio[0].id, 30280);

    // A silent video has no audio list.
    StreamSet silent;
    // This stream has no bandwidth, width or height and still parses, so those fields are
    // optional; "audio":null gives an empty audio list rather than a failure.
    ASSERT_FALSE(ParsePlayUrlReply(
        R"({"code":0,"data":{"dash":{"video":[{"id":16,"codecid":7,"baseUrl":"https://a.b/v"}],"audio":null}}})",
        silent));
    EXPECT_TRUE(silent.audio.empty());

    EXPECT_EQ(streams.accepted, (std::vector<int>{80, 64, 32, 16}));

    // nav: the signing keys for a guest, and who is signed in for a session.
    const std::string wbi = R"("wbi_img":{
        "img_url":"https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png",
        "sub_url":"https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png"})";
    struct NavCase {
        std::string body;
        bool signedIn;
        std::string name;
    };
    // Four nav bodies. Code -101 still succeeds because nav carries the signing keys for a guest.
    // isLogin true with uname is a session. An isLogin of the wrong type, or a missing one, reads
    // as a guest, not as a failure.
    const std::vector<NavCase> navs = {
        {R"({"code":-101,"message":"账号未登录","data":{"isLogin":false,)" + wbi + "}}", false, ""},
        {R"({"code":0,"data":{"isLogin":true,"uname":"测试用户","mid":1,)" + wbi + "}}", true, "测试用户"},
        {R"({"code":0,"data":{"isLogin":"yes",)" + wbi + "}}", false, ""},
        {R"({"code":0,"data":{)" + wbi + "}}", false, ""},
    };
    for (const NavCase& c : navs) {
        WbiKeys keys;
        Account account;
        // Starts with the opposite of the expected value, so the parser must write signedIn rather
        // than leave it as it was.
        account.signedIn = !c.signedIn;
        ASSERT_FALSE(ParseNavReply(c.body, keys, account)) << c.body;
        // subKey is the file name of sub_url without its ".png", the same for every case.
        EXPECT_EQ(keys.subKey, "4932caff0ff746eab6f01bf08b70ac45");
        EXPECT_EQ(account.signedIn, c.signedIn) << c.body;
        EXPECT_EQ(account.name, c.name);
    }

    GuestIds ids;
    // b_3 made of letters, digits, '-', '_' and '.' is kept as is, while b_4 holding a space is
    // dropped to empty instead of failing the reply.
    ASSERT_FALSE(ParseSpiReply(R"({"code":0,"data":{"b_3":"A-B_1.2infoc","b_4":"x y"}})", ids));
    EXPECT_EQ(ids.buvid3, "A-B_1.2infoc");
    EXPECT_EQ(ids.buvid4, "");  // not a plain token: never put into a header
}

TEST(ApiReplies, RefusalCodesBecomeTheirMessages)
{
    struct Case {
        int code;
        ExitCode exit;
        std::string chinese;
    };
    // Only -101 maps to the sign-in exit code. A code missing from the table, such as 12345, falls
    // back to a text that names the number itself.
    const std::vector<Case> cases = {
        {-352, ExitCode::SiteRefused, "风控"},   {-412, ExitCode::SiteRefused, "拦截"},
        {-404, ExitCode::SiteRefused, "不存在"}, {62002, ExitCode::SiteRefused, "不可见"},
        {62004, ExitCode::SiteRefused, "审核"},  {62012, ExitCode::SiteRefused, "UP 主"},
        {-101, ExitCode::SignIn, "登录"},        {-799, ExitCode::SiteRefused, "频繁"},
        {12345, ExitCode::SiteRefused, "12345"},
    };
    for (const Case& c : cases) {
        // The message is "x", so the expected Chinese words must come from the code alone, not
        // from the reply's own message.
        const std::string body = R"({"code":)" + std::to_string(c.code) + R"(,"message":"x","data":null})";
        VideoInfo info;
        StreamSet streams;
        // The view and playurl parsers share one mapping; data is null here because the code is
        // checked first.
        for (const Failure& f : {ParseViewReply(body, info), ParsePlayUrlReply(body, streams)}) {
            EXPECT_EQ(f.code, c.exit) << c.code;
            EXPECT_NE(f.chinese.find(c.chinese), std::string::npos) << f.chinese;
            EXPECT_NE(f.ascii.find(std::to_string(c.code)), std::string::npos) << f.ascii;
        }
    }
    // HTTP 412 counts as a site refusal and 503 as a network failure; either way the ASCII text
    // carries the status.
    EXPECT_EQ(HttpStatusFailure(412).code, ExitCode::SiteRefused);
    EXPECT_NE(HttpStatusFailure(412).ascii.find("412"), std::string::npos);
    EXPECT_EQ(HttpStatusFailure(503).code, ExitCode::Network);
}

TEST(ApiReplies, OtherShapesNameWhatIsWrong)
{
    struct Case {
        std::function<Failure(const std::string&)> parse;
        std::string body;
        std::string named;  // in the ASCII text
    };
    const auto view = [](const std::string& b) {
        VideoInfo v;
        return ParseViewReply(b, v);
    };
    const auto play = [](const std::string& b) {
        StreamSet s;
        return ParsePlayUrlReply(b, s);
    };
    const auto nav = [](const std::string& b) {
        WbiKeys k;
        Account a;
        return ParseNavReply(b, k, a);
    };
    const auto generate = [](const std::string& b) {
        QrTicket t;
        return ParseQrGenerateReply(b, t);
    };
    const auto poll = [](const std::string& b) {
        QrPoll p;
        return ParseQrPollReply(b, p);
    };
    const auto spi = [](const std::string& b) {
        GuestIds g;
        return ParseSpiReply(b, g);
    };
    const std::vector<Case> cases = {
        {view, "", "not JSON"},
        {view, "<html><body>412</body></html>", "web page"},
        {view, R"([1,2])", "not JSON"},
        {view, R"({"code":"0"})", "code"},
        {view, R"({"code":0.5})", "code"},
        {view, R"({"code":0})", "data"},
        {view, R"({"code":0,"data":{"pages":[]}})", "data.title"},
        {view, R"({"code":0,"data":{"title":"t","pages":[]}})", "data.pages"},
        {view, R"({"code":0,"data":{"title":"t","pages":{}}})", "data.pages"},
        {view, R"({"code":0,"data":{"title":"t","pages":[{"cid":"1","page":1,"part":""}]}})",
         "data.pages[0].cid"},
        {view, R"({"code":0,"data":{"title":"t","pages":[{"cid":1,"page":1}]}})", "data.pages[0].part"},
        {view, R"({"code":0,"data":{"title":"t","pages":[{"cid":1,"page":1,"part":""},7]}})",
         "data.pages[1].cid"},
        {view, R"({"code":0,"data":{"title":5,"pages":[]}})", "data.title"},
        {play, R"({"code":0,"data":{"durl":[]}})", "data.dash"},
        {play, R"({"code":0,"data":{"dash":{"audio":[]}}})", "data.dash.video"},
        {play, R"({"code":0,"data":{"dash":{"video":{}}}})", "data.dash.video"},
        {play, R"({"code":0,"data":{"dash":{"video":[{"codecid":7,"baseUrl":"https://a.b/v"}]}}})",
         "data.dash.video[0].id"},
        {play, R"({"code":0,"data":{"dash":{"video":[{"id":80,"baseUrl":"https://a.b/v"}]}}})",
         "data.dash.video[0].codecid"},
        {play, R"({"code":0,"data":{"dash":{"video":[{"id":80,"codecid":7}]}}})",
         "data.dash.video[0].baseUrl"},
        {play, R"({"code":0,"data":{"dash":{"video":[{"id":80,"codecid":7,"baseUrl":"file:///c:/x"}]}}})",
         "data.dash.video[0].baseUrl"},
        {play,
         R"({"code":0,"data":{"dash":{"video":[{"id":80,"codecid":7,"baseUrl":"https://a.b/v","backupUrl":"x"}]}}})",
         "data.dash.video[0].backupUrl"},
        {play, R"({"code":0,"data":{"dash":{"video":[],"audio":[{"id":30280}]}}})",
         "data.dash.audio[0].baseUrl"},
        {play, R"({"code":0,"data":{"dash":{"video":[{"id":1e3,"codecid":7,"baseUrl":"https://a.b/v"}]}}})",
         "data.dash.video[0].id"},
        {nav, R"({"code":-101,"data":{}})", "data.wbi_img.img_url"},
        {nav,
         R"({"code":-101,"data":{"wbi_img":{"img_url":"https://a/b/abc.png","sub_url":"https://a/b/d.png"}}})",
         "signing keys"},
        {spi, R"({"code":0,"data":{"b_3":"a;b"}})", "data.b_3"},
        {spi, R"({"code":0,"data":{"b_3":"a\r\nX: y"}})", "data.b_3"},
        {generate, R"({"code":0,"data":{"url":"http://a.b/x","qrcode_key":"k1"}})", "data.url"},
        {generate, R"({"code":0,"data":{"url":"https://a.b/x","qrcode_key":"k&x=1"}})", "data.qrcode_key"},
        {generate, R"({"code":0,"data":{"url":"https://a.b/x"}})", "data.qrcode_key"},
        {poll, R"({"code":0,"data":{"url":""}})", "data.code"},
    };
    // Every shape error must be a site refusal, with the offending field's path in the ASCII text.
    // In the later cases, nav with -101 still needs both keys, and short key names are refused as
    // signing keys. A b_3 with ';' or a line break is refused, unlike b_4. The QR generate reply
    // needs an https address and a key free of '&' and '=', and a poll reply needs data.code.
    for (const Case& c : cases) {
        const Failure f = c.parse(c.body);
        EXPECT_EQ(f.code, ExitCode::SiteRefused) << c.body;
        EXPECT_NE(f.ascii.find(c.named), std::string::npos) << c.body << " -> " << f.ascii;
        EXPECT_FALSE(f.chinese.empty());
    }
}

}  // namespace

namespace {

TEST(ApiReplies, QrSignIn)
{
    QrTicket ticket;
    ASSERT_FALSE(ParseQrGenerateReply(
        R"({"code":0,"data":{"url":"https://account.bilibili.com/h5/scan-web?qrcode_key=0a1B","qrcode_key":"0a1B"}})",
        ticket));
    EXPECT_EQ(ticket.url, "https://account.bilibili.com/h5/scan-web?qrcode_key=0a1B");
    EXPECT_EQ(ticket.key, "0a1B");
    // The poll address is the passport host's poll path with the key and a fixed source parameter
    // appended.
    EXPECT_EQ(QrPollUrl("0a1B"),
              "https://passport.bilibili.com/x/passport-login/web/qrcode/"
              "poll?qrcode_key=0a1B&source=main-fe-header");

    struct Case {
        int code;
        QrState state;
    };
    // The envelope code is 0 each time; the state comes from the inner data.code.
    for (const Case& c : {Case{86101, QrState::Waiting}, Case{86090, QrState::Scanned},
                          Case{86038, QrState::Expired}, Case{0, QrState::Confirmed}}) {
        QrPoll poll;
        const std::string body =
            R"({"code":0,"data":{"url":"https://x.example/done","code":)" + std::to_string(c.code) + "}}";
        ASSERT_FALSE(ParseQrPollReply(body, poll)) << body;
        EXPECT_EQ(poll.state, c.state) << body;
        // The address is kept only for Confirmed; other states leave it empty even though the
        // reply carries one.
        EXPECT_EQ(poll.url, c.code == 0 ? "https://x.example/done" : "");
    }
    // A code the engine does not know ends the sign-in; so does an envelope refusal.
    QrPoll poll;
    // An inner code outside the four known ones is a sign-in failure whose ASCII text carries the
    // number.
    const Failure unknown = ParseQrPollReply(R"({"code":0,"data":{"code":86000}})", poll);
    EXPECT_EQ(unknown.code, ExitCode::SignIn);
    EXPECT_NE(unknown.ascii.find("86000"), std::string::npos);
    // A refusing envelope code wins over any inner state, giving a site refusal.
    EXPECT_EQ(ParseQrPollReply(R"({"code":-412,"data":null})", poll).code, ExitCode::SiteRefused);
}

}  // namespace
