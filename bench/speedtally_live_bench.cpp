// The Speedtally report and the Live Stats window's idle step. A one-user search over a generated
// 1,000,000-line statistics file, then its "Speedtally Report" (the user's lines read back) against
// `grep -F` of the user over the same file; and the step the run takes while it waits for a live
// statistics file to grow, with the Live Stats window open against the same step headless.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_run.h"
#include "loggen/log_generator.h"
#include "program_windows_bench.h"
#include "session_bench.h"
#include "core/preferences.h"
#include "core/speedtally_search.h"
#include "core/window_run_display.h"
#include "data/analysis_session.h"
#include "data/speedtally_report.h"
#include "platform/os/folders.h"
#include "viewer/live_stats_window.h"
#include "windows/file_dialogs.h"
#include "windows/form.h"

namespace {

using benchrun::Seconds;

const char* const kSwitches[] = {"SaveData=0", "CreateReport=0"};

// One generated Format 8 statistics file in the private home; its path, or "" with the benchmark
// skipped when the home or the file could not be made.
std::string WriteStatistics(benchmark::State& state, const benchrun::PrivateHome& home, const char* name,
                            int64_t lines, int32_t users) {
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return std::string();
    }
    const std::string path = home.Root() + "/" + name;
    LogGenOptions o;
    o.kind = LogKind::kFormat8;
    o.seed = 7;
    o.lines = lines;
    o.users = users;
    o.addresses = 1000;
    int64_t size = 0;
    if (WriteGeneratedLog(o, path.c_str(), &size) == 0) return path;
    state.SkipWithError("the log could not be written");
    return std::string();
}

// The user of the most records among the file's first lines (the busiest users come first).
std::string BusiestUser(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::map<std::string, int> counts;
    std::string line;
    std::getline(in, line);  // the header
    for (int n = 0; n < 20000 && std::getline(in, line); ++n) {
        size_t at = 0;
        for (int column = 0; column < 4 && at != std::string::npos; ++column) at = line.find('\t', at) + 1;
        if (at == 0 || at >= line.size()) continue;
        const size_t end = line.find('\t', at);
        ++counts[line.substr(at, end == std::string::npos ? std::string::npos : end - at)];
    }
    std::string best;
    int most = 0;
    for (const auto& [user, count] : counts) {
        if (count > most) {
            most = count;
            best = user;
        }
    }
    return best;
}

size_t gReportBytes = 0;
void KeepReportSize(const std::string&, const std::string& text, int32_t, const std::string&) {
    gReportBytes = text.size();
}

void BM_SpeedtallyOneUserReportMillionLineLog(benchmark::State& state) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_speedtally_bench");
    const std::string file = WriteStatistics(state, home, "stats.log", 1000000, 10000);
    if (file.empty()) return;
    const std::string user = BusiestUser(file);
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    for (auto _ : state) {
        CVozevevaApp app;
        CHeadlessRunDisplay display;
        PrepareSession(app, display, changes);
        InstallSpeedtallyReport();
        SpeedtallyReportHooks hooks;
        hooks.showTable = &KeepReportSize;
        hooks.showFileTable = &KeepReportSize;
        SetSpeedtallyReportHooks(hooks);
        // The User Info kind for the one user: the search keeps that user's records.
        GetPreferences().SetInt(pref::SpeedtallySelection, 10);
        Speedtally() = SpeedtallySelectionSets{};
        Speedtally().SpeedtallyNames.insert(user);
        const auto searchStart = std::chrono::steady_clock::now();
        if (app.ProcessChosenFiles(file, kKindSpeedtally) != kCollectAccepted) {
            state.SkipWithError("the search did not start");
            break;
        }
        for (long i = 0; i < 100000000L && app.HasRunWork(); ++i) app.RunStep();
        const double search = Seconds(searchStart);
        const auto buildReport = [&app] {
            gReportBytes = 0;
            BuildSpeedtallyFileReport(app);
        };
        benchrun::ProfileSampling("speedtally_report", true);
        const double report = benchrun::BestSeconds(5, buildReport);
        const double reportCpu = benchrun::BestCpuSeconds(5, buildReport);
        benchrun::ProfileSampling("speedtally_report", false);
        // grep prints the user's lines into a pipe that is read: with its output on /dev/null it
        // stops at the first match (the "first_match" figures: grep's start and first block).
        const benchrun::ToolTimes grep = benchrun::BestToolTimes({"grep", "-F", user, file}, 5, nullptr);
        const benchrun::ToolTimes first = benchrun::BestToolTimes({"grep", "-F", user, file});
        state.counters["report_per_grep_first_match"] = first.clock > 0 ? report / first.clock : 0;
        state.counters["cpu_report_per_grep_first_match"] = first.cpu > 0 ? reportCpu / first.cpu : 0;
        state.counters["search_s"] = search;
        state.counters["report_bytes"] = static_cast<double>(gReportBytes);
        state.counters["report_s"] = report;
        state.counters["grep_s"] = grep.clock;
        state.counters["report_per_grep"] = grep.clock > 0 ? report / grep.clock : 0;
        state.counters["report_cpu_s"] = reportCpu;
        state.counters["grep_cpu_s"] = grep.cpu;
        state.counters["cpu_report_per_grep"] = grep.cpu > 0 ? reportCpu / grep.cpu : 0;
        SetSpeedtallyReportHooks(SpeedtallyReportHooks{});
        Speedtally() = SpeedtallySelectionSets{};
        app.ClearAnalysisTables();
    }
}

// Steps of a live run that waits for its file to grow, each followed by the messages it left: the
// best time per step of several rounds, in microseconds, by the clock and by processor time.
struct IdleStepTimes {
    double clockUs = 0, cpuUs = 0;
};
IdleStepTimes IdleStepMicroseconds(CVozevevaApp& app) {
    constexpr int kSteps = 20000, kRounds = 15;
    const auto steps = [&app] {
        for (int i = 0; i < kSteps; ++i) {
            app.RunStep();
            qnui::PumpMessages();
        }
    };
    return IdleStepTimes{benchrun::BestSeconds(kRounds, steps) * 1e6 / kSteps,
                         benchrun::BestCpuSeconds(kRounds, steps) * 1e6 / kSteps};
}

// Follows a live file until the run waits for more; false when it does not come to wait.
bool FollowUntilWaiting(CVozevevaApp& app) {
    for (int i = 0; i < 100000 && app.State() != kStateLiveWait; ++i) app.RunStep();
    return app.State() == kStateLiveWait;
}

// The idle step headless: the run display of a scheduled run, no window. False when the run did
// not come to wait.
bool MeasureHeadlessIdleStep(const std::string& file, const std::vector<SettingChange>& changes, IdleStepTimes* out) {
    CFrameApplication* frame = benchwin::StartProgramWindows();
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    PrepareSession(app, display, changes);
    const bool waiting =
        frame && app.ProcessChosenFiles(file, kKindLiveCounters) == kCollectAccepted && FollowUntilWaiting(app);
    if (waiting) *out = IdleStepMicroseconds(app);
    app.ClearAnalysisTables();
    benchwin::StopProgramWindows(frame);
    return waiting;
}

// The idle step with the Live Stats window open, the file chosen through its Browse button. An
// error text when the window did not open or the run did not come to wait.
const char* MeasureWindowIdleStep(const std::string& file, const std::vector<SettingChange>& changes,
                                  IdleStepTimes* out) {
    CFrameApplication* frame = benchwin::StartProgramWindows();
    CVozevevaApp app;
    CWindowRunDisplay display;
    PrepareSession(app, display, changes);
    InstallFileDialogHooks();
    InstallLiveStatsWindow();
    qnui::SetDialogHook([&file](const std::string& kind, const std::string&, std::string* answer) {
        if (kind != "open-file") return false;
        *answer = file;
        return true;
    });
    CReportWindows::OpenLiveStatsWindow();
    CLiveStatsWindow* window = GetLiveStatsWindow();
    const char* error = nullptr;
    if (!frame || !window) {
        error = "the Live Stats window did not open";
    } else {
        qnui::PumpMessages();
        window->GetForm()->DoCommand(7070);
        if (FollowUntilWaiting(app)) {
            qnui::PumpMessages();
            *out = IdleStepMicroseconds(app);
        } else {
            error = "the live run did not come to wait";
        }
    }
    qnui::SetDialogHook(nullptr);
    if (window) window->Dispose();
    app.ClearAnalysisTables();
    benchwin::StopProgramWindows(frame);
    return error;
}

void BM_LiveStatsIdleStep(benchmark::State& state) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_live_idle_bench");
    const std::string file = WriteStatistics(state, home, "live.log", 20000, 500);
    if (file.empty()) return;
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    // The two are measured by turns, a few times, and each keeps its best: on a shared machine
    // the load changes from one moment to the next, and two figures taken once each, one after the
    // other, compare the moments more than the steps.
    constexpr int kTurns = 4;
    for (auto _ : state) {
        IdleStepTimes headless{1e300, 1e300}, windowed{1e300, 1e300};
        const char* error = nullptr;
        for (int turn = 0; turn < kTurns; ++turn) {
            // Each goes first as often as the other.
            IdleStepTimes h, w;
            if (turn % 2 == 1) error = MeasureWindowIdleStep(file, changes, &w);
            if (!error && !MeasureHeadlessIdleStep(file, changes, &h)) error = "the headless live run did not come to wait";
            if (!error && turn % 2 == 0) error = MeasureWindowIdleStep(file, changes, &w);
            if (error) break;
            headless = IdleStepTimes{std::min(headless.clockUs, h.clockUs), std::min(headless.cpuUs, h.cpuUs)};
            windowed = IdleStepTimes{std::min(windowed.clockUs, w.clockUs), std::min(windowed.cpuUs, w.cpuUs)};
        }
        if (error) {
            state.SkipWithError(error);
            break;
        }
        state.counters["headless_us"] = headless.clockUs;
        state.counters["window_us"] = windowed.clockUs;
        state.counters["window_per_headless"] = headless.clockUs > 0 ? windowed.clockUs / headless.clockUs : 0;
        state.counters["headless_cpu_us"] = headless.cpuUs;
        state.counters["window_cpu_us"] = windowed.cpuUs;
        state.counters["cpu_window_per_headless"] = headless.cpuUs > 0 ? windowed.cpuUs / headless.cpuUs : 0;
    }
}

BENCHMARK(BM_SpeedtallyOneUserReportMillionLineLog)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LiveStatsIdleStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
