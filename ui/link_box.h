// The link box (视频链接编辑框): its placeholder text and its three handlers.
#pragma once

#include <windows.h>

// Stands in the box while it is empty and unfocused; ordinary text, not a cue.
inline constexpr char LinkPlaceholder[] = "在此输入B站视频页面链接...";

// Whether `box` holds exactly LinkPlaceholder. Compared as UTF-16, so that the
// test holds whatever the ANSI code page (the placeholder has no 1252 form).
bool LinkBoxHoldsPlaceholder(HWND box);

// Got focus: the placeholder gives way to the empty text.
void OnLinkBoxGotFocus(HWND box);
// Lost focus: the empty text gives way to the placeholder.
void OnLinkBoxLostFocus(HWND box);
// Text changed: disables 单选框1 to 单选框4, then unchecks them, whatever the
// text; the qualities of the last parse no longer describe the box.
void OnLinkBoxTextChanged(HWND main);
