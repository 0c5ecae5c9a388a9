// Tests of the Windows file source and sink: a join through files in a folder
// whose name no ANSI code page spells, reads past 4 GiB, missing files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/mp4/files.h"
#include "engine/mp4/test_media.h"
#include "platform/handles.h"
#include "tests/support/scratch_folder.h"

namespace {

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class WindowsFiles : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        // Hangul is outside code page 936, Chinese outside 1252, and the clapper
        // board (a surrogate pair) outside every ANSI code page.
        folder_ = std::wstring(temp) + L"合并 한국 é \U0001F3AC " + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    }
    void TearDown() override { EXPECT_TRUE(RemoveTree(folder_)); }

    std::wstring folder_;
};

TEST_F(WindowsFiles, JoinsThroughFilesInAnyFolder)
{
    const std::wstring video = folder_ + L"\\视频.m4s", audio = folder_ + L"\\音频.m4s";
    const std::wstring joined = folder_ + L"\\合并.mp4";
    ASSERT_TRUE(CopyFileW(Wide(MediaPath("short.m4s")).c_str(), video.c_str(), TRUE));
    ASSERT_TRUE(CopyFileW(Wide(MediaPath("short-aac.m4s")).c_str(), audio.c_str(), TRUE));

    std::string error;
    auto videoSource = OpenFileSource(video, &error);
    auto audioSource = OpenFileSource(audio, &error);
    auto sink = CreateFileSink(joined, &error);
    ASSERT_TRUE(videoSource && audioSource && sink) << error;
    const JoinResult result = JoinDashStreams(*videoSource, audioSource.get(), *sink);
    ASSERT_TRUE(result) << result.detail;
    ASSERT_TRUE(sink->Close()) << sink->LastError();

    // The same bytes as a join in memory.
    auto written = OpenFileSource(joined, &error);
    ASSERT_TRUE(written) << error;
    const Bytes expected = JoinMedia("short.m4s", "short-aac.m4s");
    ASSERT_EQ(written->Size(), expected.size());
    Bytes bytes(expected.size());
    ASSERT_TRUE(written->ReadAt(0, bytes.data(), bytes.size()));
    EXPECT_TRUE(bytes == expected);
    EXPECT_FALSE(written->ReadAt(1, bytes.data(), bytes.size()));
}

TEST_F(WindowsFiles, ReadsPast4GiB)
{
    // 5 GiB long, holding only a marker past 4 GiB: sparse where the disk allows it.
    const std::wstring path = folder_ + L"\\大.bin";
    const uint64_t marker = (uint64_t(1) << 32) + 16;
    {
        Handle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER size;
        size.QuadPart = LONGLONG(5) << 30;
        ASSERT_TRUE(SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(marker);
        at.OffsetHigh = static_cast<DWORD>(marker >> 32);
        DWORD wrote = 0;
        ASSERT_TRUE(WriteFile(file.Get(), "marker", 6, &wrote, &at));
    }
    auto source = OpenFileSource(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Size(), uint64_t(5) << 30);
    char read[6] = {};
    ASSERT_TRUE(source->ReadAt(marker, read, sizeof read));
    EXPECT_EQ(std::string(read, sizeof read), "marker");
}

TEST_F(WindowsFiles, MissingFilesAndFolders)
{
    std::string error;
    EXPECT_FALSE(OpenFileSource(folder_ + L"\\无.m4s", &error));
    EXPECT_EQ(error, "no such file or folder");
    EXPECT_FALSE(CreateFileSink(folder_ + L"\\无\\合并.mp4", &error));
    EXPECT_EQ(error, "no such file or folder");
}

}  // namespace
