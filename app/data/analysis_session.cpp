// In-process analyses for the tools and tests.
#include "data/analysis_session.h"

#include <cstring>

#include "core/reader_tables.h"
#include "core/record_filters.h"
#include "data/data_hooks.h"
#include "data/qnl_reader.h"

// Drives an analysis inside the calling process, without a user: PrepareSession resets settings,
// hooks and tables, and then RunFolderSession or LoadSavedSession steps the app until its work
// ends or a step limit stops it. PrepareSession has to come first.
void PrepareSession(CVozevevaApp& app, CRunDisplay& display, const std::vector<SettingChange>& changes) {
    Preferences& prefs = GetPreferences();
    std::memset(prefs.bytes, 0, kPreferencesSize);
    InitPreferences(prefs, 0);
    ApplySettingChanges(changes, prefs);
    InstallReaderHooks();
    // The current hooks are read, added to and set back, so the ones InstallDataHooks leaves alone
    // stay in force.
    EngineHooks hooks = GetEngineHooks();
    InstallDataHooks(hooks);
    SetEngineHooks(hooks);
    app.SetRunDisplay(&display);
    app.SetScheduledRun(true);
    app.ClearAnalysisTables();
    ClearAnalysisState(GetAnalysisState(), GetProcessingState());
}

bool RunFolderSession(CVozevevaApp& app, const std::string& folder, long maxSteps) {
    app.StartFolderRun(folder);
    // The check comes before each step, so a run of 3 steps needs a limit of at least 4 to be
    // reported as ended.
    for (long i = 0; i < maxSteps; ++i) {
        if (!app.HasRunWork()) return true;
        app.RunStep();
    }
    return false;
}

bool LoadSavedSession(CVozevevaApp& app, const std::string& path, std::string* reason) {
    OpenedAnalysisPath = path;
    const int kind = CheckAnalysedDataFile(path.c_str());
    if (kind != 2) {
        *reason = kind == 0 ? kInvalidFileFormat : "not a saved analysis of this program";
        return false;
    }
    app.OpenAnalysisFile();
    for (long i = 0; i < 100000 && app.HasRunWork(); ++i) app.RunStep();
    if (app.State() != kStateDone || app.LastStatus() == kInvalidFileFormat) {
        *reason = kInvalidFileFormat;
        return false;
    }
    return true;
}
