// The parse command: link to video id, cover lookup, quality probe, cover picture, outcome message.
#include <algorithm>
#include <string>

#include "commands/commands.h"
#include "commands/last_parse.h"
#include "platform/run_directory.h"
#include "settings/cover_service.h"
#include "video/cover_lookup.h"
#include "video/link.h"
#include "video/probe.h"

namespace {

// The probe dispatches events while it waits, so 解析按钮 can be pressed
// again meanwhile; its files are one shared pair.
bool parseRunning = false;

// Marks a parse as running for exactly the guard's lifetime: the constructor sets the flag and the
// view's parsing state, and the destructor clears both on every return path of OnParse, early ones
// included.
class ParseRunning {
public:
    explicit ParseRunning(CommandView& view) : view_(view)
    {
        parseRunning = true;
        view_.SetParsing(true);
    }
    ~ParseRunning()
    {
        view_.SetParsing(false);
        parseRunning = false;
    }
    ParseRunning(const ParseRunning&) = delete;
    ParseRunning& operator=(const ParseRunning&) = delete;

private:
    CommandView& view_;
};

bool AnyQualityOffered(const CommandView& view)
{
    return std::any_of(kQualities.begin(), kQualities.end(),
                       [&](const Quality& quality) { return view.IsQualityOffered(quality); });
}

}  // namespace

void OnParse(CommandView& view)
{
    // A press that arrives while the probe is dispatching events returns at once, so two parses
    // never share the probe's one pair of files.
    if (parseRunning) return;
    // Made before the placeholder check, so even that early return goes through the destructor and
    // leaves the view out of its parsing state.
    const ParseRunning running(view);

    if (view.LinkIsPlaceholder()) {
        view.ShowMessage(MessageOwner::None, "请先输入B站视频页面链接地址！", "错误", MessageIcon::Warning);
        return;
    }
    const std::string link = view.Link();
    const std::string runDir = RunDirectoryAnsi();

    VideoId = VideoIdFromLink(link);
    // LookUpCover replaces CoverReply and CoverUrl, which the save-cover command reads later, even
    // after the link box has been edited.
    LookUpCover(CoverServiceAddress, VideoId, CoverReply, CoverUrl);
    const std::string probeText = ProbeQualities(runDir, link);
    // The window may have been closed while the probe waited; then only the probe's files are
    // removed and the view is not touched again.
    if (view.IsClosing()) {
        RemoveProbeFiles(runDir);
        return;
    }

    view.OfferQualities(ApplyQualities(probeText));

    // An empty CoverUrl is the sign that the lookup found no picture address.
    if (!CoverUrl.empty()) {
        view.SetPreviewPicture(FetchCoverPicture(CoverUrl));
    } else {
        view.ShowMessage(MessageOwner::None, "抱歉！视频封面图片解析失败...", "封面解析失败",
                         MessageIcon::Warning);
        RemoveProbeFiles(runDir);
    }

    // Decided by what the view now offers after OfferQualities, not by the probe text itself.
    if (AnyQualityOffered(view))
        view.ShowMessage(MessageOwner::None, "视频解析完成，请选择已解析的视频质量下载...", "解析完成",
                         MessageIcon::None);
    else
        view.ShowMessage(MessageOwner::None, "视频解析失败，请重试...", "解析失败", MessageIcon::None);
    RemoveProbeFiles(runDir);
}
