// The picture box: a frameless child window that holds JPEG or PNG file data and shows it.
#pragma once

#include <windows.h>

#include "text/text.h"

enum class PictureMode {
    Stretched,  // scaled to the box in both directions, proportions not kept
    Natural,    // own size, from the box's top-left corner
    Centred,    // centred, and shrunk to fit keeping its proportions when too large
};

// A visible child of `parent` with the id `controlId`; the box takes no focus.
HWND CreatePictureBox(HWND parent, int controlId, int x, int y, int width, int height, PictureMode mode);

// Keeps the bytes as they are and shows them decoded. Data that is not a
// whole JPEG or PNG within the size limits shows no picture but is kept alike.
void SetPicture(HWND box, const ByteBlock& bytes);
// Exactly the bytes last given to SetPicture (empty before the first).
ByteBlock GetPicture(HWND box);

// A clickable box shows the hand pointer and, when the left button goes down
// over it, sends its parent WM_COMMAND with MAKEWPARAM(controlId, STN_CLICKED)
// and the box as lParam.
void SetPictureBoxClickable(HWND box, bool clickable);

// Where the picture is drawn, in the box's client coordinates (it may reach
// past the box in natural mode); an empty rectangle when no picture shows.
RECT PictureDrawRect(HWND box);
