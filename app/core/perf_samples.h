// The performance samples of the statistics files: one record per counted "Performance" line
// (hour, minute, weekday, month and the 14 server counters), kept per analysed file in file order.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

constexpr int kPerfCounterCount = 14;

struct PerfSample {
    int16_t hour;     // 0 to 23
    int16_t minute;
    int16_t weekday;  // 1 = Sunday
    int16_t month;    // 1 to 12
    // The 14 counters in the order of the Performance window's counter table: 2102, 2106, 2005, 2012,
    // 2022, 1400, 2111, 9002, 9006, 2301, 2302, 2011, 2021, 2030.
    double counters[kPerfCounterCount];
};
static_assert(sizeof(PerfSample) == 120);

// File index to the file's samples.
using PerfSampleMap = std::map<int32_t, std::vector<PerfSample>>;

// The run's samples.
inline PerfSampleMap& PerfSamples() {
    static PerfSampleMap samples;
    return samples;
}
