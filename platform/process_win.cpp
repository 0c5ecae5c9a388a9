// Process start over CreateProcessA.
#include "platform/process.h"

#include <windows.h>

#include <string>

#include "platform/handles.h"

namespace {

constexpr DWORD kInputIdleMs = 1000;

}  // namespace

bool StartProcess(std::string_view commandLine)
{
    // CreateProcessA may write into the command line, so it gets its own copy.
    std::string line(commandLine);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    const ProcessHandles handles(info);
    WaitForInputIdle(handles.process.Get(), kInputIdleMs);
    return true;
}
