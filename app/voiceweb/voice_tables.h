// The voice report tables and charts: calls per port, the hourly counts of the ports, the calls
// of each user, the users' DNs, the hourly and in/out charts as PNG handles, the texts of the two
// file choosers, and the voice view state kept in the first file of the resource chain.
// A file of -1 selects every file, a port of -1 every port; port direction 1 inbound, 2 outbound;
// call direction 0 inbound, 1 outbound.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/report_controller.h"
#include "runtime/memhandle.h"

class CChart;
class CResourceFile;

// "All Ports\t%d\r" and one "%d\t%d\r" per port in ascending port order.
TextTable BuildVoicePortTable(int32_t file, int32_t port, int32_t direction);
std::array<int32_t, 24> SumVoicePortHours(int32_t file, int32_t port, int32_t direction);
// Both of the above from one walk over the ports: the table, and the hourly counts into *hours.
TextTable BuildVoicePortTableAndHours(int32_t file, int32_t port, int32_t direction, std::array<int32_t, 24>* hours);
// One row per call, its duration as hours, minutes and seconds ("00:03:21"): inbound user id,
// reason, first party, second party, duration; outbound the same with the call's style ("Extended"
// or "Transferred") after the user id. Each row ends with a tab before its "\r".
TextTable BuildVoiceCallTable(int32_t direction, int32_t file);
// "%s\t%s\t%s\r": user id, name and DN, one row per user (the record of the last file it is in).
TextTable BuildVoiceUserDnTable(int32_t file);
// The hourly text of the port pane: "%.2d:%.2d\t%d\t%.02f%c\r" for the hours 00:01 to 23:24.
TextTable BuildVoicePortHourlyTable(int32_t file, int32_t port, int32_t direction);

// Chart options of the voice windows.
struct VoiceChartOptions {
    int32_t yScaleKind = 0;
    int32_t xAxisKind = 4;
    int32_t legend = 0;
};
MemHandle ShowVoiceHourlyChart(int32_t width, int32_t height, const std::string& title,
                               const std::array<int32_t, 24>& counts, const VoiceChartOptions& options);
MemHandle ShowVoicePortChart(int32_t width, int32_t height, int32_t file, int32_t port, int32_t direction,
                             const std::string& title, const VoiceChartOptions& options);
MemHandle ShowVoiceInOutChart(int32_t width, int32_t height, const std::vector<std::string>& labels,
                              const std::vector<int32_t>& inbound, const std::vector<int32_t>& outbound,
                              const std::string& title, const VoiceChartOptions& options, uint32_t inboundColour,
                              uint32_t outboundColour);
// The same two charts drawn on a caller's chart, which keeps its image afterwards (a picture box
// takes its pixels with the PNG instead of decoding the bytes just encoded).
MemHandle DrawVoiceHourlyChartOn(CChart& chart, int32_t width, int32_t height, const std::string& title,
                                 const std::array<int32_t, 24>& counts, const VoiceChartOptions& options);
MemHandle DrawVoiceInOutChartOn(CChart& chart, int32_t width, int32_t height, const std::vector<std::string>& labels,
                                const std::vector<int32_t>& inbound, const std::vector<int32_t>& outbound,
                                const std::string& title, const VoiceChartOptions& options, uint32_t inboundColour,
                                uint32_t outboundColour);

// The file choosers. Over more than one voice file the choice list "All Files=0;" and "name=i+1;"
// per file is shown; over one the file's name is shown instead; over none nothing changes.
struct VoiceFileChoice {
    bool changes = false;       // false: the boxes stay as they are
    bool showList = false;      // the choice list (4444) shown and enabled, else the name box (3333)
    std::string listText;
    int32_t selected = 0;       // the chosen item of the list
    std::string fileName;       // the name box's text
    std::string currentFile;    // the current file name afterwards
};
// The Voice Stats Report window's chooser: the current file becomes "All Files" or the one file.
VoiceFileChoice FillVoiceStatsFileChooser();
// A detail window's chooser: the item of the current file (0 "All Files"); the current file stays.
VoiceFileChoice FillVoiceFileChooser(const std::string& currentFile);

// The voice view state {resource id, legend option}, stored as 'QNvl' id 0 (8 bytes).
struct VoiceViewState {
    int32_t resourceId = 0;
    int32_t legend = 0;
};
VoiceViewState& GetVoiceViewState();
// In `store`, or the first file of the resource chain when null; false when there is none or a
// step failed.
bool SaveVoiceViewState(CResourceFile* store = nullptr);
// True when 'QNvl' 0 was found and read; else the state is unchanged.
bool LoadVoiceViewState(CResourceFile* store = nullptr);
