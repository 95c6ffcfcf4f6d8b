// Printing list panes: items down a column, across columns for a multi-column list, then on to
// further pages, in order and in the counted number of pages; text lists print their texts.
#include <gtest/gtest.h>

#include "graphics/controls/list_pane.h"
#include "print_fixture.h"

namespace qnwtest {
namespace {

// Follows every item of a printed list to its page and rectangle, then checks the same order in
// the PDF's text. The list stores the running job when printing reaches it, and each drawing call
// asks that job for its page. The fixture holds both the records and the job pointer, and the list
// writes to them through pointers.
struct Placed {
    int page;
    int32_t index;
    RECT rect;
};

class RecordingTextList : public CListPane {
public:
    explicit RecordingTextList(std::vector<Placed>* placed, CPrintPages** job) : placed_(placed), job_(job) {}
    void PrintInto(CPrintPages* job) override {
        *job_ = job;
        // Must come after the job is stored, because the drawing calls made inside it read the
        // page from that job.
        CListPane::PrintInto(job);
    }
    // Needs a job stored by PrintInto. The base call afterwards puts the text on the page, which
    // the PDF checks rely on.
    void DrawItem(bool selected, const RECT& rect, int state, int32_t index, const void* data, int32_t size) override {
        placed_->push_back(Placed{(*job_)->CurrentPage(), index, rect});
        CListPane::DrawItem(selected, rect, state, index, data, size);
    }
    std::vector<Placed>* placed_;
    CPrintPages** job_;
};

class ListPrinting : public PrintTest {
protected:
    CListPane* MakeList(uint32_t flags, int items) {
        auto* list = new RecordingTextList(&placed, &job);
        RECT r{0, 0, 300, 200};
        EXPECT_EQ(list->CreateControl(1, flags, &r, frame_, frame_, nullptr), 0);
        for (int i = 0; i < items; ++i) list->AddText(("Item " + std::to_string(i)).c_str());
        return list;
    }
    std::vector<Placed> placed;
    CPrintPages* job = nullptr;
};

TEST_F(ListPrinting, ListPrintingFillsColumnsThenPagesInOrder) {
    CListPane* list = MakeList(CListPane::kTexts | CListPane::kColumns, 200);
    list->SetItemSize(150, 16);
    struct Counted : CPrintJob {
        int* pages;
        explicit Counted(int* p) : pages(p) {}
        // The count is read as the job is destroyed, when both passes are over.
        ~Counted() override { *pages = PageCount(); }
    };
    int counted = 0;
    (new Counted(&counted))->Print(frame_, 0, 1);
    // 581 units across: columns at 2, 152 and 302 (a fourth would pass the edge); 852 down: 53
    // items of 16 from 2. So 159 items a page, 2 pages.
    EXPECT_EQ(counted, 2);
    // Exactly one entry an item: the counting pass adds none.
    ASSERT_EQ(placed.size(), 200u);
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        EXPECT_EQ(p.index, static_cast<int32_t>(i));
        // Item 158 is the last on page 1: column 158 / 53 = 2, row 52, so left 302 and top 834.
        // Item 159 starts page 2 at 2, 2.
        const int onPage = static_cast<int>(i) % 159;
        EXPECT_EQ(p.page, static_cast<int>(i) / 159 + 1) << i;
        EXPECT_EQ(p.rect.left, 2 + (onPage / 53) * 150) << i;
        EXPECT_EQ(p.rect.top, 2 + (onPage % 53) * 16) << i;
        EXPECT_EQ(p.rect.bottom - p.rect.top, 16);
    }
    ASSERT_EQ(PdfPages(pdf_), 2);
    EXPECT_NE(PdfText(pdf_, 1).find("Item 158"), std::string::npos);
    EXPECT_NE(PdfText(pdf_, 2).find("Item 199"), std::string::npos);
    EXPECT_EQ(PdfText(pdf_, 2).find("Item 158"), std::string::npos);
}

TEST_F(ListPrinting, ListPrintingOneColumnGoesOnToTheNextPage) {
    CListPane* list = MakeList(CListPane::kTexts, 60);
    // One column of 53 rows a page puts items 0 to 52 on page 1 and the remaining seven on page 2.
    list->SetItemSize(0, 16);
    frame_->Print(1);
    ASSERT_EQ(PdfPages(pdf_), 2);
    EXPECT_NE(PdfText(pdf_, 1).find("Item 52"), std::string::npos);
    EXPECT_NE(PdfText(pdf_, 2).find("Item 53"), std::string::npos);
    EXPECT_NE(PdfText(pdf_, 2).find("Item 59"), std::string::npos);
}

}  // namespace
}  // namespace qnwtest
