// Choosing between the two HEVC sample entry names for the output. hev1 lets
// parameter sets (VPS, SPS, PPS) travel inside the samples; hvc1 promises
// that all of them are in the hvcC and none in the samples, and more players
// play it. The servers tag their HEVC hev1 whether or not it has any in-band.
#pragma once

#include "engine/mp4/fragments.h"

namespace mp4 {

// Renames each hev1 entry of the track's stsd to hvc1 when its hvcC holds a
// VPS, an SPS and a PPS and no sample it describes carries one (found by
// walking the NAL unit headers of those samples in `source`), and marks those
// arrays complete, as hvc1 requires. Anything it cannot be sure of keeps
// hev1. Fails only when reading the source fails.
JoinResult RetagHevc(ByteSource& source, const char* name, InputTrack& track);

}  // namespace mp4
