// The parse command: link to video id, cover lookup, quality probe, cover picture, outcome message.
#include "commands/commands.h"

#include <array>
#include <string>

#include "app/app_start.h"
#include "app/cover_service.h"
#include "app/globals.h"
#include "commands/busy_window.h"
#include "platform/message_box.h"
#include "platform/wide_text.h"
#include "ui/link_box.h"
#include "ui/main_window.h"
#include "video/cover_lookup.h"
#include "video/link.h"
#include "video/probe.h"

namespace {

// The probe dispatches events while it waits, so 解析按钮 can be pressed
// again meanwhile; its files are one shared pair.
bool parseRunning = false;

class ParseRunning {
public:
    ParseRunning() { parseRunning = true; }
    ~ParseRunning() { parseRunning = false; }
    ParseRunning(const ParseRunning&) = delete;
    ParseRunning& operator=(const ParseRunning&) = delete;
};

// The main window closed while the probe waited: its wait put the WM_QUIT
// back for the event loop, which ends the program as soon as this returns.
bool ProgramIsQuitting()
{
    MSG quit;
    return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

bool AnyQualityEnabled(HWND main)
{
    for (int radio : QualityRadios)
        if (IsControlEnabled(main, radio)) return true;
    return false;
}

}  // namespace

void OnParse(HWND main)
{
    if (parseRunning) return;
    const ParseRunning running;
    const BusyWindow busy(main, IDC_解析按钮);

    if (LinkBoxHoldsPlaceholder(Control(main, IDC_视频链接编辑框))) {
        ShowMessage(nullptr, "请先输入B站视频页面链接地址！", "错误", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string link = GetBoxText(main, IDC_视频链接编辑框);
    const std::string runDir = AnsiFromWide(RunDirectory());

    VideoId = VideoIdFromLink(link);
    LookUpCover(CoverServiceAddress, VideoId, CoverReply, CoverUrl);
    const std::string probeText = ProbeQualities(runDir, link);
    if (ProgramIsQuitting() || !IsWindow(main)) {
        RemoveProbeFiles(runDir);
        return;
    }

    ApplyQualities(probeText, {Control(main, IDC_单选框1), Control(main, IDC_单选框2),
                               Control(main, IDC_单选框3), Control(main, IDC_单选框4)});
    // ApplyQualities enables the buttons behind the window's back; telling it
    // again keeps the quality row reachable with Tab.
    for (int radio : QualityRadios) SetControlEnabled(main, radio, IsControlEnabled(main, radio));

    if (!CoverUrl.empty()) {
        SetControlPicture(main, IDC_预览图片框, FetchCoverPicture(CoverUrl));
    } else {
        ShowMessage(nullptr, "抱歉！视频封面图片解析失败...", "封面解析失败", MB_OK | MB_ICONEXCLAMATION);
        RemoveProbeFiles(runDir);
    }

    if (AnyQualityEnabled(main))
        ShowMessage(nullptr, "视频解析完成，请选择已解析的视频质量下载...", "解析完成", MB_OK);
    else
        ShowMessage(nullptr, "视频解析失败，请重试...", "解析失败", MB_OK);
    RemoveProbeFiles(runDir);
}
