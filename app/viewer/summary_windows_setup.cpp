// The window kinds of the Summary Report, Charts, Hourly Logins and Organizational Unit windows.
#include "viewer/summary_windows_setup.h"

#include "viewer/charts_window.h"
#include "viewer/hourly_logins_window.h"
#include "viewer/org_unit_window.h"
#include "viewer/report_kinds.h"
#include "viewer/summary_window.h"

// Registers how each of four report kinds makes its window, by filling one ReportKindOps per kind
// and passing it to SetReportKindOps. Summary and Charts also name a function that opens their
// view, OrgUnit names one that hands over its table, and HourlyLogins sets only the maker.
void InstallSummaryReportWindows() {
    ReportKindOps summary;
    summary.make = [] { return static_cast<CReportWindow*>(new CSummaryReportWindow()); };
    summary.openView = &OpenSummaryView;
    SetReportKindOps(ReportKind::Summary, summary);

    ReportKindOps charts;
    charts.make = [] { return static_cast<CReportWindow*>(new CChartsWindow()); };
    charts.openView = &OpenChartsView;
    SetReportKindOps(ReportKind::Charts, charts);

    ReportKindOps hourly;
    hourly.make = [] { return static_cast<CReportWindow*>(new CHourlyLoginsWindow()); };
    SetReportKindOps(ReportKind::HourlyLogins, hourly);

    ReportKindOps units;
    units.make = [] { return static_cast<CReportWindow*>(new COrgUnitWindow()); };
    units.takeTable = [](CReportWindow* window, TextTable&& table) {
        // A window of another class fails the cast and the table stays unmoved.
        if (auto* w = dynamic_cast<COrgUnitWindow*>(window)) w->TakeTable(std::move(table));
    };
    SetReportKindOps(ReportKind::OrgUnit, units);
}
