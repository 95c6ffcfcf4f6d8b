// Start-up of the table classes.
#include "fields/table_setup.h"

#include "fields/display_list.h"
#include "fields/zwt_column.h"
#include "fields/zwt_pane.h"
#include "runtime/objects/property_root.h"

// Hands three class ids, each with its name and maker function, to InstallFrameworkClassFactory;
// it keeps no state and reports no result.
void InstallTableClassFactories() {
    InstallFrameworkClassFactory(kZwtColumnClassId, "CZwtColumn", &MakeZwtColumn);
    InstallFrameworkClassFactory(kDisplayListClassId, "CDisplayList", &MakeDisplayList);
    InstallFrameworkClassFactory(kZwtPaneClassId, "CZwtPane", &MakeZwtPane);
}
