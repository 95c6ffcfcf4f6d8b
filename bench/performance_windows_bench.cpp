// The performance and disk-use windows on large analyses: the counter statistics against the
// counter's sample table over generated Format 8 logs with Performance records, the Performance,
// counter report and Multi Performance chart windows against their builders (statistics; sample
// table, hourly table and 24-hour chart; the chart of the series), and over a 1,000,000-entry
// disk-use list of 20 volumes the Disk Use window against its table, the largest users of all
// volumes, and a repaint and scrolls of the main pane on the headless screen.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "program_windows_bench.h"
#include "session_bench.h"
#include "core/reader_tables.h"
#include "data/analysis_session.h"
#include "data/report_controller.h"
#include "loggen/log_generator.h"
#include "output/chart.h"
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/disk_use_window.h"
#include "viewer/performance_charts.h"
#include "viewer/performance_report_window.h"
#include "viewer/performance_stats.h"
#include "viewer/performance_window.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "windows/application.h"

namespace {

using benchrun::Seconds;
using benchrun::WorstMs;

// The program's windows with the performance and disk-use windows among them.
CFrameApplication* StartWindows() {
    CFrameApplication* frame = benchwin::StartProgramWindows();
    InstallPerformanceAndDiskUseWindows();
    return frame;
}

// Whether the chart library is in the process already (the first chart of a process loads it).
bool ChartLibraryLoaded() {
    void* library = dlopen("libgd.so.3", RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

// The Multi Performance chart's one builder: the default series drawn at the box's size.
void DrawMultiChartOnce(const RECT& r) {
    const MultiChartSettings settings = DefaultMultiChartSettings();
    uint32_t colours[kMultiSeries];
    for (int k = 0; k < kMultiSeries; ++k) colours[k] = static_cast<uint32_t>(settings.values[kMultiSeries + k]);
    CChart chart;
    if (chart.CreateImage(r.right - r.left, r.bottom - r.top, false)) {
        MemHandle png = chart.DrawPerformanceSeriesChart("Performance Chart", -1, settings.values, colours, 0, 24);
        chart.FreeImage();
        if (png) FreeHandle(&png);
    }
}

// A window of the form alone, as the framework opens and paints it, without the report's content:
// the share of an opening that is the window system's own.
double BareWindowSeconds(int16_t formId, int32_t toolBar) {
    const auto start = std::chrono::steady_clock::now();
    auto* window = new CPerformanceReportWindow();
    if (window->OpenForm(formId, -1, 0, 0, -1, 0, 0, nullptr) != 0 || !window->GetForm()) {
        window->Dispose();
        return 0;
    }
    window->GetForm()->SetSizing(0, 0);
    if (toolBar) CReportWindows::SetupToolBar(window, toolBar);
    window->Show();
    window->BringToFront();
    qnui::PumpMessages();
    const double seconds = Seconds(start);
    window->Dispose();
    qnui::PumpMessages();
    return seconds;
}

template <typename Open>
double OpenedAndPainted(Open open) {
    const auto start = std::chrono::steady_clock::now();
    open();
    qnui::PumpMessages();
    return Seconds(start);
}

// The first opening of each window in a process also loads what the process had not needed yet
// (the chart library with the first chart); it is reported as it is, and the opening again beside
// it. Only the first benchmark run in a process sees a cold process ("cold" 1): run one at a time
// with --benchmark_filter for first-opening figures. userPauseMs is the time a user takes between
// the Performance window appearing and a click on one of its counters (not counted).
void PerformanceWindows(benchmark::State& state, int files, int64_t linesPerFile, int32_t users, int userPauseMs) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_performance_bench");
    const std::string logs = home.Root() + "/Perf";
    std::filesystem::create_directories(logs);
    for (int i = 0; i < files; ++i) {
        LogGenOptions o;
        o.kind = LogKind::kFormat8;
        o.seed = 7 + static_cast<uint64_t>(i);
        o.lines = linesPerFile;
        o.users = users;
        char name[64];
        std::snprintf(name, sizeof name, "/perf-%03d.log", i);
        if (WriteGeneratedLog(o, (logs + name).c_str(), nullptr) != 0) {
            state.SkipWithError("the logs could not be written");
            return;
        }
    }
    const auto changes = benchrun::ParseSwitches({"Performance=1", "SaveData=0", "CreateReport=0", "FolderMode=1"});
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();
        size_t samples = 0;
        for (const auto& [file, list] : PerfSamples()) samples += list.size();
        auto start = std::chrono::steady_clock::now();
        ComputePerformanceStatistics(-1, -1);
        const double statistics = Seconds(start);
        start = std::chrono::steady_clock::now();
        const TextTable series = CReportController::BuildPerformanceSeriesTable(ds, -1, 0);
        const double seriesTable = Seconds(start);
        start = std::chrono::steady_clock::now();
        const std::string hourly = BuildPerformanceHourlyTable(-1, 0);
        const double hourlyTable = Seconds(start);

        CFrameApplication* frame = StartWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        const bool cold = !ChartLibraryLoaded();
        CReportWindows::SetSelectedFile("All Files");
        // Each opening is timed with the paint that follows it.
        const double performanceWindow = OpenedAndPainted([] { CReportWindows::OpenPerformanceReport("All Files"); });
        if (userPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(userPauseMs));
        benchrun::ProfileSampling("counter", true);
        const double counterWindow = OpenedAndPainted([] { OpenPerformanceCounterReport(0); });
        benchrun::ProfileSampling("counter", false);
        const double multiWindow = OpenedAndPainted([] { OpenMultiPerformanceChart(); });
        benchrun::ProfileSampling("performance", true);
        const double performanceWindowAgain =
            OpenedAndPainted([] { CReportWindows::OpenPerformanceReport("All Files"); });
        benchrun::ProfileSampling("performance", false);
        const double counterWindowAgain = OpenedAndPainted([] { OpenPerformanceCounterReport(0); });
        const double multiWindowAgain = OpenedAndPainted([] { OpenMultiPerformanceChart(); });
        // The counter window's third builder is its 24-hour chart, drawn at the size of its box.
        double counterChart = 0;
        RECT counterBox{};
        bool counterScaled = false;
        if (CPerformanceReportWindow* w = GetPerformanceReportWindow(0)) {
            RECT& r = counterBox;
            CForm* form = w->GetForm();
            if (form && form->GetBoxBounds(1000, &r)) {
                const bool scaled = counterScaled = form->FindBox(1500) && form->GetValueByID(1500) == 1;
                start = std::chrono::steady_clock::now();
                MemHandle png = RenderPerformanceChart(-1, 0, r.right - r.left, r.bottom - r.top, 0, 24, scaled);
                counterChart = Seconds(start);
                if (png) FreeHandle(&png);
            }
        }
        // The builders again, warm as the windows opened again are: the first timings above are what
        // a first opening pays (the samples' pages read for the first time), so the openings again
        // are set against these.
        start = std::chrono::steady_clock::now();
        ComputePerformanceStatistics(-1, -1);
        const double statisticsAgain = Seconds(start);
        start = std::chrono::steady_clock::now();
        const TextTable seriesAgain = CReportController::BuildPerformanceSeriesTable(ds, -1, 0);
        const std::string hourlyAgain = BuildPerformanceHourlyTable(-1, 0);
        const double tablesAgain = Seconds(start);
        benchmark::DoNotOptimize(seriesAgain);
        benchmark::DoNotOptimize(hourlyAgain);
        // The Multi Performance chart window against its one builder, the chart of the series.
        double multiChart = 0;
        if (CPerformanceReportWindow* w = GetPerformanceReportWindow(kMultiChartKey)) {
            RECT r{};
            if (w->GetForm() && w->GetForm()->GetBoxBounds(2500, &r)) {
                start = std::chrono::steady_clock::now();
                DrawMultiChartOnce(r);
                multiChart = Seconds(start);
            }
        }
        // By this thread's processor time, the best of seven (on a loaded machine the clock also
        // counts other programs' turns): each window opened again with its paint against its
        // builders, a window and its builders in turn in each round, so that a change of the
        // machine's load between the two does not pass for the window's cost.
        RECT multiBox{};
        if (CPerformanceReportWindow* w = GetPerformanceReportWindow(kMultiChartKey))
            if (w->GetForm()) w->GetForm()->GetBoxBounds(2500, &multiBox);
        const bool multiMeasured = multiBox.right > multiBox.left && multiBox.bottom > multiBox.top;
        double performanceWindowCpu = 1e300, statisticsCpu = 1e300, counterWindowCpu = 1e300;
        double counterBuildersCpu = 1e300, multiWindowCpu = 1e300, multiChartCpu = multiMeasured ? 1e300 : 0;
        // The counter and Multi windows: the previous one closed outside the timing.
        auto reopenedCpu = [](int32_t key, auto open) {
            if (CPerformanceReportWindow* w = GetPerformanceReportWindow(key)) w->Dispose();
            qnui::PumpMessages();
            return benchrun::BestCpuSeconds(1, [&] {
                open();
                qnui::PumpMessages();
            });
        };
        // The counter window's builders: its table, its hourly table and its chart at the box's size.
        auto buildCounterWindowContent = [&] {
            const TextTable t = CReportController::BuildPerformanceSeriesTable(ds, -1, 0);
            const std::string h = BuildPerformanceHourlyTable(-1, 0);
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(h);
            MemHandle png = RenderPerformanceChart(-1, 0, counterBox.right - counterBox.left,
                                                   counterBox.bottom - counterBox.top, 0, 24, counterScaled);
            if (png) FreeHandle(&png);
        };
        for (int round = 0; round < 7; ++round) {
            // The Performance window against its builder (the old window goes inside the timing,
            // as a reopening closes it).
            performanceWindowCpu = std::min(performanceWindowCpu, benchrun::BestCpuSeconds(1, [] {
                CReportWindows::OpenPerformanceReport("All Files");
                qnui::PumpMessages();
            }));
            statisticsCpu = std::min(statisticsCpu, benchrun::BestCpuSeconds(1, [] { ComputePerformanceStatistics(-1, -1); }));
            counterWindowCpu = std::min(counterWindowCpu, reopenedCpu(0, [] { OpenPerformanceCounterReport(0); }));
            counterBuildersCpu = std::min(counterBuildersCpu, benchrun::BestCpuSeconds(1, buildCounterWindowContent));
            multiWindowCpu = std::min(multiWindowCpu, reopenedCpu(kMultiChartKey, [] { OpenMultiPerformanceChart(); }));
            if (multiMeasured)
                multiChartCpu = std::min(multiChartCpu, benchrun::BestCpuSeconds(1, [&] { DrawMultiChartOnce(multiBox); }));
        }
        state.counters["performance_window_cpu_s"] = performanceWindowCpu;
        state.counters["statistics_cpu_s"] = statisticsCpu;
        state.counters["performance_window_per_builder_cpu"] = performanceWindowCpu / statisticsCpu;
        state.counters["counter_window_cpu_s"] = counterWindowCpu;
        state.counters["counter_builders_cpu_s"] = counterBuildersCpu;
        state.counters["counter_window_per_builders_cpu"] = counterWindowCpu / counterBuildersCpu;
        state.counters["multi_window_cpu_s"] = multiWindowCpu;
        state.counters["multi_chart_cpu_s"] = multiChartCpu;
        state.counters["multi_window_per_builder_cpu"] = multiChartCpu > 0 ? multiWindowCpu / multiChartCpu : 0;
        // QN_BENCH_ROUNDS openings of each window, each followed by its builders, for a profiler
        // (QN_PERF_PART "performance_loop", "counter_loop" or "multi_loop" samples the openings
        // alone); none by default.
        if (const char* wanted = std::getenv("QN_BENCH_ROUNDS"); wanted && std::atoi(wanted) > 0) {
            const int rounds = std::atoi(wanted);
            // Each loop's processor time per opening is reported too, with its builders' time
            // taken in turn with each opening (so that a change of the machine's load falls on
            // both alike) and the ratio of the two sums. As in the timed openings above, the
            // counter and Multi windows are closed first (their closing not counted).
            struct LoopTimes {
                double window = 0, builders = 0;
            };
            auto loop = [rounds](const char* part, int32_t closedKey, auto open, auto builders) {
                LoopTimes t;
                for (int i = 0; i < rounds; ++i) {
                    if (closedKey != -1)
                        if (CPerformanceReportWindow* w = GetPerformanceReportWindow(closedKey)) {
                            w->Dispose();
                            qnui::PumpMessages();
                        }
                    benchrun::ProfileSampling(part, true);
                    t.window += benchrun::BestCpuSeconds(1, [&] {
                        open();
                        qnui::PumpMessages();
                    });
                    benchrun::ProfileSampling(part, false);
                    t.builders += benchrun::BestCpuSeconds(1, builders);
                }
                t.window /= rounds;
                t.builders /= rounds;
                return t;
            };
            const LoopTimes performanceLoop =
                loop("performance_loop", -1, [] { CReportWindows::OpenPerformanceReport("All Files"); },
                     [] { ComputePerformanceStatistics(-1, -1); });
            state.counters["performance_loop_cpu_s"] = performanceLoop.window;
            state.counters["statistics_loop_cpu_s"] = performanceLoop.builders;
            state.counters["performance_loop_per_builder_cpu"] = performanceLoop.window / performanceLoop.builders;
            const LoopTimes counterLoop =
                loop("counter_loop", 0, [] { OpenPerformanceCounterReport(0); }, buildCounterWindowContent);
            state.counters["counter_loop_cpu_s"] = counterLoop.window;
            state.counters["counter_builders_loop_cpu_s"] = counterLoop.builders;
            state.counters["counter_loop_per_builders_cpu"] = counterLoop.window / counterLoop.builders;
            const LoopTimes multiLoop = loop("multi_loop", kMultiChartKey, [] { OpenMultiPerformanceChart(); }, [&] {
                if (multiMeasured) DrawMultiChartOnce(multiBox);
            });
            state.counters["multi_loop_cpu_s"] = multiLoop.window;
            state.counters["multi_loop_per_builder_cpu"] = multiMeasured ? multiLoop.window / multiLoop.builders : 0;
        }
        // The window system's share: the same forms opened and painted without their content.
        const double bareCounter = BareWindowSeconds(1010, 0);
        const double bareMulti = BareWindowSeconds(1026, 11106);
        const double barePerformance = BareWindowSeconds(1004, 11106);
        const double counterBuilders = seriesTable + hourlyTable + counterChart;
        state.counters["cold"] = cold ? 1 : 0;
        state.counters["samples"] = static_cast<double>(samples);
        state.counters["statistics_s"] = statistics;
        state.counters["series_table_s"] = seriesTable;
        state.counters["statistics_per_series"] = statistics / seriesTable;
        state.counters["performance_window_s"] = performanceWindow;
        state.counters["performance_window_again_s"] = performanceWindowAgain;
        state.counters["performance_window_bare_s"] = barePerformance;
        state.counters["performance_window_per_builder"] = performanceWindow / statistics;
        state.counters["statistics_again_s"] = statisticsAgain;
        state.counters["performance_window_again_per_builder"] = performanceWindowAgain / statisticsAgain;
        state.counters["counter_window_s"] = counterWindow;
        state.counters["counter_window_again_s"] = counterWindowAgain;
        state.counters["counter_window_bare_s"] = bareCounter;
        state.counters["counter_chart_s"] = counterChart;
        state.counters["counter_window_per_builders"] = counterWindow / counterBuilders;
        const double counterBuildersAgain = tablesAgain + counterChart;
        state.counters["counter_window_again_per_builders"] = counterWindowAgain / counterBuildersAgain;
        // Without the window system's share: what the window adds to its builders.
        state.counters["counter_window_again_less_bare_per_builders"] =
            (counterWindowAgain - bareCounter) / counterBuildersAgain;
        state.counters["multi_window_s"] = multiWindow;
        state.counters["multi_window_again_s"] = multiWindowAgain;
        state.counters["multi_window_bare_s"] = bareMulti;
        state.counters["multi_chart_s"] = multiChart;
        state.counters["multi_window_per_builder"] = multiChart > 0 ? multiWindow / multiChart : 0;
        state.counters["multi_window_again_per_builder"] = multiChart > 0 ? multiWindowAgain / multiChart : 0;
        benchmark::DoNotOptimize(series);
        if (CPerformanceReportWindow* w = GetPerformanceReportWindow(kMultiChartKey)) w->Dispose();
        if (CPerformanceReportWindow* w = GetPerformanceReportWindow(0)) w->Dispose();
        if (CPerformanceWindow* w = GetPerformanceWindow()) w->Dispose();
        benchwin::StopProgramWindows(frame);
        session.app.ClearAnalysisTables();
    }
}

void DiskUseWindow(benchmark::State& state, int64_t entries, int32_t volumes) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_diskuse_bench");
    const std::string logs = home.Root() + "/DiskUse";
    std::filesystem::create_directories(logs);
    {
        // The generator's users, spread over the volumes.
        std::string text;
        text.reserve(static_cast<size_t>(entries) * 40);
        for (int64_t i = 0; i < entries; ++i) {
            char line[128];
            const int n = std::snprintf(line, sizeof line, "user%07lld\tVOL%02d\t0\t0\t%lld\t%lld\t%s\r\n",
                                        static_cast<long long>(i / volumes), static_cast<int>(i % volumes),
                                        static_cast<long long>((i * 7919) % 5000000), static_cast<long long>(i % 900),
                                        i % 10 == 0 ? "RWC" : "");
            text.append(line, static_cast<size_t>(n));
        }
        FILE* f = std::fopen((logs + "/diskuse.txt").c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            if (f) std::fclose(f);
            state.SkipWithError("the list could not be written");
            return;
        }
        std::fclose(f);
    }
    const auto changes = benchrun::ParseSwitches({"SaveData=0", "CreateReport=0", "Top10List=10"});
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();
        auto start = std::chrono::steady_clock::now();
        const std::string table = CDiskUseWindow::BuildDiskUseTable(ds);
        const double builder = Seconds(start);
        start = std::chrono::steady_clock::now();
        DiskUseVolumeTotals totals;
        const std::string top = CDiskUseWindow::BuildTopUsersTable(ds, "All Volume", &totals);
        const double topUsers = Seconds(start);
        ds.side->AllFilesCache.clear();

        CFrameApplication* frame = StartWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        start = std::chrono::steady_clock::now();
        CReportWindows::OpenDiskUseReport("All Files");
        const double window = Seconds(start);
        CDiskUseWindow* w = GetDiskUseReportWindow();
        if (!w || !w->MainPane()) {
            state.SkipWithError("the window did not open");
            break;
        }
        qnui::PumpMessages();
        CZwtPane* pane = w->MainPane();
        HWND hwnd = pane->GetHWND();
        const double repaint = WorstMs(10, [&] {
            pane->Invalidate();
            qnui::PumpMessages();
        });
        const double line = WorstMs(10, [&] {
            SendMessageW(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
            qnui::PumpMessages();
        });
        const double page = WorstMs(10, [&] {
            SendMessageW(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
            qnui::PumpMessages();
        });
        // Closed and opened again: the second opening of the process.
        w->Dispose();
        qnui::PumpMessages();
        start = std::chrono::steady_clock::now();
        CReportWindows::OpenDiskUseReport("All Files");
        const double windowAgain = Seconds(start);
        w = GetDiskUseReportWindow();
        if (!w) {
            state.SkipWithError("the window did not open again");
            break;
        }
        state.counters["window_again_s"] = windowAgain;
        state.counters["window_again_per_builder"] = windowAgain / builder;
        state.counters["entries"] = static_cast<double>(Readers().DiskUseRecords.size());
        state.counters["builder_s"] = builder;
        state.counters["window_s"] = window;
        state.counters["window_per_builder"] = window / builder;
        state.counters["top_users_s"] = topUsers;
        state.counters["top_users_per_builder"] = topUsers / builder;
        state.counters["repaint_ms"] = repaint;
        state.counters["line_scroll_ms"] = line;
        state.counters["page_scroll_ms"] = page;
        benchmark::DoNotOptimize(top);
        w->Dispose();
        benchwin::StopProgramWindows(frame);
        session.app.ClearAnalysisTables();
    }
}

void BM_PerformanceWindows10Files(benchmark::State& state) { PerformanceWindows(state, 10, 100001, 100000, 0); }
// The counter window clicked a moment after the Performance window appeared, as a user does.
void BM_PerformanceWindows10FilesUserPause(benchmark::State& state) {
    PerformanceWindows(state, 10, 100001, 100000, 300);
}
void BM_PerformanceWindows100FilesMillionUsers(benchmark::State& state) {
    PerformanceWindows(state, 100, 100001, 1000000, 0);
}
void BM_DiskUseWindowMillionEntries(benchmark::State& state) { DiskUseWindow(state, 1000000, 20); }

BENCHMARK(BM_PerformanceWindows10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PerformanceWindows10FilesUserPause)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PerformanceWindows100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DiskUseWindowMillionEntries)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
