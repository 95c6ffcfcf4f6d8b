// Helpers of the benchmarks that run an analysis session in the process and time its windows:
// the settings a run starts with, the session run over a folder, and the fastest and the slowest
// of a few timed steps.
#pragma once
#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_run.h"
#include "core/run_display.h"
#include "core/start_options.h"
#include "core/vozeveva_app.h"
#include "data/analysis_session.h"

namespace benchrun {

// "Name=value" switches as the setting changes a session starts with; a text that is no
// setting is left out.
template <typename Switches>
std::vector<SettingChange> ParseSwitches(const Switches& switches) {
    std::vector<SettingChange> changes;
    for (const char* s : switches) {
        SettingChange c;
        std::string error;
        if (ParseSettingAssignment(s, &c, &error)) changes.push_back(c);
    }
    return changes;
}
inline std::vector<SettingChange> ParseSwitches(std::initializer_list<const char*> switches) {
    return ParseSwitches<std::initializer_list<const char*>>(switches);
}

// The analysis session a window bench starts from: the program object and its headless display,
// prepared with `changes` and run over `logs`. When the run does not end, the bench is skipped
// and `ran` is false; both objects live as long as this one.
struct FolderSession {
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    bool ran = false;
    FolderSession(benchmark::State& state, const std::vector<SettingChange>& changes, const std::string& logs) {
        PrepareSession(app, display, changes);
        ran = RunFolderSession(app, logs);
        if (!ran) state.SkipWithError("the run did not end");
    }
};

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The fastest (or with `slowest` the slowest) of `runs` runs of `step`, in seconds: by the clock,
// or with `cpu` by this thread's processor time (on a loaded machine the clock also counts the
// turns other programs had).
template <typename Step>
double TimedRuns(int runs, Step step, bool slowest, bool cpu) {
    double kept = slowest ? 0 : 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpu ? ThreadCpuSeconds() : 0;
        step();
        const double took = cpu ? ThreadCpuSeconds() - cpuStart : Seconds(start);
        kept = slowest ? std::max(kept, took) : std::min(kept, took);
    }
    return kept;
}
template <typename Step>
double BestSeconds(int runs, Step step) {
    return TimedRuns(runs, step, false, false);
}
template <typename Step>
double BestCpuSeconds(int runs, Step step) {
    return TimedRuns(runs, step, false, true);
}
// The slowest of a few timed steps, in milliseconds.
template <typename Step>
double WorstMs(int runs, Step step) {
    return TimedRuns(runs, step, true, false) * 1000;
}

}  // namespace benchrun
