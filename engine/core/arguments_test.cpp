// Tests of reading the engine's arguments.
#include "engine/core/arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseArguments, TheTwoCommandLinesInAnyOrder)
{
    Arguments a = ParseArguments({"-i", "BV1x"});
    EXPECT_EQ(a.mode, Mode::Information);
    EXPECT_EQ(a.link, "BV1x");

    // The folder is a drive root with its trailing backslash, kept unchanged.
    a = ParseArguments({"-f", "64", "-o", "C:\\", "-p", "https://b23.tv/x"});
    EXPECT_EQ(a.mode, Mode::Download);
    EXPECT_EQ(a.quality, 64);
    EXPECT_EQ(a.folder, "C:\\");
    EXPECT_EQ(a.link, "https://b23.tv/x");

    // The same flags in another order give the same download.
    a = ParseArguments({"-p", "BV1x", "-o", "D:\\v", "-f", "16"});
    EXPECT_EQ(a.mode, Mode::Download);
    EXPECT_EQ(a.quality, 16);

    EXPECT_EQ(ParseArguments({"--help"}).mode, Mode::Help);
    EXPECT_EQ(ParseArguments({"login"}).mode, Mode::Login);
    EXPECT_EQ(ParseArguments({"logout"}).mode, Mode::Logout);
    // The usage names both.
    EXPECT_NE(std::string(UsageText()).find("Cmd_Core.dll login"), std::string::npos);
    EXPECT_NE(std::string(UsageText()).find("Cmd_Core.dll logout"), std::string::npos);
}

TEST(ParseArguments, UsageErrors)
{
    // One list of failures: no arguments, a missing value, an empty link, a repeat, -i with -f, a
    // missing -p, a quality that is not a number, negative or trailed by letters, an empty folder,
    // a word after login, flags after logout, a wrongly cased word, and an unknown flag.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-i"},
        {"-i", ""},
        {"-i", "a", "-i", "b"},
        {"-i", "a", "-f", "80"},
        {"-f", "80", "-o", "x"},
        {"-f", "abc", "-o", "x", "-p", "y"},
        {"-f", "-5", "-o", "x", "-p", "y"},
        {"-f", "80x", "-o", "x", "-p", "y"},
        {"-f", "80", "-o", "", "-p", "y"},
        {"login", "now"},
        {"logout", "-i", "x"},
        {"LOGIN"},
        {"-x", "1"},
    };
    for (const auto& args : bad) {
        const Arguments a = ParseArguments(args);
        EXPECT_EQ(a.mode, Mode::Usage) << testing::PrintToString(args);
        // Every case but the empty list must carry an error text; the empty list is a bare start.
        EXPECT_EQ(a.error.empty(), args.empty()) << testing::PrintToString(args);
    }
}

}  // namespace
