// hev1 or hvc1: the hvcC's parameter set arrays, and a walk over the NAL unit
// headers of the samples looking for parameter sets in-band.
#include "engine/mp4/hevc_tag.h"

#include <string>

#include "engine/mp4/box_reader.h"
#include "engine/mp4/source_window.h"

namespace mp4 {
namespace {

constexpr uint8_t NalVps = 32;
constexpr uint8_t NalSps = 33;
constexpr uint8_t NalPps = 34;
constexpr size_t VisualSampleEntryFields = 78;  // between an entry's header and its child boxes

// A hev1 entry that may become hvc1: where its name and its parameter set
// arrays' headers sit in the stsd box.
struct Candidate {
    uint32_t index = 0;  // the sample description index, from 1
    size_t nameOffset = 0;
    std::vector<size_t> arrayHeaders;
    size_t lengthSize = 0;  // of the NAL unit lengths in the samples
    bool keepHev1 = false;
};

// Reads an hvcC; false when it lacks a parameter set kind or cannot be read.
bool ReadConfiguration(const uint8_t* stsd, const Box& hvcC, Candidate& candidate)
{
    Cursor cursor(hvcC.payload, hvcC.payloadSize);
    cursor.Skip(21);
    const uint8_t lengthSizeMinusOne = cursor.U8() & 3;
    const uint8_t arrays = cursor.U8();
    bool vps = false, sps = false, pps = false;
    for (uint8_t i = 0; i < arrays && cursor.Ok(); ++i) {
        const size_t header = static_cast<size_t>(hvcC.payload - stsd) + cursor.Position();
        const uint8_t type = cursor.U8() & 0x3f;
        const uint16_t count = cursor.U16();
        for (uint16_t n = 0; n < count && cursor.Ok(); ++n) cursor.Skip(cursor.U16());
        if (count == 0 || type < NalVps || type > NalPps) continue;
        vps |= type == NalVps;
        sps |= type == NalSps;
        pps |= type == NalPps;
        candidate.arrayHeaders.push_back(header);
    }
    candidate.lengthSize = lengthSizeMinusOne + 1u;
    return cursor.Ok() && vps && sps && pps && candidate.lengthSize != 3;
}

std::vector<Candidate> FindCandidates(const std::vector<uint8_t>& stsd)
{
    std::vector<Candidate> candidates;
    BoxHeader header;
    if (DecodeBoxHeader(stsd.data(), stsd.size(), stsd.size(), false, header) != HeaderStatus::Ok) return {};
    const size_t entriesStart = header.headerSize + 8;  // version, flags, entry count
    if (stsd.size() < entriesStart) return {};
    BoxWalker entries(stsd.data() + entriesStart, stsd.size() - entriesStart);
    Box entry;
    for (uint32_t index = 1; entries.Next(entry); ++index) {
        if (entry.type != FourCC("hev1") || entry.payloadSize < VisualSampleEntryFields) continue;
        BoxWalker children(entry.payload + VisualSampleEntryFields,
                           entry.payloadSize - VisualSampleEntryFields);
        Box child;
        while (children.Next(child)) {
            if (child.type != FourCC("hvcC")) continue;
            Candidate candidate;
            candidate.index = index;
            candidate.nameOffset = entriesStart + entry.offset + 4;
            if (ReadConfiguration(stsd.data(), child, candidate)) candidates.push_back(candidate);
            break;
        }
    }
    return candidates;
}

// Walks one sample's NAL units; sets keepHev1 on a parameter set or on
// anything it cannot follow.
bool ScanSample(SourceWindow& source, uint64_t offset, uint32_t size, Candidate& candidate)
{
    const size_t lengthSize = candidate.lengthSize;
    uint64_t at = 0;
    while (at < size) {
        uint8_t head[6];
        if (size - at < lengthSize + 2) {
            candidate.keepHev1 = true;
            return true;
        }
        if (!source.Read(offset + at, head, lengthSize + 2)) return false;
        uint64_t nalSize = 0;
        for (size_t i = 0; i < lengthSize; ++i) nalSize = nalSize << 8 | head[i];
        const uint8_t type = (head[lengthSize] >> 1) & 0x3f;
        if (type >= NalVps && type <= NalPps) {
            candidate.keepHev1 = true;
            return true;
        }
        if (nalSize < 2 || nalSize > size - at - lengthSize) {
            candidate.keepHev1 = true;
            return true;
        }
        at += lengthSize + nalSize;
    }
    return true;
}

}  // namespace

JoinResult RetagHevc(ByteSource& source, const char* name, InputTrack& track)
{
    std::vector<Candidate> candidates = FindCandidates(track.descriptionsBox);
    SourceWindow window(source);
    for (Candidate& candidate : candidates) {
        for (const SampleRun& run : track.runs) {
            if (run.descriptionIndex != candidate.index) continue;
            uint64_t offset = run.offset;
            for (uint32_t i = 0; i < run.count && !candidate.keepHev1; ++i) {
                const Sample& sample = track.samples[run.firstSample + i];
                if (!ScanSample(window, offset, sample.size, candidate)) {
                    return {JoinError::ReadFailed, std::string(name) + ": cannot read at " +
                                                       std::to_string(offset) + " " + source.LastError()};
                }
                offset += sample.size;
            }
            if (candidate.keepHev1) break;
        }
        if (candidate.keepHev1) continue;
        uint8_t* bytes = track.descriptionsBox.data();
        const uint32_t hvc1 = FourCC("hvc1");
        for (int i = 0; i < 4; ++i) bytes[candidate.nameOffset + i] = uint8_t(hvc1 >> (24 - 8 * i));
        for (size_t header : candidate.arrayHeaders) bytes[header] |= 0x80;  // array_completeness
    }
    return {};
}

}  // namespace mp4
