// CDisplayList: a pane listing the rows of a data source in a row index, with selection by mouse,
// keyboard and command, group expansion and collapse, and synchronisation with the source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fields/table_row_map.h"
#include "graphics/drawing/drawing_types.h"
#include "runtime/objects/row_map.h"
#include "windows/pane.h"

constexpr int32_t kDisplayListClassId = 65;
constexpr int32_t kToolBarWindowClassId = 88;

class CDisplayList;

// The list's row index: sorting and grouping on ranks, and the list's own row filter.
class CListRowMap : public CTableRowMap {
public:
    explicit CListRowMap(CDisplayList* owner) : owner_(owner) {}
    bool IncludeRow(int32_t row) override;

private:
    CDisplayList* owner_;
};

// Where a list's window status line goes: the window that has one (a tool-bar window) and the
// text, empty to clear it. The bar layer installs it; without it nothing is shown.
using ListStatusProc = void (*)(CView* window, const char* text);
void SetListStatusHook(ListStatusProc hook);

// Selection modes of SelectRows.
enum : int32_t {
    kSelectOn = 0,
    kSelectOff = 1,
    kSelectToggle = 2,
    kSelectOnly = 3,
    kSelectInRect = 4,
    kSelectToggleInRect = 5,
    kSelectSimilar = 6,
};

// Hit results of HitTest.
constexpr int32_t kHitPart = 0;
constexpr int32_t kHitNothing = 4;

class CDisplayList : public CPane {
public:
    CDisplayList();
    ~CDisplayList() override;

    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override;
    int DoCommand(int32_t command) override;
    void UpdateMenus() override;
    int Idle() override;
    void DoKey(int character, int keyCode) override;
    void MouseDown(int h, int v) override;
    void FocusLost() override { InvalidateSelection(); }
    void FocusGained() override { InvalidateSelection(); }
    void ApplyTextStyle(int mode, const TextStyle& style) override;
    void BeginDraw() override;
    void ResizeBy(int dx, int dy) override;
    void Draw(const RECT& rect) override;
    void GetContentRect(RECT* rect) override;

    CRowMap* RowIndex() { return &rows_; }
    CDataSource* DataSource() const { return rows_.GetLinkedObject(); }
    void SetDataSource(CDataSource* source) { rows_.SetLinkedObject(source); }
    int32_t RowCount() const { return rows_.GetRowCount(); }

    // The row filter of the row index; the base list takes every row.
    virtual bool IncludeRow(int32_t) { return true; }

    // Free layout: the bounds of a part of a row (-2 the whole row, -4 a rectangle whose top-left
    // corner is the row's position). The base list keeps no positions.
    virtual bool GetDSCellBounds(int32_t, int32_t, RECT*, int32_t) { return false; }
    virtual bool GetRowPosition(int32_t sourceRow, POINT* point, int32_t row);
    virtual int32_t SetDSCellBounds(int32_t, int32_t, int32_t) { return 0; }
    virtual bool GetVisibleRows(const RECT& rect, int32_t* first, int32_t* last);
    virtual bool PointInCell(int h, int v, int32_t sourceRow, int32_t part, RECT* rect, int32_t row);
    virtual bool GetRowRect(int32_t row, int32_t column, RECT* rect, bool visibleOnly);
    virtual void DrawCell(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected, int32_t row,
                          int32_t column, bool hot);
    virtual void BeforeSelectionFill(const RECT&) {}
    virtual bool GetCellTextColour(int32_t, int32_t, COLORREF*) { return false; }
    virtual bool GetCellTextFace(int32_t, int32_t, int*) { return false; }
    virtual void* GetContext(int32_t, int32_t) { return context_; }
    virtual void RecalcFont();
    virtual void EraseBackground(const RECT& rect);
    virtual void InvalidateSelection();
    virtual void DragColumn(int32_t, POINT) {}
    virtual void ShowPosition(const POINT* point);
    virtual int32_t Arrange(int32_t mode);
    virtual void ShowSelectionCount();
    virtual int32_t InsertRow(int32_t position, int32_t sourceRow, int32_t update);
    virtual int32_t AddSourceRow(int32_t sourceRow, int32_t update);
    virtual void RedrawRowNow(int32_t row, bool toEnd, int32_t updateMethod);
    virtual void SelectRow(int32_t row, bool select, bool makeAnchor, bool scroll);
    virtual int32_t Resort();
    virtual void SyncWithSource();
    virtual int32_t ColumnToDSColumn(int32_t column) { return column; }
    virtual int32_t DSColumnToColumn(int32_t sourceColumn) { return sourceColumn; }
    // Where a point falls: kHitPart on a part of a row, else kHitNothing. The base list has no
    // row bounds of its own, so every point misses.
    virtual int32_t HitTest(int h, int v, int32_t* row, int32_t* column, RECT* rect, int32_t* sourceRow,
                            int32_t* sourceColumn);
    virtual void StartDrag(int, int) {}
    // Shift and Control are those recorded for the press (gShiftDown, gControlDown).
    virtual void ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                           int32_t sourceColumn);
    virtual int32_t DblClick(int, int, int32_t, int32_t, int32_t, int32_t) { return 1; }
    virtual int32_t ClickCurrentCell(int32_t, int32_t, int32_t, int32_t) { return 0; }
    virtual bool IsRowPinned(int32_t) { return false; }
    // The arrangement grid: from the properties when "TableAttrs" 0x80 is set (origin not below 0,
    // spacing not below 1), else origin and spacing 100.
    virtual void GetGridSettings(int32_t* originV, int32_t* originH, int32_t* spacingV, int32_t* spacingH);
    virtual int16_t GetAutoArrangeMode() { return autoCleanup_; }

    void SelectRows(int32_t from, int32_t to, int32_t mode, const RECT* rect);
    void InvalidateRow(int32_t row, bool toEnd);
    void SetRowCount(int32_t n);
    int32_t RemoveRow(int32_t row, int32_t update);
    void ToggleOutline(int32_t row, int32_t updateMethod);
    void ExpandGroup(int32_t row);
    void CollapseGroup(int32_t row);
    using MemberProc = int32_t (*)(CDisplayList* list, int32_t sourceRow, void* value);
    int32_t ForEachGroupMember(int32_t sourceRow, MemberProc callback, void* value, bool forwards);
    void BringRowToFront(int32_t row);

    // The status-line text of the selection count ("1 Item selected." etc.).
    std::string SelectionCountLine();

    void SetContext(void* context) { context_ = context; }
    void SetDisplayMode(int16_t mode);
    const FontInfo& Metrics() const { return metrics_; }
    int32_t FontNumber() const { return fontNumber_; }
    // The data-source columns of free-layout parts (the context list, ending with -1); empty
    // without a list.
    int32_t PartCount();

    int16_t displayMode_ = 0;
    int16_t displayListAttrs_ = 0;
    int32_t sortOnDSCol_ = 0x7FFFFFFF;
    int32_t groupSortKeyDSCol_ = -1;
    MemHandle fontName_ = 0;
    int16_t fontSize_ = 0;
    int32_t fontColour_ = 0;
    int32_t tableAttrs_ = 0;
    int16_t autoCleanup_ = 0;
    int16_t gridTop_ = 0;
    int16_t gridLeft_ = 0;
    int16_t gridH_ = 0;
    int16_t gridV_ = 0;
    int32_t secondarySortOnDSCol_ = 0;

    int32_t anchorCell_[2] = {-2, -2};
    int32_t anchorRow_ = 0;
    int32_t currentRow_ = -1;
    int32_t selectionChanges_ = 0;
    bool userSelection_ = false;
    uint32_t lastClickTicks_ = 0;
    int32_t pressed_ = 0;
    POINT lastShown_ = {-32768, -32768};

protected:
    // Whether rows a and b (data-source rows) fall in the same group; always with no grouping column.
    bool SameGroup(int32_t a, int32_t b);
    // The order "SortOnDSCol" (and "SecondarySortOnDSCol") gives two data-source rows.
    int32_t SortCompare(int32_t a, int32_t b);
    bool Grouped() const { return groupSortKeyDSCol_ >= 0; }
    // Free-layout keys: moving the current row (End, Home, arrows) and nudging (Control).
    void MoveCurrentInLayout(int keyCode);
    void NudgeSelection(int keyCode);
    void ArrangeLines(bool rows);
    // Puts the entries in at `position` in one move of the index.
    bool InsertBlock(int32_t position, const std::vector<RowHeader>& block);
    void ArrangeGrid();
    int32_t Snap(int32_t value, int32_t origin, int32_t spacing) const;

    CListRowMap rows_{this};
    FontInfo metrics_;
    int32_t fontNumber_ = 1;
    void* context_ = nullptr;
};

CPropertyRoot* MakeDisplayList();

// The display list's property rows, for the tables of its classes after their own rows.
#define QN_DISPLAY_LIST_PROPERTY_ROWS(Class)                                                               \
    {"DisplayMode", propShort, QN_PROPERTY_OFFSET(Class, displayMode_), 0, 74},                            \
    {"DisplayListAttrs", propShort, QN_PROPERTY_OFFSET(Class, displayListAttrs_), 0, 84},                  \
    {"SortOnDSCol", propLong, QN_PROPERTY_OFFSET(Class, sortOnDSCol_), 0, 65},                             \
    {"GroupSortKeyDSCol", propLong, QN_PROPERTY_OFFSET(Class, groupSortKeyDSCol_), 0, 75},                 \
    {"FontName", propHandle, QN_PROPERTY_OFFSET(Class, fontName_), 0, 15},                                 \
    {"FontSize", propShort, QN_PROPERTY_OFFSET(Class, fontSize_), 0, 16},                                  \
    {"FontColour", propLong, QN_PROPERTY_OFFSET(Class, fontColour_), 0, 53},                               \
    {"TableAttrs", propLong, QN_PROPERTY_OFFSET(Class, tableAttrs_), 0, 3},                                \
    {"AutoCleanup", propShort, QN_PROPERTY_OFFSET(Class, autoCleanup_), 0, 58},                            \
    {"GridTop", propShort, QN_PROPERTY_OFFSET(Class, gridTop_), 0, 7},                                     \
    {"GridLeft", propShort, QN_PROPERTY_OFFSET(Class, gridLeft_), 0, 8},                                   \
    {"GridH", propShort, QN_PROPERTY_OFFSET(Class, gridH_), 0, 21},                                        \
    {"GridV", propShort, QN_PROPERTY_OFFSET(Class, gridV_), 0, 22},                                        \
    {"SecondarySortOnDSCol", propLong, QN_PROPERTY_OFFSET(Class, secondarySortOnDSCol_), 0, 29}
