// Tests of the cover lookup and the picture fetch against the local test server (tests/http_server.py).
//
// Run through the server, which passes its port in the environment:
//   python3 tests/http_server.py --exec -- wine64 cover_lookup_test.exe
// The server is scripted and read back over plain Winsock
// (tests/support/test_server_client.h), so control traffic never touches WinInet.
#include "video/cover_lookup.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_text.h"
#include "tests/support/test_server_client.h"

namespace {

using namespace std::string_literals;

using namespace test_server;

class CoverLookupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    static void TearDownTestSuite() { WSACleanup(); }

    void SetUp() override
    {
        port_ = PortFromEnvironment("VANTREL_HTTP_PORT");
        ASSERT_NE(port_, 0) << "run through: python3 tests/http_server.py --exec -- ...";
        ASSERT_TRUE(ResetServer(port_));
    }

    std::string Service() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void Script(const std::string& target, const std::string& rawReply) const
    {
        ASSERT_TRUE(ScriptReply(port_, target, rawReply));
    }

    // The last request as the server received it: head, then body.
    std::string LastRequest() const { return test_server::LastRequest(port_); }

    int RequestCount() const { return test_server::RequestCount(port_); }

    int port_ = 0;
};

TEST_F(CoverLookupTest, AsksTheServiceThroughFetchPageAndCutsTheAddress)
{
    const std::string address = Service() + "/bfs/archive/c0ffee.jpg";
    const std::string body = "{\"code\":0,\"title\":\"t\",\"url\":\"" + address + "\"}";
    Script("/t.php?aid=BV1xx411c7mD", Ok(body));
    std::string reply, coverUrl;
    LookUpCover(Service(), "BV1xx411c7mD", reply, coverUrl);
    EXPECT_EQ(reply, body);
    EXPECT_EQ(coverUrl, address);

    // FetchPage with its defaults: the default header lines, the Referer
    // being the request address itself.
    const std::string request = LastRequest();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /t.php?aid=BV1xx411c7mD HTTP/1.1");
    EXPECT_NE(request.find("\r\nReferer: " + Service() + "/t.php?aid=BV1xx411c7mD\r\n"), std::string::npos)
        << request;
    EXPECT_NE(request.find("\r\nAccept-Language: zh-cn\r\n"), std::string::npos) << request;
}

TEST_F(CoverLookupTest, BareIdIsStillAskedFor)
{
    Script("/t.php?aid=BV", Ok("{\"code\":-404,\"message\":\"none\"}"));
    std::string reply = "earlier", coverUrl = "earlier";
    LookUpCover(Service(), "BV", reply, coverUrl);
    EXPECT_EQ(reply, "{\"code\":-404,\"message\":\"none\"}");
    EXPECT_EQ(coverUrl, "");
    const std::string request = LastRequest();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /t.php?aid=BV HTTP/1.1");
}

TEST_F(CoverLookupTest, ReplyEndsAtTheFirstZeroByte)
{
    struct Case {
        std::string body;
        std::string reply;
        std::string coverUrl;
    };
    const Case cases[] = {
        {"{\"url\":\"http://h/archive/a.jpg\"}\0tail"s, "{\"url\":\"http://h/archive/a.jpg\"}",
         "http://h/archive/a.jpg"},
        {"{\"a\":1\0,\"url\":\"http://h/archive/a.jpg\"}"s, "{\"a\":1", ""},
        {"\0"s, "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        Script("/t.php?aid=BV1", Ok(c.body));
        std::string reply = "earlier", coverUrl = "earlier";
        LookUpCover(Service(), "BV1", reply, coverUrl);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(coverUrl, c.coverUrl);
    }
}

TEST_F(CoverLookupTest, UnreachableServiceGivesEmptyTexts)
{
    std::string reply = "earlier", coverUrl = "earlier";
    LookUpCover("http://127.0.0.1:" + std::to_string(ClosedPort()), "BV1", reply, coverUrl);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(coverUrl, "");
}

TEST_F(CoverLookupTest, PictureComesByteExactWhateverItsFraming)
{
    std::string picture;
    for (int i = 0; i < 200000; ++i) picture += static_cast<char>((i * 31 + i / 256) & 0xFF);
    Script("/archive/plain.jpg", Ok(picture));
    EXPECT_EQ(AsText(FetchCoverPicture(Service() + "/archive/plain.jpg")), picture);

    // Chunked, and with no length at all: read to the close.
    Script("/archive/chunked.png",
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
           "3\r\n\x89PN\r\n5\r\nG\0\r\n\x1A\r\n0\r\n\r\n"s);
    EXPECT_EQ(AsText(FetchCoverPicture(Service() + "/archive/chunked.png")), "\x89PNG\0\r\n\x1A"s);
    Script("/archive/unframed.jpg", "HTTP/1.0 200 OK\r\n\r\n\xFF\xD8\0\xFF\xD9"s);
    EXPECT_EQ(AsText(FetchCoverPicture(Service() + "/archive/unframed.jpg")), "\xFF\xD8\0\xFF\xD9"s);

    // A redirect is followed to the picture.
    Script("/moved.jpg", Reply("HTTP/1.1 302 Found", "", "Location: /archive/plain.jpg"));
    EXPECT_EQ(AsText(FetchCoverPicture(Service() + "/moved.jpg")), picture);
}

TEST_F(CoverLookupTest, PictureFetchIsAPlainGetFromTheServerEveryTime)
{
    // Told it may keep the picture for an hour.
    const std::string cacheable =
        "Cache-Control: public, max-age=3600\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT";
    Script("/archive/a.jpg", Reply("HTTP/1.1 200 OK", "first", cacheable));
    EXPECT_EQ(AsText(FetchCoverPicture(Service() + "/archive/a.jpg")), "first");
    const std::string request = LastRequest();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /archive/a.jpg HTTP/1.1");
    // Not FetchPage: none of its default header lines.
    EXPECT_EQ(request.find("Referer:"), std::string::npos) << request;
    EXPECT_EQ(request.find("Accept-Language:"), std::string::npos) << request;

    // Not from the cache either (Windows would serve it from there; Wine's
    // WinInet asks the server all the same).
    Script("/archive/a.jpg", Reply("HTTP/1.1 200 OK", "second", cacheable));
    EXPECT_EQ(AsText(FetchCoverPicture(Service() + "/archive/a.jpg")), "second");
    EXPECT_EQ(RequestCount(), 2);
}

TEST_F(CoverLookupTest, ErrorStatusStillGivesItsBody)
{
    Script("/archive/gone.jpg", Reply("HTTP/1.1 404 Not Found", "no such picture"));
    EXPECT_EQ(AsText(FetchCoverPicture(Service() + "/archive/gone.jpg")), "no such picture");
    Script("/archive/empty.jpg", Reply("HTTP/1.1 500 Internal Server Error", ""));
    EXPECT_TRUE(FetchCoverPicture(Service() + "/archive/empty.jpg").empty());
}

TEST_F(CoverLookupTest, PictureThatCannotBeFetchedIsEmpty)
{
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/archive/a.jpg",
                                   std::string(), std::string("not an address")}) {
        EXPECT_TRUE(FetchCoverPicture(url).empty()) << url;
    }
}

}  // namespace
