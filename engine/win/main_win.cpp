// Cmd_Core.dll's entry: reads the wide command line, runs a mode, and exits
// with the code of how it ended.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/core/arguments.h"
#include "engine/core/command_line.h"
#include "engine/win/console_win.h"
#include "engine/win/run_win.h"
#include "engine/win/wide.h"

namespace {

// How long a download failure stays on screen before the process exits without a key press.
constexpr DWORD kFailureShownMs = 10000;

// Splits the process's whole wide command line itself and converts each argument to UTF-8. The
// first argument, the program's own name, is dropped, so an empty line gives an empty list.
std::vector<std::string> ArgumentsAfterName()
{
    const wchar_t* line = GetCommandLineW();
    std::vector<std::string> args;
    for (const std::u16string& arg : SplitCommandLine(reinterpret_cast<const char16_t*>(line)))
        args.push_back(Utf16ToUtf8(arg));
    if (!args.empty()) args.erase(args.begin());
    return args;
}

}  // namespace

int wmain()
{
    Console console;
    const Arguments args = ParseArguments(ArgumentsAfterName());
    switch (args.mode) {
        case Mode::Help:
            console.Line(UsageText());
            return static_cast<int>(ExitCode::Success);
        case Mode::Usage:
            // A parse error is shown before the usage text and ends with the usage code; Help
            // shows only the usage and succeeds.
            if (!args.error.empty()) console.Line("命令行有误（" + args.error + "）");
            console.Line(UsageText());
            return static_cast<int>(ExitCode::Usage);
        case Mode::Information:
            return static_cast<int>(RunInformation(args, console));
        case Mode::Login: {
            // Typed by the user in a console of their own: no wait at the end.
            const Failure failure = RunLogin(console);
            if (failure) console.Line("登录失败：" + failure.chinese);
            return static_cast<int>(failure.code);
        }
        case Mode::Logout:
            return static_cast<int>(RunLogout(console));
        // Download leaves the switch; every other mode has already returned by this point.
        case Mode::Download:
            break;
    }
    const Failure failure = RunDownload(args, console);
    if (!failure) return static_cast<int>(ExitCode::Success);
    console.Line("下载失败：" + failure.chinese);
    console.Line("（按任意键关闭，或 10 秒后自动关闭）");
    // Returns on the first key press or after kFailureShownMs, and the failure's exit code then
    // ends the process.
    WaitForKeyOrTimeout(kFailureShownMs);
    return static_cast<int>(failure.code);
}
