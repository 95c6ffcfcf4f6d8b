// Charts per second: the hourly chart to memory and to a file, a 60-value series chart with its
// value table, a country chart with 15 flags and a one-counter performance chart over a day of
// minute samples, each drawn with GD's default PNG compression.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/perf_samples.h"
#include "output/chart.h"

namespace {

// At file scope because BenchFolder goes to the hook as a plain function and can carry no state of
// its own; empty until BM_ChartHourlyToFile sets it.
std::string g_benchFolder;
std::string BenchFolder() { return g_benchFolder; }

// Takes the handle by value, so the caller's copy is not changed and must not be used afterwards;
// a null handle is skipped.
void FreeResult(MemHandle h) {
    if (h) FreeHandle(&h);
}

void BM_ChartHourlyToMemory(benchmark::State& state) {
    int32_t values[24];
    // Fixed values from 1 to 100, the same in each run: hour 3 gives 111 % 100 + 1 = 12.
    for (int h = 0; h < 24; ++h) values[h] = (h * 37) % 100 + 1;
    for (auto _ : state) {
        // A new chart per iteration, so making and destroying the image counts in the time as well
        // as the drawing.
        CChart chart;
        chart.CreateImage(620, 290, false);
        const MemHandle h = chart.DrawServiceHourlyChart(1, values, true);
        benchmark::DoNotOptimize(h);
        FreeResult(h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartHourlyToMemory);

void BM_ChartHourlyToFile(benchmark::State& state) {
    g_benchFolder = (std::filesystem::temp_directory_path() / "qn-chart-bench").string();
    std::filesystem::create_directories(g_benchFolder);
    // Set before the timed loop, since the folder must exist and be known by the first draw.
    SetChartImagesFolderHook(BenchFolder);
    int32_t values[24];
    for (int h = 0; h < 24; ++h) values[h] = (h * 37) % 100 + 1;
    for (auto _ : state) {
        CChart chart;
        chart.CreateImage(620, 290, false);
        chart.DrawServiceHourlyChart(1, values, false);
    }
    // The hook is taken back before the folder goes, so that later charts are not pointed at a
    // deleted path.
    SetChartImagesFolderHook(nullptr);
    std::filesystem::remove_all(g_benchFolder);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartHourlyToFile);

void BM_ChartSeries60WithTable(benchmark::State& state) {
    ChartValues values;
    ChartLabels labels;
    for (int i = 0; i < 60; ++i) {
        // Values from 5 to 94, none repeated: item 2 gives 106 % 90 + 5 = 21.
        values.push_back((i * 53) % 90 + 5);
        labels.push_back("item" + std::to_string(i));
    }
    for (auto _ : state) {
        CChart chart;
        chart.CreateImage(620, 290, true);
        chart.valueTableFlag = 1;
        chart.requestedYScaleKind = 1;
        chart.title = "Series";
        const MemHandle h = chart.DrawSeriesChart(labels, values);
        benchmark::DoNotOptimize(h);
        FreeResult(h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartSeries60WithTable);

void BM_ChartTopCountry15Flags(benchmark::State& state) {
    ChartValues values;
    ChartLabels labels;
    std::vector<int32_t> flags;
    for (int i = 0; i < 15; ++i) {
        // Every fifteenth row, from 0 to 210, so the table must hold at least 211 rows.
        const CountryRecord& row = CountryFlagRows[i * 15];
        // Falls from 100 to 16, already in the order of a top list.
        values.push_back(100 - i * 6);
        labels.push_back(row.code);
        flags.push_back(row.pictureId);
    }
    for (auto _ : state) {
        CChart chart;
        chart.CreateImage(625, 450, false);
        const MemHandle h = chart.DrawTopCountryChart("Top Countries", values, labels, flags);
        benchmark::DoNotOptimize(h);
        FreeResult(h);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartTopCountry15Flags);

void BM_ChartPerformanceDay(benchmark::State& state) {
    // The samples are shared by the whole program: a copy is kept here and put back after the
    // loop.
    PerfSampleMap saved = PerfSamples();
    PerfSamples().clear();
    std::vector<PerfSample>& samples = PerfSamples()[0];
    for (int m = 0; m < 1440; ++m) {
        PerfSample s{};
        s.hour = static_cast<int16_t>(m / 60);
        s.minute = static_cast<int16_t>(m % 60);
        // Stays from 1,000,000 to below 4,000,000, under the maximum set below: minute 500 gives
        // 1,000,000 + 959,500. The largest product, 1439 * 7919, still fits an int.
        s.counters[9] = 1e6 + (m * 7919) % 3000000;
        samples.push_back(s);
    }
    PerformanceCounterMaxima[9] = 4e6;
    for (auto _ : state) {
        CChart chart;
        chart.CreateImage(620, 290, false);
        CChart::PerformanceRequest request;
        request.title = "Available System Memory for Server Use";
        request.counter = 9;
        request.firstHour = 0;
        request.lastHour = 24;
        request.scaled = true;
        const MemHandle h = chart.DrawPerformanceChart(request);
        benchmark::DoNotOptimize(h);
        FreeResult(h);
    }
    PerfSamples() = saved;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartPerformanceDay);

}  // namespace
