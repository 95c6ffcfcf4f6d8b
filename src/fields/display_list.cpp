// Display lists: the row index, selection by click and command, groups, and the source's rows.
#include "fields/display_list.h"

#include <algorithm>
#include <vector>

#include "fields/selection_count.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "windows/command_handler.h"
#include "windows/view.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Keeps an index of source rows, rows_, in step with a data source, and handles sorting, grouping
// and selecting them. SyncWithSource drops and appends entries and Resort then orders them;
// SortCompare gives the order for single insertions and opened groups. A group is a level 0 row
// followed by its members at higher levels; collapsing takes the members out of the index and
// expanding collects them again from the source. anchorRow_ and currentRow_ are index positions,
// not row ids, so code that moves entries has to carry them along. Selection and row count changes
// raise selectionChanges_, which Idle turns into one refresh.
const PropertyTableEntry kDisplayListTable[] = {
    {"CDisplayList", propCString, 0, 0, kDisplayListClassId},
    QN_DISPLAY_LIST_PROPERTY_ROWS(CDisplayList),
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

}  // namespace

CDisplayList::CDisplayList() = default;

// The list owns the fontName_ handle and releases it here; a null handle means there is nothing to
// free.
CDisplayList::~CDisplayList() {
    if (fontName_) FreeHandle(&fontName_);
}

const PropertyTableEntry* CDisplayList::GetPropertyTable() const { return kDisplayListTable; }

bool CDisplayList::IsClass(int32_t classId) const {
    return classId == kDisplayListClassId || CPane::IsClass(classId);
}

// Compares only the group column, with the top bit masked off the key before it is used as a
// column number. Without grouping or a source all rows count as one group, so callers that need
// real groups check Grouped() themselves.
bool CDisplayList::SameGroup(int32_t a, int32_t b) {
    CDataSource* source = DataSource();
    if (!Grouped() || !source) return true;
    return source->CompareRows(a, b, groupSortKeyDSCol_ & 0x7FFFFFFF, 1) == 0;
}

// The top bit of sortOnDSCol_ is the descending flag and the rest the column. Ties go to the
// secondary column, then to the row id, so two different rows never compare equal. Descending
// reverses the whole result, tie-breaks included: rows 3 and 7 with equal values come as 3, 7
// ascending and 7, 3 descending.
int32_t CDisplayList::SortCompare(int32_t a, int32_t b) {
    CDataSource* source = DataSource();
    const uint32_t sort = static_cast<uint32_t>(sortOnDSCol_);
    const uint32_t column = sort & 0x7FFFFFFFu;
    int32_t r = 0;
    if (source && column != kSortByRowId) {
        r = source->CompareRows(a, b, static_cast<int32_t>(column), 0);
        if (r == 0 && secondarySortOnDSCol_ > 0 && secondarySortOnDSCol_ != 0x7FFFFFFF)
            r = source->CompareRows(a, b, secondarySortOnDSCol_, 0);
    }
    if (r == 0) r = a < b ? -1 : (a > b ? 1 : 0);
    return (sort & kSortDescending) ? -r : r;
}

// Passes the index's filter question on to the list that owns it, so a list class changes which
// rows appear by its own IncludeRow. ForEachGroupMember and SyncWithSource both ask through the
// index and so apply the same filter.
bool CListRowMap::IncludeRow(int32_t row) { return owner_->IncludeRow(row); }

void CDisplayList::InvalidateRow(int32_t row, bool toEnd) {
    // Past the last row only "to the end" has something to clear (a removed last row).
    if (row < 0 || (row >= RowCount() && !toEnd)) return;
    RECT r{};
    if (!GetRowRect(row, -2, &r, false) || RectIsEmpty(r)) return;
    RECT view{};
    GetViewRect(&view);
    // Rows scrolled out of sight have nothing to redraw unless the rest of the pane goes too.
    if (!toEnd && (r.bottom <= view.top || r.top >= view.bottom || r.right <= view.left || r.left >= view.right)) return;
    // When rows below have moved too, the area is stretched down to the bottom of the view, which
    // also wipes what a removed last row left behind.
    if (toEnd) {
        RECT view{};
        GetViewRect(&view);
        r.bottom = std::max(r.bottom, view.bottom);
    }
    InvalidateRect(r);
}

// Method 0 leaves drawing to the caller, 1 marks the area for the next paint, and 2 also has the
// window paint before the call returns.
void CDisplayList::RedrawRowNow(int32_t row, bool toEnd, int32_t updateMethod) {
    switch (updateMethod) {
    case 0:
        break;
    case 1:
        InvalidateRow(row, toEnd);
        break;
    case 2:
        InvalidateRow(row, toEnd);
        if (GetHWND()) UpdateWindow(GetHWND());
        break;
    default:
        DebugPrint("CZwtPane::RedrawRowNow invalid UpdateMethod %d\n", updateMethod);
        break;
    }
}

// Applies one mode to a range of rows, given in either order and clamped to the list. Only rows
// whose state really changes are written and redrawn, but selectionChanges_ goes up even when none
// did. The rectangle modes look only at rows inside the range, so callers pass the whole list.
void CDisplayList::SelectRows(int32_t from, int32_t to, int32_t mode, const RECT* rect) {
    const int32_t count = RowCount();
    if (count <= 0) return;
    int32_t low = std::min(from, to), high = std::max(from, to);
    int32_t first = std::max(low, 0), last = std::min(high, count - 1);
    // These two modes also have to clear rows outside the wanted set, so they visit the whole
    // list. With from 5 and to 2, kSelectOnly selects rows 2 to 5 and clears the others.
    if (mode == kSelectOnly) first = 0, last = count - 1;
    if (mode == kSelectSimilar) first = 0, last = count - 1;
    CDataSource* source = DataSource();
    int32_t anchorSource = -1;
    if (mode == kSelectSimilar && anchorCell_[0] >= 0 && anchorCell_[0] < count)
        anchorSource = rows_.GetRowId(anchorCell_[0]);
    const int32_t anchorColumn = ColumnToDSColumn(anchorCell_[1]);
    for (int32_t i = first; i <= last; i++) {
        const bool was = rows_.RowSelected(i, 0, false) != 0;
        bool now = was;
        switch (mode) {
        case kSelectOn: now = true; break;
        case kSelectOff: now = false; break;
        case kSelectToggle: now = !was; break;
        case kSelectOnly: now = i >= low && i <= high; break;
        case kSelectInRect:
        case kSelectToggleInRect: {
            RECT r{};
            const bool meets = rect && GetRowRect(i, -2, &r, false) && r.left < rect->right &&
                               rect->left < r.right && r.top < rect->bottom && rect->top < r.bottom;
            if (mode == kSelectInRect) now = meets;
            else if (meets) now = !was;
            break;
        }
        case kSelectSimilar:
            // A row is similar when it matches the anchor cell's row in the anchor cell's column.
            // Without a source or a valid anchor cell nothing matches, and the whole selection is
            // cleared.
            now = source && anchorSource >= 0 &&
                  source->CompareRows(rows_.GetRowId(i), anchorSource, anchorColumn, 1) == 0;
            break;
        default: return;
        }
        if (now != was) {
            rows_.RowSelected(i, now ? 1 : 0, true);
            RedrawRowNow(i, false, 1);
        }
    }
    selectionChanges_++;
}

// The anchor and current row are set before the check for a negative row, so passing -1 with
// makeAnchor clears both. With select false the selection stays as it is, which Resort relies on.
void CDisplayList::SelectRow(int32_t row, bool select, bool makeAnchor, bool) {
    if (makeAnchor) currentRow_ = anchorRow_ = row;
    if (row < 0) return;
    if (select) SelectRows(row, row, kSelectOnly, nullptr);
}

int32_t CDisplayList::InsertRow(int32_t position, int32_t sourceRow, int32_t update) {
    if (!rows_.InsertRow(position, sourceRow, nullptr)) return -1;
    RedrawRowNow(position, true, update);
    if (RowCount() == 1) {
        anchorRow_ = 0;
        currentRow_ = -1;
    } else {
        // Positions at or below the new row move down with their rows: after an insertion at 2, an
        // anchor at 2 becomes 3 and still names the same row.
        if (anchorRow_ >= position) anchorRow_++;
        if (currentRow_ >= position) currentRow_++;
    }
    selectionChanges_++;
    return 0;
}

int32_t CDisplayList::RemoveRow(int32_t row, int32_t update) {
    const int32_t count = RowCount();
    if (row < 0 || row >= count) return -1;
    if (Grouped()) {
        // Members of a collapsed group have no entries of their own, so the group is opened before
        // the deletion; otherwise they would vanish from the list with the one row that stood for
        // them.
        if (rows_.RowGroupState(row, 0, false) == 1) {
            rows_.RowGroupState(row, 2, true);
            ExpandGroup(row);
        }
        const int32_t n = RowCount();
        // Deleting a level 0 row would leave the members below it without a header, so the next
        // member is promoted first. Its state becomes 2 when another member follows it, and 0 when
        // it is left alone.
        if (rows_.RowLevel(row, 0, false) == 0 && row + 1 < n && rows_.RowLevel(row + 1, 0, false) > 0) {
            rows_.RowLevel(row + 1, 0, true);
            const bool more = row + 2 < n && rows_.RowLevel(row + 2, 0, false) > 0;
            rows_.RowGroupState(row + 1, more ? 2 : 0, true);
        }
    }
    // In the other display modes the row's own area is invalidated while the entry still exists to
    // give a rectangle. In mode 0 the rows below move up, so everything from this position down is
    // redrawn after the deletion.
    if (displayMode_ != 0) InvalidateRow(row, false);
    const int32_t last = RowCount() - 1;
    if (!rows_.DeleteRow(row)) return -1;
    if (displayMode_ == 0) RedrawRowNow(row, true, update);
    // Positions after the removed row move up by one. One on the removed row stays and so names
    // the next row, unless the removed row was last: with 5 rows, removing row 4 takes a current
    // row of 4 to 3, and removing row 2 leaves a current row of 2 alone.
    auto follow = [&](int32_t* r) {
        if (*r > row || (*r == last && *r == row)) *r = std::max(*r - 1, 0);
    };
    follow(&anchorRow_);
    follow(&currentRow_);
    selectionChanges_++;
    return 0;
}

void CDisplayList::SetRowCount(int32_t n) {
    if (n < 0) n = 0;
    if (!rows_.SetRowCount(n)) return;
    for (int32_t i = 0; i < n; i++) {
        RowHeader header{};
        // The header is read before it is written back, so only the row id changes: each row is
        // numbered by its own position and the entry's other fields survive.
        if (!rows_.AccessRow(i, &header, false, nullptr)) continue;
        header.rowId = i;
        rows_.AccessRow(i, &header, true, nullptr);
    }
    Invalidate();
    selectionChanges_++;
}

// Walks the source rather than the index, so it also finds members of a collapsed group. sourceRow
// itself and filtered rows are skipped. The callback returns 1 to stop; the result is then 0, and
// 1 when the walk ran to its end or could not start. Each call costs a pass over the whole source.
int32_t CDisplayList::ForEachGroupMember(int32_t sourceRow, MemberProc callback, void* value, bool forwards) {
    CDataSource* source = DataSource();
    if (!source || !callback) return 1;
    const int32_t n = source->GetRowCount();
    for (int32_t k = 0; k < n; k++) {
        const int32_t r = forwards ? k : n - 1 - k;
        if (r == sourceRow || !rows_.IncludeRow(r) || !SameGroup(r, sourceRow)) continue;
        if (callback(this, r, value) == 1) return 0;
    }
    return 1;
}

bool CDisplayList::InsertBlock(int32_t position, const std::vector<RowHeader>& block) {
    const int32_t count = RowCount();
    const int32_t m = static_cast<int32_t>(block.size());
    if (m == 0) return true;
    if (position < 0 || position > count || !rows_.SetRowCount(count + m)) return false;
    RowHeader h{};
    // Entries move from the last one backwards because the old and new places can overlap. With 5
    // rows, position 2 and a block of 2, row 4 goes to 6, 3 to 5 and 2 to 4; going forwards, row 2
    // would overwrite row 4 before it was moved.
    for (int32_t i = count - 1; i >= position; i--) {
        rows_.AccessRow(i, &h, false, nullptr);
        rows_.AccessRow(i + m, &h, true, nullptr);
    }
    for (int32_t k = 0; k < m; k++) {
        h = block[static_cast<size_t>(k)];
        rows_.AccessRow(position + k, &h, true, nullptr);
    }
    return true;
}

void CDisplayList::ExpandGroup(int32_t row) {
    if (row < 0 || row >= RowCount()) return;
    // The members go in as one block in their sort order (the order adding them one by one gives),
    // so that a large group does not move the whole index once per member.
    std::vector<int32_t> members;
    const int32_t headerId = rows_.GetRowId(row);
    ForEachGroupMember(
        headerId,
        [](CDisplayList*, int32_t sourceRow, void* value) {
            static_cast<std::vector<int32_t>*>(value)->push_back(sourceRow);
            return 0;
        },
        &members, true);
    // Members already listed below the row are struck from the list, so expanding a group that is
    // open adds no duplicates and ends with a redraw.
    const uint8_t level = rows_.RowLevel(row, 0, false);
    for (int32_t i = row + 1; i < RowCount() && rows_.RowLevel(i, 0, false) > level; i++) {
        const int32_t id = rows_.GetRowId(i);
        members.erase(std::remove(members.begin(), members.end(), id), members.end());
    }
    if (members.empty()) {
        RedrawRowNow(row, true, 1);
        return;
    }
    // The header is sorted together with its members, and whichever comes first takes the header's
    // position, level and group state. With header 7 and members 3 and 9 in the order 3, 7, 9, row
    // 3 becomes the header entry and 7 and 9 go in below it one level deeper. The entry for 7
    // keeps its other fields.
    RowHeader header{};
    rows_.AccessRow(row, &header, false, nullptr);
    std::vector<int32_t> order = members;
    order.push_back(headerId);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return SortCompare(a, b) < 0; });
    const int32_t last = row + 1;
    std::vector<RowHeader> block;
    block.reserve(order.size());
    int32_t headerAt = 0;
    for (size_t k = 0; k < order.size(); k++) {
        RowHeader h{};
        if (order[k] == headerId) {
            h = header;
            headerAt = static_cast<int32_t>(k);
        } else {
            h.rowId = order[k];
            h.point[0] = h.point[1] = kPointUnset;
        }
        h.level = static_cast<int8_t>(k == 0 ? level : level + 1);
        if (k == 0) h.groupState = header.groupState;
        else h.groupState = 0;
        block.push_back(h);
    }
    // The old header's entry becomes the block's first; the rest goes in after it.
    rows_.AccessRow(row, &block[0], true, nullptr);
    block.erase(block.begin());
    const int32_t added = static_cast<int32_t>(block.size());
    if (!InsertBlock(last, block)) return;
    // A position on the old header follows that row to its new place in the block, and positions
    // further down move by the rows added. With the header at 4, sorted second, and two rows
    // added, 4 becomes 5 and 6 becomes 8.
    auto follow = [&](int32_t* r) {
        if (*r > row) *r += added;
        else if (*r == row) *r = row + headerAt;
    };
    follow(&anchorRow_);
    follow(&currentRow_);
    RedrawRowNow(row, true, 1);
    AdjustScrollBars();
    selectionChanges_++;
}

// Removes the run of deeper rows after this one by copying the rest of the index up over it. The
// group state is left alone; ToggleOutline sets it afterwards.
void CDisplayList::CollapseGroup(int32_t row) {
    if (row < 0 || row >= RowCount()) return;
    const uint8_t level = rows_.RowLevel(row, 0, false);
    const int32_t count = RowCount();
    int32_t end = row + 1;
    while (end < count && rows_.RowLevel(end, 0, false) > level) end++;
    const int32_t removed = end - (row + 1);
    if (removed > 0) {
        RowHeader h{};
        for (int32_t i = end; i < count; i++) {
            rows_.AccessRow(i, &h, false, nullptr);
            rows_.AccessRow(i - removed, &h, true, nullptr);
        }
        // What is left in the tail has already been copied up, but it still has to be cleared
        // before the cut, because the index keeps counts of selected and marked rows.
        for (int32_t i = count - removed; i < count; i++) {
            rows_.RowSelected(i, 0, true);
            rows_.RowMark(i, 0, true);
        }
        rows_.SetRowCount(count - removed);
        const int32_t newLast = std::max(count - removed - 1, 0);
        // A position inside the closed group goes to the row that now follows the header, or to
        // the last row if none does. With header 2, members 3 to 5 and 10 rows, 8 becomes 5 and 4
        // becomes 3.
        auto follow = [&](int32_t* r) {
            if (*r >= end) *r -= removed;
            else if (*r > row) *r = std::min(row + 1, newLast);
        };
        follow(&anchorRow_);
        follow(&currentRow_);
    }
    RedrawRowNow(row, true, 1);
    AdjustScrollBars();
    selectionChanges_++;
}

// State 1 is collapsed and 2 expanded; other states have nothing to toggle. State 3 is set and
// drawn while the change runs. The final state is written to the same position afterwards, which
// holds the group's first entry even if expanding put another row there.
void CDisplayList::ToggleOutline(int32_t row, int32_t updateMethod) {
    if (row < 0 || row >= RowCount()) return;
    const uint8_t state = rows_.RowGroupState(row, 0, false);
    if (state != 1 && state != 2) return;
    rows_.RowGroupState(row, 3, true);
    RedrawRowNow(row, false, updateMethod);
    if (state == 1) ExpandGroup(row);
    else CollapseGroup(row);
    rows_.RowGroupState(row, state == 1 ? 2 : 1, true);
    RedrawRowNow(row, false, updateMethod);
}

// Returns 0 when the row was added and -1 when it is already shown, there is no source or the
// insertion failed. The first scan looks at level 0 rows only, checking for the row itself and for
// the first header of its group. The row must already exist in the source, since comparing and
// expanding read it there.
int32_t CDisplayList::AddSourceRow(int32_t sourceRow, int32_t update) {
    if (!DataSource()) return -1;
    const int32_t count = RowCount();
    int32_t header = -1;
    for (int32_t i = 0; i < count; i++) {
        if (rows_.RowLevel(i, 0, false) != 0) continue;
        const int32_t id = rows_.GetRowId(i);
        if (id == sourceRow) return -1;
        if (header < 0 && (!Grouped() || SameGroup(id, sourceRow))) header = i;
    }
    if (Grouped() && header >= 0) {
        // A member already shown inside the group also counts as present.
        for (int32_t i = header + 1; i < count && rows_.RowLevel(i, 0, false) > 0; i++)
            if (rows_.GetRowId(i) == sourceRow) return -1;
    }
    if (header < 0) return InsertRow(0, sourceRow, update);
    // Opening a collapsed group collects its members from the source, which brings the new row in
    // at its sorted place, so no separate insertion is made.
    if (Grouped() && rows_.RowGroupState(header, 0, false) == 1) {
        rows_.RowGroupState(header, 2, true);
        ExpandGroup(header);
        RedrawRowNow(header, true, update);
        return 0;
    }
    // Steps past every row that sorts at or before the new one, stopping in a grouped list at the
    // next level 0 row so that the search stays inside the group.
    int32_t at = header;
    while (at < RowCount() && SortCompare(rows_.GetRowId(at), sourceRow) <= 0) {
        at++;
        if (Grouped() && at < RowCount() && rows_.RowLevel(at, 0, false) == 0) break;
    }
    if (!Grouped()) return InsertRow(at, sourceRow, update);
    // A row that sorts before the header takes over as header, and the old one, now a position
    // lower, becomes a plain member at level 1.
    if (SortCompare(sourceRow, rows_.GetRowId(header)) < 0) {
        if (InsertRow(header, sourceRow, update) != 0) return -1;
        rows_.RowLevel(header + 1, 1, true);
        rows_.RowGroupState(header + 1, 0, true);
        rows_.RowLevel(header, 0, true);
        rows_.RowGroupState(header, 2, true);
        return 0;
    }
    rows_.RowGroupState(header, 2, true);
    if (InsertRow(at, sourceRow, update) != 0) return -1;
    rows_.RowLevel(at, 1, true);
    return 0;
}

// The current row is remembered by source id because sorting changes positions. It is looked up
// afterwards without touching the selection, and the anchor moves to it as well. Returns 6001 when
// the ungrouped sort fails, leaving the current row unrestored.
int32_t CDisplayList::Resort() {
    const int32_t remembered = currentRow_ >= 0 && currentRow_ < RowCount() ? rows_.GetRowId(currentRow_) : -1;
    if (!Grouped()) {
        if (!rows_.SortRanked(static_cast<uint32_t>(sortOnDSCol_), secondarySortOnDSCol_)) return 6001;
    } else {
        const int32_t before = RowCount();
        rows_.Resort(static_cast<uint32_t>(sortOnDSCol_), groupSortKeyDSCol_, (displayListAttrs_ & 4) == 0, -1);
        if (RowCount() != before) AdjustScrollBars();
    }
    if (remembered >= 0) SelectRow(rows_.FindRowById(remembered), false, true, true);
    selectionChanges_++;
    return 0;
}

void CDisplayList::SyncWithSource() {
    CDataSource* source = DataSource();
    const int32_t sourceRows = source ? source->GetRowCount() : 0;
    // An empty grouped index is built whole by the grouping, which takes the rows from the source:
    // laying them out one by one first would only be thrown away (a million rows are megabytes).
    if (RowCount() == 0 && Grouped() && sourceRows > 0) {
        anchorRow_ = 0;
        currentRow_ = -1;
        selectionChanges_++;
        Resort();
        AdjustScrollBars();
        Invalidate();
        return;
    }
    // One pass over the index instead of a search per source row: position of each source row.
    std::vector<int32_t> where(static_cast<size_t>(sourceRows), -1);
    for (int32_t i = 0; i < RowCount(); i++) {
        const int32_t id = rows_.GetRowId(i);
        if (id >= 0 && id < sourceRows) where[static_cast<size_t>(id)] = i;
    }
    // Accepted rows without an entry are to be added, and rejected rows that have one are to be
    // dropped. Members of collapsed groups have no entry, so they count as new here.
    std::vector<int32_t> added;
    std::vector<bool> drop(static_cast<size_t>(sourceRows), false);
    bool anyDropped = false;
    for (int32_t r = 0; r < sourceRows; r++) {
        const bool accept = rows_.IncludeRow(r);
        if (accept && where[static_cast<size_t>(r)] < 0) added.push_back(r);
        else if (!accept && where[static_cast<size_t>(r)] >= 0) drop[static_cast<size_t>(r)] = anyDropped = true;
    }
    // Rows past the source's end and rejected rows leave in one pass, and new rows are appended
    // at once: one by one, each would move or regrow the whole index.
    const int32_t count = RowCount();
    // Compacts the index in place, with kept as the next position to write, never ahead of the one
    // being read. The current row and anchor lose one for each dropped row above them: with rows 1
    // and 3 of 6 gone, a current row of 4 becomes 2.
    int32_t kept = 0, anchor = anchorRow_, current = currentRow_;
    for (int32_t i = 0; i < count; i++) {
        RowHeader header{};
        rows_.AccessRow(i, &header, false, nullptr);
        const bool gone = header.rowId >= sourceRows || (anyDropped && header.rowId >= 0 &&
                                                         drop[static_cast<size_t>(header.rowId)]);
        if (gone) {
            if (i < anchorRow_ || (i == anchorRow_ && i == count - 1)) anchor--;
            if (i < currentRow_ || (i == currentRow_ && i == count - 1)) current--;
            continue;
        }
        if (kept != i) rows_.AccessRow(kept, &header, true, nullptr);
        kept++;
    }
    if (kept != count) {
        // The index keeps its selected and marked counts: the dropped tail is cleared first.
        for (int32_t i = kept; i < count; i++) {
            rows_.RowSelected(i, 0, true);
            rows_.RowMark(i, 0, true);
        }
        rows_.SetRowCount(kept);
        anchorRow_ = std::max(anchor, 0);
        currentRow_ = currentRow_ < 0 ? -1 : std::max(current, 0);
        selectionChanges_++;
    }
    if (!added.empty() && rows_.SetRowCount(kept + static_cast<int32_t>(added.size()))) {
        if (kept == 0) {
            // Every row is new: their ids go in in one walk over the index.
            rows_.ForEachRow(
                [](int32_t index, RowHeader* row, void* ids) {
                    row->rowId = (*static_cast<const std::vector<int32_t>*>(ids))[static_cast<size_t>(index)];
                },
                &added, false);
        } else {
            for (size_t k = 0; k < added.size(); k++) {
                RowHeader header{};
                const int32_t at = kept + static_cast<int32_t>(k);
                rows_.AccessRow(at, &header, false, nullptr);
                header.rowId = added[k];
                rows_.AccessRow(at, &header, true, nullptr);
            }
        }
        if (kept == 0) {
            anchorRow_ = 0;
            currentRow_ = -1;
        }
        selectionChanges_++;
    }
    // New rows were appended without regard to order, so the sort has to come after them. It finds
    // the current row by position, which is why currentRow_ was corrected first.
    Resort();
    AdjustScrollBars();
    Invalidate();
}

// Moves the entry to position 0 and shifts those before it down by one. For row 3, positions 0 to
// 2 become 1 to 3, 3 becomes 0 and 5 stays.
void CDisplayList::BringRowToFront(int32_t row) {
    if (row <= 0 || row >= RowCount() || !rows_.MoveRowToFront(row)) return;
    auto follow = [&](int32_t* r) {
        if (*r == row) *r = 0;
        else if (*r >= 0 && *r < row) (*r)++;
    };
    follow(&currentRow_);
    follow(&anchorRow_);
}

void CDisplayList::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                             int32_t sourceColumn) {
    const bool shift = gShiftDown, control = gControlDown;
    // A click off the rows forgets the anchor cell and, without Shift, clears the selection. A
    // rubber band then selects the rows it meets, or toggles them when Shift is held.
    if (hit == kHitNothing || row < 0 || row >= RowCount()) {
        anchorCell_[0] = anchorCell_[1] = -1;
        if (!shift) SelectRows(0, RowCount() - 1, kSelectOff, nullptr);
        if (TrackRubberBand(h, v)) {
            const RECT band = SelectionRect();
            SelectRows(0, RowCount() - 1, shift ? kSelectToggleInRect : kSelectInRect, &band);
        }
        return;
    }
    // In the ticks of the last mouse-up (the message time in 16 ms steps) and of the double-click
    // time: milliseconds against ticks never made a double click.
    const uint32_t now = static_cast<uint32_t>(GetTickCount()) >> 4;
    const bool sameCell = row == anchorCell_[0] && column == anchorCell_[1];
    const bool doubleClick = !gRightClick && sameCell &&
                             now - static_cast<uint32_t>(gMouseUpTicks) < static_cast<uint32_t>(GetDoubleClickTicks());
    lastClickTicks_ = now;
    // A repeated single click on the same cell is offered to ClickCurrentCell first; when that
    // returns true, the selection and the current row stay as they were.
    if (sameCell && !doubleClick && ClickCurrentCell(row, column, sourceRow, sourceColumn)) return;
    userSelection_ = true;
    if (displayMode_ != 0) {
        BringRowToFront(row);
        RedrawRowNow(0, false, 2);
        row = 0;
    }
    currentRow_ = row;
    anchorCell_[0] = row;
    anchorCell_[1] = column;
    // Only Shift without Control keeps the anchor, as the fixed end of the range. A click on 2,
    // Shift-click on 6 and Shift-click on 4 select 2 to 6 and then 2 to 4.
    if (!(shift && !control)) anchorRow_ = currentRow_;
    bool toDrag = false;
    if (!shift && !control) {
        // A click on a row that is already selected leaves the selection whole for now, so that
        // all of it can be dragged. Narrowing it to this row waits for the end of the method, once
        // no drag has begun.
        if (!rows_.RowSelected(row, 0, false)) SelectRows(row, row, kSelectOnly, nullptr);
    } else if (shift && !control) {
        SelectRows(anchorRow_, currentRow_, kSelectOnly, nullptr);
    } else if (control && !shift) {
        if (doubleClick) {
            // The first click of the pair may have toggled the row off, so the second sets it on
            // instead of toggling again.
            SelectRows(row, row, kSelectOn, nullptr);
        } else {
            SelectRows(row, row, kSelectToggle, nullptr);
            toDrag = true;
        }
    } else {
        SelectRows(0, RowCount() - 1, kSelectSimilar, nullptr);
    }
    if (!toDrag && doubleClick && DblClick(h, v, row, column, sourceRow, sourceColumn)) return;
    if (IsMouseDown() && WaitMouseMoved()) {
        StartDrag(h, v);
        return;
    }
    if (shift || control || gRightClick) return;
    SelectRows(currentRow_, currentRow_, kSelectOnly, nullptr);
}

void CDisplayList::MouseDown(int h, int v) {
    int32_t row = -1, column = -1, sourceRow = -1, sourceColumn = -1;
    RECT rect{};
    const int32_t hit = HitTest(h, v, &row, &column, &rect, &sourceRow, &sourceColumn);
    ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
}

void CDisplayList::DoKey(int character, int keyCode) {
    switch (keyCode) {
    case VK_TAB:
        DoCommand(110);
        return;
    case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        // With Control, the arrow keys nudge the selected rows, while Home and End are swallowed
        // without effect.
        if (gControlDown) {
            if (keyCode != VK_END && keyCode != VK_HOME) NudgeSelection(keyCode);
        } else {
            MoveCurrentInLayout(keyCode);
        }
        return;
    default:
        break;
    }
    if (keyCode == 0 && character == ' ') {
        ToggleOutline(currentRow_, 2);
        return;
    }
    CPane::DoKey(character, keyCode);
}

// Bit 0x80 of tableAttrs_ selects the list's own grid, with origins raised to at least 0 and
// spacings to at least 1; otherwise all four values are 100. Callers may pass null for values they
// do not need.
void CDisplayList::GetGridSettings(int32_t* originV, int32_t* originH, int32_t* spacingV, int32_t* spacingH) {
    const bool own = (tableAttrs_ & 0x80) != 0;
    if (originV) *originV = own ? std::max<int32_t>(gridTop_, 0) : 100;
    if (originH) *originH = own ? std::max<int32_t>(gridLeft_, 0) : 100;
    if (spacingV) *spacingV = own ? std::max<int32_t>(gridV_, 1) : 100;
    if (spacingH) *spacingH = own ? std::max<int32_t>(gridH_, 1) : 100;
}

std::string CDisplayList::SelectionCountLine() { return SelectionCountText(rows_.GetSelectedCount(), RowCount()); }

// However many changes were made since the last idle call, the count is shown once and the counter
// reset. The result 1 reports that work was done; with no changes the base class decides.
int CDisplayList::Idle() {
    if (selectionChanges_ == 0) return CPane::Idle();
    ShowSelectionCount();
    selectionChanges_ = 0;
    return 1;
}

int CDisplayList::DoCommand(int32_t command) {
    switch (command) {
    case 15:
        if (RowCount() > 0) SelectRows(0, RowCount() - 1, kSelectOff, nullptr);
        return 1;
    case 23:
        if (RowCount() > 0) SelectRows(0, RowCount() - 1, kSelectOn, nullptr);
        return 1;
    case 135:
        if (gShiftDown && gControlDown) Arrange(displayMode_ == 1 ? 1 : 2);
        else Arrange(3);
        return 1;
    // Uses the cell last clicked as the model; after a click on empty space there is none, and the
    // command clears the selection.
    case 608:
        SelectRows(0, RowCount() - 1, kSelectSimilar, nullptr);
        return 1;
    default:
        return CPane::DoCommand(command);
    }
}

CPropertyRoot* MakeDisplayList() { return new CDisplayList(); }
