// The window sweep's windows beyond the report tables, against the table tool on the same folders:
// the country lists and charts, the activity detail, Live Stats, the Performance window, the
// Performance Comparison and Data Comparison lists of two saved analyses, and the Speedtally
// search's report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compare/comparison_values.h"
#include "support/test_support.h"
#include "viewer/activity_detail_table.h"
#include "viewer/performance_stats.h"
#include "window_sweep_tables.h"

namespace {

using namespace sweeptest;

// The country lists and charts: the IP Address Activity window's Country tab (flag, name, count
// and percent of each country) and "Top Country" chart, and Web Stats' Location list and chart,
// against the tool's country rows, its chart series and the chart it draws of them at the window's
// size. The percents of a whole list add up to 100.
TEST_F(WindowSweepTables, EveryCountryListAndChartMatchesTheReportTool) {
    struct CountryView {
        std::string name, folder;
        std::vector<std::string> open;
        std::vector<std::string> listOperation;
        size_t firstToolColumn;  // the tool's name column: the list shows it and those after it
        std::vector<std::string> chartTab;
        int chartBox;
        std::vector<std::string> chartOperation;  // "W" and "H" become the box's size
    };
    const std::vector<CountryView> views = {
        {"IP Activity", "all", {"report 234", "idle", "tab #1003 1", "idle"}, {"BuildIpCountryList", "All Files"}, 1,
         {"tab #1003 2", "idle"}, 1012, {"DrawIpCountryChart", "All Files", "W", "H"}},
        {"Web Stats Location", "web", {"click #1003", "idle", "command 7094", "idle"}, {"FillTopCountryList", "-1"}, 1,
         {}, 1099, {"ShowTopCountryChart", "-1"}},
    };
    std::map<std::string, std::vector<std::vector<std::string>>> operations;
    for (const CountryView& v : views) operations[v.folder].push_back(v.listOperation);
    operations["all"].push_back({"IpCountryChartSeries", "All Files"});
    std::map<std::string, std::vector<ToolRows>> tool;
    for (const auto& [folder, list] : operations) tool[folder] = ToolBatch(folder, list);
    std::map<std::string, size_t> next;
    for (const CountryView& v : views) {
        SCOPED_TRACE(v.name);
        const ToolRows& given = tool[v.folder][next[v.folder]++];
        const std::string flag = tmp_->file("flag.png"), chart = tmp_->file("chart.png");
        std::filesystem::remove(flag);
        std::filesystem::remove(chart);
        std::vector<std::string> lines = v.open;
        lines.insert(lines.end(), {"rows #1100", "picture #3000 " + flag});
        lines.insert(lines.end(), v.chartTab.begin(), v.chartTab.end());
        lines.insert(lines.end(), {"frame #" + std::to_string(v.chartBox), "picture #" + std::to_string(v.chartBox) + " " + chart});
        const auto r = Play(v.folder, lines);
        ASSERT_EQ(r.status, 0) << r.err;
        // The list's rows: each row's fields in id order (flag, name, count, percent).
        Rows shown;
        long left = 0, top = 0, right = 0, bottom = 0;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("#" + std::to_string(v.chartBox) + "=box ", 0) == 0) {
                std::sscanf(line.c_str() + line.find("=box ") + 5, "%ld %ld %ld %ld", &left, &top, &right, &bottom);
                continue;
            }
            const std::vector<std::string> cells = Cells(line);
            if (cells.size() == 4) shown.push_back({cells[1], cells[2], cells[3]});
        }
        ASSERT_TRUE(given) << v.name << ": the tool gave no table";
        Rows expected;
        for (const auto& row : *given)
            if (row.size() > v.firstToolColumn) expected.emplace_back(row.begin() + static_cast<long>(v.firstToolColumn), row.end());
        Compare(v.name + " | #1100 " + Join(v.listOperation), shown, expected, false);
        int percents = 0;
        for (const auto& row : expected) percents += std::atoi(row.back().c_str());
        EXPECT_EQ(percents, 100) << v.name;
        // The first country's flag is drawn.
        EXPECT_GT(std::filesystem::exists(flag) ? std::filesystem::file_size(flag) : 0, 24u) << v.name;
        // The chart is the one the tool draws of the same countries at the box's size.
        std::vector<std::string> chartOperation = v.chartOperation;
        for (std::string& a : chartOperation) {
            if (a == "W") a = std::to_string(right - left);
            if (a == "H") a = std::to_string(bottom - top);
        }
        const std::string drawn = ToolBytes(v.folder, chartOperation);
        ASSERT_GT(drawn.size(), 24u) << Join(chartOperation);
        EXPECT_TRUE(std::filesystem::exists(chart) && qntest::ReadFileBytes(chart) == drawn)
            << v.name << ": the chart is not the tool's " << Join(chartOperation);
        std::printf("%-28s %-56s %5zu %5zu chart %s\n", v.name.c_str(), Join(v.listOperation).c_str(), shown.size(),
                    expected.size(), Join(chartOperation).c_str());
    }
    // The IP chart's series are the list's first countries and their counts.
    const ToolRows& series = tool["all"].back();
    ASSERT_TRUE(series && tool["all"].front());
    for (size_t k = 0; k < series->size() && k < tool["all"].front()->size(); ++k) {
        const auto& bar = (*series)[k];
        const auto& row = (*tool["all"].front())[k];
        ASSERT_EQ(bar.size(), 2u);
        ASSERT_GE(row.size(), 3u);
        EXPECT_EQ(bar[0], row[0]);
        EXPECT_EQ(bar[1], row[2]);
    }
}

// The Activity Detail window of a statistics event, of "All Files" (Statistics Control's Detail on
// its first row) and of one file (the file's first event button): who caused the event, its hourly
// table with its column titles, the event's name, and its chart, whose series are the tool's chart
// series (the hourly counts) and whose picture is the one the tool draws of them at the box's size
// with the window's controls as they open (counts, no legend).
TEST_F(WindowSweepTables, EveryActivityDetailMatchesTheReportTool) {
    const struct {
        const char* name;
        std::vector<std::string> open;
    } kViews[] = {
        // A row is chosen first (a second apart from any click before, which would make a double
        // click on the fake clock).
        {"All Files", {"report 232", "idle", "wait 1000", "click #1038", "key Home", "idle", "click #1001", "idle"}},
        {"one file",
         {"report 232", "idle", "click #4444", "key Space", "idle", "key Down", "key Return", "idle", "click #2010", "idle"}},
    };
    std::vector<std::vector<std::string>> segments;
    std::vector<std::array<std::string, 3>> files;
    for (const auto& v : kViews) {
        const std::string at = tmp_->file(std::string("detail-") + (v.name[0] == 'A' ? "all" : "one"));
        files.push_back({at + "-users.txt", at + "-hours.txt", at + "-chart.png"});
        for (const std::string& f : files.back()) std::filesystem::remove(f);
        std::vector<std::string> lines = v.open;
        lines.insert(lines.end(), {"windows", "text #1009", "frame #1100", "export #1100 " + files.back()[0],
                                   "tab #1010 1", "idle", "frame #1200", "export #1200 " + files.back()[1],
                                   "tab #1010 2", "idle", "frame #1001", "picture #1001 " + files.back()[2]});
        segments.push_back(lines);
    }
    const Segments played = PlayEach("all", segments);
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    EXPECT_EQ(played.run.err.find("AddressSanitizer"), std::string::npos) << played.run.err;

    // Each view's event and file from its title ("EVENT Report - FILE"), and its chart box.
    struct Shown {
        std::string event, file, name;
        int32_t number = 0;
        long width = 0, height = 0;
    };
    std::vector<Shown> shown(segments.size());
    std::vector<std::vector<std::string>> operations;
    for (size_t k = 0; k < segments.size(); ++k) {
        SCOPED_TRACE(kViews[k].name);
        EXPECT_EQ(LeftOpen(played.left[k]), "");
        std::istringstream out(played.out[k]);
        for (std::string line; std::getline(out, line);) {
            const size_t dash = line.find(" Report - ");
            if (line.rfind("window=", 0) == 0 && dash != std::string::npos && shown[k].event.empty()) {
                shown[k].event = line.substr(7, dash - 7);
                shown[k].file = line.substr(dash + 10);
            }
            if (line.rfind("#1009=", 0) == 0) shown[k].name = line.substr(6);
            if (line.rfind("#1001=box ", 0) == 0) {
                long left = 0, top = 0, right = 0, bottom = 0;
                std::sscanf(line.c_str() + 10, "%ld %ld %ld %ld", &left, &top, &right, &bottom);
                shown[k].width = right - left;
                shown[k].height = bottom - top;
            }
        }
        shown[k].number = EventNumberOfName(shown[k].event);
        ASSERT_GT(shown[k].number, 0) << played.out[k];
        EXPECT_EQ(shown[k].file == "All Files", k == 0) << shown[k].file;
        // The window names its event.
        EXPECT_EQ(shown[k].name, shown[k].event);
        const std::string number = std::to_string(shown[k].number);
        for (const char* op : {"BuildEventDetailTable", "BuildEventHourlyTable", "EventChartSeries"})
            operations.push_back({op, shown[k].file, number});
    }
    const std::vector<ToolRows> tool = ToolBatch("all", operations);
    for (size_t k = 0; k < segments.size(); ++k) {
        SCOPED_TRACE(kViews[k].name);
        const std::string what = "Activity Detail " + std::string(kViews[k].name);
        const std::string number = std::to_string(shown[k].number);
        Compare(what + " | #1100 BuildEventDetailTable " + shown[k].file + " " + number, Exported(files[k][0]),
                tool[3 * k], false);
        Compare(what + " | #1200 BuildEventHourlyTable " + shown[k].file + " " + number, Exported(files[k][1]),
                tool[3 * k + 1], false);
        // The hourly table has its column titles.
        const std::string hours = qntest::ReadFileBytes(files[k][1]);
        EXPECT_NE(hours.find("Time\tCount\tPercent"), std::string::npos) << hours.substr(0, hours.find('\n'));
        // The chart's series are the hourly table's counts, in its order.
        const ToolRows& series = tool[3 * k + 2];
        const Rows table = Exported(files[k][1]);
        ASSERT_TRUE(series) << what << ": the tool gave no chart series";
        ASSERT_EQ(series->size(), table.size()) << what;
        for (size_t h = 0; h < table.size(); ++h) {
            ASSERT_EQ((*series)[h].size(), 2u);
            ASSERT_GE(table[h].size(), 2u);
            EXPECT_EQ((*series)[h][1], table[h][1]) << what << " hour " << h;
        }
        // The chart is the one the tool draws of those series at the box's size.
        const std::vector<std::string> draw = {"DrawEventChart", shown[k].file, number, "1", "0",
                                               std::to_string(shown[k].width), std::to_string(shown[k].height)};
        const std::string drawn = ToolBytes("all", draw);
        ASSERT_GT(drawn.size(), 24u) << Join(draw);
        EXPECT_TRUE(std::filesystem::exists(files[k][2]) && qntest::ReadFileBytes(files[k][2]) == drawn)
            << what << ": the chart is not the tool's " << Join(draw);
        std::printf("%-28s %-56s %5zu %5zu chart %s\n", what.c_str(), "EventChartSeries", table.size(), series->size(),
                    Join(draw).c_str());
    }
}

// Live Stats following the format-8 log alone (its Browse): the Hourly tab's table is the tool's
// live hourly table of a run of that file, and the Chart tab's chart (the first method's, as the
// window opens) is drawn of the tool's chart series, which are the table's counts.
TEST_F(WindowSweepTables, LiveStatsMatchesTheReportTool) {
    const std::string hours = tmp_->file("live-hours.txt"), chart = tmp_->file("live-chart.png");
    std::filesystem::remove(hours);
    std::filesystem::remove(chart);
    // Tabs by index: 0 Summary, 1 Performance, 2 Statistics Control, 3 Hourly, 4 Chart.
    const auto r = Play("live",
                        {"click #1039", "idle", "choose " + folders_->at("live") + "/stats8.log", "command 7070", "idle",
                         "windows", "tab #1014 3", "idle", "frame #1011", "export #1011 " + hours, "tab #1014 4", "idle",
                         "frame #1012", "picture #1012 " + chart},
                        false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("window=Live Stats\n"), std::string::npos) << r.out;
    const std::vector<ToolRows> tool = ToolBatch("live", {{"BuildLiveHourlyTable", "1"}, {"LiveChartSeries", "1"}});
    const Rows shown = Exported(hours);
    EXPECT_TRUE(Compare("Live Stats | #1011 BuildLiveHourlyTable 1", shown, tool[0], false));
    ASSERT_TRUE(tool[1]) << "the tool gave no chart series";
    ASSERT_EQ(tool[1]->size(), shown.size());
    int32_t logins = 0;
    for (size_t h = 0; h < shown.size(); ++h) {
        ASSERT_EQ((*tool[1])[h].size(), 2u);
        ASSERT_GE(shown[h].size(), 2u);
        EXPECT_EQ((*tool[1])[h][1], shown[h][1]) << "hour " << h;
        logins += std::atoi(shown[h][1].c_str());
    }
    // The file's logins were read.
    EXPECT_GT(logins, 0);
    const std::string drawn = ToolBytes("live", {"DrawLiveChart", "1"});
    ASSERT_GT(drawn.size(), 24u);
    EXPECT_TRUE(std::filesystem::exists(chart) && qntest::ReadFileBytes(chart) == drawn)
        << "the Live Stats chart is not the tool's DrawLiveChart 1";
    std::printf("%-28s %-56s %5zu %5zu chart DrawLiveChart 1\n", "Live Stats", "LiveChartSeries 1", shown.size(),
                tool[1]->size());
}

// The Performance window of the generated folder's run, and the comparison of that run's saved
// analysis (the left side) with one of the sample logs (the right: several files, two of them with
// server statistics): the Performance Comparison window's minimums or averages, maximums and
// differences of both sides, the version and build, and the Data Comparison lists of statistics,
// users and units, each column under its title, against the table tool: ShowPerformanceWindowValues
// of a run of the folder, and ShowPerformanceValues, ShowPerformanceDifferences, ShowServerVersion
// and BuildComparisonListTable of the two saved analyses. The saved analyses keep the statistics,
// users, units and server statistics (their save switches are off in a fresh home).
TEST_F(WindowSweepTables, PerformanceAndComparisonWindowsMatchTheReportTool) {
    const std::string saved = tmp_->file("saved"), samples = tmp_->file("samples");
    std::filesystem::create_directories(samples);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QN_SAMPLES_DIR) + "/logs"))
        std::filesystem::copy_file(entry.path(), samples + "/" + entry.path().filename().string());
    const std::vector<std::string> saving = {"SaveData=1", "SaveStatControl=1", "SaveUsersActivity=1", "SaveOU=1",
                                             "SavePerfomance=1", "AnalysedDataFolder=" + saved};
    {
        // The right side: the samples saved by a scheduled run of the program.
        qntest::PrivateHome home;
        std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + samples};
        for (const std::string& s : kReportSettings) args.insert(args.end(), {"--set", s});
        for (const std::string& s : saving) args.insert(args.end(), {"--set", s});
        const auto r = qntest::RunProgram(QN_PROGRAM_PATH, args, tmp_->path());
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string left = saved + "/all.qnl", right = saved + "/samples.qnl";
    ASSERT_TRUE(std::filesystem::exists(right));
    // The left side is saved by the run the windows are opened from.
    std::vector<std::string> performance = {"command 7007", "idle", "report 11210", "idle", "windows"};
    for (int k = 0; k < kPerfCounterCount; ++k) {
        performance.push_back("text #" + std::to_string(PerformanceMinimumBox(k)));
        performance.push_back("text #" + std::to_string(PerformanceMaximumBox(k)));
    }
    performance.insert(performance.end(), {"text #1002", "text #1003"});
    std::vector<std::string> comparison = {"click #2000", "idle", "drop #1010 " + left + " " + right, "idle",
                                           "report 23062", "idle", "windows"};
    for (const ComparisonFieldRow& row : ComparisonFieldTable)
        for (int32_t id : {row.leftLow, row.leftHigh, row.rightLow, row.rightHigh, row.diffLow, row.diffHigh})
            comparison.push_back("text #" + std::to_string(id));
    comparison.insert(comparison.end(), {"text #1002", "text #1003", "key Escape", "idle", "front Data Comparison"});
    // Each list under its titles: both sides' names (and counts), each column under its side's.
    const struct {
        int32_t code;
        const char* title;
        std::vector<std::string> titles;
    } kLists[] = {
        {14209, "Statistics", {"Statistics Control", "Counts", "Statistics Control", "Counts"}},
        {13500, "UsersActivity", {"UserID", "UserID"}},
        {14213, "OUActivity", {"Organizational Unit", "Organizational Unit"}},
    };
    std::vector<std::string> exports;
    for (const auto& l : kLists) {
        exports.push_back(tmp_->file("list" + std::to_string(l.code) + ".txt"));
        std::filesystem::remove(exports.back());
        comparison.insert(comparison.end(), {"report " + std::to_string(l.code), "idle", "windows",
                                             "export #1038 " + exports.back(), "key Escape", "idle",
                                             "front Data Comparison"});
    }
    const Segments played = PlayEach("all", {performance, comparison}, saving);
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    EXPECT_EQ(played.run.err.find("AddressSanitizer"), std::string::npos) << played.run.err;
    for (const std::string& l : played.left) EXPECT_EQ(LeftOpen(l), "");
    ASSERT_TRUE(std::filesystem::exists(left));
    EXPECT_NE(played.out[0].find("window=Performance Report - All Files\n"), std::string::npos) << played.out[0];
    EXPECT_NE(played.out[1].find("window=Performance  Comparison\n"), std::string::npos) << played.out[1];

    // The boxes' texts, the later of two lines of one box winning.
    const auto texts = [](const std::string& out) {
        std::map<int, std::string> values;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.size() > 1 && line[0] == '#' && line.find('=') != std::string::npos && line.find("=box ") == std::string::npos)
                values[std::atoi(line.c_str() + 1)] = line.substr(line.find('=') + 1);
        return values;
    };
    std::map<int, std::string> shown = texts(played.out[0]);
    Rows window;
    for (int k = 0; k < kPerfCounterCount; ++k)
        window.push_back({ComparisonFieldTable[k].label, shown[PerformanceMinimumBox(k)], shown[PerformanceMaximumBox(k)]});
    window.push_back({"Version", shown[1002], shown[1003]});
    const std::vector<ToolRows> run =
        ToolBatch("all", {{"ShowPerformanceWindowValues", "All Files"}, {"BuildStatisticsTable", "All Files"}});
    Compare("Performance | #1900-1927 ShowPerformanceWindowValues All Files", window, run[0], false);

    // The comparison's operations, from one load of both sides.
    std::vector<std::string> batch = {"ShowPerformanceValues\tleft\tAll Files", "ShowPerformanceValues\tright\tAll Files",
                                      "ShowPerformanceDifferences\tAll Files\tAll Files",
                                      "ShowServerVersion\tright\tAll Files"};
    for (const auto& l : kLists) batch.push_back("BuildComparisonListTable\t" + std::to_string(l.code));
    std::string list;
    for (const std::string& line : batch) list += line + "\n";
    const std::string file = tmp_->file("comparison-batch.txt");
    qntest::WriteFileBytes(file, list);
    const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, {"--load", left, "--load", right, "--batch", file}, tmp_->path());
    ++toolRuns_;
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<ToolRows> tool = BatchRows(r.out, batch.size());
    shown = texts(played.out[1]);
    const char* sides[] = {"left", "right", "differences"};
    for (int side = 0; side < 3; ++side) {
        Rows values;
        for (const ComparisonFieldRow& row : ComparisonFieldTable) {
            const int32_t low = side == 0 ? row.leftLow : side == 1 ? row.rightLow : row.diffLow;
            const int32_t high = side == 0 ? row.leftHigh : side == 1 ? row.rightHigh : row.diffHigh;
            values.push_back({row.label, shown[low], shown[high]});
        }
        Compare(std::string("Performance Comparison | ") + sides[side] + " " + batch[static_cast<size_t>(side)], values,
                tool[static_cast<size_t>(side)], false);
    }
    // The server's version and build: the right side's, shown after the left's.
    Compare("Performance Comparison | #1002 #1003 ShowServerVersion right All Files", {{shown[1002], shown[1003]}}, tool[3],
            false);
    // Real figures on both sides: some counter is not zero.
    for (size_t side = 0; side < 2; ++side) {
        ASSERT_TRUE(tool[side]);
        EXPECT_TRUE(std::any_of(tool[side]->begin(), tool[side]->end(),
                                [](const std::vector<std::string>& row) { return row.size() == 3 && row[2] != "0"; }))
            << sides[side];
    }
    for (size_t k = 0; k < std::size(kLists); ++k) {
        const auto& l = kLists[k];
        SCOPED_TRACE(l.title);
        const std::string exported = std::filesystem::exists(exports[k]) ? qntest::ReadFileBytes(exports[k]) : "";
        // The titles' line, each title over its column.
        std::string titles = exported.substr(exported.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        titles = titles.substr(0, titles.find("\r\n"));
        EXPECT_EQ(Cells(titles), l.titles);
        const ToolRows& given = tool[4 + k];
        Compare(std::string("Data Comparison - ") + l.title + " | #1038 BuildComparisonListTable " + std::to_string(l.code),
                Exported(exports[k]), given, true);
        // Both sides hold names: neither column of names is empty.
        ASSERT_TRUE(given);
        if (l.code == 14209) {
            // The left side's counts are those of all its files: each event's counts of the run summed.
            std::map<std::string, long> sums;
            ASSERT_TRUE(run[1]);
            for (const auto& row : *run[1])
                if (row.size() == 3) sums[row[1]] += std::atol(row[2].c_str());
            size_t counted = 0;
            for (const auto& row : *given) {
                if (row.size() < 2 || row[0].empty()) continue;
                EXPECT_EQ(row[1], std::to_string(sums[row[0]])) << row[0];
                ++counted;
            }
            EXPECT_EQ(counted, sums.size());
        }
        for (size_t column : {size_t(0), l.titles.size() / 2}) {
            EXPECT_TRUE(std::any_of(given->begin(), given->end(),
                                    [&](const std::vector<std::string>& row) { return row.size() > column && !row[column].empty(); }))
                << "column " << column;
        }
    }
    EXPECT_EQ(programRuns_, 1);
}

// The Speedtally report of the format-8 log alone: two user IDs typed into the first and the second
// entry of the User Info list (its entries share their boxes' ids), Process, View: the matched
// users are the two typed, and a double click on the second shows that user's lines of the file,
// the tool's BuildUserLoginSessions of a run of the same file.
TEST_F(WindowSweepTables, SpeedtallyReportMatchesTheReportTool) {
    const ToolRows activity = Tool("live", {"BuildUserActivityTable", "All Files"});
    ASSERT_TRUE(activity && activity->size() >= 2) << "the tool gave no users";
    const std::string first = activity->front().at(1), second = activity->back().at(1);
    ASSERT_NE(first, second);
    const std::string users = tmp_->file("speedtally-users.txt"), report = tmp_->file("speedtally-report.txt");
    std::filesystem::remove(users);
    std::filesystem::remove(report);
    // Entry 1 is there once "Add UserID" (21001) added it.
    const auto r = Play("live",
                        {"click #1000", "front Speedtally", "click #21001", "idle", "click #1112:0", "type " + first,
                         "click #1112:1", "type " + second, "choose " + folders_->at("live") + "/stats8.log",
                         "click #1082", "idle", "click #1002", "idle", "status", "click #1005", "idle",
                         "export #11137 " + users, "dclick-row #11137 1", "idle", "windows", "export #0 " + report},
                        false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("status=Done Processing....\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window=" + second + " -stats8.log\n"), std::string::npos) << r.out;
    Rows matched = Exported(users), typed = {{first}, {second}};
    std::sort(matched.begin(), matched.end());
    std::sort(typed.begin(), typed.end());
    EXPECT_EQ(matched, typed);
    Compare("Speedtally Report | #0 BuildUserLoginSessions 0 " + second + " stats8.log", Exported(report),
            Tool("live", {"BuildUserLoginSessions", "0", second, "stats8.log"}), false);
}

}  // namespace
