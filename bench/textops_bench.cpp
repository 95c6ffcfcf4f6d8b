// Throughput of date conversion and number formatting.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/textops/number_format.h"
#include "runtime/time/dates.h"

namespace {

// Times single calls of the date and number functions on input that changes from pass to pass, so
// that one result cannot be computed once and reused. The input is stepped inside the timed loop,
// so that small cost is included. DoNotOptimize keeps the compiler from dropping calls whose
// results are not used, and the item count turns the time into calls per second.
void BM_SecondsToDateRecord(benchmark::State& state) {
    uint32_t s = 3700000000u;
    DateRecord r;
    for (auto _ : state) {
        SecondsToDateRecord(s, &r);
        benchmark::DoNotOptimize(r);
        s += 86401;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SecondsToDateRecord);

void BM_DateRecordToSeconds(benchmark::State& state) {
    DateRecord r{2024, 3, 15, 12, 30, 45, 0};
    uint32_t out = 0;
    for (auto _ : state) {
        // Stays within 1 to 28, valid in any month: 15 becomes 16, and 28 becomes 1.
        r.day = static_cast<int16_t>(1 + (r.day % 28));
        DateRecordToSeconds(&r, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateRecordToSeconds);

void BM_WeekOfYear(benchmark::State& state) {
    uint32_t s = 3700000000u;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WeekOfYear(s));
        s += 3601;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WeekOfYear);

void BM_FormatCountWithUnit(benchmark::State& state) {
    unsigned char out[256];
    int32_t v = 1;
    for (auto _ : state) {
        FormatCountWithUnit(v, false, out);
        benchmark::DoNotOptimize(out);
        v = v * 7 + 13;
        if (v < 0) v = 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatCountWithUnit);

void BM_FormatSizeWithUnit(benchmark::State& state) {
    unsigned char out[256];
    double v = 1;
    for (auto _ : state) {
        FormatSizeWithUnit(v, out, 3, 1024);
        benchmark::DoNotOptimize(out);
        // Climbs 1, 3.7, 13.69 and so on until it reaches 1e15, then starts again at 1, so sizes
        // of many magnitudes are formatted.
        v = v < 1e15 ? v * 3.7 : 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatSizeWithUnit);

void BM_ParseInt64(benchmark::State& state) {
    const char* texts[] = {"12345", "-0x1F", "0755", "987654321012"};
    size_t i = 0;
    for (auto _ : state) {
        // The mask picks texts 0 to 3 in turn and relies on there being exactly four.
        benchmark::DoNotOptimize(ParseInt64(texts[i++ & 3], nullptr, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseInt64);

}  // namespace
