// The link box's placeholder and the handlers of its focus and text events.
#include "ui/link_box.h"

#include "platform/wide_text.h"
#include "ui/main_window.h"

bool LinkBoxHoldsPlaceholder(HWND box) { return GetWideText(box) == WideFromProgramText(LinkPlaceholder); }

void OnLinkBoxGotFocus(HWND box)
{
    if (LinkBoxHoldsPlaceholder(box)) SetWindowTextW(box, L"");
}

void OnLinkBoxLostFocus(HWND box)
{
    if (GetWindowTextLengthW(box) == 0) SetProgramText(box, LinkPlaceholder);
}

void OnLinkBoxTextChanged(HWND main)
{
    for (int radio : QualityRadios) SetControlEnabled(main, radio, false);
    for (int radio : QualityRadios) SetRadioChecked(main, radio, false);
}
