// Tests of which quality labels a probe text holds.
#include <gtest/gtest.h>

#include <string>

#include "video/probe.h"

namespace {

std::string Flags(const QualitiesFound& found)
{
    std::string flags;
    for (bool flag : found) flags += flag ? '1' : '0';
    return flags;
}

TEST(ApplyQualities, FindsExactlyTheLabelsInTheText)
{
    struct Case {
        const char* probeText;
        const char* found;  // 1080P, 720P, 480P, 360P
    };
    const Case cases[] = {
        {"1080P\r\n720P\r\n", "1100"},
        {"1080P 480P", "1010"},
        {"1080P60", "1000"},
        {"1080p 720p", "0000"},
        {"", "0000"},
        {"no qualities", "0000"},
        {"360P480P720P1080P", "1111"},
        {"x360Px", "0001"},
        // The 1 is the second byte of a two-byte character: no label there.
        {"\x81"
         "1080P",
         "0000"},
        {"\x81\x40"
         "1080P",
         "1000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Flags(ApplyQualities(c.probeText)), c.found) << c.probeText;
}

}  // namespace
