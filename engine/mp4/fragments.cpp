// Reading a fragmented input: the top-level boxes from the source, the moov
// and each moof whole into memory, and from them the track's description and
// its sample table. Every count, offset and size is checked against the box
// that holds it and against the file before it is used.
#include "engine/mp4/fragments.h"

#include <algorithm>
#include <string>

#include "engine/mp4/box_reader.h"
#include "engine/mp4/source_window.h"

namespace mp4 {
namespace {

// trex, and a tfhd's overrides of it.
struct SampleDefaults {
    // Sample description indexes count from 1; ReadFragmentHeader refuses 0 or any index above the
    // stsd's entry count.
    uint32_t descriptionIndex = 1;
    uint32_t duration = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};

// One trex entry: the track it applies to and the sample defaults its fragments start from.
struct TrackExtends {
    uint32_t trackId = 0;
    SampleDefaults defaults;
};

// A track fragment's header and where its data starts.
struct FragmentHeader {
    // The tfhd's 24-bit flags, tested against the Tfhd constants below.
    uint32_t flags = 0;
    // The file offset that the trun data offsets count from, chosen in ReadFragmentHeader.
    uint64_t base = 0;
    SampleDefaults defaults;
};

// Each set field bit adds one field to the tfhd, read in this order: a 64-bit base offset, then
// 32-bit description index, duration, size and flags.
constexpr uint32_t TfhdBaseDataOffset = 0x1;
constexpr uint32_t TfhdDescriptionIndex = 0x2;
constexpr uint32_t TfhdDefaultDuration = 0x8;
constexpr uint32_t TfhdDefaultSize = 0x10;
constexpr uint32_t TfhdDefaultFlags = 0x20;
// Only with this bit may a traf have no trun; it then adds no samples.
constexpr uint32_t TfhdDurationIsEmpty = 0x10000;
constexpr uint32_t TfhdDefaultBaseIsMoof = 0x20000;

// The first two bits each add one field after the sample count; each of the last four adds 4 bytes
// to every sample entry, in the order listed.
constexpr uint32_t TrunDataOffset = 0x1;
constexpr uint32_t TrunFirstSampleFlags = 0x4;
constexpr uint32_t TrunDuration = 0x100;
constexpr uint32_t TrunSize = 0x200;
constexpr uint32_t TrunFlags = 0x400;
constexpr uint32_t TrunCompositionOffset = 0x800;

// A set bit marks a sample that is not a sync sample; ReadRun sets Sample::sync from its absence.
constexpr uint32_t SampleIsNonSync = 0x10000;

std::string Number(uint64_t value) { return std::to_string(value); }

// A box type in quotes, for error details.
std::string Named(uint32_t type)
{
    // The 'moov' type gives the text 'moov' with its quotes.
    std::string name(1, '\'');
    name += FourCCText(type);
    name += '\'';
    return name;
}

// Gives the tail of an error phrase for a header status; Ok gives an empty string, as it is never
// a problem.
const char* HeaderProblem(HeaderStatus status)
{
    switch (status) {
        case HeaderStatus::Cut:
            return "is cut short";
        case HeaderStatus::BadSize:
            return "has a bad size";
        case HeaderStatus::PastTheEnd:
            return "runs past its end";
        case HeaderStatus::Ok:
            break;
    }
    return "";
}

// A box to copy into the output, with the plain 32-bit header whatever form
// it came in: the moov's size limit keeps it small.
std::vector<uint8_t> CompactCopy(const Box& box)
{
    std::vector<uint8_t> copy(8 + box.payloadSize);
    const uint32_t size = static_cast<uint32_t>(copy.size());
    // Size and type are written most significant byte first: a 100-byte payload gives a 108-byte
    // copy that starts 00 00 00 6C.
    for (int i = 0; i < 4; ++i) {
        copy[i] = uint8_t(size >> (24 - 8 * i));
        copy[4 + i] = uint8_t(box.type >> (24 - 8 * i));
    }
    std::copy(box.payload, box.payload + box.payloadSize, copy.begin() + 8);
    return copy;
}

// Reads one input in a single pass and fills the given InputTrack. State builds up over the boxes:
// the moov gives the track id, timescales, descriptions and trex defaults, each moof then appends
// samples and runs while nextDecodeTime_ advances, and at the end every run is checked against the
// mdat ranges gathered on the way. Read is meant to be called once per reader.
class InputReader {
public:
    InputReader(ByteSource& source, const char* name, InputTrack& track)
        : source_(source), name_(name), track_(track)
    {
    }

    JoinResult Read();

private:
    // Every detail starts with the input's name: a name of video gives "video: a timescale of 0".
    JoinResult Fail(JoinError error, const std::string& what) const { return {error, name_ + ": " + what}; }
    // Called after a walker stopped on a bad child header; the phrase names the parent box and the
    // problem.
    JoinResult BrokenChild(const char* parent, const BoxWalker& walker) const
    {
        return Fail(JoinError::Malformed,
                    std::string("a box inside '") + parent + "' " + HeaderProblem(walker.Problem()));
    }
    JoinResult Cut(const char* box) const
    {
        return Fail(JoinError::Malformed, std::string("'") + box + "' is shorter than its fields");
    }

    JoinResult LoadBox(uint64_t offset, const BoxHeader& header);
    JoinResult ReadMovie(const uint8_t* data, size_t size);
    JoinResult ReadMovieHeader(const Box& box);
    JoinResult ReadTrack(const uint8_t* data, size_t size);
    JoinResult ReadTrackHeader(const Box& box);
    JoinResult ReadEdits(const Box& box);
    JoinResult ReadMedia(const uint8_t* data, size_t size);
    JoinResult ReadSampleTable(const uint8_t* data, size_t size);
    JoinResult ReadDescriptions(const Box& box);
    JoinResult ReadMovieExtends(const uint8_t* data, size_t size);
    JoinResult ReadFragment(const uint8_t* data, size_t size, uint64_t moofOffset);
    JoinResult ReadTrackFragment(const Box& traf, uint64_t moofOffset, bool first, uint64_t& dataEnd);
    JoinResult ReadFragmentHeader(const Box& box, uint64_t moofOffset, bool first, uint64_t dataEnd,
                                  FragmentHeader& header);
    JoinResult StartDecodeTime(const Box& tfdt);
    JoinResult ReadRun(const Box& trun, const FragmentHeader& header, bool first, uint64_t& dataEnd);
    JoinResult CheckRunsInMediaData() const;

    ByteSource& source_;
    // headers_ is built from source_, so source_ must stay declared above it: members are
    // initialised in declaration order.
    SourceWindow headers_{source_};  // box headers one after another: mostly small boxes
    std::string name_;
    InputTrack& track_;
    // Set at the start of Read; offsets, bases and sample counts are all bounded by it.
    uint64_t fileSize_ = 0;
    // Reused for each moov and moof, so payload pointers into it stay valid only until the next
    // LoadBox.
    std::vector<uint8_t> block_;  // the moov or moof being read
    // Every trex in the mvex; ReadMovie keeps the one whose track id matches the tkhd's.
    std::vector<TrackExtends> extends_;
    // Copied from the matching trex; each tfhd starts from these and overrides what it carries.
    SampleDefaults trackDefaults_;
    bool haveMovieHeader_ = false;
    bool haveMovieExtends_ = false;
    // The decode time just after the last sample read: each sample adds its duration, and a tfdt
    // may move it.
    uint64_t nextDecodeTime_ = 0;
    // Pushed in file order, so sorted by start, which the binary search in CheckRunsInMediaData
    // needs.
    std::vector<std::pair<uint64_t, uint64_t>> mediaData_;  // mdat payloads, [start, end)
};

JoinResult InputReader::Read()
{
    fileSize_ = source_.Size();
    bool haveMovie = false;
    uint64_t offset = 0;
    while (offset < fileSize_) {
        uint8_t head[MaxBoxHeaderSize];
        const uint64_t room = fileSize_ - offset;
        // Reads no more than is left: with 5 bytes left only 5 are read, so a cut tail gives
        // HeaderStatus::Cut rather than a read error.
        const size_t available = static_cast<size_t>(std::min<uint64_t>(room, sizeof head));
        if (!headers_.Read(offset, head, available)) {
            return Fail(JoinError::ReadFailed,
                        "cannot read at " + Number(offset) + " " + source_.LastError());
        }
        BoxHeader header;
        // DecodeBoxHeader gets the room left in the file, so a box that claims more than that
        // reports PastTheEnd.
        const HeaderStatus status = DecodeBoxHeader(head, available, room, true, header);
        const std::string where = Named(header.type) + " at " + Number(offset);
        // The first box must be a whole ftyp: any other status or type there is reported as not an
        // MP4 file rather than as damage.
        if (offset == 0 && (status != HeaderStatus::Ok || header.type != FourCC("ftyp"))) {
            if (status == HeaderStatus::Cut)
                return Fail(JoinError::NotFragmentedMp4, "not an MP4 file (too short)");
            return Fail(JoinError::NotFragmentedMp4,
                        "not an MP4 file (it starts with " + Named(header.type) + ", not 'ftyp')");
        }
        switch (status) {
            case HeaderStatus::Ok:
                break;
            case HeaderStatus::Cut:
                return Fail(JoinError::Truncated, "the file ends inside a box header at " + Number(offset));
            case HeaderStatus::BadSize:
                return Fail(JoinError::Malformed, "box " + where + " has a bad size");
            case HeaderStatus::PastTheEnd:
                return Fail(JoinError::Truncated, "box " + where + " of " + Number(header.size) +
                                                      " bytes runs past the end of the file (" +
                                                      Number(room) + " left)");
        }
        const uint8_t* payload = nullptr;
        size_t payloadSize = 0;
        // Only these two are read whole into memory; payload points into block_, just past the box
        // header.
        if (header.type == FourCC("moov") || header.type == FourCC("moof")) {
            if (JoinResult loaded = LoadBox(offset, header); !loaded) return loaded;
            payload = block_.data() + header.headerSize;
            payloadSize = block_.size() - header.headerSize;
        }
        if (header.type == FourCC("moov")) {
            if (haveMovie) return Fail(JoinError::Unsupported, "a second 'moov' at " + Number(offset));
            haveMovie = true;
            if (JoinResult movie = ReadMovie(payload, payloadSize); !movie) return movie;
        } else if (header.type == FourCC("moof")) {
            // A moof needs the track id, trex defaults and description count that only the moov
            // gives.
            if (!haveMovie)
                return Fail(JoinError::Malformed, "'moof' at " + Number(offset) + " before the 'moov'");
            if (JoinResult fragment = ReadFragment(payload, payloadSize, offset); !fragment) {
                fragment.detail += " (in the 'moof' at " + Number(offset) + ")";
                return fragment;
            }
        } else if (header.type == FourCC("mdat")) {
            // header.size includes the header: an mdat at 1000 with an 8-byte header and size 5008
            // gives [1008, 6008).
            mediaData_.emplace_back(offset + header.headerSize, offset + header.size);
        }
        offset += header.size;
    }
    if (!haveMovie) return Fail(JoinError::NotFragmentedMp4, "no 'moov' box");
    // A moov with no samples after it is taken as a file cut before its fragments.
    if (track_.samples.empty())
        return Fail(JoinError::Truncated, "the file ends before its first media fragment");
    // The duration spans from track_.firstDecodeTime to the end of the last sample read.
    track_.duration = nextDecodeTime_ - track_.firstDecodeTime;
    return CheckRunsInMediaData();
}

JoinResult InputReader::LoadBox(uint64_t offset, const BoxHeader& header)
{
    // The cap comes before the resize, so a huge declared size never allocates, and the cast to
    // size_t below only sees capped sizes.
    if (header.size > MaxHeaderBoxSize) {
        return Fail(JoinError::Unsupported, Named(header.type) + " at " + Number(offset) + " of " +
                                                Number(header.size) + " bytes is too large to read");
    }
    // block_ holds the header as well as the payload, so offsets in it match those from the box
    // start.
    block_.resize(static_cast<size_t>(header.size));
    if (!source_.ReadAt(offset, block_.data(), block_.size())) {
        return Fail(JoinError::ReadFailed, "cannot read at " + Number(offset) + " " + source_.LastError());
    }
    return {};
}

// ---- The moov: the track's description ----

JoinResult InputReader::ReadMovie(const uint8_t* data, size_t size)
{
    BoxWalker walker(data, size);
    Box box;
    bool haveTrack = false;
    // Unknown children are skipped; what is required is checked after the walk, whatever order the
    // children came in.
    while (walker.Next(box)) {
        JoinResult result;
        if (box.type == FourCC("mvhd")) {
            result = ReadMovieHeader(box);
        } else if (box.type == FourCC("trak")) {
            if (haveTrack) return Fail(JoinError::Unsupported, "more than one track");
            haveTrack = true;
            result = ReadTrack(box.payload, box.payloadSize);
        } else if (box.type == FourCC("mvex")) {
            haveMovieExtends_ = true;
            result = ReadMovieExtends(box.payload, box.payloadSize);
        }
        if (!result) return result;
    }
    if (walker.Failed()) return BrokenChild("moov", walker);
    if (!haveMovieHeader_) return Fail(JoinError::Malformed, "the 'moov' has no 'mvhd'");
    if (!haveTrack) return Fail(JoinError::Malformed, "the 'moov' has no 'trak'");
    if (!haveMovieExtends_) return Fail(JoinError::NotFragmentedMp4, "no 'mvex': not a fragmented MP4");
    if (track_.handler != FourCC("vide") && track_.handler != FourCC("soun")) {
        return Fail(JoinError::Unsupported, "a " + Named(track_.handler) + " track, neither video nor sound");
    }
    if (track_.mediaTimescale == 0 || track_.movieTimescale == 0) {
        return Fail(JoinError::Malformed, "a timescale of 0");
    }
    if (track_.descriptionsBox.empty()) return Fail(JoinError::Malformed, "the track has no 'stsd'");
    // The trex is matched by the tkhd's track id; those for other tracks are ignored.
    const auto found = std::find_if(extends_.begin(), extends_.end(),
                                    [&](const TrackExtends& e) { return e.trackId == track_.trackId; });
    if (found == extends_.end())
        return Fail(JoinError::Malformed, "no 'trex' for track " + Number(track_.trackId));
    trackDefaults_ = found->defaults;
    return {};
}

JoinResult InputReader::ReadMovieHeader(const Box& box)
{
    Cursor cursor(box.payload, box.payloadSize);
    const uint8_t version = cursor.U8();
    cursor.Skip(3);
    // Version 1 has 64-bit times and version 0 32-bit ones; all fields are read before the
    // cursor's state is checked once.
    cursor.Skip(version == 1 ? 16 : 8);  // creation and modification times
    track_.movieTimescale = cursor.U32();
    if (!cursor.Ok()) return Cut("mvhd");
    haveMovieHeader_ = true;
    return {};
}

JoinResult InputReader::ReadTrack(const uint8_t* data, size_t size)
{
    BoxWalker walker(data, size);
    Box box;
    bool haveHeader = false, haveMedia = false;
    while (walker.Next(box)) {
        JoinResult result;
        if (box.type == FourCC("tkhd")) {
            haveHeader = true;
            result = ReadTrackHeader(box);
        } else if (box.type == FourCC("edts")) {
            BoxWalker edits(box.payload, box.payloadSize);
            Box list;
            while (edits.Next(list)) {
                if (list.type == FourCC("elst")) result = ReadEdits(list);
                if (!result) return result;
            }
            if (edits.Failed()) return BrokenChild("edts", edits);
        } else if (box.type == FourCC("mdia")) {
            haveMedia = true;
            result = ReadMedia(box.payload, box.payloadSize);
        }
        if (!result) return result;
    }
    if (walker.Failed()) return BrokenChild("trak", walker);
    if (!haveHeader) return Fail(JoinError::Malformed, "the 'trak' has no 'tkhd'");
    if (!haveMedia) return Fail(JoinError::Malformed, "the 'trak' has no 'mdia'");
    return {};
}

JoinResult InputReader::ReadTrackHeader(const Box& box)
{
    Cursor cursor(box.payload, box.payloadSize);
    const uint8_t version = cursor.U8();
    cursor.Skip(3);
    cursor.Skip(version == 1 ? 16 : 8);  // creation and modification times
    track_.trackId = cursor.U32();
    cursor.Skip(4);
    // Between the track id and the duration lie 4 reserved bytes, and after the duration 8 more
    // before the layer.
    cursor.Skip(version == 1 ? 8 : 4);  // duration, worked out anew
    cursor.Skip(8);
    track_.layer = cursor.U16();
    cursor.Skip(2 + 2 + 2);  // alternate group, volume, reserved
    const uint8_t* matrix = cursor.Take(sizeof track_.matrix);
    track_.width = cursor.U32();
    track_.height = cursor.U32();
    if (!cursor.Ok()) return Cut("tkhd");
    // The matrix is copied only after the cursor proved the whole header was in the box.
    std::copy(matrix, matrix + sizeof track_.matrix, track_.matrix);
    return {};
}

JoinResult InputReader::ReadEdits(const Box& box)
{
    Cursor cursor(box.payload, box.payloadSize);
    const uint8_t version = cursor.U8();
    cursor.Skip(3);
    const uint32_t count = cursor.U32();
    // Version 1 has a 64-bit duration and media time plus the 4-byte rate, 20 bytes; version 0 has
    // three 4-byte fields, 12.
    const size_t entrySize = version == 1 ? 20 : 12;
    if (!cursor.Ok()) return Cut("elst");
    // Dividing instead of multiplying keeps count * entrySize from overflowing: 100 bytes left
    // allows 8 version-0 edits.
    if (count > cursor.Left() / entrySize) {
        return Fail(JoinError::Malformed, "'elst' lists " + Number(count) + " edits and has room for " +
                                              Number(cursor.Left() / entrySize));
    }
    // A later elst in the same edts replaces the list of an earlier one.
    track_.hasEdits = true;
    track_.edits.clear();
    for (uint32_t i = 0; i < count; ++i) {
        EditEntry edit;
        if (version == 1) {
            edit.duration = cursor.U64();
            edit.mediaTime = static_cast<int64_t>(cursor.U64());
        } else {
            edit.duration = cursor.U32();
            // The 32-bit time is taken as signed, so all bits set becomes -1, the one negative
            // value allowed.
            edit.mediaTime = static_cast<int32_t>(cursor.U32());
        }
        edit.rate = cursor.U32();
        if (edit.mediaTime < -1)
            return Fail(JoinError::Malformed, "an edit at media time " + std::to_string(edit.mediaTime));
        track_.edits.push_back(edit);
    }
    return {};
}

JoinResult InputReader::ReadMedia(const uint8_t* data, size_t size)
{
    BoxWalker walker(data, size);
    Box box;
    while (walker.Next(box)) {
        if (box.type == FourCC("mdhd")) {
            Cursor cursor(box.payload, box.payloadSize);
            const uint8_t version = cursor.U8();
            cursor.Skip(3);
            cursor.Skip(version == 1 ? 16 : 8);
            track_.mediaTimescale = cursor.U32();
            cursor.Skip(version == 1 ? 8 : 4);
            // The language follows the media duration, whose width depends on the version.
            track_.language = cursor.U16();
            if (!cursor.Ok()) return Cut("mdhd");
        } else if (box.type == FourCC("hdlr")) {
            Cursor cursor(box.payload, box.payloadSize);
            // The handler type follows 4 bytes of version and flags and 4 of pre_defined.
            cursor.Skip(8);  // version, flags, pre_defined
            track_.handler = cursor.U32();
            if (!cursor.Ok()) return Cut("hdlr");
            // The whole hdlr box is kept for the output only once its handler type was read.
            track_.handlerBox = CompactCopy(box);
        } else if (box.type == FourCC("minf")) {
            BoxWalker inner(box.payload, box.payloadSize);
            Box child;
            while (inner.Next(child)) {
                if (child.type != FourCC("stbl")) continue;
                if (JoinResult table = ReadSampleTable(child.payload, child.payloadSize); !table)
                    return table;
            }
            if (inner.Failed()) return BrokenChild("minf", inner);
        }
    }
    if (walker.Failed()) return BrokenChild("mdia", walker);
    return {};
}

JoinResult InputReader::ReadSampleTable(const uint8_t* data, size_t size)
{
    BoxWalker walker(data, size);
    Box box;
    while (walker.Next(box)) {
        if (box.type == FourCC("stsd")) {
            if (JoinResult descriptions = ReadDescriptions(box); !descriptions) return descriptions;
        } else if (box.type == FourCC("stts") || box.type == FourCC("stsz")) {
            // A fragmented file's own tables are empty: its samples are in the fragments.
            Cursor cursor(box.payload, box.payloadSize);
            // In stts the entry count follows 4 bytes of version and flags; stsz has a 4-byte
            // sample size before its count, hence 8. A box too short to hold the count is let
            // through.
            cursor.Skip(box.type == FourCC("stsz") ? 8 : 4);
            if (cursor.U32() != 0 && cursor.Ok()) {
                return Fail(JoinError::Unsupported,
                            "the 'moov' lists samples of its own, which are not joined");
            }
        }
    }
    if (walker.Failed()) return BrokenChild("stbl", walker);
    return {};
}

JoinResult InputReader::ReadDescriptions(const Box& box)
{
    Cursor cursor(box.payload, box.payloadSize);
    cursor.Skip(4);
    const uint32_t count = cursor.U32();
    if (!cursor.Ok()) return Cut("stsd");
    // The cursor held 8 bytes, so payloadSize - 8 cannot wrap.
    BoxWalker walker(box.payload + 8, box.payloadSize - 8);
    Box entry;
    uint32_t seen = 0;
    while (walker.Next(entry)) {
        ++seen;
        if (entry.type == FourCC("encv") || entry.type == FourCC("enca")) {
            return Fail(JoinError::Unsupported, "an encrypted stream");
        }
    }
    if (walker.Failed()) return BrokenChild("stsd", walker);
    // descriptionCount later bounds the description index of each tfhd, so the declared count must
    // match the entries found.
    if (count == 0 || count != seen) {
        return Fail(JoinError::Malformed,
                    "'stsd' says " + Number(count) + " entries and holds " + Number(seen));
    }
    track_.descriptionCount = count;
    track_.descriptionsBox = CompactCopy(box);
    return {};
}

JoinResult InputReader::ReadMovieExtends(const uint8_t* data, size_t size)
{
    BoxWalker walker(data, size);
    Box box;
    while (walker.Next(box)) {
        // Each trex is read in field order after 4 bytes of version and flags; every one is kept,
        // for matching in ReadMovie.
        if (box.type != FourCC("trex")) continue;
        Cursor cursor(box.payload, box.payloadSize);
        cursor.Skip(4);
        TrackExtends extends;
        extends.trackId = cursor.U32();
        extends.defaults.descriptionIndex = cursor.U32();
        extends.defaults.duration = cursor.U32();
        extends.defaults.size = cursor.U32();
        extends.defaults.flags = cursor.U32();
        if (!cursor.Ok()) return Cut("trex");
        extends_.push_back(extends);
    }
    if (walker.Failed()) return BrokenChild("mvex", walker);
    return {};
}

// ---- The fragments: the sample table ----

JoinResult InputReader::ReadFragment(const uint8_t* data, size_t size, uint64_t moofOffset)
{
    BoxWalker walker(data, size);
    Box box;
    bool first = true;
    uint64_t dataEnd = moofOffset;  // where the previous track fragment's data ended
    while (walker.Next(box)) {
        if (box.type != FourCC("traf")) continue;
        if (JoinResult fragment = ReadTrackFragment(box, moofOffset, first, dataEnd); !fragment)
            return fragment;
        first = false;
    }
    if (walker.Failed()) return BrokenChild("moof", walker);
    // first stays true only when the walk met no traf.
    if (first) return Fail(JoinError::Malformed, "a 'moof' without a 'traf'");
    return {};
}

// Boxes are gathered first and read in a fixed order; of two tfdt the later one wins, while two
// tfhd are refused.
JoinResult InputReader::ReadTrackFragment(const Box& traf, uint64_t moofOffset, bool first, uint64_t& dataEnd)
{
    // tfhd first, then tfdt, then the runs in their order, whatever the order of the boxes.
    Box header, decodeTime;
    std::vector<Box> runs;
    BoxWalker walker(traf.payload, traf.payloadSize);
    Box box;
    while (walker.Next(box)) {
        if (box.type == FourCC("tfhd")) {
            // A non-null payload marks that a tfhd was already seen.
            if (header.payload) return Fail(JoinError::Malformed, "a 'traf' with two 'tfhd'");
            header = box;
        } else if (box.type == FourCC("tfdt")) {
            decodeTime = box;
        } else if (box.type == FourCC("trun")) {
            runs.push_back(box);
        }
    }
    if (walker.Failed()) return BrokenChild("traf", walker);
    if (!header.payload) return Fail(JoinError::Malformed, "a 'traf' without a 'tfhd'");

    FragmentHeader fragment;
    if (JoinResult result = ReadFragmentHeader(header, moofOffset, first, dataEnd, fragment); !result)
        return result;
    // With the duration-is-empty flag, a traf with no trun adds nothing.
    if (runs.empty()) {
        if (fragment.flags & TfhdDurationIsEmpty) return {};
        return Fail(JoinError::Malformed, "a 'traf' without a 'trun'");
    }
    if (decodeTime.payload) {
        if (JoinResult result = StartDecodeTime(decodeTime); !result) return result;
    }
    // dataEnd starts at the base, so a first run with no data offset of its own starts there.
    dataEnd = fragment.base;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (JoinResult result = ReadRun(runs[i], fragment, i == 0, dataEnd); !result) return result;
    }
    return {};
}

JoinResult InputReader::ReadFragmentHeader(const Box& box, uint64_t moofOffset, bool first, uint64_t dataEnd,
                                           FragmentHeader& header)
{
    Cursor cursor(box.payload, box.payloadSize);
    cursor.Skip(1);
    header.flags = cursor.U24();
    const uint32_t trackId = cursor.U32();
    header.defaults = trackDefaults_;
    // A base in the tfhd wins; otherwise the moof start if its flag is set or for the first traf,
    // else where the previous traf's data ended. A second traf following one whose runs ended at
    // 5000 starts at 5000.
    if (header.flags & TfhdBaseDataOffset) {
        header.base = cursor.U64();
    } else if ((header.flags & TfhdDefaultBaseIsMoof) || first) {
        header.base = moofOffset;
    } else {
        header.base = dataEnd;
    }
    if (header.flags & TfhdDescriptionIndex) header.defaults.descriptionIndex = cursor.U32();
    if (header.flags & TfhdDefaultDuration) header.defaults.duration = cursor.U32();
    if (header.flags & TfhdDefaultSize) header.defaults.size = cursor.U32();
    if (header.flags & TfhdDefaultFlags) header.defaults.flags = cursor.U32();
    if (!cursor.Ok()) return Cut("tfhd");
    if (trackId != track_.trackId) {
        return Fail(JoinError::Unsupported, "a fragment of track " + Number(trackId) +
                                                "; the 'moov' describes track " + Number(track_.trackId));
    }
    // A base equal to the file size passes; only the mdat check at the end finds runs of bytes
    // there.
    if (header.base > fileSize_) return Fail(JoinError::Malformed, "a data offset outside the file");
    const uint32_t index = header.defaults.descriptionIndex;
    if (index == 0 || index > track_.descriptionCount) {
        return Fail(JoinError::Malformed,
                    "sample description " + Number(index) + " of " + Number(track_.descriptionCount));
    }
    return {};
}

// Fragments follow one another in decode time; where a tfdt leaves a gap or
// an overlap, the previous sample's duration takes it up, as a player would.
JoinResult InputReader::StartDecodeTime(const Box& tfdt)
{
    Cursor cursor(tfdt.payload, tfdt.payloadSize);
    const uint8_t version = cursor.U8();
    cursor.Skip(3);
    const uint64_t time = version == 1 ? cursor.U64() : cursor.U32();
    if (!cursor.Ok()) return Cut("tfdt");
    if (time > uint64_t(INT64_MAX)) return Fail(JoinError::Malformed, "a decode time beyond 2^63");
    // The first tfdt before any sample sets the start; fragments without one go on from
    // nextDecodeTime_.
    if (track_.samples.empty()) {
        track_.firstDecodeTime = nextDecodeTime_ = time;
        return {};
    }
    if (time == nextDecodeTime_) return {};
    Sample& last = track_.samples.back();
    // nextDecodeTime_ minus the last duration is the last sample's start, and the new fragment may
    // not begin before it.
    if (time < nextDecodeTime_ - last.duration) {
        return Fail(JoinError::Malformed, "a fragment starting at " + Number(time) +
                                              ", before the previous fragment's last sample");
    }
    // The last sample stretches or shrinks to meet the new start: ending at 9000 with duration
    // 1000, a tfdt of 9500 makes it 1500, one of 8600 makes it 600, and 7900 is refused above.
    const uint64_t duration = time - (nextDecodeTime_ - last.duration);
    if (duration > UINT32_MAX)
        return Fail(JoinError::Malformed, "a gap of " + Number(duration) + " before a fragment");
    last.duration = static_cast<uint32_t>(duration);
    nextDecodeTime_ = time;
    return {};
}

JoinResult InputReader::ReadRun(const Box& trun, const FragmentHeader& header, bool first, uint64_t& dataEnd)
{
    Cursor cursor(trun.payload, trun.payloadSize);
    const uint8_t version = cursor.U8();
    const uint32_t flags = cursor.U24();
    const uint32_t count = cursor.U32();
    const bool hasDataOffset = flags & TrunDataOffset;
    // The data offset is signed and counts from the fragment's base.
    const int32_t dataOffset = hasDataOffset ? static_cast<int32_t>(cursor.U32()) : 0;
    const bool hasFirstFlags = flags & TrunFirstSampleFlags;
    const uint32_t firstFlags = hasFirstFlags ? cursor.U32() : 0;
    if (!cursor.Ok()) return Cut("trun");
    // Version 1 differs only in reading composition offsets as signed.
    if (version > 1) return Fail(JoinError::Unsupported, "'trun' version " + Number(version));

    size_t entrySize = 0;
    // With duration and size flags set, each sample entry takes 8 bytes.
    for (uint32_t field : {TrunDuration, TrunSize, TrunFlags, TrunCompositionOffset}) {
        if (flags & field) entrySize += 4;
    }
    // With no per-sample fields, the box does not bound the count, which the file-size check below
    // then does.
    if (entrySize > 0 && count > cursor.Left() / entrySize) {
        return Fail(JoinError::Malformed, "'trun' lists " + Number(count) + " samples and has room for " +
                                              Number(cursor.Left() / entrySize));
    }
    const uint64_t total = uint64_t(track_.samples.size()) + count;
    // Allowing at most one sample per byte of the file bounds memory even for runs whose entries
    // take no bytes.
    if (total > fileSize_) {
        return Fail(JoinError::Malformed,
                    Number(total) + " samples in a file of " + Number(fileSize_) + " bytes");
    }
    if (total > MaxSamples)
        return Fail(JoinError::Unsupported, "more than " + Number(MaxSamples) + " samples");

    // With no offset of its own a run starts where the previous one ended, or
    // at the base for the fragment's first run.
    uint64_t start = first ? header.base : dataEnd;
    if (hasDataOffset) {
        // A base of 1000 and a data offset of -8 start the run at 992.
        const int64_t position = static_cast<int64_t>(header.base) + dataOffset;
        if (position < 0 || uint64_t(position) > fileSize_) {
            return Fail(JoinError::Malformed, "a data offset outside the file");
        }
        start = static_cast<uint64_t>(position);
    }

    SampleRun run;
    run.offset = start;
    run.firstSample = static_cast<uint32_t>(track_.samples.size());
    run.count = count;
    run.descriptionIndex = header.defaults.descriptionIndex;
    for (uint32_t i = 0; i < count; ++i) {
        Sample sample;
        sample.duration = flags & TrunDuration ? cursor.U32() : header.defaults.duration;
        sample.size = flags & TrunSize ? cursor.U32() : header.defaults.size;
        uint32_t sampleFlags = flags & TrunFlags ? cursor.U32() : header.defaults.flags;
        // The first-sample flags replace the first sample's flags, whatever the entry or default
        // gave.
        if (i == 0 && hasFirstFlags) sampleFlags = firstFlags;
        if (flags & TrunCompositionOffset) {
            const uint32_t offset = cursor.U32();
            // Version 0 offsets are unsigned; those above INT32_MAX would change sign when stored,
            // so they are refused. Version 1 values are taken as signed.
            if (version == 0 && offset > uint32_t(INT32_MAX)) {
                return Fail(JoinError::Malformed, "a composition offset of " + Number(offset));
            }
            sample.compositionOffset = static_cast<int32_t>(offset);
        }
        sample.sync = !(sampleFlags & SampleIsNonSync);
        // Checked before adding, so the sum cannot pass INT64_MAX.
        if (nextDecodeTime_ > uint64_t(INT64_MAX) - sample.duration) {
            return Fail(JoinError::Malformed, "decode times beyond 2^63");
        }
        nextDecodeTime_ += sample.duration;
        run.bytes += sample.size;
        track_.samples.push_back(sample);
    }
    // start <= file size < 2^63 and bytes < 2^56: no overflow.
    dataEnd = run.offset + run.bytes;
    // A run without samples is not recorded.
    if (count == 0) return {};
    // A run that goes on where the previous one ended is one block of the file.
    if (!track_.runs.empty()) {
        SampleRun& previous = track_.runs.back();
        // A run at 1500 after one at 1000 of 500 bytes, with the same description, is merged into
        // it: bytes and count grow and firstSample stays the previous one.
        if (previous.offset + previous.bytes == run.offset &&
            previous.descriptionIndex == run.descriptionIndex) {
            previous.bytes += run.bytes;
            previous.count += run.count;
            return {};
        }
    }
    track_.runs.push_back(run);
    return {};
}

// Every run's bytes must lie inside one mdat: an offset into anything else
// would copy boxes or nothing as media.
JoinResult InputReader::CheckRunsInMediaData() const
{
    for (const SampleRun& run : track_.runs) {
        if (run.bytes == 0) continue;
        // upper_bound finds the first mdat starting after the run; the one before it is the last
        // starting at or before the run's offset, and the run must end within it: a run at 2000 of
        // 5000 bytes ends at 7000, past an mdat ending at 6008, and is refused.
        auto after =
            std::upper_bound(mediaData_.begin(), mediaData_.end(), run.offset,
                             [](uint64_t offset, const auto& range) { return offset < range.first; });
        const bool inside = after != mediaData_.begin() && run.offset + run.bytes <= std::prev(after)->second;
        if (!inside) {
            return Fail(JoinError::Malformed, "samples at " + Number(run.offset) + ".." +
                                                  Number(run.offset + run.bytes) +
                                                  " lie outside every 'mdat'");
        }
    }
    return {};
}

}  // namespace

JoinResult ReadInputTrack(ByteSource& source, const char* name, InputTrack& track)
{
    // The track is reset first; on failure it keeps what was read before the failing box.
    track = InputTrack();
    return InputReader(source, name, track).Read();
}

}  // namespace mp4
