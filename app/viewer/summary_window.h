// The Summary Report window: the logins per access method of the chosen file with a bar each, the
// total, the same numbers as a chart, and the navigation column whose entries open the other
// report windows and the HTML report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/report_window.h"
#include "viewer/report_kinds.h"

class CDuplicationList;

// The access methods in the order of their rows (method index 1-12, the count order).
constexpr int kSummaryMethods = 12;
extern const char* const kSummaryMethodNames[kSummaryMethods];

// The rows a refill shows: the methods with a positive count, in method order, and the total.
struct SummaryRows {
    std::vector<std::string> names;
    std::vector<int32_t> counts;
    std::vector<int32_t> methods;  // 1-12
    int32_t total = 0;
};
// The rows of a file ("All Files": the run's counts); reads settings, never writes them.
SummaryRows ComputeSummaryRows(const std::string& fileName);

class CSummaryReportWindow : public CReportWindow {
public:
    CSummaryReportWindow();
    CForm* NewForm() override;
    // The file chooser follows the window: it is read at every menu update.
    void UpdateMenus() override;
};

class CSummaryReportForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
    // A new choice of file refills the window at once.
    int BoxChanged(CBox* box) override;
    // "View Chart" and "Show Legend" refill the window when the focus leaves them.
    void SetFocusBox(CBox* box, int kind) override;
    int PostDefaultCommand() override;

    // Rows, total, chart and navigation for the chosen file.
    void Refill();
};

// Adds a row to list 1010 at `position`: name, bar (maximum `total`, value `count`), count text
// and method index. 1, or 0 when the list is missing.
int AddSummaryRow(CForm* form, int32_t position, const std::string& name, int32_t total, int32_t count,
                  int32_t method);
// The rows with a count into list 1010 (count, name, bar of the total, picture), the total's gauge
// 1109 and its text 1077.
void ShowProtocolTotals(CForm* form, const SummaryRows& rows);
// The summary window's chart of the rows: labels and counts, "Hits", and the chart settings of
// boxes 1500 and 1029; drawn for the first 1, 2, ... n values, the last drawing kept in box 1009.
void ShowSummaryChart(CFormWind* window, const SummaryRows& rows);
// The run's totals into an open Summary Report window (after a run, after a load, on opening).
void ShowSummaryRunTotals();

// Shows the chooser the fill enabled (popup 4444, or text 3333 with one file) and hides the other.
void ShowChosenChooser(CForm* form);

// The opener's own steps of the summary window.
int OpenSummaryView(CReportWindow* window, const ReportOpenArgs& args);
