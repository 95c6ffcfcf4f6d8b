// What the form's operations by box id need of box classes that live above the windows layer
// (tab groups, duplication lists, run-time tool-bar buttons): hooks the fields layer fills in at
// start-up, and the free setter that gives a box its text from a handle.
#pragma once
#include <cstdint>

#include "runtime/memhandle.h"

class CBox;
class CGroup;

struct FormFieldHooks {
    // Tab groups (class 63): a tab enabled or disabled (redrawn when asked), its shown flag.
    void (*setTabEnabled)(CGroup* tabGroup, int index, bool enabled, bool redraw) = nullptr;
    void (*setTabShown)(CGroup* tabGroup, int index, bool shown) = nullptr;
    // Duplication lists (class 94): a new row at the current one (at the end without one); its
    // index, or -1.
    int32_t (*addRowAtCurrent)(CGroup* list) = nullptr;
    // Run-time tool-bar buttons (class 98): true when clearing the form removes the button.
    bool (*removableButton)(CBox* button) = nullptr;
};
void SetFormFieldHooks(const FormFieldHooks& hooks);
const FormFieldHooks& GetFormFieldHooks();

// The handle's bytes (locked for the call only; the handle stays the caller's) go to the box's
// text setter: a popup (class 91) takes them as its choice list, a picture box (classes 34 and 36)
// decodes them as a picture and is left empty when it cannot, any other box takes them as its
// text. The box is then repainted at once. True when the box took the data.
bool SetBoxTextFromHandle(CBox* box, MemHandle handle);
