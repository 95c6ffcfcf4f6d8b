// What every report window is made of: the window, form and table-pane bases, the generic table
// pane (class 298), the iterator over the analysed files' records and the sort predicates the
// report tables share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis_records.h"
#include "fields/zwt_pane.h"
#include "windows/form.h"
#include "windows/form_wind.h"

class CMemDataSource;
class CReportForm;

constexpr int32_t kTablePaneClassId = 298;
// The most table panes one report window holds.
constexpr int kReportPaneSlots = 4;
// The chart periods a form draws (0 before the first chart).
constexpr int32_t kPeriodHourly = 6000;
constexpr int32_t kPeriodWeekday = 6001;
constexpr int32_t kPeriodMonthly = 6002;

// Where report forms and table panes send the commands they do not handle themselves (the report
// controller's dispatcher, installed at start-up); answers whether it took the command.
using ReportCommandRoute = bool (*)(CCommandHandler* from, int32_t command);
void SetReportCommandRoute(ReportCommandRoute route);
bool RouteReportCommand(CCommandHandler* from, int32_t command);

// A report window: one form built from the kind's template and up to four table panes, which the
// window made and so deletes. `globalSlot` is the kind's "the window" pointer, cleared on dispose.
class CReportWindow : public CFormWind {
public:
    explicit CReportWindow(CReportWindow** globalSlot = nullptr);
    ~CReportWindow() override;

    CForm* NewForm() override;
    void Dispose() override;
    // Registers the window (a new analysis closes it), sorts and shows its table pane, then shows
    // the window in front.
    void ShowWithTable(CZwtPane* pane);
    // A report window's menus are the report menus: the reports it may open, Close and Exit.
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    // Builds the window for a file ("All Files": the merged data); 0 on success.
    virtual int OpenView(const std::string& fileName);

    // The panes the window made (slot 0-3), and the form's own record of the one shown per role.
    CZwtPane* Pane(int slot) const;
    void SetPane(int slot, CZwtPane* pane);
    CReportForm* ReportForm() const;
    CReportWindow** GlobalSlot() const { return globalSlot_; }

protected:
    CZwtPane* panes_[kReportPaneSlots] = {nullptr, nullptr, nullptr, nullptr};
    CReportWindow** globalSlot_ = nullptr;
};

// A window that owns the data sources of its panes.
class CSourceOwningWindow : public CReportWindow {
public:
    void Dispose() override;
    CMemDataSource* NewSource();

protected:
    std::vector<CMemDataSource*> sources_;
};

// The form of a report window: command 101 hides the window (it stays, and its pointer with it);
// the panes it shows per role and the period of its chart.
class CReportForm : public CForm {
public:
    int DoCommand(int32_t command) override;
    // A report form taking the keyboard focus makes its chosen file the current one.
    void FocusGained() override;
    // A choice in the file chooser rebuilds the window for the chosen file.
    int BoxChanged(CBox* box) override;

    CZwtPane* RolePane(int role) const;
    void SetRolePane(int role, CZwtPane* pane);
    int32_t ChartPeriod() const { return chartPeriod_; }
    void SetChartPeriod(int32_t period) { chartPeriod_ = period; }

private:
    CZwtPane* rolePanes_[kReportPaneSlots] = {nullptr, nullptr, nullptr, nullptr};
    int32_t chartPeriod_ = 0;
};

// A report's own table pane: grouped rows from the start, and the "Open Selected" command, which
// double-clicks every selected row from the bottom up.
class CReportTablePane : public CZwtPane {
public:
    CReportTablePane();
    int DoCommand(int32_t command) override;
    // The display row the "Open Selected" loop is visiting and that row's data-source row id.
    int32_t VisitRow() const { return visitRow_; }
    int32_t VisitRowId() const { return visitRowId_; }

private:
    int32_t visitRow_ = 0;
    int32_t visitRowId_ = 0;
};

// The program's generic table pane (class 298): the table pane's properties and behaviour.
class TablePane : public CZwtPane {
public:
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
};

// Walks the per-file analysis records.
class FileAnalysisIter {
public:
    FileAnalysisIter() = default;
    explicit FileAnalysisIter(std::vector<FileAnalysis>* records) : records_(records) {}
    void Reset(std::vector<FileAnalysis>* records) {
        records_ = records;
        index_ = 0;
    }
    bool AtEnd() const { return !records_ || index_ >= records_->size(); }
    // The current record; null past the end.
    FileAnalysis* Get() const { return AtEnd() ? nullptr : &(*records_)[index_]; }
    FileAnalysis* Ptr() const { return Get(); }
    FileAnalysisIter& Next() {
        if (!AtEnd()) ++index_;
        return *this;
    }
    size_t Index() const { return index_; }

private:
    std::vector<FileAnalysis>* records_ = nullptr;
    size_t index_ = 0;
};
// The one iterator the report windows and the report controller share.
FileAnalysisIter& SharedFileAnalysisIter();
// The record of a file by its name (as stored, cut to the record's width); null when none.
FileAnalysis* FindFileAnalysis(const std::string& name);

// Sort predicates of the report tables.
struct CountEntry {
    std::string name;
    int32_t count = 0;
};
bool CountDescending(const CountEntry& a, const CountEntry& b);
bool SecondDescending(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b);
#pragma pack(push, 1)
struct RatioRecord {
    int16_t kind;
    int32_t count;
    float ratio;
};
#pragma pack(pop)
static_assert(sizeof(RatioRecord) == 10);
// False when either ratio is not a number, so that such records keep their places.
bool RatioDescending(const RatioRecord& a, const RatioRecord& b);

// The class registry makes real report table panes (classes 255 and 298).
void InstallReportPaneFactories();
// The factories above, and the table panes' status lines shown in their windows' status bars.
void InstallReportTableHooks();
