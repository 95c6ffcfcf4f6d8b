// The live counters reader: follows a Format 8 file that the server is still writing, counting
// its records straight into the run-wide counters, and refreshes the Live Stats window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/input_file.h"
#include "runtime/time/dates.h"

class CVozevevaApp;

// Bytes per call: a call that used them all leaves the run reading, so that the next idle step
// reads on; only the end of the file starts the wait.
constexpr int64_t kLiveBytesPerStep = 32768;
constexpr int kLiveFrameCount = 15;
// The activity animation's pictures, in order.
extern const int kLiveFrames[kLiveFrameCount];

struct LiveData {
    // The latest Performance record's values, ids 2, 3, 2102 to 2030.
    double LiveCounters[16] = {};
    // Records per action (RunActionTable index).
    std::map<int32_t, int32_t> LiveActionCounts;
    uint32_t LiveStartSeconds = 0;  // since 1904, local
    DateRecord LiveStartDate{};
    uint8_t LiveSummaryShown = 0;   // set by the Live Stats window
    int LiveFrameIndex = 0;         // 0 to 14
    // Where the followed file was left, and which file that was (device and inode): a file
    // replaced under the name (rotated), or one shorter than the position (truncated), is read
    // again from its start.
    int64_t LivePosition = 0;
    uint64_t LiveDevice = 0, LiveInode = 0;
    bool LiveIdentityKnown = false;
    // What the status says of the file ("" while it is read as usual).
    std::string LiveProblem;
};

LiveData& Live();
void ClearLiveData();

// The Live Stats window's table operations (by AnalysisState.LiveView 0 to 4), filled by the
// report tables; an empty one does nothing.
struct LiveTableOps {
    void (*updateFields)(CVozevevaApp& app) = nullptr;
    void (*fillEventCounts)(CVozevevaApp& app) = nullptr;
    void (*buildHourlyTable)(CVozevevaApp& app, int group) = nullptr;
    void (*drawChart)(CVozevevaApp& app, int group) = nullptr;
    void (*showServerCounters)(CVozevevaApp& app) = nullptr;
};
void SetLiveTableOps(const LiveTableOps& ops);

// One call of the reader: always 1 (the file is followed, never finished); the state is 6 after
// a call that reached the end of the file (or found it gone or unreadable), 2 after one that
// used its whole budget.
int ReadLiveCounters(CVozevevaApp& app, InputFile& file);
// One line; true when it was counted (a line that is neither a record nor a header is counted as
// skipped).
bool HandleLiveLine(CVozevevaApp& app, InputFile& file, char* line, size_t length);
// The summary texts of the window (boxes 1022, 1018, 1010, 1028) at the local time `now`.
void ShowLiveSummary(CVozevevaApp& app, uint32_t now);
// "%d Hour :%d Min :%d Sec" of the time between two moments, taken as a time of day.
std::string LiveElapsedText(uint32_t start, uint32_t now);
// The local time now, in seconds since 1904.
uint32_t LocalSecondsNow();
