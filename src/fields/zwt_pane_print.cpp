// Printing a table pane: the rows that fit each page from the next unprinted one, under the title
// row repeated on every page; a table wider than the page goes on in bands of the columns that fit,
// each band printed through all its rows on pages of its own, so that no column is lost.
#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/drawing/theme_state.h"
#include "fields/zwt_pane.h"
#include "windows/print_pages.h"

void CZwtPane::PrintInto(CPrintPages* job) {
    if (displayMode_ != 0) {
        CPane::PrintInto(job);
        return;
    }
    PrintPages(job);
}

void CZwtPane::PrintPages(CPrintPages* job) {
    if (!job) return;
    // The bands of columns: as many whole columns as the page width holds, at least one each.
    const int32_t pageWidth = job->ContentRect().right - job->ContentRect().left;
    const int32_t count = GetColumnCount();
    std::vector<std::pair<int32_t, int32_t>> bands;
    for (int32_t first = 0; first < count;) {
        int32_t last = first;
        int32_t x = rowTitleWidth_ + columns_[first]->width_;
        while (last + 1 < count && x + columns_[last + 1]->width_ <= pageWidth) x += columns_[++last]->width_;
        bands.emplace_back(first, last);
        first = last + 1;
    }
    if (bands.empty()) bands.emplace_back(0, count - 1);
    for (size_t b = 0; b < bands.size(); ++b) {
        if (b > 0 && (PrintCancelled() || !job->NextPage())) return;
        if (!PrintBand(job, b == 0 ? -1 : bands[b].first, bands[b].first, bands[b].second, b > 0)) return;
    }
}

bool CZwtPane::PrintBand(CPrintPages* job, int32_t firstColumn, int32_t leftColumn, int32_t lastColumn, bool freshPage) {
    const int32_t rows = RowCount();
    const int32_t titleHeight = (tableAttrs_ & kTableColumnTitles) ? xTitleHeight_ : 0;
    int32_t next = 0;
    for (;;) {
        const RECT page = job->ContentRect();
        job->SetPageOrigin(page, 0, 0);
        const int32_t height = page.bottom - page.top;
        int32_t used = titleHeight;
        int32_t last = next - 1;
        while (last + 1 < rows) {
            const int32_t h = std::max<int32_t>(GetRowHeight(last + 1), 1);
            if (used + h > height) break;
            used += h;
            ++last;
        }
        if (last < next && next < rows) {
            if (!freshPage) {
                // Not one row fits below what the page already holds: the table starts on a new page.
                if (PrintCancelled() || !job->NextPage()) return false;
                freshPage = true;
                continue;
            }
            // A row taller than a whole page goes alone, cut at the page's bottom.
            last = next;
            used = height;
        }
        if (job->IsPageToPrint()) {
            const BackgroundPictureProc picture = GetBackgroundPicture();
            SetBackgroundPicture(nullptr);
            BeginDraw();
            const RECT area{0, 0, page.right - page.left, used};
            DrawTableArea(area, -1, last, firstColumn, lastColumn, false, next, leftColumn, 0);
            EndDraw();
            SetBackgroundPicture(picture);
        }
        if (last >= rows - 1) {
            job->ContentRect().top = page.top + used + 4;
            return true;
        }
        if (PrintCancelled() || !job->NextPage()) return false;
        freshPage = true;
        next = last + 1;
    }
}
