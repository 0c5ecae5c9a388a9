// The shell's "open" over ShellExecuteExA.
#include "platform/shell_open.h"

#include <shellapi.h>

#include <string>

bool ShellOpenHidden(std::string_view file, Handle* process)
{
    const std::string path(file);
    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof execute;
    // NOASYNC: the shell finishes the start before returning, so the handle
    // is there; FLAG_NO_UI: a failure is a result, not a dialog.
    execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = "open";
    execute.lpFile = path.c_str();
    execute.lpParameters = nullptr;
    execute.lpDirectory = "";
    execute.nShow = SW_HIDE;
    const bool started = ShellExecuteExA(&execute) != FALSE;
    Handle startedProcess(started ? execute.hProcess : nullptr);
    if (process) *process = std::move(startedProcess);
    return started;
}
