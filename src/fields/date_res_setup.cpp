// Installs the date, period and resource-id field classes' factories.
#include "fields/date_res_setup.h"

#include "fields/blob_field.h"
#include "fields/date_field.h"
#include "fields/period_field.h"
#include "fields/res_field.h"

void InstallDateAndResourceFieldFactories() {
    InstallDateFieldFactories();
    InstallPeriodFieldFactory();
    InstallResourceFieldFactories();
    InstallBlobFieldFactories();
}
