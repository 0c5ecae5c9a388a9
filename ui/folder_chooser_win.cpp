// The save-folder chooser over the shell's folder browser.
#include "ui/folder_chooser.h"

#include <shlobj.h>

#include "platform/handles.h"
#include "platform/wide_text.h"
#include "text/text.h"

std::string BrowseStartPath;

namespace {

constexpr size_t kPathBufferSize = 512;

}  // namespace

UINT BrowseFlags(const PickFolderArgs& args)
{
    UINT flags = 0;
    if (args.includeFiles) flags |= kBrowseIncludeFiles;
    if (args.editBox) flags |= kBrowseEditBox;
    if (args.newDialogStyle) flags |= kBrowseNewDialogStyle;
    return flags;
}

std::string PathFromBrowseBuffer(std::string_view buffer)
{
    return TextTrim(buffer.substr(0, buffer.find('\0')));
}

std::string PickFolder(const PickFolderArgs& args)
{
    // The wide browser, so that the title (a GBK program text) shows right
    // whatever the system's ANSI code page is.
    const std::wstring title = WideFromProgramText(args.title);
    BROWSEINFOW description = {};
    description.lpszTitle = title.c_str();
    description.ulFlags = BrowseFlags(args);
    description.lpfn = BrowseCallback;

    // Blanks, not zeros: when the browser gives no path the buffer trims to nothing.
    std::string buffer(kPathBufferSize, ' ');
    BrowseStartPath = args.startFolder.value_or(std::string());

    // The shell allocates the chosen item for the caller, who frees it.
    const ItemList item(SHBrowseForFolderW(&description));
    // The ANSI function writes the path in the ANSI code page straight into the
    // buffer, converted by the system as every other ANSI call converts it.
    if (item) SHGetPathFromIDListA(item.get(), buffer.data());
    return PathFromBrowseBuffer(buffer);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM param, LPARAM data)
{
    (void)param;
    (void)data;
    if (message == BFFM_INITIALIZED && !BrowseStartPath.empty()) {
        // The wide browser takes the wide message; the path is a user text.
        const std::wstring path = WideFromAnsi(BrowseStartPath);
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    }
    return 0;
}

void OnChangeFolder(HWND folderBox)
{
    const std::string path = PickFolder({.title = "选择保存目录"});
    SetUserText(folderBox, path);
}
