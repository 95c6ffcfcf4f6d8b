// The table window over the largest report table: the saved-analysis bench's run (100 files,
// 1 000 000 users), its "All Files" user activity table built, then shown in a table window
// grouped by file; the window's cost against the builder's, and a repaint and a line and a page
// scroll of its pane on the headless screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "program_windows_bench.h"
#include "session_bench.h"
#include "data/analysis_session.h"
#include "data/report_controller.h"
#include "fields/table_row_map.h"
#include "loggen/log_generator.h"
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/report_table_window.h"
#include "viewer/report_window.h"
#include "windows/application.h"

namespace {

using benchrun::Seconds;
using benchrun::WorstMs;

// Runs a session over generated logs, builds the activity table with an emptied cache, and hands
// its text to a table window whose opening, first paint, repaints and scrolls are timed in turn.
// The program windows start only after the builder has been timed, so their start-up falls into
// neither figure. Loading and regrouping are measured last, because they work on the pane again
// and would disturb the paint figures. The session outlives the window, which is disposed of
// before the application is stopped.
const char* const kSwitches[] = {"Quillane=1", "Users Daily Activity=1", "SaveData=0", "CreateReport=0"};


// Sets up the logs once for all passes; each pass then has its own session, frame and window.
void ReportTableWindow(benchmark::State& state, int files, int64_t linesPerFile, int32_t users) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_report_windows_bench");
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
    using C = CReportController;
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        // FolderSession has already marked the state as skipped, so leaving the loop is enough.
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();
        const std::string all = "All Files";
        // Makes the event log sort itself now, so that the sort is not counted in the builder's
        // time.
        for (int32_t file : ds.userEvents->Files()) ds.userEvents->Actions(file);

        // Any table the run may have left cached would turn the build below into a copy.
        ds.side->AllFilesCache.clear();
        auto start = std::chrono::steady_clock::now();
        const TextTable table = C::BuildUserActivityTable(ds, all);
        const double builder = Seconds(start);
        // The text is dereferenced for the window and again for the load measurement, so a null
        // table has to stop here.
        if (!table) {
            state.SkipWithError("no table");
            break;
        }

        CFrameApplication* frame = benchwin::StartProgramWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }

        start = std::chrono::steady_clock::now();
        const int32_t status = ShowFileReportTable("User Activity - All Files", *table, 0, all.c_str());
        const double shown = Seconds(start);
        CReportTableWindow* window = LastReportTableWindow();
        if (status != 0 || !window || !window->Pane()) {
            state.SkipWithError("the table window did not open");
            break;
        }
        // Opening and painting are timed apart: this pump handles the messages still waiting after
        // the window was shown.
        start = std::chrono::steady_clock::now();
        qnui::PumpMessages();
        const double firstPaint = Seconds(start);
        ZwtPaneTest* pane = window->Pane();
        HWND hwnd = pane->GetHWND();
        // Invalidate only marks the pane as needing paint; the pump inside the timed step is what
        // gets it drawn. The slowest of ten is kept.
        const double repaint = WorstMs(10, [&] {
            pane->Invalidate();
            qnui::PumpMessages();
        });
        // SendMessageW returns after the scroll has been handled, and the pump then draws the
        // result, so both parts are in the time. The ten steps move on down the table, and the
        // page scrolls continue from where they end.
        const double line = WorstMs(10, [&] {
            SendMessageW(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
            qnui::PumpMessages();
        });
        const double page = WorstMs(10, [&] {
            SendMessageW(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
            qnui::PumpMessages();
        });
        // Where the window's time goes: the text loaded into a data source alone, and the
        // grouping redone on the open pane.
        {
            // A separate source in its own block, so it is gone before the pane is timed again.
            // The copy of the text into a handle is part of the load time.
            CMemDataSource source;
            start = std::chrono::steady_clock::now();
            MemHandle text = 0;
            HandleFromBytes(table->data(), &text, static_cast<uint32_t>(table->size()));
            source.LoadText(&text, '\t');
            state.counters["load_s"] = Seconds(start);
            // LoadText gets the handle's address and can clear it, so only a handle that is still
            // set is freed here.
            if (text) FreeHandle(&text);
        }
        start = std::chrono::steady_clock::now();
        // The pane is given the count its own source reports, so the work is repeated without
        // changing the data.
        pane->SetRowCount(pane->DataSource()->GetRowCount());
        state.counters["row_count_s"] = Seconds(start);
        start = std::chrono::steady_clock::now();
        pane->SetGroupSortColumn(0);
        state.counters["group_s"] = Seconds(start);
        // The cast gives null for any other kind of row index; "in_runs" is then 0, just as when
        // the grouping was not done in runs.
        auto* rows = dynamic_cast<CTableRowMap*>(pane->RowIndex());
        state.counters["rows"] = pane->RowCount();
        state.counters["in_runs"] = rows && rows->LastGroupingInRuns() ? 1 : 0;
        state.counters["builder_s"] = builder;
        // Covers ShowFileReportTable alone, without the first paint. If it took 0.5 s against 2 s
        // for the builder, the ratio below would be 0.25.
        state.counters["window_s"] = shown;
        state.counters["window_per_builder"] = shown / builder;
        // Measured in seconds, hence the factor; the next three values come from WorstMs and are
        // milliseconds already.
        state.counters["first_paint_ms"] = firstPaint * 1000;
        state.counters["repaint_ms"] = repaint;
        state.counters["line_scroll_ms"] = line;
        state.counters["page_scroll_ms"] = page;
        // Shows that the scroll messages really moved the pane: a value of 0 would mean that they
        // had timed no movement.
        state.counters["first_row_after"] = pane->FirstVisibleRow();
        window->Dispose();
        benchwin::StopProgramWindows(frame);
    }
}

void BM_ReportTableWindow100FilesMillionUsers(benchmark::State& state) {
    ReportTableWindow(state, 100, 100001, 1000000);
}
void BM_ReportTableWindow10Files(benchmark::State& state) { ReportTableWindow(state, 10, 100001, 100000); }

// A single pass, as each one repeats the folder run; the counters carry the separate timings.
BENCHMARK(BM_ReportTableWindow10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReportTableWindow100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
