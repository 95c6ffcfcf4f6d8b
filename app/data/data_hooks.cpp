// Joins the saved-analysis writer, readers and checks to the engine.
#include "data/data_hooks.h"

#include <cstring>

#include "core/code_tables.h"
#include "core/ip_country.h"
#include "core/vozeveva_app.h"
#include "data/data_set.h"
#include "data/qnl_reader.h"
#include "data/qnl_writer.h"
#include "data/report_controller.h"

namespace {
void ClearReportTables() { LiveReportTables().Clear(); }

// The country of an address once the country data are loaded; its name from the country table.
bool CountryOfAddress(std::string_view address, std::string* code, std::string* name) {
    if (CountryLoader().Phase != 2) return false;
    *code = CountryCodeOfAddress(address);
    CountryRecord row{};
    if (Analysis().CountryRecords.CopyRecordAt(&row, Analysis().CountryRecords.Find(*code))) {
        *name = std::string(row.name, strnlen(row.name, sizeof row.name));
    } else {
        *name = "Unknown";
    }
    return true;
}
}  // namespace

void InstallDataHooks(EngineHooks& hooks) {
    hooks.writeAnalysedDataStep = &WriteAnalysedDataStep;
    hooks.readAnalysedDataStep = &ReadAnalysedDataStep;
    hooks.initAnalysisState = &InitAnalysisState;
    hooks.checkAnalysedDataFile = &CheckAnalysedDataFile;
    hooks.clearRunTables = &ClearReportTables;
    SetCountryLookup(&CountryOfAddress);
    InstallLiveStatsFills();
    // The protocol map comes from a constant table: filled once here, it is ready for every run
    // and every loaded analysis alike.
    CReportController::FillProtocolMap();
}
