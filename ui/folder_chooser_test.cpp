// In-process tests of the folder chooser: the real shell browser, answered by a window watch.
#include "ui/folder_chooser.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <functional>
#include <string>

#include "platform/handles.h"
#include "platform/wide_text.h"
#include "platform/window_class.h"
#include "tests/support/window_watch.h"

namespace {

// The edit field of the shell's folder browser.
constexpr int kBrowserEditId = 14149;

// What the browser looked like while it was open.
struct BrowserSeen {
    bool found = false;
    std::wstring title;
    bool resizable = false;  // the new dialog style
    bool editVisible = false;
    HWND owner = nullptr;
};

// Answers the next folder browser of this thread, as soon as its dialog has
// been initialised (so after the start-folder callback has run). Wine's
// browser goes on filling its tree afterwards and may then move the
// selection by itself, so the answer must not wait for a later timer tick:
// it is posted at once and is the first thing the dialog's loop handles.
class BrowserWatch {
public:
    explicit BrowserWatch(std::function<void(HWND)> answer)
        : watch_(IsFolderBrowser, WindowMoment::Initialised,
                 [this, answer = std::move(answer)](HWND browser) {
                     seen.found = true;
                     seen.title = GetWideText(GetDlgItem(browser, kBrowserTitleId));
                     seen.resizable = (GetWindowLongW(browser, GWL_STYLE) & WS_THICKFRAME) != 0;
                     // Not shown yet: its own style says whether it will be.
                     const HWND edit = GetDlgItem(browser, kBrowserEditId);
                     seen.editVisible = edit && (GetWindowLongW(edit, GWL_STYLE) & WS_VISIBLE) != 0;
                     seen.owner = GetWindow(browser, GW_OWNER);
                     answer(browser);
                 })
    {
    }
    BrowserSeen seen;

private:
    WindowWatch watch_;
};

void Cancel(HWND browser) { PressButton(browser, IDCANCEL); }
void Confirm(HWND browser) { PressButton(browser, IDOK); }

// The shell's item for the folder `name` in `parent`, found by listing the
// parent: parsing a path would drop the trailing blanks of a name.
ItemList ItemOf(const std::wstring& parent, const std::wstring& name)
{
    const ItemList parentItem(ILCreateFromPathW(parent.c_str()));
    IShellFolder* folderPointer = nullptr;
    if (!parentItem || FAILED(SHBindToObject(nullptr, parentItem.get(), nullptr, IID_IShellFolder,
                                             reinterpret_cast<void**>(&folderPointer))))
        return nullptr;
    const ComObject<IShellFolder> folder(folderPointer);
    IEnumIDList* listPointer = nullptr;
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS, &listPointer) != S_OK) return nullptr;
    const ComObject<IEnumIDList> list(listPointer);
    for (PITEMID_CHILD childPointer = nullptr; list->Next(1, &childPointer, nullptr) == S_OK;) {
        const CoTaskMemory<std::remove_pointer_t<PITEMID_CHILD>> child(childPointer);
        STRRET shown = {};
        wchar_t* childNamePointer = nullptr;
        if (FAILED(folder->GetDisplayNameOf(child.get(), SHGDN_INFOLDER | SHGDN_FORPARSING, &shown)) ||
            FAILED(StrRetToStrW(&shown, child.get(), &childNamePointer)))
            continue;
        const CoTaskMemory<wchar_t> childName(childNamePointer);
        if (name == childName.get()) return ItemList(ILCombine(parentItem.get(), child.get()));
    }
    return nullptr;
}

// Selects the folder `name` in `parent` and confirms.
std::function<void(HWND)> ChooseFolder(const std::wstring& parent, const std::wstring& name)
{
    return [=](HWND browser) {
        const ItemList item = ItemOf(parent, name);
        EXPECT_NE(item, nullptr);
        SendMessageW(browser, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(item.get()));
        Confirm(browser);
    };
}

const std::wstring kTestRoot = L"C:\\vantrel-test";

// The long-path form keeps trailing blanks that the ordinary form strips.
void MakeFolder(const std::wstring& path) { CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr); }

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW((L"\\\\?\\" + path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class FolderChooserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
        MakeFolder(kTestRoot);
    }
    static void TearDownTestSuite() { OleUninitialize(); }
};

TEST(BrowseFlags, GivenValuesWinOverDefaults)
{
    struct Case {
        PickFolderArgs args;
        UINT flags;
    };
    const Case cases[] = {
        {{}, 0x0050},
        {{.editBox = false}, 0x0040},
        {{.newDialogStyle = false}, 0x0010},
        {{.includeFiles = true}, 0x4050},
        {{.includeFiles = false, .editBox = false, .newDialogStyle = false}, 0x0000},
        {{.includeFiles = true, .editBox = false}, 0x4040},
        {{.startFolder = "", .title = ""}, 0x0050},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowseFlags(c.args), c.flags);
}

TEST(PathFromBrowseBuffer, CutsAtFirstZeroAndTrimsOnlyBlanks)
{
    using namespace std::string_literals;
    struct Case {
        std::string buffer;
        std::string path;
    };
    const Case cases[] = {
        {std::string(512, ' '), ""},  // the browser wrote nothing
        {"C:\\File\0     "s, "C:\\File"},
        {"C:\\File\0C:\\Other"s, "C:\\File"},
        {"\0C:\\File"s, ""},
        {"C:\\name  \0"s, "C:\\name"},
        {"  C:\\name\0"s, "C:\\name"},
        {"C:\\a b\0"s, "C:\\a b"},
        {"C:\\name\xA1\xA1 \xA1\xA1\0"s, "C:\\name"},
        {"\xA1\xA1 C:\\name\0"s, "C:\\name"},
        {"C:\\name\t\0"s, "C:\\name\t"},
        {"C:\\name\r\n\0"s, "C:\\name\r\n"},
        // A1 as the second byte of another character is no blank.
        {"C:\\\xB0\xA1\0"s, "C:\\\xB0\xA1"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathFromBrowseBuffer(c.buffer), c.path) << c.buffer;
}

// What the callback sends the browser, recorded by a stand-in window: the
// live tests below show the same through the real browser, whose own tree
// filling under Wine can move the selection again on a loaded machine.
struct SelectionSent {
    int count = 0;
    WPARAM isPath = 0;
    std::wstring path;
};
SelectionSent g_selectionSent;

LRESULT CALLBACK RecordSelection(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BFFM_SETSELECTIONW) {
        ++g_selectionSent.count;
        g_selectionSent.isPath = wParam;
        g_selectionSent.path = reinterpret_cast<const wchar_t*>(lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(BrowseCallback, SelectsTheStartFolderOnceTheBrowserIsReady)
{
    RegisterWindowClass({.name = L"VantrelSelectionRecorder", .procedure = RecordSelection});
    HWND recorder = CreateWindowW(L"VantrelSelectionRecorder", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(recorder, nullptr);

    BrowseStartPath = "C:\\视频";  // GBK bytes: the literal is compiled as GBK
    BrowseCallback(recorder, BFFM_SELCHANGED, 0, 0);
    EXPECT_EQ(g_selectionSent.count, 0) << "only the initialised message selects";
    BrowseCallback(recorder, BFFM_INITIALIZED, 0, 0);
    EXPECT_EQ(g_selectionSent.count, 1);
    EXPECT_EQ(g_selectionSent.isPath, TRUE);
    EXPECT_EQ(g_selectionSent.path, WideFromAnsi(BrowseStartPath));

    BrowseStartPath.clear();
    BrowseCallback(recorder, BFFM_INITIALIZED, 0, 0);
    EXPECT_EQ(g_selectionSent.count, 1) << "no start folder, no selection";
    DestroyWindow(recorder);
}

TEST_F(FolderChooserTest, DefaultsShowTheDefaultTitleWithEditFieldAndNewStyle)
{
    BrowserWatch watch(Cancel);
    EXPECT_EQ(PickFolder(), "");
    ASSERT_TRUE(watch.seen.found);
    EXPECT_EQ(watch.seen.title, L"请选择保存目录");
    EXPECT_TRUE(watch.seen.resizable);
    EXPECT_TRUE(watch.seen.editVisible);
    EXPECT_EQ(watch.seen.owner, nullptr);
}

TEST_F(FolderChooserTest, GivenFlagsReachTheBrowser)
{
    {
        BrowserWatch watch(Cancel);
        PickFolder({.editBox = false});
        ASSERT_TRUE(watch.seen.found);
        EXPECT_TRUE(watch.seen.resizable);
        EXPECT_FALSE(watch.seen.editVisible);
    }
    {
        BrowserWatch watch(Cancel);
        PickFolder({.title = "", .newDialogStyle = false});
        ASSERT_TRUE(watch.seen.found);
        EXPECT_FALSE(watch.seen.resizable);
        EXPECT_EQ(watch.seen.title, L"");
    }
}

TEST_F(FolderChooserTest, ChosenFolderComesBackWithoutTrailingBlanks)
{
    const std::wstring folder = kTestRoot + L"\\name  ";
    MakeFolder(folder);
    ASSERT_TRUE(IsFolder(folder)) << "the folder with trailing blanks could not be made";
    BrowserWatch watch(ChooseFolder(kTestRoot, L"name  "));
    EXPECT_EQ(PickFolder(), "C:\\vantrel-test\\name");
}

TEST_F(FolderChooserTest, ChineseFolderWithFullWidthBlankComesBackTrimmedInGbk)
{
    if (GetACP() != 936) GTEST_SKIP() << "the name has no ANSI form outside code page 936";
    const std::wstring folder = kTestRoot + L"\\视频\u3000";
    MakeFolder(folder);
    ASSERT_TRUE(IsFolder(folder));
    BrowserWatch watch(ChooseFolder(kTestRoot, L"视频\u3000"));
    EXPECT_EQ(PickFolder(), "C:\\vantrel-test\\\xCA\xD3\xC6\xB5");
}

TEST_F(FolderChooserTest, ChoiceWithoutFileSystemPathGivesEmptyText)
{
    BrowserWatch watch([](HWND browser) {
        PIDLIST_ABSOLUTE computerPointer = nullptr;
        SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computerPointer);
        const ItemList computer(computerPointer);
        SendMessageW(browser, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(computer.get()));
        Confirm(browser);
    });
    EXPECT_EQ(PickFolder({.startFolder = "C:\\"}), "");
}

TEST_F(FolderChooserTest, StartFolderIsSelectedWhenTheBrowserOpens)
{
    struct Case {
        std::wstring folder;
        std::string ansi;
        bool needsGbk;
    };
    const Case cases[] = {
        {kTestRoot + L"\\start", "C:\\vantrel-test\\start", false},
        {kTestRoot + L"\\开始", "C:\\vantrel-test\\\xBF\xAA\xCA\xBC", true},
    };
    for (const Case& c : cases) {
        if (c.needsGbk && GetACP() != 936) continue;
        MakeFolder(c.folder);
        BrowserWatch watch(Confirm);
        EXPECT_EQ(PickFolder({.startFolder = c.ansi}), c.ansi);
        EXPECT_TRUE(watch.seen.found);
        EXPECT_EQ(BrowseStartPath, c.ansi);
    }
}

TEST_F(FolderChooserTest, WithoutStartFolderTheBrowserKeepsItsOwnSelection)
{
    MakeFolder(kTestRoot + L"\\start");
    std::string ownSelection;
    {
        BrowserWatch watch(Confirm);
        ownSelection = PickFolder({.startFolder = std::nullopt});
    }
    EXPECT_NE(ownSelection, "C:\\vantrel-test\\start");
    EXPECT_EQ(BrowseStartPath, "");

    // A given empty start folder selects nothing either, even after a call that did.
    {
        BrowserWatch watch(Confirm);
        EXPECT_EQ(PickFolder({.startFolder = "C:\\vantrel-test\\start"}), "C:\\vantrel-test\\start");
    }
    BrowserWatch watch(Confirm);
    EXPECT_EQ(PickFolder({.startFolder = ""}), ownSelection);
    EXPECT_EQ(BrowseStartPath, "");
}

// A folder box in a window of its own, as the main window holds them.
class FolderBoxTest : public FolderChooserTest {
protected:
    void SetUp() override
    {
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 100,
                                  nullptr, nullptr, nullptr, nullptr);
        box_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 296, 24,
                               window_, nullptr, nullptr, nullptr);
        SetUserText(box_, "C:\\old folder");
    }
    void TearDown() override { DestroyWindow(window_); }
    HWND window_ = nullptr;
    HWND box_ = nullptr;
};

TEST_F(FolderBoxTest, CancelEmptiesTheBoxAndTheWindowStaysEnabled)
{
    bool windowEnabled = false;
    BrowserWatch watch([&](HWND browser) {
        windowEnabled = IsWindowEnabled(window_) != FALSE;
        Cancel(browser);
    });
    OnChangeFolder(box_);
    ASSERT_TRUE(watch.seen.found);
    EXPECT_EQ(watch.seen.title, L"选择保存目录");
    EXPECT_TRUE(watch.seen.resizable);
    EXPECT_TRUE(watch.seen.editVisible);
    EXPECT_EQ(watch.seen.owner, nullptr);
    EXPECT_TRUE(windowEnabled);
    EXPECT_EQ(GetUserText(box_), "");
}

TEST_F(FolderBoxTest, ChosenFolderReplacesTheBoxText)
{
    MakeFolder(kTestRoot + L"\\pick");
    BrowseStartPath = "C:\\vantrel-test\\start";
    BrowserWatch watch(ChooseFolder(kTestRoot, L"pick"));
    OnChangeFolder(box_);
    EXPECT_EQ(GetUserText(box_), "C:\\vantrel-test\\pick");
    // The buttons give no start folder.
    EXPECT_EQ(BrowseStartPath, "");
}

}  // namespace
