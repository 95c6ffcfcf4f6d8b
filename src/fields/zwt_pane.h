// CZwtPane: the table pane, a scrolling grid of chosen data-source columns with column and row
// titles, sorting by title clicks, grouping, a text filter, type-ahead, keyboard moves, column
// resizing and moving, tips for cut-off cells, and export as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fields/display_list.h"
#include "fields/picture_cells.h"
#include "fields/table_text_match.h"
#include "fields/zwt_column.h"

class CTextWriter;

constexpr int32_t kZwtPaneClassId = 56;
constexpr int16_t kZwtPaneId = 9001;

// Hit results of the table's HitTest beside kHitPart and kHitNothing.
constexpr int32_t kHitEdge = 1;

// Table attribute bits ("TableAttrs").
enum : int32_t {
    kTableHLines = 1,
    kTableVLines = 2,
    kTableRowTitles = 4,
    kTableColumnTitles = 8,
    kTableLiveResize = 0x10,
    kTableVariableHeights = 0x20,
};

// The text a data cell of a column with `format` shows, given the cell as text and, for date
// cells, as an unsigned value (readUnsigned false when the source has none): dates above 3599
// seconds as short date and time, others "-"; digit-form dates and times as the locale writes
// them; single-line text cut to 1000 bytes with CR and LF shown as "/".
std::string CellDisplayText(int16_t format, const char* text, int32_t length, bool readUnsigned, uint32_t seconds,
                            bool wrapped);

class CZwtPane : public CDisplayList {
public:
    CZwtPane();
    ~CZwtPane() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    StatusCode WriteProperties(CPropListStream* stream) override;
    StatusCode AddChildObject(CPropertyRoot** child) override;
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    void UpdateMenus() override;
    int DoCommand(int32_t command) override;
    void DoKey(int character, int keyCode) override;
    void ResizeBy(int dx, int dy) override;
    void AdjustScrollBars() override;
    void SyncScrollBars() override;
    void ScrollTo(int column, int row) override;
    void GetScrollOrigin(POINT* point) override;
    void GetScrollLimits(int vertical, int* line, int* page) override;
    void GetContentRect(RECT* rect) override;
    void Draw(const RECT& rect) override;
    bool PaintsWholeArea() override;
    void AdjustCursor(int h, int v) override;
    void MouseExit() override;
    int PrintContents(void* sink) override;
    // Printing: the table layout lays its rows on pages with the title row on every page; the
    // free-layout modes print as a plain pane.
    void PrintInto(CPrintPages* job) override;
    void PrintPages(CPrintPages* job);
    // One band of columns (firstColumn -1: with the row titles) through all rows; false when the
    // job was cancelled or ended.
    bool PrintBand(CPrintPages* job, int32_t firstColumn, int32_t leftColumn, int32_t lastColumn, bool freshPage);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The display list's operations in their table form.
    bool IncludeRow(int32_t sourceRow) override;
    int32_t HitTest(int h, int v, int32_t* row, int32_t* column, RECT* rect, int32_t* sourceRow,
                    int32_t* sourceColumn) override;
    bool GetVisibleRows(const RECT& rect, int32_t* first, int32_t* last) override;
    bool GetRowRect(int32_t row, int32_t column, RECT* rect, bool visibleOnly) override;
    void DrawCell(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected, int32_t row,
                  int32_t column, bool hot) override;
    void RedrawRowNow(int32_t row, bool toEnd, int32_t updateMethod) override;
    void SelectRow(int32_t row, bool select, bool makeAnchor, bool scroll) override;
    void SyncWithSource() override;
    int32_t ColumnToDSColumn(int32_t column) override;
    int32_t DSColumnToColumn(int32_t sourceColumn) override;
    void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                   int32_t sourceColumn) override;
    void RecalcFont() override;
    void DragColumn(int32_t column, POINT point) override;
    // A press on a selected row dragged on: the selected rows go as text (each cell then a tab,
    // each row then a line end, as the text export writes them), to a pane or to another program.
    void StartDrag(int h, int v) override;
    // The text of the selected rows that a drag carries; empty without a selection.
    std::string SelectedRowsText();

    // Set-up.
    int32_t CreateWithDataSource(const RECT& bounds, CView* parent, void* context, CDataSource* source,
                                 int32_t tableAttrs);
    int32_t SetColumnCount(int32_t n);
    int32_t InsertColumn(CZwtColumn** column, int32_t index);
    CZwtColumn* DeleteColumn(int32_t index);
    CZwtColumn* GetColumn(int32_t index) const;
    int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    void SetSortColumn(int32_t column, bool descending, int32_t secondary);
    void GetSortColumn(int32_t* column, bool* descending, int32_t* secondary) const;
    void SetGroupSortColumn(int32_t column);
    void PutGroupSortColumn(int32_t column) { groupSortKeyDSCol_ = column; }
    void PutIndentColumn(int32_t column) { indentColumn_ = column; }
    // Reads the pane's properties and columns from a property-list stream.
    StatusCode LoadFromStream(CPropListStream* stream);
    int32_t GetTableAttrs() const { return tableAttrs_; }
    void SetTableAttrs(int32_t attrs) { tableAttrs_ = attrs; }
    // The placeholder box of the form the pane stands over (a tab's panes may share one place, so
    // the place alone does not say which box a pane belongs to); -1 for a pane over no box.
    void StandOver(int16_t boxId) { boxOver_ = boxId; }
    int16_t BoxOver() const { return boxOver_; }
    // After the pane changed size by (dw, dh): the place it stands over and the boxes that frame
    // it (those around the place, and the groups that hold nothing else) change with it, unless
    // their own rules already make them follow the window, so that no frame is left drawn at its
    // old size around the table.
    void KeepPlaceWithPane(int dw, int dh);

    // Operations the table adds.
    virtual bool PointInCellContent(int h, int v, int32_t row, int32_t column, const RECT& cell);
    virtual int32_t GetRowHeight(int32_t row);
    virtual int32_t MeasureCellHeight(int32_t width, int32_t row, int32_t column);
    virtual bool GetRowBand(int32_t row, RECT* rect, bool visibleOnly);
    virtual bool RowAlwaysMatches(int32_t) { return false; }
    virtual bool HasFilter() { return filter_[0] != 0; }
    virtual void InvalidateTitles();
    virtual void HandleKey(int character, int keyCode);
    virtual void MeasureCellText(int32_t row, int32_t column, int32_t* width, int32_t* height);
    virtual int32_t GetSourceCell(int32_t sourceRow, int32_t sourceColumn, int32_t row, CTypedValue* value);
    virtual void DrawCellSplit(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected,
                               int32_t row, int32_t column, int32_t trailing, bool hot);
    const unsigned char* GetFilterText() const { return filter_; }
    void SetFilterText(const unsigned char* text);
    virtual bool RowMatchesFilter(int32_t sourceRow);

    // The row under y (-1 the title row, -2 above the pane), its band in *band.
    int32_t RowAtY(int y, RECT* band);
    void DrawTableArea(const RECT& area, int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn,
                       bool erase, int32_t topRow, int32_t leftColumn, int32_t yOrigin);
    void TrackColumnResize(int32_t column, POINT point);
    // Moves a column to just before the one at `drop` (the count: after the last); dropping on
    // itself or on the next column moves nothing (false).
    bool MoveColumnTo(int32_t column, int32_t drop);
    // Where a title shows its 12-pixel sort mark: only the sort column's title, wider than 12.
    bool SortMarkRect(int32_t column, const RECT& title, RECT* mark);
    // Mode 0 find next, 1 a typed character, 2 a search started afresh; the row found or -1.
    int32_t TypeAheadFind(uint16_t character, uint32_t ticks, int mode);
    // The text export: a line of the column titles, then each row's cells between tabs, each line
    // ended; the row numbers and group marks are left out. 6001 without a source.
    int32_t ExportText(CTextWriter* writer);
    // The title a column shows: its own, else the data source's name of its column, else the number.
    std::string ColumnTitleText(CZwtColumn* column);
    // The cell's text as the pane reads it; empty when missing.
    std::string CellText(int32_t sourceRow, int32_t sourceColumn);

    // Rows numbered from 1 in the group column while the rows are not grouped (the table
    // windows' number column): the column stays when grouping is removed.
    void SetNumberedRows(bool on) { numberedRows_ = on; }
    // The text of a numbered row's number cell ("" for a row that shows a group mark instead).
    std::string RowNumberText(int32_t row);
    // Fits the columns to their content: the number column to the largest row number, then each
    // text column, left to right, widened to what its title and its first rows' values need
    // while the pane's width has room. Columns never become narrower.
    void FitColumnsToContent();

    // The cells in view: first visible column and row to those under the bottom-right corner.
    void GetVisibleCellRange(RECT* range);
    // The table's size in pixels: the last row's bottom, the columns' summed widths.
    void GetContentSizeInPixels(SIZE* size);

    int32_t FirstVisibleRow() const { return firstRow_; }
    int32_t FirstVisibleColumn() const { return firstColumn_; }
    int32_t LastFirstColumn() const { return lastFirstColumn_; }
    int32_t HotTitle() const { return hotTitle_; }
    int32_t IndentColumn() const { return indentColumn_; }
    int32_t PaneWidth();
    int32_t PaneHeight();

    int16_t xRowHeight_ = 0;
    int16_t xTitleHeight_ = 0;
    int16_t rowTitleWidth_ = 0;

    // The pane's decoded picture cells (format 4).
    CPictureCellCache& PictureCells() { return pictureCells_; }
    // A picture cell's decoded picture (empty when the cell holds no picture).
    const DecodedImage& CellPicture(int32_t sourceRow, int32_t sourceColumn, int32_t row);

protected:
    CPictureCellCache pictureCells_;
    int16_t boxOver_ = -1;
    // The width a column is drawn with: the last one stretches to the pane's right edge.
    int32_t DrawnWidth(int32_t column, int32_t left);
    // The left edge of a column (counting back from the row titles for hidden ones).
    int32_t ColumnLeft(int32_t column);
    bool TrackPressed(int32_t row, int32_t column, const RECT& cell, bool title);
    void ClickTitle(int32_t column, int32_t sourceColumn);
    void ClickOutside(int h, int v);
    // The pixels of the rows from `from` to `to` (negative when `to` lies above).
    int32_t RowsHeight(int32_t from, int32_t to);
    struct BandAnchor {
        CZwtPane* pane;
        int32_t firstRow;  // the first visible row at the press
    };
    static void DrawRubberBand(CWin* window, HDC dc, POINT anchor, POINT current, void* data);
    void ApplyFilter(const unsigned char* text);
    void ClearRowHeights();
    int32_t GroupColumnIndex() const;
    bool Variable() const { return (tableAttrs_ & kTableVariableHeights) != 0; }

    int32_t indentColumn_ = -1;
    std::vector<CZwtColumn*> columns_;
    int32_t firstRow_ = 0;
    int32_t firstColumn_ = 0;
    int32_t lastFirstColumn_ = 0;
    int32_t hotTitle_ = -1;
    RECT hotRect_ = {0, 0, 0, 0};
    unsigned char filter_[256] = {0};
    uint16_t filterUnits_[kMatchUnits] = {};
    int filterUnitCount_ = 0;
    AsciiFilter asciiFilter_;
    // The cell drawn pressed while a press on it is tracked (row -1: a title).
    int32_t pressedCell_[2] = {-2, -2};
    bool numberedRows_ = false;
};

// The type-ahead buffer all table panes share.
CTypeAheadBuffer& TableTypeAhead();

CPropertyRoot* MakeZwtPane();
