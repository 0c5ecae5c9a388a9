// The transparent label: a static control that draws only its text, over whatever lies beneath it.
#pragma once

#include <windows.h>

#include <string_view>

// A visible static child of `parent` with the id `controlId`, showing `text`
// with `style` (SS_CENTER, SS_CENTERIMAGE ...) added to its own. It paints its
// parent's background (the brush and text colour the parent's
// WM_CTLCOLORSTATIC gives), then the siblings that lie beneath it, then its
// text; a single-line label (SS_CENTERIMAGE) is centred vertically, any other
// wraps from the top. It lies above the siblings it overlaps that it is to
// show through; whatever lies above it clips it (WS_CLIPSIBLINGS). It takes no
// focus. Null when it cannot be made.
HWND CreateTransparentLabel(HWND parent, int controlId, int x, int y, int width, int height,
                            std::wstring_view text, DWORD style);
