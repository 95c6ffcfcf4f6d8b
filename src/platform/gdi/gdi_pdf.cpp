// The printer context over Cairo's PDF surface: the document written to a temporary file and
// renamed over its path at the end, pages in device units of 300 dpi, and the vector forms of the
// fills, strokes and images the drawing calls make on it.
#include "platform/gdi/gdi_pdf.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/gdi/gdi_internal.h"
#include "platform/os/regular_file.h"

namespace qn::gdi {

// Prints drawing calls as PDF vectors. A Printer hangs on a device context and holds the
// document's state: the replacement file, the Cairo surface that streams into it and the Cairo
// context of the open page. The calls run StartDocA, StartPage, drawing, EndPage, EndDoc, though
// EndDoc closes a page left open. Drawing functions take device pixels and work between PdfBegin
// and PdfEnd, which put the clip on and take it off. What lies on the page cannot be read back, so
// inverting operations are counted and left out.
struct Printer {
    PaperKind paper = PaperKind::A4;
    int width = 2480, height = 3508;  // device pixels at 300 dpi
    cairo_surface_t* surface = nullptr;
    cairo_t* page = nullptr;
    FileReplacement file;  // the document's bytes, put in place when it ends
    // Set by WriteToFd inside Cairo's calls and kept until the next StartDocA, so an early failure
    // still stops EndDoc from committing.
    bool writeFailed = false;
    std::string path;
    int pages = 0;
    // Like pages, this outlives EndDoc and Abort, so both can be read after the document;
    // StartDocA sets them to zero.
    int inversions = 0;

    ~Printer() { Abort(); }
    // Works in any state, since the pointers are tested and then cleared. The order matters:
    // finishing the surface can still send bytes to WriteToFd, so the file is abandoned last.
    void Abort() {
        if (page) cairo_destroy(page);
        page = nullptr;
        if (surface) {
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
        surface = nullptr;
        file.Abandon();
    }
};

namespace {

// PDF surfaces are measured in points of 1/72 inch, so one device pixel is 72 / 300 = 0.24 point.
constexpr double kDpi = 300.0;

Dc* PrinterDc(HDC hdc) {
    Dc* dc = LookupDc(hdc);
    return dc && dc->printer ? dc : nullptr;
}

// Cairo calls this when it has bytes ready, also during cairo_surface_finish. The closure is a raw
// Printer pointer, so the surface must be finished before the Printer goes; its destructor sees to
// that through Abort.
cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
    auto* p = static_cast<Printer*>(closure);
    if (p->file.Write(data, length)) return CAIRO_STATUS_SUCCESS;
    p->writeFailed = true;
    return CAIRO_STATUS_WRITE_ERROR;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// A non-null result must go to PdfEnd, or the clip stays on the page. Null means that no page is
// open.
cairo_t* PdfBegin(Dc& dc) {
    if (!dc.printer || !dc.printer->page) return nullptr;
    cairo_t* cr = dc.printer->page;
    cairo_save(cr);
    // An empty list with hasClip set still reaches cairo_clip, and clipping to an empty path hides
    // all drawing.
    if (dc.st.hasClip) {
        for (const RECT& r : dc.st.clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    return cr;
}

void PdfEnd(cairo_t* cr) {
    if (cr) cairo_restore(cr);
}

void PdfSetColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

bool PdfRopInverts(int rop2) { return rop2 == R2_NOT || rop2 == R2_XORPEN || rop2 == R2_NOTXORPEN; }

void PdfNoteInversion(Dc& dc) {
    if (dc.printer) ++dc.printer->inversions;
}

// Device pixels per logical unit: a viewport extent of 300 over a window extent of 96 gives 3.125.
// The sign is dropped, so a flipped axis still yields a positive size.
double PdfScaleX(const Dc& dc) {
    if (dc.st.mapMode == MM_TEXT || dc.st.winExt.cx == 0) return 1.0;
    return std::abs(double(dc.st.vpExt.cx) / dc.st.winExt.cx);
}

double PdfScaleY(const Dc& dc) {
    if (dc.st.mapMode == MM_TEXT || dc.st.winExt.cy == 0) return 1.0;
    return std::abs(double(dc.st.vpExt.cy) / dc.st.winExt.cy);
}

void PdfFill(Dc& dc, const RECT& r, const Brush* brush) {
    if (!brush || brush->style == BS_NULL || RectEmpty(r)) return;
    if (PdfRopInverts(dc.st.rop2)) {
        PdfNoteInversion(dc);
        return;
    }
    cairo_t* cr = PdfBegin(dc);
    if (!cr) return;
    // A dcBrush takes the context's colour at the time of the fill. A pattern prints flat, in the
    // text colour if monochrome and otherwise in the colour of its first pixel.
    COLORREF c = brush->dcBrush ? dc.st.dcBrushColor : brush->color;
    if (brush->style == BS_PATTERN && !brush->pattern.empty())
        c = brush->monoPattern ? dc.st.textColor : ToColorRef(brush->pattern[0]);
    PdfSetColor(cr, c);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    PdfEnd(cr);
}

RECT PdfPageRect(const Dc& dc) {
    if (!dc.printer) return RECT{0, 0, 0, 0};
    return RECT{0, 0, dc.printer->width, dc.printer->height};
}

namespace {

// The one colour a paint prints with (patterns and hatches print as their colour).
bool PaintColor(const Dc& dc, const Paint& p, COLORREF* out) {
    if (p.none) return false;
    if (p.solid || !p.brush) {
        *out = ToColorRef(p.color);
        return true;
    }
    if (p.brush->style == BS_NULL) return false;
    if (p.brush->style == BS_PATTERN && !p.brush->pattern.empty()) {
        *out = p.brush->monoPattern ? dc.st.textColor : ToColorRef(p.brush->pattern[0]);
        return true;
    }
    *out = ToColorRef(p.color);
    return true;
}

}  // namespace

void PdfFillPaint(Dc& dc, const RECT& r, const Paint& p, int rop2) {
    if (RectEmpty(r)) return;
    if (PdfRopInverts(rop2)) {
        PdfNoteInversion(dc);
        return;
    }
    COLORREF c = 0;
    // A paint without a colour leaves here, before R2_BLACK and R2_WHITE replace the colour, so it
    // marks nothing in those modes either.
    if (!PaintColor(dc, p, &c)) return;
    if (rop2 == R2_BLACK) c = 0;
    if (rop2 == R2_WHITE) c = 0xFFFFFF;
    if (rop2 == R2_NOP) return;
    cairo_t* cr = PdfBegin(dc);
    if (!cr) return;
    PdfSetColor(cr, c);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    PdfEnd(cr);
}

void PdfComposite(Dc& dc, const Mask& m, const Paint& p, int rop2) {
    if (m.Empty()) return;
    if (PdfRopInverts(rop2)) {
        PdfNoteInversion(dc);
        return;
    }
    COLORREF c = 0;
    if (!PaintColor(dc, p, &c) || rop2 == R2_NOP) return;
    cairo_t* cr = PdfBegin(dc);
    if (!cr) return;
    PdfSetColor(cr, c);
    // Runs of set pixels, each continued downwards while the rows below repeat it, so that a line
    // becomes one rectangle and not one per row.
    struct Run {
        // x1 and y1 are exclusive, and the four are relative to the mask until flush adds its
        // origin.
        int x0, x1, y0, y1;
    };
    std::vector<Run> open, next;
    auto flush = [&](const Run& run) {
        cairo_rectangle(cr, m.x0 + run.x0, m.y0 + run.y0, run.x1 - run.x0, run.y1 - run.y0);
    };
    // One pass runs beyond the last row: next stays empty there, so the runs still open are
    // flushed. A run with x0 = 2 and x1 = 5 in rows 0 to 2 keeps y0 = 0 from row to row and is
    // flushed at y = 3 as one rectangle, 3 wide and 3 high.
    for (int y = 0; y <= m.h; ++y) {
        next.clear();
        if (y < m.h) {
            const uint8_t* row = m.a.data() + size_t(y) * m.w;
            for (int x = 0; x < m.w;) {
                if (!row[x]) {
                    ++x;
                    continue;
                }
                int e = x;
                while (e < m.w && row[e]) ++e;
                next.push_back(Run{x, e, y, y + 1});
                x = e;
            }
        }
        for (Run& n : next) {
            for (Run& o : open) {
                // Both ends must match, so a run that changes by a pixel starts a new rectangle.
                // The mark y1 = -1 keeps the old run from being flushed as well as continued.
                if (o.x0 == n.x0 && o.x1 == n.x1 && o.y1 == y) {
                    n.y0 = o.y0;
                    o.y1 = -1;  // continued
                    break;
                }
            }
        }
        for (const Run& o : open)
            if (o.y1 >= 0) flush(o);
        open.swap(next);
    }
    cairo_fill(cr);
    PdfEnd(cr);
}

void PdfPatBlt(Dc& dc, const RECT& r, const Paint& p, DWORD rop) {
    switch (rop) {
    case 0xF00021:  // PATCOPY
        PdfFillPaint(dc, r, p, R2_COPYPEN);
        return;
    case 0x000042:  // BLACKNESS
        PdfFillPaint(dc, r, SolidPaint(0), R2_COPYPEN);
        return;
    case 0xFF0062:  // WHITENESS
        PdfFillPaint(dc, r, SolidPaint(0xFFFFFF), R2_COPYPEN);
        return;
    case 0xAA0029:  // the destination unchanged
        return;
    default:  // DSTINVERT, PATINVERT and the other mixes with the page
        PdfNoteInversion(dc);
        return;
    }
}

// The points are used as device pixels, unscaled; the mapping affects the pen's width alone.
void PdfStroke(Dc& dc, const std::vector<POINT>& pts, bool closed) {
    const Pen& pen = *dc.st.pen;
    if (pen.BaseStyle() == PS_NULL || pts.size() < 2) return;
    if (PdfRopInverts(dc.st.rop2)) {
        PdfNoteInversion(dc);
        return;
    }
    cairo_t* cr = PdfBegin(dc);
    if (!cr) return;
    // A pen of width 0 or 1 is the thinnest line the device makes; wider pens scale with the page.
    double w = pen.width <= 1 ? 1.0 : pen.width * PdfScaleX(dc);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    PdfSetColor(cr, pen.dcPen ? dc.st.dcPenColor : pen.color);
    // Half a pixel puts the line on pixel centres: one pixel wide at x = 10, it covers 10 to 11
    // and not 9.5 to 10.5.
    cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    if (closed) cairo_close_path(cr);
    cairo_stroke(cr);
    PdfEnd(cr);
}

void PdfPlacePixels(Dc& dc, const RECT& r, const uint32_t* px, int width, int height) {
    if (!px || width <= 0 || height <= 0 || RectEmpty(r)) return;
    cairo_t* cr = PdfBegin(dc);
    if (!cr) return;
    // RGB24 ignores the top byte of a pixel, so the image prints opaque whatever that byte holds.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
        // Cairo chooses its own row length, which may exceed width, while px has no gaps; hence
        // the copy row by row.
        const int stride = cairo_image_surface_get_stride(img) / 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(data + size_t(y) * stride, px + size_t(y) * width, size_t(width) * 4);
        // The pixels were written directly, so Cairo must be told before it draws from them.
        cairo_surface_mark_dirty(img);
        cairo_translate(cr, r.left, r.top);
        cairo_scale(cr, double(r.right - r.left) / width, double(r.bottom - r.top) / height);
        cairo_set_source_surface(cr, img, 0, 0);
        // The filter belongs to the current source, so it is set after cairo_set_source_surface.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
    }
    // Outside the test because Cairo returns an object to release even when creation fails.
    cairo_surface_destroy(img);
    PdfEnd(cr);
}

}  // namespace qn::gdi

using namespace qn::gdi;

// The environment wins over the file, where the first line that is neither empty nor a # comment
// counts. With no name from either, the paper is A4.
PaperKind GdiDefaultPaper() {
    std::string name;
    if (const char* env = std::getenv("PAPERSIZE"); env && *env) {
        name = env;
    } else {
        std::ifstream in("/etc/papersize");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            name = line;
            break;
        }
    }
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
               name.end());
    return Lower(name) == "letter" ? PaperKind::Letter : PaperKind::A4;
}

// Turns a memory context into a printer one by dropping its bitmap. The page size is fixed here;
// no file or surface exists until StartDocA.
HDC GdiCreatePrinterDC(PaperKind paper) {
    HDC hdc = CreateCompatibleDC(nullptr);
    Dc* dc = LookupDc(hdc);
    if (!dc) return nullptr;
    dc->memory = false;
    dc->st.bitmap.reset();
    auto p = std::make_shared<Printer>();
    p->paper = paper;
    if (paper == PaperKind::Letter) {
        p->width = 2550;  // 8.5 x 11 inches
        p->height = 3300;
    }
    dc->printer = std::move(p);
    return hdc;
}

bool GdiIsPrinterDC(HDC hdc) { return PrinterDc(hdc) != nullptr; }

int StartDocA(HDC hdc, const DOCINFOA* info) {
    Dc* dc = PrinterDc(hdc);
    if (!dc || !info || !info->lpszOutput || !*info->lpszOutput) return SP_ERROR;
    Printer& p = *dc->printer;
    // Gives up a document still open. It precedes the resets because finishing the old surface can
    // set writeFailed again.
    p.Abort();
    p.pages = 0;
    p.inversions = 0;
    p.writeFailed = false;
    p.path = info->lpszOutput;
    // Replaced as any file the program writes: the document's name is taken only when it is whole,
    // with the mode of the file it replaces, or the umask's for a new one.
    if (p.file.Begin(p.path) != 0) return SP_ERROR;
    // In points, A4 comes to 595.2 x 841.92 and Letter to 612 x 792.
    const double w = p.width * 72.0 / kDpi, h = p.height * 72.0 / kDpi;
    p.surface = cairo_pdf_surface_create_for_stream(WriteToFd, &p, w, h);
    if (cairo_surface_status(p.surface) != CAIRO_STATUS_SUCCESS) {
        p.Abort();
        return SP_ERROR;
    }
    if (info->lpszDocName && *info->lpszDocName)
        cairo_pdf_surface_set_metadata(p.surface, CAIRO_PDF_METADATA_TITLE, info->lpszDocName);
    return 1;
}

int StartPage(HDC hdc) {
    Dc* dc = PrinterDc(hdc);
    if (!dc || !dc->printer->surface) return SP_ERROR;
    Printer& p = *dc->printer;
    // A page already open is kept, and the call reports success.
    if (p.page) return 1;
    p.page = cairo_create(p.surface);
    cairo_scale(p.page, 72.0 / kDpi, 72.0 / kDpi);
    return cairo_status(p.page) == CAIRO_STATUS_SUCCESS ? 1 : SP_ERROR;
}

int EndPage(HDC hdc) {
    Dc* dc = PrinterDc(hdc);
    if (!dc || !dc->printer->page) return SP_ERROR;
    Printer& p = *dc->printer;
    cairo_show_page(p.page);
    // The next StartPage makes a fresh context, so no drawing state carries over.
    cairo_destroy(p.page);
    p.page = nullptr;
    ++p.pages;
    return p.writeFailed || cairo_surface_status(p.surface) != CAIRO_STATUS_SUCCESS ? SP_ERROR : 1;
}

int EndDoc(HDC hdc) {
    Dc* dc = PrinterDc(hdc);
    if (!dc || !dc->printer->surface) return SP_ERROR;
    Printer& p = *dc->printer;
    // The result can be ignored: a failure stays in writeFailed or in the surface's status, both
    // tested below.
    if (p.page) EndPage(hdc);
    if (p.pages == 0) {
        p.Abort();
        return SP_ERROR;
    }
    // Finishing writes the rest of the PDF through WriteToFd, so success can be judged only
    // afterwards, and the status must be read before the surface is destroyed.
    cairo_surface_finish(p.surface);
    const bool ok = !p.writeFailed && cairo_surface_status(p.surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(p.surface);
    p.surface = nullptr;
    if (!ok || p.file.Commit() != 0) {
        p.Abort();
        return SP_ERROR;
    }
    return 1;
}

int AbortDoc(HDC hdc) {
    Dc* dc = PrinterDc(hdc);
    if (!dc) return SP_ERROR;
    dc->printer->Abort();
    return 1;
}

int GdiPrinterPageCount(HDC hdc) {
    Dc* dc = PrinterDc(hdc);
    return dc ? dc->printer->pages : 0;
}

int GdiPrinterDroppedInversions(HDC hdc) {
    Dc* dc = PrinterDc(hdc);
    return dc ? dc->printer->inversions : 0;
}

// When handled comes back false, for another kind of context or an index not listed, the 0
// returned is no answer.
int GdiPrinterDeviceCaps(HDC hdc, int index, bool* handled) {
    Dc* dc = PrinterDc(hdc);
    *handled = dc != nullptr;
    if (!dc) return 0;
    const Printer& p = *dc->printer;
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES:
    case PHYSICALWIDTH: return p.width;
    case VERTRES:
    case PHYSICALHEIGHT: return p.height;
    // Rounded millimetres: 2480 x 25.4 / 300 = 209.97 gives 210.
    case HORZSIZE: return static_cast<int>(p.width * 25.4 / kDpi + 0.5);
    case VERTSIZE: return static_cast<int>(p.height * 25.4 / kDpi + 0.5);
    case LOGPIXELSX:
    case LOGPIXELSY: return static_cast<int>(kDpi);
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    default: *handled = false; return 0;
    }
}
