// The comparison report window: one window class that shows, for the two sides of a period
// comparison, the "Data Report" of a protocol (form 1134), the performance values (1135), the
// two-series charts (1020), the side-by-side lists (1013) and the hourly tables (1008). What all
// its forms share lives here: the panes the form keeps, the current-window global, the way a
// table pane is set up, the commands and the tab switching.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "runtime/memhandle.h"
#include "viewer/report_window.h"

class CBox;
class CChart;
class CComparisonReportForm;
class CKeyedTable;
class CMemDataSource;
struct AnalysisDataSet;
struct ComparisonProtocolRow;

constexpr int32_t kDataReportForm = 1134;
constexpr int32_t kPerformanceComparisonForm = 1135;
constexpr int32_t kComparisonChartsForm = 1020;
constexpr int32_t kComparisonWindowFlags = 758;
constexpr int32_t kComparisonToolBar = 11111;
// The nine table panes of the hourly form.
constexpr int kHourlyTablePanes = 9;

// The current comparison report window: the newest one opened; null when none is open. The Data
// Comparison window's openers work on it.
class CComparisonReportWindow;
CComparisonReportWindow* GetCurrentComparisonReportWindow();
void SetCurrentComparisonReportWindow(CComparisonReportWindow* window);
// Runs as a window is disposed of (the address look-up clears its flag there).
void SetComparisonWindowDisposeHook(void (*hook)(CComparisonReportWindow* window));

// The comparison field table (keyed by server statistic id, records of the eleven values of a
// row), loaded again by every new window.
CKeyedTable& ComparisonFieldKeyedTable();

// One column of a comparison table pane, after the group column.
struct ComparisonColumn {
    int32_t sourceColumn = 0;
    int32_t width = 0;
    std::string title;
    int16_t justification = 8;
    int16_t format = 0;
};

// Sets up a table pane of a comparison form: `pane` (a new TablePane when null) over `source` in
// the bounds of host box `hostId` (an empty rectangle when the form has none), table attributes
// `attrs`, indent column 1, the group column (source column -3, width 12) and `columns`; `text`
// loaded with the tab separator (an empty table when null) and kept by the source, so a large
// table is not copied (pass it with std::move); no grouping, re-sorted, scroll bars adjusted;
// shown when `shownFirst`, else hidden. Null when the pane cannot be made.
CZwtPane* SetupComparisonTablePane(CForm* form, int16_t hostId, CMemDataSource* source,
                                   const std::vector<ComparisonColumn>& columns, TextTable text,
                                   bool shownFirst, CZwtPane* pane = nullptr, int32_t attrs = 11);

// Puts a chart into picture box `boxId` of `form` (nothing when the form has no such box) and
// frees `png`. The box is only marked for drawing: the window's next paint shows the picture, so a
// form filling several boxes paints once, and a box on a hidden tab is not drawn at all. The box
// takes the pixels of the chart's image; a chart drawn with pngLater set makes its PNG only when
// the box's bytes are asked for.
void PutChartPicture(CForm* form, int16_t boxId, MemHandle png, const std::shared_ptr<CChart>& chart);

class CComparisonReportWindow : public CSourceOwningWindow {
public:
    CComparisonReportWindow();
    ~CComparisonReportWindow() override;

    CForm* NewForm() override;
    // Clears the current-window global when it names this window.
    void Dispose() override;
    // 7108, 7110, 276, 4 and 1.
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    CComparisonReportForm* ComparisonForm() const;
    // A data source that the window disposes of after its panes.
    using CSourceOwningWindow::NewSource;

    // ---- "Data Report" (form 1134) for a comparison code 1900-1911; 0, or 1 without a form.
    using CReportWindow::OpenView;
    int OpenView(int32_t code);
    int ShowUserIdComparison(int32_t code);
    int ShowLoginTables(int32_t code);
    int ShowHourlyActivity(int32_t code);
    int ShowHourlyActivityChart(const int32_t* left, const int32_t* right, int32_t protocolIndex);
    // The "Frequent Users" tab in its short form: the same saved tables of both sides in hosts 3500
    // and 1001, with the user ids alone (one column, width 130); the panes wait hidden for their
    // tab. 1, or 1 without a form.
    int ShowLoginDurationTable(int32_t code);
    // A "Frequent Users" pane in host `hostId` from resource `tag` id `fileIndex` (-1: the table
    // of all files) of the saved file at `path` (read-only); a missing, moved or damaged file gives
    // an empty pane. `columns` empty: the three columns "UserID", "Number of Logins", "Duration".
    CZwtPane* FillSavedTablePane(int16_t hostId, const std::string& path, FourCC tag,
                                 std::vector<ComparisonColumn> columns = {}, bool shown = true,
                                 int16_t fileIndex = 0);

    // ---- "Performance  Comparison" (form 1135): the sides' file choices or values.
    int FillPerformanceFileChoices();

    // ---- "Charts" (form 1020): each draws into this window's own picture box; 1.
    int DrawAllLoginsHourlyChart();
    int DrawAllLoginsWeekdayChart();
    int DrawAllLoginsMonthChart();
    int DrawProtocolWeekdayChart(int32_t chartCode);
    int DrawProtocolMonthChart(int32_t chartCode);
    int DrawProtocolHourlyChart(const int32_t* left, const int32_t* right, int32_t chartCode);
    // Chart commands 102-114; false for another command.
    bool DoChartCommand(int32_t command);
    void HideEmptyChartButtons();

    // ---- A side-by-side list (form 1013) for a list code, and the hourly, weekday and month
    // tables of both sides (form 1008); 0, or the result of the last table load.
    int OpenComparisonList(int32_t code);
    int ShowHourlyLoginTables();
    // Titles the tabs of `group`: the left and right sides' file names, "Differences".
    void SetSideTabTitles(int16_t group, int16_t leftTab, int16_t rightTab, int16_t differenceTab);

    // ---- What the list and hourly forms keep in the window. Make their data sources with
    // NewSource(), so that the window disposes of them after its panes.
    CMemDataSource* ListSource() const { return listSource_; }
    void SetListSource(CMemDataSource* source) { listSource_ = source; }
    CZwtPane* HourlyTablePane(int i) const;
    void SetHourlyTablePane(int i, CZwtPane* pane);

private:
    CMemDataSource* listSource_ = nullptr;
    CZwtPane* hourlyPanes_[kHourlyTablePanes] = {};
};

// The tabs of a tab group of a comparison form and the panes each shows: a click on the group
// showing tab `tab` shows the panes `show` gives (every other pane of the form hidden).
using ComparisonTabPanes = std::vector<CZwtPane*> (*)(CComparisonReportForm* form, int32_t tab);
// Registers the panes of a tab group (1011 of form 1134 is registered here; the hourly form's groups
// by its own part). A group answers with the panes of its current tab; an empty answer with
// `handled` false leaves the panes as they are.
void RegisterComparisonTabGroup(int16_t groupId, ComparisonTabPanes panes);

class CComparisonReportForm : public CForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    // The performance form's file choices show the chosen file's values.
    int BoxChanged(CBox* box) override;

    CZwtPane* LoginUserIdPane() const { return loginUserIdPane_; }
    void SetLoginUserIdPane(CZwtPane* pane) { loginUserIdPane_ = pane; }
    CZwtPane* HourlyActivityPane() const { return hourlyActivityPane_; }
    void SetHourlyActivityPane(CZwtPane* pane) { hourlyActivityPane_ = pane; }
    CZwtPane* LeftFrequentPane() const { return leftFrequentPane_; }
    void SetLeftFrequentPane(CZwtPane* pane) { leftFrequentPane_ = pane; }
    CZwtPane* RightFrequentPane() const { return rightFrequentPane_; }
    void SetRightFrequentPane(CZwtPane* pane) { rightFrequentPane_ = pane; }
    CZwtPane* ListPane() const { return listPane_; }
    void SetListPane(CZwtPane* pane) { listPane_ = pane; }
    CZwtPane* HourlyTablePane(int i) const;
    void SetHourlyTablePane(int i, CZwtPane* pane);
    // Every pane the form keeps, in member order (null slots left out).
    std::vector<CZwtPane*> Panes() const;
    // Shows `shown` and hides every other pane of the form.
    void ShowOnlyPanes(const std::vector<CZwtPane*>& shown);
    // Shows the panes of the current tab of a registered tab group, hiding the others.
    void ShowTabPanes(int16_t groupId);

private:
    CZwtPane* loginUserIdPane_ = nullptr;
    CZwtPane* hourlyActivityPane_ = nullptr;
    CZwtPane* leftFrequentPane_ = nullptr;
    CZwtPane* rightFrequentPane_ = nullptr;
    CZwtPane* listPane_ = nullptr;
    CZwtPane* hourlyTablePanes_[kHourlyTablePanes] = {};
};

// ---- Openers: each makes a new window and makes it the current one.
// "Data Report" for a comparison code (1900-1911); the window, or null.
CComparisonReportWindow* OpenComparisonDataReport(int32_t code);
// Form 1135; 1.
int OpenPerformanceComparisonWindow();
// Form 1020 with the three all-logins charts; 1.
int OpenComparisonChartsWindow();

// The performance form's values: a side's ("All Files" or one analysed file's name), kept for the
// differences (right minus left), which the second call writes.
void ShowSidePerformanceValues(CFormWind* window, bool left, const std::string& name);
void ShowPerformanceDifferences(CFormWind* window);
// A change of the performance form's file choice `box` (2550 left, 2551 right): that side's values
// for the chosen file, and the differences again; false for another box.
bool ShowChosenPerformanceValues(CFormWind* window, CBox* box);

// ---- Text builders (also in the table tool)
// The protocol flag of a comparison code (0 for another code).
uint32_t ComparisonProtocolFlag(int32_t code);
// The row of a comparison code; false when there is none.
bool ComparisonCodeRow(int32_t code, ComparisonProtocolRow* row);
// The ids of the side's users with a login of the side's file `fileIndex` (-1: every file) whose
// flags hold every bit of `protocolFlag`, each once, in user-index order; false when none.
bool CollectProtocolLoginUsers(const AnalysisDataSet& side, std::vector<std::string>* out, int32_t fileIndex,
                               uint32_t protocolFlag);
// The "Login UserID" table of a code: both sides' users, each once per side, of the side's one file
// or, for a side of several files, of all of them.
std::string BuildLoginUserIdText(const AnalysisDataSet& left, const AnalysisDataSet& right, int32_t code);
// The 24 hours of a protocol per side, counts and percentage base from one record: the side's
// run-wide hours when its name is "All Files", else the first file analysis named as the side is
// (compared without case). Rows "hh:hh\tcount\tpct %\tcount\tpct %\r".
std::string BuildHourlyActivityText(const AnalysisDataSet& left, const std::string& leftName,
                                    const AnalysisDataSet& right, const std::string& rightName,
                                    int32_t protocolIndex, int32_t leftCounts[24], int32_t rightCounts[24]);
// The series of the comparison charts of one side: chart code 20 is every protocol.
void ComparisonHourlySeries(const AnalysisDataSet& side, int32_t chartCode, int32_t out[24]);
void ComparisonWeekdaySeries(const AnalysisDataSet& side, int32_t chartCode, int32_t out[7]);
void ComparisonMonthSeries(const AnalysisDataSet& side, int32_t chartCode, int32_t out[12]);

// Fills the Data Comparison window's report openers (rows' detail icons, Charts, Performance).
// Call once at start-up, before other parts chain their own openers to these.
void InstallComparisonReportWindows();
