// The start-up of the Live Stats, IP Address Activity and Speedtally windows.
#include "viewer/stats_windows.h"

#include "viewer/ip_activity_window.h"
#include "viewer/live_stats_window.h"

void InstallStatsWindows() {
    InstallLiveStatsWindow();
    InstallIpActivityWindow();
}
