// Reading the two command lines the program builds, and those a user types
// (login, logout, --help).
#include "engine/core/arguments.h"

#include <charconv>

namespace {

// A Usage result carrying the reason; an empty reason marks a bare start with no arguments.
Arguments UsageError(std::string error)
{
    Arguments a;
    a.error = std::move(error);
    return a;
}

// from_chars takes no leading '+' or blanks. "80x" stops early and fails the stop == end test,
// "-5" parses but fails > 0, and overflow sets ec. Only 1 to 999 passes, and quality may be
// written even when the result is false.
bool ParseQuality(const std::string& text, int& quality)
{
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, quality);
    return ec == std::errc() && stop == end && quality > 0 && quality < 1000;
}

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& args)
{
    if (args.empty()) return UsageError("");
    if (args.size() == 1) {
        Arguments a;
        // The words match exactly and case-sensitively, so "LOGIN" falls through to flag parsing
        // and fails as an unknown argument.
        if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?") a.mode = Mode::Help;
        if (args[0] == "login") a.mode = Mode::Login;
        if (args[0] == "logout") a.mode = Mode::Logout;
        if (a.mode != Mode::Usage) return a;
    }
    std::string info, quality, folder, link;
    bool seenInfo = false, seenQuality = false, seenFolder = false, seenLink = false;
    // Steps by two: each even index must be a flag and the next argument its value, so "login now"
    // fails on "login" as unknown.
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& flag = args[i];
        bool* seen = nullptr;
        std::string* value = nullptr;
        if (flag == "-i") seen = &seenInfo, value = &info;
        if (flag == "-f") seen = &seenQuality, value = &quality;
        if (flag == "-o") seen = &seenFolder, value = &folder;
        if (flag == "-p") seen = &seenLink, value = &link;
        if (!seen) return UsageError("unknown argument");
        if (*seen) return UsageError("repeated argument");
        // Checked after the repeat test, so "-i a -i b" reports a repeat, while a trailing "-i"
        // reports a missing value.
        if (i + 1 >= args.size()) return UsageError("missing value");
        *seen = true;
        *value = args[i + 1];
    }
    Arguments a;
    if (seenInfo) {
        // The information mode takes no download flags; an empty value is caught here, since the
        // loop accepts any string.
        if (seenQuality || seenFolder || seenLink) return UsageError("-i goes alone");
        if (info.empty()) return UsageError("empty link");
        a.mode = Mode::Information;
        a.link = info;
        return a;
    }
    // All three download flags are required before any of their values is checked, so a bad
    // quality is reported only when the set is complete.
    if (!seenQuality || !seenFolder || !seenLink) return UsageError("download needs -f, -o and -p");
    if (!ParseQuality(quality, a.quality)) return UsageError("bad quality code");
    if (folder.empty()) return UsageError("empty folder");
    if (link.empty()) return UsageError("empty link");
    a.mode = Mode::Download;
    a.folder = folder;
    a.link = link;
    return a;
}

const char* UsageText()
{
    return "Cmd_Core.dll：B站视频下载引擎\n"
           "\n"
           "用法：\n"
           "  Cmd_Core.dll -i \"<视频链接>\"\n"
           "      列出视频提供的清晰度\n"
           "  Cmd_Core.dll -f <清晰度代码> -o \"<保存目录>\" -p \"<视频链接>\"\n"
           "      下载视频（清晰度代码：80 = 1080P，64 = 720P，32 = 480P，16 = 360P）\n"
           "\n"
           "  Cmd_Core.dll login\n"
           "      用哔哩哔哩手机客户端扫码登录（1080P 需要登录）；登录信息加密保存在本程序旁\n"
           "  Cmd_Core.dll logout\n"
           "      退出登录（删除保存的登录信息）\n"
           "\n"
           "视频链接可以是 BV 号或 av 号的视频页面链接、b23.tv 短链接；?p=N 表示第 N 个分P。\n";
}
