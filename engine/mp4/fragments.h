// Reading one input as the video servers send it: the description of its one
// track from the moov, and the size, timing and place of every sample from
// the moof boxes, without reading the media data itself.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/mp4/join.h"

namespace mp4 {

// Limits that keep a hostile input from taking the memory: a moov or moof is
// held whole while it is read (a fragmented moov holds no sample tables, a
// moof a few fragments' worth), and a track's samples are held in a table.
constexpr uint64_t MaxHeaderBoxSize = 32u << 20;
constexpr uint32_t MaxSamples = 1u << 24;  // about 77 hours at 60 frames a second

struct Sample {
    uint32_t size = 0;
    uint32_t duration = 0;
    int32_t compositionOffset = 0;
    bool sync = false;
};

// Samples that lie back to back in the input: what one trun describes.
struct SampleRun {
    uint64_t offset = 0;  // of the first sample's bytes in the input
    uint64_t bytes = 0;
    uint32_t firstSample = 0;  // index into InputTrack::samples
    uint32_t count = 0;
    uint32_t descriptionIndex = 1;
};

struct EditEntry {
    uint64_t duration = 0;    // in the input's movie timescale; 0 in a fragmented file: to the end
    int64_t mediaTime = 0;    // -1: an empty edit
    uint32_t rate = 0x10000;  // 16.16 fixed point, as written
};

struct InputTrack {
    // From the moov.
    uint32_t handler = 0;  // 'vide' or 'soun'
    uint32_t trackId = 0;
    uint32_t movieTimescale = 0;
    uint32_t mediaTimescale = 0;
    uint16_t language = 0;  // as packed in mdhd
    uint16_t layer = 0;
    uint8_t matrix[36] = {};
    uint32_t width = 0;  // 16.16, from tkhd
    uint32_t height = 0;
    std::vector<uint8_t> handlerBox;       // the whole hdlr box, copied to the output
    std::vector<uint8_t> descriptionsBox;  // the whole stsd box, copied to the output
    uint32_t descriptionCount = 0;
    bool hasEdits = false;
    std::vector<EditEntry> edits;

    // From the fragments.
    uint64_t firstDecodeTime = 0;  // the first fragment's tfdt
    uint64_t duration = 0;         // all samples' durations, in the media timescale
    std::vector<Sample> samples;
    std::vector<SampleRun> runs;
};

// Reads `source` into `track`; `name` ("video", "audio") starts every error detail.
JoinResult ReadInputTrack(ByteSource& source, const char* name, InputTrack& track);

}  // namespace mp4
