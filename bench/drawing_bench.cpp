// Text throughput of the drawing layer against the platform calls it is built on: aligned lines
// (code 0, in 12-character cells) against DrawTextW, and TextWidth against
// GetTextExtentPoint32W, for the same texts.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi.h"

namespace {

// Compares text drawing and measuring through two interfaces by looping over one list of short
// texts, held as both UTF-8 and UTF-16. Each benchmark first sets up a Canvas, which becomes the
// current drawing context, then fetches the list, so neither the set-up nor the conversion falls
// inside the timed loop. The drawing layer's calls take no context and rely on the current one,
// while the platform calls are given the Canvas's handle. A running index picks the text and, for
// drawing, the cell.
struct Texts {
    std::vector<std::string> utf8;
    std::vector<std::u16string> wide;
};

const Texts& Cells() {
    static Texts t = [] {
        Texts texts;
        const char* words[] = {"Logins 14:00", "Gateway 7 ok", "Müller, Anna", "Sent 1234567", "Conference A",
                               "Folder ready", "Réseau: 80 %", "Time 23:59:5"};
        for (const char* w : words) {
            texts.utf8.push_back(w);
            std::u16string u;
            int length = int(std::string(w).size());
            std::vector<WCHAR> buffer(size_t(length) + 1);
            // Sizes are in bytes on both sides: the capacity is doubled going in and the result
            // halved coming out. One unit per UTF-8 byte is enough room, as UTF-16 never needs
            // more: "Müller, Anna" is 13 bytes, so the buffer has 14 units, or 28 bytes.
            int bytes = Utf8ToWide(w, &length, buffer.data(), int(buffer.size() * 2));
            u.assign(buffer.data(), size_t(bytes / 2));
            texts.wide.push_back(u);
        }
        return texts;
    }();
    return t;
}

// A 640x480 canvas made the current drawing context with the standing paint state.
class Canvas {
public:
    Canvas() {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 480);
        dc_ = GdiCreateSurfaceDC(surface_, 0, 0, nullptr);
        StartDrawingWithDefaults();
        previous_ = SetCurrentDrawingContext(dc_);
        SetTextAlign(dc_, TA_BASELINE | TA_UPDATECP);
        SetTextFont(1);
        SetTextSize(0);
        SetTextStyle(0);
        SetBackMode(TRANSPARENT);
        SetSystemColor(kColorWindowText, 0);
        RealizeCurrentFont();
    }
    ~Canvas() {
        // The order matters: the stock font replaces the one in use, the earlier context becomes
        // current again before this one is deleted, and the surface goes last because the context
        // draws on it.
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        SetCurrentDrawingContext(previous_);
        GdiDeleteSurfaceDC(dc_);
        cairo_surface_destroy(surface_);
    }
    HDC dc() const { return dc_; }

private:
    cairo_surface_t* surface_;
    HDC dc_;
    HDC previous_;
};

// Cells repeat after 6 × 30 = 180 and stay within the canvas. For i = 185, col is 5 and row is 30
// % 30 = 0, giving x 500 to 596, y 0 to 15.
RECT Cell(size_t i) {
    int col = int(i % 6), row = int((i / 6) % 30);
    return RECT{col * 100, row * 15, col * 100 + 96, row * 15 + 15};
}

void BM_DrawTextAligned(benchmark::State& state) {
    Canvas canvas;
    const Texts& t = Cells();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = t.utf8[i % t.utf8.size()];
        DrawTextAligned(Cell(i), 12, s.data(), int(s.size()), 0);
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DrawTextAligned);

void BM_PlatformDrawTextW(benchmark::State& state) {
    Canvas canvas;
    const Texts& t = Cells();
    size_t i = 0;
    for (auto _ : state) {
        const std::u16string& s = t.wide[i % t.wide.size()];
        RECT r = Cell(i);
        // With TA_UPDATECP the text starts at the current position and moves it on, so it has to
        // be set again for each cell.
        MoveToEx(canvas.dc(), r.left, r.top + 12, nullptr);
        DrawTextW(canvas.dc(), s.data(), int(s.size()), &r, DT_LEFT | DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_NOPREFIX);
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlatformDrawTextW);

void BM_TextWidth(benchmark::State& state) {
    Canvas canvas;
    const Texts& t = Cells();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& s = t.utf8[i++ % t.utf8.size()];
        benchmark::DoNotOptimize(TextWidth(s.data(), int(s.size())));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TextWidth);

void BM_PlatformGetTextExtent(benchmark::State& state) {
    Canvas canvas;
    const Texts& t = Cells();
    size_t i = 0;
    for (auto _ : state) {
        const std::u16string& s = t.wide[i++ % t.wide.size()];
        SIZE size;
        GetTextExtentPoint32W(canvas.dc(), s.data(), int(s.size()), &size);
        benchmark::DoNotOptimize(size.cx);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlatformGetTextExtent);

}  // namespace
