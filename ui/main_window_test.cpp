// Window tests of the main window's layout, keyboard and look, and of the link box's handlers.
#include "ui/main_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/pumping_wait.h"
#include "platform/wide_text.h"
#include "settings/settings.h"
#include "tests/support/pump_until.h"
#include "tests/support/window_watch.h"
#include "ui/busy_window.h"
#include "ui/link_box.h"
#include "ui/picture_box.h"

namespace {

// Runs what is queued, as the program's event loop would; true when that
// includes the WM_QUIT which ends the loop.
bool Pump(HWND main)
{
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            continue;
        }
        if (main && PreTranslateMainWindowMessage(main, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return quit;
}

int createdCalls = 0;
bool controlsExistedWhenCreated = false;
void RecordCreated(HWND main)
{
    ++createdCalls;
    controlsExistedWhenCreated = Control(main, IDC_内核版权声明) && Control(main, IDC_单选框4);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createdCalls = 0;
        main = CreateMainWindow(GetModuleHandleW(nullptr), {.created = RecordCreated});
        ASSERT_NE(main, nullptr);
        SetForegroundWindow(main);
        ASSERT_TRUE(PumpUntil([this] { return GetActiveWindow() == main; }));
        Pump(main);
    }
    void TearDown() override
    {
        if (IsWindow(main)) DestroyWindow(main);
        Pump(nullptr);
        TakeQuit();  // the one closing the window posts, so that it ends no later loop
    }
    HWND C(int id) const { return Control(main, id); }
    std::wstring Text(int id) const { return GetWideText(C(id)); }
    void EnableAndCheck(int checkedId)
    {
        for (int id : QualityRadios) SetControlEnabled(main, id, true);
        SetRadioChecked(main, checkedId, true);
    }
    void ExpectQualityRowReset()
    {
        for (int id : QualityRadios) {
            EXPECT_FALSE(IsControlEnabled(main, id)) << id;
            EXPECT_FALSE(IsRadioChecked(main, id)) << id;
        }
    }
    HWND main = nullptr;
};

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

RECT PlaceInParent(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(CentredOrigin, IntegerDivisionAndNegativeOnSmallScreens)
{
    struct Case {
        int screen, size, origin;
    } cases[] = {{1280, 440, 420}, {1024, 682, 171}, {768, 682, 43}, {600, 682, -41},
                 {601, 682, -40},  {599, 682, -41},  {682, 682, 0}};
    for (const Case& c : cases) EXPECT_EQ(CentredOrigin(c.screen, c.size), c.origin) << c.screen;
}

TEST_F(MainWindowTest, WindowFrameSizePlaceAndCaption)
{
    EXPECT_EQ(ClassOf(main), kMainWindowClass);
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    const LONG wanted = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME | WS_POPUP | WS_CHILD), 0);
    EXPECT_EQ(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetMenu(main), nullptr);
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);  // so it has a taskbar button

    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, 440);
    EXPECT_EQ(r.bottom - r.top, 682);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 440) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 682) / 2);

    // Without the start-up's created handler the caption is the layout's.
    EXPECT_EQ(GetWideText(main), L"Vantrel ");
    EXPECT_EQ(createdCalls, 1);
    EXPECT_TRUE(controlsExistedWhenCreated);
    EXPECT_NE(GetClassLongPtrW(main, GCLP_HICON), 0);
    EXPECT_EQ(static_cast<DWORD>(GetClassLongPtrW(main, GCLP_HBRBACKGROUND)), COLOR_BTNFACE + 1u);
}

// What the creator's handlers were called with.
std::vector<std::pair<std::string, HWND>> handled;

TEST(MainWindowHandlers, EachCommandButtonRunsTheHandlerItsCreatorGave)
{
    const HWND main = CreateMainWindow(
        GetModuleHandleW(nullptr),
        {.parseClicked = [](HWND window) { handled.emplace_back("parse", window); },
         .downloadClicked = [](HWND window) { handled.emplace_back("download", window); },
         .saveCoverClicked = [](HWND window) { handled.emplace_back("save cover", window); }});
    ASSERT_NE(main, nullptr);
    handled.clear();
    for (int button : {IDC_解析按钮, IDC_下载视频按钮, IDC_保存封面按钮})
        SendMessageW(Control(main, button), BM_CLICK, 0, 0);
    using Calls = std::vector<std::pair<std::string, HWND>>;
    EXPECT_EQ(handled, (Calls{{"parse", main}, {"download", main}, {"save cover", main}}));
    DestroyWindow(main);
    Pump(nullptr);
    TakeQuit();
}

TEST_F(MainWindowTest, CommandButtonsWithoutHandlersDoNothing)
{
    for (int button : {IDC_解析按钮, IDC_下载视频按钮, IDC_保存封面按钮})
        SendMessageW(C(button), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(IsWindowEnabled(main));
}

enum class Kind { Picture, TransparentLabel, Label, GroupBox, Edit, Button, Radio };

struct Expected {
    int id;
    int parent;  // 0: the window
    Kind kind;
    RECT place;  // left, top, right, bottom in the parent's client area
    const wchar_t* text;
};

// The layout, written out again from the window's design.
const Expected kExpected[] = {
    {IDC_预览图片框, 0, Kind::Picture, {7, 8, 427, 244}, L""},
    {IDC_内核版权声明1, 0, Kind::TransparentLabel, {139, 132, 295, 156}, nullptr},
    {IDC_分组框, 0, Kind::GroupBox, {7, 254, 427, 544}, L""},
    {IDC_图片框1, 0, Kind::Picture, {319, 553, 409, 643}, L""},
    {IDC_内核版权声明2, 0, Kind::TransparentLabel, {412, 558, 428, 646}, L"微\r\n信\r\n公\r\n众\r\n号"},
    {IDC_logo, 0, Kind::Picture, {10, 573, 210, 625}, L""},
    {IDC_内核版权声明, 0, Kind::TransparentLabel, {10, 622, 353, 646}, nullptr},
    {IDC_视频链接编辑框, IDC_分组框, Kind::Edit, {9, 14, 409, 38}, L"在此输入B站视频页面链接..."},
    {IDC_解析按钮, IDC_分组框, Kind::Button, {8, 46, 138, 76}, L"解析视频"},
    {IDC_保存封面按钮, IDC_分组框, Kind::Button, {144, 46, 274, 76}, L"保存封面"},
    {IDC_下载视频按钮, IDC_分组框, Kind::Button, {280, 46, 410, 76}, L"下载视频"},
    {IDC_步骤, IDC_分组框, Kind::Picture, {37, 68, 383, 120}, L""},
    {IDC_线, IDC_分组框, Kind::Label, {10, 124, 410, 125}, L""},
    {IDC_分组框1, IDC_分组框, Kind::GroupBox, {10, 133, 410, 181}, L""},
    {IDC_视频保存位置标签, IDC_分组框, Kind::TransparentLabel, {9, 185, 161, 209}, L"视频保存位置："},
    {IDC_视频保存路径编辑框, IDC_分组框, Kind::Edit, {9, 207, 305, 231}, L""},
    {IDC_视频保存位置更改目录, IDC_分组框, Kind::Button, {310, 206, 410, 232}, L"更改目录..."},
    {IDC_封边保存位置标签, IDC_分组框, Kind::TransparentLabel, {8, 232, 160, 256}, L"封面保存位置："},
    {IDC_封面保存路径编辑框, IDC_分组框, Kind::Edit, {9, 254, 305, 278}, L""},
    {IDC_封面保存位置更改目录, IDC_分组框, Kind::Button, {310, 253, 410, 279}, L"更改目录..."},
    {IDC_透明标签1, IDC_分组框1, Kind::TransparentLabel, {15, 18, 119, 34}, L"当前视频可选质量："},
    {IDC_单选框1, IDC_分组框1, Kind::Radio, {129, 16, 193, 40}, L"1080P"},
    {IDC_单选框2, IDC_分组框1, Kind::Radio, {203, 16, 267, 40}, L"720P"},
    {IDC_单选框3, IDC_分组框1, Kind::Radio, {274, 16, 338, 40}, L"480P"},
    {IDC_单选框4, IDC_分组框1, Kind::Radio, {339, 16, 391, 40}, L"360P"},
};

TEST_F(MainWindowTest, EveryControlHasItsKindParentPlaceSizeAndText)
{
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.id);
        const HWND c = C(e.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(GetDlgCtrlID(c), e.id);
        EXPECT_EQ(GetParent(c), e.parent ? C(e.parent) : main);
        const RECT place = PlaceInParent(c);
        EXPECT_EQ(place.left, e.place.left);
        EXPECT_EQ(place.top, e.place.top);
        EXPECT_EQ(place.right, e.place.right);
        EXPECT_EQ(place.bottom, e.place.bottom);
        if (e.text) {
            EXPECT_EQ(GetWideText(c), e.text);
        }
        EXPECT_TRUE(IsWindowVisible(c));

        const LONG style = GetWindowLongW(c, GWL_STYLE);
        const LONG exStyle = GetWindowLongW(c, GWL_EXSTYLE);
        switch (e.kind) {
            case Kind::Picture:
                EXPECT_EQ(ClassOf(c), L"VantrelPictureBox");
                EXPECT_EQ(style & (WS_BORDER | WS_TABSTOP), 0);
                EXPECT_EQ(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), 0);
                break;
            case Kind::TransparentLabel:
            case Kind::Label:
                EXPECT_EQ(ClassOf(c), L"Static");
                EXPECT_EQ(style & WS_TABSTOP, 0);
                break;
            case Kind::GroupBox:
                EXPECT_EQ(ClassOf(c), L"Button");
                EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
                EXPECT_EQ(style & WS_TABSTOP, 0);
                break;
            case Kind::Edit:
                EXPECT_EQ(ClassOf(c), L"Edit");
                EXPECT_EQ(style & (ES_MULTILINE | ES_READONLY | ES_PASSWORD), 0);
                EXPECT_NE(style & ES_AUTOHSCROLL, 0);
                EXPECT_NE(style & WS_TABSTOP, 0);
                EXPECT_NE(exStyle & WS_EX_CLIENTEDGE, 0);
                EXPECT_TRUE(IsWindowEnabled(c));
                break;
            case Kind::Button:
                EXPECT_EQ(ClassOf(c), L"Button");
                EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << "a plain button, never the default one";
                EXPECT_NE(style & WS_TABSTOP, 0);
                EXPECT_TRUE(IsWindowEnabled(c));
                break;
            case Kind::Radio:
                EXPECT_EQ(ClassOf(c), L"Button");
                EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON);
                EXPECT_EQ((style & WS_GROUP) != 0, e.id == IDC_单选框1) << "one group, begun by the first";
                break;
        }
    }
    // The two notices are settings of the build: a web address framed by
    // three hyphens, and one line of licence notice.
    const std::wstring site = Text(IDC_内核版权声明1);
    EXPECT_EQ(site, WideFromProgramText(SiteNotice));
    ASSERT_GT(site.size(), 6u);
    EXPECT_EQ(site.substr(0, 3), L"---");
    EXPECT_EQ(site.substr(site.size() - 3), L"---");
    EXPECT_NE(site[3], L'-');
    EXPECT_EQ(Text(IDC_内核版权声明), WideFromProgramText(EngineNotice));
    EXPECT_FALSE(Text(IDC_内核版权声明).empty());
    EXPECT_EQ(Text(IDC_内核版权声明).find(L'\n'), std::wstring::npos);
    // Single-line labels are centred vertically; the notice over the preview also horizontally.
    EXPECT_EQ(GetWindowLongW(C(IDC_内核版权声明1), GWL_STYLE) & (SS_TYPEMASK | SS_CENTERIMAGE),
              SS_CENTER | SS_CENTERIMAGE);
    EXPECT_EQ(GetWindowLongW(C(IDC_内核版权声明), GWL_STYLE) & (SS_TYPEMASK | SS_CENTERIMAGE),
              SS_LEFT | SS_CENTERIMAGE);
    EXPECT_EQ(GetWindowLongW(C(IDC_内核版权声明2), GWL_STYLE) & (SS_TYPEMASK | SS_CENTERIMAGE), SS_LEFT);
    EXPECT_EQ(Control(main, IDC_LAST_CONTROL + 1), nullptr);
    EXPECT_EQ(Control(nullptr, IDC_单选框1), nullptr);
}

TEST_F(MainWindowTest, TextControlsUseMicrosoftYaHei12)
{
    for (const Expected& e : kExpected) {
        if (e.kind == Kind::Picture || e.kind == Kind::GroupBox || e.kind == Kind::Label) continue;
        SCOPED_TRACE(e.id);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(C(e.id), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW lf{};
        ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_STREQ(lf.lfFaceName, L"微软雅黑");
        EXPECT_EQ(lf.lfHeight, -12);
        EXPECT_EQ(lf.lfWeight, 400);
        EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
        EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
    }
}

TEST_F(MainWindowTest, PicturesStartWithTheProgramsOwnInTheirModes)
{
    const ByteBlock preview = GetControlPicture(main, IDC_预览图片框);
    ASSERT_GT(preview.size(), 2u);
    EXPECT_EQ(preview, PictureResource(IDR_NO_PREVIEW_JPG));
    EXPECT_EQ(preview[0], 0xFF);
    EXPECT_EQ(preview[1], 0xD8);  // JPEG
    EXPECT_EQ(GetControlPicture(main, IDC_图片框1), PictureResource(IDR_QR_JPG));
    EXPECT_EQ(GetControlPicture(main, IDC_logo), PictureResource(IDR_LOGO_PNG));
    EXPECT_EQ(GetControlPicture(main, IDC_步骤), PictureResource(IDR_STEPS_PNG));
    EXPECT_TRUE(PictureResource(12345).empty());

    // Stretched, stretched, natural, and centred (the logo shrunk to 200 x 45, 3 from the top).
    auto drawn = [&](int id) {
        const RECT r = PictureDrawRect(C(id));
        return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(drawn(IDC_预览图片框), (std::vector<LONG>{0, 0, 420, 236}));
    EXPECT_EQ(drawn(IDC_图片框1), (std::vector<LONG>{0, 0, 90, 90}));
    EXPECT_EQ(drawn(IDC_步骤), (std::vector<LONG>{0, 0, 346, 52}));
    EXPECT_EQ(drawn(IDC_logo), (std::vector<LONG>{0, 3, 200, 48}));

    ByteBlock cover = {0x89, 'P', 'N', 'G', 0x00, 0x42};
    SetControlPicture(main, IDC_预览图片框, cover);
    EXPECT_EQ(GetControlPicture(main, IDC_预览图片框), cover);
}

TEST_F(MainWindowTest, LogoShowsTheHandPointer)
{
    const HWND logo = C(IDC_logo);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    SendMessageW(logo, WM_SETCURSOR, reinterpret_cast<WPARAM>(logo), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
}

// ---- Look: labels drawn offscreen through WM_PRINTCLIENT ----

struct Pixels {
    int width = 0, height = 0;
    std::vector<DWORD> data;  // 0x00RRGGBB
    COLORREF At(int x, int y) const
    {
        const DWORD p = data[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int Count(COLORREF c) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += At(x, y) == c;
        return n;
    }
};

Pixels Render(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    Pixels p;
    p.width = client.right;
    p.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    info.bmiHeader.biHeight = -p.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const MemoryDc dc(CreateCompatibleDC(nullptr));
    const BitmapHandle bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const SelectedObject selected(dc.get(), bitmap.get());
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    GdiFlush();
    const auto* words = static_cast<const DWORD*>(bits);
    p.data.assign(words, words + static_cast<size_t>(p.width) * p.height);
    return p;
}

TEST_F(MainWindowTest, SeparatorIsOneGreyPixelLine)
{
    const Pixels line = Render(C(IDC_线));
    ASSERT_EQ(line.height, 1);
    EXPECT_EQ(line.Count(RGB(215, 215, 215)), 400);
}

TEST_F(MainWindowTest, TransparentLabelsDrawTheirTextOverWhatLiesBeneath)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Over the preview: the picture shows through around the grey text.
    const Pixels notice = Render(C(IDC_内核版权声明1));
    const Pixels preview = Render(C(IDC_预览图片框));
    for (POINT corner : {POINT{0, 0}, POINT{155, 0}, POINT{0, 23}, POINT{155, 23}}) {
        EXPECT_EQ(notice.At(corner.x, corner.y), preview.At(139 - 7 + corner.x, 132 - 8 + corner.y));
        EXPECT_NE(notice.At(corner.x, corner.y), face);
    }
    EXPECT_GT(notice.Count(RGB(128, 128, 128)), 10) << "grey text";

    // A new picture beneath shows through too.
    const HWND previewBox = C(IDC_预览图片框);
    SetPicture(previewBox, ByteBlock{});  // no picture: the box is plain background
    EXPECT_EQ(Render(C(IDC_内核版权声明1)).At(0, 0), face);

    const Pixels label = Render(C(IDC_视频保存位置标签));
    EXPECT_EQ(label.At(label.width - 1, 0), face);
    EXPECT_GT(label.Count(RGB(0, 0, 0)), 10) << "black text";
    EXPECT_EQ(label.Count(RGB(128, 128, 128)), 0);
    EXPECT_GT(Render(C(IDC_内核版权声明2)).Count(RGB(128, 128, 128)), 3);
    EXPECT_GT(Render(C(IDC_内核版权声明)).Count(RGB(128, 128, 128)), 10);
    EXPECT_GT(Render(C(IDC_透明标签1)).Count(RGB(0, 0, 0)), 10);

    // The labels lie above what they overlap, and what lies beneath them is
    // clipped out of its own painting, so paint order cannot hide the text.
    auto zIndex = [](HWND w) {
        int n = 0;
        for (HWND above = GetWindow(w, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) ++n;
        return n;
    };
    EXPECT_LT(zIndex(C(IDC_内核版权声明1)), zIndex(C(IDC_预览图片框)));
    EXPECT_LT(zIndex(C(IDC_内核版权声明)), zIndex(C(IDC_logo)));
    EXPECT_LT(zIndex(C(IDC_下载视频按钮)), zIndex(C(IDC_步骤)));
    // Controls that draw themselves lie above the labels touching them.
    EXPECT_LT(zIndex(C(IDC_视频保存路径编辑框)), zIndex(C(IDC_视频保存位置标签)));
    EXPECT_LT(zIndex(C(IDC_封面保存路径编辑框)), zIndex(C(IDC_封边保存位置标签)));
    EXPECT_NE(GetWindowLongW(C(IDC_视频保存位置标签), GWL_STYLE) & WS_CLIPSIBLINGS, 0);
    EXPECT_NE(GetWindowLongW(C(IDC_预览图片框), GWL_STYLE) & WS_CLIPSIBLINGS, 0);
    EXPECT_NE(GetWindowLongW(C(IDC_步骤), GWL_STYLE) & WS_CLIPSIBLINGS, 0);
}

// ---- Radio buttons ----

TEST_F(MainWindowTest, QualityRadiosStartDisabledAndCannotBeChecked)
{
    for (int id : QualityRadios) {
        EXPECT_FALSE(IsControlEnabled(main, id));
        EXPECT_FALSE(IsRadioChecked(main, id));
        ASSERT_TRUE(ClickAtCentreOf(C(id))) << "input does not reach this thread's windows";
        EXPECT_FALSE(IsRadioChecked(main, id));
    }
    // The same click checks one that is enabled: the clicks do arrive.
    SetControlEnabled(main, IDC_单选框2, true);
    ASSERT_TRUE(ClickAtCentreOf(C(IDC_单选框2)));
    EXPECT_TRUE(IsRadioChecked(main, IDC_单选框2));
}

TEST_F(MainWindowTest, QualityRadiosAreOneExclusiveGroup)
{
    for (int id : QualityRadios) SetControlEnabled(main, id, true);
    SendMessageW(C(IDC_单选框1), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsRadioChecked(main, IDC_单选框1));
    SendMessageW(C(IDC_单选框3), BM_CLICK, 0, 0);
    for (int id : QualityRadios) EXPECT_EQ(IsRadioChecked(main, id), id == IDC_单选框3) << id;

    // By keyboard: an arrow moves to the next one in the group and checks it.
    SetFocus(C(IDC_单选框3));
    PostMessageW(C(IDC_单选框3), WM_KEYDOWN, VK_RIGHT, 0);
    Pump(main);
    EXPECT_EQ(GetFocus(), C(IDC_单选框4));
    for (int id : QualityRadios) EXPECT_EQ(IsRadioChecked(main, id), id == IDC_单选框4) << id;
}

// ---- Folder buttons ----

TEST_F(MainWindowTest, EachChangeFolderButtonFillsItsOwnBoxFromTheBrowser)
{
    OleInitialize(nullptr);
    const struct {
        int button, box, otherBox;
    } buttons[] = {{IDC_视频保存位置更改目录, IDC_视频保存路径编辑框, IDC_封面保存路径编辑框},
                   {IDC_封面保存位置更改目录, IDC_封面保存路径编辑框, IDC_视频保存路径编辑框}};
    for (const auto& b : buttons) {
        SetWindowTextW(C(b.box), L"C:\\before");
        SetWindowTextW(C(b.otherBox), L"C:\\other");
        const WindowWatch cancel(IsFolderBrowser, WindowMoment::Initialised,
                                 [](HWND browser) { PressButton(browser, IDCANCEL); });
        SendMessageW(C(b.button), BM_CLICK, 0, 0);  // returns when the browser has closed
        EXPECT_EQ(cancel.Acted(), 1);
        EXPECT_EQ(Text(b.box), L"") << "a cancelled browser empties the box";
        EXPECT_EQ(Text(b.otherBox), L"C:\\other");
    }
    OleUninitialize();
}

// ---- Keyboard ----

std::vector<HWND> TabChain(HWND main, HWND from, int steps)
{
    std::vector<HWND> chain;
    for (HWND at = from; steps-- > 0;) {
        at = GetNextDlgTabItem(main, at, FALSE);
        chain.push_back(at);
    }
    return chain;
}

TEST_F(MainWindowTest, TabVisitsEditsAndButtonsInLayoutOrder)
{
    const std::vector<HWND> withoutQualities = {C(IDC_解析按钮),
                                                C(IDC_保存封面按钮),
                                                C(IDC_下载视频按钮),
                                                C(IDC_视频保存路径编辑框),
                                                C(IDC_视频保存位置更改目录),
                                                C(IDC_封面保存路径编辑框),
                                                C(IDC_封面保存位置更改目录),
                                                C(IDC_视频链接编辑框)};
    EXPECT_EQ(TabChain(main, C(IDC_视频链接编辑框), 8), withoutQualities);

    // After a parse the row takes one stop: its first enabled button, or the checked one.
    SetControlEnabled(main, IDC_单选框2, true);
    SetControlEnabled(main, IDC_单选框3, true);
    EXPECT_EQ(TabChain(main, C(IDC_下载视频按钮), 2),
              (std::vector<HWND>{C(IDC_单选框2), C(IDC_视频保存路径编辑框)}));
    SendMessageW(C(IDC_单选框3), BM_CLICK, 0, 0);
    EXPECT_EQ(TabChain(main, C(IDC_下载视频按钮), 2),
              (std::vector<HWND>{C(IDC_单选框3), C(IDC_视频保存路径编辑框)}));

    // The Tab key itself, from the window with no control focused.
    SetFocus(main);
    PostMessageW(main, WM_KEYDOWN, VK_TAB, 0);
    Pump(main);
    EXPECT_EQ(GetFocus(), C(IDC_视频链接编辑框));
}

TEST_F(MainWindowTest, EnterDoesNothing)
{
    for (int id : {IDC_视频保存路径编辑框, IDC_解析按钮}) {
        SetFocus(C(id));
        const std::wstring folder = Text(IDC_视频保存路径编辑框);
        PostMessageW(C(id), WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(C(id), WM_CHAR, L'\r', 0);
        Pump(main);
        EXPECT_TRUE(IsWindow(main));
        EXPECT_EQ(GetFocus(), C(id));
        EXPECT_EQ(Text(IDC_视频保存路径编辑框), folder);
    }
}

TEST_F(MainWindowTest, EscClosesTheWindowFromItselfOrAnyControl)
{
    for (int from : {0, IDC_视频链接编辑框, IDC_下载视频按钮, IDC_封面保存路径编辑框}) {
        SCOPED_TRACE(from);
        if (!IsWindow(main)) SetUp();
        const HWND target = from ? C(from) : main;
        SetFocus(target);
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(Pump(main)) << "the event loop ends";
        EXPECT_FALSE(IsWindow(main));
    }
}

TEST_F(MainWindowTest, OtherKeysDoNotClose)
{
    SetFocus(C(IDC_视频链接编辑框));
    PostMessageW(C(IDC_视频链接编辑框), WM_KEYDOWN, 'A', 0);
    PostMessageW(C(IDC_视频链接编辑框), WM_KEYDOWN, VK_F4, 0);
    Pump(main);
    EXPECT_TRUE(IsWindow(main));
}

// ---- While a command runs ----

TEST_F(MainWindowTest, BusyWindowDisablesTheButtonShowsTheBusyPointerAndGivesBothBack)
{
    const HWND button = C(IDC_解析按钮);
    const HWND box = C(IDC_视频链接编辑框);
    auto pointerOverBox = [box] {
        SetCursor(nullptr);
        SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    SetFocus(button);
    {
        const BusyWindow busy(main, IDC_解析按钮);
        EXPECT_FALSE(IsWindowEnabled(button));
        EXPECT_EQ(GetFocus(), main) << "keys must still reach the window";
        EXPECT_EQ(pointerOverBox(), LoadCursorA(nullptr, IDC_APPSTARTING));
    }
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(pointerOverBox(), LoadCursorA(nullptr, IDC_IBEAM));
}

TEST_F(MainWindowTest, EscClosesTheWindowDuringANestedWait)
{
    const HWND box = C(IDC_视频链接编辑框);
    SetFocus(box);
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(PumpingWait(100)) << "the wait ends on the WM_QUIT of the closed window";
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(TakeQuit());
}

// ---- Link box ----

TEST_F(MainWindowTest, PlaceholderAtStartIsRecognisedInAnyCodePage)
{
    const HWND box = C(IDC_视频链接编辑框);
    EXPECT_EQ(GetWideText(box), L"在此输入B站视频页面链接...");
    EXPECT_TRUE(LinkBoxHoldsPlaceholder(box));
    if (GetACP() == 936) {
        EXPECT_EQ(GetUserText(box), std::string(LinkPlaceholder));
    }
    // Not focused at start, so the placeholder shows.
    EXPECT_NE(GetFocus(), box);
}

TEST_F(MainWindowTest, EnteringRemovesThePlaceholderAndLeavingEmptyRestoresIt)
{
    const HWND box = C(IDC_视频链接编辑框);
    EnableAndCheck(IDC_单选框2);
    SetFocus(box);
    EXPECT_EQ(GetWideText(box), L"");
    ExpectQualityRowReset();  // removing the placeholder is a change of text

    EnableAndCheck(IDC_单选框2);
    SetFocus(C(IDC_解析按钮));
    EXPECT_TRUE(LinkBoxHoldsPlaceholder(box));
    ExpectQualityRowReset();
}

TEST_F(MainWindowTest, OnlyTheExactPlaceholderGivesWayAndOnlyTheEmptyTextBringsItBack)
{
    const HWND box = C(IDC_视频链接编辑框);
    const std::wstring placeholder = L"在此输入B站视频页面链接...";
    const std::wstring userTexts[] = {placeholder + L"x",
                                      L"在此输入b站视频页面链接...",
                                      placeholder.substr(0, placeholder.size() - 1),
                                      L" ",
                                      L"\u3000",
                                      L" \u3000 "};
    for (const std::wstring& text : userTexts) {
        SetWindowTextW(box, text.c_str());
        SetFocus(box);
        EXPECT_EQ(GetWideText(box), text) << "entering";
        SetFocus(C(IDC_解析按钮));
        EXPECT_EQ(GetWideText(box), text) << "leaving";
    }
}

TEST_F(MainWindowTest, EnteringAndLeavingALinkKeepsTheParsedQualities)
{
    const HWND box = C(IDC_视频链接编辑框);
    SetWindowTextW(box, L"https://www.bilibili.com/video/BV1xx411c7mD");
    EnableAndCheck(IDC_单选框3);  // as a parse would leave them
    SetFocus(box);
    SetFocus(C(IDC_下载视频按钮));
    for (int id : QualityRadios) EXPECT_TRUE(IsControlEnabled(main, id));
    EXPECT_TRUE(IsRadioChecked(main, IDC_单选框3));
}

TEST_F(MainWindowTest, AnyEditResetsTheQualitiesEvenWhenItEndsWhereItBegan)
{
    const HWND box = C(IDC_视频链接编辑框);
    SetWindowTextW(box, L"https://b23.tv/abc");
    SetFocus(box);
    EnableAndCheck(IDC_单选框1);
    SendMessageW(box, WM_CHAR, L'x', 0);
    SendMessageW(box, WM_CHAR, L'\b', 0);
    EXPECT_EQ(GetWideText(box), L"https://b23.tv/abc");
    ExpectQualityRowReset();

    EnableAndCheck(IDC_单选框4);
    SetWindowTextW(box, L"https://b23.tv/abc");  // a write of the same text
    ExpectQualityRowReset();
}

// Records the order in which the text-changed handler reaches the radio buttons.
std::vector<std::pair<int, UINT>> radioLog;
LRESULT CALLBACK LogRadio(HWND radio, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_ENABLE || message == BM_SETCHECK) radioLog.emplace_back(GetDlgCtrlID(radio), message);
    return DefSubclassProc(radio, message, wParam, lParam);
}

TEST_F(MainWindowTest, TextChangedDisablesAllFourThenUnchecksAllFour)
{
    EnableAndCheck(IDC_单选框1);
    for (int id : QualityRadios) SetWindowSubclass(C(id), LogRadio, 1, 0);
    radioLog.clear();
    SetWindowTextW(C(IDC_视频链接编辑框), L"x");
    for (int id : QualityRadios) RemoveWindowSubclass(C(id), LogRadio, 1);
    std::vector<std::pair<int, UINT>> expected;
    for (int id : QualityRadios) expected.emplace_back(id, WM_ENABLE);
    for (int id : QualityRadios) expected.emplace_back(id, BM_SETCHECK);
    EXPECT_EQ(radioLog, expected);
}

// Makes `window` the active window, as a user switching to it does; false
// when it does not become active.
bool SwitchTo(HWND window)
{
    SetForegroundWindow(window);
    SetActiveWindow(window);
    return PumpUntil([window] { return GetActiveWindow() == window; });
}

TEST_F(MainWindowTest, SwitchingAwayAndBackShowsThenRemovesThePlaceholder)
{
    const HWND box = C(IDC_视频链接编辑框);
    SetFocus(box);
    ASSERT_EQ(GetWideText(box), L"");

    const HWND other = CreateWindowExW(0, L"Static", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                       0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(SwitchTo(other));
    EXPECT_NE(GetActiveWindow(), main);
    EXPECT_TRUE(LinkBoxHoldsPlaceholder(box));

    ASSERT_TRUE(SwitchTo(main));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), box) << "the focus comes back to the box";
    EXPECT_EQ(GetWideText(box), L"");

    // A link stays through the same switch, and so do the qualities of its parse.
    SetWindowTextW(box, L"BV1xx411c7mD");
    EnableAndCheck(IDC_单选框2);
    ASSERT_TRUE(SwitchTo(other));
    ASSERT_TRUE(SwitchTo(main));
    EXPECT_EQ(GetFocus(), box);
    EXPECT_EQ(GetWideText(box), L"BV1xx411c7mD");
    EXPECT_TRUE(IsRadioChecked(main, IDC_单选框2));
    DestroyWindow(other);
}

}  // namespace
