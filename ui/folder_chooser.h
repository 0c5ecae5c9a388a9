// The save-folder chooser: the shell's folder browser and the two "更改目录..." buttons.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The folder that the open folder browser pre-selects: one of the
// program-wide texts, written by each PickFolder and read by BrowseCallback.
// ANSI code page; released at exit by ReleaseGlobals.
extern std::string BrowseStartPath;

// Browse flags, as the shell numbers them.
constexpr UINT kBrowseEditBox = 0x0010;         // BIF_EDITBOX
constexpr UINT kBrowseNewDialogStyle = 0x0040;  // BIF_NEWDIALOGSTYLE
constexpr UINT kBrowseIncludeFiles = 0x4000;    // BIF_BROWSEINCLUDEFILES

// PickFolder's arguments, each optional: a field left out of the designated
// initialiser keeps the default below, one that is given keeps its value, also
// false or the empty text. The texts are program texts (GBK) except
// startFolder, a folder in the ANSI code page.
struct PickFolderArgs {
    // Selected when the browser opens; left out and empty mean the same.
    std::optional<std::string> startFolder = std::nullopt;
    std::string title = "请选择保存目录";
    bool includeFiles = false;
    bool editBox = true;
    bool newDialogStyle = true;
};

// Opens the shell's folder browser without an owner window (so the program's
// windows stay live) and blocks until it closes. Gives the chosen folder's
// path in the ANSI code page without surrounding blanks, or the empty text on
// cancel or for a choice with no file-system path. Needs OLE on this thread.
std::string PickFolder(const PickFolderArgs& args = {});

// The browser's callback: selects BrowseStartPath once the browser is up.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM param, LPARAM data);

// The clicked handler of both "更改目录..." buttons: asks with the title
// "选择保存目录" and writes the result, even the empty text, into `folderBox`.
void OnChangeFolder(HWND folderBox);

// Parts of PickFolder, apart for the tests.
UINT BrowseFlags(const PickFolderArgs& args);
// The path that the browser's 512-byte buffer holds: what stands before the
// first zero, without ASCII or full-width blanks at either end.
std::string PathFromBrowseBuffer(std::string_view buffer);
