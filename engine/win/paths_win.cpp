// Wide, extended-length paths for the download's files.
#include "engine/win/paths_win.h"

#include <windows.h>

#include <vector>

std::wstring FullFolderPath(const std::wstring& folder)
{
    // With a zero-size buffer the call returns the size it needs, terminating NUL included; 0
    // means the path cannot be resolved.
    const DWORD needed = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length =
        GetFullPathNameW(folder.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    // A result as long as the buffer or longer means the full path grew between the two calls, and
    // this is treated as failure.
    if (length == 0 || length >= buffer.size()) return {};
    // Copied, then stripped of trailing backslashes, except a drive root's: "C:\" keeps its three
    // characters.
    std::wstring full(buffer.data(), length);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    // An already extended path is kept. "\\server\share" becomes "\\?\UNC\server\share", and
    // "D:\a" becomes "\\?\D:\a".
    if (full.rfind(L"\\\\?\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

static bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::wstring& folder)
{
    if (IsFolder(folder)) return true;
    const size_t slash = folder.find_last_of(L'\\');
    // A backslash before index 4 lies inside the "\\?\" prefix, so the climb stops there instead
    // of treating the prefix as a folder.
    if (slash == std::wstring::npos || slash < 4) return false;
    std::wstring parent = folder.substr(0, slash);
    if (parent.back() == L':') parent += L'\\';  // a drive's root is named with its backslash
    if (!IsFolder(parent) && !MakeFolders(parent)) return false;
    // A folder that someone else made in the meantime still counts as success.
    return CreateDirectoryW(folder.c_str(), nullptr) || IsFolder(folder);
}

unsigned long long FreeBytes(const std::wstring& folder)
{
    ULARGE_INTEGER available = {};
    std::wstring withSlash = folder;
    // The volume is asked through the folder's name with a trailing backslash, the form
    // GetDiskFreeSpaceExW expects for a directory.
    if (withSlash.back() != L'\\') withSlash += L'\\';
    if (!GetDiskFreeSpaceExW(withSlash.c_str(), &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}
