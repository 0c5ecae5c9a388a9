// Tests of the id check, the id's place in the request and the answer's bytes,
// held to the program's own cutting of the answer.
#include "service/terms.h"

#include <gtest/gtest.h>

#include "video/cover.h"

namespace {

TEST(IsBvId, OnlyTheSitesIdShape)
{
    const struct {
        const char* id;
        bool ok;
    } cases[] = {
        {"BV17x411w7KC", true},
        {"BV1y7411Q7Eq", true},
        {"BV1xx411c7mD", true},
        {"BV", false},  // a link without an id
        {"", false},
        {"BV17x411w7K", false},    // one short
        {"BV17x411w7KCx", false},  // one long
        {"bv17x411w7KC", false},   // prefix is case-sensitive
        {"BV27x411w7KC", false},   // ids begin with BV1
        {"BV17x411w7K0", false},   // 0, I, O and l are not in the alphabet
        {"BV17x411w7KI", false},
        {"BV17x411w7KO", false},
        {"BV17x411w7Kl", false},
        {"BV1%37x411w7K", false},  // URL-encoded: the program never encodes
        {"BV17x411w7K/", false},
        {"BV17x411w7K\xB7", false},  // a GBK byte from the link
        {"BV17x411w7K ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IsBvId(c.id), c.ok);
    }
}

TEST(AidFromTarget, RawValueOfTheAidKey)
{
    const struct {
        const char* target;
        const char* aid;  // null: none
    } cases[] = {
        {"/t.php?aid=BV17x411w7KC", "BV17x411w7KC"},
        {"/t.php?aid=", ""},
        {"/t.php?x=1&aid=BV1y7411Q7Eq&aid=BV17x411w7KC", "BV1y7411Q7Eq"},  // the first one counts
        {"/t.php?aid=BV1%37x411w7KC", "BV1%37x411w7KC"},                   // not decoded
        {"/t.php?aid=BV1&x", "BV1"},
        {"/t.php", nullptr},
        {"/t.php?", nullptr},
        {"/t.php?said=BV17x411w7KC", nullptr},
        {"/t.php?AID=BV17x411w7KC", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto aid = AidFromTarget(c.target);
        ASSERT_EQ(aid.has_value(), c.aid != nullptr);
        if (c.aid) {
            EXPECT_EQ(*aid, c.aid);
        }
    }
}

TEST(IsUsablePictureAddress, WhatTheProgramCanCutBack)
{
    const struct {
        std::string address;
        bool ok;
    } cases[] = {
        {"http://i0.hdslb.com/bfs/archive/0123abcd.jpg", true},
        {"https://i2.hdslb.com/bfs/archive/0123abcd.png", true},
        {"http://h/archive/x", true},
        {"http://i0.hdslb.com/bfs/face/0123abcd.jpg", false},  // no archive/
        {"http://i0.hdslb.com/bfs/archive/", false},           // no name
        {"http://h/archive/sub/x.jpg", false},                 // the name would be a path
        {"http://archive/x/archive/y.jpg", false},             // the first archive/ counts
        {"http://h/archive/x.jpg?w=1", false},                 // no file name for the program
        {"http://h/archive/x\".jpg", false},                   // a quote could end the address early
        {"http://h/archive/x\"}.jpg", false},
        {"http:\\/\\/h\\/archive\\/x.jpg", false},  // escapes stay in the program
        {"http://h/archive/\xB7\xE2.jpg", false},   // two-byte characters for the program
        {"http://h/archive/x y.jpg", false},
        {std::string("http://h/archive/x\0.jpg", 23), false},  // the program stops at a zero byte
        {"ftp://h/archive/x.jpg", false},
        {"//h/archive/x.jpg", false},
        {"", false},
        {"http://h/archive/" + std::string(1007, 'a'), true},  // 1024 bytes
        {"http://h/archive/" + std::string(1008, 'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.substr(0, 60));
        EXPECT_EQ(IsUsablePictureAddress(c.address), c.ok);
    }
}

// Every address the service accepts comes back whole through the program's
// cutting, with the name after archive/ as the file name.
TEST(CoverBody, ProgramCutsAddressAndNameBack)
{
    EXPECT_EQ(CoverBody("http://i0.hdslb.com/bfs/archive/ab.jpg"),
              R"({"url":"http://i0.hdslb.com/bfs/archive/ab.jpg"})");
    const struct {
        const char* address;
        const char* fileName;
    } cases[] = {
        {"http://i0.hdslb.com/bfs/archive/0123abcd.jpg", "0123abcd.jpg"},
        {"https://i1.hdslb.com/bfs/archive/e5f6.png", "e5f6.png"},
        {"http://h:8080/archive/x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        ASSERT_TRUE(IsUsablePictureAddress(c.address));
        std::string body = CoverBody(c.address);
        EXPECT_EQ(CoverUrlFromReply(body), c.address);
        EXPECT_EQ(CoverFileName(body), c.fileName);
    }
    // The answer to every failure: no address, no name.
    EXPECT_EQ(CoverBody(""), R"({"url":""})");
    EXPECT_EQ(CoverUrlFromReply(CoverBody("")), "");
    EXPECT_EQ(CoverFileName(CoverBody("")), "");
}

TEST(LogSafe, OutsideTextCannotBreakTheLogLine)
{
    EXPECT_EQ(LogSafe("BV17x411w7KC"), "BV17x411w7KC");
    EXPECT_EQ(LogSafe("a b\r\nc\"\\\xB7"), "a\\x20b\\x0D\\x0Ac\\x22\\x5C\\xB7");
    EXPECT_EQ(LogSafe(std::string(50, 'x'), 40), std::string(40, 'x') + "...");
    EXPECT_EQ(LogSafe(""), "");
}

}  // namespace
