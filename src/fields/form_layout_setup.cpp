// Installs the arranging classes' factories over the registry's stand-ins.
#include "fields/form_layout_setup.h"

#include "fields/box_array.h"
#include "fields/collapsable_group.h"
#include "fields/duplication_list.h"
#include "fields/form_field_hooks.h"
#include "fields/group_expander.h"
#include "fields/layout_pane.h"
#include "fields/split_bar.h"
#include "fields/tab_group.h"

// Registers the factories of seven groups of arranging classes, one call after another, and then
// fills in the form's field hooks, so a single call prepares both creating these classes and the
// form's operations on them.
void InstallFormLayoutFactories() {
    InstallSplitBarFactory();
    InstallLayoutPaneFactories();
    InstallTabGroupFactories();
    InstallGroupExpanderFactory();
    InstallCollapsableGroupFactory();
    InstallBoxArrayFactories();
    InstallDuplicationListFactories();
    InstallFormFieldHooks();
}
