// The User Activity window: the users who logged in according to one analysed file or to every
// file, with each user's login time for Format 8 logs; a double click shows a user's login lines.
#pragma once
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "viewer/report_window.h"

class CMemDataSource;

class CUserActivityWindow : public CReportWindow {
public:
    ~CUserActivityWindow() override;
    CForm* NewForm() override;
    // The data sources of the window's panes, which the window keeps until it goes.
    void KeepSource(CMemDataSource* source) { sources_.push_back(source); }
    int OpenView(const std::string& fileName) override;
    void TakeTable(TextTable&& table) { table_ = std::move(table); }

    CZwtPane* TablePane() const { return Pane(0); }
    bool AllFiles() const { return allFiles_; }
    const std::string& FileName() const { return fileName_; }

private:
    std::vector<CMemDataSource*> sources_;
    TextTable table_;
    std::string fileName_;
    bool allFiles_ = false;
};

class CUserActivityForm : public CReportForm {};

class CUserActivityTablePane : public CReportTablePane {
public:
    void MouseDown(int h, int v) override;
    void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                   int32_t sourceColumn) override;
    // The row user's login lines of the row's file in a table window.
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;
};

void InstallUserActivityWindow();
