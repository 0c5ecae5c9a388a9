// Tests of the engine's HTTP layer against the local test server
// (tests/http_server.py), which is also the HTTP proxy the engine's test aid
// VANTREL_ENGINE_TEST_PROXY points at.
#include <winsock2.h>
#include <windows.h>

#include "engine/win/http_win.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/server_test.h"

namespace {

using namespace test_server;

// Each test starts with the test CA trusted and VANTREL_ENGINE_TEST_PROXY naming the server's
// port; TearDown removes the variable again.
class EngineHttpTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(test_server::TrustTestCa(port_));
        // HttpSession::Open reads the variable only when a session opens, so it must be set before
        // any Get.
        UseProxy(true);
    }
    void TearDown() override { UseProxy(false); }

    void UseProxy(bool on) const
    {
        const std::wstring proxy = L"127.0.0.1:" + std::to_wstring(port_);
        // A null value deletes the variable; TestProxy then finds nothing, and Open falls back to
        // the machine or user proxy settings.
        SetEnvironmentVariableW(L"VANTREL_ENGINE_TEST_PROXY", on ? proxy.c_str() : nullptr);
    }

    // Opens a fresh session per call, so each call sees the current proxy variable; the 20 s
    // deadline caps the connect and receive waits through Deadline::LeftMs.
    WebReply Get(const std::string& url, const CookieJar& jar = {}) const
    {
        HttpSession session;
        std::string error;
        EXPECT_TRUE(session.Open(error)) << error;
        SiteClient client(session, jar, Deadline::After(std::chrono::seconds(20)));
        return client.Get(url);
    }

    std::string Https(const std::string& path) const
    {
        return "https://localhost:" + std::to_string(httpsPort_) + path;
    }
};

TEST_F(EngineHttpTest, HttpsThroughTheTestProxyWithTheSiteHeaders)
{
    ASSERT_TRUE(ScriptReply(port_, "/x/api?a=1", Ok(R"({"code":0})")));
    const WebReply reply = Get(Https("/x/api?a=1"));
    ASSERT_TRUE(reply.reached) << reply.netError;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"code":0})");

    // The proxy saw a tunnel to the named host, then the request inside it.
    const std::string tunnel = RecordedRequest(port_, 1);
    // rfind from position 0 matches only at the start, so this is a prefix test that leaves the
    // HTTP minor version open.
    EXPECT_EQ(tunnel.rfind("CONNECT localhost:" + std::to_string(httpsPort_) + " HTTP/1.", 0), 0u) << tunnel;
    // Inside the tunnel Wine's WinHTTP names the whole address; Windows' names the path.
    const std::string inner = LastRequest(port_);
    const std::string address = Https("/x/api?a=1");
    EXPECT_TRUE(inner.rfind("GET /x/api?a=1 HTTP/1.1\r\n", 0) == 0 ||
                inner.rfind("GET " + address + " HTTP/1.1\r\n", 0) == 0)
        << inner;
    // No Cookie appears because the default jar is empty, and SiteHeaders adds one only for a
    // non-empty jar.
    EXPECT_NE(inner.find("\r\nReferer: https://www.bilibili.com/\r\n"), std::string::npos) << inner;
    EXPECT_NE(inner.find("\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0"), std::string::npos) << inner;
    EXPECT_EQ(inner.find("Cookie:"), std::string::npos) << inner;
}

TEST_F(EngineHttpTest, PlainHttpGoesToTheProxyInAbsoluteForm)
{
    ASSERT_TRUE(ScriptReply(port_, "/plain", Ok("p")));
    const std::string url = "http://localhost:" + std::to_string(port_) + "/plain";
    const WebReply reply = Get(url);
    ASSERT_TRUE(reply.reached) << reply.netError;
    EXPECT_EQ(reply.body, "p");
    EXPECT_EQ(RecordedRequest(port_, 1).rfind("GET " + url + " HTTP/1.1\r\n", 0), 0u);
}

TEST_F(EngineHttpTest, RedirectsComeBackUnfollowed)
{
    ASSERT_TRUE(ScriptReply(
        port_, "/short",
        Reply("HTTP/1.1 302 Found", "", "Location: https://www.bilibili.com/video/BV17x411w7KC")));
    const WebReply reply = Get(Https("/short"));
    ASSERT_TRUE(reply.reached) << reply.netError;
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.location, "https://www.bilibili.com/video/BV17x411w7KC");
    // Two requests show that the Location target was never fetched, since Send turns off WinHTTP's
    // redirects.
    EXPECT_EQ(RequestCount(port_), 2);  // the tunnel and the one request in it
}

TEST_F(EngineHttpTest, ABodyBrokenOffIsNoReply)
{
    // The head promises 100 bytes but ten arrive before the close; either a failed read or the
    // length check in SiteClient::Get leaves reached false.
    ASSERT_TRUE(ScriptReply(port_, "/cut",
                            "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten.."));
    const WebReply reply = Get(Https("/cut"));
    EXPECT_FALSE(reply.reached);
    EXPECT_FALSE(reply.netError.empty());
}

TEST_F(EngineHttpTest, NoServerEndsAtOnceWithoutAProxy)
{
    // With the proxy still set, the request would reach the listening server instead of failing to
    // connect.
    UseProxy(false);
    const WebReply reply = Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
    EXPECT_FALSE(reply.reached);
    EXPECT_EQ(reply.netError, "cannot connect");
}

TEST(SiteHeaders, CookiesOnlyForTheSiteHosts)
{
    CookieJar jar;
    jar.Set("buvid3", "B3");
    EXPECT_NE(SiteHeaders("https://api.bilibili.com/x", &jar).find(L"Cookie: buvid3=B3\r\n"),
              std::wstring::npos);
    // A video-server host, one that only starts with the site's domain, and one that ends with its
    // name without a dot boundary all get no Cookie.
    for (const char* url : {"https://upos-sz-mirrorcos.bilivideo.com/v", "https://bilibili.com.example/x",
                            "https://evilbilibili.com/x"})
        EXPECT_EQ(SiteHeaders(url, &jar).find(L"Cookie"), std::wstring::npos) << url;
}

}  // namespace
