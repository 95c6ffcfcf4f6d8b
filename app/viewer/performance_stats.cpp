// Performance statistics: one pass over the samples of the chosen files, each sample's counters
// folded into the overall and hourly maxima, minima and sums, then averages and empty minima.
#include "viewer/performance_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/table_lookups.h"
#include "data/data_set.h"
#include "data/report_controller.h"
#include "output/chart.h"

namespace {

constexpr double kNoMinimum = 1e30;

// Two neighbouring counters of a sample, folded together.
typedef double CounterPair __attribute__((vector_size(16)));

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

namespace {

// Four neighbouring counters of a sample; the last two counters go as a pair.
typedef double CounterQuad __attribute__((vector_size(32)));
constexpr int kCounterQuads = kPerfCounterCount / 4;
static_assert(kPerfCounterCount == 4 * kCounterQuads + 2);

// Every counter's highest and lowest value and sum over the samples with a valid hour, and their
// number. Each lane is folded in sample order whatever the width of the vectors, so the results
// are the same with or without wide registers.
struct OverallFold {
    CounterQuad high[kCounterQuads], low[kCounterQuads], sum[kCounterQuads];
    CounterPair highPair, lowPair, sumPair;
    int64_t count = 0;

    OverallFold() {
        for (int q = 0; q < kCounterQuads; ++q) {
            high[q] = CounterQuad{0, 0, 0, 0};
            low[q] = CounterQuad{kNoMinimum, kNoMinimum, kNoMinimum, kNoMinimum};
            sum[q] = CounterQuad{0, 0, 0, 0};
        }
        highPair = CounterPair{0, 0};
        lowPair = CounterPair{kNoMinimum, kNoMinimum};
        sumPair = CounterPair{0, 0};
    }
    double High(int k) const { return k < 4 * kCounterQuads ? high[k / 4][k % 4] : highPair[k % 2]; }
    double Low(int k) const { return k < 4 * kCounterQuads ? low[k / 4][k % 4] : lowPair[k % 2]; }
    double Sum(int k) const { return k < 4 * kCounterQuads ? sum[k / 4][k % 4] : sumPair[k % 2]; }
};

// Made for wide registers as well as plain ones, the one the processor runs chosen when the
// program is loaded.
__attribute__((target_clones("avx2", "default"))) void FoldSamples(const PerfSample* samples, size_t n,
                                                                   OverallFold* f) {
    // The running values stay in registers for the whole list.
    CounterQuad high[kCounterQuads], low[kCounterQuads], sum[kCounterQuads];
    for (int q = 0; q < kCounterQuads; ++q) {
        high[q] = f->high[q];
        low[q] = f->low[q];
        sum[q] = f->sum[q];
    }
    CounterPair highPair = f->highPair, lowPair = f->lowPair, sumPair = f->sumPair;
    int64_t count = f->count;
    for (size_t i = 0; i < n; ++i) {
        const PerfSample& sample = samples[i];
        // A sample without a valid hour counts nowhere, as in the hourly computation.
        if (sample.hour < 0 || sample.hour > 23) continue;
        ++count;
        for (int q = 0; q < kCounterQuads; ++q) {
            CounterQuad v;
            std::memcpy(&v, &sample.counters[4 * q], sizeof v);
            high[q] = v > high[q] ? v : high[q];
            low[q] = v < low[q] ? v : low[q];
            sum[q] += v;
        }
        CounterPair v;
        std::memcpy(&v, &sample.counters[4 * kCounterQuads], sizeof v);
        highPair = v > highPair ? v : highPair;
        lowPair = v < lowPair ? v : lowPair;
        sumPair += v;
    }
    for (int q = 0; q < kCounterQuads; ++q) {
        f->high[q] = high[q];
        f->low[q] = low[q];
        f->sum[q] = sum[q];
    }
    f->highPair = highPair;
    f->lowPair = lowPair;
    f->sumPair = sumPair;
    f->count = count;
}

}  // namespace

PerformanceOverallValues ComputeOverallPerformanceValues(int32_t fileIndex) {
    // Every counter's lowest value and sum are folded, whether kept or not: four counters at a
    // time without branches, each lane in the same order as the whole computation (equal sums,
    // the same comparisons, so the same results for every value a log can give).
    OverallFold fold;
    auto take = [&](const std::vector<PerfSample>& samples) {
        FoldSamples(samples.data(), samples.size(), &fold);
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
        const double highest = fold.High(k), lowest = fold.Low(k), total = fold.Sum(k);
        out.max[k] = highest;
        if ((flags & kPerfKeepsMinimum) && lowest != kNoMinimum) out.min[k] = lowest;
        if ((flags & kPerfAveraged) && fold.count > 0) out.average[k] = total / static_cast<double>(fold.count);
        PerformanceCounterMaxima[k] = highest;
    }
    return out;
}

namespace {

// A value shown as a whole number: truncated toward zero, kept within 64 bits.
std::string WholeText(double v) {
    if (!(v == v)) return "0";
    if (v >= 9.2e18) return "9200000000000000000";
    if (v <= -9.2e18) return "-9200000000000000000";
    return std::to_string(static_cast<long long>(std::trunc(v)));
}

}  // namespace

PerformanceShownValues ShownPerformanceValues(int32_t fileIndex) {
    PerformanceShownValues shown;
    const PerformanceOverallValues s = ComputeOverallPerformanceValues(fileIndex);
    // The server's version and build: one file's own; for every file, those of the last file whose
    // Performance records carry them (the server as it is now). Without any, the zeros read "0.0"
    // and "0" rather than leaving the boxes empty.
    const FileAnalysis* carrier = CReportController::ServerVersionCarrier(LiveDataSet(), fileIndex);
    char version[64];
    std::snprintf(version, sizeof version, "%.1lf", static_cast<double>(carrier ? carrier->PerfValue1 : 0));
    shown.version = version;
    shown.build = std::to_string(carrier ? carrier->PerfValue2 : 0);
    for (int k = 0; k < kPerfCounterCount; ++k) {
        const int32_t flags = PerformanceCounterFlags(k);
        double low = (flags & kPerfKeepsMinimum) ? s.min[k] : (flags & kPerfAveraged) ? s.average[k] : 0;
        double high = s.max[k];
        // Memory and address space recorded in bytes are shown in megabytes; a server that records
        // them in larger units (below a megabyte's worth of bytes) is shown as it records them.
        if ((k == 9 || k == 10) && high >= 1048576) {
            low /= 1048576;
            high /= 1048576;
        }
        shown.low[k] = WholeText(low);
        shown.high[k] = WholeText(high);
    }
    return shown;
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
