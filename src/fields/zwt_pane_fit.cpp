// The table pane fitted to its content: the row numbers of the number column and the columns
// widened to what their titles and values need while the pane has room.
#include <algorithm>
#include <string>

#include "fields/zwt_pane.h"
#include "graphics/drawing/drawing_text.h"

namespace {

// Rows measured for a column's values: enough to see the kind of values a column holds without
// measuring every row of a long table.
constexpr int32_t kMeasuredRows = 500;
// A title's room for the sort mark and its gap to the divider.
constexpr int32_t kSortMarkRoom = 15;

}  // namespace

std::string CZwtPane::RowNumberText(int32_t row) {
    if (!numberedRows_ || groupSortKeyDSCol_ >= 0 || row < 0 || row >= RowCount()) return std::string();
    return std::to_string(row + 1);
}

void CZwtPane::FitColumnsToContent() {
    if (columns_.empty()) return;
    BeginDraw();
    int32_t room = PaneWidth() - rowTitleWidth_;
    for (CZwtColumn* c : columns_) room -= c->width_;
    // The number column first: it is as wide as the largest number (and 3 pixels each side).
    const int32_t group = GroupColumnIndex();
    if (numberedRows_ && group >= 0) {
        const std::string largest = std::to_string(std::max<int32_t>(RowCount(), 1));
        CZwtColumn* c = columns_[static_cast<size_t>(group)];
        const int32_t need = TextWidth(largest.data(), static_cast<int>(largest.size())) + 7;
        // The numbers are never cut, room or not.
        if (need > c->width_) {
            room -= need - c->width_;
            c->width_ = need;
        }
    }
    const int32_t rows = std::min(RowCount(), kMeasuredRows);
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        CZwtColumn* c = columns_[static_cast<size_t>(i)];
        if (c->dataSourceColumn_ < 0 || !c->IsTextFormat()) continue;
        unsigned char title[256] = {0};
        c->GetTitle(title);
        if (!title[0] && DataSource()) DataSource()->GetColumnName(c->dataSourceColumn_, title, 255);
        // A title is never cut, room or not: the table scrolls sideways instead.
        const int32_t titleNeed = title[0] ? TextWidth(reinterpret_cast<const char*>(title + 1), title[0]) + 5 + kSortMarkRoom : 0;
        int32_t need = titleNeed;
        for (int32_t row = 0; room > 0 && row < rows; ++row) {
            const std::string text = CellText(rows_.GetRowId(row), c->dataSourceColumn_);
            if (text.empty()) continue;
            // Indented rows (grouped members) start 4 pixels further in per level.
            const int32_t indent = 4 * rows_.RowLevel(row, 0, false);
            need = std::max<int32_t>(need, TextWidth(text.data(), static_cast<int>(std::min<size_t>(text.size(), 1000))) +
                                               5 + indent);
        }
        // Values widen a column only while the pane has room.
        const int32_t grow = std::max(titleNeed - c->width_, std::min(need - c->width_, std::max<int32_t>(room, 0)));
        if (grow <= 0) continue;
        c->width_ += grow;
        room -= grow;
    }
    EndDraw();
    AdjustScrollBars();
    Invalidate();
}
