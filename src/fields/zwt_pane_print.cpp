// Printing a table pane: the rows that fit each page from the next unprinted one, under the title
// row repeated on every page, from column 0; columns wider than the page are cut off.
#include <algorithm>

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
    const int32_t rows = RowCount();
    const int32_t titleHeight = (tableAttrs_ & kTableColumnTitles) ? xTitleHeight_ : 0;
    int32_t next = 0;
    bool freshPage = false;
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
                if (PrintCancelled() || !job->NextPage()) return;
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
            DrawTableArea(area, -1, last, -1, GetColumnCount() - 1, false, next, 0, 0);
            EndDraw();
            SetBackgroundPicture(picture);
        }
        if (last >= rows - 1) {
            job->ContentRect().top = page.top + used + 4;
            return;
        }
        if (PrintCancelled() || !job->NextPage()) return;
        freshPage = true;
        next = last + 1;
    }
}
