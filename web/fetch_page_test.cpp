// Tests of FetchPage against the local test server (tests/http_server.py).
//
// Run through the server, which passes its ports in the environment:
//   python3 tests/http_server.py --exec -- wine64 fetch_page_test.exe
// The server is scripted and read back over plain Winsock
// (tests/support/test_server_client.h), so control traffic never touches
// WinInet's cookie store, cache or connection pool.
#include "web/fetch_page.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_text.h"
#include "tests/support/server_test.h"

namespace {

using namespace test_server;

// A request as the server recorded it, split by Request(). `head` runs from the line after the
// request line up to the blank line.
struct Recorded {
    std::string requestLine;
    std::string head;  // the header lines, each followed by CR LF
    std::string body;
};

// The value of the only line named `name` (any case); "<none>" or "<several>".
std::string HeaderValue(const std::string& head, const std::string& name)
{
    // The walk needs every line, the last one included, to end with CR LF, which is how Request()
    // builds `head`. `at` steps past each CR LF.
    std::string found = "<none>";
    for (size_t at = 0; at < head.size();) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        // Comparing the colon's position with the name's length keeps a longer name from matching
        // by its start. "Cookie2:" has its colon at 7, so it does not match "Cookie".
        if (colon == std::string::npos || colon != name.size() ||
            _strnicmp(line.c_str(), name.c_str(), colon) != 0)
            continue;
        // A second matching line ends the search at once, so a header sent twice shows as
        // "<several>" and not as one of its values.
        if (found != "<none>") return "<several>";
        const size_t value = line.find_first_not_of(' ', colon + 1);
        // Blanks after the colon are skipped. A line holding nothing but blanks after its colon
        // gives "".
        found = value == std::string::npos ? "" : line.substr(value);
    }
    return found;
}

class FetchPageTest : public ServerTest {
protected:
    std::string Url(const std::string& path) const
    {
        // Always loopback and the plain HTTP port. The HTTPS tests build their own URLs with
        // `httpsPort_`.
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    void Script(const std::string& path, const std::string& rawReply) const
    {
        // ASSERT_TRUE in a helper returns only from the helper, so the calling test goes on after
        // a failed scripting.
        ASSERT_TRUE(ScriptReply(port_, path, rawReply));
    }

    int RequestCount() const { return test_server::RequestCount(port_); }

    // Request n (1-based; -1 is the last one) as the server received it.
    Recorded Request(int n = -1) const
    {
        const std::string raw = RecordedRequest(port_, n);
        Recorded r;
        const size_t lineEnd = raw.find("\r\n");
        const size_t headEnd = raw.find("\r\n\r\n");
        // With no blank line in the record, every field stays empty.
        if (headEnd == std::string::npos) return r;
        r.requestLine = raw.substr(0, lineEnd);
        // For "GET / HTTP/1.1\r\nHost: h\r\n\r\nbody", lineEnd is 14 and headEnd is 23, so head is
        // the 9 bytes "Host: h\r\n" from offset 16, and body starts at offset 27 with "body".
        r.head = raw.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
        r.body = raw.substr(headEnd + 4);
        return r;
    }

    // Trusts the server's test CA for this user, as the prefix is the test's own.
    void TrustTestCa() const { ASSERT_TRUE(test_server::TrustTestCa(port_)); }
};

TEST_F(FetchPageTest, BareGetSendsTheDefaultHeaderBlock)
{
    Script("/Bare", Ok("hello"));
    // The Referer carries the URL exactly as given, case and query included.
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(port_) + "/Bare?Q=1";
    std::string headers;
    // `headers` is given as empty text. Since defaults are added and tidying is on, it comes back
    // holding only the three default lines.
    EXPECT_EQ(AsText(FetchPage(url, 0, {}, nullptr, nullptr, &headers)), "hello");

    // The order Accept, Referer, Accept-Language follows AddDefaultHeaderLines. For GET there is
    // no Content-Type line, and with no jar there is no Cookie line.
    const std::string block = "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn";
    EXPECT_EQ(headers, block);
    const Recorded r = Request();
    EXPECT_EQ(r.requestLine, "GET /Bare?Q=1 HTTP/1.1");
    // CR LF on both sides makes the block match whole lines in a row of the sent head, not just
    // any substring.
    EXPECT_NE(r.head.find("\r\n" + block + "\r\n"), std::string::npos) << r.head;
    // With no agent line in the block, the test expects DefaultUserAgent.
    EXPECT_EQ(HeaderValue(r.head, "User-Agent"), DefaultUserAgent);
    EXPECT_EQ(HeaderValue(r.head, "Host"), "127.0.0.1:" + std::to_string(port_));
    EXPECT_EQ(HeaderValue(r.head, "Cookie"), "<none>");
    EXPECT_EQ(HeaderValue(r.head, "Content-Type"), "<none>");
    EXPECT_EQ(r.body, "");
}

TEST_F(FetchPageTest, BareGetSendsNothingElse)
{
    Script("/only", Ok("x"));
    FetchPage(Url("/only"));
    const Recorded r = Request();
    // Beside the default lines only Host and the agent, the platform's own, may go.
    std::string others;
    for (size_t at = 0; at < r.head.size();) {
        const size_t end = r.head.find("\r\n", at);
        // The name is the text from the line's start up to the next colon.
        const std::string name = r.head.substr(at, r.head.find(':', at) - at);
        if (name != "Host" && name != "User-Agent" && name != "Accept" && name != "Referer" &&
            name != "Accept-Language")
            others += r.head.substr(at, end + 2 - at);
        at = end + 2;
    }
    EXPECT_EQ(others, "") << r.head;
}

TEST_F(FetchPageTest, WithoutDefaultLinesTheBlockMayStayEmpty)
{
    Script("/plain", Ok("ok"));
    std::string headers;
    // The twelfth argument, false, switches off the default lines. With an empty block nothing is
    // added, yet the agent still goes.
    EXPECT_EQ(AsText(FetchPage(Url("/plain"), 0, {}, nullptr, nullptr, &headers, nullptr, false, nullptr, {},
                               true, false)),
              "ok");
    EXPECT_EQ(headers, "");
    const Recorded r = Request();
    EXPECT_EQ(HeaderValue(r.head, "Accept"), "<none>");
    EXPECT_EQ(HeaderValue(r.head, "Referer"), "<none>");
    EXPECT_EQ(HeaderValue(r.head, "User-Agent"), DefaultUserAgent);
}

TEST_F(FetchPageTest, AgentComesFromTheHeaderBlock)
{
    Script("/ua", Ok("ok"));
    for (const char* block : {"User-Agent: Tool/1", "user-agent: Tool/1"}) {
        // Each spelling of the agent line is tried with tidying on and off.
        for (bool tidy : {true, false}) {
            std::string headers = block;
            FetchPage(Url("/ua"), 0, {}, nullptr, nullptr, &headers, nullptr, false, nullptr, {}, true, true,
                      tidy);
            // One line only: the agent and the block's own line must not both go.
            EXPECT_EQ(HeaderValue(Request().head, "User-Agent"), "Tool/1") << block << " tidy=" << tidy;
            // The block's first 18 bytes are checked because default lines are appended after it.
            // Tidying changes only the name's letters.
            EXPECT_EQ(headers.substr(0, 18), tidy ? "User-Agent: Tool/1" : block);
        }
    }
}

TEST_F(FetchPageTest, OutOfRangeMethodsAreGet)
{
    Script("/m", Ok("ok"));
    // 9 and -1 lie outside 0..7, and 8 is the first index past CONNECT. Each becomes GET.
    for (int method : {9, -1, 8}) {
        ByteBlock postBytes = {'z'};
        EXPECT_EQ(AsText(FetchPage(Url("/m"), method, "a=1", nullptr, nullptr, nullptr, nullptr, false,
                                   &postBytes)),
                  "ok");
        const Recorded r = Request();
        EXPECT_EQ(r.requestLine, "GET /m HTTP/1.1") << method;
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(HeaderValue(r.head, "Content-Type"), "<none>");
        // The GET branch never reads `postText` or `postBytes`, so the caller's byte stays as it
        // was.
        EXPECT_EQ(postBytes, ByteBlock{'z'});
    }
}

TEST_F(FetchPageTest, GetIgnoresPostBytesAndPostText)
{
    Script("/g", Ok("ok"));
    ByteBlock postBytes = {'a', 'b'};
    FetchPage(Url("/g"), 0, "t=1", nullptr, nullptr, nullptr, nullptr, false, &postBytes);
    const Recorded r = Request();
    EXPECT_EQ(r.requestLine, "GET /g HTTP/1.1");
    EXPECT_EQ(r.body, "");
    const std::string length = HeaderValue(r.head, "Content-Length");
    // No body goes with GET. The platform may leave out Content-Length or send 0, so either is
    // accepted.
    EXPECT_TRUE(length == "<none>" || length == "0") << length;
}

// Method 1 is POST. An empty `postBytes` is filled from the text, so the caller can see what was
// sent.
TEST_F(FetchPageTest, PostSendsTextAsFormAndFillsPostBytes)
{
    Script("/post", Ok("posted"));
    std::string headers;
    ByteBlock postBytes;
    EXPECT_EQ(
        AsText(FetchPage(Url("/post"), 1, "a=1&b=2", nullptr, nullptr, &headers, nullptr, false, &postBytes)),
        "posted");
    const Recorded r = Request();
    EXPECT_EQ(r.requestLine, "POST /post HTTP/1.1");
    EXPECT_EQ(r.body, "a=1&b=2");
    EXPECT_EQ(HeaderValue(r.head, "Content-Type"), "application/x-www-form-urlencoded");
    const std::string last = "\r\nContent-Type: application/x-www-form-urlencoded";
    // The form type is added after Accept-Language, so it is the last line of the returned block.
    EXPECT_EQ(headers.substr(headers.size() - last.size()), last);
    EXPECT_EQ(AsText(postBytes), "a=1&b=2");
}

TEST_F(FetchPageTest, PostBytesWinOverPostTextAndKeepZeroBytes)
{
    Script("/bin", Ok("ok"));
    const ByteBlock bytes = {'x', 0, 0xFF, 'y'};
    // A non-empty `postBytes` is sent as it is and the text is not used. Because the body goes by
    // its size, the zero byte and 0xFF arrive too.
    ByteBlock postBytes = bytes;
    // A Content-Type of the caller's own keeps the form one away.
    std::string headers = "content-type: application/octet-stream";
    FetchPage(Url("/bin"), 1, "ignored", nullptr, nullptr, &headers, nullptr, false, &postBytes);
    const Recorded r = Request();
    // The length argument keeps the zero byte inside the expected string.
    EXPECT_EQ(r.body, std::string("x\0\xFFy", 4));
    EXPECT_EQ(HeaderValue(r.head, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(postBytes, bytes);
}

TEST_F(FetchPageTest, PutSendsTheBodyWithoutContentType)
{
    Script("/put", Ok("put"));
    std::string headers;
    // Method 3 is PUT. The body still comes from the text, but the default form type is added only
    // for POST.
    FetchPage(Url("/put"), 3, "x=1", nullptr, nullptr, &headers);
    const Recorded r = Request();
    EXPECT_EQ(r.requestLine, "PUT /put HTTP/1.1");
    EXPECT_EQ(r.body, "x=1");
    EXPECT_EQ(HeaderValue(r.head, "Content-Type"), "<none>");
    EXPECT_EQ(headers.find("Content-Type"), std::string::npos);
}

TEST_F(FetchPageTest, OtherVerbs)
{
    Script("/v", Ok("body"));
    // Index 7, CONNECT, is left out of this list.
    const std::pair<int, const char*> verbs[] = {{2, "HEAD"}, {4, "OPTIONS"}, {5, "DELETE"}, {6, "TRACE"}};
    for (const auto& [method, verb] : verbs) {
        const ByteBlock body = FetchPage(Url("/v"), method);
        EXPECT_EQ(Request().requestLine, std::string(verb) + " /v HTTP/1.1");
        // The server is scripted with a body, yet a HEAD reply is expected to bring none.
        EXPECT_EQ(AsText(body), method == 2 ? "" : "body") << verb;
    }
}

TEST_F(FetchPageTest, CallersAcceptLineIsTidiedNotDoubled)
{
    Script("/acc", Ok("ok"));
    // The lower-case "accept:" is found regardless of case, so no second Accept is added. Tidying
    // then upper-cases its name.
    std::string headers = "accept: text/html";
    FetchPage(Url("/acc"), 0, {}, nullptr, nullptr, &headers);
    EXPECT_EQ(headers, "Accept: text/html\r\nReferer: " + Url("/acc") + "\r\nAccept-Language: zh-cn");
    EXPECT_NE(Request().head.find("\r\nAccept: text/html\r\n"), std::string::npos);
}

TEST_F(FetchPageTest, LinesWithoutColonStayOnlyWhenNotTidied)
{
    Script("/lines", Ok("ok"));
    std::string tidied = "X-A: 1\r\njunk\r\nX-B: 2";
    // With tidying on, "junk" has no colon and is dropped. The default lines are appended after
    // tidying has run.
    FetchPage(Url("/lines"), 0, {}, nullptr, nullptr, &tidied);
    EXPECT_EQ(tidied,
              "X-A: 1\r\nX-B: 2\r\nAccept: */*\r\nReferer: " + Url("/lines") + "\r\nAccept-Language: zh-cn");

    std::string kept = "X-A: 1\r\njunk\r\nX-B: 2";
    // The thirteenth argument, false, turns tidying off, so "junk" stays in the block and goes to
    // the platform.
    EXPECT_EQ(AsText(FetchPage(Url("/lines"), 0, {}, nullptr, nullptr, &kept, nullptr, false, nullptr, {},
                               true, true, false)),
              "ok");
    EXPECT_EQ(kept, "X-A: 1\r\njunk\r\nX-B: 2\r\nAccept: */*\r\nReferer: " + Url("/lines") +
                        "\r\nAccept-Language: zh-cn");
    // The platform skips the line it cannot parse and sends the others.
    const Recorded r = Request();
    EXPECT_EQ(HeaderValue(r.head, "X-A"), "1");
    EXPECT_EQ(HeaderValue(r.head, "X-B"), "2");
}

TEST_F(FetchPageTest, CookieLineInBothForms)
{
    Script("/c", Ok("ok"));
    std::string cookies = "a=1", headers;
    // Defaults and tidying are off. The cookie line always begins with CR LF, so with an empty
    // block the result starts with it.
    FetchPage(Url("/c"), 0, {}, &cookies, nullptr, &headers, nullptr, false, nullptr, {}, true, false, false);
    EXPECT_EQ(headers, "\r\nCookie: a=1");
    EXPECT_EQ(HeaderValue(Request().head, "Cookie"), "a=1");

    // Text that already holds "Cookie:" is appended after a bare CR LF, without a second name.
    cookies = "Cookie: b=2; c=3";
    headers = "X-A: 1";
    FetchPage(Url("/c"), 0, {}, &cookies, nullptr, &headers, nullptr, false, nullptr, {}, true, false, false);
    EXPECT_EQ(headers, "X-A: 1\r\nCookie: b=2; c=3");
    EXPECT_EQ(HeaderValue(Request().head, "Cookie"), "b=2; c=3");

    // The cookie text goes out as written: added after the names are tidied.
    cookies = "a=1";
    headers = "x-a: 1";
    // Tidying upper-cases "x-a", but the cookie line is added afterwards and is not touched.
    FetchPage(Url("/c"), 0, {}, &cookies, nullptr, &headers, nullptr, false, nullptr, {}, true, false, true);
    EXPECT_EQ(headers, "X-A: 1\r\nCookie: a=1");
}

TEST_F(FetchPageTest, GivenCookiesSwitchOffThePlatformStore)
{
    // A name of this run's own, as the store may outlive the test.
    const std::string name = "store" + std::to_string(GetTickCount());
    Script("/set-store", Ok("set", "Set-Cookie: " + name + "=1; path=/"));
    Script("/set-jar", Ok("set", "Set-Cookie: " + name + "jar=1; path=/"));
    Script("/look", Ok("ok"));

    // Left out, the platform keeps and sends the cookie...
    FetchPage(Url("/set-store"));
    FetchPage(Url("/look"));
    // With `cookies` left out, the platform stores the cookie from /set-store and sends it on the
    // next request.
    EXPECT_EQ(HeaderValue(Request().head, "Cookie"), name + "=1");
    // ...given as the empty text, it neither sends it...
    std::string cookies;
    // Given even as empty text, `cookies` switches off the platform's store. An empty jar adds no
    // Cookie line.
    FetchPage(Url("/look"), 0, {}, &cookies);
    EXPECT_EQ(HeaderValue(Request().head, "Cookie"), "<none>");
    // ...nor stores what the reply sets; the caller's text gets it instead.
    FetchPage(Url("/set-jar"), 0, {}, &cookies);
    // The reply's cookie reaches the jar through merging. Left out once more, the store then sends
    // only the first cookie, so the jar's cookie was never stored.
    EXPECT_EQ(cookies, name + "jar=1");
    FetchPage(Url("/look"));
    EXPECT_EQ(HeaderValue(Request().head, "Cookie"), name + "=1");
}

TEST_F(FetchPageTest, CollectsOnlySetCookieLinesFirstPairs)
{
    // Wine rebuilds each line as "Name: value", so a line without the blank
    // cannot reach FetchPage from a server; the name's case does survive.
    Script("/sc", Ok("ok",
                     "Set-Cookie: a=1; path=/; HttpOnly\r\n"
                     "X-Note: Set-Cookie: n=1\r\n"
                     "Set-Cookie: b=2\r\n"
                     "X-Set-Cookie: z=9\r\n"
                     "set-cookie: x=7\r\n"
                     "Set-Cookie: c=3;expires=Wed, 01 Jan 2031 00:00:00 GMT"));
    // With no jar, `newCookies` is overwritten by the reply's cookies, so "old" is gone.
    std::string newCookies = "old", replyHeaders;
    FetchPage(Url("/sc"), 0, {}, nullptr, &newCookies, nullptr, &replyHeaders);
    // Only lines named exactly "Set-Cookie" before ": " count. The lower-case "set-cookie",
    // "X-Set-Cookie" and the X-Note value do not. Attributes after the first ";" go.
    EXPECT_EQ(newCookies, "a=1; b=2; c=3") << replyHeaders;
    // `replyHeaders` holds the raw head, status line first.
    EXPECT_EQ(replyHeaders.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    EXPECT_NE(replyHeaders.find("\r\nSet-Cookie: b=2\r\n"), std::string::npos);
}

TEST_F(FetchPageTest, EmptyGivenCookiesBecomeTheRepliesCookies)
{
    Script("/fresh", Ok("ok", "Set-Cookie: a=1\r\nSet-Cookie: gone=deleted\r\nSet-Cookie: b=2; path=/"));
    std::string cookies, newCookies;
    // The jar is empty, so merging gives the reply's cookies without "gone=deleted". `newCookies`
    // gets the merged jar as well.
    FetchPage(Url("/fresh"), 0, {}, &cookies, &newCookies);
    EXPECT_EQ(cookies, "a=1; b=2");
    EXPECT_EQ(newCookies, "a=1; b=2");
}

TEST_F(FetchPageTest, MergesRepliesCookiesIntoTheJar)
{
    Script("/merge", Ok("ok", "Set-Cookie: b=3; path=/\r\nSet-Cookie: a=deleted"));
    std::string cookies = "a=1; b=2", newCookies;
    FetchPage(Url("/merge"), 0, {}, &cookies, &newCookies);
    // The request carries the jar as it was before merging.
    EXPECT_EQ(HeaderValue(Request().head, "Cookie"), "a=1; b=2");
    // The merged list starts as b=3, a=deleted. The old a=1 and b=2 both have names already in it,
    // so neither joins. Dropping a=deleted then leaves "b=3".
    EXPECT_EQ(cookies, "b=3");
    EXPECT_EQ(newCookies, "b=3");

    // Without merging the jar is left alone and the reply's cookies come raw.
    cookies = "a=1; b=2";
    // The eleventh argument, false, turns merging off.
    FetchPage(Url("/merge"), 0, {}, &cookies, &newCookies, nullptr, nullptr, false, nullptr, {}, false);
    EXPECT_EQ(cookies, "a=1; b=2");
    EXPECT_EQ(newCookies, "b=3; a=deleted");
}

TEST_F(FetchPageTest, RedirectsAreFollowedUnlessForbidden)
{
    Script("/from", Reply("HTTP/1.1 302 Found", "moved", "Location: /to"));
    Script("/to", Ok("arrived"));
    std::string replyHeaders;
    // The redirect is followed. `replyHeaders` is the final reply's head, and the last recorded
    // request is the one for /to.
    EXPECT_EQ(AsText(FetchPage(Url("/from"), 0, {}, nullptr, nullptr, nullptr, &replyHeaders)), "arrived");
    EXPECT_EQ(replyHeaders.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(Request().requestLine, "GET /to HTTP/1.1");

    const int before = RequestCount();
    // With `noRedirect` set, exactly one request goes. The body and head are those of the 302
    // reply.
    EXPECT_EQ(AsText(FetchPage(Url("/from"), 0, {}, nullptr, nullptr, nullptr, &replyHeaders, true)),
              "moved");
    EXPECT_EQ(replyHeaders.substr(0, 18), "HTTP/1.1 302 Found");
    EXPECT_EQ(RequestCount(), before + 1);
}

TEST_F(FetchPageTest, GoesThroughTheProxyForPlainHttp)
{
    Script("/proxied", Ok("via proxy"));
    // The proxy is given as bare host and port. For plain HTTP, FetchPage names it for the http
    // scheme.
    const std::string proxy = "127.0.0.1:" + std::to_string(port_);
    const std::string url = "http://localhost:" + std::to_string(port_) + "/proxied";
    EXPECT_EQ(AsText(FetchPage(url, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, proxy)),
              "via proxy");
    // The proxy's own record shows the absolute URL; the origin's comes after.
    ASSERT_EQ(RequestCount(), 2);
    EXPECT_EQ(Request(1).requestLine, "GET " + url + " HTTP/1.1");
    EXPECT_EQ(Request(2).requestLine, "GET /proxied HTTP/1.1");
}

TEST_F(FetchPageTest, UnreachableServerGivesEmptyResults)
{
    // Nothing answers on this port. The handles open, but the request gets no reply.
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
    std::string newCookies = "old", replyHeaders, headers;
    EXPECT_TRUE(FetchPage(url, 0, {}, nullptr, &newCookies, &headers, &replyHeaders).empty());
    // An empty head leaves ReadReplyHead's 5000 blanks. These hold no Set-Cookie line, so
    // `newCookies` becomes empty.
    EXPECT_EQ(replyHeaders, std::string(5000, ' '));
    EXPECT_EQ(newCookies, "");
    // The default lines were added before sending, so they come back even though the request
    // failed.
    EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn");

    // With a jar, merging leaves the old cookies as they were.
    std::string cookies = "a=1; b=2";
    // Merging an empty set of new cookies leaves the jar unchanged, and `newCookies` receives the
    // jar.
    FetchPage(url, 0, {}, &cookies, &newCookies);
    EXPECT_EQ(cookies, "a=1; b=2");
    EXPECT_EQ(newCookies, "a=1; b=2");
}

TEST_F(FetchPageTest, FailureBeforeTheRequestChangesNoArgument)
{
    // No port fits in 16 bits here: no connection is made, nothing is touched.
    std::string headers = "X-A: 1", replyHeaders = "r", newCookies = "n", cookies = "c=1";
    ByteBlock postBytes;
    // Port 70080 exceeds 0xFFFF, so FetchPage returns before any header, cookie or body step.
    // Every argument keeps its value, and `postBytes` stays empty despite POST and text.
    EXPECT_TRUE(FetchPage("http://127.0.0.1:70080/x", 1, "p=1", &cookies, &newCookies, &headers,
                          &replyHeaders, false, &postBytes)
                    .empty());
    EXPECT_EQ(headers, "X-A: 1");
    EXPECT_EQ(replyHeaders, "r");
    EXPECT_EQ(newCookies, "n");
    EXPECT_EQ(cookies, "c=1");
    EXPECT_TRUE(postBytes.empty());
}

TEST_F(FetchPageTest, ReplyHeadMustFitInFiveThousandBytes)
{
    // Learn the head's size for one padding, then pad it to 4999 and 5000 bytes:
    // with its terminating zero the first fits and the second does not. Wine
    // cuts single header lines at 4095 bytes, so the padding takes five lines.
    const auto scriptPadded = [&](size_t pad) {
        std::string lines = "Set-Cookie: big=1";
        for (int i = 0; i < 4; ++i) lines += "\r\nX-Pad" + std::to_string(i) + ": " + std::string(1000, 'p');
        Script("/big", Ok("body", lines + "\r\nX-Last: " + std::string(pad, 'q')));
    };
    std::string replyHeaders, newCookies;
    scriptPadded(100);
    FetchPage(Url("/big"), 0, {}, nullptr, nullptr, nullptr, &replyHeaders);
    // This also keeps the subtraction below from wrapping round as size_t.
    ASSERT_LT(replyHeaders.size(), 4999u);
    // The head grows by as many bytes as the padding does. A first head of 4300 bytes gives 100 +
    // 699 = 799.
    const size_t fits = 100 + (4999 - replyHeaders.size());

    scriptPadded(fits);
    EXPECT_EQ(AsText(FetchPage(Url("/big"), 0, {}, nullptr, &newCookies, nullptr, &replyHeaders)), "body");
    EXPECT_EQ(replyHeaders.size(), 4999u);
    EXPECT_EQ(replyHeaders.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    // The head fits, so its Set-Cookie line is read.
    EXPECT_EQ(newCookies, "big=1");

    scriptPadded(fits + 1);
    EXPECT_EQ(AsText(FetchPage(Url("/big"), 0, {}, nullptr, &newCookies, nullptr, &replyHeaders)), "body");
    // One byte more and the head with its zero does not fit the 5000-byte buffer, so the blanks
    // come back.
    EXPECT_EQ(replyHeaders, std::string(5000, ' '));
    // The blanks hold no Set-Cookie line, so the reply's cookie is lost with the head.
    EXPECT_EQ(newCookies, "");
}

TEST_F(FetchPageTest, ErrorStatusStillGivesItsBody)
{
    Script("/broken", Reply("HTTP/1.1 500 Internal Server Error", "it broke"));
    std::string replyHeaders;
    // FetchPage reads the body whatever the status, so a 500 reply still gives its text.
    EXPECT_EQ(AsText(FetchPage(Url("/broken"), 0, {}, nullptr, nullptr, nullptr, &replyHeaders)), "it broke");
    EXPECT_EQ(replyHeaders.substr(0, 12), "HTTP/1.1 500");
    // An unscripted path gets the server's own text as its body.
    EXPECT_EQ(AsText(FetchPage(Url("/unscripted"))), "no reply scripted for /unscripted\n");
}

TEST_F(FetchPageTest, BodiesOfAnySizeArriveWhole)
{
    // The sizes sit around the 1024-byte read chunk, with a large size that is not a multiple of
    // it. A lost or repeated chunk shifts the i % 256 pattern.
    for (size_t size : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{3000017}}) {
        // The server is scripted over plain Winsock, not through FetchPage.
        ASSERT_EQ(RawExchange(port_, "POST", "/_control/reply-json/sized",
                              "{\"body_size\": " + std::to_string(size) + "}")
                      .status,
                  200);
        const ByteBlock body = FetchPage(Url("/sized"));
        ASSERT_EQ(body.size(), size);
        size_t wrong = 0;
        // Mismatches are counted, so a bad body gives one failure and not one per byte.
        for (size_t i = 0; i < size; ++i) wrong += body[i] != static_cast<unsigned char>(i % 256);
        EXPECT_EQ(wrong, 0u) << size;
    }
}

TEST_F(FetchPageTest, HttpsWithATrustedTestCa)
{
    // The test stops when the server has set no HTTPS port.
    ASSERT_NE(httpsPort_, 0);
    TrustTestCa();
    Script("/secure", Ok("secret", "Set-Cookie: s=1; Secure"));
    // The scheme in capitals still counts as HTTPS.
    const std::string url = "HTTPS://localhost:" + std::to_string(httpsPort_) + "/secure";
    std::string cookies;
    EXPECT_EQ(AsText(FetchPage(url, 0, {}, &cookies)), "secret");
    // The empty jar takes the reply's cookie through merging. "Secure" goes, being past the first
    // ";".
    EXPECT_EQ(cookies, "s=1");
    EXPECT_EQ(Request().requestLine, "GET /secure HTTP/1.1");
}

TEST_F(FetchPageTest, HttpsGoesThroughTheProxyInATunnel)
{
    ASSERT_NE(httpsPort_, 0);
    TrustTestCa();
    Script("/tunnelled", Ok("secret"));
    // For HTTPS the proxy text is passed without the "http=" prefix.
    const std::string proxy = "127.0.0.1:" + std::to_string(port_);
    const std::string url = "https://localhost:" + std::to_string(httpsPort_) + "/tunnelled";
    EXPECT_EQ(AsText(FetchPage(url, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, proxy)),
              "secret");
    // The proxy sees only the tunnel; the request itself arrives through it.
    ASSERT_EQ(RequestCount(), 2);
    EXPECT_EQ(Request(1).requestLine, "CONNECT localhost:" + std::to_string(httpsPort_) + " HTTP/1.1");
    EXPECT_EQ(Request(2).requestLine, "GET /tunnelled HTTP/1.1");
}

}  // namespace
