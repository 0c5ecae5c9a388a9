// Download mode: the chosen streams of each part into partial files, joined
// into the finished MP4, which appears under its final name only when whole.
// A saved sign-in's cookies go along, for the qualities only an account gets.
#include <windows.h>

#include <ctime>
#include <thread>

#include "engine/core/file_name.h"
#include "engine/core/progress.h"
#include "engine/core/sign_in.h"
#include "engine/core/site.h"
#include "engine/core/streams.h"
#include "engine/win/http_win.h"
#include "engine/win/join_win.h"
#include "engine/win/paths_win.h"
#include "engine/win/session_win.h"
#include "engine/win/run_win.h"
#include "engine/win/transfer_win.h"
#include "engine/win/wide.h"
#include "platform/handles.h"

namespace {

// What a run knows while it downloads.
struct Run {
    const Arguments& args;
    Console& console;
    HttpSession session;
    CookieJar jar;
    SessionLoad saved = SessionLoad::None;
    bool sessionNoticeShown = false;
    std::unique_ptr<SiteClient> client;
    std::unique_ptr<Site> site;
};

// A saved sign-in that cannot be used (refused by the site, or unreadable)
// ends the run only when it costs the quality asked for; otherwise the run
// goes on as a guest's and says so once.
Failure CheckSession(Run& run, const StreamSet& streams, const VideoChoice& choice)
{
    Failure problem;
    if (run.saved == SessionLoad::Unreadable) problem = SessionUnreadableFailure();
    if (run.site->SessionRefused()) problem = SessionExpiredFailure();
    if (!problem) return {};
    if (BetterQualityWithheld(streams, run.args.quality, choice)) return problem;
    if (!run.sessionNoticeShown) run.console.Line(problem.chinese + "（本次以游客身份下载）");
    run.sessionNoticeShown = true;
    return {};
}

// Rewrites the progress line and the console title twice a second until stopped.
class ProgressTicker {
public:
    ProgressTicker(Console& console, const TransferProgress& progress)
        : console_(console), progress_(progress)
    {
        thread_ = std::jthread([this](std::stop_token stop) {
            const auto started = GetTickCount64();
            uint64_t lastDone = progress_.done, lastTick = started;
            double speed = 0;
            while (!stop.stop_requested()) {
                Sleep(500);
                const uint64_t now = GetTickCount64(), done = progress_.done;
                if (now > lastTick) {
                    const double recent = (done - lastDone) * 1000.0 / (now - lastTick);
                    speed = speed == 0 ? recent : speed * 0.7 + recent * 0.3;
                }
                lastDone = done, lastTick = now;
                Show({done, progress_.total, speed});
            }
        });
    }
    ~ProgressTicker()
    {
        thread_.request_stop();
        thread_.join();
        Show({progress_.done, progress_.total, 0});
    }

private:
    void Show(const ProgressFigures& figures)
    {
        console_.Progress(ProgressLine(figures));
        console_.Title(std::to_string(PercentDone(figures)) + "% 下载中");
    }

    Console& console_;
    const TransferProgress& progress_;
    std::jthread thread_;
};

std::string QualityListText(const std::vector<StreamInfo>& video)
{
    std::string text;
    for (const std::string& line : QualityLines(video)) text += (text.empty() ? "" : "、") + line;
    return text.empty() ? "无" : text;
}

// The files of one finished MP4 while it is being made.
struct PartFiles {
    std::wstring final;
    std::wstring video, videoState, audio, audioState, joining;

    explicit PartFiles(const std::wstring& finalPath)
        : final(finalPath),
          video(finalPath + L".video.part"),
          videoState(finalPath + L".video.state"),
          audio(finalPath + L".audio.part"),
          audioState(finalPath + L".audio.state"),
          joining(finalPath + L".joining")
    {
    }
    void RemoveTemporary() const
    {
        for (const std::wstring* path : {&video, &videoState, &audio, &audioState, &joining})
            DeleteFileW(path->c_str());
    }
};

// The stream of the same quality and codec in a fresh reply: its new addresses.
RefreshUrls Refresher(Run& run, const std::string& bvid, int64_t cid, int id, int codec, bool isVideo)
{
    return [&run, bvid, cid, id, codec, isVideo](std::vector<std::string>& urls) -> Failure {
        StreamSet fresh;
        if (Failure f = run.site->GetStreams(bvid, cid, run.args.quality, fresh)) return f;
        for (const StreamInfo& s : isVideo ? fresh.video : fresh.audio) {
            if (s.id == id && s.codec == codec) {
                urls = s.urls;
                return {};
            }
        }
        return Fail(ExitCode::SiteRefused, "重新获取下载地址时，所选的视频流已不再提供",
                    "the chosen stream is no longer offered");
    };
}

Failure MoveIntoPlace(const PartFiles& files, const std::wstring& folder, const std::u16string& stem,
                      std::wstring& placed)
{
    placed = files.final;
    for (int tries = 0; tries < 100; ++tries) {
        // No replacing: a file that appeared meanwhile keeps its name and ours takes the next.
        if (MoveFileExW(files.joining.c_str(), placed.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
        placed = JoinPath(folder, Wide(UniqueName(stem, u".mp4", [&](const std::u16string& name) {
                              return PathExists(JoinPath(folder, Wide(name)));
                          })));
    }
    return Fail(ExitCode::DiskOrJoin, "无法把完成的视频移到最终位置",
                "cannot move the finished file into place");
}

Failure DownloadPart(Run& run, const VideoInfo& info, const PartInfo& part, const std::wstring& folder,
                     const std::u16string& stem)
{
    StreamSet streams;
    if (Failure f = run.site->GetStreams(info.bvid, part.cid, run.args.quality, streams)) return f;
    const VideoChoice choice = ChooseVideo(streams.video, run.args.quality);
    if (Failure f = CheckSession(run, streams, choice)) return f;
    if (choice.index < 0)
        return Fail(ExitCode::NotOffered,
                    "没有所选清晰度或更低的清晰度可供下载（可用：" + QualityListText(streams.video) + "）",
                    "the quality asked for is not offered");
    const StreamInfo& video = streams.video[choice.index];
    if (choice.lowered)
        run.console.Line("所选清晰度 " + QualityName(run.args.quality) + " 不可用，改为下载 " +
                         QualityName(video.id));
    const int audioIndex = ChooseAudio(streams.audio);

    // A name is free when no finished file has it and no other run is making
    // it: each run holds "<name>.mp4.lock" open alone while it works (Windows
    // removes it when the run ends, however it ends). An interrupted run's
    // partial files sit beside a free name, so this run finds them again.
    Handle lock;
    const std::u16string name = UniqueName(stem, u".mp4", [&](const std::u16string& candidate) {
        const std::wstring path = JoinPath(folder, Wide(candidate));
        if (PathExists(path)) return true;
        lock = Handle(CreateFileW((path + L".lock").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        return !lock;
    });
    if (name.empty()) return Fail(ExitCode::DiskOrJoin, "找不到可用的文件名", "no free file name");
    const PartFiles files(JoinPath(folder, Wide(name)));

    const std::string id = info.bvid + "/" + std::to_string(part.cid) + "/";
    auto videoTransfer = std::make_unique<StreamTransfer>(
        run.session, video.urls, Refresher(run, info.bvid, part.cid, video.id, video.codec, true),
        files.video, files.videoState,
        id + "v" + std::to_string(video.id) + "/" + std::to_string(video.codec));
    if (Failure f = videoTransfer->Prepare()) return f;
    std::unique_ptr<StreamTransfer> audioTransfer;
    if (audioIndex >= 0) {
        const StreamInfo& audio = streams.audio[audioIndex];
        audioTransfer = std::make_unique<StreamTransfer>(
            run.session, audio.urls, Refresher(run, info.bvid, part.cid, audio.id, 0, false), files.audio,
            files.audioState, id + "a" + std::to_string(audio.id));
        if (Failure f = audioTransfer->Prepare()) return f;
    }

    TransferProgress progress;
    const uint64_t total = videoTransfer->Size() + (audioTransfer ? audioTransfer->Size() : 0);
    progress.total = total;
    progress.done = videoTransfer->DoneBytes() + (audioTransfer ? audioTransfer->DoneBytes() : 0);
    // The rest of the download and the joined copy must both fit.
    const unsigned long long free = FreeBytes(folder);
    if (free != 0 && free < (total - progress.done) + total)
        return Fail(ExitCode::DiskOrJoin,
                    "磁盘空间不足：需要约 " + std::to_string((2 * total >> 20) + 1) + " MB",
                    "not enough disk space");

    {
        ProgressTicker ticker(run.console, progress);
        if (Failure f = videoTransfer->Run(progress)) return f;
        if (audioTransfer)
            if (Failure f = audioTransfer->Run(progress)) return f;
    }
    // Their files are closed from here on (the state files were open), so they can be removed later.
    videoTransfer.reset();
    audioTransfer.reset();

    run.console.Line("正在合并音视频……");
    if (Failure f =
            JoinStreamFiles(files.video, audioIndex >= 0 ? files.audio : std::wstring(), files.joining, {}))
        return f;
    std::wstring placed;
    if (Failure f = MoveIntoPlace(files, folder, stem, placed)) return f;
    files.RemoveTemporary();
    run.console.Line("已保存：" + Utf8(placed.rfind(L"\\\\?\\", 0) == 0 ? placed.substr(4) : placed));
    return {};
}

}  // namespace

Failure RunDownload(const Arguments& args, Console& console)
{
    Run run{args, console, {}, {}, SessionLoad::None, false, nullptr, nullptr};
    std::string error;
    if (!run.session.Open(error)) return NetworkFailure(error);
    run.saved = LoadSession(run.jar);
    run.client = std::make_unique<SiteClient>(run.session, run.jar, Deadline{});
    run.site =
        std::make_unique<Site>(*run.client, run.jar, [] { return static_cast<int64_t>(std::time(nullptr)); });
    if (run.saved == SessionLoad::Loaded) run.site->ExpectSession();
    console.Title("Vantrel 下载");

    VideoRef ref;
    if (Failure f = run.site->ResolveLink(args.link, ref)) return f;
    VideoInfo info;
    if (Failure f = run.site->GetVideo(ref, info)) return f;
    console.Line("视频：" + info.title);

    std::wstring folder = FullFolderPath(Wide(args.folder));
    if (folder.empty() || !MakeFolders(folder))
        return Fail(ExitCode::DiskOrJoin, "无法创建保存目录：" + args.folder, "cannot make the folder");

    const int count = static_cast<int>(info.parts.size());
    if (ref.part > 0 || count == 1) {
        const PartInfo& part = info.parts[ref.part > 0 ? ref.part - 1 : 0];
        std::u16string stem = SafeStem(info.title);
        if (count > 1)
            stem = SafeStem(Utf16ToUtf8(stem) + " " + Utf16ToUtf8(PartStem(part.page, count, part.name)));
        return DownloadPart(run, info, part, folder, stem);
    }

    // Every part, into a folder named after the video. A part's file appears
    // under its final name only when complete, so one already there was
    // finished by an earlier run: running the command again after an
    // interruption fetches only the parts still missing.
    folder = JoinPath(folder, Wide(SafeStem(info.title)));
    if (!MakeFolders(folder))
        return Fail(ExitCode::DiskOrJoin, "无法创建保存目录：" + info.title,
                    "cannot make the video's folder");
    for (int i = 0; i < count; ++i) {
        const PartInfo& part = info.parts[i];
        console.Line("分P " + std::to_string(i + 1) + "/" + std::to_string(count) + "：" + part.name);
        const std::u16string stem = PartStem(part.page, count, part.name);
        if (FileExists(JoinPath(folder, Wide(stem + u".mp4")))) {
            console.Line("已下载过，跳过：" + Utf16ToUtf8(stem) + ".mp4");
            continue;
        }
        if (Failure f = DownloadPart(run, info, part, folder, stem)) return f;
    }
    return {};
}
