// Tests of the cover request address and of what is cut out of the service's reply.
#include "video/cover.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The address is the service address, then "/t.php?aid=", then the id, joined with nothing added
// or changed.
TEST(CoverRequestAddress, IdGoesInAsItIs)
{
    EXPECT_EQ(CoverRequestAddress("http://127.0.0.1:8031", "BV1xx411c7mD"),
              "http://127.0.0.1:8031/t.php?aid=BV1xx411c7mD");
    // A link without an id still asks the service, for "BV".
    EXPECT_EQ(CoverRequestAddress("http://cover.example", "BV"), "http://cover.example/t.php?aid=BV");
    // Spaces, an ampersand and a percent sign come through unencoded, byte for byte.
    EXPECT_EQ(CoverRequestAddress("http://h", "BV1 x&y=%"), "http://h/t.php?aid=BV1 x&y=%");
}

// Each case checks both cuts on one reply: they share the "} end marker but start at different
// markers, so one can find text where the other finds none, as in the escaped-slashes and no-url
// cases.
TEST(CoverReply, UrlAndFileName)
{
    // The name labels failures; url and fileName are the expected cuts, empty when either marker
    // is missing.
    const struct {
        const char* name;
        std::string reply;
        std::string url;
        std::string fileName;
    } cases[] = {
        {"url is the last member", R"({"code":0,"url":"http://i0.hdslb.com/bfs/archive/x.jpg"})",
         "http://i0.hdslb.com/bfs/archive/x.jpg", "x.jpg"},
        {"another member follows url", R"({"url":"http://h/archive/x.jpg","w":"1"})",
         R"(http://h/archive/x.jpg","w":"1)", R"(x.jpg","w":"1)"},
        {"a number last: no end marker", R"({"url":"http://h/archive/x.jpg","w":1})", "", ""},
        {"escaped slashes stay", R"({"url":"http:\/\/h\/bfs\/archive\/x.jpg"})",
         R"(http:\/\/h\/bfs\/archive\/x.jpg)", ""},
        {"no end marker", R"({"url":"http://h/archive/x.jpg")", "", ""},
        {"no url member, name still found", R"({"pic":"http://h/archive/y.png"})", "", "y.png"},
        {"end marker before the start plays no part", R"("}{"url":"http://h/a.jpg"})", "http://h/a.jpg", ""},
        {"first url wins", R"([{"url":"a"},{"url":"b"}])", "a", ""},
        {"empty address", R"({"url":""})", "", ""},
        {"empty reply", "", "", ""},
        {"markers are case-sensitive", R"({"URL":"http://h/ARCHIVE/x.jpg"})", "", ""},
        {"GBK name", "{\"url\":\"http://h/archive/\xB7\xE2.jpg\"}", "http://h/archive/\xB7\xE2.jpg",
         "\xB7\xE2.jpg"},
    };
    for (const auto& c : cases) {
        // Adds the case name to any failure in this iteration, since the replies alone are hard to
        // tell apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoverUrlFromReply(c.reply), c.url);
        EXPECT_EQ(CoverFileName(c.reply), c.fileName);
    }
}

}  // namespace
