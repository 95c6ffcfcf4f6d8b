// qn-script's Performance entry: opens the Performance window as the Summary window's entry does.
#include "script_performance.h"

#include "viewer/report_windows.h"

bool OpenPerformanceByScript(int32_t command) {
    if (command != 11210) return false;
    CReportWindows::OpenPerformanceReport(CReportWindows::SelectedFile());
    return true;
}
