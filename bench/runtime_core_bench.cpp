// Throughput of the framework formatter and of the handle allocator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/formatter.h"
#include "runtime/memblock.h"
#include "runtime/memhandle.h"

namespace {

// Times FormatText on a mixed line, a long string and floating-point values, and the handle calls
// in three patterns: one short-lived handle, one growing handle and many live at once. Each handle
// benchmark first applies the same heap debug settings through this function, so that its figures
// do not depend on settings made earlier. The formatter benchmarks do not call it.
void UseDefaultHeapChecks() {
    HeapDebugSettings settings;
    settings.heapChecks = 1;
    SetHeapDebugSettingsForTest(settings);
}

void BM_FormatMixedLine(benchmark::State& state) {
    char out[8000];
    for (auto _ : state) {
        int n = FormatText(out, "%s: %5d files, %llu bytes, %.2f%% done, handle %08X", "reader", 42,
                           123456789012ull, 57.25, 0x50100001u);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatMixedLine);

// The longest argument, 4096, needs 4098 bytes with the newline and the terminator, so it fits the
// buffer. The byte rate counts the text without the newline.
void BM_FormatLongString(benchmark::State& state) {
    std::string text(static_cast<size_t>(state.range(0)), 'x');
    char out[8000];
    for (auto _ : state) {
        int n = FormatText(out, "%s\n", text.c_str());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatLongString)->Arg(64)->Arg(4096);

void BM_FormatExponent(benchmark::State& state) {
    char out[8000];
    double v = 1.0;
    for (auto _ : state) {
        int n = FormatText(out, "%e %g", v, v);
        benchmark::DoNotOptimize(n);
        // Changes the digits on every pass and moves the exponent slowly, by one decade in about
        // 23 000 passes.
        v *= 1.0001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatExponent);

void BM_HandleAllocLockFree(benchmark::State& state) {
    UseDefaultHeapChecks();
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        MemHandle h = AllocHandle(size);
        void* p = LockHandle(h);
        benchmark::DoNotOptimize(p);
        UnlockHandle(h);
        FreeHandle(&h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleAllocLockFree)->Arg(0)->Arg(64)->Arg(4096);

void BM_HandleAppendGrowth(benchmark::State& state) {
    UseDefaultHeapChecks();
    const char line[] = "one line of tab-separated text\t12\t34\r";
    for (auto _ : state) {
        MemHandle h = AllocHandle(0);
        // The terminator is left out, so each append adds 37 bytes and the handle grows from empty
        // to 37 000.
        for (int i = 0; i < 1000; ++i) AppendHandleBytes(line, h, sizeof line - 1);
        FreeHandle(&h);
    }
    state.SetBytesProcessed(state.iterations() * 1000 * static_cast<int64_t>(sizeof line - 1));
}
BENCHMARK(BM_HandleAppendGrowth);

void BM_ManyLiveHandles(benchmark::State& state) {
    UseDefaultHeapChecks();
    std::vector<MemHandle> handles(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // All handles are live before the first is freed, and they are freed in the order of
        // allocation. One item is therefore an allocation together with its release.
        for (auto& h : handles) h = AllocHandle(16);
        for (auto& h : handles) FreeHandle(&h);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManyLiveHandles)->Arg(10000);

}  // namespace
