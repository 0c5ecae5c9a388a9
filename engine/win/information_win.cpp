// Information mode: the qualities a video's part really offers (to the saved
// sign-in, when there is one), in plain ASCII, within a hard time limit (the
// program waits for this output).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "engine/core/sign_in.h"
#include "engine/core/site.h"
#include "engine/core/streams.h"
#include "engine/core/utf.h"
#include "engine/win/http_win.h"
#include "engine/win/run_win.h"
#include "engine/win/session_win.h"

namespace {

// Every network wait ends by this; the watchdog ends the run a little later
// whatever is still waiting (a name lookup that ignores its time-out ...).
constexpr auto kNetworkBudget = std::chrono::milliseconds(14000);
constexpr DWORD kHardLimitMs = 17000;

// The one thing the mode prints, once: by the run or by the watchdog.
class FinalOutput {
public:
    explicit FinalOutput(Console& console) : console_(console) {}
    // False when the other side printed first.
    bool Print(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (printed_) return false;
        printed_ = true;
        console_.Bytes(text);
        return true;
    }

private:
    Console& console_;
    std::mutex lock_;
    bool printed_ = false;
};

struct EventOwner {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~EventOwner()
    {
        if (handle) CloseHandle(handle);
    }
};

// A saved sign-in that the site refuses, or that cannot be read, does not
// make the run fail: the guest's qualities are still a true answer, and the
// program reads nothing but labels. `notice` then says so, for whoever runs
// the engine by hand.
Failure FindQualities(const Arguments& args, std::vector<std::string>& lines, std::string& notice)
{
    const Deadline deadline = Deadline::After(kNetworkBudget);
    HttpSession session;
    std::string error;
    if (!session.Open(error)) return NetworkFailure(error);
    CookieJar jar;
    const SessionLoad saved = LoadSession(jar);
    SiteClient client(session, jar, deadline);
    Site site(client, jar, [] { return static_cast<int64_t>(std::time(nullptr)); });
    if (saved == SessionLoad::Loaded) site.ExpectSession();

    VideoRef video;
    if (Failure f = site.ResolveLink(args.link, video)) return f;
    VideoInfo info;
    if (Failure f = site.GetVideo(video, info)) return f;
    const PartInfo& part = info.parts[video.part > 0 ? video.part - 1 : 0];
    StreamSet streams;
    if (Failure f = site.GetStreams(info.bvid, part.cid, 127, streams)) return f;
    if (saved == SessionLoad::Unreadable) notice = SessionUnreadableFailure().chinese;
    if (site.SessionRefused()) notice = SessionExpiredFailure().chinese;
    lines = QualityLines(streams.video);
    // Success means a label the program can offer; higher qualities alone are not that.
    const bool labelled = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line == "1080P" || line == "720P" || line == "480P" || line == "360P";
    });
    if (!labelled) return Fail(ExitCode::NotOffered, "没有可下载的清晰度", "no quality offered");
    return {};
}

}  // namespace

ExitCode RunInformation(const Arguments& args, Console& console)
{
    FinalOutput output(console);
    EventOwner finished;
    std::jthread watchdog([&] {
        if (WaitForSingleObject(finished.handle, kHardLimitMs) == WAIT_OBJECT_0) return;
        if (output.Print("ERROR timed out: no answer within 17 seconds\r\n"))
            ExitProcess(static_cast<UINT>(ExitCode::Network));
    });

    std::vector<std::string> lines;
    std::string notice;
    const Failure failure = FindQualities(args, lines, notice);
    std::string text;
    if (failure) {
        text = "ERROR " + AsciiOnly(failure.ascii) + "\r\n";
    } else {
        for (const std::string& line : lines) text += line + "\r\n";
    }
    const bool printed = output.Print(text);
    SetEvent(finished.handle);
    // Standard error: the program's batch line keeps only standard output.
    if (printed && !notice.empty()) Console(STD_ERROR_HANDLE).Line(notice + "（以上是游客可用的清晰度）");
    if (!printed) return ExitCode::Network;  // the watchdog spoke first and is ending the process
    return failure ? failure.code : ExitCode::Success;
}
