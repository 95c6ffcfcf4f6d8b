// Helpers for the items of the system's dialogs: the default GUI font for every item, and static
// texts that wrap onto more lines by growing and pushing the buttons below them down.
#pragma once

#include "platform/win_types.h"

// Gives every child of the dialog the system's default GUI font and redraws it.
void SetDefaultGuiFont(HWND dialog);
// Widens the item by the extra width (when above 0), then measures its text wrapped to its width
// in its font; when the text needs more height, the item grows to it, items 1001 to 1009 below
// its old bottom move down by the difference and the dialog grows by it too.
void WrapStaticText(HWND dialog, int item, int extraWidth);
