// qn-script and the icon chooser.
#include "script_customising.h"

#include "fields/res_field.h"
#include "windows/form.h"

// Looks up a form's icon field, has it create its chooser pane and marks that pane for repainting.
bool OpenIconChooserOfBox(CForm* form, int id) {
    // The cast gives null for a missing box and for a box of another type, so one test covers
    // both.
    auto* field = form ? dynamic_cast<CIconField*>(form->FindBox(static_cast<int16_t>(id))) : nullptr;
    if (!field) return false;
    CInputPane* chooser = field->CreateEditor();
    if (!chooser) return false;
    chooser->Invalidate();
    return true;
}
