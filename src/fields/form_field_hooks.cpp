// The form's hooks into the field classes: tabs enabled, disabled and shown, rows added at a
// duplication list's current row, and which run-time tool-bar buttons a cleared form removes.
#include "fields/form_field_hooks.h"

#include "fields/button.h"
#include "fields/duplication_list.h"
#include "fields/tab_group.h"
#include "windows/form_by_id.h"

namespace {

void SetTabEnabled(CGroup* group, int index, bool enabled, bool redraw) {
    auto* tabs = dynamic_cast<CMainTabGroup*>(group);
    if (!tabs) return;
    if (enabled) tabs->EnableTab(index, redraw);
    else tabs->DisableTab(index, redraw);
}

void SetTabShown(CGroup* group, int index, bool shown) {
    auto* tabs = dynamic_cast<CMainTabGroup*>(group);
    if (CSingleTabGroup* tab = tabs ? tabs->TabAt(index) : nullptr) tab->SetShown(shown);
}

int32_t AddRowAtCurrent(CGroup* group) {
    auto* list = dynamic_cast<CDuplicationList*>(group);
    return list ? list->AddItemAtCurrent() : -1;
}

bool RemovableButton(CBox* box) {
    auto* button = dynamic_cast<CDynamicTBButton*>(box);
    return button && button->Removable();
}

}  // namespace

void InstallFormFieldHooks() {
    FormFieldHooks hooks;
    hooks.setTabEnabled = &SetTabEnabled;
    hooks.setTabShown = &SetTabShown;
    hooks.addRowAtCurrent = &AddRowAtCurrent;
    hooks.removableButton = &RemovableButton;
    SetFormFieldHooks(hooks);
}
