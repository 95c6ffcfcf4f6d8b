// The comparison lists (form 1013) and the hourly tables (form 1008) opened from the Data
// Comparison window: their openers and the hooks that lead there.
#pragma once
#include <cstdint>

class CComparisonReportWindow;

// A new current comparison report window with the list of a list code, titled
// "Data Comparison - NAME"; the window (null when it could not be made).
CComparisonReportWindow* OpenComparisonListWindow(int32_t code);
// A new current comparison report window with the hourly tables.
CComparisonReportWindow* OpenHourlyComparisonWindow();
// Which of form 1008's nine panes each tab of its groups 1001, 1002 and 1006 shows.
void RegisterHourlyTableTabs();
// Chains the list codes and the Hourly Logins item to these openers (other codes keep the opener
// installed before), registers form 1008's tab groups and clears the look-up flag as a comparison
// report window goes. Call once at start-up, after the report windows' own install.
void InstallComparisonListWindows();
