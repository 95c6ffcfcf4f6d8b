// Display lists in free layout: row bounds from the subclass, drawing, keyboard moves and nudges,
// arrangement in lines, columns or on the grid; and the list's font and status-line texts.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fields/display_list.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/font_table.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"

namespace {

// Free layout rests on GetDSCellBounds and SetDSCellBounds, which a subclass supplies: one gives a
// row's rectangles, the other moves the row. The code between them measures, hit-tests, paints and
// computes new positions. The order of the row index is the stacking order with row 0 in front, so
// painting walks it backwards and hit testing forwards. The parts to paint come from the context
// list, counted by PartCount. Arranging and nudging set new positions first and adjust the scroll
// bars afterwards. Display mode 0 leaves painting and the content rectangle to CPane. Status text
// goes out through this hook, which may be null.
ListStatusProc gListStatus = nullptr;

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Edges that only touch do not count: spans 0 to 10 and 10 to 20 are apart. ArrangeGrid relies on
// this to let rows sit flush against each other.
bool Overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void SetListStatusHook(ListStatusProc hook) { gListStatus = hook; }

// The context must be null or point to 32-bit column numbers ending with -1. Counting stops at 256
// entries, so Draw and HitTest, which loop up to this count, read no further than that either.
int32_t CDisplayList::PartCount() {
    const auto* parts = static_cast<const int32_t*>(context_);
    if (!parts) return 0;
    int32_t n = 0;
    while (n < 256 && parts[n] != -1) n++;
    return n;
}

// The position is the top-left corner of the part -4 rectangle, which need not be the corner of
// the whole row. A null point just asks whether the row has a position.
bool CDisplayList::GetRowPosition(int32_t sourceRow, POINT* point, int32_t row) {
    RECT r{};
    if (!GetDSCellBounds(sourceRow, -4, &r, row)) return false;
    if (point) *point = POINT{r.left, r.top};
    return true;
}

// Column -2 means the whole row and must bypass ColumnToDSColumn, since it is no real column. On
// failure the caller's rectangle is emptied rather than left as it was.
bool CDisplayList::GetRowRect(int32_t row, int32_t column, RECT* rect, bool) {
    RECT r{};
    bool found = false;
    if (row >= 0 && row < RowCount()) {
        const int32_t part = column == -2 ? -2 : ColumnToDSColumn(column);
        found = GetDSCellBounds(rows_.GetRowId(row), part, &r, row);
    }
    if (rect) *rect = found ? r : RECT{};
    return found;
}

// Free-layout rows lie in no particular order, so every row is tested. The result is the lowest
// and highest overlapping row: if only rows 1 and 6 overlap, it is 1 and 6, though rows 2 to 5 lie
// elsewhere. With no overlap both are -1 and the result is false.
bool CDisplayList::GetVisibleRows(const RECT& rect, int32_t* first, int32_t* last) {
    int32_t lo = -1, hi = -1;
    for (int32_t i = 0; i < RowCount(); i++) {
        RECT r{};
        if (!GetRowRect(i, -2, &r, false) || !Overlaps(r, rect)) continue;
        if (lo < 0) lo = i;
        hi = i;
    }
    if (first) *first = lo;
    if (last) *last = hi;
    return lo >= 0;
}

// The right and bottom edges count as inside, unlike in Overlaps. The rectangle is written
// whenever the part has bounds, even if the point misses it.
bool CDisplayList::PointInCell(int h, int v, int32_t sourceRow, int32_t part, RECT* rect, int32_t row) {
    RECT r{};
    if (!GetDSCellBounds(sourceRow, part, &r, row)) return false;
    if (rect) *rect = r;
    return h >= r.left && h <= r.right && v >= r.top && v <= r.bottom;
}

int32_t CDisplayList::HitTest(int h, int v, int32_t* row, int32_t* column, RECT* rect, int32_t* sourceRow,
                              int32_t* sourceColumn) {
    // Each output may be null, and all are reset first, so a miss leaves -1 and an empty rectangle
    // instead of old values.
    if (row) *row = -1;
    if (column) *column = -1;
    if (rect) *rect = RECT{};
    if (sourceRow) *sourceRow = -1;
    if (sourceColumn) *sourceColumn = -1;
    const auto* parts = static_cast<const int32_t*>(context_);
    const int32_t partCount = PartCount();
    // Row 0 is drawn on top, so it is tested first.
    for (int32_t i = 0; i < RowCount(); i++) {
        const int32_t id = rows_.GetRowId(i);
        // Without a parts list the loop still runs once, with part -2, so the whole row can be
        // hit.
        for (int32_t k = 0; k < std::max(partCount, 1); k++) {
            const int32_t part = partCount ? parts[k] : -2;
            RECT r{};
            if (!PointInCell(h, v, id, part, &r, i)) continue;
            if (row) *row = i;
            // Negative parts are special codes, not source columns, and go back to the caller
            // unmapped.
            if (column) *column = part < 0 ? part : DSColumnToColumn(part);
            if (rect) *rect = r;
            if (sourceRow) *sourceRow = id;
            if (sourceColumn) *sourceColumn = part;
            return kHitPart;
        }
    }
    return kHitNothing;
}

void CDisplayList::EraseBackground(const RECT& rect) { EraseRectangle(rect); }

void CDisplayList::DrawCell(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected, int32_t,
                            int32_t, bool) {
    CDataSource* source = DataSource();
    if (!source) return;
    if (selected) {
        BeforeSelectionFill(rect);
        // The fill is stronger while the list is active, which is why FocusGained and FocusLost
        // both invalidate the selection.
        SetSystemColor(IsActive() ? COLOR_HIGHLIGHT : COLOR_3DLIGHT, 0);
        PaintRectangle(rect);
        SetForeColorRGB(RGB(0, 0, 0));
    }
    CTypedValue value;
    value.SetKind(kValueText);
    // The fill is already painted here, so a selected cell whose text cannot be fetched, or is
    // empty, still shows as selected.
    if (source->GetCell(sourceRow, sourceColumn, &value) != 0) return;
    int32_t length = 0;
    const char* text = value.GetTextPointer(&length);
    if (!text || length <= 0) return;
    if (selected && IsActive()) SetSystemColor(COLOR_HIGHLIGHTTEXT, 0);
    // At most 1000 bytes of text are drawn. The ascent comes from RecalcFont, which must have run
    // for the current font if the baseline is to be right.
    DrawTextAligned(rect, metrics_.ascent, text, std::min<int32_t>(length, 1000), kAlignBaseline);
    // The colour goes back to black so that highlighted text does not tint the next cell drawn.
    SetForeColorRGB(RGB(0, 0, 0));
}

void CDisplayList::Draw(const RECT& rect) {
    if (displayMode_ == 0) {
        CPane::Draw(rect);
        return;
    }
    EraseBackground(rect);
    const auto* parts = static_cast<const int32_t*>(context_);
    const int32_t partCount = PartCount();
    // Painting from the last row to the first leaves row 0 on top, in agreement with HitTest.
    // Changing one order without the other would make clicks pick a covered row.
    for (int32_t i = RowCount() - 1; i >= 0; i--) {
        const int32_t id = rows_.GetRowId(i);
        const bool selected = rows_.RowSelected(i, 0, false) != 0;
        for (int32_t k = 0; k < partCount; k++) {
            RECT r{};
            if (!GetDSCellBounds(id, parts[k], &r, i) || !Overlaps(r, rect)) continue;
            DrawCell(id, parts[k], r, selected, i, DSColumnToColumn(parts[k]), false);
        }
    }
    CPane::Draw(rect);
}

void CDisplayList::GetContentRect(RECT* rect) {
    if (displayMode_ == 0) {
        CPane::GetContentRect(rect);
        return;
    }
    // Starting from a one-unit rectangle at the origin keeps the content rectangle non-empty for
    // an empty list and makes it include the origin even if all rows lie elsewhere.
    RECT all{0, 0, 1, 1};
    for (int32_t i = 0; i < RowCount(); i++) {
        RECT r{};
        // Rows whose left edge is below -30000 are left out, so a row put that far away does not
        // stretch the scroll range.
        if (!GetRowRect(i, -2, &r, false) || r.left < -30000) continue;
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
    }
    if (rect) *rect = all;
}

void CDisplayList::InvalidateSelection() {
    for (int32_t i = 0; i < RowCount(); i++)
        if (rows_.RowSelected(i, 0, false)) InvalidateRow(i, false);
}

void CDisplayList::SetDisplayMode(int16_t mode) {
    displayMode_ = mode;
    // Mode 0 starts again from the origin. The scroll comes before AdjustScrollBars so that the
    // bars are set for the new offset.
    if (mode == 0) CWin::ScrollTo(0, 0);
    AdjustScrollBars();
    Invalidate();
}

void CDisplayList::BeginDraw() {
    CPane::BeginDraw();
    SetTextFont(fontNumber_);
    SetTextSize(fontSize_);
}

// Turns the stored font name into a font number and measures that font. It must run again after
// fontName_ or fontSize_ changes, as ApplyTextStyle does, because DrawCell uses the stored
// metrics.
void CDisplayList::RecalcFont() {
    fontNumber_ = 1;
    if (fontName_) {
        const uint8_t* name = static_cast<const uint8_t*>(LockHandle(fontName_));
        // The name starts with its length byte, so a name of 5 characters needs a handle of at
        // least 6 bytes. Requiring the length byte to be below the handle length keeps the lookup
        // inside the handle; otherwise font 1 stays.
        if (name && GetHandleLength(fontName_) > 0 && name[0] < GetHandleLength(fontName_)) {
            const int32_t n = GetFontNumber(1, name);
            if (n >= 0) fontNumber_ = n;
        }
        UnlockHandle(fontName_);
    }
    // BeginDraw selects the list's font and size, so the number must be settled before it. Only
    // between BeginDraw and EndDraw do the metrics describe this font.
    BeginDraw();
    RealizeCurrentFont();
    GetFontMetrics(&metrics_);
    EndDraw();
    AdjustScrollBars();
}

void CDisplayList::ApplyTextStyle(int mode, const TextStyle& style) {
    if (mode & kStyleFont) {
        unsigned char name[64] = {0};
        CFontTable* table = GetCurrentFontTable();
        // A font the table does not know, or one with an empty name, leaves the old name in place;
        // the old handle is freed only once a replacement name is at hand.
        if (table && table->GetFontInfo(1, style.font, name, nullptr, nullptr) && name[0]) {
            if (fontName_) FreeHandle(&fontName_);
            HandleFromBytes(name, &fontName_, static_cast<uint32_t>(name[0]) + 1);
        }
    }
    if (mode & kStyleSize) fontSize_ = style.size;
    if (mode & kStyleColour) fontColour_ = static_cast<int32_t>(style.colour);
    if (mode & kStyleSizeChange) {
        // Here style.size is a difference, added to the default size when none is set. The sum is
        // held within 1 to 32767: size 12 with a change of -14 gives -2, which becomes 1.
        int size = fontSize_ <= 0 ? GetDefaultTextSize() : fontSize_;
        size += style.size;
        fontSize_ = static_cast<int16_t>(size <= 0 ? 1 : std::min(size, 32767));
    }
    RecalcFont();
    Invalidate();
}

void CDisplayList::UpdateMenus() {
    TextStyle style;
    style.font = static_cast<int16_t>(fontNumber_);
    style.size = fontSize_;
    style.colour = static_cast<uint32_t>(fontColour_);
    MarkTextStyleMenus(style, 7);
    if (RowCount() > 0 && gMenuBar) {
        if (displayMode_ != 0) gMenuBar->EnableItem(135);
        gMenuBar->EnableItem(23);
    }
    CPane::UpdateMenus();
}

void CDisplayList::ResizeBy(int dx, int dy) {
    CPane::ResizeBy(dx, dy);
    // The pane is resized first because the arrangement reads the view rectangle. Mode 0 means no
    // automatic arrangement.
    if (const int16_t mode = GetAutoArrangeMode()) Arrange(mode);
}

void CDisplayList::ShowPosition(const POINT* point) {
    CView* window = GetWindow();
    if (!window || !window->IsClass(kToolBarWindowClassId) || !gListStatus) return;
    if (!point) {
        // Forgetting the last position makes the next one show even if it equals the one shown
        // before the line was cleared.
        lastShown_ = POINT{-32768, -32768};
        gListStatus(window, "");
        return;
    }
    // An unchanged position is not sent again, which spares the status line repeated updates
    // during small movements.
    if (point->x == lastShown_.x && point->y == lastShown_.y) return;
    lastShown_ = *point;
    char text[40];
    std::snprintf(text, sizeof text, "(%d, %d)", static_cast<int>(point->x), static_cast<int>(point->y));
    gListStatus(window, text);
}

void CDisplayList::ShowSelectionCount() {
    CView* window = GetWindow();
    if (!window || !window->IsClass(kToolBarWindowClassId)) return;
    if (gListStatus) gListStatus(window, SelectionCountLine().c_str());
    // Command 610 goes out only for selections marked as made by the user, and the flag is cleared
    // so that one such change sends it once.
    if (userSelection_) {
        DoCommand(610);
        userSelection_ = false;
    }
}

// Picks the row nearest to an origin by weighted distance between centres, then extends or
// replaces the selection as Shift was recorded for the press. If no row qualifies, neither
// selection nor current row changes.
void CDisplayList::MoveCurrentInLayout(int keyCode) {
    POINT origin{keyCode == VK_END ? 32767 : 0, keyCode == VK_END ? 32767 : 0};
    if (currentRow_ >= 0 && currentRow_ < RowCount()) {
        RECT r{};
        if (GetDSCellBounds(rows_.GetRowId(currentRow_), -4, &r, currentRow_)) origin = Centre(r);
    }
    // Distance across the arrow's direction counts ten times. For Right from (100, 100), a centre
    // at (150, 100) costs 50, while one at (110, 110) costs 10 + 10 * 10 = 110, so the row
    // straight ahead wins although it is farther away.
    int wx = 1, wy = 1;
    if (keyCode == VK_UP || keyCode == VK_DOWN) wx = 10;
    if (keyCode == VK_LEFT || keyCode == VK_RIGHT) wy = 10;
    int32_t best = -1;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < RowCount(); i++) {
        RECT r{};
        if (!GetDSCellBounds(rows_.GetRowId(i), -4, &r, i)) continue;
        const POINT c = Centre(r);
        if (keyCode == VK_LEFT && !(c.x < origin.x)) continue;
        if (keyCode == VK_UP && !(c.y < origin.y)) continue;
        if (keyCode == VK_RIGHT && !(c.x > origin.x)) continue;
        if (keyCode == VK_DOWN && !(c.y > origin.y)) continue;
        const int64_t d = int64_t(std::abs(c.x - origin.x)) * wx + int64_t(std::abs(c.y - origin.y)) * wy;
        // The strict comparison keeps the lower-numbered row, the one nearer the front, when two
        // are equally far.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best < 0) return;
    RedrawRowNow(currentRow_, false, 1);
    currentRow_ = best;
    if (gShiftDown && anchorRow_ >= 0 && anchorRow_ < RowCount()) {
        RECT a{}, b{};
        GetDSCellBounds(rows_.GetRowId(anchorRow_), -4, &a, anchorRow_);
        GetDSCellBounds(rows_.GetRowId(best), -4, &b, best);
        const POINT ca = Centre(a), cb = Centre(b);
        // The span is widened by 1 on each side so that it is never empty when the centres line
        // up: (50, 20) and (50, 80) give 49, 19, 51, 81.
        RECT span{std::min(ca.x, cb.x) - 1, std::min(ca.y, cb.y) - 1, std::max(ca.x, cb.x) + 1,
                  std::max(ca.y, cb.y) + 1};
        SelectRows(0, RowCount() - 1, kSelectInRect, &span);
    } else {
        // Without Shift the anchor follows the current row; with Shift it stays, so further
        // presses stretch or shrink the span from the same end.
        anchorRow_ = best;
        SelectRows(best, best, kSelectOnly, nullptr);
        userSelection_ = true;
    }
    RECT whole{};
    if (GetRowRect(best, -2, &whole, false)) ScrollRectIntoView(&whole);
}

void CDisplayList::NudgeSelection(int keyCode) {
    const int dx = keyCode == VK_LEFT ? -1 : (keyCode == VK_RIGHT ? 1 : 0);
    const int dy = keyCode == VK_UP ? -1 : (keyCode == VK_DOWN ? 1 : 0);
    bool first = true;
    for (int32_t i = 0; i < RowCount(); i++) {
        if (!rows_.RowSelected(i, 0, false)) continue;
        const int32_t id = rows_.GetRowId(i);
        POINT p{};
        if (!GetRowPosition(id, &p, i)) continue;
        // Invalidated before and after the move, since both the old and the new place need
        // repainting.
        InvalidateRow(i, false);
        SetDSCellBounds(id, p.x + dx, p.y + dy);
        InvalidateRow(i, false);
        // Only the first row moved reports its position, as the status line holds one pair of
        // coordinates.
        if (first && (displayMode_ == 1 || displayMode_ == 2)) {
            const POINT moved{p.x + dx, p.y + dy};
            ShowPosition(&moved);
        }
        first = false;
    }
    AdjustScrollBars();
}

// With origin 10 and spacing 25, value 37 has offset 27; one step covers only 25, so a second is
// added and the result is 60. For value 0 the offset is -10, the division truncates to 0 steps,
// and the result is 10, which is already the next line up. Without attribute 0x40 the value comes
// back unchanged.
int32_t CDisplayList::Snap(int32_t value, int32_t origin, int32_t spacing) const {
    if (!(tableAttrs_ & 0x40) || spacing < 1) return value;
    // Up to the next grid line: origin plus the smallest multiple of the spacing not below it.
    const int64_t offset = int64_t(value) - origin;
    int64_t steps = offset / spacing;
    if (steps * spacing < offset) steps++;
    return static_cast<int32_t>(origin + steps * spacing);
}

int32_t CDisplayList::Arrange(int32_t mode) {
    if (mode == 1 || mode == 2) {
        // Sorting comes first because ArrangeLines places rows in index order.
        if (mode == 1) Resort();
        ArrangeLines(mode == 1);
    } else if (mode == 3) {
        ArrangeGrid();
    } else {
        return 0;
    }
    Invalidate();
    AdjustScrollBars();
    return 0;
}

// Fills lines one after another in index order; the lambdas below swap the axes so that the same
// code serves rows and columns. Pinned rows and rows without bounds or a position are left where
// they are.
void CDisplayList::ArrangeLines(bool rows) {
    int32_t originV = 0, originH = 0, spacingV = 1, spacingH = 1;
    GetGridSettings(&originV, &originH, &spacingV, &spacingH);
    RECT view{};
    GetViewRect(&view);
    const int available = rows ? (view.right - view.left) - 20 : (view.bottom - view.top) - 20;
    // Along is the axis a line grows on (x for rows), across the other.
    const int32_t alongOrigin = rows ? originH : originV, acrossOrigin = rows ? originV : originH;
    const int32_t alongSpacing = rows ? spacingH : spacingV, acrossSpacing = rows ? spacingV : spacingH;
    struct Item {
        int32_t row, id;
        POINT position;
        RECT rect;
    };
    std::vector<Item> items;
    for (int32_t i = 0; i < RowCount(); i++) {
        Item it{i, rows_.GetRowId(i), {}, {}};
        if (IsRowPinned(it.id) || !GetRowRect(i, -2, &it.rect, false) || !GetRowPosition(it.id, &it.position, i))
            continue;
        items.push_back(it);
    }
    auto lo = [&](const RECT& r) { return rows ? r.left : r.top; };
    auto hi = [&](const RECT& r) { return rows ? r.right : r.bottom; };
    auto acrossLo = [&](const RECT& r) { return rows ? r.top : r.left; };
    auto acrossHi = [&](const RECT& r) { return rows ? r.bottom : r.right; };
    auto pAlong = [&](const POINT& p) { return rows ? p.x : p.y; };
    auto pAcross = [&](const POINT& p) { return rows ? p.y : p.x; };
    int32_t lineStart = acrossOrigin;
    size_t k = 0;
    while (k < items.size()) {
        size_t end = k;
        int32_t at = alongOrigin;
        int32_t reach = 0;
        // A line takes at least one row, then rows while their far edge stays within the area.
        while (end < items.size()) {
            const int32_t size = hi(items[end].rect) - lo(items[end].rect);
            // With origin 0, 200 available and three rows of 90, the running sums are 90, 180 and
            // 270, so two fit and the third opens the next line. The test on end > k lets an
            // oversized row have a line of its own; without it the outer loop would never advance.
            if (end > k && at + size > available) break;
            at += size;
            end++;
        }
        // Positions in a line share one coordinate across it. Reach is the largest gap from a
        // rectangle's near edge to its position: gaps of 12 and 30 put the shared position 30
        // beyond the line's start, so neither rectangle begins before it.
        for (size_t j = k; j < end; j++) reach = std::max(reach, pAcross(items[j].position) - acrossLo(items[j].rect));
        const int32_t lineAcross = Snap(lineStart + reach, acrossOrigin, acrossSpacing);
        int32_t next = alongOrigin, bottom = lineStart;
        for (size_t j = k; j < end; j++) {
            Item& it = items[j];
            const int32_t toPosition = pAlong(it.position) - lo(it.rect);
            const int32_t along = Snap(next + toPosition, alongOrigin, alongSpacing);
            const int32_t dAlong = along - pAlong(it.position), dAcross = lineAcross - pAcross(it.position);
            const int dx = rows ? dAlong : dAcross, dy = rows ? dAcross : dAlong;
            SetDSCellBounds(it.id, it.position.x + dx, it.position.y + dy);
            // The copy of the rectangle must follow the move, since the next row starts at its far
            // edge and the next line below its lowest edge.
            ShiftRect(&it.rect, dx, dy);
            next = hi(it.rect);
            bottom = std::max(bottom, acrossHi(it.rect));
        }
        lineStart = bottom + 4;
        k = end;
    }
}

// Assigns rows to grid slots so that each moves little. Both spacings are used as divisors, so
// GetGridSettings must never return less than 1.
void CDisplayList::ArrangeGrid() {
    int32_t originV = 0, originH = 0, spacingV = 1, spacingH = 1;
    GetGridSettings(&originV, &originH, &spacingV, &spacingH);
    RECT view{};
    GetViewRect(&view);
    const int32_t width = view.right - view.left, height = view.bottom - view.top;
    const int32_t across = std::max<int32_t>(0, (width - originH) / spacingH);
    // At least one column, because slotPoint divides by this even when the view is narrower than
    // the origin.
    const int32_t columns = std::max<int32_t>(1, across);
    // Room for every row at least. A view of 430 by 320 with horizontal origin 20 and spacing 100
    // has 4 columns and 3 * 4 = 12 slots; 15 rows raise that to 15.
    int64_t slotCount = std::max<int64_t>(RowCount(), int64_t(height / spacingV) * across);
    struct Item {
        int32_t row, id;
        POINT position;
        POINT offset;  // rectangle's top-left minus the position
        SIZE size;
        bool placed = false;
    };
    std::vector<Item> items;
    for (int32_t i = 0; i < RowCount(); i++) {
        Item it{i, rows_.GetRowId(i), {}, {}, {}};
        RECT r{};
        if (IsRowPinned(it.id) || !GetRowRect(i, -2, &r, false) || !GetRowPosition(it.id, &it.position, i)) continue;
        it.offset = POINT{r.left - it.position.x, r.top - it.position.y};
        it.size = SIZE{r.right - r.left, r.bottom - r.top};
        items.push_back(it);
    }
    std::vector<bool> taken(static_cast<size_t>(slotCount), false);
    std::vector<RECT> placed;
    auto slotPoint = [&](int64_t s) {
        return POINT{static_cast<int>(originH + spacingH * (s % columns)), static_cast<int>(originV + spacingV * (s / columns))};
    };
    auto rectAt = [&](const Item& it, POINT p) {
        return RECT{p.x + it.offset.x, p.y + it.offset.y, p.x + it.offset.x + it.size.cx, p.y + it.offset.y + it.size.cy};
    };
    // A free slot is not enough: a rectangle larger than the spacing can reach into neighbouring
    // slots, so it is also checked against those already placed.
    auto fits = [&](const Item& it, int64_t s) {
        if (taken[static_cast<size_t>(s)]) return false;
        const RECT r = rectAt(it, slotPoint(s));
        for (const RECT& p : placed)
            if (Overlaps(r, p)) return false;
        return true;
    };
    auto distance = [&](const Item& it, int64_t s) {
        const POINT p = slotPoint(s);
        const int64_t dx = p.x - it.position.x, dy = p.y - it.position.y;
        return dx * dx + dy * dy;
    };
    auto nearestSlot = [&](const Item& it) {
        for (;;) {
            int64_t best = -1, bestD = INT64_MAX;
            for (int64_t s = 0; s < slotCount; s++) {
                if (!fits(it, s)) continue;
                const int64_t d = distance(it, s);
                if (d < bestD) bestD = d, best = s;
            }
            if (best >= 0) return best;
            // When no slot fits, the grid grows downwards by 100 slots and the search repeats;
            // taken must grow with it, as fits indexes it by slot.
            slotCount += 100;
            taken.resize(static_cast<size_t>(slotCount), false);
        }
    };
    auto nearestItem = [&](int64_t s) {
        int64_t best = -1, bestD = INT64_MAX;
        for (size_t j = 0; j < items.size(); j++) {
            if (items[j].placed || !fits(items[j], s)) continue;
            const int64_t d = distance(items[j], s);
            if (d < bestD) bestD = d, best = static_cast<int64_t>(j);
        }
        return best;
    };
    auto place = [&](size_t j, int64_t s) {
        Item& it = items[j];
        const POINT p = slotPoint(s);
        SetDSCellBounds(it.id, p.x, p.y);
        it.placed = true;
        taken[static_cast<size_t>(s)] = true;
        placed.push_back(rectAt(it, p));
    };
    // The first pass places only rows that are also the closest candidate for their nearest slot.
    // A contested slot is left to the row with the better claim.
    for (size_t j = 0; j < items.size(); j++) {
        const int64_t s = nearestSlot(items[j]);
        if (nearestItem(s) == static_cast<int64_t>(j)) place(j, s);
    }
    for (size_t j = 0; j < items.size(); j++) {
        // Each turn gives a slot to its closest unplaced row, which may not be row j, so j
        // searches again until it is placed. Every turn places one row, so the loop ends.
        while (!items[j].placed) {
            const int64_t s = nearestSlot(items[j]);
            const int64_t other = nearestItem(s);
            place(other >= 0 ? static_cast<size_t>(other) : j, s);
        }
    }
}
