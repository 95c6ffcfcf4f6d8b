// qn-script's comparison items: the Data Comparison window's openers, reached through its hooks.
#include "script_comparison.h"

#include "compare/data_comparison_window.h"
#include "platform/ui/input.h"

// Checks that the Data Comparison window exists and is in the foreground, then passes the command
// code to the matching hook or window method; true means the code was recognised, even when its
// hook is unset and nothing opens.
bool OpenComparisonItemByScript(int32_t command) {
    CDataComparisonWindow* window = GetDataComparisonWindowObject();
    if (!window || !window->GetHWND() || GetForegroundWindow() != window->GetHWND()) return false;
    const ComparisonReportHooks& hooks = GetComparisonReportHooks();
    if (command >= 1900 && command <= 1911) {
        if (hooks.openReport) hooks.openReport(static_cast<int16_t>(command));
        return true;
    }
    switch (command) {
        case 14208: window->OpenHourlyComparisonReport(); return true;
        case 14211: if (hooks.openChartsWindow) hooks.openChartsWindow(); return true;
        case 23062: if (hooks.openPerformanceWindow) hooks.openPerformanceWindow(); return true;
        // These codes share one hook, which receives the code itself to tell them apart.
        case 13500: case 13501: case 14209: case 14212: case 14213: case 23024: case 24051:
            if (hooks.openReportFor) hooks.openReportFor(command);
            return true;
        default: return false;
    }
}
