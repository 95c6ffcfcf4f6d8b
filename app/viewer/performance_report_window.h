// The Performance Report windows, one per counter (form 1010: the counter's 24-hour chart with its
// drill-down to the minutes of one hour, its hourly table and its samples), and the one Multi
// Performance chart window (form 1026: any counters together, each in its colour, whose choice
// survives a restart in the preferences store).
#pragma once
#include <cstdint>
#include <string>

#include "viewer/report_window.h"

class CMemDataSource;

constexpr int32_t kMultiChartKey = 99;
constexpr int kMultiSeries = 14;

class CPerformanceReportWindow : public CReportWindow {
public:
    CPerformanceReportWindow() = default;
    ~CPerformanceReportWindow() override;

    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;
    // Box 1001 gets the counter; the chooser, both panes and the 24-hour chart follow.
    void ShowCounter(int32_t counter);
    int32_t Key();
    // While an opening fills the window its charts are only marked for drawing: the window's
    // first paint, after the filling, draws them with everything else.
    bool Filling() const { return filling_; }
    void SetFilling(bool filling) { filling_ = filling; }

private:
    bool filling_ = false;
    // The panes' data sources, which the panes do not own: they go after the panes.
    CMemDataSource* detailSource_ = nullptr;
    CMemDataSource* hourlySource_ = nullptr;
};

class CPerformanceReportForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
    int BoxChanged(CBox* box) override;

    // The hour slot of a chart picture under a form point: -1 outside the plot (SlotAtPoint also
    // checks y).
    int HourAtPoint(int16_t picture, int x, int slots);
    int SlotAtPoint(int x, int y, int16_t picture, int slots);
    // Enables the chart's previous and next arrows for an hour (-1 both off; others no change).
    void UpdateHourArrows(int32_t hour, bool multi);
    // The multi chart's whole day with the form's series and colours.
    void RedrawMultiChart();
    // The 14 check flags and colours of the multi chart, in series order.
    void ReadSeries(int32_t* enabled, uint32_t* colours);
    void ShowHour(int32_t hour);

private:
    CPerformanceReportWindow* ReportWindow();
    void TabChosen();
};

// The settings record of the multi chart: 14 check flags, 14 colours, one int not read.
struct MultiChartSettings {
    int32_t values[29];
};
static_assert(sizeof(MultiChartSettings) == 116);
// The template's series: the first six checked, the default colours.
MultiChartSettings DefaultMultiChartSettings();
// The check box and colour field of series s.
int16_t MultiSeriesCheckBox(int s);
int16_t MultiSeriesColourBox(int s);
// Puts the saved record (resource 'QNpf' 0 of the preferences store, 116 bytes; any other length
// is ignored) into the form; false when there is none.
bool LoadMultiChartSettings(CForm* form);
// Reads the form into the record and replaces 'QNpf' 0 of the preferences store with it.
bool SaveMultiChartSettings(CForm* form);

int OpenPerformanceCounterReport(int32_t counter);
int OpenMultiPerformanceChart();
// The open window of a key (0-13, 99); null when none.
CPerformanceReportWindow* GetPerformanceReportWindow(int32_t key);
// The report window made last, while it is open.
CPerformanceReportWindow* CurrentPerformanceReportWindow();
// The hourly table pane of a counter report in the place of box 1005, filled and hidden.
bool SetupPerformanceHourlyPane(CZwtPane* pane, CMemDataSource* source, CFormWind* window, int32_t counter);
void InstallPerformanceReportWindows();
