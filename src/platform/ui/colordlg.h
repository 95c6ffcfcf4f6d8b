// The colour dialog: a small modal window like the message box that starts from a colour and
// offers sixteen custom colours, the red, green and blue parts as numbers, and OK and Cancel.
#pragma once
#include "platform/ui/window.h"

namespace qnui {

constexpr int kCustomColourCount = 16;

// What the dialog works on; `result` is 0 while it is open, then IDOK or IDCANCEL.
struct ColourDialogState {
    COLORREF colour = 0;
    COLORREF custom[kCustomColourCount] = {};
    int selectedCustom = 0;
    int result = 0;
};

// Registers the dialog's window class (done with the other system classes).
void RegisterColourDialogClass();
// The dialog window on the state (which must outlive it); null on failure. The caller runs it.
HWND CreateColourDialog(HWND owner, ColourDialogState* state);
// Runs the dialog from *colour (platform order); true and the chosen colour on OK, the custom
// colours (16) kept either way. A headless system has nobody to answer it: cancelled at once.
bool ChooseColour(HWND owner, COLORREF* colour, COLORREF* custom);

}  // namespace qnui
