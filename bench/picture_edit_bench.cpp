// The picture edit pane: one scroll step of a 4000 x 3000 picture in an 800 x 600 view at zoom 1.0
// and 0.25 (the view made again and put on a bitmap, as the pane draws it after a scroll).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/picture_edit_pane.h"
#include "platform/gdi/gdi.h"

namespace {

// Measures how long the picture edit pane takes to render a view and copy it to a bitmap while the
// position moves in small steps. One large generated picture is shared by the runs at both zooms;
// each run gives it to a new pane, asks for the content bounds and keeps the view inside them. The
// zoom is set before the bounds are read, since the wrapping relies on them.
constexpr int kWidth = 4000, kHeight = 3000, kViewW = 800, kViewH = 600, kStep = 16;

// The static is filled on the first call, made during a benchmark's setup and so outside its timed
// loop; later calls return the same picture.
std::shared_ptr<const DecodedImage> BigPicture() {
    static std::shared_ptr<const DecodedImage> picture = [] {
        auto image = std::make_shared<DecodedImage>();
        image->width = kWidth;
        image->height = kHeight;
        image->pixels.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image->pixels[static_cast<size_t>(y) * kWidth + x] =
                    0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 | static_cast<uint32_t>((y * 5) & 0xFF) << 8 |
                    static_cast<uint32_t>((x + y) & 0xFF);
        return image;
    }();
    return picture;
}

void BM_PictureEditScrollStep(benchmark::State& state) {
    const float zoom = static_cast<float>(state.range(0)) / 100.0f;
    CPictureEditPane pane;
    pane.SetSharedImage(BigPicture());
    pane.SetZoom(zoom);
    const RECT content = pane.ContentBounds();
    std::vector<uint32_t> view(static_cast<size_t>(kViewW) * kViewH);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kViewW;
    // Negative for top-down rows, so the first pixel of the view buffer is its top left. The same
    // header describes the bitmap and the copy's source, so nothing is scaled.
    info.bmiHeader.biHeight = -kViewH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    int x = 0;
    for (auto _ : state) {
        // one step right (and down), wrapping at the content's end
        x += kStep;
        // With a right edge of 4000 the last position is 3200, as 3216 + 800 would pass the edge.
        if (x + kViewW > content.right) x = 0;
        // Four rows down for each 16 columns. The modulo keeps the view's bottom within the
        // content, and the max turns a content no taller than the view into y = 0.
        const int y = (x / 4) % std::max(1, static_cast<int>(content.bottom - kViewH));
        const RECT r{x, y, x + kViewW, y + kViewH};
        pane.RenderInto(r, view.data());
        StretchDIBits(dc, 0, 0, kViewW, kViewH, 0, 0, kViewW, kViewH, view.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        benchmark::DoNotOptimize(view.data());
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    state.SetLabel(zoom == 1.0f ? "zoom 1.0 (target 16 ms)" : "zoom 0.25 (target 50 ms)");
}
BENCHMARK(BM_PictureEditScrollStep)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace
