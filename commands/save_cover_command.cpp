// The save-cover command: the preview picture's bytes written under the name from the cover reply.
#include <string>

#include "commands/commands.h"
#include "commands/cover_file_name.h"
#include "commands/last_parse.h"
#include "platform/ansi_code_page.h"
#include "platform/files.h"
#include "video/cover.h"

void OnSaveCover(CommandView& view)
{
    if (view.LinkIsPlaceholder()) {
        view.ShowMessage(MessageOwner::None, "请先输入B站视频页面链接进行视频解析！", "错误",
                         MessageIcon::Warning);
        return;
    }
    // The name comes from the service's reply: anything but a plain file in
    // the cover folder, as Windows reads the name, is refused, silently.
    const std::string name = CoverFileName(CoverReply);
    if (!IsBareFileName(name, AnsiCodePage())) return;
    WriteWholeFile(view.CoverFolder() + "\\" + name, view.PreviewPicture());
}
