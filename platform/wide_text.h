// Handing texts to Windows through the wide functions.
//
// The program's own Chinese texts are GBK bytes (code page 936) whatever the
// system's ANSI code page is; converting them from 936 to UTF-16 makes them show
// correctly on every Windows. What the user types or picks (links, folders) stays
// in the system's ANSI code page, as the rest of the program expects.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

constexpr UINT kProgramCodePage = 936;

std::wstring WideFromProgramText(std::string_view gbk);
std::wstring WideFromAnsi(std::string_view ansi);
std::string AnsiFromWide(std::wstring_view wide);

// An ANSI text in the OEM code page, the one the command interpreter reads
// batch files in (850 or 437 beside ANSI 1252; the same as ANSI for 936).
// False when a character has no exact counterpart there: a best fit could
// turn one into a quote or a percent sign (“ into ").
bool OemFromAnsi(std::string_view ansi, std::string& oem);

// A program text (caption, label, title) into a window.
void SetProgramText(HWND window, std::string_view gbk);
// A user text (ANSI code page) into a window, and back.
void SetUserText(HWND window, std::string_view ansi);
std::string GetUserText(HWND window);
std::wstring GetWideText(HWND window);
