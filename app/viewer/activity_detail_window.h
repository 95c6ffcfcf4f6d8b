// The Activity Detail window: who caused one statistics-log event (or opened one conference,
// folder or document) in one analysed file or in every file, how the events spread over the 24
// hours as a table and a chart, and on request the event's own log lines in a table window.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "output/chart.h"
#include "viewer/report_window.h"

class CMemDataSource;

class CActivityDetailWindow : public CReportWindow {
public:
    ~CActivityDetailWindow() override;
    CForm* NewForm() override;
    // The data sources of the window's panes, which the window keeps until it goes.
    void KeepSource(CMemDataSource* source) { sources_.push_back(source); }
    // The window for one event (by activity code) of a file or of "All Files"; 0 when built, 1
    // when there was nothing to show (the no-data box was shown).
    int OpenEventView(const std::string& fileName, int32_t activityCode);
    // The window for one container of one file: its openers by count (largest first) and hours.
    int OpenObjectView(const std::string& fileName, const std::string& objectName, int kind,
                       const std::map<int32_t, int32_t>& userCounts, const int32_t* hours);

    // The hourly table pane from the window's hour counts: columns 212 wide (event mode) or 180
    // (object mode).
    void BuildHourlyTable(int width);
    // Draws the chart of the hour counts into picture box 1001 with the form's scale and legend.
    void DrawChart();
    // The chart's series: the hours' labels and the counts drawn over them.
    static void ChartSeries(const std::array<int32_t, 24>& hours, ChartLabels* labels, ChartValues* values);
    // The chart of an event's (or container's) hour counts as DrawChart draws it into a box of
    // width x height, with the scale (1: counts) and legend controls' values: its last frame's PNG.
    static MemHandle DrawChartPicture(const std::string& name, const std::array<int32_t, 24>& hours, int32_t scale,
                                      int32_t legend, int width, int height);
    // "Detail": the event's (or the container's) log lines in a table window.
    void ShowDetailLines();
    // The chooser's choice: the same event (or container) for the chosen file.
    void Reopen(const std::string& fileName);

    CZwtPane* ItemPane() const { return Pane(0); }
    CZwtPane* HourlyPane() const { return Pane(1); }
    int32_t ActivityCode() const { return code_; }
    const std::string& ActivityName() const { return name_; }
    const std::string& FileName() const { return file_; }
    int ObjectKind() const { return kind_; }
    const std::array<int32_t, 24>& Hours() const { return hours_; }

private:
    std::vector<CMemDataSource*> sources_;
    // The form, the item pane over box 1100 and its rows; false when the form cannot be made.
    bool MakeForm(const std::string& rows, int32_t attrs);

    int32_t code_ = 0;
    std::string name_;
    std::string file_;
    int kind_ = -1;
    std::array<int32_t, 24> hours_{};
};

class CActivityDetailForm : public CReportForm {
public:
    void MouseDown(int x, int y) override;
    // Over an enabled box 2000 + h (h an hour 0 to 23): the hour's count as hover help,
    // "09:10 - 3 Hits". Form 1028 has no such boxes; a form that adds them gets the read-out.
    void AdjustCursor(int x, int y) override;
    int BoxChanged(CBox* box) override;
};

// Both tables of the window: a click is kept for "Open Selected"; double clicks open nothing.
class CActivityDetailTablePane : public CReportTablePane {
public:
    int DoCommand(int32_t command) override;
    void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                   int32_t sourceColumn) override;
    int32_t DblClick(int, int, int32_t, int32_t, int32_t, int32_t) override { return 0; }
};

// The opens a container window counted, handed to the object view the opener makes next.
void SetPendingObjectCounts(const std::map<int32_t, int32_t>& userCounts);

// The Activity Detail window's kinds (event and object mode) for the openers.
void InstallActivityDetailWindow();
