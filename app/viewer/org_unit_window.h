// The Organizational Unit window: which users logged in under which unit, for one analysed file
// with the unit column or for "All Files", and the drill-downs of its rows.
#pragma once
#include <string>

#include "data/data_set.h"
#include "data/report_controller.h"
#include "viewer/report_window.h"

class COrgUnitWindow : public CSourceOwningWindow {
public:
    CForm* NewForm() override;
    int OpenView(const std::string& fileName) override;
    // The table the opener hands over before the view opens.
    void TakeTable(TextTable&& table) { table_ = std::move(table); }

    // Rows "unit\tuser\r" of one file, or "file\tunit\tuser\r" of every file, each unit and user
    // once, sorted as whole texts. The "All Files" table is built once per run and kept under "OU".
    static TextTable BuildOrgUnitTable(const AnalysisDataSet& ds, const std::string& fileName);
    // The chooser's files: the statistics files with the unit column, by name.
    static std::vector<std::string> OrgUnitFiles(const AnalysisDataSet& ds);

private:
    TextTable table_;
};

class COrgUnitForm : public CReportForm {
public:
    int BoxChanged(CBox* box) override;
};

// The table pane: a double click shows a unit's log lines (the unit cell of a one-file row) or a
// user's login sessions in a table window.
class COrgUnitTablePane : public CReportTablePane {
public:
    void MouseDown(int h, int v) override;
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;
};
