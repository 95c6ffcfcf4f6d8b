// The Performance window: the fourteen server performance counters' lowest (or average) and
// highest values of the chosen file or of all files, with the server's version and build; a
// counter opens its report window, the banner the Multi Performance chart.
#pragma once
#include <cstdint>
#include <string>

#include "viewer/report_window.h"

class CPerformanceWindow : public CReportWindow {
public:
    CPerformanceWindow();
    ~CPerformanceWindow() override;

    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    // Fills the chooser and shows the counter summary of the file; 0.
    int OpenView(const std::string& fileName) override;
    // The 28 value texts (and for one file its version and build) of the file or "All Files".
    void ShowCounterSummary(const std::string& fileName);
};

class CPerformanceForm : public CReportForm {
public:
    void Activate() override {}
    void MouseDown(int x, int y) override;
    void AdjustCursor(int x, int y) override;
    // The chooser's popup and text: the chosen file's summary.
    int BoxChanged(CBox* box) override;
    int16_t Highlighted() const { return highlighted_; }

private:
    void Highlight(CBox* box);
    int16_t highlighted_ = 0;
};

// The open Performance window; null when none is.
CPerformanceWindow* GetPerformanceWindow();
// The counter index of a counter icon (2010-2023) or label (2100-2113); -1 for any other id.
int PerformanceCounterOfBox(int16_t id);
// Makes the Performance, Performance Report and Multi Performance chart windows. Call once at
// start-up.
void InstallPerformanceWindows();
// The same and the Disk Use window.
void InstallPerformanceAndDiskUseWindows();
