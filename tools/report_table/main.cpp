// qn-report-table: prints one report table of a folder run in-process or of a saved analysis, or
// one table of the period comparison of two saved analyses (--load LEFT --load RIGHT).
// Operations that take counts take the protocol index whose run-wide hourly block they read.
//   qn-report-table (--run FOLDER | --load FILE.qnl [--load FILE.qnl]) [--set KEY=VALUE]...
//                   [--select NAME] [--unscramble] [--raw] (OPERATION [ARG]... | --batch FILE)
// --batch FILE: one analysis (or one load of both sides), then each operation of FILE (one a line,
// arguments tab-separated).
// --country-data FOLDER: the folder of "ip-to-country.csv", else the program's.
// Exit 0 printed, 1 usage, 2 source refused, 3 no table or no rows.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_hourly_tables.h"
#include "compare/comparison_lists.h"
#include "compare/comparison_report_window.h"
#include "compare/comparison_tables.h"
#include "compare/comparison_values.h"
#include "core/ip_country.h"
#include "core/preferences.h"
#include "data/analysis_session.h"
#include "data/qnl_reader.h"
#include "data/report_controller.h"
#include "files/resources/rez_container.h"
#include "platform/ui/screen.h"
#include "runtime/time/locale_dates.h"
#include "viewer/activity_detail_table.h"
#include "viewer/activity_detail_window.h"
#include "viewer/disk_use_window.h"
#include "viewer/hourly_logins_window.h"
#include "viewer/ip_activity_window.h"
#include "viewer/live_stats_window.h"
#include "viewer/org_unit_window.h"
#include "viewer/performance_stats.h"
#include "viewer/report_table_window.h"
#include "voiceweb/voiceweb_hooks.h"
#include "voiceweb/voiceweb_operations.h"

namespace {
constexpr const char* kProgram = "qn-report-table";

int Usage(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    std::fprintf(stderr,
                 "usage: %s (--run FOLDER | --load FILE.qnl) [--set KEY=VALUE]... [--select NAME] [--unscramble] "
                 "[--raw] [--country-data FOLDER] (OPERATION [ARG]... | --batch FILE)\n",
                 kProgram);
    return 1;
}

// A decimal or 0x number; false when the text is none.
bool Number(const std::string& text, int32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

struct Operation {
    std::vector<const char*> args;  // "text" or "number" per argument
    std::function<TextTable(AnalysisDataSet&, const std::vector<std::string>&, const std::vector<int32_t>&)> run;
};

TextTable Lines(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) out += row + "\r";
    return out;
}

template <size_t N>
TextTable Numbers(const std::array<int32_t, N>& values) {
    std::vector<std::string> rows;
    for (int32_t v : values) rows.push_back(std::to_string(v));
    return Lines(rows);
}

// Log lines of a file (or "All Files") as a table window shows them.
TextTable Shown(TextTable lines, const std::string& fileName) {
    if (!lines) return lines;
    return ShownLogLines(*lines, fileName.c_str());
}

// The report windows' tables; builders taking counts take the protocol index whose run-wide
// hourly block they get.
void AddReportTableOperations(std::map<std::string, Operation>& ops) {
    using C = CReportController;
    const std::vector<const char*> none, text{"text"}, number{"number"}, textNumber{"text", "number"},
        numberNumber{"number", "number"};
    ops["BuildHourlyTable"] = {number, [](auto& ds, auto&, auto& n) { return C::BuildHourlyTable(C::RunHourlyBlock(ds, n[0])); }};
    ops["BuildSelectedHourlyTable"] = {number, [](auto& ds, auto&, auto& n) {
        return C::BuildSelectedHourlyTable(ds, C::RunHourlyBlock(ds, n[0]), n[0]); }};
    ops["BuildFileHourlyTable"] = {textNumber, [](auto& ds, auto& t, auto& n) { return C::BuildFileHourlyTable(ds, t[0], n[1]); }};
    ops["BuildLiveHourlyTable"] = {number, [](auto& ds, auto&, auto& n) { return C::BuildLiveHourlyTable(ds, n[0], false); }};
    ops["BuildFileChoiceList"] = {textNumber, [](auto& ds, auto& t, auto& n) {
        int32_t selection = 0;
        return C::BuildFileChoiceList(ds, t[0], n[1], &selection); }};
    ops["ShowProtocolHitsSummary"] = {textNumber, [](auto& ds, auto& t, auto& n) -> TextTable {
        HitsSummary s;
        if (!C::ProtocolHitsSummary(ds, t[0], n[1], &s)) return std::string();
        return Lines({"1013\t" + s.fileName, "1007\t" + std::to_string(s.total), "1008\t" + s.busiest, "1014\t" + s.quietest}); }};
    ops["ShowHourHits"] = {numberNumber, [](auto& ds, auto&, auto& n) -> TextTable {
        const std::string hits = C::HourHitsText(ds, n[0], n[1]);
        return hits.empty() ? std::string() : hits + "\r"; }};
    ops["BuildProtocolLoginTable"] = {{"text", "text", "number"}, [](auto& ds, auto& t, auto& n) {
        return C::BuildProtocolLoginTable(ds, t[0], t[1], n[2]); }};
    ops["BuildAllFilesUserLoginTable"] = {number, [](auto& ds, auto&, auto& n) { return C::BuildAllFilesUserLoginTable(ds, n[0]); }};
    ops["BuildFileUserLoginTable"] = {numberNumber, [](auto& ds, auto&, auto& n) { return C::BuildFileUserLoginTable(ds, n[0], n[1]); }};
    ops["BuildUserActivityTable"] = {text, [](auto& ds, auto& t, auto&) { return C::BuildUserActivityTable(ds, t[0]); }};
    // The login lines the table windows show: their dates and times as those windows show them.
    ops["BuildUserLoginSessions"] = {{"number", "text", "text"}, [](auto& ds, auto& t, auto& n) {
        return Shown(C::BuildUserLoginSessions(ds, n[0], t[1], t[2]), t[2]); }};
    ops["BuildAllFilesUserLoginSessions"] = {{"number", "text"}, [](auto& ds, auto& t, auto& n) {
        return Shown(C::BuildAllFilesUserLoginSessions(ds, n[0], t[1]), "All Files"); }};
    ops["BuildFileLoginSessions"] = {{"number", "text"}, [](auto& ds, auto& t, auto& n) {
        return Shown(C::BuildFileLoginSessions(ds, n[0], t[1]), t[1]); }};
    ops["BuildUserIdList"] = {none, [](auto& ds, auto&, auto&) { return C::BuildUserIdList(ds); }};
    ops["BuildUserIdLines"] = {none, [](auto& ds, auto&, auto&) { return C::BuildUserIdLines(ds); }};
    ops["BuildContainerFileTable"] = {number, [](auto& ds, auto&, auto& n) { return C::BuildContainerFileTable(ds, n[0]); }};
    ops["BuildContainerTableOfFile"] = {numberNumber, [](auto& ds, auto&, auto& n) { return C::BuildContainerTableOfFile(ds, n[0], n[1]); }};
    ops["GetAllFilesCachedTable"] = {text, [](auto& ds, auto& t, auto&) { return C::GetAllFilesCachedTable(ds, t[0]); }};
    ops["BuildConferenceTable"] = {text, [](auto& ds, auto& t, auto&) { return C::BuildConferenceTable(ds, t[0]); }};
    ops["BuildFolderTable"] = {text, [](auto& ds, auto& t, auto&) { return C::BuildFolderTable(ds, t[0]); }};
    ops["BuildDocumentTable"] = {text, [](auto& ds, auto& t, auto&) { return C::BuildDocumentTable(ds, t[0]); }};
    ops["BuildContainerOpenLines"] = {{"text", "text", "text"}, [](auto& ds, auto& t, auto&) -> TextTable {
        ContainerOpenDetail detail;
        if (!C::BuildContainerOpenLines(ds, t[0], t[1], t[2], &detail)) return std::nullopt;
        return detail.lines; }};
    ops["ShowControlActionButtons"] = {text, [](auto& ds, auto& t, auto&) {
        const ControlActionButtons b = C::BuildControlActionButtons(ds, t[0]);
        std::vector<std::string> rows;
        for (const std::string& caption : b.tabCaptions) rows.push_back("tab\t" + caption);
        for (size_t i = 0; i < b.names.size(); ++i) {
            rows.push_back(b.names[i] + "\t" + std::to_string(i < b.codes.size() ? b.codes[i] : 0));
        }
        return Lines(rows); }};
    ops["BuildPerformanceSeriesTable"] = {numberNumber, [](auto& ds, auto&, auto& n) {
        return C::BuildPerformanceSeriesTable(ds, n[0], n[1]); }};
    // The Performance window's values of a file or "All Files": a row per counter (its name, the
    // low and the high value as shown), then "Version" with the version and the build.
    ops["ShowPerformanceWindowValues"] = {text, [](auto& ds, auto& t, auto&) {
        const int32_t index = t[0] == "All Files" ? -1 : C::GetFileIndex(ds, t[0]);
        const PerformanceShownValues shown = ShownPerformanceValues(index >= 0 ? index : -1);
        std::vector<std::string> rows;
        for (int k = 0; k < kPerfCounterCount; ++k)
            rows.push_back(std::string(ComparisonFieldTable[k].label) + "\t" + shown.low[k] + "\t" + shown.high[k]);
        rows.push_back("Version\t" + shown.version + "\t" + shown.build);
        return Lines(rows); }};
    // The Disk Use window's tables.
    ops["BuildDiskUseTable"] = {none, [](auto& ds, auto&, auto&) -> TextTable { return CDiskUseWindow::BuildDiskUseTable(ds); }};
    ops["BuildVolumeTable"] = {text, [](auto&, auto& t, auto&) -> TextTable { return CDiskUseWindow::BuildVolumeTable(t[0]); }};
    ops["BuildTopUsersTable"] = {text, [](auto& ds, auto& t, auto&) -> TextTable {
        return CDiskUseWindow::BuildTopUsersTable(ds, t[0], nullptr); }};
    // The Hourly Logins and Organizational Unit windows' tables, which read no window state.
    ops["BuildHourlyLoginsTable"] = {text, [](auto& ds, auto& t, auto&) { return CHourlyLoginsWindow::BuildHourlyLoginsTable(ds, t[0]); }};
    ops["BuildWeeklyLoginsTable"] = {text, [](auto& ds, auto& t, auto&) { return CHourlyLoginsWindow::BuildWeeklyLoginsTable(ds, t[0]); }};
    ops["BuildMonthlyLoginsTable"] = {text, [](auto& ds, auto& t, auto&) { return CHourlyLoginsWindow::BuildMonthlyLoginsTable(ds, t[0]); }};
    ops["BuildOrgUnitTable"] = {text, [](auto& ds, auto& t, auto&) { return COrgUnitWindow::BuildOrgUnitTable(ds, t[0]); }};
    // The IP Address Activity window's Country tab and its "Top Country" chart (FILE, or "All Files").
    ops["BuildIpCountryList"] = {text, [](auto&, auto& t, auto&) {
        std::vector<std::string> rows;
        for (const IpCountryRow& r : CIpActivityWindow::CountryRows(t[0]))
            rows.push_back(r.code + "\t" + r.name + "\t" + std::to_string(r.count) + "\t" + r.percent);
        return Lines(rows); }};
    ops["IpCountryChartSeries"] = {text, [](auto&, auto& t, auto&) {
        std::vector<std::string> rows;
        for (const IpCountryRow& r : CIpActivityWindow::CountryRows(t[0], 15)) rows.push_back(r.code + "\t" + std::to_string(r.count));
        return Lines(rows); }};
    ops["DrawIpCountryChart"] = {{"text", "number", "number"}, [](auto&, auto& t, auto& n) -> TextTable {
        return PngTable(CIpActivityWindow::DrawCountryChart(t[0], n[1], n[2])); }};
    // The Activity Detail window of a statistics event (its number, 1 to 41) in a file or "All
    // Files": who caused it, and its hourly table (the hours its chart draws).
    ops["BuildEventDetailTable"] = {textNumber, [](auto& ds, auto& t, auto& n) -> TextTable {
        const EventDetailTable table = BuildEventDetail(ds, t[0], n[1]);
        if (!table.opened) return std::nullopt;
        return table.rows; }};
    ops["BuildEventHourlyTable"] = {textNumber, [](auto& ds, auto& t, auto& n) -> TextTable {
        const EventDetailTable table = BuildEventDetail(ds, t[0], n[1]);
        if (!table.opened) return std::nullopt;
        return EventHourlyRows(table.hours); }};
    // Its chart: the series (hour label, count) and the picture drawn of them in a box of W x H
    // with the window's scale and legend controls' values (FILE NUMBER SCALE LEGEND W H).
    ops["EventChartSeries"] = {textNumber, [](auto& ds, auto& t, auto& n) -> TextTable {
        const EventDetailTable table = BuildEventDetail(ds, t[0], n[1]);
        if (!table.opened) return std::nullopt;
        ChartLabels labels;
        ChartValues values;
        CActivityDetailWindow::ChartSeries(table.hours, &labels, &values);
        std::vector<std::string> rows;
        for (size_t i = 0; i < labels.size() && i < values.size(); ++i) rows.push_back(labels[i] + "\t" + std::to_string(values[i]));
        return Lines(rows); }};
    ops["DrawEventChart"] = {{"text", "number", "number", "number", "number", "number"}, [](auto& ds, auto& t, auto& n) -> TextTable {
        const EventDetailTable table = BuildEventDetail(ds, t[0], n[1]);
        if (!table.opened) return std::nullopt;
        return PngTable(CActivityDetailWindow::DrawChartPicture(EventKeyOf(n[1]), table.hours, n[2], n[3], n[4], n[5])); }};
    // The Live Stats chart of a method code: its series (hour, logins) and its picture.
    ops["LiveChartSeries"] = {number, [](auto&, auto&, auto& n) {
        int32_t counts[24];
        LiveHourlyCounts(n[0], counts);
        std::vector<std::string> rows;
        for (int h = 0; h < 24; ++h) rows.push_back(std::to_string(h) + "\t" + std::to_string(counts[h]));
        return Lines(rows); }};
    ops["DrawLiveChart"] = {number, [](auto&, auto&, auto& n) -> TextTable { return PngTable(DrawLiveStatsChartPicture(n[0])); }};
    ops["HourlyLoginTotal"] = {none, [](auto& ds, auto&, auto&) { return Numbers(C::HourlyLoginTotal(ds)); }};
    ops["WeekdayLoginTotals"] = {none, [](auto& ds, auto&, auto&) { return Numbers(C::WeekdayLoginTotals(ds)); }};
    ops["MonthLoginTotals"] = {none, [](auto& ds, auto&, auto&) { return Numbers(C::MonthLoginTotals(ds)); }};
    ops["BuildSpeedtallyOuList"] = {text, [](auto& ds, auto& t, auto&) { return C::BuildSpeedtallyOuList(ds, t[0]); }};
    ops["BuildSpeedtallyIpList"] = {text, [](auto& ds, auto& t, auto&) { return C::BuildSpeedtallyIpList(ds, t[0]); }};
    ops["BuildOrgUnitLogLines"] = {numberNumber, [](auto& ds, auto&, auto& n) { return C::BuildOrgUnitLogLines(ds, n[0], n[1]); }};
    ops["BuildSpeedtallyUserTable"] = {numberNumber, [](auto& ds, auto&, auto& n) {
        return C::BuildSpeedtallyUserTable(ds, n[0], n[1]); }};
    ops["BuildSpeedtallyDetailTable"] = {{"text", "text"}, [](auto& ds, auto& t, auto&) {
        return C::BuildSpeedtallyDetailTable(ds, t[0], t[1]); }};
    ops["ComputeSummaryCategories"] = {none, [](auto& ds, auto&, auto&) {
        C::ComputeSummaryCategories(ds);
        std::vector<std::string> rows;
        for (const auto& row : C::Categories().cells) {
            rows.push_back(std::to_string(row[0]) + "\t" + std::to_string(row[1]) + "\t" + std::to_string(row[2]) + "\t" +
                           std::to_string(row[3]));
        }
        return Lines(rows); }};
}

std::map<std::string, Operation> Operations(const std::string& loadedPath) {
    using C = CReportController;
    std::map<std::string, Operation> ops;
    ops["BuildFileFrequentUsersTable"] = {{"number", "number", "number"}, [](auto& ds, auto&, auto& n) {
        return C::BuildFileFrequentUsersTable(ds, n[0], n[1], n[2]); }};
    ops["BuildAllFilesFrequentUsersTable"] = {{"number", "number"}, [](auto& ds, auto&, auto& n) {
        return C::BuildAllFilesFrequentUsersTable(ds, n[0], n[1]); }};
    ops["BuildUserLoginsTable"] = {{"text", "number", "number"}, [](auto& ds, auto& t, auto& n) {
        return C::BuildUserLoginsTable(ds, t[0], n[1], n[2]); }};
    ops["BuildStatisticsTable"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildStatisticsTable(ds, t[0]); }};
    ops["BuildIpActivityTable"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildIpActivityTable(ds, t[0]); }};
    ops["BuildIpChoiceList"] = {{}, [](auto& ds, auto&, auto&) { return C::BuildIpChoiceList(ds); }};
    ops["BuildOrgUnitChoiceList"] = {{}, [](auto& ds, auto&, auto&) { return C::BuildOrgUnitChoiceList(ds); }};
    ops["BuildUserIdChoiceList"] = {{}, [](auto& ds, auto&, auto&) { return C::BuildUserIdChoiceList(ds); }};
    ops["BuildUserIdClientCounts"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildUserIdClientCounts(ds, t[0]); }};
    ops["BuildClientCounts"] = {{"text"}, [](auto& ds, auto& t, auto&) { return C::BuildClientCounts(ds, t[0]); }};
    ops["BuildFileChoiceListFromIndex"] = {{}, [](auto& ds, auto&, auto&) -> TextTable {
        return C::BuildFileChoiceListFromIndex(ds); }};
    AddReportTableOperations(ops);
    ops["LoadAnalysedResource"] = {{"type", "number"}, [loadedPath](auto&, auto& t, auto& n) -> TextTable {
        FourCC type = 0;
        if (loadedPath.empty() || !ParseFourCC(t[0], &type)) return std::nullopt;
        return C::LoadAnalysedResource(loadedPath, type, n[1]); }};
    for (auto& [name, op] : VoiceWebOperations()) {
        ops[name] = {op.args, [run = op.run](auto&, auto& t, auto& n) { return run(t, n); }};
    }
    return ops;
}
int PrintTable(TextTable table, const std::string& operation, bool unscramble, bool raw) {
    if (!table) {
        std::fprintf(stderr, "%s: %s gave no table\n", kProgram, operation.c_str());
        return 3;
    }
    // An empty table is said, so that a command that prints nothing is never taken for one that
    // printed its table.
    if (table->empty()) {
        std::fprintf(stderr, "%s: no rows\n", kProgram);
        return 3;
    }
    if (unscramble) ScrambleText(*table);
    if (!raw) {
        for (char& c : *table) {
            if (c == '\r') c = '\n';
        }
    }
    std::fwrite(table->data(), 1, table->size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

// The comparison's tables and values; SIDE is "left" or "right", FILE -1 for all files.
using ComparisonRun = std::function<TextTable(const std::vector<std::string>&, const std::vector<int32_t>&)>;
struct ComparisonOperation {
    std::vector<const char*> args;
    ComparisonRun run;
};

int SideOf(const std::string& text) { return text == "left" ? kLeftSide : text == "right" ? kRightSide : -1; }
AnalysisDataSet& SideSet(int side) { return GetComparisonDataSet(side).Bundle(); }

TextTable NameLines(bool done, const NameList& names) {
    if (!done) return std::nullopt;
    return Lines(names);
}

TextTable CountLines(const CountMap& counts) {
    std::vector<std::string> rows;
    for (const auto& [key, count] : counts) rows.push_back(std::to_string(key) + "\t" + std::to_string(count));
    return Lines(rows);
}

std::string CountRow(const char* label, const ComparisonRowValues& v) {
    return std::string(label) + "\t" + std::to_string(v.left) + "\t" + std::to_string(v.right) + "\t" +
           std::to_string(v.difference) + "\t" + v.PercentText() + "\t" + (v.green ? "green" : "red") + "\t" +
           std::to_string(v.indicator);
}

std::map<std::string, ComparisonOperation> ComparisonOperations() {
    std::map<std::string, ComparisonOperation> ops;
    const std::vector<const char*> sideFile{"side", "number"};
    ops["CollectUserNames"] = {{"side", "number", "number"}, [](auto& t, auto& n) {
        NameList names;
        return NameLines(CollectUserNames(SideSet(SideOf(t[0])), &names, n[1], n[2]), names); }};
    ops["CollectAddresses"] = {sideFile, [](auto& t, auto& n) {
        NameList names;
        return NameLines(CollectAddresses(SideSet(SideOf(t[0])), &names, n[1]), names); }};
    ops["CollectOrgUnitNames"] = {sideFile, [](auto& t, auto& n) {
        NameList names;
        return NameLines(CollectOrgUnitNames(SideSet(SideOf(t[0])), &names, n[1]), names); }};
    ops["SumActionCounts"] = {sideFile, [](auto& t, auto& n) {
        CountMap counts;
        SumActionCounts(SideSet(SideOf(t[0])), &counts, n[1]);
        return CountLines(counts); }};
    ops["SumContainerCounts"] = {{"side", "number", "number"}, [](auto& t, auto& n) {
        CountMap counts;
        SumContainerCounts(SideSet(SideOf(t[0])), &counts, n[1], n[2]);
        return CountLines(counts); }};
    ops["BuildComparisonListTable"] = {{"number"}, [](auto&, auto& n) -> TextTable {
        return BuildComparisonListTable(n[0], SideSet(kLeftSide), SideSet(kRightSide)); }};
    // A list's pane columns: width and justification (the titles are the program's strings).
    ops["ComparisonListColumns"] = {{"number"}, [](auto&, auto& n) -> TextTable {
        std::vector<std::string> rows;
        for (const ComparisonListColumn& c : ComparisonListColumns(n[0], ComparisonListHasCountries()))
            rows.push_back(std::to_string(c.width) + "\t" + std::to_string(c.justification));
        if (rows.empty()) return std::nullopt;
        return Lines(rows); }};
    ops["BuildHourlyProtocolTable"] = {{"side"}, [](auto& t, auto&) -> TextTable { return BuildHourlyProtocolTable(SideSet(SideOf(t[0]))); }};
    ops["BuildWeekdayProtocolTable"] = {{"side"}, [](auto& t, auto&) -> TextTable { return BuildWeekdayProtocolTable(SideSet(SideOf(t[0]))); }};
    ops["BuildMonthProtocolTable"] = {{"side"}, [](auto& t, auto&) -> TextTable { return BuildMonthProtocolTable(SideSet(SideOf(t[0]))); }};
    ops["BuildHourlyDifferenceTable"] = {{}, [](auto&, auto&) -> TextTable {
        return BuildHourlyDifferenceTable(SideSet(kLeftSide), SideSet(kRightSide)); }};
    ops["BuildWeekdayDifferenceTable"] = {{}, [](auto&, auto&) -> TextTable {
        return BuildWeekdayDifferenceTable(SideSet(kLeftSide), SideSet(kRightSide)); }};
    ops["BuildMonthDifferenceTable"] = {{}, [](auto&, auto&) -> TextTable {
        return BuildMonthDifferenceTable(SideSet(kLeftSide), SideSet(kRightSide)); }};
    // Each row: label, left, right, difference, percent, its colour, indicator, detail icon on.
    ops["ShowSummaryRows"] = {{}, [](auto&, auto&) {
        const auto l = AnalysisRowCounts(*SideSet(kLeftSide).state), r = AnalysisRowCounts(*SideSet(kRightSide).state);
        std::vector<std::string> rows;
        for (int i = 0; i < kComparisonRows; ++i) {
            const ComparisonRowValues v = CompareCounts(l[size_t(i)], r[size_t(i)]);
            const bool detail = ComparisonRowDetailEnabled(i, v.left, v.right, *SideSet(kLeftSide).prefs,
                                                           *SideSet(kRightSide).prefs);
            rows.push_back(CountRow(kComparisonRowLabels[i], v) + "\t" + (detail ? "1" : "0"));
        }
        return Lines(rows); }};
    ops["ShowFileValues"] = {{"side", "text"}, [](auto& t, auto&) -> TextTable {
        std::array<int32_t, kComparisonRows> counts{};
        if (!FileRowCountsByName(SideSet(SideOf(t[0])), t[1], &counts)) return std::nullopt;
        std::vector<std::string> rows;
        for (int i = 0; i < kComparisonRows; ++i) rows.push_back(std::string(kComparisonRowLabels[i]) + "\t" + std::to_string(counts[size_t(i)]));
        return Lines(rows); }};
    ops["BuildPerFileChoiceList"] = {{"side"}, [](auto& t, auto&) -> TextTable {
        return BuildPerFileChoiceList(SideSet(SideOf(t[0]))); }};
    // Each row: label, lowest or average, highest (of one side, or right minus left).
    auto stats = [](int side, const std::string& name) {
        struct PerformanceStats s;
        AnalysisDataSet& ds = SideSet(side);
        ComputePerformanceStats(ds, name == "All Files" ? -1 : ComparisonFilePosition(ds, name), -1, &s);
        return s;
    };
    ops["ShowPerformanceValues"] = {{"side", "text"}, [stats](auto& t, auto&) {
        const struct PerformanceStats s = stats(SideOf(t[0]), t[1]);
        std::vector<std::string> rows;
        for (int k = 0; k < kComparedStatistics; ++k) {
            const PerformancePair p = PerformanceValueAt(s, k);
            rows.push_back(std::string(ComparisonFieldTable[k].label) + "\t" + std::to_string(p.low) + "\t" + std::to_string(p.high));
        }
        return Lines(rows); }};
    ops["ShowPerformanceDifferences"] = {{"text", "text"}, [stats](auto& t, auto&) {
        const struct PerformanceStats l = stats(kLeftSide, t[0]), r = stats(kRightSide, t[1]);
        std::vector<std::string> rows;
        for (int k = 0; k < kComparedStatistics; ++k) {
            const PerformancePair p = PerformanceDifferenceAt(l, r, k);
            rows.push_back(std::string(ComparisonFieldTable[k].label) + "\t" + std::to_string(p.low) + "\t" + std::to_string(p.high));
        }
        return Lines(rows); }};
    // The server version and build the performance form shows beside a side's values.
    ops["ShowServerVersion"] = {{"side", "text"}, [](auto& t, auto&) -> TextTable {
        AnalysisDataSet& ds = SideSet(SideOf(t[0]));
        const FileAnalysis* carrier =
            CReportController::ServerVersionCarrier(ds, t[1] == "All Files" ? -1 : ComparisonFilePosition(ds, t[1]));
        if (!carrier) return std::nullopt;
        return Lines({std::to_string(carrier->PerfValue1) + "\t" + std::to_string(carrier->PerfValue2)}); }};
    // The comparison report window's texts: the "Login UserID" and hourly activity tables of a
    // comparison code (1900-1911), and the chart series (one row per side) of a chart code.
    ops["BuildLoginUserIdText"] = {{"number"}, [](auto&, auto& n) -> TextTable {
        return BuildLoginUserIdText(SideSet(kLeftSide), SideSet(kRightSide), n[0]); }};
    ops["BuildHourlyActivityText"] = {{"number"}, [](auto&, auto& n) -> TextTable {
        ComparisonProtocolRow row{};
        ComparisonCodeRow(n[0], &row);
        int32_t l[24], r[24];
        return BuildHourlyActivityText(SideSet(kLeftSide), ComparisonSideName(kLeftSide), SideSet(kRightSide),
                                       ComparisonSideName(kRightSide), row.protocolId, l, r); }};
    ops["ComparisonChartSeries"] = {{"text", "number"}, [](auto& t, auto& n) -> TextTable {
        std::vector<std::string> rows;
        for (int side : {kLeftSide, kRightSide}) {
            int32_t v[24] = {};
            int count = 0;
            if (t[0] == "hour") { ComparisonHourlySeries(SideSet(side), n[1], v); count = 24; }
            else if (t[0] == "weekday") { ComparisonWeekdaySeries(SideSet(side), n[1], v); count = 7; }
            else if (t[0] == "month") { ComparisonMonthSeries(SideSet(side), n[1], v); count = 12; }
            else return std::nullopt;
            std::string row;
            for (int i = 0; i < count; ++i) row += (i ? "\t" : "") + std::to_string(v[i]);
            rows.push_back(row);
        }
        return Lines(rows); }};
    return ops;
}

// Both saved analyses loaded as the left and right sides through states 15 to 17, then one
// comparison operation.
// One operation of the command line or of a batch file: its name, arguments and numbers.
struct Call {
    std::string operation;
    std::vector<std::string> operands;
    std::vector<int32_t> numbers;
    const Operation* op = nullptr;
};

// Finds the operation and reads its numbers; the reason when the call is wrong.
std::string PrepareCall(const std::map<std::string, Operation>& ops, Call* call) {
    const auto op = ops.find(call->operation);
    if (op == ops.end()) return "unknown operation " + call->operation;
    if (call->operands.size() != op->second.args.size())
        return call->operation + " takes " + std::to_string(op->second.args.size()) + " arguments";
    call->numbers.assign(call->operands.size(), 0);
    for (size_t k = 0; k < call->operands.size(); ++k) {
        if (std::strcmp(op->second.args[k], "number") == 0 && !Number(call->operands[k], &call->numbers[k]))
            return "not a number: " + call->operands[k];
    }
    call->op = &op->second;
    return std::string();
}

// The calls of a batch file: one operation a line, its arguments after it, tab-separated; empty
// lines are skipped. False (with the reason) when the file cannot be read.
bool ReadBatch(const std::string& path, std::vector<Call>* calls, std::string* reason) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *reason = "cannot read " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        Call call;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            (call.operation.empty() ? call.operation : call.operands.emplace_back()) = line.substr(from, tab - from);
        (call.operation.empty() ? call.operation : call.operands.emplace_back()) = line.substr(from);
        calls->push_back(std::move(call));
    }
    return true;
}

// Prints a batch's tables: each after a line "== N table" (N its line from 1), or "== N none" where
// it gave no table or no rows.
int PrintBatch(const std::vector<TextTable>& tables, bool unscramble, bool raw) {
    for (size_t k = 0; k < tables.size(); ++k) {
        TextTable table = tables[k];
        const bool rows = table && !table->empty();
        std::printf("== %zu %s\n", k + 1, rows ? "table" : "none");
        if (!rows) continue;
        if (unscramble) ScrambleText(*table);
        if (!raw)
            for (char& c : *table)
                if (c == '\r') c = '\n';
        std::fwrite(table->data(), 1, table->size(), stdout);
        if (table->back() != '\n') std::fputc('\n', stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}

// The comparison of two saved analyses: each call's table, after one load of both (a batch's
// tables as PrintBatch prints them).
int Compare(const std::string& left, const std::string& right, std::vector<SettingChange> changes,
            const std::vector<Call>& calls, bool batch, bool unscramble, bool raw) {
    const std::map<std::string, ComparisonOperation> ops = ComparisonOperations();
    std::vector<std::pair<const ComparisonOperation*, std::vector<int32_t>>> runs;
    for (size_t c = 0; c < calls.size(); ++c) {
        const Call& call = calls[c];
        const std::string line = batch ? "line " + std::to_string(c + 1) + ": " : std::string();
        const auto op = ops.find(call.operation);
        if (op == ops.end()) return Usage(line + "unknown comparison operation " + call.operation);
        if (call.operands.size() != op->second.args.size())
            return Usage(line + call.operation + " takes " + std::to_string(op->second.args.size()) + " arguments");
        std::vector<int32_t> numbers(call.operands.size(), 0);
        for (size_t k = 0; k < call.operands.size(); ++k) {
            const std::string kind = op->second.args[k];
            if (kind == "number" && !Number(call.operands[k], &numbers[k])) return Usage(line + "not a number: " + call.operands[k]);
            if (kind == "side" && SideOf(call.operands[k]) < 0)
                return Usage(line + "not a side (left or right): " + call.operands[k]);
        }
        runs.emplace_back(&op->second, std::move(numbers));
    }
    SetScreenUnseen(true);
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    PrepareSession(app, display, changes);
    std::string reason;
    if (!LoadComparisonSession(app, left, right, &reason)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, reason.c_str());
        return 2;
    }
    if (!batch) return PrintTable(runs[0].first->run(calls[0].operands, runs[0].second), calls[0].operation, unscramble, raw);
    std::vector<TextTable> tables;
    for (size_t k = 0; k < calls.size(); ++k) tables.push_back(runs[k].first->run(calls[k].operands, runs[k].second));
    return PrintBatch(tables, unscramble, raw);
}

}  // namespace

int main(int argc, char** argv) {
    std::string runFolder, loadFile, rightFile, select, operation, batch, countryData;
    bool unscramble = false, raw = false;
    std::vector<SettingChange> changes;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)option;
            return argv[++i];
        };
        if (!operation.empty()) {
            operands.push_back(a);
        } else if (a == "--run" || a == "--load" || a == "--set" || a == "--select" || a == "--batch" ||
                   a == "--country-data") {
            const char* v = value(a.c_str());
            if (!v) return Usage(a + " needs a value");
            if (a == "--run") runFolder = v;
            if (a == "--load") {
                if (!rightFile.empty()) return Usage("at most two --load");
                (loadFile.empty() ? loadFile : rightFile) = v;
            }
            if (a == "--select") select = v;
            if (a == "--batch") batch = v;
            if (a == "--country-data") countryData = v;
            if (a == "--set") {
                SettingChange change;
                std::string error;
                if (!ParseSettingAssignment(v, &change, &error)) return Usage(error);
                changes.push_back(change);
            }
        } else if (a == "--unscramble") {
            unscramble = true;
        } else if (a == "--raw") {
            raw = true;
        } else if (a.rfind("--", 0) == 0) {
            return Usage("unknown option " + a);
        } else {
            operation = a;
        }
    }
    if (runFolder.empty() == loadFile.empty()) return Usage("give one of --run and --load");
    if (operation.empty() == batch.empty()) return Usage(batch.empty() ? "no operation" : "an operation or --batch, not both");
    std::vector<Call> calls;
    if (batch.empty()) {
        calls.push_back({operation, operands, {}, nullptr});
    } else {
        std::string reason;
        if (!ReadBatch(batch, &calls, &reason)) return Usage(reason);
    }
    if (!rightFile.empty()) return Compare(loadFile, rightFile, changes, calls, !batch.empty(), unscramble, raw);
    const std::map<std::string, Operation> ops = Operations(loadFile);
    for (size_t k = 0; k < calls.size(); ++k) {
        const std::string wrong = PrepareCall(ops, &calls[k]);
        if (!wrong.empty()) return Usage(batch.empty() ? wrong : "line " + std::to_string(k + 1) + ": " + wrong);
    }

    // A run takes the default settings, never the stored ones, and neither saves nor reports.
    for (const char* key : {"SaveData=0", "CreateReport=0"}) {
        SettingChange change;
        std::string error;
        if (ParseSettingAssignment(key, &change, &error)) changes.push_back(change);
    }
    // Nothing the tool makes is shown: no window is painted or given pixels.
    SetScreenUnseen(true);
    // The web reader loads the agent keys through the web statistics' hook.
    InstallVoiceWebHooks();
    // Dates and times print in the locale's pictures, as the program's windows show them.
    InstallLocaleDatePictures();
    // The IP-to-country data from another folder than the program's (a test's own ranges).
    if (!countryData.empty()) ResetCountryLoader(countryData);
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    PrepareSession(app, display, changes);
    // The country data load before the run, as the program loads them from idle time before a user
    // starts one, so that every address read is looked up in them.
    for (int step = 0; step < 100000 && CountryLoader().Enabled && CountryLoader().Phase != 2 &&
                       GetPreferences().GetInt(pref::Loadiptocountry) != 0;
         ++step)
        CountryLoaderStep(app);
    if (!runFolder.empty()) {
        if (!RunFolderSession(app, runFolder) || app.State() != kStateDone) {
            std::fprintf(stderr, "%s: the folder run did not finish: %s\n", kProgram, app.LastStatus().c_str());
            return 2;
        }
        // Viewing a web log run's reports classifies its agents first.
        if (GetAnalysisState().WebTablesReady) PrepareWebReports();
    } else {
        std::string reason;
        if (!LoadSavedSession(app, loadFile, &reason)) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, loadFile.c_str(), reason.c_str());
            return 2;
        }
    }
    AnalysisDataSet ds = LiveDataSet();
    if (!select.empty()) {
        std::memset(ds.state->SelectedFile, 0, sizeof ds.state->SelectedFile);
        std::memcpy(ds.state->SelectedFile, select.data(), std::min(select.size(), sizeof ds.state->SelectedFile - 1));
    }
    if (batch.empty()) return PrintTable(calls[0].op->run(ds, calls[0].operands, calls[0].numbers), operation, unscramble, raw);
    // A batch: the folder is analysed (or the file loaded) once for every line.
    std::vector<TextTable> tables;
    for (const Call& call : calls) tables.push_back(call.op->run(ds, call.operands, call.numbers));
    return PrintBatch(tables, unscramble, raw);
}
