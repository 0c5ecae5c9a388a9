// Tests of reading the site's video-info answer.
#include "service/view_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "service/fake_view_site.h"

namespace {

const std::string kPic = "http://i0.hdslb.com/bfs/archive/0123abcd.jpg";

std::string WithPic(const std::string& picJson)
{
    return R"({"code":0,"message":"0","data":{"pic":)" + picJson + "}}";
}

TEST(InterpretViewReply, FoundOnlyForCodeZeroAndAUsablePicture)
{
    const struct {
        const char* name;
        int status;
        std::string body;
        LookupOutcome outcome;
        int detail;
    } cases[] = {
        {"plain answer", 200, WithPic('"' + kPic + '"'), LookupOutcome::Found, 0},
        {"JSON escapes are undone", 200, WithPic(R"("http:\/\/i0.hdslb.com\/bfs\/archive\/0123abcd.jpg")"),
         LookupOutcome::Found, 0},
        {"no such video", 200, R"({"code":-404,"message":"啥都木有","ttl":1})", LookupOutcome::SiteCode,
         -404},
        {"hidden video", 200, R"({"code":62002,"message":"稿件不可见"})", LookupOutcome::SiteCode, 62002},
        {"blocked with a 412 page", 412, "<html>blocked</html>", LookupOutcome::HttpError, 412},
        {"server error", 503, WithPic('"' + kPic + '"'), LookupOutcome::HttpError, 503},
        {"not JSON", 200, "<html>hello</html>", LookupOutcome::Garbage, 0},
        {"empty", 200, "", LookupOutcome::Garbage, 0},
        {"cut short", 200, WithPic('"' + kPic + '"').substr(0, 40), LookupOutcome::Garbage, 0},
        {"an array", 200, "[0]", LookupOutcome::Garbage, 0},
        {"code missing", 200, R"({"data":{"pic":")" + kPic + R"("}})", LookupOutcome::Garbage, 0},
        {"code as text", 200, R"({"code":"0","data":{"pic":")" + kPic + R"("}})", LookupOutcome::Garbage, 0},
        {"code out of range", 200, R"({"code":99999999999999999999})", LookupOutcome::Garbage, 0},
        {"huge code", 200, R"({"code":-9999999999})", LookupOutcome::SiteCode, -1},
        {"data null", 200, R"({"code":0,"data":null})", LookupOutcome::Garbage, 0},
        {"pic missing", 200, R"({"code":0,"data":{"title":"x"}})", LookupOutcome::Garbage, 0},
        {"pic a number", 200, WithPic("12"), LookupOutcome::Garbage, 0},
        {"pic null", 200, WithPic("null"), LookupOutcome::Garbage, 0},
        {"pic not under archive/", 200, WithPic(R"("http://i0.hdslb.com/bfs/face/x.jpg")"),
         LookupOutcome::BadPicture, 0},
        {"pic with a quote", 200, WithPic(R"("http://h/archive/x\"}.jpg")"), LookupOutcome::BadPicture, 0},
        {"pic with a zero byte", 200, WithPic(R"("http://h/archive/x\u0000.jpg")"), LookupOutcome::BadPicture,
         0},
        {"pic not ASCII", 200, WithPic(R"("http://h/archive/\u5c01.jpg")"), LookupOutcome::BadPicture, 0},
        {"pic only in a nested object", 200, R"({"code":0,"data":{"owner":{"pic":")" + kPic + R"("}}})",
         LookupOutcome::Garbage, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoverLookup lookup = InterpretViewReply(c.status, c.body);
        EXPECT_EQ(lookup.outcome, c.outcome);
        EXPECT_EQ(lookup.detail, c.detail);
        EXPECT_EQ(lookup.url, c.outcome == LookupOutcome::Found ? kPic : "");
    }
}

TEST(InterpretViewReply, LargeAndDeepAnswers)
{
    // The site's own shape, with everything but the picture to skip.
    EXPECT_EQ(InterpretViewReply(200, FakeViewSite::ViewReply("BV17x411w7KC")).url,
              FakeViewSite::PictureFor("BV17x411w7KC"));

    // A long series in the answer, before the picture.
    std::string episodes = "[";
    for (int i = 0; i < 20000; ++i) episodes += R"({"aid":1,"title":"episode","arc":{"pic":"x"}},)";
    episodes += "{}]";
    std::string body =
        R"({"code":0,"data":{"ugc_season":{"episodes":)" + episodes + R"(},"pic":")" + kPic + R"("}})";
    EXPECT_EQ(InterpretViewReply(200, body).url, kPic);

    // Nesting deep enough to end a recursive reader.
    std::string deep =
        R"({"code":0,"data":{"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}}";
    EXPECT_EQ(InterpretViewReply(200, deep).outcome, LookupOutcome::Garbage);
    EXPECT_EQ(InterpretViewReply(200, std::string(100000, '[')).outcome, LookupOutcome::Garbage);
}

}  // namespace
