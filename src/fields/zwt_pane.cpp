// Table panes: columns, sorting and grouping, the row filter, type-ahead, title clicks, keys and
// commands. Geometry, drawing and the pointer are in zwt_pane_draw.cpp.
#include "fields/zwt_pane.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/services/settings.h"
#include "windows/command_handler.h"
#include "windows/drag_item.h"
#include "windows/local_drag.h"
#include "windows/menu_state.h"
#include "windows/view.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The offsets are taken from CZwtPane itself, so a field named here must keep the type its row
// declares: the three propShort rows stand for int16_t members. The row with the empty name closes
// the table.
const PropertyTableEntry kZwtPaneTable[] = {
    {"CZwtPane", propCString, 0, 0, kZwtPaneClassId},
    {"XRowHeight", propShort, QN_PROPERTY_OFFSET(CZwtPane, xRowHeight_), 0, 62},
    {"XTitleHeight", propShort, QN_PROPERTY_OFFSET(CZwtPane, xTitleHeight_), 0, 63},
    {"RowTitleWidth", propShort, QN_PROPERTY_OFFSET(CZwtPane, rowTitleWidth_), 0, 64},
    QN_DISPLAY_LIST_PROPERTY_ROWS(CZwtPane),
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int kPaneArrow = 137, kPaneWait = 4;

void SetPaneCursor(int id) { SetCursorById(id); }

}  // namespace

// The buffer is built on the first call and lives until the program ends. Since the panes share
// it, text typed in one table is still there when find next runs in another.
CTypeAheadBuffer& TableTypeAhead() {
    static CTypeAheadBuffer buffer;
    return buffer;
}

CZwtPane::CZwtPane() = default;

// The pane owns the columns in columns_. A column that must outlive the pane has to be taken out
// with DeleteColumn first.
CZwtPane::~CZwtPane() {
    for (CZwtColumn* c : columns_) delete c;
    columns_.clear();
}

const PropertyTableEntry* CZwtPane::GetPropertyTable() const { return kZwtPaneTable; }

bool CZwtPane::IsClass(int32_t classId) const { return classId == kZwtPaneClassId || CDisplayList::IsClass(classId); }

// Writes the pane's own properties, then its columns as one group in display order, which
// AddChildObject rebuilds by appending. A pane without columns writes no group, and the first
// failing write ends the method at once, before EndGroup.
StatusCode CZwtPane::WriteProperties(CPropListStream* stream) {
    StatusCode status = CPropertyRoot::WriteProperties(stream);
    if (status || columns_.empty()) return status;
    if ((status = stream->BeginGroup()) != 0) return status;
    for (CZwtColumn* c : columns_)
        if ((status = c->WriteProperties(stream)) != 0) return status;
    return stream->EndGroup();
}

// The scroll bars are adjusted even when reading failed, since some columns may already have been
// added by then. The reader's status is returned unchanged.
StatusCode CZwtPane::LoadFromStream(CPropListStream* stream) {
    if (!stream) return -1;
    const StatusCode status = stream->ReadObject(this);
    AdjustScrollBars();
    return status;
}

// Refuses a null or an object that is not a column with 4804. An accepted column goes to the end
// of columns_ and belongs to the pane from then on.
StatusCode CZwtPane::AddChildObject(CPropertyRoot** child) {
    if (!child || !*child || !(*child)->IsClass(kZwtColumnClassId)) return 4804;
    columns_.push_back(static_cast<CZwtColumn*>(*child));
    return 0;
}

StatusCode CZwtPane::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    const StatusCode status = CDisplayList::AttachToOwner(owner, moreFollows);
    if (status) return status;
    RecalcFont();
    // The loaded key is only a number until now. Passing it through SetGroupSortColumn adds or
    // moves the group column, sets indentColumn_ and sorts the rows; a negative key takes the
    // ungrouped path, which syncs with the source instead.
    SetGroupSortColumn(groupSortKeyDSCol_);
    Invalidate();
    return 0;
}

int32_t CZwtPane::CreateWithDataSource(const RECT& bounds, CView* parent, void* context, CDataSource* source,
                                       int32_t tableAttrs) {
    // Set before the pane is created because RecalcFont reads these bits to decide whether row and
    // column titles take up space. They stay set if Create fails.
    tableAttrs_ = tableAttrs;
    const int status = Create(kZwtPaneId, &bounds, parent, parent);
    if (status != 0) return status;
    SetDataSource(source);
    context_ = context;
    RecalcFont();
    AdjustScrollBars();
    return 0;
}

// Shrinking deletes columns from the end, and growing leaves the present ones as they are. Going
// from 2 to 4 adds columns showing source columns 2 and 3, each 80 wide. A negative count is taken
// as 0.
int32_t CZwtPane::SetColumnCount(int32_t n) {
    if (n < 0) n = 0;
    const int32_t old = GetColumnCount();
    if (n < old) {
        for (int32_t i = n; i < old; i++) delete columns_[static_cast<size_t>(i)];
        columns_.resize(static_cast<size_t>(n));
        return 0;
    }
    columns_.reserve(static_cast<size_t>(n));
    for (int32_t i = old; i < n; i++) {
        auto* c = new CZwtColumn();
        c->dataSourceColumn_ = i;
        c->width_ = 80;
        columns_.push_back(c);
    }
    return 0;
}

// An index equal to the column count appends. On success the pane owns the column and the caller's
// pointer becomes null; on -1 the pointer is left alone and the caller still owns the column,
// which SetGroupSortColumn relies on to free it.
int32_t CZwtPane::InsertColumn(CZwtColumn** column, int32_t index) {
    if (!column || !*column || index < 0 || index > GetColumnCount()) return -1;
    columns_.insert(columns_.begin() + index, *column);
    *column = nullptr;
    return 0;
}

// Despite the name, this only takes the column out of the list. The caller receives it and must
// delete it or insert it again; an index out of range gives null.
CZwtColumn* CZwtPane::DeleteColumn(int32_t index) {
    if (index < 0 || index >= GetColumnCount()) {
        DebugPrint("CZwtPane::DeleteColumn %d Out of range\n", static_cast<int>(index));
        return nullptr;
    }
    CZwtColumn* c = columns_[static_cast<size_t>(index)];
    columns_.erase(columns_.begin() + index);
    return c;
}

CZwtColumn* CZwtPane::GetColumn(int32_t index) const {
    return index >= 0 && index < GetColumnCount() ? columns_[static_cast<size_t>(index)] : nullptr;
}

// Maps a display position to a source column. The group column gives kGroupDataSourceColumn (-3),
// so a negative result does not by itself mean that the position is invalid.
int32_t CZwtPane::ColumnToDSColumn(int32_t column) {
    if (column == -1) return -1;
    CZwtColumn* c = GetColumn(column);
    return c ? c->dataSourceColumn_ : -1;
}

// If two columns show the same source column, the leftmost one is returned.
int32_t CZwtPane::DSColumnToColumn(int32_t sourceColumn) {
    for (int32_t i = 0; i < GetColumnCount(); i++)
        if (columns_[static_cast<size_t>(i)]->dataSourceColumn_ == sourceColumn) return i;
    return -1;
}

int32_t CZwtPane::GroupColumnIndex() const {
    for (int32_t i = 0; i < GetColumnCount(); i++)
        if (columns_[static_cast<size_t>(i)]->dataSourceColumn_ == kGroupDataSourceColumn) return i;
    return -1;
}

// The direction is kept as a flag beside the column number in one value. A column of -1 loses its
// top bit and is stored as 0x7FFFFFFF, the mark for no sort column.
void CZwtPane::SetSortColumn(int32_t column, bool descending, int32_t secondary) {
    sortOnDSCol_ = static_cast<int32_t>((static_cast<uint32_t>(column) & 0x7FFFFFFFu) | (descending ? kSortDescending : 0));
    secondarySortOnDSCol_ = secondary;
}

// Each output may be null if it is not wanted. Without a sort column, *column receives 0x7FFFFFFF
// rather than -1, so callers must test for that value.
void CZwtPane::GetSortColumn(int32_t* column, bool* descending, int32_t* secondary) const {
    if (column) *column = static_cast<int32_t>(static_cast<uint32_t>(sortOnDSCol_) & 0x7FFFFFFFu);
    if (descending) *descending = (static_cast<uint32_t>(sortOnDSCol_) & kSortDescending) != 0;
    if (secondary) *secondary = secondarySortOnDSCol_;
}

// Groups the rows by a source column, or removes the grouping when the number is negative. The key
// and indentColumn_ change before Resort or SyncWithSource runs, so both work with the new
// grouping.
void CZwtPane::SetGroupSortColumn(int32_t column) {
    groupSortKeyDSCol_ = column;
    indentColumn_ = column;
    SetPaneCursor(kPaneWait);
    const int32_t existing = GroupColumnIndex();
    if (column < 0) {
        // With numbered rows the group column also carries the row numbers, so it stays when the
        // grouping goes.
        if (existing >= 0 && !numberedRows_) delete DeleteColumn(existing);
        displayListAttrs_ = static_cast<int16_t>(displayListAttrs_ & ~4);
        SyncWithSource();
    } else {
        // An existing group column is taken out before the target position is looked up, so that
        // the index counts only the remaining columns. With columns showing sources 0, 1, 2 and
        // grouping by 2, it goes in at index 2 and the order becomes 0, 1, -3, 2.
        CZwtColumn* group = existing >= 0 ? DeleteColumn(existing) : nullptr;
        if (!group) group = new CZwtColumn(kGroupDataSourceColumn, 14, nullptr, kColumnImage, 0, 0, 0, 0, 0);
        const int32_t at = DSColumnToColumn(column);
        // If no column shows the key's source column, or the insertion fails, group is still owned
        // here and is freed. The rows are grouped by the key all the same, just without a group
        // column.
        if (at < 0 || InsertColumn(&group, at) != 0) delete group;
        Resort();
        AdjustScrollBars();
        Invalidate();
    }
    SetPaneCursor(kPaneArrow);
}

// Takes a string with a leading length byte, and null clears the filter. The old filter is wiped
// before text is read, so text must not be the pointer from GetFilterText. The longest length,
// 255, fills the 256 bytes of filter_ exactly.
void CZwtPane::SetFilterText(const unsigned char* text) {
    std::memset(filter_, 0, sizeof filter_);
    filterUnitCount_ = 0;
    asciiFilter_ = AsciiFilter();
    if (!text) return;
    const int length = text[0];
    filter_[0] = static_cast<unsigned char>(length);
    std::memcpy(filter_ + 1, text + 1, static_cast<size_t>(length));
    // The filter is prepared once here, as units and as an AsciiFilter, because RowMatchesFilter
    // uses these forms for each row it tests. They must change together with filter_.
    filterUnitCount_ = Utf8ToUnits(reinterpret_cast<const char*>(filter_ + 1), length, filterUnits_);
    PrepareAsciiFilter(filterUnits_, filterUnitCount_, &asciiFilter_);
}

int32_t CZwtPane::GetSourceCell(int32_t sourceRow, int32_t sourceColumn, int32_t, CTypedValue* value) {
    CDataSource* source = DataSource();
    if (!source) return -1;
    return source->GetCell(sourceRow, sourceColumn, value);
}

// A picture cell adds no text but still gets its tab, so the later cells of the row keep their
// positions. Each cell, the last one too, is followed by a tab, and each row ends with a carriage
// return.
std::string CZwtPane::SelectedRowsText() {
    std::string text;
    if (!DataSource()) return text;
    for (int32_t r = 0; r < RowCount(); r++) {
        if (!rows_.RowSelected(r, 0, false)) continue;
        const int32_t id = rows_.GetRowId(r);
        for (CZwtColumn* c : columns_) {
            if (c->format_ != kColumnPicture) text += CellText(id, c->dataSourceColumn_);
            text += '\t';
        }
        text += '\r';
    }
    return text;
}

// The point passed in is not used: what is dragged depends on the selection alone, and nothing
// starts if that gives no text.
void CZwtPane::StartDrag(int, int) {
    const std::string text = SelectedRowsText();
    if (text.empty()) return;
    auto* item = new CTextDragItem();
    // the outline (in the pane's coordinates): the selected rows' bands in view, first to last
    RECT outline{0, 0, 0, 0};
    for (int32_t r = 0; r < RowCount(); r++) {
        RECT band{};
        // Selected rows out of view are still in the text but add nothing to the outline. If none
        // is in view, the outline stays an empty rectangle.
        if (!rows_.RowSelected(r, 0, false) || !GetRowBand(r, &band, true)) continue;
        if (outline.right <= outline.left) outline = band;
        else outline.bottom = std::max(outline.bottom, band.bottom), outline.top = std::min(outline.top, band.top);
    }
    const int32_t index = item->AddItem(outline);
    // data types 6 'txt ' and 39 'utf8': the framework's text
    item->SetText(index, 6, text);
    item->SetText(index, 39, text);
    CDragItem* held = item;
    DoDragDrop(&held, kDragMayCopy);
}

// A missing cell, a failed read and an empty text all give an empty string, so the result does not
// tell them apart.
std::string CZwtPane::CellText(int32_t sourceRow, int32_t sourceColumn) {
    CTypedValue value;
    value.SetKind(kValueText);
    if (GetSourceCell(sourceRow, sourceColumn, -1, &value) != 0) return std::string();
    int32_t length = 0;
    const char* text = value.GetTextPointer(&length);
    if (!text || length <= 0) return std::string();
    // As the cell shows it where its column writes digit-form dates or times in the locale's way
    // (tips, copies and widths follow what is drawn).
    for (CZwtColumn* c : columns_)
        if (c->dataSourceColumn_ == sourceColumn && (c->format_ == kColumnDateDigits || c->format_ == kColumnTimeDigits))
            return CellDisplayText(c->format_, text, length, false, 0, true);
    return std::string(text, static_cast<size_t>(length));
}

// Row -1 is let through whatever the filter says. HasFilter has to be asked first, because
// RowMatchesFilter answers false when the filter is empty and would drop the rows.
bool CZwtPane::IncludeRow(int32_t sourceRow) {
    if (sourceRow == -1) return true;
    return HasFilter() ? RowMatchesFilter(sourceRow) : true;
}

// One matching column is enough to keep the row. The text searched is what the source holds, not
// what the cell shows, so a digit-form date is found by its digits and not by its local spelling.
bool CZwtPane::RowMatchesFilter(int32_t sourceRow) {
    if (!filter_[0] || !DataSource()) return false;
    if (RowAlwaysMatches(sourceRow)) return true;
    CTypedValue value;
    uint16_t units[kMatchUnits];
    for (CZwtColumn* c : columns_) {
        // Columns with a negative source number, such as the group column, hold no source text to
        // search.
        if (c->dataSourceColumn_ < 0) continue;
        value.SetKind(kValueText);
        if (GetSourceCell(sourceRow, c->dataSourceColumn_, -1, &value) != 0) continue;
        int32_t length = 0;
        const char* text = value.GetTextPointer(&length);
        // When the filter is usable in this form, the bytes are compared directly and the
        // conversion to units is skipped.
        if (asciiFilter_.usable) {
            if (AsciiContains(text, length, asciiFilter_)) return true;
            continue;
        }
        // At most kMatchUnits bytes are converted, the size of the units array, so on this path a
        // match further on in a long cell is not found.
        const int n = Utf8ToUnits(text, std::min<int32_t>(length, kMatchUnits), units);
        if (UnitsContain(units, n, filterUnits_, filterUnitCount_)) return true;
    }
    return false;
}

// After a sync that leaves rows but no selection, for example when a filter removed the selected
// row, the first row is selected. currentRow_ and anchorRow_ are not changed here.
void CZwtPane::SyncWithSource() {
    CDisplayList::SyncWithSource();
    if (RowCount() > 0 && rows_.GetSelectedCount() == 0) rows_.RowSelected(0, 1, true);
}

// In the other display modes this returns before the filter is stored. Otherwise the new filter is
// set before the sync, because IncludeRow reads it.
void CZwtPane::ApplyFilter(const unsigned char* text) {
    if (displayMode_ != 0) return;
    // Filtering a large grouped table row by row into its groups is slow: it is filtered
    // ungrouped and grouped once at the end.
    const int32_t suspended = groupSortKeyDSCol_;
    CDataSource* source = DataSource();
    const bool suspend = suspended >= 0 && source && source->GetRowCount() > 4096;
    // The key is changed directly rather than through SetGroupSortColumn, so the group column and
    // indentColumn_ stay in place while the rows are filtered. A source of 4096 rows is still
    // filtered grouped; one of 4097 is not.
    if (suspend) groupSortKeyDSCol_ = -1;
    // Filtering a large table takes a while, as sorting and grouping do: the wait cursor shows.
    SetPaneCursor(kPaneWait);
    SetFilterText(text);
    SyncWithSource();
    if (suspend) {
        // The key must be back before Resort, which would otherwise leave the rows ungrouped.
        groupSortKeyDSCol_ = suspended;
        Resort();
        AdjustScrollBars();
        Invalidate();
    }
    SetPaneCursor(kPaneArrow);
}

// Mode 0 keeps the typed text and looks below the current row without wrapping round to the top.
// The other modes add the character first and search from row 0.
int32_t CZwtPane::TypeAheadFind(uint16_t character, uint32_t ticks, int mode) {
    CTypeAheadBuffer& buffer = TableTypeAhead();
    int32_t start = 0;
    if (mode == 0) {
        start = currentRow_ + 1;
    } else {
        buffer.Add(character, ticks, static_cast<uint32_t>(GetDoubleClickTicks()), mode == 2);
    }
    if (buffer.Length() == 0) return -1;
    const int32_t count = RowCount();
    // Returns the first row whose match is 2, or failing that the first whose match is 1. Results
    // of 0, 1, 1, 2 for rows 0 to 3 give row 3; 0, 1, 1 gives row 1.
    auto search = [&](int32_t column) {
        int32_t first = -1;
        CTypedValue value;
        for (int32_t i = std::max(start, 0); i < count; i++) {
            value.SetKind(kValueText);
            if (GetSourceCell(rows_.GetRowId(i), column, i, &value) != 0) continue;
            int32_t length = 0;
            const char* text = value.GetTextPointer(&length);
            const int m = TypeAheadMatch(text, std::min<int32_t>(length, kMatchUnits), buffer.Units(), buffer.Length());
            if (m == 2) return i;
            if (m == 1 && first < 0) first = i;
        }
        return first;
    };
    const int32_t sortColumn = static_cast<int32_t>(static_cast<uint32_t>(sortOnDSCol_) & 0x7FFFFFFFu);
    // The sort column is searched first, the others from left to right only while nothing is
    // found. A match of 1 in the sort column therefore beats a match of 2 in another column.
    int32_t found = sortColumn != 0x7FFFFFFF ? search(sortColumn) : -1;
    for (size_t k = 0; found < 0 && k < columns_.size(); k++) {
        const int32_t c = columns_[k]->dataSourceColumn_;
        if (c >= 0 && c != sortColumn) found = search(c);
    }
    if (found >= 0) SelectRow(found, true, true, true);
    return found;
}

// The four steps are independent: moving the current row and anchor, selecting, and scrolling can
// each be asked for alone. A negative row with makeAnchor still resets currentRow_ and anchorRow_
// to it, but selects and scrolls nothing.
void CZwtPane::SelectRow(int32_t row, bool select, bool makeAnchor, bool scroll) {
    if (makeAnchor) currentRow_ = anchorRow_ = row;
    if (row < 0) return;
    if (select) SelectRows(row, row, kSelectOnly, nullptr);
    if (!scroll || row >= RowCount()) return;
    if (displayMode_ != 0) {
        RECT r{};
        if (GetRowRect(row, -2, &r, false)) ScrollRectIntoView(&r);
        return;
    }
    // A row above the view becomes the top row.
    if (row < firstRow_) {
        ScrollTo(firstColumn_, row);
        return;
    }
    // Already whole inside the pane: nothing to do (the sum stops at the pane's bottom).
    const int32_t height = PaneHeight();
    int64_t y = xTitleHeight_;
    for (int32_t i = firstRow_; i <= row && y <= height; i++) y += GetRowHeight(i);
    if (y <= height) return;
    // Otherwise the row becomes the last whole row: rows above it are added while they fit.
    int32_t top = row;
    // With a title of 20, rows of 18 and a pane 200 high, row 30 starts at y = 38. Nine rows above
    // it fit, reaching exactly 200, so the table scrolls to row 21. A row taller than the pane
    // gets no rows above it and becomes the top row.
    y = int64_t(xTitleHeight_) + GetRowHeight(row);
    while (top > 0 && y + GetRowHeight(top - 1) <= height) y += GetRowHeight(--top);
    ScrollTo(firstColumn_, top);
}

void CZwtPane::RecalcFont() {
    CDisplayList::RecalcFont();
    // Stored row heights were measured in the old font, so they are dropped before the new sizes
    // are set.
    ClearRowHeights();
    rowTitleWidth_ = static_cast<int16_t>((tableAttrs_ & kTableRowTitles) ? 3 * metrics_.widMax : 0);
    // A font height of 16 gives rows of 18, and the column title row is as high as a normal row,
    // or 0 when it is switched off.
    xRowHeight_ = static_cast<int16_t>(metrics_.height + 2);
    xTitleHeight_ = (tableAttrs_ & kTableColumnTitles) ? xRowHeight_ : 0;
    // Without grouping or row numbers a group column has nothing to show, so one left over, for
    // instance from a loaded pane, is removed.
    if (groupSortKeyDSCol_ < 0 && !numberedRows_) {
        const int32_t leftover = GroupColumnIndex();
        if (leftover >= 0) delete DeleteColumn(leftover);
    }
    AdjustScrollBars();
}

// On the group column's title, Control removes the grouping and a plain click flips bit 4 of
// displayListAttrs_. On a source column's title, Control groups by that column. Otherwise the
// click sorts.
void CZwtPane::ClickTitle(int32_t column, int32_t sourceColumn) {
    const bool control = gControlDown;
    if (sourceColumn == kGroupDataSourceColumn) {
        if (control) {
            SetGroupSortColumn(-1);
        } else {
            displayListAttrs_ = static_cast<int16_t>(displayListAttrs_ ^ 4);
            SetPaneCursor(kPaneWait);
            Resort();
            AdjustScrollBars();
            SetPaneCursor(kPaneArrow);
        }
        Invalidate();
        return;
    }
    if (control && sourceColumn >= 0) {
        SetGroupSortColumn(sourceColumn);
        Invalidate();
        return;
    }
    // A negative source column, such as the -1 passed for the row titles' corner, selects the
    // value for no sort column.
    const uint32_t wanted = sourceColumn < 0 ? 0x7FFFFFFFu : static_cast<uint32_t>(sourceColumn);
    const uint32_t current = static_cast<uint32_t>(sortOnDSCol_);
    // A second click on the sorted title flips only the direction. A new column starts ascending
    // unless its descendingFirst_ is 1.
    if ((current & 0x7FFFFFFFu) == wanted) {
        sortOnDSCol_ = static_cast<int32_t>(current ^ kSortDescending);
    } else {
        CZwtColumn* c = GetColumn(column);
        const bool descending = c && c->descendingFirst_ == 1 && sourceColumn >= 0;
        sortOnDSCol_ = static_cast<int32_t>(wanted | (descending ? kSortDescending : 0));
    }
    SetPaneCursor(kPaneWait);
    Resort();
    SetPaneCursor(kPaneArrow);
    hotTitle_ = -1;
    Invalidate();
}

// The result is signed: with rows of 18, from 2 to 5 gives 54 and from 5 to 2 gives -54. Fixed
// heights are multiplied rather than summed, and the 64-bit sum is capped at 16777216 before it is
// narrowed.
int32_t CZwtPane::RowsHeight(int32_t from, int32_t to) {
    if (from == to) return 0;
    const int32_t low = std::min(from, to), high = std::max(from, to);
    int64_t height = 0;
    if (!Variable()) height = int64_t(high - low) * xRowHeight_;
    else
        for (int32_t r = low; r < high; r++) height += GetRowHeight(r);
    height = std::min<int64_t>(height, 1 << 24);
    return static_cast<int32_t>(from < to ? height : -height);
}

void CZwtPane::DrawRubberBand(CWin* window, HDC dc, POINT anchor, POINT current, void* data) {
    const auto* band = static_cast<const BandAnchor*>(data);
    // Shifts the press corner by the rows scrolled since the press. Pressed at y = 100 with row 10
    // on top, it moves to 64 once row 12 is on top, with rows of 18. Scrolling up gives a negative
    // height and moves it down.
    anchor.y -= band->pane->RowsHeight(band->firstRow, band->pane->FirstVisibleRow());
    const int left = std::min(anchor.x, current.x), right = std::max(anchor.x, current.x);
    const int top = std::min(anchor.y, current.y), bottom = std::max(anchor.y, current.y);
    (void)window;
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, right, top);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
    LineTo(dc, left, top);
}

// A press beside the cells: without Shift it first clears the selection, then a drag selects the
// rows from the press to the release. If TrackDrag returns false, nothing further changes.
void CZwtPane::ClickOutside(int h, int v) {
    const bool shift = gShiftDown;
    anchorCell_[0] = anchorCell_[1] = -1;
    if (!shift) SelectRows(0, RowCount() - 1, kSelectOff, nullptr);
    // The press row stays the same row when the table scrolls during the drag, and the band's
    // corner at the press point moves with it.
    const int32_t pressRow = std::min(RowAtY(v, nullptr), RowCount() - 1);
    POINT end{h, v};
    BandAnchor anchor{this, firstRow_};
    if (!TrackDrag(POINT{h, v}, &end, &DrawRubberBand, &anchor)) return;
    int32_t row = -1, column = -1, sourceRow = -1, sourceColumn = -1;
    RECT cell{};
    if (HitTest(end.x, end.y, &row, &column, &cell, &sourceRow, &sourceColumn) == kHitNothing || row < 0 ||
        pressRow < 0)
        return;
    SelectRows(pressRow, row, kSelectOnly, nullptr);
    currentRow_ = pressRow;
    if (!shift) anchorRow_ = row;
}

void CZwtPane::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                         int32_t sourceColumn) {
    if (displayMode_ != 0) {
        CDisplayList::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
        return;
    }
    // The rightmost 20 pixels count as empty space, so a rubber band can start there even though
    // the last column is drawn up to the edge. In a pane 400 wide this begins at h = 380. The test
    // comes before the edge test, so no column is resized from this strip.
    if (h >= PaneWidth() - 20) hit = kHitNothing;
    if (hit == kHitEdge) {
        TrackColumnResize(column, POINT{h, v});
        return;
    }
    if (hit == kHitNothing) {
        ClickOutside(h, v);
        return;
    }
    if (row >= 0) {
        if (sourceColumn == kGroupDataSourceColumn) {
            RECT cell{};
            GetRowRect(row, column, &cell, false);
            // Only rows with a group state can be toggled. A press in the group column returns
            // here in either case, so it never changes the selection.
            if (rows_.RowGroupState(row, 0, false) != 0 && TrackPressed(row, column, cell, false))
                ToggleOutline(row, 2);
            return;
        }
        CDisplayList::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
        return;
    }
    // A right click on a title only records which title it was; it neither sorts nor groups.
    if (gRightClick) {
        anchorCell_[0] = row;
        anchorCell_[1] = column;
        return;
    }
    RECT cell{};
    GetRowRect(-1, column, &cell, false);
    if (TrackPressed(-1, column, cell, true)) ClickTitle(column, column == -1 ? -1 : sourceColumn);
}

// Printable characters above the space go to type-ahead. The rest goes to the base class by its
// qualified name, since a plain DoKey call would come back to this class and loop.
void CZwtPane::HandleKey(int character, int keyCode) {
    if (character > 32 && keyCode == 0) {
        TypeAheadFind(static_cast<uint16_t>(character), static_cast<uint32_t>(gEventTicks), 1);
        return;
    }
    CDisplayList::DoKey(character, keyCode);
}

// The navigation keys only set currentRow_, toggle a group or scroll; the selection is then
// updated in one place after the switch. Other keys leave through HandleKey without touching it.
void CZwtPane::DoKey(int character, int keyCode) {
    if (displayMode_ != 0) {
        HandleKey(character, keyCode);
        return;
    }
    const int32_t count = RowCount();
    const int32_t last = count - 1;
    switch (keyCode & 0xFF) {
    case VK_END: currentRow_ = last; break;
    case VK_HOME: currentRow_ = 0; break;
    case VK_UP: currentRow_ = std::max(currentRow_ - 1, 0); break;
    case VK_DOWN: currentRow_ = std::min(currentRow_ + 1, last); break;
    // With the first column in view, Left works on the outline: it toggles a row in state 2 or 3,
    // or moves from an inner row to the nearest row above with a lower level. From row 3 with
    // levels 0, 1, 1, 1 that is row 0. Otherwise it scrolls one column left.
    case VK_LEFT: {
        const int32_t r = anchorRow_;
        if (firstColumn_ == 0) {
            const uint8_t state = rows_.RowGroupState(r, 0, false);
            if (state == 2 || state == 3) {
                ToggleOutline(r, 2);
            } else if (state == 0 && rows_.RowLevel(r, 0, false) > 0) {
                const uint8_t level = rows_.RowLevel(r, 0, false);
                for (int32_t i = r - 1; i >= 0; i--)
                    if (rows_.RowLevel(i, 0, false) < level) {
                        currentRow_ = i;
                        break;
                    }
            }
        } else {
            ScrollTo(firstColumn_ - 1, firstRow_);
        }
        break;
    }
    // Right toggles a row in state 1, and from another group row steps to the next row if that
    // lies deeper. The table scrolls right only when the row has no group state or the first
    // column is already out of view.
    case VK_RIGHT: {
        const int32_t r = anchorRow_;
        const uint8_t state = rows_.RowGroupState(r, 0, false);
        if (firstColumn_ == 0 && state != 0) {
            if (state == 1) {
                ToggleOutline(r, 2);
            } else if (r + 1 < count && rows_.RowLevel(r + 1, 0, false) > rows_.RowLevel(r, 0, false)) {
                currentRow_ = r + 1;
            }
        } else if (firstColumn_ < lastFirstColumn_) {
            ScrollTo(firstColumn_ + 1, firstRow_);
        }
        break;
    }
    default:
        HandleKey(character, keyCode);
        return;
    }
    // Must come before the clamp: in an empty table last is -1, and std::clamp needs an upper
    // bound that is not below the lower one.
    if (count <= 0) return;
    currentRow_ = std::clamp(currentRow_, 0, last);
    // With Shift the anchor stays and the selection spans from it to the current row; without
    // Shift both are the same row and one row is selected.
    if (!gShiftDown) anchorRow_ = currentRow_;
    SelectRows(anchorRow_, currentRow_, kSelectOnly, nullptr);
    userSelection_ = true;
    SelectRow(currentRow_, false, false, true);
}

int CZwtPane::DoCommand(int32_t command) {
    // Commands 84 to 90 scroll rows and 92 to 98 columns. Taking 8 off the second range lets both
    // share the cases: 93 becomes 85, one line forward.
    if (displayMode_ == 0 && command >= 84 && command <= 98 && command != 91) {
        const bool vertical = command <= 90;
        const int base = vertical ? command : command - 8;
        int line = 1, page = 1;
        GetScrollLimits(vertical ? 1 : 0, &line, &page);
        int32_t column = firstColumn_, row = firstRow_;
        // Only the chosen direction changes; the other keeps its present position. The result is
        // not limited here, so ScrollTo can be given -1, or 0x3FFFFFFF for the end.
        int32_t& target = vertical ? row : column;
        switch (base) {
        case 84: target -= line; break;
        case 85: target += line; break;
        case 86: target -= page; break;
        case 87: target += page; break;
        case 88: target = 0; break;
        case 89: target = 0x3FFFFFFF; break;
        case 90: target = static_cast<int32_t>(gEventValue); break;
        default: break;
        }
        ScrollTo(column, row);
        return 1;
    }
    switch (command) {
    case 146:
        TypeAheadFind(0, static_cast<uint32_t>(gEventTicks), 0);
        return 1;
    case 297:
        TypeAheadFind(static_cast<uint16_t>(gEventValue), static_cast<uint32_t>(gEventTicks), 2);
        return 1;
    case 601: case 602: case 603: case 604: {
        // The order must follow the command numbers 601 to 604, and match the same table in
        // UpdateMenus, or a menu item would show the state of another bit.
        static const int32_t kBits[] = {kTableHLines, kTableVLines, kTableRowTitles, kTableColumnTitles};
        tableAttrs_ ^= kBits[command - 601];
        // The title bits change the space the titles take, so the sizes are computed again. The
        // line bits need only a redraw.
        if (command >= 603) RecalcFont();
        Invalidate();
        return 1;
    }
    case 620:
        // The event value carries a pointer to a string with a leading length byte, in the form
        // SetFilterText reads.
        ApplyFilter(reinterpret_cast<const unsigned char*>(gEventValue));
        return 1;
    // Clears the filter without going through ApplyFilter, so it also works in the other display
    // modes, and grouping is not suspended meanwhile.
    case 621:
        SetFilterText(nullptr);
        SyncWithSource();
        return 1;
    default:
        return CDisplayList::DoCommand(command);
    }
}

void CZwtPane::UpdateMenus() {
    if (gMenuBar) {
        static const int32_t kBits[] = {kTableHLines, kTableVLines, kTableRowTitles, kTableColumnTitles};
        for (int k = 0; k < 4; k++) {
            gMenuBar->EnableItem(601 + k);
            if (tableAttrs_ & kBits[k]) gMenuBar->CheckItem(601 + k);
        }
        // Find next has something to look for only while the shared buffer holds typed text.
        if (TableTypeAhead().Length() > 0) gMenuBar->EnableItem(146);
        gMenuBar->EnableItem(620);
    }
    CDisplayList::UpdateMenus();
}

CPropertyRoot* MakeZwtPane() { return new CZwtPane(); }
