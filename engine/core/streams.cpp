// Stream choice and server order.
#include "engine/core/streams.h"

#include <algorithm>
#include <tuple>

#include "engine/core/url.h"

namespace {

// Levels of picture quality: 64 (720P) and 74 (720P60) are one level for the user.
int Level(int id) { return id == 74 ? 64 : id; }

// Higher is preferred in ChooseVideo's key; an unknown codec ranks 0, below AV1.
int CodecRank(int codec)
{
    switch (codec) {
        case 7:
            return 3;  // AVC plays everywhere
        case 12:
            return 2;  // HEVC needs an extra codec on stock Windows
        case 13:
            return 1;  // AV1 too
        default:
            return 0;
    }
}

// Rank outranks bandwidth in ChooseAudio, so any known id beats an unknown one however wide.
int AudioRank(int id)
{
    switch (id) {
        case 30280:
            return 3;
        case 30232:
            return 2;
        case 30216:
            return 1;
        default:
            return 0;
    }
}

// OrderServers walks groups upward: 0 mirrors, 1 other hosts, 2 peer caches or an explicit port.
// Group 3 is addresses that do not split, which go last rather than being dropped.
int ServerGroup(const std::string& url)
{
    UrlParts parts;
    if (!SplitUrl(url, parts)) return 3;
    // Tested before the mirror prefix, so a mirror host with an explicit port lands in group 2.
    if (parts.explicitPort || parts.host.find("mcdn") != std::string::npos ||
        HostIsUnder(parts.host, "szbdyd.com"))
        return 2;
    if (parts.host.rfind("upos-sz-mirror", 0) == 0) return 0;
    return 1;
}

}  // namespace

// 64 and 74 share "720P", in line with Level.
std::string QualityName(int id)
{
    switch (id) {
        case 16:
            return "360P";
        case 32:
            return "480P";
        case 64:
        case 74:
            return "720P";
        case 80:
            return "1080P";
        case 112:
            return "HIGH-BITRATE (112)";
        case 116:
            return "HIGH-FRAMERATE (116)";
        case 120:
            return "4K (120)";
        case 125:
            return "HDR (125)";
        case 126:
            return "DOLBY-VISION (126)";
        case 127:
            return "8K (127)";
        default:
            return "QUALITY " + std::to_string(id);
    }
}

std::vector<std::string> QualityLines(const std::vector<StreamInfo>& video)
{
    std::vector<int> levels;
    for (const StreamInfo& s : video) levels.push_back(Level(s.id));
    // Sorted descending through reverse iterators so unique can drop adjacent repeats; 74 and 64
    // both became 64 and give one "720P".
    std::sort(levels.rbegin(), levels.rend());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::vector<std::string> lines;
    for (int level : levels) lines.push_back(QualityName(level));
    return lines;
}

VideoChoice ChooseVideo(const std::vector<StreamInfo>& video, int wanted)
{
    VideoChoice choice;
    const int wantedLevel = Level(wanted);
    // Tuples compare in order: level, codec rank, raw id (74 beats 64 at one level), then
    // bandwidth. Wanting 80 from {80 AV1, 64 AVC} takes the 80, since level comes before codec.
    const auto key = [&](const StreamInfo& s) {
        return std::make_tuple(Level(s.id), CodecRank(s.codec), s.id, s.bandwidth);
    };
    bool exact = false;
    for (size_t i = 0; i < video.size(); ++i) {
        const StreamInfo& s = video[i];
        // Streams above the wish are skipped, e.g. 120 when 80 is wanted.
        if (Level(s.id) > wantedLevel) continue;
        if (choice.index < 0 || key(s) > key(video[choice.index])) choice.index = static_cast<int>(i);
        if (Level(s.id) == wantedLevel) exact = true;
    }
    // Set only when something was chosen but none sat at the wanted level; an empty choice is not
    // lowered.
    choice.lowered = choice.index >= 0 && !exact;
    return choice;
}

bool BetterQualityWithheld(const StreamSet& streams, int wanted, const VideoChoice& choice)
{
    // With nothing chosen the level is 0, so any accepted quality up to the wish counts: accepted
    // {80, 32}, wanted 32, none offered gives true.
    const int chosen = choice.index >= 0 ? Level(streams.video[choice.index].id) : 0;
    return std::any_of(streams.accepted.begin(), streams.accepted.end(),
                       [&](int q) { return Level(q) > chosen && Level(q) <= Level(wanted); });
}

int ChooseAudio(const std::vector<StreamInfo>& audio)
{
    int best = -1;
    for (size_t i = 0; i < audio.size(); ++i) {
        // On equal keys the earlier index stays, since only a strictly greater key replaces best.
        const auto key = [](const StreamInfo& s) { return std::make_tuple(AudioRank(s.id), s.bandwidth); };
        if (best < 0 || key(audio[i]) > key(audio[best])) best = static_cast<int>(i);
    }
    return best;
}

std::vector<std::string> OrderServers(const std::vector<std::string>& urls)
{
    std::vector<std::string> ordered;
    // One pass per group keeps input order within each group; the find drops repeats.
    for (int group = 0; group <= 3; ++group) {
        for (const std::string& url : urls) {
            if (ServerGroup(url) != group) continue;
            if (std::find(ordered.begin(), ordered.end(), url) == ordered.end()) ordered.push_back(url);
        }
    }
    return ordered;
}
