// The statistics of the server performance counters over one analysed file or all of them: each
// counter's overall and hourly lowest, average and highest value, and the hourly table that a
// counter's report window shows from them.
#pragma once
#include <cstdint>
#include <string>

#include "core/perf_samples.h"

// The result of the last computation; minima start at 1e30 and end at 0 where no sample gave one.
struct PerformanceStatistics {
    double overallMax[kPerfCounterCount];
    double overallMin[kPerfCounterCount];
    double overallAverage[kPerfCounterCount];
    double hourlyMax[kPerfCounterCount][24];
    double hourlyMin[kPerfCounterCount][24];
    double hourlyAverage[kPerfCounterCount][24];
};
PerformanceStatistics& PerformanceStats();

// Flags of a counter (row k of the counter table): 2 keeps minima, 4 averages.
constexpr int32_t kPerfKeepsMinimum = 2;
constexpr int32_t kPerfAveraged = 4;
int32_t PerformanceCounterFlags(int counter);
// The counter's minimum and maximum value boxes of the Performance window.
int16_t PerformanceMinimumBox(int counter);
int16_t PerformanceMaximumBox(int counter);
// The title name of a counter index (0-13) or of the multi chart (99).
std::string PerformanceCounterTitle(int32_t key);

// Computes the statistics over the samples of one file index, or of every file for -1; the
// second index is not read. The overall maxima also go to the charts' PerformanceCounterMaxima.
void ComputePerformanceStatistics(int32_t fileIndex, int32_t second);

// The overall values alone of one file index, or of every file for -1: what the Performance
// window shows, equal to the overall arrays ComputePerformanceStatistics gives, in one pass that
// skips the hourly arrays. The overall maxima also go to PerformanceCounterMaxima.
struct PerformanceOverallValues {
    double max[kPerfCounterCount];
    double min[kPerfCounterCount];      // 0 for counters that keep no minimum, and where no sample gave one
    double average[kPerfCounterCount];  // 0 for counters that are not averaged, and without samples
};
PerformanceOverallValues ComputeOverallPerformanceValues(int32_t fileIndex);

// What the Performance window shows of one file index, or of every file for -1: each counter's
// low (minimum or average) and high value as whole numbers, and the server's version and build.
struct PerformanceShownValues {
    std::string low[kPerfCounterCount];
    std::string high[kPerfCounterCount];
    std::string version, build;
};
PerformanceShownValues ShownPerformanceValues(int32_t fileIndex);

// One row per hour of a counter from the statistics of `fileIndex` (computed here).
std::string BuildPerformanceHourlyTable(int32_t fileIndex, int32_t counter);
