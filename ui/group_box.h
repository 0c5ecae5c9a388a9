// The group box as a real parent: the controls inside it are its children.
#pragma once

#include <windows.h>

// A visible group box without caption, child of `parent` with the id
// `controlId`. What the controls inside tell their parent (commands,
// notifications, colour questions) goes on to `parent`, where the handlers
// are; Tab goes on into them. It draws its frame and fills its inside with
// the button-face colour.
HWND CreateGroupBox(HWND parent, int controlId, int x, int y, int width, int height);
