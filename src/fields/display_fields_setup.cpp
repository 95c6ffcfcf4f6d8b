// Installs the display and compound fields' factories over the registry's stand-ins.
#include "fields/display_fields_setup.h"

#include "fields/concat_field.h"
#include "fields/control_button.h"
#include "fields/field_selector.h"
#include "fields/gauge.h"
#include "fields/hint_field.h"
#include "fields/marquee.h"
#include "fields/shape_fields.h"
#include "fields/slider.h"
#include "fields/timer_field.h"

// Gathers separate installers, one for each family of field classes, behind a single call that
// takes no arguments and reports no result; a new family joins by adding its header above and its
// installer call here.
void InstallDisplayFieldFactories() {
    InstallGaugeFactory();
    InstallSliderFactory();
    InstallShapeFieldFactories();
    InstallMarqueeFactory();
    InstallTimerFieldFactory();
    InstallConcatenationFactory();
    InstallFieldSelectorFactory();
    InstallHelpTextFactory();
    InstallControlButtonFactories();
}
