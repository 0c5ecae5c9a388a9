// Planning the output movie and writing its ftyp and moov.
//
// Times: the output's sample tables start each track's decode times at 0, so
// a track whose first fragment starts later (its tfdt) gets an empty edit of
// that length, and the input's own edits are moved by it. The movie timescale
// is the least common multiple of the timescales involved when that fits in
// 32 bits, so these edits are exact.
#include "engine/mp4/movie.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "engine/mp4/box_reader.h"

namespace mp4 {
namespace {

// Target length of an output chunk. A chunk always gets at least one sample, even one longer than
// this.
constexpr double ChunkSeconds = 0.5;

// value * to / from, rounded to the nearest; false when it does not fit in 64 bits.
bool ScaleTime(uint64_t value, uint32_t from, uint32_t to, uint64_t& scaled)
{
    // from must not be 0, since it is used as a divisor.
    if (from == to) {
        scaled = value;
        return true;
    }
    // Splitting value at from keeps rest × to below 2^64. With value 1, from 3 and to 2, whole is
    // 0 and part is (2 + 1) / 3 = 1, so 2/3 rounds to 1.
    const uint64_t whole = value / from, rest = value % from;
    const uint64_t part = (rest * to + from / 2) / from;  // rest < 2^32 and to < 2^32: no overflow
    // This tests whole × to + part ≤ UINT64_MAX without computing the product.
    if (whole != 0 && whole > (UINT64_MAX - part) / to) return false;
    scaled = whole * to + part;
    return true;
}

// The result is the least common multiple of each track's media timescale, and of its movie
// timescale when it has edits. The 1 for a track without edits leaves the multiple unchanged. With
// no tracks the result is 1.
uint32_t MovieTimescale(const std::vector<const InputTrack*>& tracks)
{
    uint64_t scale = 1;
    for (const InputTrack* track : tracks) {
        for (uint64_t other :
             {uint64_t(track->mediaTimescale), uint64_t(track->hasEdits ? track->movieTimescale : 1)}) {
            // Dividing before multiplying keeps the value small. For 90000 and 48000 the gcd is
            // 6000, giving 15 × 48000 = 720000.
            scale = scale / std::gcd(scale, other) * other;
            if (scale > UINT32_MAX) return tracks[0]->mediaTimescale;  // edits rounded, still close
        }
    }
    return static_cast<uint32_t>(scale);
}

// Any handler other than "vide" is called audio in the detail.
JoinResult TooLong(const InputTrack& track)
{
    return {JoinError::Malformed, std::string(track.handler == FourCC("vide") ? "video" : "audio") +
                                      ": times too large for the output"};
}

// The span of composition times of a track's samples, in the output's media
// time (decode times from 0): when its first frame shows and its last ends.
struct CompositionSpan {
    int64_t start = 0;
    int64_t end = 0;
};

// Durations 1000 each with offsets 2000, 0 and 1000 show at 2000, 1000 and 3000, giving a start of
// 1000 and an end of 4000. With no samples the span stays at INT64_MAX and INT64_MIN.
CompositionSpan CompositionTimes(const InputTrack& track)
{
    // Decode times stay below 2^63 (the reader checks) and offsets are 32-bit.
    CompositionSpan span{INT64_MAX, INT64_MIN};
    int64_t decodeTime = 0;
    for (const Sample& sample : track.samples) {
        const int64_t shown = decodeTime + sample.compositionOffset;
        span.start = std::min(span.start, shown);
        span.end = std::max(span.end, shown + int64_t(sample.duration));
        decodeTime += sample.duration;
    }
    return span;
}

// There are three cases. Without edits or a late start, the movie duration is just the media
// duration scaled. With a late start and no edit list, an empty edit is followed by the media.
// Otherwise each input edit is rescaled and shifted by the first decode time. movieDuration is the
// sum of the edits written.
JoinResult PlanEdits(const InputTrack& in, uint32_t movieScale, TrackPlan& plan)
{
    const bool inputEdits = in.hasEdits && !in.edits.empty();
    // Without edits, movieDuration is just the scaled media duration.
    plan.writeEdits = inputEdits || in.firstDecodeTime > 0;
    if (!plan.writeEdits) {
        return ScaleTime(in.duration, in.mediaTimescale, movieScale, plan.movieDuration) ? JoinResult{}
                                                                                         : TooLong(in);
    }
    const CompositionSpan span = CompositionTimes(in);
    const std::vector<EditEntry>& edits = in.edits;
    if (!inputEdits) {
        // No edit list of its own: every frame shows at its composition time,
        // from the first decode time on. Said as "nothing until the first
        // frame, then the media from that frame", which players that move the
        // first frame to the start of an edit show the same way.
        const int64_t first = std::max<int64_t>(span.start, 0);
        // The lead is the first decode time plus the first frame's time. With firstDecodeTime 9000
        // and the first frame at 3000, 12000 media units pass before anything shows.
        uint64_t lead = 0;
        if (!ScaleTime(in.firstDecodeTime + uint64_t(first), in.mediaTimescale, movieScale, lead)) {
            return TooLong(in);
        }
        uint64_t duration = 0;
        if (!ScaleTime(uint64_t(std::max<int64_t>(span.end - first, 0)), in.mediaTimescale, movieScale,
                       duration)) {
            return TooLong(in);
        }
        // A media time of -1 marks an empty edit, and 0x10000 is a rate of 1.0 in 16.16 fixed
        // point.
        plan.edits = {{lead, -1, 0x10000}, {duration, first, 0x10000}};
        plan.movieDuration = lead + duration;
        // If the sum wrapped, it is smaller than lead, and the track is refused.
        return plan.movieDuration >= lead ? JoinResult{} : TooLong(in);
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        const EditEntry& edit = edits[i];
        uint64_t duration = 0;
        // Input edit durations are in the input's movie timescale and are rescaled to the
        // output's. Media times stay in the media timescale.
        if (!ScaleTime(edit.duration, in.movieTimescale, movieScale, duration)) return TooLong(in);
        if (edit.mediaTime == -1) {
            plan.edits.push_back({duration, -1, edit.rate});
            continue;
        }
        // Both are at most 2^63 - 1, so the difference fits.
        int64_t mediaTime = edit.mediaTime - static_cast<int64_t>(in.firstDecodeTime);
        if (mediaTime < 0) {
            // The edit starts before the first sample: that stretch shows nothing.
            uint64_t lead = 0;
            if (!ScaleTime(uint64_t(-mediaTime), in.mediaTimescale, movieScale, lead)) return TooLong(in);
            // The empty edit is added only if the gap is still non-zero after rounding.
            if (lead > 0) plan.edits.push_back({lead, -1, 0x10000});
            mediaTime = 0;
            // A finite edit is shortened by the gap. If the gap covers it all, it is dropped,
            // since the empty edit already fills that time. A zero-length edit keeps its meaning
            // of "to the end".
            if (edit.duration != 0) {
                if (duration <= lead) continue;
                duration -= lead;
            }
        }
        // In a fragmented file a last edit of no length lasts to the end of the media.
        if (edit.duration == 0 && i + 1 == edits.size()) {
            const uint64_t rest = span.end > mediaTime ? uint64_t(span.end - mediaTime) : 0;
            if (!ScaleTime(rest, in.mediaTimescale, movieScale, duration)) return TooLong(in);
        }
        plan.edits.push_back({duration, mediaTime, edit.rate});
    }
    // The movie duration is the sum of every output edit, and the track is refused if that sum
    // would overflow.
    for (const OutputEdit& edit : plan.edits) {
        if (plan.movieDuration > UINT64_MAX - edit.duration) return TooLong(in);
        plan.movieDuration += edit.duration;
    }
    return {};
}

// Where in movie time, in seconds, a track's media time 0 is shown: used only
// to interleave the tracks.
double PresentationOffset(const TrackPlan& plan, uint32_t movieScale)
{
    // The durations of the leading empty edits are added up. The first edit that shows media gives
    // the answer, and later edits are ignored.
    double lead = 0;
    for (const OutputEdit& edit : plan.edits) {
        if (edit.mediaTime != -1) {
            // A lead of 1 s with media time 0.5 s puts media time 0 at 0.5 s, and a negative
            // result is possible.
            return lead / movieScale - double(edit.mediaTime) / plan.input->mediaTimescale;
        }
        lead += double(edit.duration);
    }
    return lead / movieScale;
}

// Cuts each track's runs into chunks of about half a second and puts them in
// the order of their times, so a player reading the file front to back finds
// the video and sound of a moment close together.
void PlanChunks(MoviePlan& plan)
{
    // One Position per track holds its run index, the sample and byte offsets within that run, the
    // decode time already chunked, and where media time 0 is shown.
    struct Position {
        size_t run = 0;
        uint32_t inRun = 0;
        uint64_t offsetInRun = 0;
        uint64_t decodeTime = 0;
        double start = 0;
    };
    std::vector<Position> positions(plan.tracks.size());
    for (size_t t = 0; t < plan.tracks.size(); ++t) {
        positions[t].start = PresentationOffset(plan.tracks[t], plan.timescale);
    }
    // Each pass takes the track whose next sample is shown earliest in seconds. Ties go to the
    // lower track index, because the comparison is strict.
    for (;;) {
        size_t next = plan.tracks.size();
        double nextTime = 0;
        for (size_t t = 0; t < plan.tracks.size(); ++t) {
            const Position& at = positions[t];
            if (at.run == plan.tracks[t].input->runs.size()) continue;
            const double time = at.start + double(at.decodeTime) / plan.tracks[t].input->mediaTimescale;
            if (next == plan.tracks.size() || time < nextTime) {
                next = t;
                nextTime = time;
            }
        }
        // Every track's runs are used up.
        if (next == plan.tracks.size()) break;

        const InputTrack& input = *plan.tracks[next].input;
        Position& at = positions[next];
        const SampleRun& run = input.runs[at.run];
        Chunk chunk;
        chunk.track = static_cast<uint32_t>(next);
        chunk.firstSample = run.firstSample + at.inRun;
        chunk.descriptionIndex = run.descriptionIndex;
        chunk.sourceOffset = run.offset + at.offsetInRun;
        // Half a second in media units, and never 0. At 44100 this is 22050.
        const uint64_t longest = std::max<uint64_t>(1, uint64_t(input.mediaTimescale * ChunkSeconds));
        uint64_t duration = 0;
        // Samples are added until the chunk reaches half a second or its run ends. A chunk never
        // crosses a run, so its bytes continue directly from sourceOffset. For 48 kHz audio with
        // 1024-sample frames, 23 frames reach 23552 < 24000, so a chunk takes 24.
        while (at.inRun + chunk.count < run.count && (chunk.count == 0 || duration < longest)) {
            const Sample& sample = input.samples[chunk.firstSample + chunk.count];
            ++chunk.count;
            chunk.bytes += sample.size;
            duration += sample.duration;
        }
        at.inRun += chunk.count;
        at.offsetInRun += chunk.bytes;
        at.decodeTime += duration;
        // A finished run resets the offsets within it.
        if (at.inRun == run.count) {
            ++at.run;
            at.inRun = 0;
            at.offsetInRun = 0;
        }
        // The total of chunk bytes is the size of the mdat's payload.
        plan.mediaBytes += chunk.bytes;
        plan.chunks.push_back(chunk);
    }
}

// A negative offset needs a version 1 ctts and the iso4 brand.
bool HasNegativeOffsets(const InputTrack& track)
{
    return std::any_of(track.samples.begin(), track.samples.end(),
                       [](const Sample& s) { return s.compositionOffset < 0; });
}

// The result is the four-character type of the first sample entry in the track's stsd, or 0 if the
// stsd's own header does not decode.
uint32_t FirstEntryType(const InputTrack& track)
{
    BoxHeader header;
    const Bytes& stsd = track.descriptionsBox;
    if (DecodeBoxHeader(stsd.data(), stsd.size(), stsd.size(), false, header) != HeaderStatus::Ok) return 0;
    Cursor cursor(stsd.data() + header.headerSize, stsd.size() - header.headerSize);
    cursor.Skip(8 + 4);  // version, flags, entry count; the first entry's size
    return cursor.U32();
}

// The value is written big-endian over four bytes already in place. Counts use this, since they
// are known only after their entries are written.
void PatchU32(Bytes& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (24 - 8 * i));
}

// Nine 32-bit values, copied as the input had them.
void PutMatrix(Bytes& out, const uint8_t* matrix) { out.insert(out.end(), matrix, matrix + 36); }

void PutIdentityMatrix(Bytes& out)
{
    // 0x10000 is 1.0 in 16.16 and 0x40000000 is 1.0 in 2.30, the format of the last column.
    const uint32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (uint32_t value : identity) PutU32(out, value);
}

// Fields that are 32 bits in version 0 of a box and 64 in version 1.
void PutTimes(Bytes& out, uint8_t version) { PutZeros(out, version == 1 ? 16 : 8); }
// Version 0 keeps only the low 32 bits, so callers choose version 1 when a duration is larger.
void PutDuration(Bytes& out, uint8_t version, uint64_t duration)
{
    if (version == 1) {
        PutU64(out, duration);
    } else {
        PutU32(out, static_cast<uint32_t>(duration));
    }
}

void PutEdits(Bytes& out, const TrackPlan& plan)
{
    // One wide entry makes the whole list version 1.
    const bool wide = std::any_of(plan.edits.begin(), plan.edits.end(), [](const OutputEdit& e) {
        return e.duration > UINT32_MAX || e.mediaTime > INT32_MAX;
    });
    const size_t edts = BeginBox(out, FourCC("edts"));
    const size_t elst = BeginFullBox(out, FourCC("elst"), wide ? 1 : 0, 0);
    PutU32(out, static_cast<uint32_t>(plan.edits.size()));
    for (const OutputEdit& edit : plan.edits) {
        if (wide) {
            PutU64(out, edit.duration);
            PutU64(out, static_cast<uint64_t>(edit.mediaTime));
        } else {
            PutU32(out, static_cast<uint32_t>(edit.duration));
            // Going through int32 keeps -1 as 0xffffffff.
            PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(edit.mediaTime)));
        }
        PutU32(out, edit.rate);
    }
    EndBox(out, elst);
    EndBox(out, edts);
}

// stts and ctts: runs of equal values.
template <typename Value>
void PutRunLengths(Bytes& out, uint32_t type, uint8_t version, const std::vector<Sample>& samples,
                   Value value)
{
    // Equal neighbouring values share one entry. Durations 1000, 1000, 1000 and 500 give the
    // entries (3, 1000) and (1, 500).
    const size_t box = BeginFullBox(out, type, version, 0);
    const size_t countAt = out.size();
    PutU32(out, 0);
    uint32_t entries = 0;
    for (size_t i = 0; i < samples.size();) {
        size_t same = i + 1;
        while (same < samples.size() && value(samples[same]) == value(samples[i])) ++same;
        PutU32(out, static_cast<uint32_t>(same - i));
        // A negative composition offset keeps its two's-complement bits, which read as signed
        // under version 1.
        PutU32(out, static_cast<uint32_t>(value(samples[i])));
        ++entries;
        i = same;
    }
    PatchU32(out, countAt, entries);
    EndBox(out, box);
}

void PutSampleTables(Bytes& out, const MoviePlan& plan, uint32_t trackIndex,
                     const std::vector<uint64_t>& chunkOffsets, bool longOffsets)
{
    const InputTrack& input = *plan.tracks[trackIndex].input;
    const std::vector<Sample>& samples = input.samples;
    const uint32_t count = static_cast<uint32_t>(samples.size());

    // The stsd is copied as the input held it, so description indexes keep their meaning.
    PutBytes(out, input.descriptionsBox);
    PutRunLengths(out, FourCC("stts"), 0, samples, [](const Sample& s) { return s.duration; });
    // A ctts is written only if some offset is non-zero.
    if (std::any_of(samples.begin(), samples.end(),
                    [](const Sample& s) { return s.compositionOffset != 0; })) {
        PutRunLengths(out, FourCC("ctts"), HasNegativeOffsets(input) ? 1 : 0, samples,
                      [](const Sample& s) { return s.compositionOffset; });
    }
    // With no stss, every sample is a sync sample, so the box is written only when some sample is
    // not.
    if (std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return !s.sync; })) {
        const size_t stss = BeginFullBox(out, FourCC("stss"), 0, 0);
        const size_t countAt = out.size();
        PutU32(out, 0);
        uint32_t syncs = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (!samples[i].sync) continue;
            // Sample numbers start at 1.
            PutU32(out, i + 1);
            ++syncs;
        }
        PatchU32(out, countAt, syncs);
        EndBox(out, stss);
    }

    const size_t stsz = BeginFullBox(out, FourCC("stsz"), 0, 0);
    // This reads samples[0], so the track must have at least one sample.
    const uint32_t first = samples[0].size;
    // When every size is equal and non-zero it is stored once, and the table is left out. A stored
    // size of 0 means a table follows.
    const bool sameSize = first != 0 && std::all_of(samples.begin(), samples.end(),
                                                    [&](const Sample& s) { return s.size == first; });
    PutU32(out, sameSize ? first : 0);
    PutU32(out, count);
    if (!sameSize) {
        for (const Sample& sample : samples) PutU32(out, sample.size);
    }
    EndBox(out, stsz);

    // A new entry starts only where the samples per chunk or the description changes. Chunk counts
    // 24, 24, 24 and 10 give (1, 24, d) and (4, 10, d).
    const size_t stsc = BeginFullBox(out, FourCC("stsc"), 0, 0);
    const size_t entriesAt = out.size();
    PutU32(out, 0);
    uint32_t entries = 0, chunkNumber = 0;
    const Chunk* previous = nullptr;
    for (const Chunk& chunk : plan.chunks) {
        if (chunk.track != trackIndex) continue;
        ++chunkNumber;
        if (previous && chunk.count == previous->count &&
            chunk.descriptionIndex == previous->descriptionIndex) {
            continue;
        }
        PutU32(out, chunkNumber);
        PutU32(out, chunk.count);
        PutU32(out, chunk.descriptionIndex);
        ++entries;
        previous = &chunk;
    }
    PatchU32(out, entriesAt, entries);
    EndBox(out, stsc);

    // chunkNumber now holds this track's chunk count.
    const size_t stco = BeginFullBox(out, FourCC(longOffsets ? "co64" : "stco"), 0, 0);
    PutU32(out, chunkNumber);
    // chunkOffsets follows plan.chunks across all tracks, so it is indexed by the shared chunk
    // position, c.
    for (size_t c = 0; c < plan.chunks.size(); ++c) {
        if (plan.chunks[c].track != trackIndex) continue;
        if (longOffsets) {
            PutU64(out, chunkOffsets[c]);
        } else {
            PutU32(out, static_cast<uint32_t>(chunkOffsets[c]));
        }
    }
    EndBox(out, stco);
}

void PutTrack(Bytes& out, const MoviePlan& plan, uint32_t trackIndex,
              const std::vector<uint64_t>& chunkOffsets, bool longOffsets)
{
    const TrackPlan& track = plan.tracks[trackIndex];
    const InputTrack& input = *track.input;
    const bool sound = input.handler == FourCC("soun");
    const size_t trak = BeginBox(out, FourCC("trak"));

    // The tkhd duration is in the movie timescale and needs version 1 above 32 bits.
    const uint8_t headerVersion = track.movieDuration > UINT32_MAX ? 1 : 0;
    const size_t tkhd = BeginFullBox(out, FourCC("tkhd"), headerVersion, 0x3);  // enabled, in the movie
    PutTimes(out, headerVersion);
    PutU32(out, track.id);
    // Reserved.
    PutU32(out, 0);
    PutDuration(out, headerVersion, track.movieDuration);
    // Reserved.
    PutZeros(out, 8);
    PutU16(out, input.layer);
    PutU16(out, 0);  // alternate group: the two tracks play together
    // Volume 1.0 in 8.8 for sound, and 0 for video.
    PutU16(out, sound ? 0x0100 : 0);
    PutU16(out, 0);
    PutMatrix(out, input.matrix);
    PutU32(out, input.width);
    PutU32(out, input.height);
    EndBox(out, tkhd);

    if (track.writeEdits) PutEdits(out, track);

    const size_t mdia = BeginBox(out, FourCC("mdia"));
    // The mdhd duration is in the media timescale, so its version is chosen apart from the tkhd's.
    const uint8_t mediaVersion = input.duration > UINT32_MAX ? 1 : 0;
    const size_t mdhd = BeginFullBox(out, FourCC("mdhd"), mediaVersion, 0);
    PutTimes(out, mediaVersion);
    PutU32(out, input.mediaTimescale);
    PutDuration(out, mediaVersion, input.duration);
    PutU16(out, input.language);
    PutU16(out, 0);
    EndBox(out, mdhd);
    PutBytes(out, input.handlerBox);

    const size_t minf = BeginBox(out, FourCC("minf"));
    if (sound) {
        const size_t smhd = BeginFullBox(out, FourCC("smhd"), 0, 0);
        PutZeros(out, 4);
        EndBox(out, smhd);
    } else {
        // vmhd flags must be 1.
        const size_t vmhd = BeginFullBox(out, FourCC("vmhd"), 0, 1);
        PutZeros(out, 8);
        EndBox(out, vmhd);
    }
    const size_t dinf = BeginBox(out, FourCC("dinf"));
    const size_t dref = BeginFullBox(out, FourCC("dref"), 0, 0);
    PutU32(out, 1);
    // Flag 1 marks the data as self-contained.
    EndBox(out, BeginFullBox(out, FourCC("url "), 0, 1));  // the media is in this file
    EndBox(out, dref);
    EndBox(out, dinf);
    const size_t stbl = BeginBox(out, FourCC("stbl"));
    PutSampleTables(out, plan, trackIndex, chunkOffsets, longOffsets);
    EndBox(out, stbl);
    EndBox(out, minf);
    EndBox(out, mdia);
    EndBox(out, trak);
}

}  // namespace

JoinResult PlanMovie(const std::vector<const InputTrack*>& tracks, MoviePlan& plan)
{
    // The plan is cleared, so a failed plan holds only the tracks made before the failure.
    plan = MoviePlan();
    plan.timescale = MovieTimescale(tracks);
    for (size_t t = 0; t < tracks.size(); ++t) {
        TrackPlan track;
        track.input = tracks[t];
        // IDs start at 1, in input order, which matches the next track ID in the mvhd.
        track.id = static_cast<uint32_t>(t + 1);
        // The first track whose edits cannot be planned ends the plan with its error.
        if (JoinResult edits = PlanEdits(*tracks[t], plan.timescale, track); !edits) return edits;
        plan.duration = std::max(plan.duration, track.movieDuration);
        plan.tracks.push_back(std::move(track));
    }
    // Chunks are planned last, because interleaving needs every track's edits.
    PlanChunks(plan);
    return {};
}

Bytes BuildFileType(const MoviePlan& plan)
{
    // Compatible brands, in order, without duplicates. isom is also the major brand.
    std::vector<uint32_t> brands = {FourCC("isom"), FourCC("iso2")};
    const auto add = [&](uint32_t brand) {
        if (std::find(brands.begin(), brands.end(), brand) == brands.end()) brands.push_back(brand);
    };
    for (const TrackPlan& track : plan.tracks) {
        const uint32_t entry = FirstEntryType(*track.input);
        if (entry == FourCC("avc1") || entry == FourCC("avc3")) add(FourCC("avc1"));
        if (entry == FourCC("av01")) add(FourCC("av01"));
        if (HasNegativeOffsets(*track.input)) add(FourCC("iso4"));  // ctts version 1
    }
    add(FourCC("mp41"));
    Bytes out;
    const size_t ftyp = BeginBox(out, FourCC("ftyp"));
    PutU32(out, FourCC("isom"));
    // The minor version.
    PutU32(out, 0x200);
    for (uint32_t brand : brands) PutU32(out, brand);
    EndBox(out, ftyp);
    return out;
}

// Chunk offsets are a running sum from mediaStart in plan.chunks order. So the media must be
// written in exactly that order, starting at mediaStart: with mediaStart 5000 and chunks of 300
// and 200 bytes, they sit at 5000 and 5300.
Bytes BuildMovieBox(const MoviePlan& plan, uint64_t mediaStart, bool longOffsets)
{
    std::vector<uint64_t> chunkOffsets;
    chunkOffsets.reserve(plan.chunks.size());
    uint64_t offset = mediaStart;
    for (const Chunk& chunk : plan.chunks) {
        chunkOffsets.push_back(offset);
        offset += chunk.bytes;
    }

    Bytes out;
    const size_t moov = BeginBox(out, FourCC("moov"));
    // The mvhd duration is the longest track's movie duration, and needs version 1 above 32 bits.
    const uint8_t version = plan.duration > UINT32_MAX ? 1 : 0;
    const size_t mvhd = BeginFullBox(out, FourCC("mvhd"), version, 0);
    PutTimes(out, version);
    PutU32(out, plan.timescale);
    PutDuration(out, version, plan.duration);
    PutU32(out, 0x10000);  // rate 1.0
    PutU16(out, 0x0100);   // volume 1.0
    // Reserved.
    PutZeros(out, 10);
    PutIdentityMatrix(out);
    // Pre-defined fields, all zero.
    PutZeros(out, 24);
    PutU32(out, static_cast<uint32_t>(plan.tracks.size() + 1));  // next track id
    EndBox(out, mvhd);
    for (uint32_t t = 0; t < plan.tracks.size(); ++t) PutTrack(out, plan, t, chunkOffsets, longOffsets);
    EndBox(out, moov);
    return out;
}

}  // namespace mp4
