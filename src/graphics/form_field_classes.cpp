// Installs every field class and the hooks forms draw through, for tools that show forms.
#include "graphics/form_field_classes.h"

#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/status_nav_bars.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "files/runtime_file_hooks.h"
#include "graphics/date_picker.h"
#include "graphics/image_codecs.h"
#include "windows/windows_setup.h"

// Installs the file, window, field, date picker and image hooks, then attaches the program
// module's resources and links them into the resource chain.
bool InstallFormFieldClasses() {
    InstallRuntimeFileHooks();
    InstallWindowLayerHooks();
    InstallBarFormFactories();
    InstallTextFieldFactories();
    InstallChoiceClassFactories();
    InstallFormLayoutFactories();
    InstallDisplayFieldFactories();
    InstallDateAndResourceFieldFactories();
    InstallDatePickerHooks();
    InstallImageCodecs();
    // By now the factories and hooks are in place, so false means that only the resource part was
    // skipped.
    if (!GetProgramModule()) return false;
    InstallModuleResourceHooks();
    CModuleResFile* module = GetModuleResFile();
    if (module) module->Attach(GetProgramModule());
    // The module is attached before it is linked, so the chain does not receive an unattached one.
    SetResourceLink(kLinkModule, module);
    return true;
}
