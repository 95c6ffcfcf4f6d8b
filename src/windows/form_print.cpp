// CForm printed: the page ends that keep boxes whole, a page drawn for a print job, and the
// form's text export in reading order.
#include "windows/form.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"
#include "windows/field.h"
#include "windows/form_boxes.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/print_pages.h"
#include "windows/wind.h"

using formboxes::AllBoxes;

// Finds where the page must end so that boxes stay whole, and draws down to there if asked. The
// end is returned even when nothing is drawn, so pages can be measured first.
int CForm::PrintPage(const RECT& page, int currentPage, int firstPage, int lastPage, bool print, int* lastPageFlag) {
    int lowest = 0, used = 0, cut = 0;
    bool hasCut = false;
    for (CBox* box : AllBoxes(root_)) {
        if (box->IsHiddenInChain()) continue;
        const RECT& r = box->AbsoluteRect();
        // A class 37 box that does not fit wholly on the page is ignored, so it never forces a
        // break.
        if (box->GetClassId() == 37 && (r.top < page.top || r.bottom > page.bottom)) continue;
        lowest = std::max(lowest, static_cast<int>(r.bottom));
        if (r.bottom > page.top && r.bottom <= page.bottom) used = std::max(used, static_cast<int>(r.bottom));
        if (r.top >= page.top && r.top < page.bottom && r.bottom > page.bottom) {
            // On a page from 0 to 800, a box from 750 to 850 ends the page at 749. One from 100 to
            // 1000 is taller than the page and is cut at 800.
            const int c = (r.bottom - r.top > page.bottom - page.top) ? page.bottom : r.top - 1;
            if (!hasCut || c < cut) cut = c;
            hasCut = true;
        }
    }
    // Without a cut the page ends at its lowest whole box, or at the full height when it has none.
    const int end = hasCut ? cut : (used ? used : page.bottom);
    if (print && currentPage >= firstPage && currentPage <= lastPage) {
        BeginDraw();
        const RECT clip{page.left, page.top, page.right, end};
        SetClipRect(&clip);
        Draw(clip);
        SetClipRect(nullptr);
        EndDraw();
    }
    // The flag is only ever set here, so the caller must clear it beforehand.
    if (lastPageFlag && lowest == end) *lastPageFlag = -1;
    return end;
}

int CForm::PrintPage(const RECT& page, CPrintPages* job, int* lastPageFlag) {
    const bool print = job && job->IsPageToPrint();
    const BackgroundPictureProc picture = GetBackgroundPicture();
    // The background picture is taken away only while printing and put back afterwards.
    if (print) SetBackgroundPicture(nullptr);
    // Page 1 of 1 to 1 always passes the range test, so print alone decides about drawing.
    const int end = PrintPage(page, 1, 1, 1, print, lastPageFlag);
    if (print) SetBackgroundPicture(picture);
    return end;
}

int CForm::PrintContents(void* sinkPointer) {
    auto* sink = static_cast<CTextExportSink*>(sinkPointer);
    if (!sink || !root_) return 0;
    struct Item {
        CBox* box;
        RECT rect;
        size_t order;
    };
    std::vector<Item> items;
    const std::vector<CBox*> boxes = AllBoxes(root_);
    items.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) items.push_back({boxes[i], boxes[i]->AbsoluteRect(), i});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (std::abs(a.rect.top - b.rect.top) > 4) return a.rect.top < b.rect.top;
        if (a.rect.left != b.rect.left) return a.rect.left < b.rect.left;
        // std::sort does not keep equal items in order, so the original position settles ties.
        return a.order < b.order;
    });
    bool first = true;
    int lastTop = 0;
    for (const Item& item : items) {
        CBox* box = item.box;
        if (box->ID() == 29 || box->ID() == 30 || box->IsGroup()) continue;
        bool hidden = false;
        // A hidden ancestor drops the box, but a hidden tab does not, so text on tabs behind the
        // current one is exported too.
        for (const CBox* b = box; b; b = b->GetParent())
            if (b->IsHidden() && b->GetClassId() != 66) hidden = true;
        if (hidden) continue;
        const int32_t length = box->GetDataLength();
        if (length <= 0) continue;
        std::vector<char> text(static_cast<size_t>(length));
        const int32_t got = box->GetDisplayText(text.data(), length);
        if (got <= 0) continue;
        if (!first) {
            // Compared with the last box written: tops 100 and 103 are joined by a tab, 100 and
            // 104 by a new line. Skipped boxes leave no separator.
            if (std::abs(item.rect.top - lastTop) > 3) sink->Write("\r\n", 2);
            else sink->Write("\t", 1);
        }
        sink->Write(text.data(), static_cast<size_t>(got));
        first = false;
        lastTop = item.rect.top;
    }
    sink->Write("\r\n", 2);
    return 0;
}
