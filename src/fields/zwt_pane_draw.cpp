// Table panes in table layout: row and column geometry, hit testing, drawing of titles, cells and
// grid lines, the pointer and tips, column resizing and moving, scrolling by rows and columns,
// and the text export.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fields/zwt_pane.h"
#include "graphics/controls/text_writer.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"

namespace {

// A column's justification as a text alignment: the report tables' columns carry 8 (the system's
// natural alignment), which reads left to right; any value the drawing has no alignment for does.
int ColumnAlignment(int16_t justification) {
    return justification >= kAlignRight && justification <= kAlignWrap ? justification : kAlignBaseline;
}

// These numbers go to SetCursorById: the arrow over rows, the edge over a title's divider, the
// title cursor elsewhere, and the move cursor while a column is dragged.
constexpr int kPaneArrow = 137, kPaneEdge = 141, kPaneTitle = 132, kPaneMove = 142;

// The export's three operations over a window's text sink.
class SinkWriter : public CTextWriter {
public:
    explicit SinkWriter(CTextExportSink* sink) : sink_(sink) {}
    // The result is 0 in every case, so a failure check on Write in ExportText does not stop an
    // export that runs through this sink. Counts of zero or less are dropped before the cast,
    // which would turn a negative count into a huge size.
    StatusCode Write(const void* bytes, int32_t count) override {
        if (count > 0) sink_->Write(static_cast<const char*>(bytes), static_cast<size_t>(count));
        return 0;
    }

private:
    // Borrowed from the caller, who keeps it alive for as long as the writer is used; this class
    // does not delete it.
    CTextExportSink* sink_;
};

// Inverts a bar four pixels wide around x over the given height. Inverting the same bar a second
// time brings the pixels back, so callers pair each call with another at the same x to take the
// mark away.
void InvertBar(CWin* pane, int x, int height) {
    pane->BeginDraw();
    InvertRectangle(RECT{x - 2, 0, x + 2, height});
    pane->EndDraw();
}

// A log's digit-form date ("20261201") or time of day ("025547") as the locale writes it; empty
// when the text is not such a form (another date form, a word, an impossible date or time).
std::string DigitFormText(int16_t format, std::string_view text) {
    // Anything but the date form is measured as six digits, so callers pass only the two digit
    // formats.
    const size_t digits = format == kColumnDateDigits ? 8 : 6;
    if (text.size() != digits) return std::string();
    int n[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::string();
        // Date digits split 4-2-2 and time digits 2-2-2. "20261201" gives 2026, 12, 1 and "025547"
        // gives 2, 55, 47, which the time branch turns into 2*3600 + 55*60 + 47 = 10547 seconds.
        const size_t part = format == kColumnDateDigits ? (i < 4 ? 0 : (i < 6 ? 1 : 2)) : i / 2;
        n[part] = n[part] * 10 + (text[i] - '0');
    }
    char shown[256] = {0};
    if (format == kColumnTimeDigits) {
        if (n[0] > 23 || n[1] > 59 || n[2] > 59) return std::string();
        FormatTimeText(static_cast<uint32_t>(n[0] * 3600 + n[1] * 60 + n[2]), 1, shown, sizeof shown);
        return shown;
    }
    DateRecord date{static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1]), static_cast<int16_t>(n[2]), 0, 0, 0, 0};
    uint32_t seconds = 0;
    DateRecord back{};
    // A date the calendar has not (the 31st of November) reads as its digits.
    if (n[1] < 1 || n[1] > 12 || n[2] < 1 || !DateRecordToSeconds(&date, &seconds)) return std::string();
    // The seconds are turned back into a date and compared, since a conversion may roll an
    // impossible day into the next month instead of refusing it. If 20261131 came back as 1
    // December, the month would differ and the result would be empty.
    SecondsToDateRecord(seconds, &back);
    if (back.year != date.year || back.month != date.month || back.day != date.day) return std::string();
    FormatDateText(seconds, 0, shown, sizeof shown);
    return shown;
}

}  // namespace

// Turns a cell's value into the text that is drawn or exported. A date read as a number uses only
// the seconds and ignores the text, which may then be null. Digit forms are tried next, and
// whatever they refuse falls through to the plain text, so the reader still sees the raw
// characters.
std::string CellDisplayText(int16_t format, const char* text, int32_t length, bool readUnsigned, uint32_t seconds,
                            bool wrapped) {
    if (format == kColumnDate && readUnsigned) {
        // Counts from 0 to 3599 stand for no date and show a dash; 3600 is the first that is
        // written out.
        if (seconds <= 3599) return "-";
        char date[128] = {0}, time[64] = {0};
        FormatDateText(seconds, 0, date, sizeof date);
        FormatTimeText(seconds, 0, time, sizeof time);
        return std::string(date) + " " + time;
    }
    if (!text || length <= 0) return std::string();
    if (format == kColumnDateDigits || format == kColumnTimeDigits) {
        const std::string shown = DigitFormText(format, std::string_view(text, static_cast<size_t>(length)));
        if (!shown.empty()) return shown;
    }
    // Wrapped text keeps its full length and its line breaks, because the text box, or the export,
    // deals with them.
    if (wrapped) return std::string(text, static_cast<size_t>(length));
    // A one-line cell takes at most 1000 bytes, and each break character becomes its own slash, so
    // "a", CR, LF, "b" shows as "a//b".
    std::string line(text, static_cast<size_t>(std::min<int32_t>(length, 1000)));
    for (char& c : line)
        if (c == '\r' || c == '\n') c = '/';
    return line;
}

// With a window the view rectangle counts, without one the pane's own rectangle. Geometry code
// calls this instead of reading either field, so that it works in both states.
int32_t CZwtPane::PaneWidth() {
    if (GetHWND()) return viewRect_.right - viewRect_.left;
    return paneRect_.right - paneRect_.left;
}

int32_t CZwtPane::PaneHeight() {
    if (GetHWND()) return viewRect_.bottom - viewRect_.top;
    return paneRect_.bottom - paneRect_.top;
}

// Forgets the measured heights kept as row marks. It has to run whenever a column's or the pane's
// width changes, because wrapped text then breaks elsewhere and the kept heights no longer fit.
// With fixed heights there is nothing to forget.
void CZwtPane::ClearRowHeights() {
    if (Variable()) rows_.ClearMarks();
}

// Row -1 is the title strip. Fixed layout, and rows outside the table, give the standard height.
// Otherwise the row is as tall as its tallest cell but not lower than the standard height, and the
// result is stored as the row's mark so that the cells are measured once.
int32_t CZwtPane::GetRowHeight(int32_t row) {
    if (row == -1) return xTitleHeight_;
    if (!Variable() || row < 0 || row >= RowCount()) return xRowHeight_;
    const int32_t cached = rows_.RowMark(row, 0, false);
    if (cached > 0) return cached;
    int32_t height = xRowHeight_;
    int32_t left = rowTitleWidth_;
    for (int32_t c = 0; c < GetColumnCount(); c++) {
        // The last column is measured at its stretched width. In a pane 400 wide with row titles
        // of 40 and columns of 100 and 80, the last one starts at 140 and is measured at 260. The
        // walk starts at column 0 whatever the horizontal scroll, so scrolling sideways leaves the
        // heights as they are.
        const int32_t width = c == GetColumnCount() - 1 ? std::max(PaneWidth() - left, columns_[c]->width_)
                                                        : columns_[c]->width_;
        // The 5 pixels match the drawing: one is left free for the grid line and two are kept
        // clear on either side of the text.
        height = std::max(height, MeasureCellHeight(width - 5, row, c));
        left += columns_[c]->width_;
    }
    rows_.RowMark(row, height, true);
    return height;
}

// Fetches the cell's raw bytes and has the picture cache decode them or hand back what it holds
// under that source, row and column. Each failure returns the same static empty image, so callers
// need to test only empty() and the reference stays valid.
const DecodedImage& CZwtPane::CellPicture(int32_t sourceRow, int32_t sourceColumn, int32_t row) {
    static const DecodedImage kNone;
    CTypedValue value;
    value.SetKind(kValueReference);
    if (!DataSource() || GetSourceCell(sourceRow, sourceColumn, row, &value) != 0) return kNone;
    int32_t length = 0;
    const void* bytes = value.GetReference(&length);
    if (!bytes || length <= 0) return kNone;
    return pictureCells_.Get(DataSource(), sourceRow, sourceColumn, static_cast<const uint8_t*>(bytes),
                             static_cast<size_t>(length));
}

int32_t CZwtPane::MeasureCellHeight(int32_t width, int32_t row, int32_t column) {
    CZwtColumn* c = GetColumn(column);
    if (!c || row < 0 || row >= RowCount()) return xRowHeight_;
    if (c->IsTextFormat()) {
        const std::string text = CellText(rows_.GetRowId(row), c->dataSourceColumn_);
        // An empty cell asks for no height; GetRowHeight's own minimum then decides.
        if (text.empty()) return 0;
        RECT box{};
        BeginDraw();
        MeasureTextBox(text.data(), static_cast<int>(text.size()), &box, std::max(width, 1));
        EndDraw();
        return (box.bottom - box.top) + 3;
    }
    // An icon column asks for a square cell, as high as it is wide.
    if (c->format_ == kColumnImage) return width;
    if (c->format_ == kColumnPicture) {
        // the picture's height scaled to the width, to the nearest pixel
        const DecodedImage& image = CellPicture(rows_.GetRowId(row), c->dataSourceColumn_, row);
        if (image.empty()) return xRowHeight_;
        // Adding half the divisor rounds to the nearest pixel. A picture of 300 by 200 at width 95
        // gives (200*95*2 + 300) / 600 = 63. The 64-bit product keeps large pictures from
        // overflowing.
        return static_cast<int32_t>((int64_t(image.height) * width * 2 + image.width) / (2 * int64_t(image.width)));
    }
    return xRowHeight_;
}

// Finds a row's top and bottom relative to the first visible row, over the full pane width. With
// visibleOnly it returns false, leaving rect untouched, for rows scrolled off above or starting
// below the pane; with variable heights that also stops the walk early and spares measuring rows
// far down.
bool CZwtPane::GetRowBand(int32_t row, RECT* rect, bool visibleOnly) {
    RECT r{0, 0, PaneWidth(), PaneHeight()};
    const int32_t paneBottom = r.bottom;
    int64_t top = 0;
    if (row == -1) {
        r.top = 0;
        r.bottom = xTitleHeight_;
        if (rect) *rect = r;
        return true;
    }
    if (row >= firstRow_) {
        if (!Variable()) {
            top = int64_t(xTitleHeight_) + int64_t(row - firstRow_) * xRowHeight_;
            if (visibleOnly && top > paneBottom) return false;
        } else {
            top = xTitleHeight_;
            for (int32_t i = firstRow_; i < row; i++) {
                top += GetRowHeight(i);
                if (visibleOnly && top > paneBottom) return false;
            }
        }
    } else {
        if (visibleOnly) return false;
        if (!Variable()) {
            // Rows above the first visible one get tops over the title's lower edge, often
            // negative. With a title of 20, rows of 16 and first row 5, row 3 starts at 20 - 2*16
            // = -12.
            top = int64_t(xTitleHeight_) - int64_t(firstRow_ - row) * xRowHeight_;
        } else {
            top = xTitleHeight_;
            for (int32_t i = row; i < firstRow_; i++) top -= GetRowHeight(i);
        }
    }
    const int64_t bottom = top + GetRowHeight(row);
    // Sums run in 64 bits and are cut to half the 32-bit range, so a row millions of places away
    // keeps a usable position and callers can add small offsets without overflow.
    r.top = static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2));
    r.bottom = static_cast<int32_t>(std::clamp<int64_t>(bottom, INT32_MIN / 2, INT32_MAX / 2));
    if (rect) *rect = r;
    return true;
}

// Left edge of a column at the present scroll position; the column must be 0 or more. With row
// titles of 40, widths of 100, 80 and 60 and column 1 scrolled to the front, column 2 starts at
// 120 and the scrolled-off column 0 at -60.
int32_t CZwtPane::ColumnLeft(int32_t column) {
    int32_t x = rowTitleWidth_;
    if (column >= firstColumn_) {
        for (int32_t c = firstColumn_; c < column && c < GetColumnCount(); c++) x += columns_[c]->width_;
    } else {
        for (int32_t c = column; c < firstColumn_; c++) x -= columns_[c]->width_;
    }
    return x;
}

int32_t CZwtPane::DrawnWidth(int32_t column, int32_t left) {
    CZwtColumn* c = GetColumn(column);
    if (!c) return 0;
    // The last column ends at the pane's right edge whatever its own width: it stretches when
    // there is room and is shortened when there is not. A column of 80 starting at 350 in a pane
    // of 400 is drawn 50 wide.
    if (column == GetColumnCount() - 1 && left < PaneWidth()) return PaneWidth() - left;
    return c->width_;
}

// Column -2 means the whole row band and -1 the row title. On failure the rectangle is emptied, so
// a caller that overlooks the result does not work with old coordinates.
bool CZwtPane::GetRowRect(int32_t row, int32_t column, RECT* rect, bool visibleOnly) {
    if (displayMode_ != 0) return CDisplayList::GetRowRect(row, column, rect, visibleOnly);
    RECT band{};
    if (!GetRowBand(row, &band, visibleOnly)) {
        if (rect) *rect = RECT{};
        return false;
    }
    // A row beyond these limits has both edges cut to the same value and so comes out with no
    // height.
    band.top = std::clamp<int32_t>(band.top, -32000, 32000);
    band.bottom = std::clamp<int32_t>(band.bottom, -32000, 32000);
    if (column == -2) {
        if (rect) *rect = band;
        return true;
    }
    if (column == -1) {
        band.left = 0;
        band.right = rowTitleWidth_;
    } else if (column < 0 || column >= GetColumnCount()) {
        if (rect) *rect = RECT{};
        return false;
    } else {
        band.left = ColumnLeft(column);
        band.right = band.left + DrawnWidth(column, band.left);
    }
    if (rect) *rect = band;
    return true;
}

// The result may lie past the last row, so callers compare it with RowCount or clamp it. Points
// above the pane give -2 with variable heights but -1, the title, with fixed ones.
int32_t CZwtPane::RowAtY(int y, RECT* band) {
    int32_t row;
    if (Variable()) {
        if (y < 0) {
            row = -2;
        } else if (y < xTitleHeight_) {
            row = -1;
        } else {
            int32_t top = xTitleHeight_;
            row = firstRow_;
            while (row < RowCount()) {
                const int32_t h = GetRowHeight(row);
                if (y < top + h) break;
                top += h;
                row++;
            }
        }
    } else if (y < xTitleHeight_) {
        row = -1;
    } else {
        // With a title of 20, rows of 16 and first row 5, y = 60 gives (60 - 20) / 16 + 5 = 7. A
        // row height below 1 would divide by zero, so it gives row 0.
        row = xRowHeight_ < 1 ? 0 : (y - xTitleHeight_) / xRowHeight_ + firstRow_;
    }
    if (band) GetRowBand(row, band, false);
    return row;
}

// Maps a point to row, column, cell rectangle and source indices, and tells whether it lies on a
// divider, in a part or on nothing. The outputs are filled even for kHitNothing;
// GetVisibleCellRange and DragColumn rely on that and ignore the result. Any output pointer may be
// null.
int32_t CZwtPane::HitTest(int h, int v, int32_t* rowOut, int32_t* columnOut, RECT* rectOut, int32_t* sourceRowOut,
                          int32_t* sourceColumnOut) {
    if (displayMode_ != 0)
        return CDisplayList::HitTest(h, v, rowOut, columnOut, rectOut, sourceRowOut, sourceColumnOut);
    // The title's lowest three pixels count as the row below: with a title of 20, v = 17 becomes
    // 20 and lands in the first visible row.
    if (xTitleHeight_ > 0 && v >= xTitleHeight_ - 3 && v < xTitleHeight_) v += 3;
    RECT band{};
    const int32_t row = RowAtY(v, &band);
    const bool title = row == -1;
    int32_t column = -1;
    bool edge = false;
    RECT cell = band;
    const int32_t count = GetColumnCount();
    if (h >= rowTitleWidth_) {
        int32_t left = rowTitleWidth_;
        // One past the last column stands for a point to the right of them all; a column that
        // contains the point replaces it.
        column = count;
        for (int32_t c = firstColumn_; c < count; c++) {
            const int32_t right = left + DrawnWidth(c, left);
            // In the title a column's zone runs three pixels past its right edge, so that both
            // sides of a divider resize the column on its left. With an edge at 140 the points 137
            // to 142 are its divider, and 143 belongs to the next column. Below the title the zone
            // ends exactly at the edge.
            const int32_t zoneEnd = c == count - 1 ? std::max(right, PaneWidth()) : (title ? right + 3 : right);
            if (h < zoneEnd || (c == count - 1 && h <= zoneEnd)) {
                column = c;
                edge = title && std::abs(h - right) <= 3;
                cell.left = left;
                cell.right = right;
                break;
            }
            left = right;
        }
    } else {
        // Near the right end of the corner cell the edge belongs to the row titles, reported as
        // column -1, which TrackColumnResize takes as their width.
        edge = title && h >= rowTitleWidth_ - 3;
        cell.left = 0;
        cell.right = rowTitleWidth_;
    }
    int32_t result = edge ? kHitEdge : kHitPart;
    int32_t sourceRow = -1, sourceColumn = -1;
    if (row >= 0) {
        if (row < RowCount()) sourceRow = rows_.GetRowId(row);
        else result = kHitNothing;
    }
    if (column >= 0) {
        if (column < count) sourceColumn = columns_[column]->dataSourceColumn_;
        else result = kHitNothing;
    }
    // The last column is stretched over the free space, so a point there counts as a hit only as
    // far as the cell's content or its title reaches; the rest behaves as empty background.
    if (result == kHitPart && row >= 0 && column == count - 1 && !PointInCellContent(h, v, row, column, cell))
        result = kHitNothing;
    if (rowOut) *rowOut = row;
    if (columnOut) *columnOut = column;
    if (rectOut) *rectOut = cell;
    if (sourceRowOut) *sourceRowOut = sourceRow;
    if (sourceColumnOut) *sourceColumnOut = sourceColumn;
    return result;
}

bool CZwtPane::PointInCellContent(int h, int, int32_t row, int32_t column, const RECT& cell) {
    CZwtColumn* c = GetColumn(column);
    if (!c) return false;
    int32_t width = 0, height = 0;
    MeasureCellText(row, column, &width, &height);
    // Each group level moves the text 20 pixels to the right when drawn, so the content reaches
    // that much further. The test for a source column of 0 or more keeps a pane column without a
    // source from matching an unset sort key.
    if (c->dataSourceColumn_ >= 0 && c->dataSourceColumn_ == groupSortKeyDSCol_)
        width += 20 * rows_.RowLevel(row, 0, false);
    BeginDraw();
    const int32_t titleWidth = c->GetTitleWidth();
    EndDraw();
    return h <= cell.left + std::max(width, titleWidth);
}

void CZwtPane::MeasureCellText(int32_t row, int32_t column, int32_t* width, int32_t* height) {
    int32_t w = 0;
    CZwtColumn* c = GetColumn(column);
    if (c && row >= 0 && row < RowCount()) {
        const std::string text = CellText(rows_.GetRowId(row), c->dataSourceColumn_);
        if (!text.empty()) {
            BeginDraw();
            // Measures at most as much text as a one-line cell shows, and adds the same 5 pixels
            // of margin and grid line that GetRowHeight takes off.
            w = TextWidth(text.data(), static_cast<int>(std::min<size_t>(text.size(), 1000))) + 5;
            EndDraw();
        }
    }
    if (width) *width = w;
    if (height) *height = GetRowHeight(row);
}

// Both rows are clamped into the table, so an empty table also yields 0 and 0; callers still have
// to check that row 0 exists. The result tells only whether the area meets the columns sideways.
bool CZwtPane::GetVisibleRows(const RECT& rect, int32_t* first, int32_t* last) {
    if (displayMode_ != 0) return CDisplayList::GetVisibleRows(rect, first, last);
    const int32_t lastRow = std::max(RowCount() - 1, 0);
    if (first) *first = std::clamp(RowAtY(rect.top, nullptr), 0, lastRow);
    if (last) *last = std::clamp(RowAtY(rect.bottom, nullptr), 0, lastRow);
    int32_t right = rowTitleWidth_;
    for (int32_t c = firstColumn_; c < GetColumnCount(); c++) right += DrawnWidth(c, right);
    return rect.left < right && rect.right > 0;
}

void CZwtPane::InvalidateTitles() { InvalidateRect(RECT{0, 0, PaneWidth(), xTitleHeight_}); }

void CZwtPane::RedrawRowNow(int32_t row, bool toEnd, int32_t updateMethod) {
    if (displayMode_ != 0) {
        CDisplayList::RedrawRowNow(row, toEnd, updateMethod);
        return;
    }
    if (updateMethod != 0 && updateMethod != 1 && updateMethod != 2) {
        DebugPrint("CZwtPane::RedrawRowNow invalid UpdateMethod %d\n", updateMethod);
        return;
    }
    // Method 0 asks for no drawing, 1 marks the area for a later paint and 2 paints at once. A row
    // above the first visible one matters only when everything after it is to be redrawn too; the
    // area then begins at the first visible row.
    if ((row < firstRow_ && !toEnd) || updateMethod == 0) return;
    InvalidateRow(std::max(row, firstRow_), toEnd);
    if (updateMethod == 2 && GetHWND()) UpdateWindow(GetHWND());
}

void CZwtPane::Draw(const RECT& rect) {
    if (displayMode_ != 0) {
        CDisplayList::Draw(rect);
        return;
    }
    EraseRectangle(rect);
    // The area has just been erased, so erase is passed as false and the cells are not cleared a
    // second time.
    DrawTableArea(rect, -1, RowCount() - 1, -1, GetColumnCount() - 1, false, firstRow_, firstColumn_, 0);
    CPane::Draw(rect);
}

// The table layout erases all it is asked to draw before drawing it: the window's own erasing
// first would be a second clearing of the same pixels.
bool CZwtPane::PaintsWholeArea() { return displayMode_ == 0; }

// Paints row titles, column titles, cells and then grid lines, each pass walking from topRow and
// leftColumn and stopping at the area's far edges. The cells leave their last pixel column and row
// free, and the lines are put there afterwards, so neither covers the other.
void CZwtPane::DrawTableArea(const RECT& area, int32_t firstRow, int32_t lastRow, int32_t firstColumn,
                             int32_t lastColumn, bool erase, int32_t topRow, int32_t leftColumn, int32_t yOrigin) {
    const int32_t count = GetColumnCount();
    const int32_t width = PaneWidth();
    const bool titles = firstRow == -1 && (tableAttrs_ & kTableColumnTitles);
    // Room for the title strip is kept whenever the range starts at row -1, even if the attributes
    // switch the titles themselves off.
    const int32_t dataTop = yOrigin + (firstRow == -1 ? xTitleHeight_ : 0);
    const int32_t lastData = std::min(lastRow, RowCount() - 1);
    if ((tableAttrs_ & kTableRowTitles) && firstColumn == -1 && rowTitleWidth_ > 0) {
        if (firstRow == -1 && xTitleHeight_ > 0)
            DrawCell(-1, -1, RECT{0, yOrigin, rowTitleWidth_, yOrigin + xTitleHeight_}, false, -1, -1, false);
        int32_t y = dataTop;
        for (int32_t r = std::max(topRow, 0); r <= lastData && y < area.bottom; r++) {
            const int32_t h = GetRowHeight(r);
            if (y + h > area.top) DrawCell(rows_.GetRowId(r), -1, RECT{0, y, rowTitleWidth_, y + h}, false, r, -1, false);
            y += h;
        }
        // An empty header item fills the strip below the last row, so the title column reaches the
        // bottom of the pane; the column titles do the same to the right.
        if (y < area.bottom + 10)
            DrawHeaderItem(this, RECT{0, y, rowTitleWidth_, area.bottom + 10}, 0, 0, 0, 0, 0, nullptr);
    }
    if (titles) {
        int32_t x = rowTitleWidth_;
        for (int32_t c = leftColumn; c < count && c <= lastColumn && x < area.right; c++) {
            const int32_t w = DrawnWidth(c, x);
            if (x + w > area.left)
                DrawCell(-1, columns_[c]->dataSourceColumn_, RECT{x, yOrigin, x + w, yOrigin + xTitleHeight_}, false, -1,
                         c, c == hotTitle_);
            x += w;
        }
        if (x < width + 2)
            DrawHeaderItem(this, RECT{x, yOrigin, width + 2, yOrigin + xTitleHeight_}, 1, 0, 0, 0, 0, nullptr);
    }
    CTypedValue value;
    int32_t y = dataTop;
    int32_t r = std::max(topRow, 0);
    // With fixed heights the first row inside the area is found by arithmetic.
    if (!Variable() && xRowHeight_ > 0 && area.top > y) {
        // With data starting at 20, rows of 16 and an area from 100, (100 - 20) / 16 = 5 rows are
        // skipped and drawing starts at y = 100. Variable heights have no such shortcut and are
        // added up row by row.
        const int32_t skip = (area.top - y) / xRowHeight_;
        r += skip;
        y += skip * xRowHeight_;
    }
    for (; r <= lastData && y < area.bottom; r++) {
        const int32_t h = GetRowHeight(r);
        RowHeader header{};
        rows_.AccessRow(r, &header, false, nullptr);
        int32_t x = rowTitleWidth_;
        for (int32_t c = std::max(leftColumn, 0); c < count && c <= lastColumn && x < area.right; c++) {
            const int32_t w = DrawnWidth(c, x);
            if (x + w > area.left) {
                RECT cell{x, y, x + w - 1, y + h - 1};
                // The extra pixels carry the selection colour over the pane's right edge, leaving
                // no bare line there; DrawCellSplit pulls the text back inside.
                if (c == count - 1) cell.right += 3;
                if (erase) EraseRectangle(cell);
                DrawCell(header.rowId, columns_[c]->dataSourceColumn_, cell, header.selected != 0, r, c, false);
            }
            x += w;
        }
        y += h;
    }
    SetSystemColor(COLOR_BTNFACE, 0);
    if (tableAttrs_ & kTableVLines) {
        const int32_t top = std::max<int32_t>(dataTop, area.top);
        // Starting one pixel before the first column puts x on each column's last pixel after
        // adding its width: row titles of 40 and a width of 100 give 139, just where the cell's
        // fill stops. DrawnWidth gets x + 1 because that is the column's left edge.
        int32_t x = rowTitleWidth_ - 1;
        for (int32_t c = std::max(leftColumn, 0); c < count && c <= lastColumn && x < area.right; c++) {
            x += DrawnWidth(c, x + 1);
            if (x >= area.left) PaintRectangle(RECT{x, top, x + 1, area.bottom});
        }
    }
    if (tableAttrs_ & kTableHLines) {
        const int32_t left = std::max<int32_t>(rowTitleWidth_, area.left);
        int32_t yy = dataTop;
        for (int32_t k = std::max(topRow, 0); k <= lastData && yy < area.bottom; k++) {
            yy += GetRowHeight(k);
            if (yy - 1 >= area.top) PaintRectangle(RECT{left, yy - 1, area.right, yy});
        }
    }
    SetForeColorRGB(RGB(0, 0, 0));
}

void CZwtPane::DrawCell(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected, int32_t row,
                        int32_t column, bool hot) {
    if (displayMode_ != 0) {
        CDisplayList::DrawCell(sourceRow, sourceColumn, rect, selected, row, column, hot);
        return;
    }
    DrawCellSplit(sourceRow, sourceColumn, rect, selected, row, column, 0, hot);
}

// Draws whichever kind of cell the indices name, tested in this order: row title or corner, column
// title, group mark or row number, then data. The order matters, because the corner has both
// indices at -1. trailing counts bytes at the end of the text to be drawn plain and black;
// DrawCell passes 0.
void CZwtPane::DrawCellSplit(int32_t sourceRow, int32_t sourceColumn, const RECT& rect, bool selected, int32_t row,
                             int32_t column, int32_t trailing, bool hot) {
    CZwtColumn* col = GetColumn(column);
    RECT textArea{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
    // The last column reaches past the pane's right edge; its text (right-aligned counts above
    // all) ends inside the pane, clear of the edge.
    if (column >= 0 && column == GetColumnCount() - 1 && !IsPrinting())
        textArea.right = std::min<LONG>(textArea.right, PaneWidth() - 4);
    if (column == -1) {  // row titles and the corner
        DrawHeaderItem(this, rect, 0, 0, 0, 0, 0, nullptr);
        if (row >= 0) {
            char number[24];
            const int n = std::snprintf(number, sizeof number, "%d", static_cast<int>(row));
            SetForeColorRGB(RGB(0, 0, 0));
            DrawTextAligned(RECT{rect.left, rect.top, rect.right - 3, rect.bottom}, metrics_.ascent, number, n, kAlignRight);
        }
        return;
    }
    if (row == -1) {  // a column title
        if (!col) return;
        const bool pressed = pressed_ && pressedCell_[0] == -1 && pressedCell_[1] == column;
        const uint32_t sort = static_cast<uint32_t>(sortOnDSCol_);
        IconRecord mark;
        const bool sorted = SortMarkRect(column, rect, &mark.rect);
        if (sorted) {
            mark.id = static_cast<int16_t>((sort & kSortDescending) ? 8001 : 8000);
            // The text gives way to the sort mark on whichever side the mark stands, judged by the
            // half of the title in which it begins.
            if (mark.rect.left < (rect.left + rect.right) / 2) textArea.left = std::max(textArea.left, mark.rect.right);
            else textArea.right = std::min(textArea.right, mark.rect.left);
        }
        DrawHeaderItem(this, rect, 1, pressed ? 1 : 0, sorted ? 1 : 0, (sort & kSortDescending) ? 1 : 0, hot ? 1 : 0,
                       sorted ? &mark : nullptr);
        int16_t icon = col->titleImage_;
        // The group column's title shows a picture chosen by a display attribute when rows are not
        // numbered or a group key is set. Otherwise it falls back to the column's own image, and
        // with none it stays blank.
        if (sourceColumn == kGroupDataSourceColumn && (!numberedRows_ || groupSortKeyDSCol_ >= 0))
            icon = static_cast<int16_t>((displayListAttrs_ & 4) ? 15030 : 15032);
        if (sourceColumn == kGroupDataSourceColumn && !icon) return;
        if (icon) {
            DrawIconCentred((rect.left + rect.right) / 2 + (pressed ? 1 : 0), (rect.top + rect.bottom) / 2 + (pressed ? 1 : 0),
                            icon, 0, 0);
            return;
        }
        if (col->format_ == kColumnImage) return;
        const std::string text = ColumnTitleText(col);
        SetForeColorRGB(RGB(0, 0, 0));
        // Centres the line in the title: with a title of 20, a font height of 14 and an ascent of
        // 11 the baseline is 11 + 3 = 14.
        const int baseline = metrics_.ascent + (xTitleHeight_ - metrics_.height) / 2;
        DrawTextAligned(textArea, baseline, text.data(), static_cast<int>(text.size()),
                        ColumnAlignment(col->justification_));
        SetTextStyle(0);
        return;
    }
    if (sourceColumn == kGroupDataSourceColumn) {
        // State 0 marks a row that has no group picture, so its number is shown instead, if there
        // is one. For the other states the pressed picture has the next number after the normal
        // one.
        const uint8_t state = rows_.RowGroupState(row, 0, false);
        if (state == 0) {
            const std::string number = RowNumberText(row);
            if (number.empty()) return;
            SetForeColorRGB(RGB(0, 0, 0));
            DrawTextAligned(RECT{rect.left, rect.top, rect.right - 3, rect.bottom}, metrics_.ascent, number.data(),
                            static_cast<int>(number.size()), kAlignRight);
            return;
        }
        const int id = state == 1 ? 15030 : (state == 2 ? 15032 : 15034);
        const bool pressed = pressed_ && pressedCell_[0] == row && pressedCell_[1] == column;
        DrawIconCentred((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, id + (pressed ? 1 : 0), 0, 0);
        return;
    }
    if (!DataSource() || !col) return;
    const bool active = IsActive() && !IsPrinting();
    if (selected) {
        BeforeSelectionFill(rect);
        SetSystemColor(active ? COLOR_HIGHLIGHT : COLOR_3DLIGHT, 0);
        PaintRectangle(rect);
    }
    COLORREF colour = RGB(0, 0, 0);
    // Only a selection in an active pane takes the system's highlight text colour. An inactive or
    // printed selection has a light fill, so the cell's own colour stays in use, then the pane's
    // font colour if the attribute asks for it, then black.
    if (selected && active) {
        ColorRecord c;
        GetSystemColorRGB(COLOR_HIGHLIGHTTEXT, &c);
        colour = ColorRecordToRGB(c);
    } else if (!GetCellTextColour(sourceRow, sourceColumn, &colour) && (displayListAttrs_ & 0x10)) {
        colour = PackedToRGB(static_cast<uint32_t>(fontColour_));
    }
    SetForeColorRGB(colour);
    int face = 0;
    if (GetCellTextFace(sourceRow, sourceColumn, &face)) SetTextStyle(face);
    const int level = rows_.RowLevel(row, 0, false);
    const bool indented = sourceColumn >= 0 && (sourceColumn == indentColumn_ || sourceColumn == groupSortKeyDSCol_);
    CTypedValue value;
    const int16_t format = col->format_;
    bool asText = col->IsTextFormat();
    if (format == kColumnImage || format == kColumnTwoState) {
        value.SetKind(kValueSigned);
        if (GetSourceCell(sourceRow, sourceColumn, row, &value) == 0) {
            const int32_t n = value.IntValue();
            if (n != 0) {
                // Two-state columns map value 1 to 15001 and 2 to 15003, while 0 draws nothing. A
                // value that cannot be read as a number leaves the cell to the text branch below.
                const int id = format == kColumnImage ? n : 14999 + 2 * n;
                RECT r = rect;
                // Only the left side moves, so the centred icon shifts by half of that, two pixels
                // for each level.
                r.left += 4 * level;
                DrawIconCentred((r.left + r.right) / 2, (r.top + r.bottom) / 2, id, selected ? kIconHighlight : 0, 0);
            }
        } else {
            asText = true;
        }
    }
    if (format == kColumnPicture) {
        // the cell's image data, fitted keeping its proportions and centred; damaged data draws nothing
        const DecodedImage& image = CellPicture(sourceRow, sourceColumn, row);
        if (!image.empty()) DrawDecodedImage(image, FitPictureInCell(image.width, image.height, rect));
    }
    bool readUnsigned = false;
    uint32_t seconds = 0;
    if (format == kColumnDate) {
        value.SetKind(kValueUnsigned);
        // A date column is first asked for a number. If the source has none, the cell's text is
        // fetched and drawn as it is, without reformatting.
        readUnsigned = GetSourceCell(sourceRow, sourceColumn, row, &value) == 0;
        seconds = value.UIntValue();
        asText = true;
    }
    if (asText) {
        std::string text;
        if (readUnsigned) {
            text = CellDisplayText(format, nullptr, 0, true, seconds, false);
        } else {
            value.SetKind(kValueText);
            if (GetSourceCell(sourceRow, sourceColumn, row, &value) == 0) {
                int32_t length = 0;
                const char* t = value.GetTextPointer(&length);
                text = CellDisplayText(format == kColumnDate ? 0 : format, t, length, false, 0, Variable());
            }
        }
        if (indented) textArea.left += 20 * level;
        // The text stays inside its cell: a text wider than its column (a long reason, a split
        // cell's tail) is cut at the cell's edge, off the next cell; the clip region the drawing
        // had (an update region may be several rectangles) comes back whole.
        HDC dc = !text.empty() ? GetCurrentDrawingContext() : nullptr;
        HRGN savedClip = dc ? CreateRectRgn(0, 0, 0, 0) : nullptr;
        // GetClipRgn gives 1 for a saved region, 0 for no region and -1 for failure. The starting
        // -1 also covers empty text, so the clip is narrowed and later restored only when its
        // former state is known.
        const int hadClip = savedClip ? GetClipRgn(dc, savedClip) : -1;
        if (hadClip >= 0) IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
        if (!text.empty()) {
            if (Variable()) {
                DrawTextBox(text.data(), static_cast<int>(text.size()), textArea, ColumnAlignment(col->justification_));
            } else if (trailing > 0 && trailing < static_cast<int32_t>(text.size())) {
                // Both parts are left-aligned whatever the column's justification, because the
                // second starts where the measured width of the first ends. With 12 bytes and a
                // trailing count of 4 the first 8 keep the cell's colour and face.
                const int head = static_cast<int>(text.size()) - trailing;
                DrawTextAligned(textArea, metrics_.ascent, text.data(), head, kAlignBaseline);
                SetForeColorRGB(RGB(0, 0, 0));
                SetTextStyle(0);
                RECT rest = textArea;
                rest.left += TextWidth(text.data(), head);
                DrawTextAligned(rest, metrics_.ascent, text.data() + head, trailing, kAlignBaseline);
            } else {
                DrawTextAligned(textArea, metrics_.ascent, text.data(), static_cast<int>(text.size()),
                                ColumnAlignment(col->justification_));
            }
        }
        // With no earlier region, passing null takes the clip away altogether. SelectClipRgn works
        // on a copy, so the saved region still belongs to this code and is deleted next.
        if (hadClip >= 0) SelectClipRgn(dc, hadClip == 1 ? savedClip : nullptr);
        if (savedClip) DeleteObject(savedClip);
    }
    // Style and colour belong to the drawing context, so they are put back for the next cell,
    // which sets a face only if it has one of its own.
    SetTextStyle(0);
    SetForeColorRGB(RGB(0, 0, 0));
}

bool CZwtPane::SortMarkRect(int32_t column, const RECT& title, RECT* mark) {
    CZwtColumn* col = GetColumn(column);
    // The sort field keeps its direction beside the column number; clearing the top bit leaves the
    // number for the comparison.
    const uint32_t sort = static_cast<uint32_t>(sortOnDSCol_) & 0x7FFFFFFFu;
    if (!col || col->dataSourceColumn_ < 0 || sort != static_cast<uint32_t>(col->dataSourceColumn_) ||
        title.right - title.left <= 12)
        return false;
    // A title with justification -1 has its text at the right, so without visual themes the mark
    // goes to the left end; otherwise it stands at the right.
    const bool left = col->justification_ == -1 && !IsVisualThemeActive();
    // The mark keeps clear of the title's divider (its last pixel) by two pixels where the title
    // has room for that.
    const int inset = std::clamp(static_cast<int>(title.right - title.left) - 13, 0, 3);
    // The mark is 12 pixels wide. A title from 0 to 100 has an inset of 3 and a mark from 85 to
    // 97; one 14 wide has an inset of 1 and a mark from 1 to 13. Pass null to ask only whether the
    // column is sorted.
    if (mark)
        *mark = left ? RECT{title.left + inset, title.top, title.left + inset + 12, title.bottom}
                     : RECT{title.right - inset - 12, title.top, title.right - inset, title.bottom};
    return true;
}

// Follows the mouse until the button is released and returns true only if that happens inside the
// cell. DrawCellSplit reads pressed_ and pressedCell_ to show the cell pushed in, so each change
// invalidates the cell and calls Update at once; this loop handles no paint messages itself.
bool CZwtPane::TrackPressed(int32_t row, int32_t column, const RECT& cell, bool title) {
    pressedCell_[0] = row;
    pressedCell_[1] = column;
    pressed_ = 1;
    InvalidateRect(cell);
    Update();
    POINT p{cell.left, cell.top};
    bool inside = true;
    while (IsMouseDown()) {
        GetMouseLocal(&p);
        const bool now = p.x >= cell.left && p.x < cell.right && p.y >= cell.top && p.y < cell.bottom;
        // Leaving a title sideways, still within the title strip, turns the press into a column
        // move. The pressed state is cleared first so that the title is not left looking pushed
        // in, and false tells the caller that no click took place.
        if (title && !now && p.y >= 0 && p.y < xTitleHeight_) {
            pressed_ = 0;
            pressedCell_[0] = pressedCell_[1] = -2;
            InvalidateRect(cell);
            DragColumn(column, p);
            return false;
        }
        if (now != inside) {
            inside = now;
            pressed_ = now ? 1 : 0;
            InvalidateRect(cell);
            Update();
        }
    }
    pressed_ = 0;
    // -2 matches no row or column, whereas -1 would name the title or the row titles.
    pressedCell_[0] = pressedCell_[1] = -2;
    InvalidateRect(cell);
    return inside;
}

// Column -1 resizes the row titles. Without live resizing an inverted bar follows the mouse and
// the pane is painted at the end; with it, each step is painted at once. The width is stored at
// every step in both cases.
void CZwtPane::TrackColumnResize(int32_t column, POINT point) {
    const int32_t left = column == -1 ? 0 : ColumnLeft(column);
    const bool live = (tableAttrs_ & kTableLiveResize) != 0;
    int32_t x = point.x;
    if (!live) InvertBar(this, x, PaneHeight());
    while (IsMouseDown()) {
        POINT p{};
        GetMouseLocal(&p);
        // The pointer may go left of the column's start, but the width stays at 1 or more, so the
        // column can still be grabbed again.
        const int32_t nx = std::max<int32_t>(p.x, left);
        if (nx == x) continue;
        ClearRowHeights();
        if (!live) {
            InvertBar(this, x, PaneHeight());
            InvertBar(this, nx, PaneHeight());
        }
        x = nx;
        const int32_t width = std::max(x - left, 1);
        if (column == -1) rowTitleWidth_ = static_cast<int16_t>(std::min(width, 32767));
        else if (CZwtColumn* c = GetColumn(column)) c->width_ = width;
        // With variable heights a new width can move every row, so the row titles are redrawn as
        // well; otherwise only the part from this column to the right changes.
        InvalidateRect(RECT{Variable() ? 0 : left, 0, PaneWidth(), PaneHeight()});
        if (live) Update();
    }
    if (!live) InvertBar(this, x, PaneHeight());
    // The last possible first column depends on the widths, so the scroll range is worked out
    // again, which may also scroll the pane.
    AdjustScrollBars();
    hotTitle_ = -1;
    Invalidate();
    Update();
}

// drop names a gap counted before the column is taken out, from 0 to the column count. The gaps on
// either side of the column would leave it in place and give false. Only the pointer changes
// position, so the column object itself is untouched.
bool CZwtPane::MoveColumnTo(int32_t column, int32_t drop) {
    const int32_t count = GetColumnCount();
    if (column < 0 || column >= count || drop < 0 || drop > count || drop == column || drop == column + 1) return false;
    CZwtColumn* moved = columns_[static_cast<size_t>(column)];
    columns_.erase(columns_.begin() + column);
    // Taking the column out shifts later gaps down by one. Moving B of A B C D E to gap 4 inserts
    // it at 3 and gives A C D B E.
    const int32_t at = drop > column ? drop - 1 : drop;
    columns_.insert(columns_.begin() + at, moved);
    return true;
}

void CZwtPane::DragColumn(int32_t column, POINT point) {
    if (displayMode_ != 0) return;
    SetCursorById(kPaneMove);
    int32_t drop = column;
    int32_t markX = -1;
    const int32_t count = GetColumnCount();
    POINT p = point;
    auto update = [&] {
        int32_t row = -1, c = -1;
        // A pointer above the pane is treated as being at its top, so the drag goes on while the
        // mouse strays upwards.
        HitTest(p.x, std::max(p.y, 0), &row, &c, nullptr, nullptr, nullptr);
        // Past the right edge the target is the gap after the last column, which HitTest would
        // otherwise report as the last column itself.
        if (p.x >= PaneWidth() && count > 0) c = count;
        // Over the row titles the column is -1, and the last good gap is kept.
        if (c >= 0 && c <= count) drop = c;
        // No bar is shown for a gap that would leave the column where it is. markX is then -1,
        // which after the loop also means that there is nothing to move.
        const bool showing = drop != column && drop != column + 1;
        const int32_t x = showing ? (drop < count ? ColumnLeft(drop) : ColumnLeft(count - 1) + columns_[count - 1]->width_) : -1;
        // The bar is touched only when it moves: the old one is inverted away before the new one
        // is drawn, so at most one stands on the screen.
        if (x != markX) {
            if (markX >= 0) InvertBar(this, markX, PaneHeight());
            markX = x;
            if (markX >= 0) InvertBar(this, markX, PaneHeight());
        }
    };
    update();
    while (IsMouseDown()) {
        GetMouseLocal(&p);
        update();
    }
    if (markX >= 0) InvertBar(this, markX, PaneHeight());
    SetCursorById(kPaneArrow);
    if (markX >= 0 && MoveColumnTo(column, drop)) {
        Invalidate();
        AdjustScrollBars();
    }
}

void CZwtPane::AdjustCursor(int h, int v) {
    if (displayMode_ != 0) {
        CDisplayList::AdjustCursor(h, v);
        return;
    }
    int32_t row = -1, column = -1, sourceRow = -1, sourceColumn = -1;
    RECT cell{};
    const int32_t hit = HitTest(h, v, &row, &column, &cell, &sourceRow, &sourceColumn);
    if (row >= 0) {
        SetCursorById(kPaneArrow);
        if (hotTitle_ >= 0) MouseExit();
    } else if (hit == kHitEdge) {
        if (hotTitle_ >= 0) MouseExit();
        SetCursorById(kPaneEdge);
    } else {
        SetCursorById(kPaneTitle);
        if (IsVisualThemeActive() && column != hotTitle_ && column >= 0) {
            // The old hot title is invalidated before hotRect_ is replaced; afterwards its place
            // would be lost and it would stay highlighted.
            if (hotTitle_ >= 0) InvalidateRect(hotRect_);
            hotTitle_ = column;
            hotRect_ = cell;
            InvalidateRect(cell);
        }
    }
    if (hit == kHitNothing) return;
    std::string tip;
    CZwtColumn* c = GetColumn(column);
    if (row == -1 && c) {
        // Titles are length-prefixed: the first byte holds the length and the text follows it, up
        // to 255 bytes.
        unsigned char title[256] = {0};
        c->GetTitle(title);
        if (!title[0] && DataSource() && sourceColumn >= 0) DataSource()->GetColumnName(sourceColumn, title, 255);
        // A title is offered whole only where the column cuts it.
        if (title[0]) {
            BeginDraw();
            const int32_t width = TextWidth(reinterpret_cast<const char*>(title + 1), title[0]) + 5;
            EndDraw();
            if (width > cell.right - cell.left) tip.assign(reinterpret_cast<const char*>(title + 1), title[0]);
        }
    } else if (row >= 0 && c && c->format_ != kColumnImage && !Variable()) {
        int32_t width = 0;
        MeasureCellText(row, column, &width, nullptr);
        if (width > cell.right - cell.left) tip = CellText(sourceRow, sourceColumn);
    }
    if (tip.empty()) return;
    POINT at{h, v};
    LocalToScreen(&at);
    ShowHoverHelp(this, &cell, tip.data(), static_cast<int>(tip.size()), at.x, at.y, true, nullptr);
}

void CZwtPane::MouseExit() {
    if (hotTitle_ >= 0) InvalidateRect(hotRect_);
    hotTitle_ = -1;
}

void CZwtPane::ScrollTo(int column, int row) {
    if (displayMode_ != 0) {
        CDisplayList::ScrollTo(column, row);
        return;
    }
    // The column limit is the one AdjustScrollBars last worked out, so that has to run after
    // changes to widths or columns before a scroll can reach the right place.
    column = std::clamp(column, 0, std::max(lastFirstColumn_, 0));
    row = std::clamp(row, 0, std::max(RowCount() - 1, 0));
    if (column == firstColumn_ && row == firstRow_) return;
    int64_t dx = 0, dy = 0;
    for (int32_t c = std::min(column, firstColumn_); c < std::max(column, firstColumn_); c++) dx += columns_[c]->width_;
    if (column > firstColumn_) dx = -dx;
    if (!Variable()) {
        // Moving to a later row shifts the picture up, hence the sign: from row 5 to 8 with rows
        // of 16 gives -48. Columns follow the same rule.
        dy = int64_t(firstRow_ - row) * xRowHeight_;
    } else {
        for (int32_t r = std::min(row, firstRow_); r < std::max(row, firstRow_); r++) dy += GetRowHeight(r);
        if (row > firstRow_) dy = -dy;
    }
    const int32_t width = PaneWidth(), height = PaneHeight();
    // Pending areas are painted while the old origin still holds. Shifting the pixels first would
    // move parts that are not yet drawn.
    Update();
    // Sideways scrolling leaves the row titles in place, and scrolling by rows leaves the column
    // titles. If both directions change, or the shift is a whole pane or more, there is nothing to
    // reuse and the pane is redrawn.
    if (row == firstRow_ && std::abs(dx) < width) {
        ScrollRect(RECT{rowTitleWidth_, 0, width, height}, static_cast<int>(dx), 0);
    } else if (column == firstColumn_ && std::abs(dy) < height) {
        ScrollRect(RECT{0, xTitleHeight_, width, height}, 0, static_cast<int>(dy));
    } else {
        Invalidate();
    }
    firstColumn_ = column;
    firstRow_ = row;
    SyncScrollBars();
}

void CZwtPane::GetScrollOrigin(POINT* point) {
    if (displayMode_ != 0) {
        CDisplayList::GetScrollOrigin(point);
        return;
    }
    // In this layout scrolling is counted in columns and rows, not pixels; GetScrollLimits and
    // GetContentRect use the same units.
    if (point) *point = POINT{firstColumn_, firstRow_};
}

void CZwtPane::GetScrollLimits(int vertical, int* line, int* page) {
    if (displayMode_ != 0) {
        CDisplayList::GetScrollLimits(vertical, line, page);
        return;
    }
    if (line) *line = 1;
    if (page) {
        // A page is five columns sideways, or the full rows that fit below the title: a pane of
        // 340 with a title of 20 and rows of 16 pages by 20, and by at least 1.
        if (!vertical) *page = 5;
        else *page = std::max<int32_t>(1, xRowHeight_ > 0 ? (PaneHeight() - xTitleHeight_) / xRowHeight_ : 1);
    }
}

void CZwtPane::GetContentRect(RECT* rect) {
    if (displayMode_ != 0) {
        CDisplayList::GetContentRect(rect);
        return;
    }
    if (rect) *rect = RECT{0, 0, GetColumnCount(), RowCount()};
}

// The right and bottom of this range are the last visible column and row themselves, not one past
// them, and a partly shown row counts. In a table without rows the bottom is -1.
void CZwtPane::GetVisibleCellRange(RECT* range) {
    if (!range) return;
    int32_t row = -1, column = -1;
    HitTest(PaneWidth() - 1, PaneHeight() - 1, &row, &column, nullptr, nullptr, nullptr);
    *range = RECT{firstColumn_, firstRow_, std::min(column, GetColumnCount() - 1), std::min(row, RowCount() - 1)};
}

void CZwtPane::GetContentSizeInPixels(SIZE* size) {
    if (!size) return;
    int64_t width = rowTitleWidth_;
    // The columns' own widths are added up, without the last one's stretch, so the size does not
    // depend on the pane.
    for (CZwtColumn* c : columns_) width += c->width_;
    RECT band{};
    int64_t height = xTitleHeight_;
    if (RowCount() > 0 && GetRowBand(RowCount() - 1, &band, false)) {
        // Bands count from the first visible row: add back the rows scrolled past.
        int64_t above = 0;
        // With a title of 20, 100 rows of 16 and first row 10, the last band ends at 1460; the 160
        // scrolled past bring it to 1620, which is 20 + 100*16.
        if (!Variable()) above = int64_t(firstRow_) * xRowHeight_;
        else
            for (int32_t r = 0; r < firstRow_; r++) above += GetRowHeight(r);
        height = int64_t(band.bottom) + above;
    }
    size->cx = static_cast<LONG>(std::min<int64_t>(width, INT32_MAX));
    size->cy = static_cast<LONG>(std::min<int64_t>(height, INT32_MAX));
}

void CZwtPane::SyncScrollBars() {
    if (displayMode_ != 0) {
        CDisplayList::SyncScrollBars();
        return;
    }
    if (!GetHWND()) return;
    SetScrollPos(GetHWND(), SB_VERT, firstRow_, TRUE);
    SetScrollPos(GetHWND(), SB_HORZ, firstColumn_, TRUE);
}

void CZwtPane::AdjustScrollBars() {
    if (displayMode_ != 0) {
        CDisplayList::AdjustScrollBars();
        return;
    }
    const int32_t count = GetColumnCount();
    int32_t room = PaneWidth() - rowTitleWidth_, fitting = 0;
    // Counts from the right how many whole columns fit beside the row titles. With room for 200
    // and widths of 100, 90, 80 and 70, the last two fit, so scrolling ends with column 2 at the
    // front and the last column fully in view.
    for (int32_t c = count - 1; c >= 0 && columns_[c]->width_ <= room; c--) {
        room -= columns_[c]->width_;
        fitting++;
    }
    lastFirstColumn_ = std::max(count - fitting, 0);
    const int32_t rowsFit = xRowHeight_ > 0 ? std::max(0, (PaneHeight() - xTitleHeight_) / xRowHeight_) : 0;
    const int32_t maxRow = std::max(RowCount() - rowsFit, 0);
    if (FrameAttrs() & 0x1000) SetHorzScrollInfo(0, lastFirstColumn_, count);
    if (FrameAttrs() & 0x2000) SetVertScrollInfo(0, maxRow, RowCount());
    // When everything fits again, after a resize or with fewer rows, the pane goes back to the
    // start instead of leaving rows or columns hidden. ScrollTo only sets the bars' positions and
    // does not come back here, so there is no recursion.
    if (maxRow == 0 && firstRow_ != 0) ScrollTo(firstColumn_, 0);
    if (lastFirstColumn_ == 0 && firstColumn_ != 0) ScrollTo(0, firstRow_);
    if (firstColumn_ > lastFirstColumn_) ScrollTo(lastFirstColumn_, firstRow_);
    SyncScrollBars();
}

void CZwtPane::ResizeBy(int dx, int dy) {
    RECT before{}, after{};
    GetFrame(&before);
    CDisplayList::ResizeBy(dx, dy);
    GetFrame(&after);
    // Passes on the change actually measured in the frame, which need not equal dx and dy.
    KeepPlaceWithPane((after.right - after.left) - (before.right - before.left),
                      (after.bottom - after.top) - (before.bottom - before.top));
    if (displayMode_ != 0) return;
    // The last column is stretched to the pane, so its wrapped text and the row heights depend on
    // the pane's width.
    ClearRowHeights();
    // The whole pane is drawn again at its new size: what was drawn along its former edges (the
    // last column's stretch, the frame, the rows' ends) would otherwise stay inside it.
    if (dx != 0 || dy != 0) Invalidate();
}

LRESULT CZwtPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (displayMode_ == 0 && (message == WM_VSCROLL || message == WM_HSCROLL)) {
        const bool vertical = message == WM_VSCROLL;
        const int code = LOWORD(wParam);
        // Codes 0 to 3 are line and page steps and become commands 84 to 87 for rows or 92 to 95
        // for columns. Codes 4 and 5 are the thumb being dropped or dragged. The remaining codes
        // do nothing, yet the message counts as handled.
        if (code <= 3) {
            DoCommand((vertical ? 84 : 92) + code);
        } else if (code == 4 || code == 5) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS | SIF_POS;
            int position = vertical ? firstRow_ : firstColumn_;
            // The position is asked for because the message itself carries only 16 bits, too few
            // for a table of more than 65535 rows. If the call fails, the present position is used
            // and the pane stays put.
            if (GetScrollInfo(GetHWND(), vertical ? SB_VERT : SB_HORZ, &si)) position = si.nTrackPos;
            if (vertical) ScrollTo(firstColumn_, position);
            else ScrollTo(position, firstRow_);
        }
        return 0;
    }
    return CDisplayList::WindowProc(message, wParam, lParam);
}

// Tries the column's own title, then the source's name for the column, then the source column
// number, so with a column given the result is not empty.
std::string CZwtPane::ColumnTitleText(CZwtColumn* col) {
    if (!col) return std::string();
    unsigned char title[256] = {0};
    col->GetTitle(title);
    const int32_t sourceColumn = col->dataSourceColumn_;
    if (!title[0] && DataSource() && sourceColumn >= 0) DataSource()->GetColumnName(sourceColumn, title, 255);
    std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
    if (text.empty()) text = std::to_string(sourceColumn);
    return text;
}

// Writes a title line and one line for each row, with tabs between cells, in the order in which
// rows and columns now stand in the pane, so sorting and moved columns carry over. A failed Write
// ends it with 6001; otherwise the last NewLine's result is returned.
int32_t CZwtPane::ExportText(CTextWriter* writer) {
    if (!DataSource() || !writer) return 6001;
    // The columns of cells: the row numbers and group marks are the pane's own, not the table's.
    std::vector<CZwtColumn*> cells;
    for (CZwtColumn* c : columns_)
        if (c->dataSourceColumn_ >= 0) cells.push_back(c);
    // The column titles head the text, as they head the table.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) writer->Tab();
        const std::string title = ColumnTitleText(cells[i]);
        if (!title.empty() && writer->Write(title.data(), static_cast<int32_t>(title.size())) != 0) return 6001;
    }
    int32_t result = writer->NewLine();
    CTypedValue value;
    for (int32_t r = 0; r < RowCount(); r++) {
        const int32_t id = rows_.GetRowId(r);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) writer->Tab();
            value.SetKind(kValueText);
            // A cell that cannot be read is left empty, but its tab has been written, so later
            // cells stay under their titles.
            if (GetSourceCell(id, cells[i]->dataSourceColumn_, r, &value) == 0) {
                int32_t length = 0;
                const char* text = value.GetTextPointer(&length);
                // What the cell shows: a digit-form date or time as the locale writes it.
                const std::string shown = CellDisplayText(cells[i]->format_, text, length, false, 0, true);
                if (!shown.empty() && writer->Write(shown.data(), static_cast<int32_t>(shown.size())) != 0) return 6001;
            }
        }
        result = writer->NewLine();
    }
    return result;
}

int CZwtPane::PrintContents(void* sink) {
    if (displayMode_ != 0) return CDisplayList::PrintContents(sink);
    if (!sink) return 0;
    // The pointer arrives untyped and is cast unchecked, so callers must pass a CTextExportSink.
    // The writer lives only for this call.
    SinkWriter writer(static_cast<CTextExportSink*>(sink));
    return ExportText(&writer);
}
