// The Hourly Logins window: the twelve access methods side by side, by hour of the day, by day of
// the week and by month, for one analysed file or for "All Files". Its three tables read no window
// state, so the table tool prints them too.
#pragma once
#include <string>

#include "data/data_set.h"
#include "data/report_controller.h"
#include "viewer/report_window.h"

class CMemDataSource;

// The weekly and monthly panes: grouped rows from the start.
class CHourlyLoginsTablePane : public CReportTablePane {};

class CHourlyLoginsWindow : public CSourceOwningWindow {
public:
    CForm* NewForm() override;
    int OpenView(const std::string& fileName) override;
    int OpenWeeklyPane(const std::string& fileName);
    int OpenMonthlyPane(const std::string& fileName);

    // Rows "HH:00 - HH:59", "Sunday" ... "Saturday", "January" ... "December", then one cell per
    // method (empty below 1); "\t" between cells, "\r" after each row.
    static TextTable BuildHourlyLoginsTable(const AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildWeeklyLoginsTable(const AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildMonthlyLoginsTable(const AnalysisDataSet& ds, const std::string& fileName);
    // "All Files" first, then each analysed file with logins of any method.
    static std::vector<std::string> ChooserFiles(const AnalysisDataSet& ds);

    CZwtPane* HourlyPane() const { return Pane(0); }
    CZwtPane* WeeklyPane() const { return Pane(1); }
    CZwtPane* MonthlyPane() const { return Pane(2); }
};

class CHourlyLoginsForm : public CReportForm {
public:
    void MouseDown(int x, int y) override;
};

// Shows and hides the three panes for the current tab of group 1001.
void ShowHourlyLoginsTab(CHourlyLoginsWindow* window);
