// The tables behind the Activity Detail and Statistics Control windows: the statistics-log events
// by number and activity code, who caused one event in one file (or in every file) and at which
// hours, read back from the log at the offsets the analysis recorded, and an event's own log
// lines, read once per analysis and kept.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "data/data_set.h"
#include "data/report_controller.h"

// Events 1 ("Login") to 41 ("PublicChat"); the activity code of event n is 14299 + n, also the id
// of its icon.
constexpr int32_t kFirstActivityCode = 14300;
constexpr int32_t kLastActivityCode = 14340;
constexpr int32_t kEventCount = 41;

// The event number of an activity code (0 when the code names no event).
int32_t EventNumberOfCode(int32_t code);
// The activity code of an event number (0 outside 1 to 41).
int32_t ActivityCodeOfEvent(int32_t number);
// The event number of an event name (0 when none).
int32_t EventNumberOfName(const std::string& name);
// The title of an event number ("StatsFormat" for 0) and its key name ("Performance" for 0); ""
// outside 0 to 41.
std::string EventTitleOf(int32_t number);
std::string EventKeyOf(int32_t number);
// The base kind of an event's line table (its column layout), -9999 when the name has none.
int32_t DetailKindOf(const std::string& name);

// The log file of an analysed file for reading lines back: null when it cannot be opened or is
// shorter than it was when the run read it (its recorded offsets no longer hold the lines).
std::unique_ptr<ReportLogFile> OpenDetailLog(const AnalysisDataSet& ds, int32_t fileIndex);

// Who caused one event in one file: rows "key\tvalue\r" sorted as whole texts (value "%.2f MB" for
// the transfer events, a count for the others) and the events per hour of day. `opened` is false
// when the file's log could not be read (then nothing else is set).
struct EventDetailTable {
    bool opened = false;
    std::string rows;
    std::array<int32_t, 24> hours{};
};
EventDetailTable BuildFileEventDetail(const AnalysisDataSet& ds, int32_t fileIndex, int32_t eventNumber);

// Every file's rows of one event, files in index order, each row led by its file's name, and the
// events per hour of day of all of them. Files whose log is gone add nothing; `opened` is false
// when no file's log could be read.
EventDetailTable BuildAllFilesEventDetail(const AnalysisDataSet& ds, int32_t eventNumber);

// The event's table of a file by name, or of "All Files".
EventDetailTable BuildEventDetail(const AnalysisDataSet& ds, const std::string& fileName, int32_t eventNumber);

// The hourly table of an event's hours: per hour "HH:HH\tcount\tpercent%\r", the percent of their
// sum with two decimals (0.00 when there are none).
std::string EventHourlyRows(const std::array<int32_t, 24>& hours);

// The log lines of one event (by name) in one file, in file order, each ended by "\r"; kept per
// (file, event) for the rest of the analysis. Null when the log cannot be read (nothing is kept).
TextTable EventLinesOfFile(const AnalysisDataSet& ds, int32_t fileIndex, const std::string& eventName);

// The lines a container's activity window keeps under (file, container name), if any.
TextTable CachedContainerLines(const AnalysisDataSet& ds, int32_t fileIndex, const std::string& name);

// Stores the name shown by an activity window as the run's current activity name; a name longer
// than the record's 99 bytes is kept cut there and the cut is written to the debug log.
void StoreDetailName(AnalysisState& state, const std::string& name);
