// Printing a list pane: its items laid out down the page, across columns for multi-column lists,
// and on to further pages; text lists draw their items' texts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/controls/list_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "windows/print_pages.h"

// Lays a list's items onto printed pages. PrintInto reads an item into a scratch buffer with
// GetItem and passes it to the virtual DrawItem, whose body here handles plain text lists and
// returns at once for others. Positions are worked out the same way whether or not
// job->IsPageToPrint() lets the drawing happen, so a pass that draws nothing breaks pages where
// the drawing pass does. At the end the job's content top moves below the last item for whatever
// is printed next.
void CListPane::DrawItem(bool, const RECT& rect, int, int32_t, const void* data, int32_t size) {
    if (!IsTextList() || (flags_ & kOwnerDrawn) || !data || size <= 0) return;
    const char* text = static_cast<const char*>(data);
    const int length = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
    FontInfo info{};
    GetFontMetrics(&info);
    DrawTextAligned(rect, info.ascent, text, length, kAlignBaseline);
}

void CListPane::PrintInto(CPrintPages* job) {
    if (!job) return;
    int32_t itemWidth = 0, itemHeight = 0;
    GetItemSize(&itemWidth, &itemHeight);
    const int32_t count = GetCount();
    if (itemHeight <= 0 || count <= 0) return;
    const bool texts = IsTextList() && !(flags_ & kOwnerDrawn);
    // Texts are read whole (the control keeps at most 255 bytes of each); data as the data size.
    std::vector<char> scratch(static_cast<size_t>(texts ? 256 : std::max<int32_t>(dataSize_, 4)));
    int32_t index = 0;
    for (;;) {
        const RECT page = job->ContentRect();
        job->SetPageOrigin(page, 0, 0);
        const int32_t width = page.right - page.left, height = page.bottom - page.top;
        // A page must hold one item and the 2-unit top gap; otherwise the outer loop would ask for
        // page after page without advancing index.
        if (height < itemHeight + 2) return;
        const bool drawing = job->IsPageToPrint();
        if (drawing) {
            BeginDraw();
            EraseRectangle(RECT{0, 0, width, height});
        }
        int32_t x = 2, y = 2, bottom = 2;
        while (index < count) {
            if (y + itemHeight > height) {
                // The next column must fit whole: with x = 2 and itemWidth 100 it starts at 102 if
                // width is at least 202. index stays put, so the same item is tried again at the
                // new top.
                if ((flags_ & kColumns) && x + 2 * itemWidth <= width) {
                    x += itemWidth;
                    y = 2;
                    continue;
                }
                break;
            }
            if (drawing) {
                std::memset(scratch.data(), 0, scratch.size());
                // One byte is held back so that a full 255-byte text still ends in a zero.
                const int32_t size = texts ? static_cast<int32_t>(scratch.size()) - 1 : dataSize_;
                const int32_t got = GetItem(index, 0, scratch.data(), size);
                DrawItem(false, RECT{x, y, x + itemWidth, y + itemHeight}, 0, index, scratch.data(), texts ? got : dataSize_);
            }
            y += itemHeight;
            bottom = std::max(bottom, y);
            ++index;
        }
        if (drawing) EndDraw();
        if (index >= count) {
            job->ContentRect().top = page.top + bottom + 2;
            return;
        }
        if (PrintCancelled() || !job->NextPage()) return;
    }
}
