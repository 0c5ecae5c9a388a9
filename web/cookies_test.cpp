// Tests of header name tidying and cookie merging.
#include "web/cookies.h"

#include <gtest/gtest.h>

namespace {

TEST(TidyHeaderNames, Table)
{
    // Each pair is the input and the expected output. "x-: 1" keeps its trailing dash because the
    // rest of the line is taken by the new name's length. In the second case the empty line and
    // "bad line" have no colon and go, and the closing CR LF is cut. "ACCEPT-language" shows that
    // only first letters change and the rest of each word keeps its case.
    const std::pair<const char*, const char*> cases[] = {
        {"content-type: text/html\r\nx-my-hdr:a-b", "Content-Type: text/html\r\nX-My-Hdr:a-b"},
        {"accept: */*\r\n\r\nbad line\r\nreferer: h/a-b\r\n", "Accept: */*\r\nReferer: h/a-b"},
        {"ACCEPT-language: zh-cn", "ACCEPT-Language: zh-cn"},
        {"x-: 1", "X-: 1"},
        {"-a--b: 1", "-A--B: 1"},
        {": 1", ": 1"},
        {"", ""},
        {"no colon\r\nstill none", ""},
        // Only the name changes; a lead byte or digit is left alone.
        {"\xC4\xE3-x: a-b\r\n9x: v", "\xC4\xE3-X: a-b\r\n9x: v"},
    };
    // Streaming `in` names the failing input in the report.
    for (const auto& [in, out] : cases) EXPECT_EQ(TidyHeaderNames(in), out) << in;
}

struct MergeCase {
    const char* oldCookies;
    const char* newCookies;
    const char* merged;
};

TEST(MergeCookies, Table)
{
    // "a=1; b=2" + "b=3; c=4": the list starts as b=3, c=4, then a=1 joins and b=2 is skipped
    // because b is already there, giving "b=3; c=4; a=1". "a=x=deleted" goes because only the
    // text's ending is tested. "a=DELETED" stays because that test keeps case.
    const MergeCase cases[] = {
        {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
        {"a = 1 ; b=2", "", "a=1; b=2"},
        {"", "x=1", "x=1"},
        {"sid=A", "sid=deleted", ""},
        {"sid=A; sid=B", "", "sid=A"},
        {"", "c=1; c=1", "c=1"},
        {"", "c=1; c=2", "c=1; c=2"},
        {"a=x=deleted", "", ""},
        {"", "", ""},
        {"a=1; b=2", "b=3; a=deleted", "b=3"},
        {"a=deleted; b=1", "", "b=1"},
        {"a=DELETED", "", "a=DELETED"},
        {"flag; x=1", "x=2", "x=2; flag"},
        {"v=a b", "", "v=ab"},
    };
    for (const MergeCase& c : cases) {
        std::string oldCookies = c.oldCookies;
        std::string newCookies = c.newCookies;
        EXPECT_EQ(MergeCookies(oldCookies, newCookies), c.merged) << c.oldCookies << " + " << c.newCookies;
        // The old text is rewritten to the result too, not only returned.
        EXPECT_EQ(oldCookies, c.merged);
    }
}

TEST(MergeCookies, NewCookiesLoseTheirBlanks)
{
    std::string oldCookies = "a=1";
    std::string newCookies =
        " b = 2 ;\xA1\xA1"
        "c=3";
    MergeCookies(oldCookies, newCookies);
    // The new text loses its blanks, and the two bytes between the cookies go too, but it keeps
    // its bare ";" separators. Only the merged result gets "; ".
    EXPECT_EQ(newCookies, "b=2;c=3");
    EXPECT_EQ(oldCookies, "b=2; c=3; a=1");
}

TEST(HasCookieNamed, Table)
{
    // These expectations show that a blank around a name does not stop a match, case does, a
    // partial name does not match, and a cookie with no "=" counts by its whole text.
    EXPECT_TRUE(HasCookieNamed({"a=1", " b =2"}, "b"));
    EXPECT_FALSE(HasCookieNamed({"A=1"}, "a"));
    EXPECT_FALSE(HasCookieNamed({}, "a"));
    EXPECT_TRUE(HasCookieNamed({"flag"}, "flag"));
    EXPECT_TRUE(HasCookieNamed({"=v"}, ""));
    EXPECT_FALSE(HasCookieNamed({"ab=1"}, "a"));
}

}  // namespace
