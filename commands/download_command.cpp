// The download command: the engine started for the checked quality, then the download-started window.
#include <string>

#include "commands/commands.h"
#include "platform/ansi_code_page.h"
#include "platform/process.h"
#include "platform/run_directory.h"
#include "video/engine_command.h"

void OnDownload(CommandView& view)
{
    const Quality* chosen = nullptr;
    for (const Quality& quality : kQualities) {
        if (view.IsQualityChecked(quality)) {
            chosen = &quality;
            break;
        }
    }
    if (!chosen) {
        view.ShowMessage(MessageOwner::MainWindow, "请先进行视频解析，再开始下载！", "错误",
                         MessageIcon::Warning);
        return;
    }

    const std::string link = view.Link();
    const std::string folder = view.VideoFolder();
    // The engine's C runtime splits the line by the system's code page.
    const CodePage codePage = AnsiCodePage();
    if (!FitsInQuotes(link, codePage) || !FitsInQuotes(folder, codePage)) return;

    // Whether the engine started is not looked at: the window says the same.
    StartProcess(DownloadModeLine(RunDirectoryAnsi(), *chosen, folder, link, codePage));
    view.ShowDownloadStarted();
}
