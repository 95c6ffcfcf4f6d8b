// The tool's forms of the web and voice builders: a chart takes a width and height in place of
// its window and picture box and gives its PNG; the time chart sums a host's counters first; the
// country list counts and shares the host's countries first, as the web windows do.
#include "voiceweb/voiceweb_operations.h"

#include <cstdio>

#include "core/analysis_records.h"
#include "voiceweb/voice_tables.h"
#include "voiceweb/web_charts.h"
#include "voiceweb/web_countries.h"
#include "voiceweb/web_tables.h"

// Offers the web and voice builders as named operations that take plain numbers and texts and give
// a table's text or a chart's PNG bytes. VoiceWebOperations maps each name to its parameter kinds
// and a small function that passes the arguments on by position. Chart results go through
// PngTable, which copies the bytes out of the handle, frees it, and gives no value for a null
// handle. Operations that depend on counted data do the counting first within the same call, so a
// caller need not run them in a set order. The voice charts of the whole run read their hours from
// the shared analysis state.
TextTable PngTable(MemHandle handle) {
    if (!handle) return std::nullopt;
    std::string bytes(GetHandleLength(handle), '\0');
    // The count goes in as the room available and may come back changed, so the string is cut to
    // it afterwards. An empty handle skips the copy and gives an empty string, which differs from
    // the no-value result of a null handle.
    uint32_t count = static_cast<uint32_t>(bytes.size());
    if (count) CopyHandleBytes(handle, bytes.data(), &count);
    bytes.resize(count);
    FreeHandle(&handle);
    return bytes;
}

namespace {

// The argument order here is the order in which the chart operations list their trailing numbers;
// swapping two would compile without complaint, since they share one type.
WebChartOptions Options(int32_t yKind, int32_t xKind, int32_t valueLabels, int32_t first) {
    WebChartOptions o;
    o.yScaleKind = yKind;
    o.xAxisKind = xKind;
    o.valueLabels = valueLabels;
    o.firstIndex = first;
    return o;
}

// The count must come before the shares. Both country operations call this first, so each works on
// figures made for the host it was given.
void CountCountries(int32_t host) {
    CountWebCountriesByHost(host, 1);
    BuildWebCountryShares(host);
}

// Direction 0 reads the inbound hours and other values the outbound ones, for the run as a whole
// and not for one file.
std::array<int32_t, 24> RunHours(int32_t direction) {
    const AnalysisState& a = GetAnalysisState();
    std::array<int32_t, 24> hours{};
    for (size_t h = 0; h < 24; ++h) hours[h] = direction == 0 ? a.InboundByHour[h] : a.OutboundByHour[h];
    return hours;
}

}  // namespace

// The functions index their arguments without checking, so a caller must supply as many as the
// listed kinds. Numbers and texts are both indexed by overall position: a text in third place is
// t[2], and the number after it is n[3], not n[2].
std::map<std::string, VoiceWebOperation> VoiceWebOperations() {
    using T = std::vector<std::string>;
    using N = std::vector<int32_t>;
    std::map<std::string, VoiceWebOperation> ops;
    // Web tables.
    ops["BuildWebHostHitsTable"] = {{"number"}, [](const T&, const N& n) { return BuildWebHostHitsTable(n[0]); }};
    ops["BuildWebHostItemTable"] = {{"number", "number", "number"},
                                    [](const T&, const N& n) { return BuildWebHostItemTable(n[0], n[1], n[2]); }};
    ops["BuildWebEntryExitTable"] = {{"number", "number"},
                                     [](const T&, const N& n) { return BuildWebEntryExitTable(n[0], n[1]); }};
    ops["BuildWebTimeTable"] = {{"number", "number"}, [](const T&, const N& n) { return BuildWebTimeTable(n[0], n[1]); }};
    ops["BuildWebHomeDirTable"] = {{"number"}, [](const T&, const N& n) { return BuildWebHomeDirTable(n[0]); }};
    ops["BuildWebAgentTable"] = {{"number", "number", "number"},
                                 [](const T&, const N& n) { return BuildWebAgentTable(n[0], n[1], n[2]); }};
    // A bare count is returned as a one-cell table, its row ended by a carriage return.
    ops["CountWebAgentEntries"] = {{"number", "number"}, [](const T&, const N& n) -> TextTable {
        return std::to_string(CountWebAgentEntries(n[0], n[1])) + "\r"; }};
    // Gives one row: the hours, then the weekdays, then the months, separated by tabs.
    ops["SumWebTimeCounters"] = {{"number", "number"}, [](const T&, const N& n) -> TextTable {
        WebHostStats stats;
        SumWebTimeCounters(&stats, n[0], n[1]);
        std::string out;
        for (int32_t v : stats.hours) out += std::to_string(v) + "\t";
        for (int32_t v : stats.weekdays) out += std::to_string(v) + "\t";
        for (int32_t v : stats.months) out += std::to_string(v) + "\t";
        // The last value also added a tab; it is turned into the row's end, so no empty cell
        // follows.
        out.back() = '\r';
        return out; }};
    // Web charts: HOST [KIND] WIDTH HEIGHT and the options.
    ops["ShowHostSiteChart"] = {{"number", "number", "number", "number", "number", "number", "number"},
                                [](const T&, const N& n) {
        // Arguments 0 to 2 go straight to the chart, and the last four fill its options.
        return PngTable(ShowHostSiteChart(n[0], n[1], n[2], Options(n[3], n[4], n[5], n[6]))); }};
    ops["ShowWebAgentChart"] = {{"number", "number", "number", "number", "number", "number", "number", "number"},
                                [](const T&, const N& n) {
        return PngTable(ShowWebAgentChart(n[0], n[1], n[2], n[3], Options(n[4], n[5], n[6], n[7]))); }};
    ops["ShowWebTimeChart"] = {{"number", "number", "number", "number", "number", "number", "number"},
                               [](const T&, const N& n) {
        WebHostStats stats;
        // n[3] goes to the summing and to the chart below, so the counters and the drawing are
        // made for the same choice. A change to one call must be made to the other.
        SumWebTimeCounters(&stats, n[0], n[3]);
        // Only three option numbers are taken here; the first index is fixed at 0.
        return PngTable(ShowWebTimeChart(stats, n[1], n[2], n[3], Options(n[4], n[5], n[6], 0))); }};
    ops["ShowWebTimeMiniChart"] = {{"number", "number", "number", "number"}, [](const T&, const N& n) {
        WebHostStats stats;
        // The counters are summed afresh as for the full chart, but this form takes no options.
        SumWebTimeCounters(&stats, n[0], n[3]);
        return PngTable(ShowWebTimeMiniChart(stats, n[1], n[2], n[3])); }};
    // Countries: HOST.
    ops["FillTopCountryList"] = {{"number"}, [](const T&, const N& n) -> TextTable {
        // Has to run before the rows are fetched below, as they report the host's hits and shares.
        CountCountries(n[0]);
        std::string out;
        for (const WebCountryRow& row : FillTopCountryList(n[0])) {
            char line[160];
            // Each row has four cells: code, name, hits and the share as ready-made text.
            std::snprintf(line, sizeof line, "%s\t%s\t%d\t%s\r", row.code.c_str(), row.name.c_str(), row.hits,
                          row.shareText.c_str());
            out += line;
        }
        return out; }};
    ops["ShowTopCountryChart"] = {{"number"}, [](const T&, const N& n) {
        CountCountries(n[0]);
        return PngTable(ShowTopCountryChart(n[0])); }};
    // Voice tables.
    ops["BuildVoicePortTable"] = {{"number", "number", "number"},
                                  [](const T&, const N& n) { return BuildVoicePortTable(n[0], n[1], n[2]); }};
    ops["BuildVoicePortHourlyTable"] = {{"number", "number", "number"},
                                        [](const T&, const N& n) { return BuildVoicePortHourlyTable(n[0], n[1], n[2]); }};
    ops["BuildVoiceCallTable"] = {{"number", "number"},
                                  [](const T&, const N& n) { return BuildVoiceCallTable(n[0], n[1]); }};
    ops["BuildVoiceUserDnTable"] = {{"number"}, [](const T&, const N& n) { return BuildVoiceUserDnTable(n[0]); }};
    ops["FillVoiceStatsFileChooser"] = {{}, [](const T&, const N&) -> TextTable {
        const VoiceFileChoice c = FillVoiceStatsFileChooser();
        // No change gives an empty text, which is still a value, unlike the missing result of a
        // failed chart.
        if (!c.changes) return std::string();
        // The same cell carries the list's text or the single file's name, depending on which of
        // the two the chooser would show.
        return (c.showList ? c.listText : c.fileName) + "\r"; }};
    // Voice charts: WIDTH HEIGHT TITLE and the options; the hourly chart of the run's inbound (0)
    // or outbound (1) calls, the port chart of FILE PORT DIRECTION, the in/out chart with colours.
    ops["ShowVoiceHourlyChart"] = {{"number", "number", "text", "number", "number", "number", "number"},
                                   [](const T& t, const N& n) {
        // The title is argument 2, so the numbers go on at n[3], the direction, and n[4] to n[6],
        // the options.
        return PngTable(ShowVoiceHourlyChart(n[0], n[1], t[2], RunHours(n[3]), {n[4], n[5], n[6]})); }};
    ops["ShowVoicePortChart"] = {{"number", "number", "number", "number", "number", "text", "number", "number", "number"},
                                 [](const T& t, const N& n) {
        // Five numbers come before the title here, which puts it at t[5] and the options at n[6]
        // to n[8].
        return PngTable(ShowVoicePortChart(n[0], n[1], n[2], n[3], n[4], t[5], {n[6], n[7], n[8]})); }};
    ops["ShowVoiceInOutChart"] = {{"number", "number", "text", "number", "number", "number", "number", "number"},
                                  [](const T& t, const N& n) {
        // Both directions are read in the same call, so the two series belong to the same run.
        const std::array<int32_t, 24> in = RunHours(0), out = RunHours(1);
        std::vector<std::string> labels;
        for (int h = 0; h < 24; ++h) labels.push_back(std::to_string(h));
        // Colours arrive as signed numbers and are cast with their bits unchanged, so one above
        // 0x7FFFFFFF is passed as a negative: -1 becomes 0xFFFFFFFF.
        return PngTable(ShowVoiceInOutChart(n[0], n[1], labels, {in.begin(), in.end()}, {out.begin(), out.end()}, t[2],
                                       {n[3], n[4], n[5]}, static_cast<uint32_t>(n[6]), static_cast<uint32_t>(n[7]))); }};
    return ops;
}
