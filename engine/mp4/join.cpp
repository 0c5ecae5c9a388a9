// The joiner: reads both inputs' tables, plans the movie, writes the ftyp,
// the moov and the mdat header, then copies the samples through one buffer.
#include "engine/mp4/join.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/mp4/box_reader.h"
#include "engine/mp4/box_writer.h"
#include "engine/mp4/fragments.h"
#include "engine/mp4/hevc_tag.h"
#include "engine/mp4/movie.h"

using namespace mp4;

namespace {

// Large enough that reads and writes cost little per byte, small beside the memory goal.
constexpr size_t CopyBufferSize = 4u << 20;

// Wraps the sink so that every write counts toward the running total, reports progress after each
// success, and names the byte offset where a failed write began.
class Output {
public:
    Output(ByteSink& sink, uint64_t total, const JoinProgress& progress)
        : sink_(sink), total_(total), progress_(progress)
    {
    }

    // A zero-size write returns success without touching the sink or calling progress.
    JoinResult Write(const uint8_t* data, size_t size)
    {
        if (size == 0) return {};
        if (!sink_.Write(data, size)) {
            std::string why = sink_.LastError();
            // written_ has not yet grown by this block, so the offset given is where the failed
            // block starts.
            return {JoinError::WriteFailed, "cannot write the output at byte " + std::to_string(written_) +
                                                (why.empty() ? "" : ": " + why)};
        }
        written_ += size;
        if (progress_) progress_(written_, total_);
        return {};
    }

private:
    ByteSink& sink_;
    uint64_t total_;
    // A reference, so the caller's JoinProgress must outlive this Output.
    const JoinProgress& progress_;
    uint64_t written_ = 0;
};

// Gathers the plan's chunks, in plan order, into one buffer and writes only when it is full, so
// chunk boundaries never force a write. With a 4 MiB buffer, chunks of 3 MiB then 2 MiB give one 4
// MiB write mid-way through the second chunk and a final 1 MiB write.
JoinResult CopySamples(const MoviePlan& plan, ByteSource* const sources[], uint64_t mediaBytes,
                       Output& output)
{
    // Never larger than the media itself. When mediaBytes is 0 the buffer is empty and the closing
    // Write of 0 bytes returns at once.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(CopyBufferSize, mediaBytes)));
    size_t filled = 0;
    for (const Chunk& chunk : plan.chunks) {
        // Index 1 is the audio source, null for a silent video. That holds only while the plan
        // gives no chunk track 1 in that case.
        ByteSource& source = *sources[chunk.track];
        uint64_t offset = chunk.sourceOffset;
        uint64_t left = chunk.bytes;
        while (left > 0) {
            // Bounded both by what the chunk still holds and by the room left in the buffer.
            const size_t part = static_cast<size_t>(std::min<uint64_t>(left, buffer.size() - filled));
            if (!source.ReadAt(offset, buffer.data() + filled, part)) {
                const std::string why = source.LastError();
                return {JoinError::ReadFailed, std::string(chunk.track == 0 ? "video" : "audio") +
                                                   ": cannot read at " + std::to_string(offset) +
                                                   (why.empty() ? "" : ": " + why)};
            }
            filled += part;
            offset += part;
            left -= part;
            if (filled == buffer.size()) {
                if (JoinResult written = output.Write(buffer.data(), filled); !written) return written;
                filled = 0;
            }
        }
    }
    // Flushes the last, partly filled buffer.
    return output.Write(buffer.data(), filled);
}

}  // namespace

// A value outside the enum falls through to "Unknown".
const char* JoinErrorName(JoinError error)
{
    switch (error) {
        case JoinError::None:
            return "None";
        case JoinError::NotFragmentedMp4:
            return "NotFragmentedMp4";
        case JoinError::Unsupported:
            return "Unsupported";
        case JoinError::Truncated:
            return "Truncated";
        case JoinError::Malformed:
            return "Malformed";
        case JoinError::ReadFailed:
            return "ReadFailed";
        case JoinError::WriteFailed:
            return "WriteFailed";
    }
    return "Unknown";
}

namespace {

JoinResult Join(ByteSource& video, ByteSource* audio, ByteSink& out, const JoinProgress& progress)
{
    InputTrack videoTrack, audioTrack;
    if (JoinResult read = ReadInputTrack(video, "video", videoTrack); !read) return read;
    if (videoTrack.handler != FourCC("vide"))
        return {JoinError::Unsupported, "video: the track is not video"};
    std::vector<const InputTrack*> tracks = {&videoTrack};
    if (audio) {
        if (JoinResult read = ReadInputTrack(*audio, "audio", audioTrack); !read) return read;
        if (audioTrack.handler != FourCC("soun"))
            return {JoinError::Unsupported, "audio: the track is not sound"};
        tracks.push_back(&audioTrack);
    }
    // Runs after both inputs are accepted and before planning, so the plan is built from the
    // possibly renamed stsd in videoTrack.
    if (JoinResult tagged = RetagHevc(video, "video", videoTrack); !tagged) return tagged;

    MoviePlan plan;
    if (JoinResult planned = PlanMovie(tracks, plan); !planned) return planned;

    // The moov's size does not depend on the offsets it holds, only on their width.
    const Bytes fileType = BuildFileType(plan);
    // A plain mdat size field holds at most UINT32_MAX, header included. Beyond that the size
    // field is 1 and a 64-bit size follows, making a 16-byte header.
    const bool longMediaBox = plan.mediaBytes > UINT32_MAX - 8;
    const uint64_t mediaHeaderSize = longMediaBox ? 16 : 8;
    // The first build, at base 0, only measures the moov's size with 32-bit offsets.
    Bytes movie = BuildMovieBox(plan, 0, false);
    // Tests the file's end, since the last chunk's offset lies below it. Wider offsets enlarge the
    // moov, so it is rebuilt before mediaStart is taken. For example, a 32-byte ftyp, a
    // 100000-byte moov and an 8-byte header give mediaStart 100040.
    const bool longOffsets = fileType.size() + movie.size() + mediaHeaderSize + plan.mediaBytes > UINT32_MAX;
    if (longOffsets) movie = BuildMovieBox(plan, 0, true);
    const uint64_t mediaStart = fileType.size() + movie.size() + mediaHeaderSize;
    movie = BuildMovieBox(plan, mediaStart, longOffsets);

    Bytes mediaHeader;
    if (longMediaBox) {
        // Size 1 announces the 64-bit size that follows the type.
        PutU32(mediaHeader, 1);
        PutU32(mediaHeader, FourCC("mdat"));
        PutU64(mediaHeader, mediaHeaderSize + plan.mediaBytes);
    } else {
        PutU32(mediaHeader, static_cast<uint32_t>(mediaHeaderSize + plan.mediaBytes));
        PutU32(mediaHeader, FourCC("mdat"));
    }

    // The total passed on to progress is the final file size.
    Output output(out, mediaStart + plan.mediaBytes, progress);
    // The ftyp, the moov and the mdat header are written in that order, so the moov precedes the
    // media.
    const Bytes* const head[] = {&fileType, &movie, &mediaHeader};
    for (const Bytes* part : head) {
        if (JoinResult written = output.Write(part->data(), part->size()); !written) return written;
    }
    ByteSource* const sources[] = {&video, audio};
    return CopySamples(plan, sources, plan.mediaBytes, output);
}

}  // namespace

JoinResult JoinDashStreams(ByteSource& video, ByteSource* audio, ByteSink& out, const JoinProgress& progress)
{
    // The sample tables are the only large allocations; the limits keep them
    // within reach of a 32-bit process, but a loaded system may still refuse.
    try {
        // Any bad_alloc raised inside Join becomes Unsupported; other exceptions pass through to
        // the caller.
        return Join(video, audio, out, progress);
    } catch (const std::bad_alloc&) {
        return {JoinError::Unsupported, "not enough memory for the sample tables"};
    }
}
