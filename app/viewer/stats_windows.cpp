// The start-up of the Live Stats, IP Address Activity and Speedtally windows.
#include "viewer/stats_windows.h"

#include "data/speedtally_report.h"
#include "viewer/ip_activity_window.h"
#include "viewer/live_stats_window.h"
#include "viewer/report_table_window.h"
#include "viewer/report_windows.h"
#include "viewer/speedtally_window.h"

void InstallStatsWindows() {
    InstallLiveStatsWindow();
    InstallIpActivityWindow();
    // The end of a Speedtally search shows its tables in table windows.
    SpeedtallyReportHooks hooks;
    hooks.showTable = [](const std::string& title, const std::string& text, int32_t layout, const std::string& file) {
        ShowReportTable(title.c_str(), text, layout, file.c_str());
    };
    hooks.showFileTable = [](const std::string& title, const std::string& text, int32_t layout,
                             const std::string& file) { ShowFileReportTable(title.c_str(), text, layout, file.c_str()); };
    hooks.showAllFilesLoginDetail = [](const std::string& user, int32_t mask, int32_t columns) {
        CReportWindows::ShowAllFilesLoginDetail(user, mask, columns);
    };
    SetSpeedtallyReportHooks(hooks);
    InstallSpeedtallyReport();
    // The window itself, its fills of the search's end and the main window's button.
    InstallSpeedtallyWindow();
}
