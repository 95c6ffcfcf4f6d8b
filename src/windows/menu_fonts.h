// The font menu filled from the font table, and the owner-drawn items of the colour menu.
#pragma once
#include "platform/ui/menu.h"

class CMenuBar;

// One item per font of the current font table (command 4000 + the font's number, the face as its
// text): the first replaces the placeholder 4000, each next one follows the one before.
void BuildFontMenu(CMenuBar* menu);
// Paints a colour item (451 to 459): its name in its colour, or a swatch when it has no name.
void DrawColorMenuItem(const DRAWITEMSTRUCT* item);
// The window procedure's share: WM_MEASUREITEM and WM_DRAWITEM of the colour items (control
// id 0, items 451 to 459). True when the message was one of them; *result is then its answer.
bool HandleColourMenuItemMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
