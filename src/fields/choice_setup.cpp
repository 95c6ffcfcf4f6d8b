// Installs the choice classes' factories over the registry's stand-ins.
#include "fields/choice_setup.h"

#include "fields/check_box.h"
#include "fields/choice_field.h"
#include "fields/colour_field.h"
#include "fields/combo_field.h"
#include "fields/fixed_list.h"
#include "fields/font_size_fields.h"
#include "fields/forms_field.h"
#include "fields/numeric_field.h"
#include "fields/rect_field.h"

// Runs nine installers in a fixed order, one for each family of fields, so that a single call
// registers them together. A new family needs its installer added here, and no result is reported
// to the caller.
void InstallChoiceClassFactories() {
    InstallChoiceFieldFactories();
    InstallCheckBoxFactories();
    InstallComboFieldFactories();
    InstallNumericFactory();
    InstallColourFieldFactory();
    InstallFontSizeFactories();
    InstallFormsFieldFactory();
    InstallFixedListFactories();
    InstallRectFieldFactory();
}
