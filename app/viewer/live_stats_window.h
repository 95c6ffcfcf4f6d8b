// The Live Stats window: follows a statistics file the server is still writing, with the login
// counts and gauges per access method, the server's counters, the statistics-control event counts,
// and the hourly table and chart of a chosen method; Continue, Pause and Stop drive the run.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "viewer/report_window.h"

class CMemDataSource;
class CTextFile;
class CZwtPane;

// The method table: each row's Summary icon and label, its method code (20 all methods) and its
// Hourly and Chart buttons.
struct LiveMethodRow {
    int16_t icon;
    int16_t label;
    int32_t code;
    int16_t tableButton;
    int16_t chartButton;
};
// The code of the row in which any of the four ids is `id`; 0 when none is.
int32_t LiveMethodCodeOf(int16_t id);

class CLiveStatsForm;

class CLiveStatsWindow : public CReportWindow {
public:
    CLiveStatsWindow();
    ~CLiveStatsWindow() override;

    CForm* NewForm() override;
    void Dispose() override;
    // Vazozaza, Setting, Close and Exit, then the window's own items.
    void UpdateMenus() override;
    // 0 maximise, 1 minimise, 2 restore, 3 fit to the content; another code is only logged.
    void Zoom(int code) override;

    CLiveStatsForm* LiveForm() const;
    CZwtPane* HourlyPane() const { return hourlyPane_; }
    CMemDataSource* HourlySource() const { return hourlySource_; }
    // Made by the form when the hourly pane is first needed.
    void SetHourlyPane(CZwtPane* pane) { hourlyPane_ = pane; }

private:
    CZwtPane* hourlyPane_ = nullptr;
    CMemDataSource* hourlySource_ = nullptr;
};

class CLiveStatsForm : public CReportForm {
public:
    CLiveStatsForm();
    ~CLiveStatsForm() override;

    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;

    // The hourly rows of a method code; with `load` they are shown in the hourly pane.
    std::string BuildHourlyTable(int32_t code, bool load);
    // The hourly pane, once, in the place of box 1011.
    void CreateHourlyPane();
    // 1 continue, 2 pause, 3 stop (asks first).
    void SetProcessingMode(int mode);

    int ProcessingMode() const { return processingMode_; }
    bool HasHourlyPane() const { return paneMade_; }
    int32_t LastChartCode() const { return lastChartCode_; }

    // The progress details group that "Details >>" shows.
    CBox* DetailsGroup();

private:
    CLiveStatsWindow* LiveWindow();
    void Browse();
    void RefreshCurrentTab();
    void TabChosen();
    void ShowButtons(bool cont, bool pause, bool stop);
    // A text in the window's status bar.
    void ShowStatus(const std::string& text);

    std::unique_ptr<CTextFile> file_;
    bool paneMade_ = false;
    int processingMode_ = 0;
    int32_t lastChartCode_ = 0;
};

// The open Live Stats window; null when none is.
CLiveStatsWindow* GetLiveStatsWindow();
// The chart of a method's hourly logins (400 by 300, no legend) in picture 1012; false without
// the window.
bool DrawLiveStatsChart(int32_t code);
// The 24 hourly logins of a method code the chart draws: for all methods the hour-by-hour sum of
// the twelve methods, for a code that names no method 24 zeros.
void LiveHourlyCounts(int32_t code, int32_t* counts);
// That chart's picture as DrawLiveStatsChart puts it into its box (0 when it cannot be drawn).
MemHandle DrawLiveStatsChartPicture(int32_t code);
// How many charts DrawLiveStatsChart has drawn since start-up.
int LiveStatsChartsDrawn();
// The "Opening Live Stats clears the current analysis. Continue?" question when an analysis is
// loaded; true when the window may open.
bool ConfirmLiveStatsOverAnalysis();
// Makes the Live Stats kind, its fills and the main window's Live Stats button. Call once at
// start-up, after the data layer's hooks.
void InstallLiveStatsWindow();
