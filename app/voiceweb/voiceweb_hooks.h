// Joins the web and voice statistics to the analysis core: the web reader's set-up loads the agent
// keys through them, and viewing a web log run's reports classifies its agents first.
#pragma once

// Installs the agent-key hook of the web reader and wraps the engine's report opener (keeping
// the opener installed before).
void InstallVoiceWebHooks();
// What viewing a web log run's reports does before the windows open.
void PrepareWebReports();
