// The Settings window: opening it (form 1001, its controls filled, eight statistics filter
// entries made) on the headless screen, and OK against the commit `--set` runs for the same
// record. The preferences live in the settings folder of a private home, as in the program.
// The commit is timed twice: in OK's own place (the window just opened and drawn, as OK finds
// things), which gives the OK-per-commit ratio, and right after another save of the same bytes
// (warm caches: a user never presses OK straight after an identical save).
// Two more commits tell what makes the second slower: one with the window still open but right
// after another save, and one with the window closed after the thread slept 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "bench_run.h"
#include "program_windows_bench.h"
#include "core/preferences.h"
#include "core/start_options.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "platform/os/folders.h"
#include "platform/os/pixel_pool.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "viewer/settings_window.h"
#include "windows/application.h"
#include "windows/form.h"

namespace {

using benchrun::Seconds;

// This thread's processor time in seconds: on a loaded machine the wall clock also counts the
// time other processes hold the cores.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Eight statistics filters, one of each kind, filtering on.
void FillEightFilters(Preferences& p) {
    p.SetInt(pref::EnableFiltering, 1);
    p.SetShort(pref::FilterCount, 8);
    for (int i = 0; i < 8; ++i) {
        p.SetInt(pref::FilterCriteria + 4 * static_cast<size_t>(i), i);
        p.SetText(pref::FilterPatterns + 256 * static_cast<size_t>(i), "user" + std::to_string(i));
        p.SetShort(pref::FilterModes + 2 * static_cast<size_t>(i), 1);
    }
    // No scheduled task: OK then never reaches a crontab.
    p.SetInt(pref::TaskScheduler, 0);
    p.SetByte(pref::TaskExists, 0);
}

void SettingsWindow(benchmark::State& state) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_settings_window_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("QN_CRONTAB_FILE", (home.Root() + "/crontab").c_str(), 1);
    benchwin::StartWindowSystem();
    // The module's resources and the localisation file made in the private settings folder,
    // which keeps the preferences.
    if (StartResources() != kNoErr || !GetPreferencesStore()) {
        state.SkipWithError("the resources did not start");
        return;
    }
    InstallModuleResourceHooks();
    InstallSettingsWindow();
    CFrameApplication* frame = benchwin::StartFrame();
    if (!frame) {
        state.SkipWithError("the application did not start");
        return;
    }

    Preferences& prefs = GetPreferences();
    FillEightFilters(prefs);
    const Preferences given = prefs;
    double bestOpen = 1e9, worstOpen = 0, bestPaint = 1e9, bestCommit = 1e9, bestOk = 1e9, worstOk = 0;
    double worstCommit = 0, bestOpenCpu = 1e9, bestOkCpu = 1e9, bestCommitCpu = 1e9;
    double bestOpenCommit = 1e9, bestOpenCommitCpu = 1e9, bestOpenWarmCommitCpu = 1e9, bestIdleCommitCpu = 1e9;
    for (auto _ : state) {
        // The same record for each opening, OK and commit.
        prefs = given;
        const double cpu = ThreadSeconds();
        auto start = std::chrono::steady_clock::now();
        CReportWindows::OpenSettingsWindow(0);
        const double open = Seconds(start);
        bestOpenCpu = std::min(bestOpenCpu, ThreadSeconds() - cpu);
        CSettingsWindow* window = TheSettingsWindow();
        if (!window) {
            state.SkipWithError("the Settings window did not open");
            break;
        }
        start = std::chrono::steady_clock::now();
        qnui::PumpMessages();
        const double paint = Seconds(start);

        double cpuStart = ThreadSeconds();
        start = std::chrono::steady_clock::now();
        window->GetForm()->DoCommand(7008);  // OK
        const double ok = Seconds(start);
        bestOkCpu = std::min(bestOkCpu, ThreadSeconds() - cpuStart);
        window->Dispose();
        qnui::PumpMessages();

        prefs = given;
        cpuStart = ThreadSeconds();
        start = std::chrono::steady_clock::now();
        CommitSettingChanges(prefs);
        const double commit = Seconds(start);
        bestCommitCpu = std::min(bestCommitCpu, ThreadSeconds() - cpuStart);

        // The same commit where OK runs it: the window opened and drawn, then closed unsaved.
        prefs = given;
        CReportWindows::OpenSettingsWindow(0);
        qnui::PumpMessages();
        cpuStart = ThreadSeconds();
        start = std::chrono::steady_clock::now();
        CommitSettingChanges(prefs);
        bestOpenCommit = std::min(bestOpenCommit, Seconds(start));
        bestOpenCommitCpu = std::min(bestOpenCommitCpu, ThreadSeconds() - cpuStart);
        // The window still open, the commit right after another save.
        prefs = given;
        cpuStart = ThreadSeconds();
        CommitSettingChanges(prefs);
        bestOpenWarmCommitCpu = std::min(bestOpenWarmCommitCpu, ThreadSeconds() - cpuStart);
        if (CSettingsWindow* again = TheSettingsWindow()) again->Dispose();
        qnui::PumpMessages();
        // The window closed, the commit after a pause of the thread.
        prefs = given;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cpuStart = ThreadSeconds();
        CommitSettingChanges(prefs);
        bestIdleCommitCpu = std::min(bestIdleCommitCpu, ThreadSeconds() - cpuStart);

        bestOpen = std::min(bestOpen, open);
        worstOpen = std::max(worstOpen, open);
        bestPaint = std::min(bestPaint, paint);
        bestOk = std::min(bestOk, ok);
        worstOk = std::max(worstOk, ok);
        bestCommit = std::min(bestCommit, commit);
        worstCommit = std::max(worstCommit, commit);
    }
    state.counters["open_ms_best"] = bestOpen * 1000;
    state.counters["open_ms_worst"] = worstOpen * 1000;
    state.counters["open_cpu_ms_best"] = bestOpenCpu * 1000;
    state.counters["open_plus_paint_ms_best"] = (bestOpen + bestPaint) * 1000;
    state.counters["ok_ms_best"] = bestOk * 1000;
    state.counters["ok_ms_worst"] = worstOk * 1000;
    state.counters["commit_ms_best"] = bestCommit * 1000;
    state.counters["commit_ms_worst"] = worstCommit * 1000;
    // OK against the commit run in OK's place (the window open and drawn), the two alike but for
    // what OK adds. Saving waits for the disk: on a busy machine the clock ratio swings widely,
    // the processor time ratio much less.
    state.counters["ok_cpu_ms_best"] = bestOkCpu * 1000;
    state.counters["open_commit_ms_best"] = bestOpenCommit * 1000;
    state.counters["open_commit_cpu_ms_best"] = bestOpenCommitCpu * 1000;
    state.counters["ok_per_commit"] = bestOk / bestOpenCommit;
    state.counters["ok_per_commit_cpu"] = bestOkCpu / bestOpenCommitCpu;
    // OK against the commit right after another save of the same record (warm caches).
    state.counters["commit_cpu_ms_best"] = bestCommitCpu * 1000;
    state.counters["ok_per_warm_commit"] = bestOk / bestCommit;
    state.counters["ok_per_warm_commit_cpu"] = bestOkCpu / bestCommitCpu;
    // The same commit with the window open right after a save, and with it closed after a pause:
    // the window's presence costs nothing; what the commit pays in OK's place is the processor's
    // caches gone cold since the last save, as after any pause.
    state.counters["open_warm_commit_cpu_ms_best"] = bestOpenWarmCommitCpu * 1000;
    state.counters["idle_commit_cpu_ms_best"] = bestIdleCommitCpu * 1000;
    state.counters["ok_per_idle_commit_cpu"] = bestOkCpu / bestIdleCommitCpu;
    state.counters["filters_stored"] = GetPreferences().GetShort(pref::FilterCount);
    // The window pixel memory: what stays mapped and how much of it was reused.
    const qnos::PixelPoolFigures pool = qnos::GetPixelPoolFigures();
    state.counters["pixel_pool_mapped_mb"] = static_cast<double>(pool.mapped) / (1 << 20);
    state.counters["pixel_blocks_taken"] = static_cast<double>(pool.taken);
    state.counters["pixel_blocks_reused"] = static_cast<double>(pool.reused);
    frame->Dispose();
    StopResources();
    ShutdownWindowSystem();
    unsetenv("QN_CRONTAB_FILE");
}

}  // namespace

BENCHMARK(SettingsWindow)->Iterations(20)->Unit(benchmark::kMillisecond);
