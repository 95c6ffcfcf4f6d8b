// qn-script's report windows: opening one by its command, the hover read-out.
#include "script_protocol.h"

#include "script_comparison.h"
#include "script_performance.h"
#include "script_pictures.h"
#include "script_viewers.h"

#include "viewer/report_windows.h"
#include "windows/timer_task.h"

// Reads the hover help's text while it shows, and offers a report command to four script openers
// in turn before the report windows' own dispatcher gets it.
std::string ShownHoverText() { return IsHoverHelpShowing() && gHoverHelp ? gHoverHelp->Text() : std::string(); }

void OpenReportByCommand(int32_t command) {
    // A true result ends the search, so the order decides.
    if (OpenPerformanceByScript(command)) return;
    if (OpenPictureByScript(command)) return;
    if (OpenComparisonItemByScript(command)) return;
    if (OpenViewerByScript(command)) return;
    CReportWindows::DispatchReportCommand(command);
}
