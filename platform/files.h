// Whole-file reads and writes and the few file-system calls the probe and save cover need.
//
// Paths are texts in the system's ANSI code page, as the run directory and
// the folder boxes give them. Nothing here throws or reports anything beyond
// its result.
#pragma once

#include <string_view>

#include "text/text.h"

// Creates the file, or replaces an existing one, with exactly `bytes` (the
// empty block gives an empty file). A replaced file keeps its hidden and
// system attributes. False when the path names no possible file (a folder, a
// missing folder) or the file is in use or read-only.
bool WriteWholeFile(std::string_view path, const ByteBlock& bytes);

// The whole file. Others may share it only for reading, so the read is
// refused while another process holds the file open for writing. A refused
// or failed read gives the empty block.
ByteBlock ReadWholeFile(std::string_view path);

// True when the path names an existing file (not a folder).
bool FileExists(std::string_view path);

// True when the path names an existing folder.
bool FolderExists(std::string_view path);

// Deletes the file; false when nothing was deleted.
bool DeleteFileAt(std::string_view path);

// Sets the file's attributes to exactly hidden, every other one cleared.
bool SetHiddenAttribute(std::string_view path);
