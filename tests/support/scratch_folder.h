// Throw-away folders for Windows tests: where to make them, and removing them with all they hold.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/handles.h"

// The temporary folder, ending in a backslash.
inline std::string TemporaryFolder()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

// Removes a folder with everything in it, read-only files too; true when it is gone.
// An empty name would mean the root of the current drive, so it is refused.
inline bool RemoveTree(const std::wstring& folder)
{
    if (folder.empty()) return false;
    WIN32_FIND_DATAW found;
    // Closed before the folder itself goes.
    if (const FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found)); search) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search.Get(), &found));
    }
    RemoveDirectoryW(folder.c_str());
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The same for a folder named in the ANSI code page; going through the wide
// calls lets it remove entries whose names that code page cannot spell.
inline bool RemoveTree(const std::string& folder)
{
    std::wstring wide(folder.size(), L'\0');
    const int n = folder.empty()
                      ? 0
                      : MultiByteToWideChar(CP_ACP, 0, folder.data(), static_cast<int>(folder.size()),
                                            wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n : 0);
    return RemoveTree(wide);
}

// The names in a folder, "." and ".." left out, in the order the system lists them.
inline std::vector<std::wstring> FolderEntries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search.Get(), &found));
    return names;
}
