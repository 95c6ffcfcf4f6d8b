// The Statistics Control window: how often each statistics-log event occurred in one analysed file
// (form 1029, with a button per event) or in every file (form 1013), leading to the event's
// Activity Detail window or to its log lines in a table window.
#pragma once
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "viewer/report_window.h"

class CMemDataSource;

class CStatControlWindow : public CReportWindow {
public:
    ~CStatControlWindow() override;
    CForm* NewForm() override;
    // The data sources of the window's panes, which the window keeps until it goes.
    void KeepSource(CMemDataSource* source) { sources_.push_back(source); }
    int OpenView(const std::string& fileName) override;
    // The table the opener hands over before the view opens.
    void TakeTable(TextTable&& table) { table_ = std::move(table); }

    CZwtPane* TablePane() const { return Pane(0); }
    bool AllFiles() const { return allFiles_; }
    // The data-source row of the latest clicked cell (-1 before any click).
    int32_t NotifiedRow() const { return notifiedRow_; }
    void SetNotifiedRow(int32_t row) { notifiedRow_ = row; }
    // The event name and the file of a data-source row ("" when none).
    std::string EventOfRow(int32_t row) const;
    std::string FileOfRow(int32_t row) const;
    // Opens the Activity Detail window of the latest notified row's event; nothing without one.
    void OpenNotifiedEvent();

private:
    std::vector<CMemDataSource*> sources_;
    TextTable table_;
    std::string fileName_;
    bool allFiles_ = false;
    int32_t notifiedRow_ = -1;
};

class CStatControlForm : public CReportForm {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int x, int y) override;
};

class CStatControlTablePane : public CReportTablePane {
public:
    int DoCommand(int32_t command) override;
    void MouseDown(int h, int v) override;
    void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                   int32_t sourceColumn) override;
    // The row's event lines in a table window.
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;
};

// The event buttons of form 1029 for one file: tab captions of group 1031, icons 2010 + i valued
// with the event's activity code, captions 2100 + i with its name; unused buttons hidden.
void ShowControlActionButtons(CFormWind* window, const ControlActionButtons& buttons);

void InstallStatControlWindow();
