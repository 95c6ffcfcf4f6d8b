// The saved-analysis steps and checks that the engine calls through its hooks.
#pragma once

struct EngineHooks;

// Fills the writer (state 11), the loader (states 13, 14), the saved-file check and the clearing of
// the report side's tables into the hooks.
void InstallDataHooks(EngineHooks& hooks);
