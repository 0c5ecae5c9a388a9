// Joins the two fragmented MP4 files of a DASH download (video, and audio when
// the video has sound) into one ordinary MP4 with its moov before the media
// data, streaming: memory stays bounded whatever the size of the inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Random-access input: a whole file, read at any offset.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly `size` bytes at `offset`; false on any failure or short read.
    virtual bool ReadAt(uint64_t offset, void* data, size_t size) = 0;
    // Why the last read failed, in ASCII, when the source knows (e.g. "error 38").
    virtual std::string LastError() const { return {}; }
};

// Sequential output.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all `size` bytes; false on any failure (a full disk among them).
    virtual bool Write(const void* data, size_t size) = 0;
    // Why the last write failed, in ASCII, when the sink knows (e.g. "disk full").
    virtual std::string LastError() const { return {}; }
};

enum class JoinError {
    None,
    NotFragmentedMp4,  // an input is not the fragmented MP4 the video servers send
    Unsupported,       // a box layout the joiner does not handle
    Truncated,         // an input ends inside a box or before its media data
    Malformed,         // boxes that contradict themselves: fields past a box's end, data outside
                       // the file, counts or times that overflow
    ReadFailed,
    WriteFailed,
};

// The error's name in ASCII ("Truncated"), for logs.
const char* JoinErrorName(JoinError error);

struct JoinResult {
    JoinError error = JoinError::None;
    std::string detail;  // ASCII, for logs and the console: which box, which input
    explicit operator bool() const { return error == JoinError::None; }
};

// Called now and then with the bytes written so far and the output's final size.
using JoinProgress = std::function<void(uint64_t written, uint64_t total)>;

// Joins `video` and, when not null, `audio` into `out`. Each track keeps its own
// timescale, start time and edit list; the output's track ids are 1 (video)
// and 2 (audio).
//
// The inputs are what the video servers send: ftyp, a moov with one track and
// mvex, then moof+mdat pairs. The tables are worked out from the moof boxes
// before any media is read, then the samples are copied through in large
// blocks, interleaved by time. Nothing is written before the inputs have been
// checked, so a refused input leaves `out` empty; a failure while copying
// leaves a partial file that the caller deletes.
//
// HEVC tagged hev1 comes out as hvc1 when its hvcC holds the parameter sets and
// no sample carries one in-band (what hvc1 promises, and what more players
// expect); otherwise it stays hev1.
JoinResult JoinDashStreams(ByteSource& video, ByteSource* audio, ByteSink& out,
                           const JoinProgress& progress = {});
