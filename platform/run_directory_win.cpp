// The run directory, from the module path of the program file.
#include "platform/run_directory.h"

#include <windows.h>

#include <vector>

#include "platform/wide_text.h"

std::wstring RunDirectoryFromModulePath(std::wstring_view modulePath)
{
    const size_t slash = modulePath.rfind(L'\\');
    return std::wstring(modulePath.substr(0, slash == std::wstring_view::npos ? 0 : slash));
}

std::wstring RunDirectory()
{
    // Paths may be longer than MAX_PATH; grow until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return RunDirectoryFromModulePath(std::wstring_view(path.data(), length));
        path.resize(path.size() * 2);
    }
}

std::string RunDirectoryAnsi() { return AnsiFromWide(RunDirectory()); }

void MakeRunDirectoryCurrent(const std::wstring& runDirectory)
{
    // "C:" alone would select drive C's remembered directory, not its root.
    SetCurrentDirectoryW((runDirectory + L"\\").c_str());
}
