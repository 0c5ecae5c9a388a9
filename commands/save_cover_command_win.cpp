// The save-cover command: the preview picture's bytes written under the name from the cover reply.
#include "commands/commands.h"

#include <string>

#include "app/globals.h"
#include "commands/cover_file_name.h"
#include "platform/ansi_code_page.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "ui/link_box.h"
#include "ui/main_window.h"
#include "video/cover.h"

void OnSaveCover(HWND main)
{
    if (LinkBoxHoldsPlaceholder(Control(main, IDC_视频链接编辑框))) {
        ShowMessage(nullptr, "请先输入B站视频页面链接进行视频解析！", "错误", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The name comes from the service's reply: anything but a plain file in
    // the cover folder, as Windows reads the name, is refused, silently.
    const std::string name = CoverFileName(CoverReply);
    if (!IsBareFileName(name, AnsiCodePage())) return;
    WriteWholeFile(GetBoxText(main, IDC_封面保存路径编辑框) + "\\" + name,
                   GetControlPicture(main, IDC_预览图片框));
}
