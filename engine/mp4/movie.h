// The output movie, worked out before anything is written: one timescale for
// the movie, each track's edit list and durations, and the chunks the
// samples are copied in, interleaved by time; then the ftyp and moov boxes
// that describe it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/mp4/box_writer.h"
#include "engine/mp4/fragments.h"

namespace mp4 {

struct OutputEdit {
    uint64_t duration = 0;  // movie timescale
    int64_t mediaTime = 0;  // output media time; -1 for an empty edit
    uint32_t rate = 0x10000;
};

struct TrackPlan {
    const InputTrack* input = nullptr;
    uint32_t id = 0;
    bool writeEdits = false;
    std::vector<OutputEdit> edits;
    uint64_t movieDuration = 0;  // movie timescale
};

// Consecutive samples of one track, copied as one block from one run of the input.
struct Chunk {
    uint32_t track = 0;  // index into MoviePlan::tracks
    uint32_t firstSample = 0;
    uint32_t count = 0;
    uint32_t descriptionIndex = 1;
    uint64_t sourceOffset = 0;
    uint64_t bytes = 0;
};

struct MoviePlan {
    uint32_t timescale = 0;
    uint64_t duration = 0;  // the longest track, movie timescale
    std::vector<TrackPlan> tracks;
    std::vector<Chunk> chunks;  // in output order
    uint64_t mediaBytes = 0;    // the mdat's payload
};

// Plans the movie of these tracks (video first). Fails when a time does not
// fit the output's fields.
JoinResult PlanMovie(const std::vector<const InputTrack*>& tracks, MoviePlan& plan);

Bytes BuildFileType(const MoviePlan& plan);

// The moov, its chunk offsets counted from `mediaStart` (where the mdat's
// payload starts in the output); 64-bit chunk offsets when `longOffsets`.
Bytes BuildMovieBox(const MoviePlan& plan, uint64_t mediaStart, bool longOffsets);

}  // namespace mp4
