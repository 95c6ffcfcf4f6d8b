// Helpers for the items of the system's dialogs: check boxes and radio groups read and written,
// the default GUI font for every item, and static texts that wrap onto more lines by growing and
// pushing the buttons below them down.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// The messages a check box or radio button item answers: its mark (1 marked, 0 not), and setting
// it (the mark in the first parameter).
constexpr UINT kItemGetCheck = 0x00F0;
constexpr UINT kItemSetCheck = 0x00F1;

// The item's mark (1 marked, 0 not, or no such item) after writing the state when `set`.
int TransferCheckBox(HWND dialog, int item, int state, bool set);
// Writing clears every mark from first to last and marks first + index, giving the index (-1 when
// that item cannot be marked); reading gives the index of the first marked item, or -1.
int TransferRadioGroup(HWND dialog, int first, int last, int index, bool set);

// Gives every child of the dialog the system's default GUI font and redraws it.
void SetDefaultGuiFont(HWND dialog);
// Widens the item by the extra width (when above 0), then measures its text wrapped to its width
// in its font; when the text needs more height, the item grows to it, items 1001 to 1009 below
// its old bottom move down by the difference and the dialog grows by it too.
void WrapStaticText(HWND dialog, int item, int extraWidth);

struct DRAWITEMSTRUCT;
// The owner-draw request of a picture item: the program's picture whose id is the item's id,
// drawn into the item's rectangle and combined with what is there by a bitwise AND of the pixels
// (white leaves the background, black stays black). False when there is no such picture or the
// request has no context or an empty rectangle.
bool DrawBitmapItem(const DRAWITEMSTRUCT* item);

// The procedure of the system's modal dialogs. Initialisation (the `DialogParams` block in the last
// parameter) makes the dialog the current modal one, disables the other top-level windows, gives
// the items the default GUI font, transfers the data in and focuses the first edit field. Commands
// 1, 4, 1001 and 1004 transfer the data out first; owner-draw requests go to DrawBitmapItem; a command ends the dialog only when it is 2 or
// comes from a push button; Escape ends it with the block's escape result.
intptr_t GenericDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
