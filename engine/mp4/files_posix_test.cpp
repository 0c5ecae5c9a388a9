// Tests of the POSIX file source and sink: exact reads at 64-bit offsets, a
// full disk reported as a failed write, missing files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/mp4/files.h"
#include "engine/mp4/test_media.h"

namespace {

class PosixFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the array must be writable; each test gets its
        // own folder, removed with its contents in TearDown.
        char folderTemplate[] = "/tmp/vantrel-mp4-files-XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        folder_ = folderTemplate;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

TEST_F(PosixFiles, ReadsExactlyWhatWasWrittenAndNothingPastTheEnd)
{
    const std::string path = folder_ + "/data";
    std::string error;
    auto sink = CreateFileSink(path, &error);
    ASSERT_TRUE(sink) << error;
    // Close is asserted so the data is known to be written before it is read back.
    ASSERT_TRUE(sink->Write("0123456789", 10));
    ASSERT_TRUE(sink->Close());

    auto source = OpenFileSource(path, &error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->Size(), 10u);
    char read[4] = {};
    // Offset 6 with 4 bytes ends exactly at the 10-byte size and succeeds; offset 7 would need
    // byte 10 and fails with a message.
    ASSERT_TRUE(source->ReadAt(6, read, 4));
    EXPECT_EQ(std::string(read, 4), "6789");
    EXPECT_FALSE(source->ReadAt(7, read, 4));
    EXPECT_FALSE(source->LastError().empty());

    EXPECT_FALSE(OpenFileSource(folder_ + "/missing", &error));
    EXPECT_EQ(error, "no such file or folder");
    // A sink in a folder that does not exist cannot be created.
    EXPECT_FALSE(CreateFileSink(folder_ + "/missing/out.mp4", &error));
}

TEST_F(PosixFiles, ReadsPast4GiB)
{
    // A sparse file: 5 GiB long, holding only a marker past 4 GiB.
    const std::string path = folder_ + "/large";
    // ftruncate extends the file without writing its bytes, so on file systems with sparse files
    // the 5 GiB size costs little disk.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 2^32 + 16, so the offset needs more than 32 bits.
    const off_t marker = (off_t(1) << 32) + 16;
    const bool made = ftruncate(fd, off_t(5) << 30) == 0 && pwrite(fd, "marker", 6, marker) == 6;
    close(fd);
    ASSERT_TRUE(made);

    auto source = OpenFileSource(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Size(), uint64_t(5) << 30);
    char read[6] = {};
    ASSERT_TRUE(source->ReadAt(uint64_t(marker), read, sizeof read));
    EXPECT_EQ(std::string(read, sizeof read), "marker");
}

TEST_F(PosixFiles, AFullDiskIsAFailedWrite)
{
    // Every write to /dev/full fails with ENOSPC, which ErrorText turns into "disk full".
    auto full = CreateFileSink("/dev/full");
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->Write("x", 1));
    EXPECT_EQ(full->LastError(), "disk full");

    auto video = OpenFileSource(MediaPath("short.m4s"));
    auto audio = OpenFileSource(MediaPath("short-aac.m4s"));
    ASSERT_TRUE(video && audio);
    // A fresh sink, since the first has already failed; the join must report WriteFailed with the
    // sink's message in its detail.
    full = CreateFileSink("/dev/full");
    const JoinResult result = JoinDashStreams(*video, audio.get(), *full);
    EXPECT_EQ(result.error, JoinError::WriteFailed);
    EXPECT_NE(result.detail.find("disk full"), std::string::npos) << result.detail;
}

}  // namespace
