// Performance statistics: one pass over the samples of the chosen files, each sample's counters
// folded into the overall and hourly maxima, minima and sums, then averages and empty minima.
#include "viewer/performance_stats.h"

#include <algorithm>
#include <cstdio>

#include "core/code_tables.h"
#include "core/table_lookups.h"
#include "output/chart.h"

namespace {

constexpr double kNoMinimum = 1e30;

// Sums and counts of the averaged counters, kept between the pass and the division.
struct Sums {
    double overall[kPerfCounterCount];
    int64_t overallCount[kPerfCounterCount];
    double hourly[kPerfCounterCount][24];
    int64_t hourlyCount[kPerfCounterCount][24];
};

}  // namespace

PerformanceStatistics& PerformanceStats() {
    static PerformanceStatistics stats{};
    return stats;
}

int32_t PerformanceCounterFlags(int counter) {
    return counter >= 0 && counter < kPerfCounterCount ? PerformanceTable[counter].display2 : 0;
}

int16_t PerformanceMinimumBox(int counter) {
    return counter >= 0 && counter < kPerfCounterCount ? static_cast<int16_t>(PerformanceTable[counter].control1) : 0;
}

int16_t PerformanceMaximumBox(int counter) {
    return counter >= 0 && counter < kPerfCounterCount ? static_cast<int16_t>(PerformanceTable[counter].control2) : 0;
}

std::string PerformanceCounterTitle(int32_t key) {
    const char* name = FindPerformanceCounterName(key, PerformanceCounterNames);
    return name ? name : std::string();
}

void ComputePerformanceStatistics(int32_t fileIndex, int32_t) {
    PerformanceStatistics& s = PerformanceStats();
    s = PerformanceStatistics{};
    static Sums sums;
    sums = Sums{};
    for (int k = 0; k < kPerfCounterCount; ++k) {
        s.overallMin[k] = kNoMinimum;
        for (int h = 0; h < 24; ++h) s.hourlyMin[k][h] = kNoMinimum;
    }
    bool keepsMin[kPerfCounterCount], averaged[kPerfCounterCount];
    for (int k = 0; k < kPerfCounterCount; ++k) {
        keepsMin[k] = (PerformanceCounterFlags(k) & kPerfKeepsMinimum) != 0;
        averaged[k] = (PerformanceCounterFlags(k) & kPerfAveraged) != 0;
    }
    auto take = [&](const std::vector<PerfSample>& samples) {
        for (const PerfSample& sample : samples) {
            const int h = sample.hour;
            // A sample without a valid hour has no place in the hourly arrays, nor in the totals.
            if (h < 0 || h > 23) continue;
            for (int k = 0; k < kPerfCounterCount; ++k) {
                const double v = sample.counters[k];
                if (v > s.overallMax[k]) s.overallMax[k] = v;
                if (v > s.hourlyMax[k][h]) s.hourlyMax[k][h] = v;
                if (keepsMin[k]) {
                    if (v < s.overallMin[k]) s.overallMin[k] = v;
                    if (v < s.hourlyMin[k][h]) s.hourlyMin[k][h] = v;
                }
                if (averaged[k]) {
                    sums.overall[k] += v;
                    ++sums.overallCount[k];
                    sums.hourly[k][h] += v;
                    ++sums.hourlyCount[k][h];
                }
            }
        }
    };
    const PerfSampleMap& all = PerfSamples();
    if (fileIndex == -1) {
        for (const auto& [index, samples] : all) take(samples);
    } else if (auto it = all.find(fileIndex); it != all.end()) {
        take(it->second);
    }
    for (int k = 0; k < kPerfCounterCount; ++k) {
        if (averaged[k]) {
            if (sums.overallCount[k] > 0) s.overallAverage[k] = sums.overall[k] / static_cast<double>(sums.overallCount[k]);
            for (int h = 0; h < 24; ++h)
                if (sums.hourlyCount[k][h] > 0)
                    s.hourlyAverage[k][h] = sums.hourly[k][h] / static_cast<double>(sums.hourlyCount[k][h]);
        }
        if (keepsMin[k]) {
            if (s.overallMin[k] == kNoMinimum) s.overallMin[k] = 0;
            for (int h = 0; h < 24; ++h)
                if (s.hourlyMin[k][h] == kNoMinimum) s.hourlyMin[k][h] = 0;
        }
        PerformanceCounterMaxima[k] = s.overallMax[k];
    }
}

PerformanceOverallValues ComputeOverallPerformanceValues(int32_t fileIndex) {
    // Every counter's lowest value and sum are folded, whether kept or not: a fixed-length loop
    // without branches per counter, in the same order as the whole computation (equal sums).
    double high[kPerfCounterCount] = {}, low[kPerfCounterCount], sum[kPerfCounterCount] = {};
    for (double& v : low) v = kNoMinimum;
    int64_t count = 0;
    auto take = [&](const std::vector<PerfSample>& samples) {
        for (const PerfSample& sample : samples) {
            // A sample without a valid hour counts nowhere, as in the hourly computation.
            if (sample.hour < 0 || sample.hour > 23) continue;
            ++count;
            for (int k = 0; k < kPerfCounterCount; ++k) {
                const double v = sample.counters[k];
                high[k] = v > high[k] ? v : high[k];
                low[k] = v < low[k] ? v : low[k];
                sum[k] += v;
            }
        }
    };
    const PerfSampleMap& all = PerfSamples();
    if (fileIndex == -1) {
        for (const auto& [index, samples] : all) take(samples);
    } else if (auto it = all.find(fileIndex); it != all.end()) {
        take(it->second);
    }
    PerformanceOverallValues out{};
    for (int k = 0; k < kPerfCounterCount; ++k) {
        const int32_t flags = PerformanceCounterFlags(k);
        out.max[k] = high[k];
        if ((flags & kPerfKeepsMinimum) && low[k] != kNoMinimum) out.min[k] = low[k];
        if ((flags & kPerfAveraged) && count > 0) out.average[k] = sum[k] / static_cast<double>(count);
        PerformanceCounterMaxima[k] = high[k];
    }
    return out;
}

std::string BuildPerformanceHourlyTable(int32_t fileIndex, int32_t counter) {
    std::string out;
    if (counter < 0 || counter >= kPerfCounterCount) return out;
    ComputePerformanceStatistics(fileIndex, -1);
    const PerformanceStatistics& s = PerformanceStats();
    const int32_t flags = PerformanceCounterFlags(counter);
    char row[720];  // room for the widest double "%.0f" gives
    for (int h = 0; h < 24; ++h) {
        int n = 0;
        if (flags & kPerfKeepsMinimum) {
            n = std::snprintf(row, sizeof row, "%.2d:%.2d\t%.0f\t%.0f\r", h, h + 1, s.hourlyMin[counter][h],
                              s.hourlyMax[counter][h]);
        } else if (flags & kPerfAveraged) {
            n = std::snprintf(row, sizeof row, "%.2d:%.2d\t%.02f\t%.02f\r", h, h + 1, s.hourlyAverage[counter][h],
                              s.hourlyMax[counter][h]);
        }
        if (n > 0) out.append(row, static_cast<size_t>(std::min<int>(n, static_cast<int>(sizeof row) - 1)));
    }
    return out;
}
