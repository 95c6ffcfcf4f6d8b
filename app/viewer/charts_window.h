// The Charts window: the run's logins by hour, weekday and month, for all access methods or for the
// one whose button was pressed. It covers the whole run whatever file is chosen elsewhere.
#pragma once
#include <array>
#include <cstdint>

#include "data/data_set.h"
#include "viewer/report_kinds.h"
#include "viewer/report_window.h"

// One chart button: its box, command, the method's service code, its count slot in the run's
// counts, hour block, file block and file count slot, and its filter marker (0 for none).
struct ChartsButton {
    int16_t box;
    int32_t command;
    int32_t service;
    int countIndex;
    int hourBlock;
    int fileBlock;
    int fileSlot;
    int16_t marker;
    int filterColumn;
};
// The method buttons (the "All Logins" button, 1000 with command 112, is not among them).
const ChartsButton* ChartsButtonOfCommand(int32_t command);

// A method's counts over the run: 24 hours, 7 weekdays (Sunday first), 12 months.
std::array<int32_t, 24> MethodHourlyLogins(const AnalysisDataSet& ds, const ChartsButton& method);
std::array<int32_t, 7> MethodWeekdayLogins(const AnalysisDataSet& ds, const ChartsButton& method);
std::array<int32_t, 12> MethodMonthLogins(const AnalysisDataSet& ds, const ChartsButton& method);

class CChartsWindow : public CReportWindow {
public:
    CForm* NewForm() override;
};

class CChartsForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    void AdjustCursor(int, int) override {}

    int DrawDailyChart(const int32_t* hours, int32_t service);
    int DrawWeeklyChart(int32_t service);
    int DrawMonthlyChart(int32_t service);
};

// The three all-methods charts into the open Charts window (false when a picture box is missing).
bool ShowChartsHourlyChart();
bool ShowChartsWeekdayChart();
bool ShowChartsMonthlyChart();
// The same three, as the report controller draws them on opening and for command 112.
void BuildLoginChartSeries();
void BuildFileChartSeries();
void BuildProtocolChartSeries();

// The opener's own steps: the buttons of methods without logins hidden, the filter markers, the
// three all-methods charts.
int OpenChartsView(CReportWindow* window, const ReportOpenArgs& args);
