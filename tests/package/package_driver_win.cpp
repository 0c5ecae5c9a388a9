// Works the released program through its window, in the Wine prefix that the
// package test made for the unpacked release (tests/package/package_test.py):
// parse a video (its cover shown, its qualities enabled), download one quality
// (a joined MP4 appears), save the cover. The prefix's proxy settings lead
// every address to the local fake of the site; nothing here changes the
// release's files. The package test checks the files it leaves.
//   VANTREL_PACKAGE_DIR=C:\Vantrel-<version> package_driver.exe
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/e2e/program_driver.h"
#include "ui/control_ids.h"

namespace {

using e2e::MessageBoxSeen;
using e2e::RunningProgram;

const std::wstring kLink = L"https://www.bilibili.com/video/BV17x411w7KC";
const std::wstring kVideoFile = L"Vantrel 测试视频：三种编码.mp4";
// Far above a download of the fake's small video under Wine; the wait ends
// when the file appears.
constexpr DWORD kDownloadBoundMs = 180000;

std::wstring PackageDir()
{
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"VANTREL_PACKAGE_DIR", value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// Waits until `path` exists, woken by changes under `watched`; false after `ms`.
bool WaitForFile(const std::wstring& watched, const std::wstring& path, DWORD ms)
{
    const HANDLE change = FindFirstChangeNotificationW(
        watched.c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE) return false;
    const ULONGLONG end = GetTickCount64() + ms;
    bool found = false;
    for (;;) {
        found = e2e::FileExists(path);
        const ULONGLONG now = GetTickCount64();
        if (found || now >= end) break;
        if (WaitForSingleObject(change, static_cast<DWORD>(end - now)) != WAIT_OBJECT_0) continue;
        FindNextChangeNotification(change);
    }
    FindCloseChangeNotification(change);
    return found;
}

std::wstring Seen(const MessageBoxSeen& box) { return box.title + L"|" + box.text; }

TEST(Release, ParseDownloadAndSaveCover)
{
    const std::wstring dir = PackageDir();
    ASSERT_FALSE(dir.empty()) << "VANTREL_PACKAGE_DIR names the unpacked release";
    const std::wstring files = dir + L"\\File";
    RunningProgram program(dir);
    ASSERT_TRUE(program.Started());

    // Parse: the cover lookup and the picture through WinInet's proxy, the
    // qualities from the engine through WinHTTP's. A cover failure would show
    // its own box first.
    ASSERT_TRUE(program.SetLink(kLink));
    ASSERT_TRUE(program.Click(IDC_解析按钮));
    const std::optional<MessageBoxSeen> box = program.WaitForMessageBox(60000);
    ASSERT_TRUE(box.has_value()) << "the parse ended without a message";
    EXPECT_EQ(Seen(*box), L"解析完成|视频解析完成，请选择已解析的视频质量下载...");
    ASSERT_TRUE(program.AnswerMessageBox(*box));
    ASSERT_TRUE(program.Settle());
    // The fake serves a guest 480P at most.
    EXPECT_FALSE(program.IsEnabled(IDC_单选框1));
    EXPECT_FALSE(program.IsEnabled(IDC_单选框2));
    EXPECT_TRUE(program.IsEnabled(IDC_单选框3));
    EXPECT_TRUE(program.IsEnabled(IDC_单选框4));

    // Download 480P: the engine in a console of its own, the joined file in File.
    ASSERT_TRUE(program.Click(IDC_单选框3));
    ASSERT_TRUE(program.Settle());
    ASSERT_TRUE(program.Click(IDC_下载视频按钮));
    const HWND started = program.WaitForDownloadStartedWindow();
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(program.CloseDownloadStartedWindow(started));
    EXPECT_TRUE(WaitForFile(dir, files + L"\\" + kVideoFile, kDownloadBoundMs)) << "no joined MP4";

    // Save the cover into File, under the picture's own name; the click's
    // handler has written it once the program has settled.
    ASSERT_TRUE(program.Click(IDC_保存封面按钮));
    ASSERT_TRUE(program.Settle());
    const std::vector<std::wstring> saved = e2e::FolderEntries(files);
    EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const std::wstring& name) {
        return name.size() > 4 && name.substr(name.size() - 4) == L".jpg";
    })) << "no cover saved";
    EXPECT_TRUE(program.Close());
}

}  // namespace
