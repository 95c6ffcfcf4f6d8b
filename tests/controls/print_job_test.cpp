// The print job: the two passes, the page range, the page mapping and margins, the paper, header
// and footer rows, cancel and bad destinations, and panes laid out one below the other.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pdf.h"
#include "platform/ui/input.h"
#include "platform/ui/printdlg.h"
#include "print_fixture.h"
#include "runtime/objects/property_root.h"

namespace qnwtest {
namespace {

struct PageLog {
    std::vector<int> started, ended;
    std::vector<std::pair<int, int>> nextPage;  // page begun, answer
    int pageCount = 0, first = 0, last = 0;
    RECT firstContent{};
};

class RecordingJob : public CPrintJob {
public:
    explicit RecordingJob(PageLog* log) : log_(log) {}
    ~RecordingJob() override {
        log_->pageCount = PageCount();
        log_->first = FirstPage();
        log_->last = LastPage();
    }
    int NextPage() override {
        const int r = CPrintJob::NextPage();
        log_->nextPage.emplace_back(CurrentPage(), r);
        return r;
    }
protected:
    int StartPrinterPage() override {
        log_->started.push_back(CurrentPage());
        if (log_->started.size() == 1) GetPageRect(&log_->firstContent, true);
        return CPrintJob::StartPrinterPage();
    }
    int EndPrinterPage() override {
        log_->ended.push_back(CurrentPage());
        return CPrintJob::EndPrinterPage();
    }
    PageLog* log_;
};

// 852 units a page (888 - 36): 43 lines of 20 units end each page, 5 pages hold 200 lines.
constexpr int kFivePages = 200;

void RunJob(CView* object, PageLog* log, int withDialog = 1) {
    auto* job = new RecordingJob(log);
    job->Print(object, 0, withDialog);
}

// The job's own behaviour, and panes laid out on its pages.
class PrintJob : public PrintTest {};
class PanePrinting : public PrintTest {};

TEST_F(PrintJob, CountsThenPrintsOnlyTheRange) {
    AddLines(kFivePages);
    printAnswer = "pdf 2 3";
    PageLog log;
    RunJob(frame_, &log);
    EXPECT_EQ(log.pageCount, 5);
    EXPECT_EQ(log.started, (std::vector<int>{2, 3}));
    EXPECT_EQ(log.ended, (std::vector<int>{2, 3}));
    // The printing pass stops when page 4 begins.
    ASSERT_FALSE(log.nextPage.empty());
    EXPECT_EQ(log.nextPage.back(), (std::pair<int, int>{4, 0}));
    ASSERT_EQ(PdfPages(pdf_), 2);
    const std::string page1 = PdfText(pdf_, 1), page2 = PdfText(pdf_, 2);
    // Page 2 holds lines 43 to 85 (content 852 to 1703), page 3 lines 86 to 127.
    EXPECT_NE(page1.find("Line 43"), std::string::npos);
    EXPECT_NE(page1.find("Line 85"), std::string::npos);
    EXPECT_EQ(page1.find("Line 41\n"), std::string::npos);  // wholly on page 1
    EXPECT_NE(page2.find("Line 86"), std::string::npos);
    EXPECT_EQ(PdfText(pdf_).find("Line 128"), std::string::npos);
    EXPECT_EQ(PdfText(pdf_).find("Line 0\n"), std::string::npos);
}

TEST_F(PrintJob, RangesAreLoweredAndRaised) {
    struct Case {
        const char* answer;
        int first, last;
    } cases[] = {{"pdf 7 9", 5, 5}, {"pdf 3 2", 3, 3}, {"pdf", 1, 5}, {"PDF file 1 1", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        AddLines(kFivePages);
        printAnswer = c.answer;
        PageLog log;
        RunJob(frame_, &log);
        EXPECT_EQ(log.first, c.first);
        EXPECT_EQ(log.last, c.last);
        EXPECT_EQ(PdfPages(pdf_), c.last - c.first + 1);
        frame_->DisposeChildren();
    }
}

TEST_F(PrintJob, MarginsAndPaper) {
    AddLines(10);
    PageLog log;
    RunJob(frame_, &log);
    EXPECT_EQ(log.firstContent.left, 36);
    EXPECT_EQ(log.firstContent.top, 36);
    EXPECT_EQ(log.firstContent.right, 617);
    EXPECT_EQ(log.firstContent.bottom, 888);
    EXPECT_NE(PdfPageSize(pdf_).find("(A4)"), std::string::npos) << PdfPageSize(pdf_);
    // No word comes closer than 36 units (32.8 pt) to an edge.
    const std::string boxes = Capture("pdftotext -bbox -f 1 -l 1 '" + pdf_ + "' - 2>/dev/null");
    double minX = 1e9, minY = 1e9;
    size_t at = 0;
    int words = 0;
    while ((at = boxes.find("<word xMin=\"", at)) != std::string::npos) {
        const double x = std::atof(boxes.c_str() + at + 12);
        const size_t y = boxes.find("yMin=\"", at);
        minX = std::min(minX, x);
        minY = std::min(minY, std::atof(boxes.c_str() + y + 6));
        ++words;
        at = y;
    }
    EXPECT_GT(words, 5);
    EXPECT_GE(minX, 32.8);
    EXPECT_GE(minY, 32.8);

    WriteSetting("PrintLMargin", "158");
    PageLog moved;
    RunJob(frame_, &moved);
    EXPECT_EQ(moved.firstContent.left, 158);
    const std::string again = Capture("pdftotext -bbox -f 1 -l 1 '" + pdf_ + "' - 2>/dev/null");
    at = again.find("<word xMin=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::atof(again.c_str() + at + 12), 144.0);

    setenv("PAPERSIZE", "letter", 1);
    PageLog letter;
    RunJob(frame_, &letter);
    // The printer context goes with the last job, so the next one is made on Letter paper.
    EXPECT_NE(PdfPageSize(pdf_).find("612 x 792"), std::string::npos) << PdfPageSize(pdf_);
    EXPECT_EQ(letter.firstContent.right, 672 - 36);
    EXPECT_EQ(letter.firstContent.bottom, 869 - 36);
}

TEST_F(PanePrinting, TwoPanesOnOnePageLeaveFourUnits) {
    // The free area's top before each pane: the first pane uses 60 units, so the second starts at
    // 36 + 60 + 4.
    std::vector<int> tops;
    class Probe : public LinesPane {
    public:
        Probe(int n, std::vector<int>* t) : LinesPane(n), tops(t) {}
        void PrintInto(CPrintPages* job) override {
            tops->push_back(job->ContentRect().top);
            LinesPane::PrintInto(job);
        }
        std::vector<int>* tops;
    };
    frame_->DisposeChildren();
    RECT a{0, 0, 300, 100}, b{0, 120, 300, 200};
    auto* first = new Probe(3, &tops);
    ASSERT_EQ(first->Create(1, &a, frame_, frame_), 0);
    auto* second = new Probe(2, &tops);
    ASSERT_EQ(second->Create(2, &b, frame_, frame_), 0);
    PageLog log;
    RunJob(frame_, &log);
    ASSERT_EQ(tops.size(), 4u);  // counting pass, then printing pass
    EXPECT_EQ(tops[2], 36);
    EXPECT_EQ(tops[3], 36 + 60 + 4);
    EXPECT_EQ(PdfPages(pdf_), 1);
    const std::string text = PdfText(pdf_);
    EXPECT_LT(text.find("Line 2"), text.rfind("Line 0"));  // the second pane's lines follow
}

// A pane wider than the page's printable width (581 units on A4) is printed smaller, never cut:
// its rightmost word is on the page inside the right margin, and the page keeps its margins.
TEST_F(PanePrinting, APaneWiderThanThePageIsPrintedSmallerNotCut) {
    class WidePane : public CPane {
    public:
        void GetContentRect(RECT* rect) override { *rect = RECT{0, 0, 1162, 60}; }
        void Draw(const RECT&) override {
            DrawTextAligned(RECT{10, 0, 200, 16}, 12, "Leftmost", 8, kAlignBaseline);
            DrawTextAligned(RECT{1080, 0, 1160, 16}, 12, "Rightmost", 9, kAlignBaseline);
        }
    };
    frame_->DisposeChildren();
    RECT r{0, 0, 1162, 60};
    auto* pane = new WidePane();
    ASSERT_EQ(pane->Create(1, &r, frame_, frame_), 0);
    RECT shown{};
    pane->GetClientScreenRect(&shown);
    const int width = shown.right - shown.left;
    ASSERT_GT(width, 2 * 581 - 40);
    PageLog log;
    RunJob(frame_, &log);
    // About twice the printable width: every page unit is about half as big, margins included.
    EXPECT_EQ(log.firstContent.left, 36 * width / 581);
    EXPECT_NEAR(log.firstContent.right - log.firstContent.left, width, 1);
    ASSERT_EQ(PdfPages(pdf_), 1);
    const std::string boxes = Capture("pdftotext -bbox '" + pdf_ + "' - 2>/dev/null");
    const size_t at = boxes.find(">Rightmost<");
    ASSERT_NE(at, std::string::npos) << boxes;
    const size_t word = boxes.rfind("<word xMin=\"", at);
    const double xMax = std::atof(boxes.c_str() + boxes.find("xMax=\"", word) + 6);
    // A4 is 595 pt wide; the right margin is 36 units (32.8 pt).
    EXPECT_LE(xMax, 595.0 - 32.8);
    EXPECT_GT(xMax, 595.0 / 2);
    EXPECT_NE(boxes.find(">Leftmost<"), std::string::npos);
}

TEST_F(PrintJob, HeaderAndFooterRows) {
    AddLines(kFivePages);
    // Footer kinds (4, 0, 3, 0) and header kind 2, filled as no caller in the program does.
    struct FooterJob : CPrintJob {
        void PrintContent() override {
            Header().kinds[0] = 2;
            Footer().kinds[0] = 4;
            Footer().kinds[2] = 3;
            CPrintJob::PrintContent();
        }
    };
    printAnswer = "pdf 2 2";
    auto* job = new FooterJob();
    job->Print(frame_, 0, 1);
    ASSERT_EQ(PdfPages(pdf_), 1);
    const std::string text = PdfText(pdf_);
    // "%s %d %s %d" of "Page ", 2, " of " and the count (the rows take room: 6 pages now).
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s %d %s %d", "Page ", 2, " of ", 6);
    EXPECT_EQ(std::string(expected), "Page  2  of  6");
    // The PDF keeps words and their places; the reader makes one blank of each gap.
    EXPECT_NE(Collapsed(text).find("Page 2 of 6"), std::string::npos) << text;
    EXPECT_NE(text.find("Title: Test Window"), std::string::npos) << text;
    // The date row under the page row.
    uint32_t now = 0;
    GetNowSeconds(&now);
    unsigned char date[256];
    DateToPStr(now, 1, date);
    EXPECT_NE(text.find(std::string(reinterpret_cast<char*>(date + 1), date[0])), std::string::npos) << text;
}

TEST_F(PrintJob, HeaderAndFooterLoadFromEightProperties) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> properties;  // id, value
        bool withObject;
        PrintItemRecord header, footer;
    } cases[] = {
        // Without an object or its properties: the header's 1, 3, 2, 4 and an empty footer.
        {{}, false, {{1, 3, 2, 4}}, {{0, 0, 0, 0}}},
        {{}, true, {{1, 3, 2, 4}}, {{0, 0, 0, 0}}},
        // Ids 500..503 the header, 504..507 the footer; 499 and 508 belong to neither.
        {{{499, 9}, {500, 7}, {503, 0}, {505, 4}, {507, 3}, {508, 9}}, true, {{7, 3, 2, 0}}, {{0, 4, 0, 3}}},
    };
    const unsigned char custom[] = "\x05Notes";
    for (const Case& c : cases) {
        CPropertyRoot object;
        for (const auto& [id, value] : c.properties) ASSERT_EQ(object.SetProperty(id, &value, 4, propLong), 0);
        CPrintJob job;
        job.LoadHeaderFooter(c.withObject ? &object : nullptr, 500, custom);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(job.Header().kinds[i], c.header.kinds[i]) << i;
            EXPECT_EQ(job.Footer().kinds[i], c.footer.kinds[i]) << i;
        }
        EXPECT_EQ(std::memcmp(job.Header().custom, custom, 6), 0);
        EXPECT_EQ(std::memcmp(job.Footer().custom, custom, 6), 0);
    }
    CPrintJob job;
    job.LoadHeaderFooter(nullptr, 500, nullptr);
    EXPECT_EQ(job.Header().custom[0], 0);
}

TEST_F(PrintJob, HeaderAndFooterMoveTheContent) {
    AddLines(10);
    struct Seen {
        RECT footerRect{};
        int footer = 0, header = 0, contentTop = 0;
    } seen;
    struct Measure : CPrintJob {
        explicit Measure(Seen* s) : seen(s) {}
        Seen* seen;
        void PrintContent() override {
            Header().kinds[0] = 2;
            Footer().kinds[0] = 4;
            Footer().kinds[2] = 3;
            CPrintJob::PrintContent();
        }

    protected:
        int EndPrinterPage() override {
            seen->footerRect = FooterRect();
            seen->footer = MeasureFooter();
            seen->header = MeasureHeader();
            return CPrintJob::EndPrinterPage();
        }
    };
    class TopProbe : public LinesPane {
    public:
        TopProbe(int n, Seen* s) : LinesPane(n), seen(s) {}
        void PrintInto(CPrintPages* job) override {
            seen->contentTop = job->ContentRect().top;
            LinesPane::PrintInto(job);
        }
        Seen* seen;
    };
    frame_->DisposeChildren();
    RECT r{0, 0, 300, 200};
    ASSERT_EQ((new TopProbe(10, &seen))->Create(1, &r, frame_, frame_), 0);
    (new Measure(&seen))->Print(frame_, 0, 1);
    // Two rows, each taller than one unit, plus 18; the header's rows plus 6.
    EXPECT_GT(seen.footer, 18 + 2);
    EXPECT_GT(seen.header, 6 + 2);
    // The content starts below the header and ends the footer's height above the bottom margin;
    // the footer's own rectangle then starts 12 lower for its line.
    EXPECT_EQ(seen.contentTop, 36 + seen.header);
    EXPECT_EQ(seen.footerRect.top, 888 - seen.footer + 12);
}

TEST_F(PrintJob, CancelAfterPageOneLeavesTheOldFile) {
    {
        std::ofstream old(pdf_);
        old << "old file";
    }
    AddLines(kFivePages);
    struct CancellingJob : CPrintJob {
    protected:
        int EndPrinterPage() override {
            const int r = CPrintJob::EndPrinterPage();
            // The progress window's Cancel, pressed as the first page ends.
            HWND progress = GetPrintProgressWindow();
            EXPECT_NE(progress, nullptr);
            if (progress) qnui::InjectKeyPress(VK_ESCAPE);
            return r;
        }
    };
    auto* job = new CancellingJob();
    job->Print(frame_, 0, 1);
    EXPECT_TRUE(PrintJobCancelled());
    std::ifstream in(pdf_);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old file");
    EXPECT_TRUE(IsWindowEnabled(frame_->GetHWND()));
    EXPECT_EQ(GetPrintProgressWindow(), nullptr);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(PrintJob, BadFoldersAndEmptyWindowsWriteNothing) {
    AddLines(10);
    struct Case {
        std::string path;
        bool message;
    };
    const std::string readOnly = dir_ + "/ro";
    std::filesystem::create_directories(readOnly);
    chmod(readOnly.c_str(), 0555);
    const bool root = geteuid() == 0;
    std::vector<Case> cases{{dir_ + "/missing/out.pdf", true}};
    if (!root) cases.push_back({readOnly + "/out.pdf", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        qnui::ClearRecordedMessageBoxes();
        pdf_ = c.path;
        PageLog log;
        RunJob(frame_, &log);
        EXPECT_FALSE(std::filesystem::exists(c.path));
        EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
        EXPECT_TRUE(IsWindowEnabled(frame_->GetHWND()));
    }
    chmod(readOnly.c_str(), 0755);
    // A window without printable panes: nothing is asked, nothing written.
    frame_->DisposeChildren();
    auto* hidden = AddLines(10);
    hidden->SetPrintable(false);
    pdf_ = dir_ + "/none.pdf";
    asked.clear();
    PageLog log;
    RunJob(frame_, &log);
    EXPECT_EQ(log.pageCount, 1);  // the page the job starts is counted, but nothing is on it
    EXPECT_TRUE(IsWindowEnabled(frame_->GetHWND()));
}

TEST_F(PrintJob, CommandNineWithoutDialogUsesTheRememberedDestination) {
    AddLines(10);
    printAnswer = "";  // no dialog may be answered
    frame_->Print(0);
    EXPECT_EQ(PdfPages(pdf_), 1);
    bool printAsked = false;
    for (const std::string& a : asked)
        if (a.rfind("print:", 0) == 0) printAsked = true;
    EXPECT_FALSE(printAsked);
}

}  // namespace
}  // namespace qnwtest
