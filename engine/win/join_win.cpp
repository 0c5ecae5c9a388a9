// The joining step over the joiner's file-backed sources and sinks.
#include "engine/win/join_win.h"

#include <windows.h>

#include "engine/mp4/files.h"
#include "engine/mp4/join.h"

namespace {

// One Chinese and one ASCII text carry the same detail, both under the disk-or-join exit code.
Failure JoinFailure(const std::string& detail)
{
    return Fail(ExitCode::DiskOrJoin, "音视频合并失败（" + detail + "）", "joining failed (" + detail + ")");
}

}  // namespace

Failure JoinStreamFiles(const std::wstring& videoPath, const std::wstring& audioPath,
                        const std::wstring& outPath, const std::function<void(uint64_t, uint64_t)>& progress)
{
    std::string error;
    std::unique_ptr<ByteSource> video = OpenFileSource(videoPath, &error);
    if (!video) return JoinFailure("video: " + error);
    // Left null when audioPath is empty; the joiner then gets a null audio source.
    std::unique_ptr<ByteSource> audio;
    if (!audioPath.empty()) {
        audio = OpenFileSource(audioPath, &error);
        if (!audio) return JoinFailure("audio: " + error);
    }
    std::unique_ptr<FileSink> out = CreateFileSink(outPath, &error);
    if (!out) return JoinFailure("output: " + error);
    const JoinResult joined = JoinDashStreams(*video, audio.get(), *out, progress);
    // Closed even when the join failed, so that the sink's last error is settled before anything
    // is decided.
    const bool closed = out->Close();
    if (joined && closed) return {};
    const std::string written = out->LastError();
    // On every failure path the sink goes first, and then the unfinished output file is deleted.
    out.reset();
    DeleteFileW(outPath.c_str());
    // A full disk gets its own message, whichever step hit it. Otherwise the joiner's detail is
    // preferred, and the sink's error stands in when the joiner gave none.
    if (written == "disk full")
        return Fail(ExitCode::DiskOrJoin, "磁盘空间不足，合并中止", "disk full while joining");
    if (!joined) return JoinFailure(joined.detail.empty() ? written : joined.detail);
    return JoinFailure("closing the file: " + written);
}
