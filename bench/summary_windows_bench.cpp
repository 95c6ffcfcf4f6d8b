// The Summary Report after View and the Organizational Unit window for "All Files" over generated
// runs (10 files and 100 000 users; 100 files and 1 000 000 users): each window's cost against
// what it is made of (the summary categories, rows and chart; the unit table), and a repaint of
// the unit pane.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "program_windows_bench.h"
#include "session_bench.h"
#include "core/vozeveva_app.h"
#include "data/analysis_session.h"
#include "data/report_controller.h"
#include "output/chart.h"
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/org_unit_window.h"
#include "viewer/report_kinds.h"
#include "viewer/report_registry.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "viewer/summary_window.h"
#include "viewer/summary_windows_setup.h"
#include "windows/application.h"

namespace {

using benchrun::Seconds;

// The settings every session of this file runs with, parsed once by ParseSwitches and handed to
// FolderSession. Both benchmarks use the same set, so they differ only in the size of their input.
const char* const kSwitches[] = {"FolderMode=1", "Charts=1", "Login Details=1", "OU Activity=1",
                                 "SaveData=0",   "CreateReport=0"};

// The logs are written once, before the loop. Each pass then runs a session over the folder, times
// the parts with no window open, and only then starts the windows and times them, so each window
// can be divided by the matching part.
void SummaryWindows(benchmark::State& state, int files, int64_t linesPerFile, int32_t users) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_summary_windows_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string logs = home.Root() + "/Week";
    std::filesystem::create_directories(logs);
    if (!benchrun::WriteGeneratedLogs(logs, "stats-%03d.log", files, linesPerFile, users, 100000, 100)) {
        state.SkipWithError("the logs could not be written");
        return;
    }
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();

        // What the summary is made of: its categories, its rows and its chart's drawings.
        auto start = std::chrono::steady_clock::now();
        CReportController::ComputeSummaryCategories(ds);
        const SummaryRows rows = ComputeSummaryRows("All Files");
        ChartValues values;
        // `values` gains one count per pass while the names are passed whole, so a chart is drawn
        // for every prefix of the counts: three counts give three images, with 1, 2 and 3 values.
        // A new CChart is used each time, and its image is freed before the next pass.
        for (int32_t count : rows.counts) {
            values.push_back(count);
            CChart chart;
            chart.CreateImage(490, 550, false);
            MemHandle png = chart.DrawSeriesChart(rows.names, values);
            // The returned handle is the caller's to free; a null one means there is nothing to
            // free.
            if (png) FreeHandle(&png);
            chart.FreeImage();
        }
        const double parts = Seconds(start);

        // Emptied so that the timed build can't start from a cached table.
        ds.side->AllFilesCache.clear();
        start = std::chrono::steady_clock::now();
        const TextTable table = COrgUnitWindow::BuildOrgUnitTable(ds, "All Files");
        const double builder = Seconds(start);
        // Emptied again, so that nothing this build left there makes the windows below look
        // cheaper.
        ds.side->AllFilesCache.clear();

        CFrameApplication* frame = benchwin::StartProgramWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        InstallSummaryReportWindows();

        // The messages are pumped before the clock is read, so that the work the opening leaves in
        // the queue, such as painting, counts in the figure.
        start = std::chrono::steady_clock::now();
        CReportWindows::OpenSummaryWindow();
        qnui::PumpMessages();
        const double view = Seconds(start);

        start = std::chrono::steady_clock::now();
        // The table is built inside the timed span, so `units` holds a full build plus the window.
        // A unit_window_per_table of 1.5 means that opening and drawing cost half a build more.
        CReportWindows::OpenOrgUnitReport("All Files", 1, COrgUnitWindow::BuildOrgUnitTable(ds, "All Files"));
        qnui::PumpMessages();
        const double units = Seconds(start);
        CReportWindow* window = GetReportKindWindow(ReportKind::OrgUnit);
        double repaint = 0;
        if (window && window->Pane(0)) {
            for (int i = 0; i < 10; ++i) {
                start = std::chrono::steady_clock::now();
                window->Pane(0)->Invalidate();
                qnui::PumpMessages();
                // Keeps the slowest of the ten repaints, already in milliseconds, while the other
                // times stay in seconds. Without a window or pane it stays 0 and unit_rows is not
                // set.
                repaint = std::max(repaint, Seconds(start) * 1000);
            }
            state.counters["unit_rows"] = window->Pane(0)->RowCount();
        }
        state.counters["summary_parts_s"] = parts;
        state.counters["view_s"] = view;
        state.counters["view_per_parts"] = view / parts;
        state.counters["unit_table_s"] = builder;
        state.counters["unit_window_s"] = units;
        state.counters["unit_window_per_table"] = units / builder;
        state.counters["unit_repaint_ms"] = repaint;
        state.counters["unit_table_bytes"] = table ? static_cast<double>(table->size()) : 0;
        // Kinds with no open window return null and are passed over. The windows go first, then
        // the parked ones, and the frame they ran under last.
        for (int k = 0; k < static_cast<int>(ReportKind::Count); ++k)
            if (CReportWindow* w = GetReportKindWindow(static_cast<ReportKind>(k))) w->Dispose();
        DeleteParkedReportWindows();
        benchwin::StopProgramWindows(frame);
    }
}

void BM_SummaryWindows10Files(benchmark::State& state) { SummaryWindows(state, 10, 100001, 100000); }
void BM_SummaryWindows100FilesMillionUsers(benchmark::State& state) { SummaryWindows(state, 100, 100001, 1000000); }

// One iteration is enough, as the figures are in the counters. The time the library prints covers
// the whole pass: the session, the parts, the windows and closing them.
BENCHMARK(BM_SummaryWindows10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SummaryWindows100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
