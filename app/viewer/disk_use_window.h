// The Disk Use window: the disk-use list of the analysis, every entry grouped by volume (tab
// " DiskUse "), and per volume (or for all volumes) a strip of volume buttons, the volume's totals
// and its largest users (tab " Volume Details ").
#pragma once
#include <cstdint>
#include <string>

#include "data/report_controller.h"
#include "viewer/report_window.h"

class CMemDataSource;

struct DiskUseVolumeTotals {
    int64_t spaceKb = 0;
    int64_t files = 0;
    int64_t users = 0;
};

class CDiskUseWindow : public CReportWindow {
public:
    CDiskUseWindow();
    ~CDiskUseWindow() override;

    CForm* NewForm() override;
    void Dispose() override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    // Builds the form and both panes; 0, or -1 when the main pane cannot be made.
    int OpenView(const std::string& fileName) override;

    // Every entry, volume by volume in name order ("%s\t%s\t%s\t%d\t%d\r", space in kilobytes),
    // cached under "DISKUSE" for the rest of the analysis.
    static std::string BuildDiskUseTable(const AnalysisDataSet& ds);
    // The entries with privileges of a volume or of "All Volume", space in bytes.
    static std::string BuildVolumeTable(const std::string& volume);
    // The "Top10List" largest entries of a volume or of "All Volume" ("admin" left out without
    // "AddAdmin"), and the totals of the volume.
    static std::string BuildTopUsersTable(const AnalysisDataSet& ds, const std::string& volume,
                                          DiskUseVolumeTotals* totals);
    // The details pane for the current volume (replacing the one there was).
    void CreateDetailsPane();
    bool SetCurrentVolume(const char* name);
    void ShowVolumeTotals(int64_t spaceKb, int64_t files, int64_t users);
    CZwtPane* MainPane() const { return Pane(0); }
    CZwtPane* DetailsPane() const { return Pane(1); }

private:
    void DropDetailsPane();
    // The panes' data sources, which the panes do not own: they go after the panes.
    CMemDataSource* mainSource_ = nullptr;
    CMemDataSource* detailsSource_ = nullptr;
};

class CDiskUseForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
    // Commands 249 and 250: the tab shown (5000 or 5001).
    void ShowTab(int16_t tab);
    void ShowVolumeList();
    void ScrollVolumeList();
    int FirstVolume() const { return first_; }
    int LastVolume() const { return last_; }

private:
    void TabChosen();
    int first_ = 0;
    int last_ = -1;
};

// The volume whose details are shown ("All Volume" for all; empty until a window first sets it).
const std::string& CurrentVolumeName();
// "%.2f GB" above one gigabyte, else "%.2f MB".
std::string DiskUseSpaceText(int64_t spaceKb);
CDiskUseWindow* GetDiskUseReportWindow();
void InstallDiskUseWindow();
