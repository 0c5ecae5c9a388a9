// Tests of the link forms, av <-> BV, and request signing.
#include "engine/core/video_link.h"

#include <gtest/gtest.h>

#include "engine/core/md5.h"
#include "engine/core/video_id.h"
#include "engine/core/wbi.h"

namespace {

// Two fixed av/BV pairs are checked both ways, then round trips up to the largest accepted number,
// 2^51 - 1, and the two bounds AvToBv refuses, 0 and 2^51.
TEST(VideoId, KnownPairsBothWays)
{
    const std::vector<std::pair<uint64_t, std::string>> pairs = {{170001, "BV17x411w7KC"},
                                                                 {99999999, "BV1y7411Q7Eq"}};
    for (const auto& [av, bv] : pairs) {
        EXPECT_EQ(AvToBv(av), bv);
        EXPECT_EQ(BvToAv(bv), av);
    }
    for (uint64_t av : {1ULL, 2ULL, 123456789ULL, 1ULL << 40, (1ULL << 51) - 1})
        EXPECT_EQ(BvToAv(AvToBv(av)), av);
    EXPECT_EQ(AvToBv(0), "");
    EXPECT_EQ(AvToBv(1ULL << 51), "");
    // Rejected ids: one character short, one too many, a '0' (not in the alphabet), a "BV2" prefix
    // and a lowercase prefix; BvToAv answers 0 for each.
    for (const char* bad : {"BV17x411w7K", "BV17x411w7KCC", "BV17x411w7K0", "BV27x411w7KC", "bv17x411w7KC"})
        EXPECT_EQ(BvToAv(bad), 0u) << bad;
}

// One expected outcome: bvid and part are compared only for Video, shortUrl only for ShortLink.
struct LinkCase {
    std::string link;
    LinkKind kind;
    std::string bvid;
    int part = 0;
    std::string shortUrl = {};
};

TEST(ParseLink, Forms)
{
    const std::string bv = "BV17x411w7KC";
    // Accepted forms cover padding blanks, a trailing slash, extra query parameters and a
    // fragment, no scheme, an upper-case scheme and host, av numbers mapping to the same BV id,
    // and b23.tv codes whose query is dropped; the Invalid ones cover bad p values, a short id,
    // other paths, a port, other hosts, userinfo, empty or nested short codes, ftp, av0 and an av
    // number too long to parse.
    const std::vector<LinkCase> cases = {
        {"https://www.bilibili.com/video/" + bv, LinkKind::Video, bv},
        {"https://www.bilibili.com/video/" + bv + "/", LinkKind::Video, bv},
        {"  https://www.bilibili.com/video/" + bv + "/?spm_id_from=333&p=3  ", LinkKind::Video, bv, 3},
        {"http://bilibili.com/video/" + bv + "?p=1#reply", LinkKind::Video, bv, 1},
        {"https://m.bilibili.com/video/" + bv, LinkKind::Video, bv},
        {"www.bilibili.com/video/" + bv + "?p=12", LinkKind::Video, bv, 12},
        {"HTTPS://WWW.BILIBILI.COM/video/" + bv, LinkKind::Video, bv},
        {"https://www.bilibili.com/video/av170001", LinkKind::Video, bv},
        {"https://www.bilibili.com/video/AV170001?p=2", LinkKind::Video, bv, 2},
        {bv, LinkKind::Video, bv},
        {"av170001", LinkKind::Video, bv},
        {"https://b23.tv/AbC12x", LinkKind::ShortLink, "", 0, "https://b23.tv/AbC12x"},
        {"b23.tv/AbC12x/?share=1", LinkKind::ShortLink, "", 0, "https://b23.tv/AbC12x"},
        // Anything else names no video.
        {"", LinkKind::Invalid, ""},
        {"https://www.bilibili.com/video/" + bv + "?p=0", LinkKind::Invalid, ""},
        {"https://www.bilibili.com/video/" + bv + "?p=x", LinkKind::Invalid, ""},
        {"https://www.bilibili.com/video/BV17x411w7K", LinkKind::Invalid, ""},
        {"https://www.bilibili.com/bangumi/play/ep1", LinkKind::Invalid, ""},
        {"https://www.bilibili.com:8080/video/" + bv, LinkKind::Invalid, ""},
        {"https://evil.example/video/" + bv, LinkKind::Invalid, ""},
        {"https://www.bilibili.com.evil.example/video/" + bv, LinkKind::Invalid, ""},
        {"https://user@www.bilibili.com/video/" + bv, LinkKind::Invalid, ""},
        {"https://b23.tv/", LinkKind::Invalid, ""},
        {"https://b23.tv/a/b", LinkKind::Invalid, ""},
        {"ftp://www.bilibili.com/video/" + bv, LinkKind::Invalid, ""},
        {"av0", LinkKind::Invalid, ""},
        {"av99999999999999999999", LinkKind::Invalid, ""},
    };
    // Each failure message carries the link, so the failing case is named.
    for (const LinkCase& c : cases) {
        const ParsedLink parsed = ParseLink(c.link);
        EXPECT_EQ(parsed.kind, c.kind) << c.link;
        if (c.kind == LinkKind::Video) {
            EXPECT_EQ(parsed.video.bvid, c.bvid) << c.link;
            EXPECT_EQ(parsed.video.part, c.part) << c.link;
        }
        if (c.kind == LinkKind::ShortLink) {
            EXPECT_EQ(parsed.shortUrl, c.shortUrl) << c.link;
        }
    }
}

TEST(Wbi, SigningTestVector)
{
    // Checks Md5Hex on its own before the signing chain relies on it.
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The key is the file name without its extension; the second address also shows a query being
    // cut off first.
    const std::string img =
        WbiKeyFromUrl("https://i0.hdslb.com/bfs/wbi/7cd084941338484aae1ad9425b84077c.png");
    const std::string sub =
        WbiKeyFromUrl("https://i0.hdslb.com/bfs/wbi/4932caff0ff746eab6f01bf08b70ac45.png?x=1");
    EXPECT_EQ(img, "7cd084941338484aae1ad9425b84077c");
    EXPECT_EQ(sub, "4932caff0ff746eab6f01bf08b70ac45");
    const std::string mixin = WbiMixinKey(img, sub);
    EXPECT_EQ(mixin, "ea1db124af3c7062474693fa704f4ff8");
    // The parameters come out sorted by key with wts placed among them, and w_rid is always last.
    EXPECT_EQ(SignedQuery({{"foo", "114"}, {"bar", "514"}, {"zab", "1919810"}}, mixin, 1702204169),
              "bar=514&foo=114&wts=1702204169&zab=1919810&w_rid=8f6f2b5b3d485fe1886cec6a0be8c5d4");
    // A sub key that is not 32 characters gives an empty mixin key.
    EXPECT_EQ(WbiMixinKey(img, "short"), "");
}

TEST(Wbi, ValuesAreCleanedAndEncoded)
{
    // "!'()*" are removed before encoding, a space becomes %20, '/' %2F and the non-ASCII
    // character its UTF-8 bytes; the expected w_rid is hashed from the expected query plus the
    // mixin key, so no fixed digest is needed.
    const std::string query = SignedQuery({{"k", "a b!'()*c/中"}}, "m", 5);
    const std::string expectedQuery = "k=a%20bc%2F%E4%B8%AD&wts=5";
    EXPECT_EQ(query, expectedQuery + "&w_rid=" + Md5Hex(expectedQuery + "m"));
}

}  // namespace
