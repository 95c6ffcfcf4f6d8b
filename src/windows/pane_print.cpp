// The print halves of a plain pane: its content laid on the job's pages, page after page, and the
// drawing of one page's part of it.
#include <algorithm>

#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"
#include "windows/pane.h"
#include "windows/print_pages.h"

void CPane::PrintInto(CPrintPages* job) {
    if (!job) return;
    int position = 0;
    for (;;) {
        const RECT r = job->ContentRect();
        job->SetPageOrigin(r, 0, position);
        const RECT c{0, position, r.right - r.left, position + (r.bottom - r.top)};
        if (PrintCancelled()) return;
        int lastPage = 0;
        const int bottom = PrintPage(c, job, &lastPage);
        if (lastPage == -1) {
            // A pane that printed nothing leaves the free area as it was.
            if (bottom != 0) job->ContentRect().top = r.top + bottom - c.top + 4;
            return;
        }
        if (!job->NextPage()) return;
        // A page that took nothing would never end the content: the next one starts a page lower.
        position = bottom > position ? bottom : c.bottom;
    }
}

int CPane::PrintPage(const RECT& page, CPrintPages* job, int* lastPageFlag) {
    RECT content{};
    GetContentRect(&content);
    if (content.right <= content.left || content.bottom <= content.top) GetViewRect(&content);
    RECT area{std::max(page.left, content.left), std::max(page.top, content.top), std::min(page.right, content.right),
              std::min(page.bottom, content.bottom)};
    if (job && job->IsPageToPrint() && area.right > area.left && area.bottom > area.top) {
        const BackgroundPictureProc picture = GetBackgroundPicture();
        SetBackgroundPicture(nullptr);
        BeginDraw();
        SetClipRect(&area);
        Draw(area);
        SetClipRect(nullptr);
        EndDraw();
        SetBackgroundPicture(picture);
    }
    if (page.bottom >= content.bottom) {
        if (lastPageFlag) *lastPageFlag = -1;
        return content.bottom;
    }
    return page.bottom;
}
