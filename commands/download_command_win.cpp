// The download command: the engine started for the checked quality, then the download-started window.
#include "commands/commands.h"

#include <string>

#include "app/app_start.h"
#include "platform/ansi_code_page.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/wide_text.h"
#include "ui/download_started_window.h"
#include "ui/main_window.h"
#include "video/engine_command.h"

void OnDownload(HWND main)
{
    const Quality* chosen = nullptr;
    for (const Quality& quality : kQualities) {
        if (IsRadioChecked(main, QualityRadios[static_cast<size_t>(quality.radio - 1)])) {
            chosen = &quality;
            break;
        }
    }
    if (!chosen) {
        ShowMessage(main, "请先进行视频解析，再开始下载！", "错误", MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    const std::string link = GetBoxText(main, IDC_视频链接编辑框);
    const std::string folder = GetBoxText(main, IDC_视频保存路径编辑框);
    // The engine's C runtime splits the line by the system's code page.
    const CodePage codePage = AnsiCodePage();
    if (!FitsInQuotes(link, codePage) || !FitsInQuotes(folder, codePage)) return;

    // Whether the engine started is not looked at: the window says the same.
    StartProcess(DownloadModeLine(AnsiFromWide(RunDirectory()), *chosen, folder, link, codePage));
    ShowDownloadStartedWindow(main);
}
