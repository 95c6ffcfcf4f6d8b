// The IP Address Activity window over a large analysis: generated logs with many users and
// addresses run with the address analysis on, the "All Files" address table built, then the
// window opened with it; the window's cost against the builder's, and a repaint and a line and a
// page scroll of its pane on the headless screen; and one address's log lines against grep.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_run.h"
#include "program_windows_bench.h"
#include "session_bench.h"
#include "core/web_reader.h"
#include "data/analysis_session.h"
#include "data/report_controller.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/status_nav_bars.h"
#include "fields/table_setup.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "graphics/image_codecs.h"
#include "platform/os/folders.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/ip_activity_window.h"
#include "viewer/report_kinds.h"
#include "viewer/report_registry.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "voiceweb/web_windows.h"
#include "windows/application.h"
#include "windows/box_classes.h"

namespace {

using benchrun::Seconds;
using benchrun::WorstMs;

const char* const kSwitches[] = {"Quillane=1", "Activity by IP Address=1", "SaveData=0", "CreateReport=0"};


void IpActivityWindow(benchmark::State& state, int files, int64_t linesPerFile, int32_t users, int32_t addresses) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_ip_activity_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string logs = home.Root() + "/Week";
    std::filesystem::create_directories(logs);
    if (!benchrun::WriteGeneratedLogs(logs, "stats-%03d.log", files, linesPerFile, users, addresses, 100)) {
        state.SkipWithError("the logs could not be written");
        return;
    }
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();
        const std::string all = "All Files";

        // The builder twice: the first also pays for the pages its result first touches.
        double builder = 1e9;
        for (int i = 0; i < 2; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const TextTable table = CReportController::BuildIpActivityTable(ds, all);
            builder = std::min(builder, Seconds(start));
            if (!table) break;
        }
        TextTable table = CReportController::BuildIpActivityTable(ds, all);
        if (!table) {
            state.SkipWithError("no table");
            break;
        }

        // The window system and the program's resources, as the program has them.
        CFrameApplication* frame = benchwin::StartProgramWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        InstallIpActivityWindow();

        // The window's own making and first paint, with an empty table: what the framework costs
        // whatever the table holds.
        auto start = std::chrono::steady_clock::now();
        CReportWindows::OpenIpActivityReport(all, 1, std::string());
        qnui::PumpMessages();
        const double empty = Seconds(start);
        if (CReportWindow* first = GetReportKindWindow(ReportKind::IpActivity)) first->Dispose();
        qnui::PumpMessages();

        start = std::chrono::steady_clock::now();
        // The opener answers 1 whether or not a window opened: the window itself tells.
        CReportWindows::OpenIpActivityReport(all, 1, std::move(table));
        qnui::PumpMessages();
        const double shown = Seconds(start);
        auto* window = dynamic_cast<CIpActivityWindow*>(GetReportKindWindow(ReportKind::IpActivity));
        if (!window || !window->TablePane()) {
            state.SkipWithError("the IP Address Activity window did not open");
            break;
        }
        CIpActivityTablePane* pane = window->TablePane();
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
        state.counters["rows"] = window->Source() ? window->Source()->GetRowCount() : 0;
        state.counters["builder_s"] = builder;
        state.counters["window_s"] = shown;
        state.counters["window_per_builder"] = shown / builder;
        state.counters["empty_window_s"] = empty;
        state.counters["repaint_ms"] = repaint;
        state.counters["line_scroll_ms"] = line;
        state.counters["page_scroll_ms"] = page;
        window->Dispose();
        benchwin::StopProgramWindows(frame);
    }
}

// An address's lines against grep's over the same file, by the clock and by processor time. grep
// prints its lines into a pipe that is read: with its output on /dev/null it stops at the first
// match, and that figure (the "first_match" ones) is only grep's start and first block.
void PutAgainstGrep(benchmark::State& state, double lines, double linesCpu, const std::vector<std::string>& grepArgs) {
    const benchrun::ToolTimes grep = benchrun::BestToolTimes(grepArgs, 5, nullptr);
    const benchrun::ToolTimes first = benchrun::BestToolTimes(grepArgs);
    state.counters["lines_s"] = lines;
    state.counters["grep_s"] = grep.clock;
    state.counters["lines_per_grep"] = grep.clock > 0 ? lines / grep.clock : 0;
    state.counters["lines_cpu_s"] = linesCpu;
    state.counters["grep_cpu_s"] = grep.cpu;
    state.counters["cpu_lines_per_grep"] = grep.cpu > 0 ? linesCpu / grep.cpu : 0;
    state.counters["lines_per_grep_first_match"] = first.clock > 0 ? lines / first.clock : 0;
    state.counters["cpu_lines_per_grep_first_match"] = first.cpu > 0 ? linesCpu / first.cpu : 0;
}

// The log lines of one address (the detail a double click opens) from a generated 1,000,000-line
// log, against grep -F -w of the address over the same file. The address with the most lines is
// taken, so that the reading is not lost in the measuring.
void BM_AddressLinesMillionLineLog(benchmark::State& state) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_ip_lines_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string logs = home.Root() + "/One";
    std::filesystem::create_directories(logs);
    if (!benchrun::WriteGeneratedLogs(logs, "stats-%03d.log", 1, 1000000, 10000, 1000, 7)) {
        state.SkipWithError("the log could not be written");
        return;
    }
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        AnalysisDataSet ds = LiveDataSet();
        const int32_t fileIndex = 0;
        int32_t best = -1;
        size_t most = 0;
        for (int32_t ip = 0; ip < ds.ipAddresses->GetCount(); ++ip) {
            const size_t n = CReportController::AddressLineOffsets(ds, fileIndex, ip).size();
            if (n > most) {
                most = n;
                best = ip;
            }
        }
        if (best < 0) {
            state.SkipWithError("no address has lines");
            break;
        }
        const std::string address = ds.ipAddresses->KeyAt(best);
        double offsetsOnly = 1e9;
        size_t bytes = 0;
        const auto readLines = [&] {
            const auto start = std::chrono::steady_clock::now();
            std::unique_ptr<ReportLogFile> log = CReportController::OpenLogFileByIndex(ds, fileIndex);
            std::vector<int32_t> offsets = CReportController::AddressLineOffsets(ds, fileIndex, best);
            offsetsOnly = std::min(offsetsOnly, Seconds(start));
            std::string text;
            if (log) log->AppendLines(offsets, text);
            bytes = text.size();
        };
        benchrun::ProfileSampling("address_lines", true);
        const double lines = benchrun::BestSeconds(5, readLines);
        const double linesCpu = benchrun::BestCpuSeconds(5, readLines);
        benchrun::ProfileSampling("address_lines", false);
        // Where the time goes: finding the address's lines, and reading them.
        state.counters["offsets_s"] = offsetsOnly;
        const std::string file = logs + "/stats-000.log";
        state.counters["address_lines"] = static_cast<double>(most);
        state.counters["text_bytes"] = static_cast<double>(bytes);
        PutAgainstGrep(state, lines, linesCpu, {"grep", "-F", "-w", address, file});
    }
}

// The raw lines of one client address of a web run (the WebIP Details window's "Detail") from a
// generated 1,000,000-line web log with 100,000 addresses, against grep -F -w of the address over
// the same file. The address with the most lines is taken.
void BM_WebAddressLinesMillionLineLog(benchmark::State& state) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_web_lines_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string logs = home.Root() + "/Web";
    std::filesystem::create_directories(logs);
    const std::string file = logs + "/web-20261201.log";
    LogGenOptions o;
    o.kind = LogKind::kWeb;
    o.seed = 2026;
    o.lines = 1000000;
    o.users = 10000;
    o.addresses = 100000;
    if (WriteGeneratedLog(o, file.c_str(), nullptr) != 0) {
        state.SkipWithError("the log could not be written");
        return;
    }
    const char* const switches[] = {"SaveData=0", "CreateReport=0", "WebIP=1"};
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(switches);
    for (auto _ : state) {
        benchrun::FolderSession session(state, changes, logs);
        if (!session.ran) break;
        std::vector<int32_t> counts;
        ForEachWebClientLine([&](const WebLineRef& ref) {
            if (ref.client >= static_cast<int32_t>(counts.size())) counts.resize(static_cast<size_t>(ref.client) + 1);
            ++counts[static_cast<size_t>(ref.client)];
        });
        if (counts.empty()) {
            state.SkipWithError("no address has lines");
            break;
        }
        const auto best = static_cast<int32_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        const std::string address = Analysis().IpAddressTable.KeyAt(best);
        size_t bytes = 0;
        const auto readLines = [&] {
            std::string last;
            bytes = BuildWebIpLogLines(-1, best, &last).size();
        };
        benchrun::ProfileSampling("web_address_lines", true);
        const double lines = benchrun::BestSeconds(5, readLines);
        const double linesCpu = benchrun::BestCpuSeconds(5, readLines);
        benchrun::ProfileSampling("web_address_lines", false);
        state.counters["address_lines"] = counts[static_cast<size_t>(best)];
        state.counters["text_bytes"] = static_cast<double>(bytes);
        PutAgainstGrep(state, lines, linesCpu, {"grep", "-F", "-w", address, file});
    }
}

void BM_IpActivityWindow10Files(benchmark::State& state) { IpActivityWindow(state, 10, 100001, 100000, 100000); }
void BM_IpActivityWindow100FilesMillionUsers(benchmark::State& state) {
    IpActivityWindow(state, 100, 100001, 1000000, 100000);
}

BENCHMARK(BM_AddressLinesMillionLineLog)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_WebAddressLinesMillionLineLog)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_IpActivityWindow10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_IpActivityWindow100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
