// The drill-down windows over the saved-analysis bench's run (100 files, 1 000 000 users): the
// User Activity, Statistics Control and Login Activity Detail windows for "All Files" against
// their own tables' builders, and a line and a page scroll of the User Activity pane.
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
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/activity_detail_table.h"
#include "viewer/activity_detail_window.h"
#include "viewer/drill_down_setup.h"
#include "viewer/report_kinds.h"
#include "viewer/report_table_window.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "viewer/stat_control_window.h"
#include "viewer/user_activity_window.h"
#include "windows/application.h"

namespace {

using benchrun::Seconds;
using benchrun::WorstMs;


// The program's windows with the drill-down windows among them.
CFrameApplication* StartWindows() {
    CFrameApplication* frame = benchwin::StartProgramWindows();
    InstallDrillDownWindows();
    return frame;
}

// Gives the wall-clock seconds of one call. The callables capture by reference, so the tables they
// assign remain available to the caller afterwards.
template <typename Build>
double Timed(Build build) {
    const auto start = std::chrono::steady_clock::now();
    build();
    return Seconds(start);
}

// Runs one size of the comparison. The logs are written once, before the loop; each pass then
// analyses them, times the table builders alone, opens the windows, scrolls the User Activity pane
// and closes everything. The builders have to come first, because two of the windows take over the
// tables they made.
void DrillDownWindows(benchmark::State& state, int files, int64_t linesPerFile, int32_t users) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_drill_down_bench");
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
    const std::vector<SettingChange> changes = benchrun::ParseSwitches({"Quillane=1", "Users Daily Activity=1", "Actions=1", "SaveData=0", "CreateReport=0"});
    using C = CReportController;
    const std::string all = "All Files";
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();
        // The results are dropped: calling this for each file beforehand keeps any first-use work
        // out of the builders' times.
        for (int32_t file : ds.userEvents->Files()) ds.userEvents->Actions(file);
        const int32_t login = EventNumberOfName("Login");

        // The builders, each timed on its own (the users' table not from the cache).
        ds.side->AllFilesCache.clear();
        TextTable users, statistics, detail, detailAgain;
        const double usersBuilder = Timed([&] { users = C::BuildUserActivityTable(ds, all); });
        const double statisticsBuilder = Timed([&] { statistics = C::BuildStatisticsTable(ds, all); });
        // The Login table reads every log once; a second build takes its lines from the cache.
        const double detailCold = Timed([&] { detail = BuildAllFilesEventDetail(ds, login); });
        const double detailWarm = Timed([&] { detailAgain = BuildAllFilesEventDetail(ds, login); });
        // The Login detail table is not required here; without it the row count is simply 0. The
        // other two must exist because they are handed to their windows below.
        if (!users || !statistics) {
            state.SkipWithError("no table");
            break;
        }
        // Rows are counted by their '\r' endings, so "a\rb\r" gives 2. This must happen before the
        // users' table is moved into its window.
        const double userRows = static_cast<double>(std::count(users->begin(), users->end(), '\r'));
        const double detailRows = detail ? static_cast<double>(std::count(detail->begin(), detail->end(), '\r')) : 0;
        // The Login window receives only a file name and an activity code, not a table, so both
        // copies are released before the windows are started.
        detail.reset();
        detailAgain.reset();

        CFrameApplication* frame = StartWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        CReportWindows::SetSelectedFile(all);
        // The finished table is moved in, so this time excludes building it, and the variable must
        // not be read afterwards. The User Activity window below is opened the same way.
        const double statisticsWindow =
            Timed([&] { CReportWindows::OpenStatisticsReport(all, 1, std::move(statistics)); });
        // By now the detail table has been built twice, so its lines are already cached when this
        // window opens.
        const double detailWindow =
            Timed([&] { CReportWindows::OpenActivityDetailWindow(all, ActivityCodeOfEvent(login)); });
        const double usersWindow = Timed([&] { CReportWindows::OpenUserActivityReport(all, 1, std::move(users)); });
        // Handles the messages left waiting by the three openings, which keeps the first paint
        // apart from the opening times.
        const double firstPaint = Timed([] { qnui::PumpMessages(); });
        // The cast gives null when the window is absent or of another class, and the pane is then
        // null too, so one test covers both failures.
        auto* window = dynamic_cast<CUserActivityWindow*>(GetReportKindWindow(ReportKind::UserActivity));
        CZwtPane* pane = window ? window->TablePane() : nullptr;
        if (!pane) {
            state.SkipWithError("the User Activity window did not open");
            break;
        }
        HWND hwnd = pane->GetHWND();
        // SendMessageW returns once the scroll has been handled, and the pump then lets the
        // pending repaint run within the timed step. The position isn't reset, so the page steps
        // carry on from where the line steps stopped.
        const double line = WorstMs(10, [&] {
            SendMessageW(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
            qnui::PumpMessages();
        });
        const double page = WorstMs(10, [&] {
            SendMessageW(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
            qnui::PumpMessages();
        });
        state.counters["user_rows"] = userRows;
        state.counters["pane_rows"] = pane->RowCount();
        state.counters["login_detail_rows"] = detailRows;
        state.counters["users_builder_s"] = usersBuilder;
        state.counters["users_window_s"] = usersWindow;
        // Opening cost relative to building cost: a 2 s builder and a 0.5 s window give 0.25.
        state.counters["users_window_per_builder"] = usersWindow / usersBuilder;
        state.counters["statistics_builder_s"] = statisticsBuilder;
        state.counters["statistics_window_s"] = statisticsWindow;
        state.counters["statistics_window_per_builder"] = statisticsWindow / statisticsBuilder;
        state.counters["login_table_cold_s"] = detailCold;
        state.counters["login_table_warm_s"] = detailWarm;
        state.counters["login_window_s"] = detailWindow;
        // The two ratios show which build the window resembles. With 4 s cold, 0.5 s warm and 0.6
        // s for the window they are 0.15 and 1.2, close to a warm build.
        state.counters["login_window_per_cold_table"] = detailWindow / detailCold;
        state.counters["login_window_per_warm_table"] = detailWindow / detailWarm;
        state.counters["users_first_paint_ms"] = firstPaint * 1000;
        state.counters["users_line_scroll_ms"] = line;
        state.counters["users_page_scroll_ms"] = page;
        // The report windows are disposed of while the program's windows still exist, and the
        // analysis tables are cleared last, when no report window is left open. A kind with no
        // window is skipped.
        for (ReportKind kind : {ReportKind::UserActivity, ReportKind::ActivityDetail, ReportKind::Statistics})
            if (CReportWindow* w = GetReportKindWindow(kind)) w->Dispose();
        benchwin::StopProgramWindows(frame);
        session.app.ClearAnalysisTables();
    }
}

// 10 files of 100001 lines make 1000010 lines in total; the larger case has ten times the files
// and ten times the users.
void BM_DrillDownWindows10Files(benchmark::State& state) { DrillDownWindows(state, 10, 100001, 100000); }
void BM_DrillDownWindows100FilesMillionUsers(benchmark::State& state) {
    DrillDownWindows(state, 100, 100001, 1000000);
}

}  // namespace

// One iteration is enough for the figures, since each pass assigns the counters afresh and a
// second would replace the first's values instead of averaging them.
BENCHMARK(BM_DrillDownWindows10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DrillDownWindows100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);
