// Tests of the session cookies taken from a sign-in reply and of their record.
#include "engine/core/session.h"

#include <gtest/gtest.h>

namespace {

using Cookies = std::vector<std::pair<std::string, std::string>>;

const std::string kSessData = "0a1b2c3d%2C1799999999%2Cab12c%2A51";

TEST(SessionFromSignIn, SetCookieHeadersThenTheOlderAddressForm)
{
    struct Case {
        std::vector<std::string> setCookies;
        std::string url;
        bool found;
        Cookies cookies;
    };
    const std::string crossDomain =
        "https://passport.biligame.com/x/passport-login/web/crossDomain?DedeUserID=42&DedeUserID__ckMd5=ab&"
        "Expires=1799999999&SESSDATA=" +
        kSessData + "&bili_jct=cd&gourl=https%3A%2F%2Fwww.bilibili.com";
    const std::vector<Case> cases = {
        // As the site answers now: the cookies as headers, the address a bare ticket.
        {{"SESSDATA=" + kSessData +
              "; Path=/; Domain=bilibili.com; Expires=Sat, 01 Jan 2028 00:00:00 GMT; HttpOnly; Secure",
          "bili_jct=cd; Path=/; Domain=bilibili.com", "DedeUserID=42; Path=/", "sid = \"s1\" ; Path=/",
          "buvid3=x; Path=/", "other=1"},
         "https://passport.biligame.com/x/passport-login/web/crossDomain?ticket=t1",
         true,
         {{"SESSDATA", kSessData}, {"bili_jct", "cd"}, {"DedeUserID", "42"}, {"sid", "s1"}}},
        // As it answered before: everything in the address's query.
        {{},
         crossDomain,
         true,
         {{"SESSDATA", kSessData}, {"bili_jct", "cd"}, {"DedeUserID", "42"}, {"DedeUserID__ckMd5", "ab"}}},
        // Headers without SESSDATA do not hide the address's cookies.
        {{"bili_jct=zz"},
         crossDomain,
         true,
         {{"SESSDATA", kSessData}, {"bili_jct", "cd"}, {"DedeUserID", "42"}, {"DedeUserID__ckMd5", "ab"}}},
        // Values that could break a header line are never taken.
        {{"SESSDATA=a\r\nX-Evil: 1"}, "https://x.example/?SESSDATA=a%20b;c", false, {}},
        {{"SESSDATA=; Path=/"}, "", false, {}},
        {{}, "not an address", false, {}},
    };
    for (const Case& c : cases) {
        Session session;
        session.cookies = {{"SESSDATA", "kept"}};
        ASSERT_EQ(SessionFromSignIn(c.setCookies, c.url, session), c.found) << c.url;
        const Cookies expected = c.found ? c.cookies : Cookies{{"SESSDATA", "kept"}};
        EXPECT_EQ(session.cookies, expected) << c.url;
    }
}

TEST(SessionRecord, RoundTripAndDamage)
{
    Session session;
    session.cookies = {{"SESSDATA", kSessData}, {"bili_jct", "cd"}, {"DedeUserID", "42"}};
    const std::string record = SessionRecord(session);
    Session read;
    ASSERT_TRUE(ParseSessionRecord(record, read));
    EXPECT_EQ(read.cookies, session.cookies);

    const std::vector<std::string> damaged = {
        "",
        record.substr(0, record.size() - 1),  // cut short
        "vantrel-session 2\nSESSDATA=a\n",
        "vantrel-session 1\nbili_jct=cd\n",         // no SESSDATA
        "vantrel-session 1\nSESSDATA=a\nevil=1\n",  // not a session cookie
        "vantrel-session 1\nSESSDATA=a b\n",        // not a cookie value
        "vantrel-session 1\nSESSDATA\n",
        "vantrel-session 1\nSESSDATA=" + std::string(20000, 'a') + "\n",
    };
    for (const std::string& text : damaged) {
        Session kept;
        EXPECT_FALSE(ParseSessionRecord(text, kept)) << text.substr(0, 60);
        EXPECT_TRUE(kept.cookies.empty());
    }

    CookieJar jar;
    jar.Set("buvid3", "g");
    AddSessionToJar(session, jar);
    EXPECT_EQ(jar.HeaderValue(), "DedeUserID=42; SESSDATA=" + kSessData + "; bili_jct=cd; buvid3=g");
}

}  // namespace
