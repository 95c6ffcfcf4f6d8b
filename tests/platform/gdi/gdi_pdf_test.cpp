// The printer context: its page device, the document written beside its path and renamed over it,
// documents of no pages or aborted ones leaving the old file, real text on the page, fills and
// pictures as vectors and images, and inversions left out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pdf.h"

namespace {

// Runs printer contexts against real files in a temporary directory. The fixture gives each test
// its own directory and A4 context, and the tests lead that context through StartDocA, StartPage,
// drawing, EndPage and then EndDoc or AbortDoc, in that order. Contents are judged from outside,
// by running PDF command line tools through a shell and searching their output, so those tools
// have to be installed. A tool that cannot run gives an empty string here, which shows up as a
// failed search.
std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// A file that cannot be opened reads as an empty string, so a comparison with known contents fails
// for a missing file too.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PdfContext : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qn-pdf-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/doc.pdf";
        dc_ = GdiCreatePrinterDC(PaperKind::A4);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        DeleteDC(dc_);
        // The overload with an error code does not throw, so a failed removal cannot fail the
        // test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    int Start(const std::string& path) {
        DOCINFOA info;
        info.lpszDocName = "Doc";
        info.lpszOutput = path.c_str();
        return StartDocA(dc_, &info);
    }
    // Counts leftovers as well as the document: a result of 1 shows that no temporary stayed
    // beside it.
    size_t FilesInDir() {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    std::string dir_, path_;
    HDC dc_ = nullptr;
};

TEST_F(PdfContext, PdfContextIsAPageDeviceOf300Dpi) {
    struct Case {
        PaperKind paper;
        // A4 is 210 by 297 mm: 210 / 25.4 * 300 rounds to 2480 and 297 / 25.4 * 300 to 3508.
        // Letter is 8.5 by 11 inches, exactly 2550 by 3300.
        int w, h;
    } cases[] = {{PaperKind::A4, 2480, 3508}, {PaperKind::Letter, 2550, 3300}};
    for (const Case& c : cases) {
        HDC dc = GdiCreatePrinterDC(c.paper);
        EXPECT_TRUE(GdiIsPrinterDC(dc));
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.w);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.h);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        DeleteDC(dc);
    }
    EXPECT_FALSE(GdiIsPrinterDC(CreateCompatibleDC(nullptr)));
}

TEST_F(PdfContext, PdfContextPaperFollowsPapersize) {
    setenv("PAPERSIZE", "letter", 1);
    EXPECT_EQ(GdiDefaultPaper(), PaperKind::Letter);
    setenv("PAPERSIZE", "a4", 1);
    EXPECT_EQ(GdiDefaultPaper(), PaperKind::A4);
    unsetenv("PAPERSIZE");
}

TEST_F(PdfContext, PdfContextWritesTextAndRenamesAtTheEnd) {
    ASSERT_GT(Start(path_), 0);
    ASSERT_GT(StartPage(dc_), 0);
    // Page units of 79 an inch, as the print job maps them.
    SetMapMode(dc_, MM_ANISOTROPIC);
    // One unit is 2480 / 653 = 3.798 pixels, so x = 79 lands on pixel 300, one inch at 300 dpi.
    // The extents count only after the anisotropic mode is set.
    SetWindowExtEx(dc_, 653, 924, nullptr);
    SetViewportExtEx(dc_, 2480, 3508, nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -12;
    std::u16string face = u"Arial";
    // The name is copied without its terminator; the zeroed structure supplies it.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc_, font);
    TextOutA(dc_, 79, 79, "Hello printer", 13);
    RECT box{79, 200, 300, 260};
    FillRect(dc_, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    MoveToEx(dc_, 79, 300, nullptr);
    LineTo(dc_, 500, 300);
    // Nothing is on disk under the name before the document ends.
    EXPECT_FALSE(std::filesystem::exists(path_));
    ASSERT_GT(EndPage(dc_), 0);
    SelectObject(dc_, old);
    DeleteObject(font);
    ASSERT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(GdiPrinterPageCount(dc_), 1);
    EXPECT_EQ(FilesInDir(), 1u);
    const std::string info = Capture("pdfinfo '" + path_ + "'");
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    EXPECT_NE(Capture("pdftotext '" + path_ + "' -").find("Hello printer"), std::string::npos);
    // The word sits an inch in: 72 points.
    const std::string boxes = Capture("pdftotext -bbox '" + path_ + "' -");
    const size_t at = boxes.find("<word xMin=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::atof(boxes.c_str() + at + 12), 72.0, 1.5);
    // The font is embedded.
    EXPECT_NE(Capture("pdffonts '" + path_ + "'").find("yes"), std::string::npos);
}

TEST_F(PdfContext, PdfContextWithoutPagesOrAbortedLeavesTheOldFile) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // document starts.
    std::ofstream(path_) << "old";
    // The first pass ends a document without pages, the second aborts one with a finished page.
    // Both use the same context, so a document given up must leave it ready for another start.
    for (int abort = 0; abort < 2; ++abort) {
        SCOPED_TRACE(abort);
        ASSERT_GT(Start(path_), 0);
        if (abort) {
            ASSERT_GT(StartPage(dc_), 0);
            ASSERT_GT(EndPage(dc_), 0);
            EXPECT_GT(AbortDoc(dc_), 0);
        } else {
            EXPECT_EQ(EndDoc(dc_), SP_ERROR);
        }
        EXPECT_EQ(ReadAll(path_), "old");
        EXPECT_EQ(FilesInDir(), 1u);
    }
}

TEST_F(PdfContext, PdfContextRefusesFoldersItCannotWrite) {
    EXPECT_EQ(Start(dir_ + "/missing/doc.pdf"), SP_ERROR);
    EXPECT_EQ(Start(""), SP_ERROR);
    // The refused starts leave no document open, so a page cannot begin either.
    EXPECT_EQ(StartPage(dc_), SP_ERROR);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

TEST_F(PdfContext, PdfContextLeavesInversionsOutAndPlacesPictures) {
    ASSERT_GT(Start(path_), 0);
    ASSERT_GT(StartPage(dc_), 0);
    RECT r{10, 10, 100, 100};
    InvertRect(dc_, &r);
    PatBlt(dc_, 0, 0, 50, 50, DSTINVERT);
    SetROP2(dc_, R2_NOT);
    MoveToEx(dc_, 0, 0, nullptr);
    LineTo(dc_, 100, 100);
    SetROP2(dc_, R2_COPYPEN);
    // One each for InvertRect, the DSTINVERT fill and the R2_NOT line.
    EXPECT_EQ(GdiPrinterDroppedInversions(dc_), 3);
    // A picture copied from a memory context becomes an image on the page.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 8, 8);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 8, 8};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(BitBlt(dc_, 200, 200, 8, 8, mem, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc_, 300, 200, 8, 8, mem, 0, 0, SRCAND));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    const std::string images = Capture("pdfimages -list '" + path_ + "' 2>/dev/null");
    size_t lines = 0;
    for (char c : images) lines += c == '\n';
    EXPECT_EQ(lines, 2u + 2u) << images;  // two header lines, then one line an image
}

TEST_F(PdfContext, PdfContextTakesNamesAsLongAsTheLimitAndModesFromTheUmask) {
    // Names of 248 to 255 bytes: a temporary named after them would pass the limit of a name.
    const struct {
        size_t nameLength;
        mode_t umask;
        // A new file's 0666 less the umask's bits: 0666 without 022 is 0644, without 077 it is
        // 0600.
        mode_t mode;
    } cases[] = {{248, 022, 0644}, {255, 077, 0600}, {7, 002, 0664}, {252, 0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameLength);
        const std::string path = dir_ + "/" + std::string(c.nameLength - 4, 'n') + ".pdf";
        // The umask is process wide, so it goes back before an assertion can leave the test. Only
        // Start runs under it, so the mode has to be settled there.
        const mode_t previous = umask(c.umask);
        const int started = Start(path);
        umask(previous);
        ASSERT_GT(started, 0);
        ASSERT_GT(StartPage(dc_), 0);
        TextOutA(dc_, 100, 100, "Long", 4);
        ASSERT_GT(EndPage(dc_), 0);
        ASSERT_GT(EndDoc(dc_), 0);
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(FilesInDir(), 1u);
        EXPECT_EQ(ReadAll(path).substr(0, 5), "%PDF-");
        // The next case expects one file in the directory again.
        std::filesystem::remove(path);
    }
}

}  // namespace
