// The form's picture-box operations against the work they wrap, headless: the hourly period chart
// built up in a 620 x 290 picture box of a form window against the drawing half alone (a sink that
// frees each frame), and a 620 x 290 chart PNG given to the box from a handle against decoding the
// same bytes. BM_FormOperationRatios prints both ratios (window / drawing, handle / decode).
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "fields/date_res_setup.h"
#include "fields/image_ops.h"
#include "fields/text_fields.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_codecs.h"
#include "output/chart_boxes.h"
#include "platform/os/heap_tuning.h"
#include "platform/ui/screen.h"
#include "windows/box_classes.h"
#include "windows/form.h"
#include "windows/form_by_id.h"
#include "windows/form_wind.h"
#include "windows/pane_box.h"
#include "windows/windows_setup.h"

namespace {

constexpr int16_t kBox = 1009, kKindControl = 1500, kTableControl = 1033;
constexpr int kWidth = 620, kHeight = 290;

// A form built by hand: the picture box and the two controls the chart reads.
class BenchForm : public CForm {
public:
    bool Build(CView* parent) {
        RECT r{0, 0, 700, 400};
        if (CreateWithFlags(1001, 0x7000, &r, parent, parent) != 0) return false;
        root_ = CreateRootBox();
        if (!root_) return false;
        root_->AttachToPane(this, true);
        return Add(36, kBox, RECT{10, 10, 10 + kWidth, 10 + kHeight}) &&
               Add(20, kKindControl, RECT{10, 310, 100, 331}) && Add(20, kTableControl, RECT{110, 310, 200, 331});
    }

private:
    bool Add(int32_t classId, int16_t id, const RECT& bounds) {
        CBox* box = CreateBoxByClassId(classId);
        if (!box) return false;
        box->Init(kBoxEditable, id, bounds);
        return root_->AddChild(box, -1, false);
    }
};

class BenchWind : public CFormWind {
public:
    bool Open() {
        RECT r{20, 20, 740, 460};
        if (CWin::Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false) != 0) return false;
        auto* form = new BenchForm();
        form_ = form;
        if (!form->Build(this)) return false;
        Show();
        return true;
    }
};

struct Bench {
    BenchWind* window = nullptr;
    int32_t values[24] = {};
    std::vector<uint8_t> png;  // the real chart's last frame
    bool ready = false;
};

Bench& Setup() {
    static Bench bench;
    if (bench.ready) return bench;
    InitWindowSystem(1280, 1024, true);
    // As the program does at start-up.
    KeepLargeBlocksForReuse();
    InstallWindowLayerHooks();
    InstallBoxClassFactories();
    InstallTextFieldFactories();
    InstallDateAndResourceFieldFactories();
    InstallImageCodecs();
    StartDrawingWithDefaults();
    for (int i = 0; i < 24; ++i) bench.values[i] = (i * 37) % 100 + 1;
    bench.window = new BenchWind();
    bench.ready = bench.window->Open();
    bench.window->GetForm()->SetValueByID(kKindControl, 1);
    bench.window->GetForm()->SetValueByID(kTableControl, 1);
    ShowPeriodChart(1, bench.values, 24, 1, 1, kWidth, kHeight, [&](MemHandle h) {
        bench.png.clear();
        {
            HandleLock lock(h);
            const auto* p = static_cast<const uint8_t*>(lock.data());
            if (p) bench.png.assign(p, p + GetHandleLength(h));
        }
        FreeHandle(&h);
    });
    return bench;
}

void DrawingHalf(Bench& b) {
    ShowPeriodChart(1, b.values, 24, 1, 1, kWidth, kHeight, [](MemHandle h) { FreeHandle(&h); });
}

void WindowHalf(Bench& b) { ShowPeriodChartFromControls(1, b.values, 24, b.window, kBox, kKindControl, kTableControl); }

void Decode(Bench& b) {
    DecodedImage image;
    benchmark::DoNotOptimize(DecodeImage(b.png.data(), b.png.size(), kCodecPng, &image));
}

void FromHandle(Bench& b, MemHandle h) {
    benchmark::DoNotOptimize(b.window->GetForm()->SetBoxTextFromHandle(kBox, h));
}

MemHandle PngHandle(Bench& b) {
    MemHandle h = 0;
    HandleFromBytes(b.png.data(), &h, static_cast<uint32_t>(b.png.size()));
    return h;
}

void BM_PeriodChartDrawingHalf(benchmark::State& state) {
    Bench& b = Setup();
    if (!b.ready) state.SkipWithError("no form window");
    for (auto _ : state) DrawingHalf(b);
    state.SetItemsProcessed(state.iterations() * 25);
}
BENCHMARK(BM_PeriodChartDrawingHalf)->Unit(benchmark::kMillisecond);

void BM_PeriodChartInPictureBox(benchmark::State& state) {
    Bench& b = Setup();
    if (!b.ready) state.SkipWithError("no form window");
    for (auto _ : state) WindowHalf(b);
    state.SetItemsProcessed(state.iterations() * 25);
}
BENCHMARK(BM_PeriodChartInPictureBox)->Unit(benchmark::kMillisecond);

void BM_DecodeChartPng(benchmark::State& state) {
    Bench& b = Setup();
    for (auto _ : state) Decode(b);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.png.size()));
}
BENCHMARK(BM_DecodeChartPng)->Unit(benchmark::kMicrosecond);

void BM_SetBoxTextFromHandleChartPng(benchmark::State& state) {
    Bench& b = Setup();
    if (!b.ready) state.SkipWithError("no form window");
    MemHandle h = PngHandle(b);
    for (auto _ : state) FromHandle(b, h);
    FreeHandle(&h);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.png.size()));
}
BENCHMARK(BM_SetBoxTextFromHandleChartPng)->Unit(benchmark::kMicrosecond);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each pair timed in turn in the same iteration, so that both see the same machine state; the
// thread's processor time, so that other work on the machine does not count.
void BM_FormOperationRatios(benchmark::State& state) {
    Bench& b = Setup();
    if (!b.ready) state.SkipWithError("no form window");
    double drawing = 0, window = 0, decode = 0, handle = 0;
    MemHandle h = PngHandle(b);
    auto time = [](auto&& run) {
        const double start = ThreadSeconds();
        run();
        return ThreadSeconds() - start;
    };
    for (auto _ : state) {
        drawing += time([&] { DrawingHalf(b); });
        window += time([&] { WindowHalf(b); });
        for (int i = 0; i < 10; ++i) {
            decode += time([&] { Decode(b); });
            handle += time([&] { FromHandle(b, h); });
        }
    }
    FreeHandle(&h);
    state.counters["chart_window_per_drawing"] = drawing > 0 ? window / drawing : 0;
    state.counters["png_handle_per_decode"] = decode > 0 ? handle / decode : 0;
}
BENCHMARK(BM_FormOperationRatios)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
