// Joins the saved-analysis writer, readers and checks to the engine.
#include "data/data_hooks.h"

#include "core/vozeveva_app.h"
#include "data/data_set.h"
#include "data/qnl_reader.h"
#include "data/qnl_writer.h"

namespace {
void ClearReportTables() { LiveReportTables().Clear(); }
}  // namespace

void InstallDataHooks(EngineHooks& hooks) {
    hooks.writeAnalysedDataStep = &WriteAnalysedDataStep;
    hooks.readAnalysedDataStep = &ReadAnalysedDataStep;
    hooks.initAnalysisState = &InitAnalysisState;
    hooks.checkAnalysedDataFile = &CheckAnalysedDataFile;
    hooks.clearRunTables = &ClearReportTables;
}
