// qn-script's points of what a user clicks outside a form's boxes: OK and Cancel of a dialog that
// would open over the front window, and an item of a box's drop-down list.
#pragma once
#include <string>

#include "platform/ui/window.h"
#include "script_lines.h"

class CForm;

// Opens the dialog of a kind ("open", "save", "folder", "print") over `owner` as the program
// opens it, prints "dialog-ok=at X Y" and "dialog-cancel=at X Y" (screen points at its buttons'
// centres) and takes it down again. False for an unknown kind or a dialog that does not open.
bool PrintDialogPoints(const std::string& kind, HWND owner);

// Prints "#ID open=at X Y", where one click opens the box's drop-down list (the arrow of a field
// that takes typing, else its middle), and "#ID item N=at X Y", the screen point in the middle of
// the N-th row (from 0) of the list, where it lies once open ("#ID:E ..." for a box of entry E).
// False when the box has no list or no such row.
bool PrintChoicePoint(CForm* form, const ScriptPoint& at, long row);
