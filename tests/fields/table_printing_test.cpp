// Printing a table pane: its rows over as many pages as the counting pass finds, each row once and
// in order, the column titles at the top of every page.
#include <gtest/gtest.h>

#include <cstring>

#include "../controls/print_fixture.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_column.h"
#include "fields/zwt_pane.h"
#include "runtime/memhandle.h"

namespace qnwtest {
namespace {

// Load must run first: it turns generated text into a two-column pane on frame_, and a print then
// leaves a PDF at pdf_ for the page and text checks.
class TablePrinting : public PrintTest {
protected:
    void Load(int rows) {
        std::string text;
        for (int i = 1; i <= rows; ++i) {
            char line[64];
            // Three digits keep one name from starting another: unpadded, a search for row1 would
            // also hit row10.
            std::snprintf(line, sizeof line, "row%03d\t%d\n", i, i * 7);
            text += line;
        }
        MemHandle h = 0;
        ASSERT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
        ASSERT_EQ(source_.LoadText(&h, '\t'), 0);
        pane_ = new CZwtPane();
        ASSERT_EQ(pane_->CreateWithDataSource(RECT{0, 0, 400, 300}, frame_, nullptr, &source_, 11), 0);
        pane_->SetColumnCount(2);
        pane_->SyncWithSource();
        const char* titles[2] = {"Title", "Count"};
        for (int c = 0; c < 2; ++c) {
            // A title carries its length in the first byte: "Title" is stored as 5 and then its
            // five letters.
            unsigned char title[256] = {0};
            title[0] = static_cast<unsigned char>(std::strlen(titles[c]));
            std::memcpy(title + 1, titles[c], title[0]);
            pane_->GetColumn(c)->SetTitle(title);
        }
    }
    CMemDataSource source_;
    CZwtPane* pane_ = nullptr;
};

TEST_F(TablePrinting, TablePrintingRepeatsTitlesAndPrintsEachRowOnceInOrder) {
    Load(100);
    struct Counted : CPrintJob {
        int* pages;
        explicit Counted(int* p) : pages(p) {}
        // The test never deletes the job, so the count is taken as the job is destroyed. That must
        // happen before Print returns, or counted is still 0 and the next check fails.
        ~Counted() override { *pages = PageCount(); }
    };
    int counted = 0;
    (new Counted(&counted))->Print(frame_, 0, 1);
    ASSERT_GT(counted, 1);
    ASSERT_EQ(PdfPages(pdf_), counted);
    EXPECT_NE(PdfPageSize(pdf_).find("(A4)"), std::string::npos);
    std::string all;
    for (int page = 1; page <= counted; ++page) {
        const std::string text = PdfText(pdf_, page);
        const size_t title = text.find("Title");
        ASSERT_NE(title, std::string::npos) << "page " << page << text;
        EXPECT_EQ(text.find("Title", title + 1), std::string::npos) << "page " << page;
        all += text;
    }
    // Each search starts where the previous row was found, so a row standing only before its
    // predecessor is missed; the second search, one character further on, catches a repeat.
    size_t at = 0;
    for (int i = 1; i <= 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "row%03d", i);
        const size_t found = all.find(name, at);
        ASSERT_NE(found, std::string::npos) << name;
        EXPECT_EQ(all.find(name, found + 1), std::string::npos) << name;
        at = found;
    }
}

TEST_F(TablePrinting, TablePrintingOfNoRowsPrintsTheTitlesOnOnePage) {
    // The source gets an empty text here, which Load still requires it to accept.
    Load(0);
    frame_->Print(1);
    // Without rows the source names no columns: the titles still head the page.
    EXPECT_EQ(PdfPages(pdf_), 1);
    EXPECT_NE(PdfText(pdf_).find("Title"), std::string::npos);
}

}  // namespace
}  // namespace qnwtest
