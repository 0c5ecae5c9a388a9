// Tests of the quality lines, the stream choice and the server order.
#include "engine/core/streams.h"

#include <gtest/gtest.h>

namespace {

// Sets only id, codec and bandwidth; the other fields keep StreamInfo's defaults.
StreamInfo Video(int id, int codec, int64_t bandwidth = 0)
{
    StreamInfo s;
    s.id = id;
    s.codec = codec;
    s.bandwidth = bandwidth;
    return s;
}

TEST(QualityLines, LabelsOnlyForTheFourQualities)
{
    // Duplicate 80s and both 74 and 64 show that each level appears once; 999 shows the fallback
    // name, and with no 32 there is no "480P" line.
    const std::vector<StreamInfo> video = {Video(16, 7),   Video(80, 7),   Video(80, 12),  Video(74, 7),
                                           Video(64, 13),  Video(120, 12), Video(116, 7),  Video(112, 7),
                                           Video(127, 13), Video(125, 12), Video(126, 12), Video(999, 7)};
    const std::vector<std::string> lines = QualityLines(video);
    // Best first by level, so the unknown 999 leads.
    EXPECT_EQ(lines, (std::vector<std::string>{"QUALITY 999", "8K (127)", "DOLBY-VISION (126)", "HDR (125)",
                                               "4K (120)", "HIGH-FRAMERATE (116)", "HIGH-BITRATE (112)",
                                               "1080P", "720P", "360P"}));
    // The names of higher qualities never hold one of the four labels.
    for (size_t i = 0; i < 7; ++i)
        for (const char* label : {"1080P", "720P", "480P", "360P"})
            EXPECT_EQ(lines[i].find(label), std::string::npos) << lines[i];
    // An empty list gives no lines.
    EXPECT_TRUE(QualityLines({}).empty());
}

TEST(ChooseVideo, QualityFallbackAndCodecPreference)
{
    struct Case {
        std::vector<StreamInfo> video;
        int wanted;
        int index;
        bool lowered;
    };
    // Columns: the offered streams, the wanted quality, then the expected index and lowered flag.
    // With {80, 32} wanting 64, the 80 is skipped and 32 at index 1 is taken, lowered. With {74,
    // 64} wanting 80, both are level 64; 74 wins on raw id and is lowered.
    const std::vector<Case> cases = {
        {{Video(80, 7), Video(64, 7), Video(32, 7)}, 64, 1, false},
        {{Video(80, 13), Video(80, 12), Video(80, 7)}, 80, 2, false},  // AVC first
        {{Video(80, 13), Video(80, 12)}, 80, 1, false},                // then HEVC
        {{Video(80, 13), Video(64, 7)}, 80, 0, false},                 // quality before codec
        {{Video(80, 7, 1), Video(80, 7, 9)}, 80, 1, false},            // then bandwidth
        {{Video(32, 7), Video(16, 7)}, 80, 0, true},                   // best lower one
        {{Video(80, 7), Video(32, 7)}, 64, 1, true},
        {{Video(74, 7), Video(32, 7)}, 64, 0, false},  // 74 is 720P too
        {{Video(74, 7), Video(64, 7)}, 80, 0, true},
        {{Video(80, 7), Video(64, 7)}, 16, -1, false},  // nothing at or below
        {{}, 80, -1, false},
        {{Video(120, 7), Video(80, 12)}, 80, 1, false},  // higher ones are left alone
    };
    // The case number in the message identifies the failing row.
    for (size_t i = 0; i < cases.size(); ++i) {
        const VideoChoice choice = ChooseVideo(cases[i].video, cases[i].wanted);
        EXPECT_EQ(choice.index, cases[i].index) << "case " << i;
        EXPECT_EQ(choice.lowered, cases[i].lowered) << "case " << i;
    }
}

TEST(ChooseAudio, BestKnownIdThenBandwidth)
{
    StreamInfo a64, a192, a132, other;
    a64.id = 30216, a192.id = 30280, a132.id = 30232, other.id = 1, other.bandwidth = 999999;
    // 30280 has the top rank, so index 1 wins whatever the order.
    EXPECT_EQ(ChooseAudio({a64, a192, a132}), 1);
    // The unknown id loses despite its far larger bandwidth.
    EXPECT_EQ(ChooseAudio({other, a64}), 1);
    // A lone unknown id is still chosen, since any index replaces -1.
    EXPECT_EQ(ChooseAudio({other}), 0);
    // No audio at all gives -1.
    EXPECT_EQ(ChooseAudio({}), -1);
}

TEST(BetterQualityWithheld, WhatASignInWouldGet)
{
    struct Case {
        std::vector<int> offered;  // in the video list
        std::vector<int> accepted;
        int wanted;
        bool withheld;
    };
    // Each row builds AVC streams from the offered ids, chooses with ChooseVideo, then checks the
    // hint. In the first row 32 is chosen, and accepted 80 and 64 lie above it yet within 80, so
    // true. In {74, 32} wanting 64, 74 is level 64, not above the choice.
    const std::vector<Case> cases = {
        {{32, 16}, {80, 64, 32, 16}, 80, true},   // a guest's list of a 1080P video
        {{32, 16}, {80, 64, 32, 16}, 32, false},  // asked for what a guest gets
        {{32, 16}, {32, 16}, 80, false},          // the video has no more
        {{74, 32}, {80, 74, 32}, 64, false},      // 720P60 is the 720P level
        {{}, {80, 32}, 16, false},
        {{}, {80, 32}, 32, true},  // nothing offered at all
        {{32}, {}, 80, false},     // no accept_quality: no hint
    };
    for (const Case& c : cases) {
        StreamSet streams;
        for (int id : c.offered) streams.video.push_back(Video(id, 7));
        streams.accepted = c.accepted;
        const VideoChoice choice = ChooseVideo(streams.video, c.wanted);
        EXPECT_EQ(BetterQualityWithheld(streams, c.wanted, choice), c.withheld)
            << testing::PrintToString(c.offered) << " wanted " << c.wanted;
    }
}

TEST(OrderServers, MirrorsFirstCachesLast)
{
    const std::vector<std::string> urls = {
        "https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/upgcxcode/v.m4s",
        "https://cn-gdfs-ct-01-01.bilivideo.com/upgcxcode/v.m4s",
        "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.m4s",
        "https://d1--cn.szbdyd.com/upgcxcode/v.m4s",
        "https://upos-sz-mirrorali.bilivideo.com/upgcxcode/v.m4s",
        "https://a.bilivideo.com:8443/upgcxcode/v.m4s",
        "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.m4s",
    };
    // Mirrors come first in input order, with the repeated one dropped, then the plain host. The
    // caches follow in input order: the mcdn host, the szbdyd.com subdomain, and a plain host with
    // only an explicit port.
    EXPECT_EQ(OrderServers(urls), (std::vector<std::string>{
                                      "https://upos-sz-mirrorcos.bilivideo.com/upgcxcode/v.m4s",
                                      "https://upos-sz-mirrorali.bilivideo.com/upgcxcode/v.m4s",
                                      "https://cn-gdfs-ct-01-01.bilivideo.com/upgcxcode/v.m4s",
                                      "https://xy1x2x3x4xy.mcdn.bilivideo.cn:4483/upgcxcode/v.m4s",
                                      "https://d1--cn.szbdyd.com/upgcxcode/v.m4s",
                                      "https://a.bilivideo.com:8443/upgcxcode/v.m4s",
                                  }));
}

}  // namespace
