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
    double counters[kPerfCounterCount];  // the counters from id 2102 to id 2030, in list order
};
static_assert(sizeof(PerfSample) == 120);

// File index to the file's samples.
using PerfSampleMap = std::map<int32_t, std::vector<PerfSample>>;

// The run's samples.
inline PerfSampleMap& PerfSamples() {
    static PerfSampleMap samples;
    return samples;
}
