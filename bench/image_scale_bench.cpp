// Scaling: ResampleLanczos of a 4000 x 3000 picture to 800 x 600 against `pamscale -filter=lanczos`
// on the same picture (best of three each), the fast Scale to the same size, MakeScaledImage to
// JPEG at quality 50, and a repaint of 200 icons drawn from the image cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_run.h"
#include "graphics/bitmap_transforms.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "graphics/image_layer.h"
#include "platform/gdi/gdi.h"
#include "platform/os/folders.h"

namespace {

// The output is a fifth of the source both ways (4000 / 800 = 3000 / 600 = 5), so the proportions
// are kept.
constexpr int kWidth = 4000, kHeight = 3000, kOutWidth = 800, kOutHeight = 600;

// The picture as a 32-bit bitmap and as a PPM file for the tool.
struct Picture {
    CDIBitmap bitmap;
    std::string folder, ppm;
    // Fills the bitmap and the PPM from the same values in one pass, so that both scalers work on
    // identical pixels.
    Picture() {
        std::string pattern = GetTemporaryFolder() + "/qn_scale_bench_XXXXXX";
        if (const char* made = mkdtemp(pattern.data())) folder = made;
        bitmap.Create(kWidth, kHeight, kDIBRGBA);
        std::mt19937 random(5);
        std::string bytes = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        bytes.reserve(bytes.size() + size_t(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = bitmap.GetRowAddress(y);
            for (int x = 0; x < kWidth; ++x) {
                const int grain = int(random() % 17) - 8;
                auto c = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
                const uint8_t r = c(x * 255 / kWidth + grain), g = c(y * 255 / kHeight + grain),
                              b = c(((x / 50 + y / 50) % 2 ? 200 : 60) + grain);
                // The bitmap's bytes are blue, green, red, alpha, while the PPM takes red, green,
                // blue. Alpha is 255, opaque, so the PPM loses nothing by leaving it out.
                row[x * 4] = b, row[x * 4 + 1] = g, row[x * 4 + 2] = r, row[x * 4 + 3] = 255;
                bytes.push_back(char(r)), bytes.push_back(char(g)), bytes.push_back(char(b));
            }
        }
        ppm = folder + "/picture.ppm";
        if (FILE* f = std::fopen(ppm.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~Picture() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

// Made on first use, which may fall inside a timed run. That run is then the slow one, and the
// best of three leaves it out.
Picture& Shared() {
    static Picture picture;
    return picture;
}

// Returns the shortest of three runs, so 30, 25 and 27 ms give 25 ms, or 0 as soon as one run
// fails. Callers must check for 0 before dividing by it.
template <typename F>
double BestOfThree(F run) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) return 0;
        const double s = benchrun::Seconds(start);
        if (best == 0 || s < best) best = s;
    }
    return best;
}

// Measured once per process and kept, so that the Lanczos and the Scale benchmarks compare with
// the same figure whichever runs first.
double LanczosSeconds() {
    static const double seconds = BestOfThree([] {
        CDIBitmap out;
        // Making the output bitmap is part of the time. If it fails the resampling is not tried
        // and the figure is 0.
        return out.Create(kOutWidth, kOutHeight, kDIBRGBA) && ResampleLanczos(Shared().bitmap, out);
    });
    return seconds;
}

void BM_ResampleLanczos(benchmark::State& state) {
    for (auto _ : state) {
        const double ours = LanczosSeconds();
        const double tool = benchrun::ToolSeconds({"pamscale", "-filter=lanczos", "-width", std::to_string(kOutWidth),
                                                   "-height", std::to_string(kOutHeight), Shared().ppm});
        state.counters["ms"] = ours * 1e3;
        state.counters["pamscale_ms"] = tool * 1e3;
        state.counters["x_pamscale"] = tool > 0 ? ours / tool : 0;
    }
}
BENCHMARK(BM_ResampleLanczos)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Scale(benchmark::State& state) {
    for (auto _ : state) {
        // Each run scales its own copy, so the shared picture stays at full size for the next run
        // and the other benchmarks.
        const double ours = BestOfThree([] {
            CDIBitmap copy(Shared().bitmap);
            return Scale(copy, kOutWidth, kOutHeight, 0) == 1;
        });
        // the copy is not the scaler's: time it alone and take it off
        const double copying = BestOfThree([] {
            CDIBitmap copy(Shared().bitmap);
            return copy.width == kWidth;
        });
        const double lanczos = LanczosSeconds();
        // If the scaling with its copy takes 40 ms and the copy alone 15 ms, 25 ms is reported.
        state.counters["ms"] = (ours - copying) * 1e3;
        state.counters["x_lanczos"] = lanczos > 0 ? (ours - copying) / lanczos : 0;
    }
}
BENCHMARK(BM_Scale)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MakeScaledImageJpeg(benchmark::State& state) {
    for (auto _ : state) {
        // Set by each run through the captured reference, so the size reported is the last run's.
        size_t bytes = 0;
        const double s = BestOfThree([&bytes] {
            MemHandle jpeg = 0;
            const bool ok = MakeScaledImage(Shared().bitmap, kOutWidth, kOutHeight, kScaleFit, nullptr, &jpeg, 0, 50) == 0;
            // The length has to be read before the handle is freed. An empty result counts as a
            // failure.
            bytes = GetHandleLength(jpeg);
            FreeHandle(&jpeg);
            return ok && bytes > 0;
        });
        state.counters["ms"] = s * 1e3;
        state.counters["jpeg_KB"] = double(bytes) / 1024;
    }
}
BENCHMARK(BM_MakeScaledImageJpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 32 x 32 icon with soft edges, as the program's 'PNGi' images are.
bool IconSource(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    if (type != MakeFourCC("PNGi") || id < 1000 || id >= 1200) return false;
    CDIBitmap b;
    b.Create(32, 32, kDIBRGBA);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) b.SetPixelRGBA(x, y, uint8_t(id * 7), uint8_t(x * 8), uint8_t(y * 8), uint8_t((x + y) * 4));
    b.alphaBits = 8;
    MemHandle h = 0;
    if (qnimg::EncodeImage(&b, &h, qnimg::kFormatPNG, 0) != 0) return false;
    const uint32_t n = GetHandleLength(h);
    {
        // The inner scope ends the lock before the handle is freed.
        HandleLock lock(h);
        if (lock) out->assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n);
    }
    FreeHandle(&h);
    return true;
}

void BM_RepaintOf200CachedIcons(benchmark::State& state) {
    StartDrawingWithDefaults();
    // The icon source is in place before anything is drawn, and the previous one is kept to be put
    // back at the end.
    const ImageResourceSource previous = SetImageResourceSource(ImageResourceSource{&IconSource, nullptr});
    InstallImageLayer();
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 800;
    // A negative height makes the bitmap top-down, with its first row at the top.
    info.bmiHeader.biHeight = -600;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, section);
    HDC saved = SetCurrentDrawingContext(dc);
    auto repaint = [] {
        for (int i = 0; i < 200; ++i) {
            // Twenty icons to a row at steps of 40 pixels: icon 199 is at (760, 360) and ends at
            // (792, 392), inside the 800 x 600 bitmap.
            const int x = (i % 20) * 40, y = (i / 20) * 40;
            DrawIconResource(RECT{x, y, x + 32, y + 32}, 1000 + i, 0);
        }
    };
    repaint();  // the first paint fills the cache
    double best = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        repaint();
        // The figure is the best single repaint of the 20 iterations.
        const double s = benchrun::Seconds(start);
        if (best == 0 || s < best) best = s;
    }
    state.counters["best_ms"] = best * 1e3;
    SetCurrentDrawingContext(saved);
    // GDI does not delete a bitmap that is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
    // Drops the icons made here before the previous source returns.
    FreeImageCache();
    SetImageResourceSource(previous);
}
BENCHMARK(BM_RepaintOf200CachedIcons)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
