// An analysis driven in-process, as the headless program drives it: a folder run to the end of its
// reading (state 7), or a saved analysis through the checks and states 13 and 14. Used by the
// table tool, the tests and the benchmark; nothing here reads or writes the stored preferences.
#pragma once
#include <string>
#include <vector>

#include "core/start_options.h"
#include "core/vozeveva_app.h"

// The default settings with the changes applied (switches and folders), then the data hooks
// installed. The caller's app is fresh.
void PrepareSession(CVozevevaApp& app, CRunDisplay& display, const std::vector<SettingChange>& changes);
// Runs the folder until the run has no more work; false when it did not end within the step limit.
bool RunFolderSession(CVozevevaApp& app, const std::string& folder, long maxSteps = 100000000L);
// Opens a saved analysis and runs its load; false when it was refused (`reason` says why).
bool LoadSavedSession(CVozevevaApp& app, const std::string& path, std::string* reason);
