// What qn-script does with the customising windows: opens the icon chooser of an icon field.
#pragma once

class CForm;

// Opens the chooser of icon field #id of the form as the field opens it (the field need not be
// editable); false when the form has no such field or the chooser does not open.
bool OpenIconChooserOfBox(CForm* form, int id);
