// Folders and files of a download: full paths that may be longer than
// MAX_PATH, folders made when missing, names that are free.
#pragma once

#include <string>

// The full form of `folder` (relative to the current directory, which is the
// run directory), as an extended-length path ("\\?\C:\..." or "\\?\UNC\...");
// empty when it cannot be formed.
std::wstring FullFolderPath(const std::wstring& folder);

// `folder` + "\" + `name`.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// Makes the folder and every missing folder above it; true when it exists as a folder.
bool MakeFolders(const std::wstring& folder);

bool PathExists(const std::wstring& path);
// A file, not a folder, is there under that name.
bool FileExists(const std::wstring& path);

// Bytes free for this user on the volume of `folder`; 0 when unknown.
unsigned long long FreeBytes(const std::wstring& folder);
