// Start-up of the table classes.
#include "fields/table_setup.h"

#include "fields/zwt_column.h"
#include "runtime/objects/property_root.h"

void InstallTableClassFactories() { InstallFrameworkClassFactory(kZwtColumnClassId, "CZwtColumn", &MakeZwtColumn); }
