// Helpers of the benchmarks that run an analysis session in the process and time its windows:
// the settings a run starts with and the slowest of a few timed steps.
#pragma once
#include <algorithm>
#include <chrono>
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
