// Which streams to fetch and from where: the quality labels of the information
// mode, the video and audio choice of a download, and the order of servers.
#pragma once

#include <string>
#include <vector>

#include "engine/core/api.h"

// One line per quality in the video list, best first, each once: 80 -> "1080P",
// 64 or 74 -> "720P", 32 -> "480P", 16 -> "360P"; higher qualities under names
// that hold none of those four labels.
std::vector<std::string> QualityLines(const std::vector<StreamInfo>& video);

// The label (or other name) of a quality code, ASCII.
std::string QualityName(int id);

struct VideoChoice {
    int index = -1;        // into the video list; -1 when nothing at or below the wish
    bool lowered = false;  // the quality asked for is not offered; a lower one was taken
};

// The best quality at or below `wanted` (64 and 74 count as the same level),
// AVC before HEVC before AV1 before anything else, then the highest bandwidth.
VideoChoice ChooseVideo(const std::vector<StreamInfo>& video, int wanted);

// Whether the video has a quality (accept_quality) better than the chosen one
// (any, when none was chosen) and at or below `wanted` that the reply did not
// offer: one that a working sign-in may get and this run does not.
bool BetterQualityWithheld(const StreamSet& streams, int wanted, const VideoChoice& choice);

// The best audio: the highest known id rank, then bandwidth; -1 when none.
int ChooseAudio(const std::vector<StreamInfo>& audio);

// The addresses in the order to try: mirrors ("upos-sz-mirror..."), then other
// hosts, then peer caches (hosts with "mcdn" or under szbdyd.com, or an explicit
// port); the original order is kept within each group and repeats are dropped.
std::vector<std::string> OrderServers(const std::vector<std::string>& urls);
