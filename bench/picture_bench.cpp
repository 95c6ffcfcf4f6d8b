// Pictures: BitmapToPICT of a 2000 x 2000 bitmap of 256 colours against ppmtopict on the same
// picture (best of three each), and one scroll step of a 100,000-row table pane with a column of
// 32 x 32 PNG pictures once its visible cells are decoded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_run.h"
#include "fields/zwt_pane.h"
#include "graphics/bitmap_to_pict.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_codecs.h"
#include "platform/gdi/gdi.h"
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "runtime/objects/typed_value.h"
#include "windows/view.h"

namespace {

// Sets this program's own picture code against an outside tool, and times the redraw of picture
// cells. The first benchmark writes one random image twice in a single pass, as an 8-bit bitmap in
// memory and as a PPM file, so that both converters get the same pixels. The second feeds a pane
// from a data source that cycles through a few small PNGs, then calls the pane's cell drawing
// directly on an off-screen bitmap. Drawing goes to whichever context is current, so that bitmap's
// context is made current before the first cell and put back afterwards.
constexpr int kSide = 2000;

void BM_BitmapToPICT(benchmark::State& state) {
    std::mt19937 random(5);
    // 40 bytes of header, then 256 palette entries of 4 bytes each. The zero fill also leaves
    // biCompression at BI_RGB and biClrUsed at 0, which for 8 bits means a full palette.
    std::vector<uint8_t> info(40 + 1024, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = 40;
    bi->bmiHeader.biWidth = kSide;
    // The negative height makes the rows run from the top down, the order in which a PPM stores
    // them, so one index serves both pictures.
    bi->bmiHeader.biHeight = -kSide;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = 8;
    std::vector<uint32_t> colours(256);
    for (int i = 0; i < 256; ++i) {
        colours[size_t(i)] = random() & 0xFFFFFF;
        // On a little-endian machine the low three bytes land as blue, green, red, the order of a
        // palette entry: 0x123456 is stored as 56 34 12, while the PPM below gets 12 34 56.
        std::memcpy(&info[40 + 4 * size_t(i)], &colours[size_t(i)], 3);
    }
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<uint8_t*>(bits);
    // runs of colours, as drawn pictures have
    std::string ppm = "P6\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    int left = 0;
    uint8_t current = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
        // A new run starts once the count is used up. With left set to 2 the colour covers three
        // pixels: this one and the two that count down to 0. Runs are thus 1 to 30 pixels long and
        // may cross from one row to the next.
        if (left-- <= 0) {
            current = uint8_t(random());
            left = int(random() % 30);
        }
        // The flat index needs rows without padding, which holds because 2000 is a multiple of 4.
        p[i] = current;
        const uint32_t c = colours[current];
        ppm.push_back(char((c >> 16) & 0xFF));
        ppm.push_back(char((c >> 8) & 0xFF));
        ppm.push_back(char(c & 0xFF));
    }
    const std::string path = GetTemporaryFolder() + "/qn_picture_bench.ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(ppm.data(), 1, ppm.size(), f);
        std::fclose(f);
    }
    double best = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            MemHandle pict = BitmapToPICT(bitmap, nullptr);
            const double s = benchrun::Seconds(start);
            bytes = GetHandleLength(pict);
            FreeHandle(&pict);
            // Zero stands for "nothing measured yet", so the first run is taken whatever its time.
            if (best == 0 || s < best) best = s;
        }
    }
    const double tool = benchrun::ToolSeconds({"ppmtopict", path});
    state.counters["ours_s"] = best;
    state.counters["tool_s"] = tool;
    // Below 1 means BitmapToPICT was the faster; a tool time that is not positive gives 0 instead
    // of a division.
    state.counters["x_tool"] = tool > 0 ? best / tool : 0;
    state.counters["pict_bytes"] = double(bytes);
    DeleteObject(bitmap);
    unlink(path.c_str());
}
BENCHMARK(BM_BitmapToPICT)->Iterations(1)->Unit(benchmark::kMillisecond);

// Row r shows picture r modulo the list's size, so with 64 pictures row 64 repeats row 0. The list
// must hold at least one picture, and it must outlive this object, which keeps only a reference to
// it.
class PngColumn : public CDataSource {
public:
    explicit PngColumn(const std::vector<std::vector<uint8_t>>& pngs) : pngs_(pngs) {}
    int32_t GetRowCount() override { return 100000; }
    int32_t GetColumnCount() override { return 1; }
    int32_t GetCell(int32_t row, int32_t column, CTypedValue* value) override {
        if (row < 0 || row >= 100000 || column != 0) return -1;
        const auto& png = pngs_[size_t(row) % pngs_.size()];
        value->SetReference(png.data(), int32_t(png.size()));
        return 0;
    }

private:
    const std::vector<std::vector<uint8_t>>& pngs_;
};

void BM_PictureCellScrollStep(benchmark::State& state) {
    InitWindowSystem(800, 600, true);
    StartDrawingWithDefaults();
    InstallImageCodecs();
    std::vector<std::vector<uint8_t>> pngs;
    for (int k = 0; k < 64; ++k) {
        DecodedImage image;
        image.width = image.height = 32;
        // The largest product, 63 * 0x030507, stays below 0x1000000, so the alpha byte remains
        // 0xFF and the 64 pictures all differ in colour.
        image.pixels.assign(32 * 32, 0xFF000000u | uint32_t(k * 0x030507));
        std::vector<uint8_t> png;
        EncodeImage(image, kCodecPng, 0, &png);
        pngs.push_back(png);
    }
    PngColumn source(pngs);
    CWin parent;
    const RECT frame{0, 0, 600, 500};
    parent.Create(&frame, 1, 0, nullptr, nullptr, false);
    auto* pane = new CZwtPane();
    pane->CreateWithDataSource(RECT{0, 0, 400, 480}, &parent, nullptr, &source, 8);
    pane->SetColumnCount(1);
    pane->SyncWithSource();
    pane->GetColumn(0)->format_ = kColumnPicture;
    // a 400 x 480 surface the cells are drawn on, as the pane's window would be
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO surface{};
    surface.bmiHeader.biSize = 40;
    surface.bmiHeader.biWidth = 400;
    surface.bmiHeader.biHeight = -480;
    surface.bmiHeader.biPlanes = 1;
    surface.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HBITMAP target = CreateDIBSection(dc, &surface, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    HDC previous = SetCurrentDrawingContext(dc);
    // One row more than fits whole, for a row cut off at the bottom: a height of 32 gives 480 / 32
    // + 1 = 16. The max keeps a height of 0 from dividing by zero.
    const int visible = 480 / std::max(1, int(pane->xRowHeight_)) + 1;
    auto drawRows = [&](int first) {
        for (int r = first; r < first + visible; ++r) {
            const int32_t top = (r - first) * pane->xRowHeight_;
            pane->DrawCell(r, 0, RECT{0, top, 400, top + pane->xRowHeight_}, false, r, 0, false);
        }
    };
    drawRows(0);
    drawRows(1);  // both screens' cells decoded
    int first = 0;
    for (auto _ : state) {
        // Flips between 1 and 0, so the loop draws only rows the two calls above have already
        // drawn.
        first ^= 1;
        drawRows(first);  // one row step: every cell already decoded
    }
    state.counters["cells"] = visible;
    state.counters["row_height"] = pane->xRowHeight_;
    SetCurrentDrawingContext(previous);
    // The bitmap must leave the context before DeleteObject, as GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    parent.DisposeChildren();
}
BENCHMARK(BM_PictureCellScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace
