// Helpers of the benchmarks that run an analysis session in the process and time its windows:
// the settings a run starts with, and the fastest and the slowest of a few timed steps.
#pragma once
#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench_run.h"
#include "core/start_options.h"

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

// The fastest of `runs` runs of `step`, in seconds: by the clock, and by this thread's processor
// time (on a loaded machine the clock also counts the turns other programs had).
template <typename Step>
double BestSeconds(int runs, Step step) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        best = std::min(best, Seconds(start));
    }
    return best;
}
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
template <typename Step>
double BestCpuSeconds(int runs, Step step) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadCpuSeconds();
        step();
        best = std::min(best, ThreadCpuSeconds() - start);
    }
    return best;
}

// The slowest of a few timed steps, in milliseconds.
template <typename Step>
double WorstMs(int runs, Step step) {
    double worst = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        worst = std::max(worst, Seconds(start) * 1000);
    }
    return worst;
}

}  // namespace benchrun
