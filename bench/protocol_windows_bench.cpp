// The protocol report windows over a large run (generated Format 7 logs, "All Files"): opening
// the HTTP window, the main protocol window and the client versions window against their
// builders' own time (the "All Files" caches emptied before each), and a line scroll of the
// HTTP window's user-id pane on the headless screen. Each step is timed on the wall clock and in
// the process's CPU time: on a loaded machine the wall figures wander, the CPU ones much less.
#include <benchmark/benchmark.h>
#include <time.h>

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
#include "fields/zwt_pane.h"
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "viewer/client_versions_window.h"
#include "viewer/main_protocol_window.h"
#include "viewer/protocol_report_window.h"
#include "viewer/report_table_window.h"
#include "viewer/report_kinds.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "windows/application.h"

namespace {

using benchrun::Seconds;

const char* const kSwitches[] = {"Quillane=1", "HTTP=1", "CliVer=1", "Users Daily Activity=1", "SaveData=0",
                                 "CreateReport=0"};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A step's wall and CPU seconds.
struct StepTime {
    double wall = 0;
    double cpu = 0;
    StepTime& operator+=(const StepTime& o) {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

template <typename Step>
StepTime TimeOf(Step step) {
    const double cpu = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    step();
    return StepTime{Seconds(start), ProcessCpuSeconds() - cpu};
}

// Opening a window, then its first paint (the messages the opening left); both together, the
// paint alone in `paint` (most of it the framework's fresh window surfaces).
template <typename Open>
StepTime OpenAndPaint(Open open, StepTime* paint) {
    StepTime window = TimeOf(open);
    *paint = TimeOf([] { qnui::PumpMessages(); });
    window += *paint;
    return window;
}

// A window against its builders: both times and both ratios, and the first paint's CPU time.
void Count(benchmark::State& state, const std::string& name, const StepTime& builders, const StepTime& window,
           const StepTime& paint) {
    state.counters[name + "_first_paint_cpu_s"] = paint.cpu;
    state.counters[name + "_builders_s"] = builders.wall;
    state.counters[name + "_window_s"] = window.wall;
    state.counters[name + "_window_per_builders"] = builders.wall > 0 ? window.wall / builders.wall : 0;
    state.counters[name + "_builders_cpu_s"] = builders.cpu;
    state.counters[name + "_window_cpu_s"] = window.cpu;
    state.counters[name + "_window_per_builders_cpu"] = builders.cpu > 0 ? window.cpu / builders.cpu : 0;
}

void ProtocolWindows(benchmark::State& state, int files, int64_t linesPerFile, int32_t users) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_protocol_windows_bench");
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
    const std::string all = "All Files";
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();
        CReportWindows::SetSelectedFile(all);

        // The builders alone, each "All Files" cache emptied first.
        ds.side->AllFilesCache.clear();
        const StepTime http = TimeOf([&] {
            C::BuildProtocolLoginTable(ds, all, "HTTP", 0x10000);
            C::BuildUserLoginsTable(ds, all, 0x10000, 5);
            C::BuildHourlyTable(C::RunHourlyBlock(ds, 5));
        });
        ds.side->AllFilesCache.clear();
        StepTime main = TimeOf([&] {
            C::BuildProtocolLoginTable(ds, all, "QUILLANE", 0x2);
            C::BuildUserLoginsTable(ds, all, 0x2, 1);
            C::BuildHourlyTable(C::RunHourlyBlock(ds, 1));
        });
        ds.side->AllFilesCache.clear();
        const StepTime versions = TimeOf([&] {
            C::BuildClientCounts(ds, all);
            C::BuildUserIdClientCounts(ds, all);
        });

        CFrameApplication* frame = benchwin::StartProgramWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        InstallProtocolReportWindows();

        ds.side->AllFilesCache.clear();
        StepTime httpWindowPaint;
        const StepTime httpWindow = OpenAndPaint([&] { CReportWindows::OpenHttpReport(all, 0); }, &httpWindowPaint);
        CReportWindow* window = GetReportKindWindow(ReportKind::Http);
        CZwtPane* pane = window ? window->Pane(kUserIdPane) : nullptr;
        double scroll = 0;
        if (pane && pane->GetHWND()) {
            for (int i = 0; i < 10; ++i)
                scroll = std::max(scroll, TimeOf([&] {
                                              SendMessageW(pane->GetHWND(), WM_VSCROLL, SB_LINEDOWN, 0);
                                              qnui::PumpMessages();
                                          }).wall);
        }
        ds.side->AllFilesCache.clear();
        StepTime mainWindowPaint;
        const StepTime mainWindow = OpenAndPaint([&] { CReportWindows::OpenMainProtocolReport(all); }, &mainWindowPaint);
        CReportWindow* mainShown = GetReportKindWindow(ReportKind::Quillane);
        if (mainShown) main += TimeOf([&] { mainprotocol::BuildClientPlatformTable(mainShown, all); });
        ds.side->AllFilesCache.clear();
        StepTime versionsWindowPaint;
        const StepTime versionsWindow = OpenAndPaint([&] { CReportWindows::OpenClientVersionsReport(all, 0); }, &versionsWindowPaint);

        Count(state, "http", http, httpWindow, httpWindowPaint);
        Count(state, "main", main, mainWindow, mainWindowPaint);
        Count(state, "versions", versions, versionsWindow, versionsWindowPaint);
        state.counters["user_id_rows"] = pane ? pane->RowCount() : -1;
        state.counters["user_id_scroll_ms"] = scroll * 1000;
        // Closed here: windows left open for the frame's ending leave a closing queued that outlives
        // this window system and crashes the next bench's.
        for (ReportKind kind : {ReportKind::Http, ReportKind::Quillane, ReportKind::ClientVersions})
            if (CReportWindow* w = GetReportKindWindow(kind)) w->Dispose();
        benchwin::StopProgramWindows(frame);
    }
}

void BM_ProtocolWindows10Files(benchmark::State& state) { ProtocolWindows(state, 10, 100001, 100000); }
void BM_ProtocolWindows100FilesMillionUsers(benchmark::State& state) {
    ProtocolWindows(state, 100, 100001, 1000000);
}

}  // namespace

BENCHMARK(BM_ProtocolWindows10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ProtocolWindows100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);
