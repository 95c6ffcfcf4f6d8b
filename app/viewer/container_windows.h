// The Conference, Folder and Document windows: the containers the statistics log names, with how
// often each was opened in one analysed file or in every file; a double click shows who opened a
// container in the Activity Detail window.
#pragma once
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "viewer/report_window.h"

class CMemDataSource;

class CContainerWindow : public CReportWindow {
public:
    // Kind 0 conference, 1 folder, 2 document.
    explicit CContainerWindow(int kind) : kind_(kind) {}
    ~CContainerWindow() override;
    CForm* NewForm() override;
    // The data sources of the window's panes, which the window keeps until it goes.
    void KeepSource(CMemDataSource* source) { sources_.push_back(source); }
    int OpenView(const std::string& fileName) override;
    void TakeTable(TextTable&& table) { table_ = std::move(table); }

    int Kind() const { return kind_; }
    bool AllFiles() const { return allFiles_; }
    const std::string& FileName() const { return fileName_; }
    CZwtPane* TablePane() const { return Pane(0); }
    // The member's opener for a file (a new window, never the old one brought forward).
    static int OpenKind(int kind, const std::string& fileName);

private:
    std::vector<CMemDataSource*> sources_;
    int kind_;
    TextTable table_;
    std::string fileName_;
    bool allFiles_ = false;
};

class CContainerForm : public CReportForm {
public:
    int BoxChanged(CBox* box) override;
};

class CContainerTablePane : public CReportTablePane {
public:
    void MouseDown(int h, int v) override;
    void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                   int32_t sourceColumn) override;
    // Opens the Activity Detail window for the row's container in the row's own file.
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;
};

void InstallContainerWindows();
