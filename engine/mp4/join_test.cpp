// Tests of the joiner over memory, natively and under Wine: every layout of
// the same stream gives the same file, broken inputs end as errors with
// nothing written, 64-bit sizes and offsets on both sides, failing reads and
// writes, progress.
#include "engine/mp4/join.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/mp4/box_reader.h"
#include "engine/mp4/box_writer.h"
#include "engine/mp4/test_media.h"

namespace {

TEST(JoinLayouts, EveryLayoutOfTheSameStreamsGivesTheSameFile)
{
    const Bytes reference = JoinMedia("short.m4s", "short-aac.m4s");
    ASSERT_FALSE(reference.empty());
    for (const std::string layout : {"explicit-base", "no-default-base", "split-runs", "split-trafs",
                                     "trex-defaults", "large-sizes", "open-ended"}) {
        SCOPED_TRACE(layout);
        JoinResult result;
        const Bytes joined = JoinMedia("short." + layout + ".m4s", "short-aac." + layout + ".m4s", &result);
        EXPECT_TRUE(result) << result.detail;
        EXPECT_TRUE(joined == reference) << "the joined file differs from the reference";
    }
}

struct BrokenInput {
    const char* name;
    bool audio;  // which input is broken
    std::function<void(Bytes&)> breakIt;
    JoinError expected;
};

// The nth box along the path; a missing one fails the test (and gives the
// file's start, so the case's change stays inside the file).
size_t Box(const Bytes& file, std::initializer_list<const char*> path, size_t nth = 0)
{
    const std::vector<size_t> found = FindBoxes(file, path);
    if (nth < found.size()) return found[nth];
    ADD_FAILURE() << "no such box in the test file";
    return 0;
}

TEST(JoinErrors, BrokenInputsEndAsErrorsAndWriteNothing)
{
    const std::vector<BrokenInput> cases = {
        {"an empty file", false, [](Bytes& f) { f.clear(); }, JoinError::NotFragmentedMp4},
        {"not an MP4", false, [](Bytes& f) { f.assign(300, 'x'); }, JoinError::NotFragmentedMp4},
        {"no mvex", false,
         [](Bytes& f) {
             // The type field sits 4 bytes into a box; renaming it to "free" hides the mvex while
             // every size stays valid, so the file still parses but has no fragment defaults.
             std::memcpy(&f[Box(f, {"moov", "mvex"}) + 4], "free", 4);
         },
         JoinError::NotFragmentedMp4},
        {"cut inside the moov", false, [](Bytes& f) { f.resize(Box(f, {"moov"}) + 100); },
         JoinError::Truncated},
        {"cut inside a moof", false, [](Bytes& f) { f.resize(Box(f, {"moof"}) + 60); }, JoinError::Truncated},
        {"cut inside the last mdat", true, [](Bytes& f) { f.resize(FindBoxes(f, {"mdat"}).back() + 100); },
         JoinError::Truncated},
        {"cut before the first fragment", false, [](Bytes& f) { f.resize(Box(f, {"moof"})); },
         JoinError::Truncated},
        {"a box smaller than its header", false, [](Bytes& f) { WriteU32(f, Box(f, {"moov"}), 4); },
         JoinError::Malformed},
        {"a box running past its parent", false,
         [](Bytes& f) {
             // A box's first 32 bits are its size, so this makes the tkhd claim far more bytes
             // than its trak holds.
             WriteU32(f, Box(f, {"moov", "trak", "tkhd"}), 0x7fffffff);
         },
         JoinError::Malformed},
        {"size 0 inside a box", false,
         [](Bytes& f) {
             // A size of 0 says the box runs to the end of the file, which this case puts inside a
             // trak rather than at the top level.
             WriteU32(f, Box(f, {"moov", "trak", "tkhd"}), 0);
         },
         JoinError::Malformed},
        {"a traf without a trun", false,
         [](Bytes& f) {
             // Renaming the trun to "free" leaves the traf with no run of samples.
             std::memcpy(&f[Box(f, {"moof", "traf", "trun"}) + 4], "free", 4);
         },
         JoinError::Malformed},
        {"a trun of 2^32-1 samples", false,
         [](Bytes& f) {
             // After size, type and version with flags, the word at 12 is the trun's sample count.
             WriteU32(f, Box(f, {"moof", "traf", "trun"}) + 12, 0xffffffff);
         },
         JoinError::Malformed},
        {"a data offset past the end of the file", false,
         [](Bytes& f) {
             // The word at 16 is the data offset, which this case expects the trun to carry; it
             // now points far beyond the file.
             WriteU32(f, Box(f, {"moof", "traf", "trun"}) + 16, 0x7fffffff);
         },
         JoinError::Malformed},
        {"a data offset before the file", false,
         [](Bytes& f) {
             // The data offset is signed, so 0x80000000 reads as -2^31 and points before the start
             // of the file.
             WriteU32(f, Box(f, {"moof", "traf", "trun"}) + 16, 0x80000000);
         },
         JoinError::Malformed},
        {"a data offset into the moof", false,
         [](Bytes& f) {
             // The data offset counts from the moof, so 8 lands just past the moof's own header,
             // inside the moof.
             WriteU32(f, Box(f, {"moof", "traf", "trun"}) + 16, 8);
         },
         JoinError::Malformed},
        {"a sample larger than its mdat", true,
         [](Bytes& f) {
             // The case takes the word after the data offset in the audio trun to be a sample's
             // size, and makes it larger than any mdat here.
             WriteU32(f, Box(f, {"moof", "traf", "trun"}) + 20, 0x7fffffff);
         },
         JoinError::Malformed},
        {"a fragment of another track", false,
         [](Bytes& f) {
             // The word at 12 of a tfhd is its track ID, which now names track 2.
             WriteU32(f, Box(f, {"moof", "traf", "tfhd"}) + 12, 2);
         },
         JoinError::Unsupported},
        {"a fragment going back in time", true,
         [](Bytes& f) {
             // nth 1 picks the second fragment's tfdt; zeroing 8 bytes at 12 sets its 64-bit base
             // decode time to 0, before the first fragment ended.
             const size_t tfdt = Box(f, {"moof", "traf", "tfdt"}, 1);
             std::fill(f.begin() + tfdt + 12, f.begin() + tfdt + 20, 0);
         },
         JoinError::Malformed},
        {"a trun version 2", false,
         [](Bytes& f) {
             // Byte 8 is the full box's version.
             f[Box(f, {"moof", "traf", "trun"}) + 8] = 2;
         },
         JoinError::Unsupported},
        {"an stsd entry count that lies", false,
         [](Bytes& f) {
             // The entry count at 12 now claims two sample descriptions.
             WriteU32(f, Box(f, {"moov", "trak", "mdia", "minf", "stbl", "stsd"}) + 12, 2);
         },
         JoinError::Malformed},
        {"a sample description that does not exist", false,
         [](Bytes& f) {
             // After the track ID at 12, the word at 16 is the trex's default sample description
             // index.
             WriteU32(f, Box(f, {"moov", "mvex", "trex"}) + 16, 5);
         },
         JoinError::Malformed},
        {"a timescale of 0", true,
         [](Bytes& f) {
             // In a version 0 mdhd, two 32-bit times come before the timescale at 20.
             WriteU32(f, Box(f, {"moov", "trak", "mdia", "mdhd"}) + 20, 0);
         },
         JoinError::Malformed},
    };
    // The pristine inputs are read once, and each case breaks its own copies, so one case's change
    // cannot leak into the next.
    const Bytes video = ReadMedia("short.m4s"), audio = ReadMedia("short-aac.m4s");
    ASSERT_FALSE(video.empty());
    ASSERT_FALSE(audio.empty());
    for (const BrokenInput& broken : cases) {
        SCOPED_TRACE(broken.name);
        Bytes videoBytes = video, audioBytes = audio;
        // Only one input is broken per case, so the detail's prefix checked below must name that
        // one.
        broken.breakIt(broken.audio ? audioBytes : videoBytes);
        MemorySource videoSource(videoBytes), audioSource(audioBytes);
        MemorySink sink;
        const JoinResult result = JoinDashStreams(videoSource, &audioSource, sink);
        // The names are compared rather than the enum values, so a failure prints readable text.
        EXPECT_EQ(JoinErrorName(result.error), std::string(JoinErrorName(broken.expected))) << result.detail;
        // rfind with position 0 is a starts-with test.
        EXPECT_EQ(result.detail.rfind(broken.audio ? "audio: " : "video: ", 0), 0u) << result.detail;
        // The detail has only printable ASCII, so no raw bytes taken from a broken input reach it.
        for (char c : result.detail) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << result.detail;
        EXPECT_TRUE(sink.Written().empty());
    }
}

// Audio given as the video input, and video given twice, must both be refused. The same result
// object is reused for both joins.
TEST(JoinErrors, InputsInTheWrongPlacesAreRefused)
{
    JoinResult result;
    JoinMedia("short-aac.m4s", "short.m4s", &result);
    EXPECT_EQ(result.error, JoinError::Unsupported) << result.detail;
    JoinMedia("short.m4s", "short.m4s", &result);
    EXPECT_EQ(result.error, JoinError::Unsupported) << result.detail;
}

// Fails every write once `limit` bytes have been taken.
class FullDisk : public ByteSink {
public:
    explicit FullDisk(size_t limit) : left_(limit) {}
    bool Write(const void*, size_t size) override
    {
        // A write larger than what is left fails whole and takes nothing. So with a limit of 0,
        // the first write of any bytes fails.
        if (size > left_) return false;
        left_ -= size;
        return true;
    }
    // The test looks for this text in the join's detail.
    std::string LastError() const override { return "disk full"; }

private:
    size_t left_;
};

// Fails every read that reaches `from` or beyond.
class FailingSource : public ByteSource {
public:
    FailingSource(Bytes bytes, uint64_t from) : inner_(std::move(bytes)), from_(from) {}
    uint64_t Size() const override { return inner_.Size(); }
    bool ReadAt(uint64_t offset, void* data, size_t size) override
    {
        // A read passes only if it ends at or before from_. With from_ 100, a 10-byte read at 90
        // succeeds and one at 91 fails.
        return offset + size <= from_ && inner_.ReadAt(offset, data, size);
    }

private:
    MemorySource inner_;
    uint64_t from_;
};

TEST(JoinFailures, WriteAndReadFailuresAreReported)
{
    const Bytes video = ReadMedia("short.m4s"), audio = ReadMedia("short-aac.m4s");
    const size_t whole = JoinMedia("short.m4s", "short-aac.m4s").size();
    // Above 10000 bytes, the limits 2000, whole/2 and whole-1 are distinct and all below the
    // output size, so every join below must hit a failing write.
    ASSERT_GT(whole, 10000u);
    for (size_t limit : {size_t(0), size_t(2000), whole / 2, whole - 1}) {
        SCOPED_TRACE(limit);
        MemorySource videoSource(video), audioSource(audio);
        FullDisk sink(limit);
        const JoinResult result = JoinDashStreams(videoSource, &audioSource, sink);
        EXPECT_EQ(result.error, JoinError::WriteFailed) << result.detail;
        // The sink's own error text has to be carried into the detail.
        EXPECT_NE(result.detail.find("disk full"), std::string::npos) << result.detail;
    }

    // The audio file's media data cannot be read.
    const uint64_t media = FindBoxes(audio, {"mdat"}).front() + 8;
    MemorySource videoSource(video);
    FailingSource audioSource(audio, media);
    MemorySink sink;
    const JoinResult result = JoinDashStreams(videoSource, &audioSource, sink);
    EXPECT_EQ(result.error, JoinError::ReadFailed) << result.detail;
    EXPECT_EQ(result.detail.rfind("audio: ", 0), 0u) << result.detail;
}

TEST(JoinProgress, CountsUpToTheOutputSize)
{
    MemorySource video(ReadMedia("short.m4s")), audio(ReadMedia("short-aac.m4s"));
    MemorySink sink;
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    const JoinResult result = JoinDashStreams(
        video, &audio, sink, [&](uint64_t written, uint64_t total) { calls.emplace_back(written, total); });
    ASSERT_TRUE(result) << result.detail;
    ASSERT_FALSE(calls.empty());
    // The written count strictly grows from call to call.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
    // The total is the final output size from the first call on.
    for (const auto& call : calls) EXPECT_EQ(call.second, sink.Written().size());
    EXPECT_EQ(calls.back().first, sink.Written().size());
}

// A file whose boxes are held and whose media is not: reads of the media give
// whatever the buffer held, so a join of many gigabytes costs no memory.
class HollowSource : public ByteSource {
public:
    HollowSource(Bytes boxes, uint64_t size) : boxes_(std::move(boxes)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* data, size_t size) override
    {
        // The check compares offset with size_ first, so size_ - offset cannot wrap.
        if (offset > size_ || size > size_ - offset) return false;
        if (offset < boxes_.size()) {
            // Only the part of the read that overlaps the held boxes is copied. The rest of data
            // is left untouched.
            const size_t part = std::min<uint64_t>(size, boxes_.size() - offset);
            std::memcpy(data, boxes_.data() + offset, part);
        }
        return true;
    }

private:
    Bytes boxes_;
    uint64_t size_;
};

// Keeps the first bytes written and counts the rest.
class HeadSink : public ByteSink {
public:
    bool Write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The room left is Keep minus what is held, floored at 0. With 65000 bytes held, a
        // 1000-byte write keeps 536.
        const size_t keep = std::min(size, Keep - std::min(Keep, head_.size()));
        head_.insert(head_.end(), bytes, bytes + keep);
        // The total counts every byte, including those that were dropped.
        total_ += size;
        return true;
    }
    static constexpr size_t Keep = 1 << 16;
    Bytes head_;
    uint64_t total_ = 0;
};

TEST(JoinLargeFiles, SizesAndOffsetsPast4GiB)
{
    // The ftyp and moov of a made stream, then one fragment of three 2 GiB
    // samples of a second each, in an mdat with a 64-bit size.
    using namespace mp4;
    const Bytes made = ReadMedia("short.m4s");
    // The first moof's offset is the length of everything before the fragments, which is kept as
    // the new file's head.
    const size_t fragments = Box(made, {"moof"});
    ASSERT_GT(fragments, 0u);
    Bytes file(made.begin(), made.begin() + fragments);
    // Three samples of 2^31 bytes make 6 GiB of media, so both the mdat size and the later chunk
    // offsets pass 32 bits.
    const uint32_t sampleSize = 0x80000000, samples = 3;
    const size_t moofStart = file.size();
    const size_t moof = BeginBox(file, FourCC("moof"));
    const size_t traf = BeginBox(file, FourCC("traf"));
    // The tfhd flags are default-base-is-moof (0x20000) and default duration, size and flags (0x8,
    // 0x10, 0x20). The four words after it are the track ID and those defaults.
    const size_t tfhd = BeginFullBox(file, FourCC("tfhd"), 0, 0x20000 | 0x8 | 0x10 | 0x20);
    PutU32(file, 1);
    PutU32(file, 15360);  // a second in the track's timescale
    PutU32(file, sampleSize);
    PutU32(file, 0);  // every sample a sync sample
    EndBox(file, tfhd);
    // A version 1 tfdt holds a 64-bit base decode time, here 0.
    const size_t tfdt = BeginFullBox(file, FourCC("tfdt"), 1, 0);
    PutU64(file, 0);
    EndBox(file, tfdt);
    // With only the data-offset flag (0x1) set, the trun has no per-sample fields, and every
    // sample takes the tfhd defaults.
    const size_t trun = BeginFullBox(file, FourCC("trun"), 0, 0x1);
    PutU32(file, samples);
    // The data offset is patched once the moof's size is known.
    const size_t dataOffsetAt = file.size();
    PutU32(file, 0);
    EndBox(file, trun);
    EndBox(file, traf);
    EndBox(file, moof);
    // The offset counts from the moof's start. Adding 16 skips the mdat's large header, so it
    // points at the first sample.
    WriteU32(file, dataOffsetAt, static_cast<uint32_t>(file.size() + 16 - moofStart));
    const uint64_t mediaBytes = uint64_t(sampleSize) * samples;
    // A size of 1 means a 64-bit size follows the type.
    PutU32(file, 1);
    PutU32(file, FourCC("mdat"));
    PutU64(file, 16 + mediaBytes);
    const uint64_t fileSize = file.size() + mediaBytes;

    // Only the boxes are held; the 6 GiB of media are never allocated.
    HollowSource video(std::move(file), fileSize);
    HeadSink out;
    // A null audio source joins the video alone.
    const JoinResult result = JoinDashStreams(video, nullptr, out);
    ASSERT_TRUE(result) << result.detail;

    const Bytes& head = out.head_;
    const size_t co64 = Box(head, {"moov", "trak", "mdia", "minf", "stbl", "co64"});
    ASSERT_GT(co64, 0u) << "no co64";
    EXPECT_EQ(FindBoxes(head, {"moov", "trak", "mdia", "minf", "stbl", "stco"}).size(), 0u);
    // The test expects the mdat to follow the moov directly, at the moov's offset plus its 32-bit
    // size.
    const size_t mdat = Box(head, {"moov"}) + ReadU32(head, Box(head, {"moov"}));
    ASSERT_EQ(std::string(head.begin() + mdat + 4, head.begin() + mdat + 8), "mdat");
    ASSERT_EQ(ReadU32(head, mdat), 1u);
    // The large size is the two 32-bit words after the type, high word first.
    const uint64_t mdatSize = uint64_t(ReadU32(head, mdat + 8)) << 32 | ReadU32(head, mdat + 12);
    EXPECT_EQ(mdat + mdatSize, out.total_);
    EXPECT_EQ(out.total_, mdat + 16 + mediaBytes);
    // The chunk count follows the full box header. Each sample lasts a second, past the
    // half-second chunk target, so each sample gets its own chunk.
    ASSERT_EQ(ReadU32(head, co64 + 12), samples);  // a chunk per sample: each is a second long
    for (uint32_t i = 0; i < samples; ++i) {
        const uint64_t offset =
            uint64_t(ReadU32(head, co64 + 16 + 8 * i)) << 32 | ReadU32(head, co64 + 20 + 8 * i);
        // Sample i's chunk starts i × 2 GiB into the media. The third is at mdat + 16 + 4 GiB,
        // which needs 64 bits.
        EXPECT_EQ(offset, mdat + 16 + uint64_t(i) * sampleSize);
    }
}

}  // namespace
