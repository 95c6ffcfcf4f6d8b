// The period comparison over two analyses saved from generated runs (10 files, 20 000 lines and
// 10 000 users each): loading one side against loading both (states 15 to 17; also the same file
// on both sides), and the Data Comparison window's CompareDataSets with both loaded. Then, over
// two analyses of 1,000,000 users each, the comparison report windows against their builders:
// the users list (its opening, a repaint and a scroll step of its pane) and the hourly tables
// form; the charts form is measured with the Data Comparison window's run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "program_windows_bench.h"
#include "session_bench.h"
#include "compare/comparison_files.h"
#include "compare/comparison_hourly_tables.h"
#include "compare/comparison_list_window.h"
#include "compare/comparison_report_window.h"
#include "compare/comparison_tables.h"
#include "compare/data_comparison_window.h"
#include "core/vozeveva_app.h"
#include "data/analysis_session.h"
#include "output/chart.h"
#include "runtime/memhandle.h"
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/report_kinds.h"
#include "viewer/report_registry.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "windows/application.h"

namespace {

using benchrun::ProfileSampling;
using benchrun::Seconds;

const char* const kSwitches[] = {"SaveData=1", "CreateReport=0", "Actions=1", "SaveStatControl=1",
                                 "Activity by IP Address=1", "SaveIPActivity=1", "Users Daily Activity=1",
                                 "SaveUsersActivity=1"};

// Runs a folder with saving on; the saved analysis's path, empty when the run failed.
std::string SaveRun(const std::string& home, const std::string& folder) {
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    PrepareSession(app, display, changes);
    if (!RunFolderSession(app, folder)) return std::string();
    const std::string name = folder.substr(folder.rfind('/') + 1);
    const std::string path = home + "/home/documents/Quillane/ZuzIdavuzor/AnalyzedData/" + name + ".qnl";
    return std::filesystem::exists(path) ? path : std::string();
}

// One side alone through the same states: the left pass only, then 17 and 7.
bool LoadLeftOnly(CVozevevaApp& app, const std::string& path) {
    ResetComparisonSets();
    AssignComparisonSide(kLeftSide, OpenComparisonFile(path), path);
    GetAnalysisState().SecondSetOpen = 1;
    GetProcessingState().CompareStep = 0;
    app.SetState(kStateCompareOpen);
    for (long i = 0; i < 1000000 && app.HasRunWork(); ++i) app.RunStep();
    return app.State() == kStateDone;
}

// The fastest of `rounds` runs of `f`, in milliseconds.
template <typename F>
double BestMs(int rounds, F f) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, Seconds(start) * 1000);
    }
    return best;
}

// The least processor time of this thread over `rounds` runs of `f`, in milliseconds: on a loaded
// machine the wall clock also counts the time other programs held the processor.
template <typename F>
double BestCpuMs(int rounds, F f) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        f();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        best = std::min(best, (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6);
    }
    return best;
}

// The fastest of `rounds` openings (with the paint that follows), by the wall clock or by this
// thread's processor time, in milliseconds; each window is closed after its timing, as a user
// closes it later: the closing is not part of the opening.
template <typename Open>
double BestOpeningMs(int rounds, bool processorTime, Open open) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        CComparisonReportWindow* w = nullptr;
        const double ms = processorTime ? BestCpuMs(1, [&] {
            w = open();
            qnui::PumpMessages();
        })
                                        : BestMs(1, [&] {
                                              w = open();
                                              qnui::PumpMessages();
                                          });
        best = std::min(best, ms);
        if (w) w->Dispose();
        qnui::PumpMessages();
    }
    return best;
}

CComparisonReportWindow* OpenCharts() {
    OpenComparisonChartsWindow();
    return GetCurrentComparisonReportWindow();
}

// The charts form (1020) and the hourly tables form (1008) against their builders, with where
// each window's time goes. QN_BENCH_ROUNDS (default 5) sets how many times each is opened (the
// fastest counts), e.g. to give a profiler enough samples.
void MeasureComparisonForms(benchmark::State& state) {
    const char* wanted = std::getenv("QN_BENCH_ROUNDS");
    const int rounds = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 5;
    auto start = std::chrono::steady_clock::now();
    // The charts window against its builders: the six series and the three charts drawn.
    auto drawCharts = [] {
        const AnalysisDataSet &l = GetComparisonDataSet(kLeftSide).Bundle(), &r = GetComparisonDataSet(kRightSide).Bundle();
        int32_t lh[24], rh[24], lw[7], rw[7], lm[12], rm[12];
        ComparisonHourlySeries(l, 20, lh);
        ComparisonHourlySeries(r, 20, rh);
        ComparisonWeekdaySeries(l, 20, lw);
        ComparisonWeekdaySeries(r, 20, rw);
        ComparisonMonthSeries(l, 20, lm);
        ComparisonMonthSeries(r, 20, rm);
        for (int k = 0; k < 3; ++k) {
            CChart chart;
            chart.CreateImage(518, 387, false);
            MemHandle h = k == 0 ? chart.DrawDailyComparisonChartTwin(lh, rh, 20)
                          : k == 1 ? chart.DrawWeeklyComparisonChart(lw, rw, 20)
                                   : chart.DrawMonthlyComparisonChart(lm, rm, 20);
            if (h) FreeHandle(&h);
            chart.FreeImage();
        }
    };
    drawCharts();
    double builders = 1e9, opened = 1e9;
    for (int i = 0; i < rounds; ++i) {
        start = std::chrono::steady_clock::now();
        drawCharts();
        builders = std::min(builders, Seconds(start) * 1000);
        start = std::chrono::steady_clock::now();
        OpenComparisonChartsWindow();
        qnui::PumpMessages();
        opened = std::min(opened, Seconds(start) * 1000);
        if (CComparisonReportWindow* w = GetCurrentComparisonReportWindow()) w->Dispose();
    }
    {
        double t[5] = {1e9, 1e9, 1e9, 1e9, 1e9};
        for (int i = 0; i < rounds; ++i) {
            auto s0 = std::chrono::steady_clock::now();
            auto* w = new CComparisonReportWindow();
            w->OpenForm(kComparisonChartsForm, -1, 0, 0, -1, 0, 0, nullptr);
            t[0] = std::min(t[0], Seconds(s0) * 1000);
            s0 = std::chrono::steady_clock::now();
            CReportWindows::SetupToolBar(w, kComparisonToolBar);
            t[1] = std::min(t[1], Seconds(s0) * 1000);
            s0 = std::chrono::steady_clock::now();
            w->Show();
            w->BringToFront();
            t[2] = std::min(t[2], Seconds(s0) * 1000);
            s0 = std::chrono::steady_clock::now();
            w->DrawAllLoginsHourlyChart();
            w->DrawAllLoginsWeekdayChart();
            w->DrawAllLoginsMonthChart();
            t[3] = std::min(t[3], Seconds(s0) * 1000);
            s0 = std::chrono::steady_clock::now();
            qnui::PumpMessages();
            t[4] = std::min(t[4], Seconds(s0) * 1000);
            w->Dispose();
        }
        // Where the window's time goes: its form, its two bars, showing it, the three charts
        // into their boxes, the paint.
        state.counters["charts_form_ms"] = t[0];
        state.counters["charts_bars_ms"] = t[1];
        state.counters["charts_show_ms"] = t[2];
        state.counters["charts_boxes_ms"] = t[3];
        state.counters["charts_paint_ms"] = t[4];
        state.counters["charts_boxes_per_builders"] = t[3] / builders;
    }
    {
        // The hourly tables form against its nine builders, and where its time goes: the form,
        // its two bars, the nine panes with their tables, showing it, the paint.
        const AnalysisDataSet &l = GetComparisonDataSet(kLeftSide).Bundle(), &r = GetComparisonDataSet(kRightSide).Bundle();
        size_t bytes = 0;
        const double tableBuilders = BestMs(rounds, [&] {
            bytes = BuildHourlyProtocolTable(l).size() + BuildHourlyProtocolTable(r).size() +
                    BuildHourlyDifferenceTable(l, r).size() + BuildWeekdayProtocolTable(l).size() +
                    BuildWeekdayProtocolTable(r).size() + BuildWeekdayDifferenceTable(l, r).size() +
                    BuildMonthProtocolTable(l).size() + BuildMonthProtocolTable(r).size() +
                    BuildMonthDifferenceTable(l, r).size();
        });
        benchmark::DoNotOptimize(bytes);
        ProfileSampling("hourly", true);
        const double tablesOpen = BestOpeningMs(rounds, false, &OpenHourlyComparisonWindow);
        ProfileSampling("hourly", false);
        const double tablesOpenCpu = BestOpeningMs(rounds, true, &OpenHourlyComparisonWindow);
        double t[4] = {1e9, 1e9, 1e9, 1e9};
        for (int i = 0; i < rounds; ++i) {
            auto s0 = std::chrono::steady_clock::now();
            auto* w = new CComparisonReportWindow();
            w->OpenForm(1008, -1, 0, 0, -1, 0, 0, nullptr);
            t[0] = std::min(t[0], Seconds(s0) * 1000);
            s0 = std::chrono::steady_clock::now();
            CReportWindows::SetupToolBar(w, kComparisonToolBar);
            t[1] = std::min(t[1], Seconds(s0) * 1000);
            s0 = std::chrono::steady_clock::now();
            w->Show();
            w->Activate();
            qnui::PumpMessages();
            t[2] = std::min(t[2], Seconds(s0) * 1000);
            w->Dispose();
        }
        double all = 1e300;
        for (int i = 0; i < rounds; ++i) {
            CComparisonReportWindow* w = nullptr;
            all = std::min(all, BestMs(1, [&] { w = OpenHourlyComparisonWindow(); }));
            if (w) w->Dispose();
            qnui::PumpMessages();
        }
        state.counters["hourly_builders_ms"] = tableBuilders;
        state.counters["hourly_window_ms"] = tablesOpen;
        state.counters["hourly_window_per_builders"] = tablesOpen / tableBuilders;
        state.counters["hourly_window_cpu_ms"] = tablesOpenCpu;
        state.counters["hourly_form_ms"] = t[0];
        state.counters["hourly_bars_ms"] = t[1];
        state.counters["hourly_empty_paint_ms"] = t[2];
        state.counters["hourly_unpainted_ms"] = all;
    }
    const double chartsBuildersCpu = BestCpuMs(rounds, drawCharts);
    ProfileSampling("charts", true);
    const double chartsWindowCpu = BestOpeningMs(rounds, true, &OpenCharts);
    state.counters["charts_window_cpu_ms"] = chartsWindowCpu;
    state.counters["charts_window_per_builders_cpu"] = chartsWindowCpu / chartsBuildersCpu;
    ProfileSampling("charts", false);
    state.counters["charts_builders_cpu_ms"] = chartsBuildersCpu;
    state.counters["charts_builders_ms"] = builders;
    state.counters["charts_window_ms"] = opened;
    state.counters["charts_window_per_builders"] = opened / builders;
}

void BM_DataComparison(benchmark::State& state) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_compare_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string saved[2];
    for (int k = 0; k < 2; ++k) {
        const std::string logs = home.Root() + (k == 0 ? "/Mon" : "/Tue");
        std::filesystem::create_directories(logs);
        if (!benchrun::WriteGeneratedLogs(logs, "stats-%03d.log", 10, 20001, 10000, 10000, 100 + k)) {
            state.SkipWithError("the logs could not be written");
            return;
        }
        saved[k] = SaveRun(home.Root(), logs);
        if (saved[k].empty()) {
            state.SkipWithError("the analysis was not saved");
            return;
        }
    }
    for (auto _ : state) {
        CVozevevaApp app;
        CHeadlessRunDisplay display;
        PrepareSession(app, display, {});
        InstallComparisonEngine();
        // The first load pays for what is made once (tables' first growth, the file cache).
        LoadLeftOnly(app, saved[0]);
        auto start = std::chrono::steady_clock::now();
        if (!LoadLeftOnly(app, saved[0])) {
            state.SkipWithError("one side did not load");
            break;
        }
        const double one = Seconds(start);
        std::string reason;
        start = std::chrono::steady_clock::now();
        if (!LoadComparisonSession(app, saved[0], saved[1], &reason)) {
            state.SkipWithError(reason.c_str());
            break;
        }
        const double both = Seconds(start);
        // The same file on both sides: exactly twice the work of one side.
        start = std::chrono::steady_clock::now();
        LoadComparisonSession(app, saved[0], saved[0], &reason);
        const double same = Seconds(start);
        state.counters["same_both_per_one"] = same / one;

        CFrameApplication* frame = benchwin::StartProgramWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        InstallDataComparisonWindow();
        CReportWindows::OpenDataComparisonWindow(0, 0, 800, 100);
        CDataComparisonWindow* window = GetDataComparisonWindowObject();
        double compare = 0;
        if (window && window->ComparisonForm()) {
            for (int i = 0; i < 10; ++i) {
                start = std::chrono::steady_clock::now();
                window->ComparisonForm()->CompareDataSets();
                qnui::PumpMessages();
                compare = std::max(compare, Seconds(start) * 1000);
            }
        }
        double panes = 0;
        if (window) {
            start = std::chrono::steady_clock::now();
            window->RebuildListPanes();
            panes = Seconds(start) * 1000;
        }
        MeasureComparisonForms(state);
        // The Data Report of the main protocol (both saved files read again for their tables).
        double report = 1e9;
        for (int i = 0; i < 5; ++i) {
            start = std::chrono::steady_clock::now();
            OpenComparisonDataReport(1900);
            qnui::PumpMessages();
            report = std::min(report, Seconds(start) * 1000);
            if (CComparisonReportWindow* w = GetCurrentComparisonReportWindow()) w->Dispose();
        }
        state.counters["data_report_ms"] = report;
        state.counters["list_panes_ms"] = panes;
        state.counters["one_side_s"] = one;
        state.counters["both_sides_s"] = both;
        state.counters["both_per_one"] = both / one;
        state.counters["compare_ms"] = compare;
        if (window) window->Dispose();
        benchwin::StopProgramWindows(frame);
        ResetComparisonSets();
    }
}

BENCHMARK(BM_DataComparison)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ComparisonReportWindows(benchmark::State& state) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_compare_windows_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // 10 files of 110,000 lines over 1,000,000 users per side: nearly every user logs in.
    constexpr int32_t kUsers = 1000000;
    std::string saved[2];
    for (int k = 0; k < 2; ++k) {
        const std::string logs = home.Root() + (k == 0 ? "/Mon" : "/Tue");
        std::filesystem::create_directories(logs);
        if (!benchrun::WriteGeneratedLogs(logs, "stats-%03d.log", 10, 110000, kUsers, 100000, 300 + k)) {
            state.SkipWithError("the logs could not be written");
            return;
        }
        saved[k] = SaveRun(home.Root(), logs);
        if (saved[k].empty()) {
            state.SkipWithError("the analysis was not saved");
            return;
        }
    }
    for (auto _ : state) {
        CVozevevaApp app;
        CHeadlessRunDisplay display;
        PrepareSession(app, display, {});
        InstallComparisonEngine();
        std::string reason;
        if (!LoadComparisonSession(app, saved[0], saved[1], &reason)) {
            state.SkipWithError(reason.c_str());
            break;
        }
        CFrameApplication* frame = benchwin::StartProgramWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        InstallDataComparisonWindow();
        InstallComparisonReportWindows();
        InstallComparisonListWindows();
        const AnalysisDataSet& left = GetComparisonDataSet(kLeftSide).Bundle();
        const AnalysisDataSet& right = GetComparisonDataSet(kRightSide).Bundle();

        size_t rows = 0;
        // The builders are timed beside each opening (the machine's load changes from minute to minute).
        double listBuilders = 1e300, listBuildersCpu = 1e300;
        auto timeBuilders = [&] {
            listBuilders = std::min(listBuilders, BestMs(1, [&] { rows = BuildComparisonListTable(13500, left, right).size(); }));
            listBuildersCpu =
                std::min(listBuildersCpu, BestCpuMs(1, [&] { rows = BuildComparisonListTable(13500, left, right).size(); }));
        };
        CComparisonReportWindow* list = nullptr;
        // Each opening with its first paint; the previous window is closed outside the timing.
        auto openList = [&] {
            list = OpenComparisonListWindow(13500);
            qnui::PumpMessages();
        };
        double listOpen = 1e300, listOpenCpu = 1e300;
        ProfileSampling("list", true);
        for (int i = 0; i < 3; ++i) {
            timeBuilders();
            if (list) list->Dispose();
            list = nullptr;
            listOpen = std::min(listOpen, BestMs(1, openList));
            if (list) list->Dispose();
            list = nullptr;
            listOpenCpu = std::min(listOpenCpu, BestCpuMs(1, openList));
        }
        ProfileSampling("list", false);
        CZwtPane* pane = list && list->ComparisonForm() ? list->ComparisonForm()->ListPane() : nullptr;
        double repaint = 0, scroll = 0;
        if (pane) {
            repaint = BestMs(20, [&] {
                pane->Invalidate();
                qnui::PumpMessages();
            });
            scroll = BestMs(20, [&] {
                pane->DoCommand(87);  // a page down
                qnui::PumpMessages();
            });
            state.counters["list_rows"] = pane->RowCount();
        }
        if (list) list->Dispose();

        const double tableBuilders = BestMs(3, [&] {
            rows = BuildHourlyProtocolTable(left).size() + BuildHourlyProtocolTable(right).size() +
                   BuildHourlyDifferenceTable(left, right).size() + BuildWeekdayProtocolTable(left).size() +
                   BuildWeekdayProtocolTable(right).size() + BuildWeekdayDifferenceTable(left, right).size() +
                   BuildMonthProtocolTable(left).size() + BuildMonthProtocolTable(right).size() +
                   BuildMonthDifferenceTable(left, right).size();
        });
        const double tablesOpen = BestOpeningMs(3, false, &OpenHourlyComparisonWindow);
        const double tablesOpenCpu = BestOpeningMs(3, true, &OpenHourlyComparisonWindow);
        state.counters["hourly_tables_open_cpu_ms"] = tablesOpenCpu;
        benchmark::DoNotOptimize(rows);
        state.counters["users_list_builders_ms"] = listBuilders;
        state.counters["users_list_open_ms"] = listOpen;
        state.counters["users_list_open_per_builders"] = listOpen / listBuilders;
        state.counters["users_list_builders_cpu_ms"] = listBuildersCpu;
        state.counters["users_list_open_cpu_ms"] = listOpenCpu;
        state.counters["users_list_open_per_builders_cpu"] = listOpenCpu / listBuildersCpu;
        state.counters["users_list_repaint_ms"] = repaint;
        state.counters["users_list_scroll_ms"] = scroll;
        state.counters["hourly_tables_builders_ms"] = tableBuilders;
        state.counters["hourly_tables_open_ms"] = tablesOpen;
        benchwin::StopProgramWindows(frame);
        ResetComparisonSets();
    }
}

BENCHMARK(BM_ComparisonReportWindows)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
