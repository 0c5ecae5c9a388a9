// Message boxes through MessageBoxW, with the program's GBK texts converted.
#include "platform/message_box.h"

#include "platform/wide_text.h"

int ShowMessage(HWND owner, std::string_view gbkText, std::string_view gbkTitle, UINT style)
{
    return MessageBoxW(owner, WideFromProgramText(gbkText).c_str(), WideFromProgramText(gbkTitle).c_str(),
                       style | MB_TASKMODAL);
}
