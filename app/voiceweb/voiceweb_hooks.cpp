// The hooks of the web and voice statistics in the analysis core.
#include "voiceweb/voiceweb_hooks.h"

#include "core/analysis_records.h"
#include "core/vozeveva_app.h"
#include "core/web_reader.h"
#include "voiceweb/agent_classifier.h"
#include "voiceweb/agent_tables.h"
#include "voiceweb/voice_openers.h"
#include "voiceweb/web_windows.h"

namespace {

void (*gPreviousOpenReports)(CVozevevaApp& app, int analysisKind) = nullptr;

void OpenReports(CVozevevaApp& app, int analysisKind) {
    if (analysisKind == kKindWebLog) PrepareWebReports();
    // A run whose last file was a voice statistics file opens the voice reports.
    if (analysisKind == kKindVoice) {
        OpenVoiceStatsWindow();
        return;
    }
    if (OpenWebReportsOfKind(analysisKind)) return;
    if (gPreviousOpenReports) gPreviousOpenReports(app, analysisKind);
}

}  // namespace

void PrepareWebReports() { ClassifyUserAgents(); }

void InstallVoiceWebHooks() {
    SetWebAgentKeysHook(&LoadWebAgentKeys);
    EngineHooks hooks = GetEngineHooks();
    if (hooks.openReports != &OpenReports) {
        gPreviousOpenReports = hooks.openReports;
        hooks.openReports = &OpenReports;
    }
    SetEngineHooks(hooks);
}
