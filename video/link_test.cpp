// Tests of turning a typed link into the video id.
#include "video/link.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    std::string link;
    std::string expected;
};

TEST(VideoIdFromLink, LinkForms)
{
    const std::string host = "https://www.bilibili.com";
    const std::vector<LinkCase> cases = {
        {host + "/video/BV1ab411c7xy", "BV1ab411c7xy"},
        {host + "/video/BV1ab411c7xy?p=2", "BV1ab411c7xy"},
        {host + "/video/BV1ab411c7xy/", "BV1ab411c7xy"},
        {host + "/video/BV1ab411c7xy/?spm_id_from=1", "BV1ab411c7xy"},
        {host + "/video/BV1ab411c7xy/p2?x=1", "BV1ab411c7xy/p"},  // only one byte is dropped
        {host + "/video/BV1aaa/BV1bbb", "BV1aaa"},
        {host + "/video/BV", "BV"},
        {host + "/video/bv1ab411c7xy", "BV"},  // the marker is case-sensitive
        {host + "/video/av170001", "BV"},
        {"BV1ab411c7xy", "BV"},
        {"", "BV"},
        {host + "/video/BV1ab411c7xy ", "BV1ab411c7xy "},  // nothing is trimmed
        // Links without the host behave the same.
        {"/video/BV1ab411c7xy?p=2", "BV1ab411c7xy"},
        {"/video/BV1ab411c7xy/", "BV1ab411c7xy"},
        // A "?" before the first "/BV" plays no part.
        {"/x?y/BV1ab411c7xy", "BV1ab411c7xy"},
        {"/x?y/BV1ab411c7xy?p=1", "BV1ab411c7xy"},
        // The empty code of step one sends the query on to the "/" that step two appends.
        {"/video/BV?p=1", "BV?p=1"},
    };
    for (const LinkCase& c : cases) EXPECT_EQ(VideoIdFromLink(c.link), c.expected) << c.link;
}

}  // namespace
