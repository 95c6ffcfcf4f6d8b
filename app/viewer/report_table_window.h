// The table window: the program's generic viewer of a text table in one table pane (class 255)
// over an in-memory data source, with its layout save and restore, display modes, a split into
// two panes and a property editor. Every drill-down of the reports opens one.
#pragma once
#include <cstdint>
#include <string>

#include "fields/mem_data_source.h"
#include "fields/zwt_pane.h"
#include "runtime/memhandle.h"
#include "windows/tbwind.h"

class CPropListStream;
class CCellEditor;

constexpr int32_t kZwtPaneTestClassId = 255;
// Input kind that "All Files" stands for (the merged data: format-8 layouts).
constexpr int32_t kAllFilesInputKind = 4;

// The table window's pane: grouped rows, the free-layout geometry of a row's icon and label, keys
// for expanding, collapsing and switching modes, the split, and the report commands.
class ZwtPaneTest : public CZwtPane {
public:
    ZwtPaneTest();
    ~ZwtPaneTest() override;

    // The pane's properties and columns; read without a context, the row count follows the source.
    StatusCode ReadProperties(CPropListStream* stream, void* context);
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void MouseDown(int h, int v) override;
    int32_t SetDSCellBounds(int32_t row, int32_t h, int32_t v) override;
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override;
    void HandleKey(int character, int keyCode) override;
    bool GetDSCellBounds(int32_t row, int32_t part, RECT* rect, int32_t) override;
    void DrawCell(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected, int32_t row,
                  int32_t column, bool hot) override;

    CMemDataSource* MemSource() const { return memSource_; }
    void SetMemSource(CMemDataSource* source) {
        memSource_ = source;
        SetDataSource(source);
    }
    // Splits the pane in two over the same source: 818 side by side, 819 one above the other.
    // The new pane, or null when it or the split bar could not be made.
    ZwtPaneTest* Split(int32_t command);

private:
    CMemDataSource* memSource_ = nullptr;
    CView* cellEditor_ = nullptr;
};

class CReportTableWindow : public CTBWind {
public:
    CReportTableWindow() { closesOnEscape_ = true; }
    ~CReportTableWindow() override;

    StatusCode AddChildObject(CPropertyRoot** child) override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;

    // Make the window and its pane over `source` (which the window then owns). 0, -1 when the
    // pane cannot be made, else the window's creation status.
    int32_t BuildTable(int32_t rows, int32_t columns, CMemDataSource* source, const char* title,
                       int32_t columnListId, int32_t columnWidth, int32_t inputKind);
    int32_t BuildFileTable(int32_t rows, int32_t columns, CMemDataSource* source, const char* title,
                           int32_t columnListId, int32_t columnWidth, int32_t inputKind);
    int32_t BuildPlainTable(int32_t rows, int32_t columns, CMemDataSource* source, const char* title,
                            int32_t columnListId, int32_t columnWidth);

    ZwtPaneTest* Pane() const { return pane_; }
    CMemDataSource* Source() const { return source_; }

private:
    enum class Titles { List, Layout, LayoutOnly };
    int32_t Build(int32_t rows, int32_t columns, CMemDataSource* source, const char* title, int32_t columnListId,
                  int32_t columnWidth, int32_t inputKind, int32_t bar0, bool openBars, Titles titles);

    ZwtPaneTest* pane_ = nullptr;
    CMemDataSource* source_ = nullptr;
};

// Open a table window over a text (rows ended by CR, cells split by tab or by the report's
// file's own delimiter). The text passes to the window (freed on failure too). 0, the load's
// status, or 1002 when no data source can be made. An empty report name: tab-split, titles from
// the list.
int32_t ShowReportTable(const char* title, MemHandle text, int32_t columnListId, const char* reportName);
// As ShowReportTable, for one analysed file or "All Files"; the rows are grouped on column 0.
int32_t ShowFileReportTable(const char* title, MemHandle text, int32_t columnListId, const char* fileName);
// The same over a text held in a string.
int32_t ShowReportTable(const char* title, const std::string& text, int32_t columnListId, const char* reportName);
int32_t ShowFileReportTable(const char* title, const std::string& text, int32_t columnListId, const char* fileName);

// The cell format of a column an event layout titles by `layoutEntry`: the logs' dates and times
// show as the user's locale writes them, every other column as its text.
int16_t LayoutColumnFormat(int32_t layoutEntry);
// A text of log lines of the analysed file `fileName` (or "All Files") as a table window shows its
// cells: the dates and times in the locale's way, all else as it is (for the table tool, whose
// tables are what the windows show).
std::string ShownLogLines(const std::string& text, const char* fileName);

// The table window made last (tests and scripts find its pane); null when none is open.
CReportTableWindow* LastReportTableWindow();
// The layout saved by command 810, shared by every table window; null before the first save.
CPropListStream* SavedTableLayout();
// Drops the saved layout (tests start without one).
void ForgetSavedTableLayout();
