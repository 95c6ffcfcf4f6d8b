// The comparison report windows over the Monday (left) and Tuesday (right) analyses saved by the
// program: the "Data Report" with its saved "Frequent Users" tables, login users, hourly table and
// chart; the "Performance  Comparison" form; the "Charts" form with its commands, hidden buttons
// and series; files gone after loading; and the windows played by qn-script against their goldens.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <map>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_form_fill.h"
#include "compare/comparison_report_window.h"
#include "compare/comparison_tables.h"
#include "compare/comparison_values.h"
#include "compare/data_comparison_window.h"
#include "core/code_tables.h"
#include "core/keyed_table.h"
#include "core/run_display.h"
#include "core/vozeveva_app.h"
#include "data/analysis_session.h"
#include "data/report_text.h"
#include "fields/blob_field.h"
#include "fields/choice_field.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/image_ops.h"
#include "fields/mem_data_source.h"
#include "fields/res_field.h"
#include "fields/tab_group.h"
#include "graphics/image_codecs.h"
#include "output/chart.h"
#include "platform/ui/window.h"
#include "windows/group.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"
#include "fields/zwt_column.h"
#include "saved_analyses.h"
#include "support/png_compare.h"
#include "viewer_fixture.h"

namespace {

using Base = comparisontest::SavedAnalyses<viewertest::ViewerTest>;

// A pane's rows as its data source holds them: cells joined by tabs, each row ended by a newline.
std::string PaneText(CZwtPane* pane) {
    auto* source = pane ? dynamic_cast<CMemDataSource*>(pane->DataSource()) : nullptr;
    if (!source) return "<no pane>";
    std::string text;
    for (int32_t row = 0; row < source->GetRowCount(); ++row) {
        for (int32_t column = 0; column < source->GetColumnCount(); ++column) {
            const char* bytes = nullptr;
            int32_t length = 0;
            if (column) text += '\t';
            if (source->CellBytes(row, column, &bytes, &length) && bytes && length > 0)
                text.append(bytes, static_cast<size_t>(length));
        }
        text += '\n';
    }
    return text;
}

// A box's picture bytes ("" without one).
std::string Picture(CForm* form, int16_t id) {
    CBox* box = form ? form->FindBox(id) : nullptr;
    if (!box) return {};
    const int32_t length = box->GetPictureDataLength();
    std::string bytes(static_cast<size_t>(std::max<int32_t>(length, 0)), '\0');
    const int32_t n = length > 0 ? box->GetPictureData(bytes.data(), length) : 0;
    bytes.resize(static_cast<size_t>(std::clamp<int32_t>(n, 0, length)));
    return bytes;
}

// Whether a picture box shows exactly what its bytes decode to (a chart's box is handed its
// pixels with the bytes rather than decoding them).
bool ShowsItsBytes(CForm* form, int16_t id) {
    auto* field = dynamic_cast<CBlobField*>(form ? form->FindBox(id) : nullptr);
    const std::string bytes = Picture(form, id);
    if (!field || bytes.empty()) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    DecodedImage decoded;
    if (DecodeImage(p, bytes.size(), DetectImageFormat(p, bytes.size()), &decoded) != 0) return false;
    return decoded.width == field->Picture().width && decoded.pixels == field->Picture().pixels;
}

std::string HandleBytes(MemHandle h) {
    if (!h) return {};
    std::string bytes;
    {
        HandleLock lock(h);
        bytes.assign(static_cast<const char*>(lock.data()), GetHandleLength(h));
    }
    FreeHandle(&h);
    return bytes;
}

enum class Kind { Hour, Weekday, Month };

// What a chart of the comparison draws for two series.
std::string ExpectedChart(Kind kind, const int32_t* left, const int32_t* right, int32_t code, int width = 518,
                          int height = 387, bool twin = true) {
    CChart chart;
    chart.CreateImage(width, height, false);
    MemHandle h = kind == Kind::Weekday ? chart.DrawWeeklyComparisonChart(left, right, code)
                  : kind == Kind::Month ? chart.DrawMonthlyComparisonChart(left, right, code)
                  : twin                ? chart.DrawDailyComparisonChartTwin(left, right, code)
                                        : chart.DrawDailyComparisonChart(left, right, code);
    std::string bytes = HandleBytes(h);
    chart.FreeImage();
    return bytes;
}

class ComparisonReportFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        InstallChoiceClassFactories();
        InstallDisplayFieldFactories();
        InstallFormLayoutFactories();
        InstallDateAndResourceFieldFactories();
        InstallImageCodecs();
        saved_ = GetComparisonReportHooks();
        run_ = new CVozevevaApp();
        PrepareSession(*run_, display_, {});
        InstallComparisonReportWindows();
    }
    void TearDown() override {
        for (CComparisonReportWindow* w : windows_) w->Dispose();
        DrainEventQueue();
        ResetComparisonSets();
        SetComparisonReportHooks(saved_);
        run_->ClearAnalysisTables();
        delete run_;
        Base::TearDown();
    }
    void Load(const std::string& left, const std::string& right) {
        std::string reason;
        ASSERT_TRUE(LoadComparisonSession(*run_, left, right, &reason)) << reason;
    }
    // Opens through the Data Comparison window's hooks, as its row icons and items do.
    CComparisonReportWindow* OpenRow(int16_t id) {
        GetComparisonReportHooks().openReport(id);
        return Keep();
    }
    CComparisonReportWindow* OpenCharts() {
        GetComparisonReportHooks().openChartsWindow();
        return Keep();
    }
    CComparisonReportWindow* OpenPerformance() {
        GetComparisonReportHooks().openPerformanceWindow();
        return Keep();
    }
    CComparisonReportWindow* Keep() {
        CComparisonReportWindow* w = GetCurrentComparisonReportWindow();
        EXPECT_NE(w, nullptr);
        if (w) windows_.push_back(w);
        return w;
    }
    std::string Text(CComparisonReportWindow* w, int16_t id) {
        CForm* form = w->GetForm();
        if (!form || !form->FindBox(id)) return "<no box>";
        return ComparisonBoxText(form, id);
    }
    std::string Tool(const std::vector<std::string>& args) {
        const qntest::ProgramResult r = qntest::RunProgram(QN_REPORT_TABLE_PATH, args, home_->root().path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    std::string Title(CComparisonReportWindow* w) {
        return GetWindowTextUtf8(w->GetHWND());
    }
    // A click on tab `index` of tab group `group`.
    void ClickTab(CComparisonReportWindow* w, int16_t group, int index) {
        auto* tabs = dynamic_cast<CMainTabGroup*>(w->GetForm()->FindBox(group));
        ASSERT_NE(tabs, nullptr);
        RECT r{};
        ASSERT_TRUE(tabs->GetTabHeaderRect(index, &r));
        gMouseDownWindow = w->GetForm();
        w->GetForm()->MouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    ComparisonReportHooks saved_{};
    CVozevevaApp* run_ = nullptr;
    CRecordingRunDisplay display_;
    std::vector<CComparisonReportWindow*> windows_;
    qntest::TempDir tmp_;
};

using ComparisonReportWindow = ComparisonReportFixture;
using ComparisonCharts = ComparisonReportFixture;

TEST_F(ComparisonReportWindow, DataReportShowsBothSavedFilesAndTheHourlyActivity) {
    Load(*mon_, *tue_);
    CComparisonReportWindow* w = OpenRow(1900);
    ASSERT_NE(w, nullptr);
    CComparisonReportForm* form = w->ComparisonForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Title(w), "Quillane Comparison Report");
    EXPECT_EQ(Text(w, 1004), "Mon.qnl");
    EXPECT_EQ(Text(w, 1005), "Tue.qnl");
    // The "Frequent Users" panes hold the files' own 'Qten' tables, readable: the left analysis
    // covers two files and shows its table of all of them (-1), the right one its one file's (0).
    EXPECT_EQ(PaneText(form->LeftFrequentPane()),
              Tool({"--load", *mon_, "--unscramble", "LoadAnalysedResource", "Qten", "-1"}));
    EXPECT_NE(PaneText(form->LeftFrequentPane()).find("anna\t2"), std::string::npos);
    EXPECT_EQ(PaneText(form->RightFrequentPane()),
              Tool({"--load", *tue_, "--unscramble", "LoadAnalysedResource", "Qten", "0"}));
    EXPECT_FALSE(PaneText(form->RightFrequentPane()).empty());
    // Hourly activity: the left side, "All Files", shows its run-wide hours (8, 14 and 23).
    const std::string hourly = PaneText(form->HourlyActivityPane());
    EXPECT_EQ(hourly, Tool({"--load", *mon_, "--load", *tue_, "BuildHourlyActivityText", "1900"}));
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = hourly.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(hourly.substr(at, end - at));
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows.front().substr(0, 6), "00:01\t");
    EXPECT_EQ(rows.back().substr(0, 6), "23:24\t");
    EXPECT_EQ(rows[8], "08:09\t1\t33.33 %\t1\t100.00 %");
    EXPECT_EQ(rows[14], "14:15\t1\t33.33 %\t0\t0.00 %");
    EXPECT_EQ(rows[23], "23:24\t1\t33.33 %\t0\t0.00 %");
    for (int h : {0, 9, 10, 22}) EXPECT_EQ(rows[size_t(h)].substr(5, 10), "\t0\t0.00 %\t") << rows[size_t(h)];
    // The chart: the two sides' hours as the daily comparison chart draws them at 450 x 420.
    int32_t left[24] = {}, right[24] = {};
    left[8] = left[14] = left[23] = 1;
    right[8] = 1;
    EXPECT_TRUE(Picture(form, 1030) == ExpectedChart(Kind::Hour, left, right, 1, 450, 420, false));
    EXPECT_TRUE(ShowsItsBytes(form, 1030));
    // "Frequent Users" first; each tab shows its own panes.
    EXPECT_TRUE(form->LeftFrequentPane()->IsVisible());
    EXPECT_TRUE(form->RightFrequentPane()->IsVisible());
    EXPECT_FALSE(form->LoginUserIdPane()->IsVisible());
    EXPECT_FALSE(form->HourlyActivityPane()->IsVisible());
    const struct {
        int index;
        bool frequent, login, hourly;
    } tabs[] = {{1, false, true, false}, {2, false, false, true}, {3, false, false, false}, {0, true, false, false}};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.index);
        ClickTab(w, 1011, t.index);
        EXPECT_EQ(form->LeftFrequentPane()->IsVisible(), t.frequent);
        EXPECT_EQ(form->RightFrequentPane()->IsVisible(), t.frequent);
        EXPECT_EQ(form->LoginUserIdPane()->IsVisible(), t.login);
        EXPECT_EQ(form->HourlyActivityPane()->IsVisible(), t.hourly);
    }
}

// The short "Frequent Users" form: the same saved tables, one column of user ids, hidden until
// their tab is clicked.
TEST_F(ComparisonReportWindow, LoginDurationTableShowsTheSavedUserIdsAloneUntilItsTab) {
    Load(*mon_, *tue_);
    auto* w = new CComparisonReportWindow();
    windows_.push_back(w);
    ASSERT_EQ(w->OpenForm(kDataReportForm, -1, 0, 0, -1, 0, 0, nullptr), 0);
    EXPECT_EQ(w->ShowLoginDurationTable(1900), 1);
    CComparisonReportForm* form = w->ComparisonForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(w, 1004), "Mon.qnl");
    EXPECT_EQ(Text(w, 1005), "Tue.qnl");
    // The two-file analysis shows its table of all files, the one-file analysis its file's.
    const struct {
        CZwtPane* pane;
        const std::string* file;
        const char* id;
    } sides[] = {{form->LeftFrequentPane(), mon_, "-1"}, {form->RightFrequentPane(), tue_, "0"}};
    for (const auto& side : sides) {
        SCOPED_TRACE(*side.file);
        ASSERT_NE(side.pane, nullptr);
        EXPECT_FALSE(side.pane->IsVisible());
        // "UserID" alone (no group column is left), 130 wide, over the table's first column.
        ASSERT_EQ(side.pane->GetColumnCount(), 1);
        CZwtColumn* column = side.pane->GetColumn(0);
        ASSERT_NE(column, nullptr);
        unsigned char title[256] = {};
        column->GetTitle(title);
        EXPECT_EQ(PStrToString(title), "UserID");
        EXPECT_EQ(column->width_, 130);
        EXPECT_EQ(column->dataSourceColumn_, 0);
        // The source holds the whole saved table, as the tool reads it.
        const std::string stored = Tool({"--load", *side.file, "--unscramble", "LoadAnalysedResource", "Qten", side.id});
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(PaneText(side.pane), stored);
    }
    ClickTab(w, 1011, 0);
    EXPECT_TRUE(form->LeftFrequentPane()->IsVisible());
    EXPECT_TRUE(form->RightFrequentPane()->IsVisible());
}

TEST_F(ComparisonReportWindow, LoginUsersAreListedOncePerSide) {
    Load(*mon_, *tue_);
    CComparisonReportWindow* w = OpenRow(1900);
    ASSERT_NE(w, nullptr);
    const std::string text = PaneText(w->ComparisonForm()->LoginUserIdPane());
    EXPECT_EQ(text, Tool({"--load", *mon_, "--load", *tue_, "BuildLoginUserIdText", "1900"}));
    // Each user at most once in each column, whatever the number of login records.
    std::vector<std::string> seen[2];
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string row = text.substr(at, end - at);
        const size_t tab = row.find('\t');
        ASSERT_NE(tab, std::string::npos) << row;
        for (int side = 0; side < 2; ++side) {
            const std::string user = side == 0 ? row.substr(0, tab) : row.substr(tab + 1);
            if (user.empty()) continue;
            EXPECT_EQ(std::count(seen[side].begin(), seen[side].end(), user), 0) << user;
            seen[side].push_back(user);
        }
    }
    EXPECT_FALSE(seen[0].empty());
    // A user with several matching records on one side: listed once.
    NameList names;
    AnalysisDataSet& left = GetComparisonDataSet(kLeftSide).Bundle();
    CollectProtocolLoginUsers(left, &names, 0, 0x2);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The column titles name the files.
    CZwtPane* pane = w->ComparisonForm()->LoginUserIdPane();
    ASSERT_EQ(pane->GetColumnCount(), 2);
    for (int i = 0; i < 2; ++i) {
        unsigned char title[256] = {0};
        pane->GetColumn(i)->GetTitle(title);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), i ? "Tue.qnl UserID" : "Mon.qnl UserID");
        // Drawn as text, never as icons.
        EXPECT_TRUE(pane->GetColumn(i)->IsTextFormat());
    }
    for (int i = 0; i < w->ComparisonForm()->HourlyActivityPane()->GetColumnCount(); ++i)
        EXPECT_TRUE(w->ComparisonForm()->HourlyActivityPane()->GetColumn(i)->IsTextFormat()) << i;
}

TEST_F(ComparisonReportWindow, HourlyCountsAndBaseComeFromOneRecord) {
    // Two records of the side's name: the first one gives both the counts and the percentages.
    ComparisonDataSet& set = GetComparisonDataSet(kRightSide);
    AnalysisDataSet& ds = set.Bundle();
    FileAnalysis first{}, second{};
    std::strcpy(first.Name, "Day.log");
    std::strcpy(second.Name, "DAY.LOG");
    const report::ProtocolSlots slots = report::SlotsOf(1);
    first.HourlyLogins[slots.fileBlock][3] = 1;
    first.HourlyLogins[slots.fileBlock][4] = 3;
    second.HourlyLogins[slots.fileBlock][3] = 50;
    ds.fileAnalyses->push_back(first);
    ds.fileAnalyses->push_back(second);
    int32_t l[24], r[24];
    const std::string text =
        BuildHourlyActivityText(GetComparisonDataSet(kLeftSide).Bundle(), "All Files", ds, "day.log", 1, l, r);
    EXPECT_NE(text.find("03:04\t0\t0.00 %\t1\t25.00 %\r04:05\t0\t0.00 %\t3\t75.00 %\r"), std::string::npos) << text;
    EXPECT_EQ(r[3], 1);
    // Index 4 and indexes outside 1-13 leave everything at 0.
    for (int32_t index : {4, 0, 14}) {
        BuildHourlyActivityText(ds, "day.log", ds, "day.log", index, l, r);
        EXPECT_EQ(std::count(r, r + 24, 0), 24) << index;
    }
    // "All Files" is the side's run-wide block of the protocol, not a record of that name.
    ds.state->HourlyLogins[slots.runHourBlock][5] = 7;
    ds.state->HourlyLogins[slots.runHourBlock][6] = 1;
    const std::string all = BuildHourlyActivityText(ds, "All Files", ds, "All Files", 1, l, r);
    EXPECT_EQ(l[5], 7);
    EXPECT_EQ(r[6], 1);
    EXPECT_NE(all.find("05:06\t7\t87.50 %\t7\t87.50 %\r06:07\t1\t12.50 %\t1\t12.50 %\r"), std::string::npos) << all;
    for (int32_t index : {4, 0, 14}) {
        BuildHourlyActivityText(ds, "All Files", ds, "All Files", index, l, r);
        EXPECT_EQ(std::count(l, l + 24, 0), 24) << index;
    }
}

// The values a side's fields show (label, minimum or average, maximum per row), or the differences'.
std::string ShownPerformance(CForm* form, int which) {
    std::string shown;
    for (const ComparisonFieldRow& row : ComparisonFieldTable) {
        const int32_t low = which == 0 ? row.leftLow : which == 1 ? row.rightLow : row.diffLow;
        const int32_t high = which == 0 ? row.leftHigh : which == 1 ? row.rightHigh : row.diffHigh;
        shown += std::string(row.label) + "\t" + ComparisonBoxText(form, static_cast<int16_t>(low)) + "\t" +
                 ComparisonBoxText(form, static_cast<int16_t>(high)) + "\n";
    }
    return shown;
}

TEST_F(ComparisonReportWindow, PerformanceFormShowsChoicesOrOneFilesValues) {
    Load(*mon_, *tue_);
    CComparisonReportWindow* w = OpenPerformance();
    ASSERT_NE(w, nullptr);
    CForm* form = w->GetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Title(w), "Performance  Comparison");
    // Monday has two files: its choices, showing "All Files", and its name field off.
    CBox* choices = form->FindBox(2550);
    ASSERT_NE(choices, nullptr);
    EXPECT_FALSE(choices->IsDisabled());
    EXPECT_TRUE(form->FindBox(1080)->IsDisabled());
    auto* list = dynamic_cast<CFieldWithChoices*>(choices);
    ASSERT_NE(list, nullptr);
    std::string items;
    {
        MemHandle h = list->GetChoices();
        HandleLock lock(h);
        items.assign(static_cast<const char*>(lock.data()), GetHandleLength(h));
    }
    EXPECT_EQ(items.substr(0, items.find('\0')), "All Files =0;a.log=1;b.log=2;");
    // Tuesday has one file: its name, values, and its server's version and build.
    EXPECT_TRUE(form->FindBox(2551)->IsDisabled());
    EXPECT_FALSE(form->FindBox(1081)->IsDisabled());
    EXPECT_EQ(Text(w, 1081), "c.log");
    const std::string values = Tool({"--load", *mon_, "--load", *tue_, "ShowPerformanceValues", "right", "c.log"});
    EXPECT_EQ(ShownPerformance(form, 1), values);
    EXPECT_EQ(ShownPerformance(form, 2),
              Tool({"--load", *mon_, "--load", *tue_, "ShowPerformanceDifferences", "All Files", "c.log"}));
    EXPECT_NE(values.find("Network Connections\t12\t12"), std::string::npos);
    EXPECT_EQ(Text(w, 1002) + "\t" + Text(w, 1003) + "\n",
              Tool({"--load", *mon_, "--load", *tue_, "ShowServerVersion", "right", "c.log"}));
}

// A side of several files with server statistics shows the values of all of them under "All Files"
// (never the template's zeros), the server's version and build, and a file's own values once it is
// chosen; the differences follow.
TEST_F(ComparisonReportWindow, PerformanceFormShowsAllFilesValuesAndTheChosenFilesOnes) {
    const std::string perf = Save(*home_, "compare_perf", "Perf");
    Load(perf, *tue_);
    CComparisonReportWindow* w = OpenPerformance();
    ASSERT_NE(w, nullptr);
    CForm* form = w->GetForm();
    ASSERT_NE(form, nullptr);
    CBox* choices = form->FindBox(2550);
    ASSERT_NE(choices, nullptr);
    EXPECT_FALSE(choices->IsDisabled());
    EXPECT_EQ(Text(w, 2550), "All Files ");
    const std::vector<std::string> sides{"--load", perf, "--load", *tue_};
    auto tool = [&](std::vector<std::string> operation) {
        std::vector<std::string> args = sides;
        args.insert(args.end(), operation.begin(), operation.end());
        return Tool(args);
    };
    const std::string all = tool({"ShowPerformanceValues", "left", "All Files"});
    EXPECT_NE(all.find("Network Connections\t3\t30\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Remote Session\t2\t9\n"), std::string::npos) << all;
    EXPECT_EQ(ShownPerformance(form, 0), all);
    EXPECT_EQ(ShownPerformance(form, 2), tool({"ShowPerformanceDifferences", "All Files", "c.log"}));
    // The version and build of the last file whose records carry them: the right side's one file
    // is shown after the left, so they are read from the tool for the right.
    EXPECT_NE(Text(w, 1002), "");
    EXPECT_EQ(Text(w, 1002) + "\t" + Text(w, 1003) + "\n", tool({"ShowServerVersion", "right", "c.log"}));
    EXPECT_EQ(tool({"ShowServerVersion", "left", "All Files"}), "8\t515\n");
    // Choosing one of the files shows that file's values, its version and build, and the
    // differences from it.
    for (const auto& [value, file, version] :
         {std::tuple{1, "d1.log", "7\t412"}, std::tuple{2, "d2.log", "8\t515"}, std::tuple{0, "All Files", "8\t515"}}) {
        SCOPED_TRACE(file);
        form->SetValueByID(2550, value);
        form->BoxChanged(choices);
        EXPECT_EQ(ShownPerformance(form, 0), tool({"ShowPerformanceValues", "left", file}));
        EXPECT_EQ(ShownPerformance(form, 2), tool({"ShowPerformanceDifferences", file, "c.log"}));
        EXPECT_EQ(Text(w, 1002) + "\t" + Text(w, 1003), version);
    }
    EXPECT_NE(tool({"ShowPerformanceValues", "left", "d1.log"}), all);
}

TEST_F(ComparisonReportWindow, AFileGoneAfterLoadingLeavesItsPaneEmptyAndTheRestFilled) {
    const std::string copy = tmp_.file("Tue.qnl");
    qntest::WriteFileBytes(copy, qntest::ReadFileBytes(*tue_));
    Load(*mon_, copy);
    ASSERT_EQ(std::remove(copy.c_str()), 0);
    CComparisonReportWindow* w = OpenRow(1900);
    ASSERT_NE(w, nullptr);
    CComparisonReportForm* form = w->ComparisonForm();
    EXPECT_EQ(PaneText(form->RightFrequentPane()), "");
    EXPECT_NE(PaneText(form->LeftFrequentPane()), "");
    EXPECT_NE(PaneText(form->HourlyActivityPane()).find("08:09\t1\t33.33 %\t1\t100.00 %"), std::string::npos);
    // A damaged file: the same empty pane, no message.
    qntest::WriteFileBytes(copy, qntest::ReadFileBytes(*tue_).substr(0, 200));
    CComparisonReportWindow* again = OpenRow(1900);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PaneText(again->ComparisonForm()->RightFrequentPane()), "");
    // A protocol neither file has a table for: both panes empty, with their three columns.
    CComparisonReportWindow* smtp = OpenRow(1905);
    ASSERT_NE(smtp, nullptr);
    EXPECT_EQ(Title(smtp), "SMTP Comparison Report");
    EXPECT_EQ(PaneText(smtp->ComparisonForm()->LeftFrequentPane()), "");
    EXPECT_EQ(smtp->ComparisonForm()->LeftFrequentPane()->GetColumnCount(), 3);
}

TEST_F(ComparisonReportWindow, DisposeClearsTheGlobalOnlyForItsOwnWindow) {
    Load(*mon_, *tue_);
    CComparisonReportWindow* older = OpenRow(1900);
    CComparisonReportWindow* newer = OpenRow(1901);
    ASSERT_NE(older, newer);
    // Every window loads the comparison field table, keyed by statistic: the same 14 rows again.
    CKeyedTable& fields = ComparisonFieldKeyedTable();
    EXPECT_EQ(fields.GetCount(), 14);
    const int index = fields.Find(int64_t{2301});
    ASSERT_GE(index, 0);
    int32_t row[11] = {};
    fields.CopyRecordAt(row, index);
    EXPECT_EQ(std::vector<int32_t>(row, row + 11),
              (std::vector<int32_t>{7, 2301, 1916, 1917, 1063, 1069, 1075, 1381, 4, 4, 0}));
    older->Dispose();
    windows_.erase(windows_.begin());
    EXPECT_EQ(GetCurrentComparisonReportWindow(), newer);
    newer->Dispose();
    windows_.clear();
    EXPECT_EQ(GetCurrentComparisonReportWindow(), nullptr);
}

TEST_F(ComparisonReportWindow, CompareButtonBringsTheDataComparisonWindowToTheFront) {
    Load(*mon_, *tue_);
    const EngineHooks engine = GetEngineHooks();
    InstallDataComparisonWindow();
    CReportWindows::OpenDataComparisonWindow(0, 0, 800, 100);
    CDataComparisonWindow* comparison = GetDataComparisonWindowObject();
    ASSERT_NE(comparison, nullptr);
    CComparisonReportWindow* charts = OpenCharts();
    ASSERT_NE(charts, nullptr);
    // Which of the two stands higher in the screen's stack of windows.
    auto chartsAbove = [&] {
        for (HWND h = GetTopWindow(GetParent(charts->GetHWND())); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (h == charts->GetHWND()) return true;
            if (h == comparison->GetHWND()) return false;
        }
        return false;
    };
    qnui::PumpMessages();
    EXPECT_TRUE(chartsAbove());
    // 7108 without a main window does nothing; 7110 brings the Data Comparison window forward.
    charts->GetForm()->DoCommand(7108);
    qnui::PumpMessages();
    EXPECT_TRUE(chartsAbove());
    charts->GetForm()->DoCommand(7110);
    qnui::PumpMessages();
    EXPECT_FALSE(chartsAbove());
    comparison->Dispose();
    SetReportKindOps(ReportKind::DataComparison, ReportKindOps{});
    SetEngineHooks(engine);
}

// ---- Charts

TEST_F(ComparisonCharts, OpeningDrawsTheAllLoginsChartsAndCifsDrawsCode19) {
    Load(*mon_, *tue_);
    CComparisonReportWindow* w = OpenCharts();
    ASSERT_NE(w, nullptr);
    CForm* form = w->GetForm();
    AnalysisDataSet &left = GetComparisonDataSet(kLeftSide).Bundle(), &right = GetComparisonDataSet(kRightSide).Bundle();
    struct Case {
        int32_t code;
        int32_t command;  // 0: the charts the window opens with
    } cases[] = {{20, 0}, {19, 114}, {1, 113}, {20, 112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.command) form->DoCommand(c.command);
        int32_t lh[24], rh[24], lw[7], rw[7], lm[12], rm[12];
        ComparisonHourlySeries(left, c.code, lh);
        ComparisonHourlySeries(right, c.code, rh);
        ComparisonWeekdaySeries(left, c.code, lw);
        ComparisonWeekdaySeries(right, c.code, rw);
        ComparisonMonthSeries(left, c.code, lm);
        ComparisonMonthSeries(right, c.code, rm);
        EXPECT_TRUE(Picture(form, 1063) == ExpectedChart(Kind::Hour, lh, rh, c.code));
        EXPECT_TRUE(Picture(form, 1012) == ExpectedChart(Kind::Weekday, lw, rw, c.code));
        EXPECT_TRUE(Picture(form, 1014) == ExpectedChart(Kind::Month, lm, rm, c.code));
        for (int16_t id : {1063, 1012, 1014}) EXPECT_TRUE(ShowsItsBytes(form, id)) << id;
    }
    // The all-logins series count every login of each side (Monday 5, Tuesday 1).
    int32_t hours[24], days[7];
    ComparisonHourlySeries(left, 20, hours);
    ComparisonWeekdaySeries(left, 20, days);
    int32_t total = 0;
    for (int i = 0; i < kComparisonRows; ++i) total += left.state->ProtocolLogins[i];
    EXPECT_EQ(std::accumulate(hours, hours + 24, 0), total);
    EXPECT_EQ(std::accumulate(days, days + 7, 0), total);
    ComparisonHourlySeries(right, 19, hours);
    EXPECT_EQ(std::accumulate(hours, hours + 24, 0), 0);
}

// The ids that more than one box of the tree under `box` carries (0, the unnamed boxes', aside).
void CollectRepeatedIds(CBox* box, std::map<int16_t, int>* seen, std::vector<int16_t>* repeated) {
    if (!box) return;
    if (box->ID() != 0 && ++(*seen)[box->ID()] == 2) repeated->push_back(box->ID());
    if (!box->IsGroup()) return;
    auto* group = static_cast<CGroup*>(box);
    for (int32_t i = 0; i < group->CountChildren(); ++i) CollectRepeatedIds(group->GetChild(i), seen, repeated);
}

TEST_F(ComparisonCharts, TheFormCarriesItsHeadingAndOneLabelledButtonPerChart) {

    Load(*mon_, *tue_);
    CComparisonReportWindow* w = OpenCharts();
    ASSERT_NE(w, nullptr);
    CForm* form = w->GetForm();
    ASSERT_NE(form, nullptr);
    // The heading: the banner picture by reference ('PNGf' 1011) and the two heading icons.
    // Each box has an id of its own: a look-up by id finds the one meant.
    std::map<int16_t, int> seen;
    std::vector<int16_t> repeated;
    CollectRepeatedIds(form->FormRootBox(), &seen, &repeated);
    EXPECT_TRUE(repeated.empty()) << repeated.front();
    EXPECT_GT(seen.size(), 40u);
    CBox* banner = form->FindBox(1256);
    ASSERT_NE(banner, nullptr);
    uint8_t reference[8] = {};
    ASSERT_EQ(banner->GetPictureData(reference, 8), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reference), 4), "PNGf");
    EXPECT_EQ((reference[6] << 8) | reference[7], 1011);
    for (const auto& [id, icon] : {std::pair<int16_t, int16_t>{1016, 11223}, {1015, 11224}}) {
        auto* field = dynamic_cast<CResField*>(form->FindBox(id));
        ASSERT_NE(field, nullptr) << id;
        EXPECT_EQ(field->ResourceID(), icon) << id;
    }
    const struct {
        int16_t button;
        int32_t command;
        int16_t label;
        const char* name;
    } rows[] = {{1000, 112, 1019, "All Logins"}, {1002, 113, 1020, "Quillane"}, {1007, 102, 1021, "Voice"},
                {1008, 103, 1022, "HTTP"},       {1011, 104, 1023, "POP3"},     {1001, 105, 1024, "IMAP4"},
                {1004, 106, 1025, "SMTP"},       {1005, 107, 1026, "NNTP"},     {1010, 108, 1027, "FTP"},
                {1030, 109, 1028, "Gateway"},    {1046, 110, 1013, "Finger"},   {1009, 111, 1029, "LDAP"},
                {1081, 114, 1082, "CIFS"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CBox* button = form->FindBox(row.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetParent() ? button->GetParent()->ID() : 0, 1003);
        EXPECT_EQ(button->Cmd(), row.command);
        EXPECT_EQ(Text(w, row.button), std::string(row.name) + " Chart");
        EXPECT_EQ(Text(w, row.label), row.name);
        // The label stays even where the button of an unused protocol is hidden.
        EXPECT_FALSE(form->FindBox(row.label)->IsHidden());
    }
}

TEST_F(ComparisonCharts, SeriesOfFileRecords) {
    // A side of three records: months 2, 0 and 13; only month 2 adds to the month chart, all three to
    // the weekday chart.
    AnalysisDataSet& ds = GetComparisonDataSet(kLeftSide).Bundle();
    const report::ProtocolSlots cifs = report::SlotsOf(13);
    for (int16_t month : {int16_t{2}, int16_t{0}, int16_t{13}}) {
        FileAnalysis fa{};
        fa.RecordMonth = month;
        fa.AccessLogins[0] = 2;
        fa.AccessLogins[cifs.fileSlot] = 3;
        fa.WeekdayTotal[1] = 1;
        fa.WeekdayLogins[cifs.fileBlock][7] = 4;
        ds.fileAnalyses->push_back(fa);
    }
    ds.state->HourlyLogins[cifs.runHourBlock][5] = 9;
    const struct {
        int32_t code;
        int32_t february, sunday, saturday, hour5;
    } cases[] = {{20, 5, 3, 0, 9}, {19, 3, 0, 12, 9}, {1, 2, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        int32_t m[12], w[7], h[24];
        ComparisonMonthSeries(ds, c.code, m);
        ComparisonWeekdaySeries(ds, c.code, w);
        ComparisonHourlySeries(ds, c.code, h);
        EXPECT_EQ(m[1], c.february);
        EXPECT_EQ(std::accumulate(m, m + 12, 0), c.february);
        EXPECT_EQ(w[0], c.sunday);
        EXPECT_EQ(w[6], c.saturday);
        EXPECT_EQ(h[5], c.hour5);
    }
    // A side without file records: zero weekday and month series.
    int32_t m[12], w[7];
    ComparisonMonthSeries(GetComparisonDataSet(kRightSide).Bundle(), 20, m);
    ComparisonWeekdaySeries(GetComparisonDataSet(kRightSide).Bundle(), 20, w);
    EXPECT_EQ(std::accumulate(m, m + 12, 0) + std::accumulate(w, w + 7, 0), 0);
}

TEST_F(ComparisonCharts, ButtonsOfProtocolsNeitherSideUsedAreHidden) {
    const struct {
        int32_t leftHttp, rightHttp;
        bool hidden;
    } cases[] = {{0, 0, true}, {0, 4, false}, {2, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.leftHttp) + "," + std::to_string(c.rightHttp));
        GetComparisonDataSet(kLeftSide).Bundle().state->ProtocolLogins[1] = c.leftHttp;
        GetComparisonDataSet(kRightSide).Bundle().state->ProtocolLogins[1] = c.rightHttp;
        CComparisonReportWindow* w = OpenCharts();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetForm()->FindBox(1008)->IsHidden(), c.hidden);
        // "All Logins" always stays; Voice has no logins on either side here.
        EXPECT_FALSE(w->GetForm()->FindBox(1000)->IsHidden());
        EXPECT_TRUE(w->GetForm()->FindBox(1007)->IsHidden());
    }
}

TEST_F(ComparisonCharts, AnOlderChartsWindowDrawsIntoItsOwnBoxes) {
    Load(*mon_, *tue_);
    CComparisonReportWindow* charts = OpenCharts();
    CComparisonReportWindow* report = OpenRow(1900);
    ASSERT_EQ(GetCurrentComparisonReportWindow(), report);
    const std::string reportChart = Picture(report->GetForm(), 1030);
    charts->GetForm()->DoCommand(114);
    int32_t l[7], r[7];
    ComparisonWeekdaySeries(GetComparisonDataSet(kLeftSide).Bundle(), 19, l);
    ComparisonWeekdaySeries(GetComparisonDataSet(kRightSide).Bundle(), 19, r);
    EXPECT_TRUE(Picture(charts->GetForm(), 1012) == ExpectedChart(Kind::Weekday, l, r, 19));
    EXPECT_TRUE(Picture(report->GetForm(), 1030) == reportChart);
    // The global still names the newest window.
    EXPECT_EQ(GetCurrentComparisonReportWindow(), report);
}

// ---- Sides of several files

// Two analyses of five logs each, saved by the program: both sides cover "All Files", the first
// file of each holds no login at all and the last input identified is a web log. The first one is
// saved without the actions (its users' events then carry the action names themselves).
class ComparisonFiveFiles : public ComparisonReportFixture {
protected:
    static void SetUpTestSuite() {
        ComparisonReportFixture::SetUpTestSuite();
        week1_ = new std::string(Save(*home_, "compare_five/Week1", "Week1", {"Actions=0"}));
        week2_ = new std::string(Save(*home_, "compare_five/Week2", "Week2"));
    }
    static void TearDownTestSuite() {
        delete week1_;
        delete week2_;
        week1_ = week2_ = nullptr;
        ComparisonReportFixture::TearDownTestSuite();
    }
    // Column `column` of each row of a table the tool printed.
    static std::vector<std::string> Column(const std::string& table, size_t column) {
        std::vector<std::string> cells;
        for (size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string row = table.substr(at, end - at);
            for (size_t k = 0; k < column && row.find('\t') != std::string::npos; ++k) row.erase(0, row.find('\t') + 1);
            cells.push_back(row.substr(0, row.find('\t')));
        }
        return cells;
    }
    static inline std::string *week1_ = nullptr, *week2_ = nullptr;
};

TEST_F(ComparisonFiveFiles, DataReportShowsEachSidesRunWideHoursUsersAndTable) {
    Load(*week1_, *week2_);
    CComparisonReportWindow* w = OpenRow(1900);
    ASSERT_NE(w, nullptr);
    CComparisonReportForm* form = w->ComparisonForm();
    ASSERT_NE(form, nullptr);
    const struct {
        const std::string* file;
        const char* folder;
        CZwtPane* frequent;
    } sides[] = {{week1_, "compare_five/Week1", form->LeftFrequentPane()},
                 {week2_, "compare_five/Week2", form->RightFrequentPane()}};
    std::vector<std::string> hourCounts[2];
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(*sides[side].file);
        // "Frequent Users": the side's saved table of all its files, as a run of its folder builds
        // it, with the Format 8 file's session times in the third column.
        const std::string stored =
            Tool({"--load", *sides[side].file, "--unscramble", "LoadAnalysedResource", "Qten", "-1"});
        EXPECT_EQ(PaneText(sides[side].frequent), stored);
        EXPECT_EQ(stored, Tool({"--run", qntest::FixturePath(sides[side].folder), "BuildUserLoginsTable", "All Files",
                                "2", "1"}));
        const std::vector<std::string> users = Column(stored, 0), durations = Column(stored, 2);
        EXPECT_GE(users.size(), 5u);
        for (const std::string& d : durations) EXPECT_NE(d.find(" hour "), std::string::npos) << d;
        // Hourly activity: the side's run-wide Quillane hours.
        hourCounts[side] = Column(Tool({"--load", *sides[side].file, "BuildHourlyTable", "1"}), 1);
        ASSERT_EQ(hourCounts[side].size(), 24u);
    }
    const std::string hourly = PaneText(form->HourlyActivityPane());
    EXPECT_EQ(hourly, Tool({"--load", *week1_, "--load", *week2_, "BuildHourlyActivityText", "1900"}));
    const std::vector<std::string> left = Column(hourly, 1), right = Column(hourly, 3);
    EXPECT_EQ(left, hourCounts[0]);
    EXPECT_EQ(right, hourCounts[1]);
    int32_t l[24] = {}, r[24] = {};
    for (size_t h = 0; h < 24 && h < left.size() && h < right.size(); ++h) {
        l[h] = std::stoi(left[h]);
        r[h] = std::stoi(right[h]);
    }
    EXPECT_GT(std::accumulate(l, l + 24, 0), 20);
    EXPECT_GT(std::accumulate(r, r + 24, 0), 20);
    EXPECT_TRUE(Picture(form, 1030) == ExpectedChart(Kind::Hour, l, r, 1, 450, 420, false));
    // "Login UserID": every file's users with a client login, on both sides.
    const std::string logins = PaneText(form->LoginUserIdPane());
    EXPECT_EQ(logins, Tool({"--load", *week1_, "--load", *week2_, "BuildLoginUserIdText", "1900"}));
    size_t leftUsers = 0, rightUsers = 0;
    for (const std::string& u : Column(logins, 0)) leftUsers += !u.empty();
    for (const std::string& u : Column(logins, 1)) rightUsers += !u.empty();
    EXPECT_GE(leftUsers, 5u);
    EXPECT_GE(rightUsers, 5u);
    // The users list of the comparison has rows too.
    const std::string users = Tool({"--load", *week1_, "--load", *week2_, "BuildComparisonListTable", "13500"});
    EXPECT_GE(Column(users, 0).size(), 5u);
}

// ---- Played by qn-script

class ComparisonReportWindowScript : public comparisontest::SavedAnalyses<> {
protected:
    qntest::ProgramResult Play(const std::vector<std::string>& lines, bool x11 = false) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script", script};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    // Both analyses chosen in the Data Comparison window and loaded, then one of its items. The
    // files sit at fixed places, so that their names are the same in every picture.
    std::vector<std::string> Script(int32_t item, const std::vector<std::string>& tail) {
        const std::string folder = "/tmp/qn-comparison-report";
        std::filesystem::create_directories(folder);
        std::vector<std::string> lines{"click #2000", "click #1082"};
        for (const std::string* saved : {mon_, tue_}) {
            const std::string name = saved == mon_ ? "/Mon.qnl" : "/Tue.qnl";
            const std::string staged = tmp_.file("staged.qnl");
            qntest::WriteFileBytes(staged, qntest::ReadFileBytes(*saved));
            std::filesystem::rename(staged, folder + name);
            lines.push_back("choose " + folder + name);
        }
        lines.push_back("idle");
        lines.push_back("report " + std::to_string(item));
        lines.push_back("idle");
        lines.insert(lines.end(), tail.begin(), tail.end());
        return lines;
    }
    qntest::TempDir tmp_;
};

TEST_F(ComparisonReportWindowScript, DataReportFromTheRowIcon) {
    const std::string left = tmp_.file("left.txt"), right = tmp_.file("right.txt"), picture = tmp_.file("chart.png");
    const auto r = Play(Script(1900, {"windows", "text #1004", "text #1005", "export #3500 " + left,
                                      "export #1001 " + right, "picture #1030 " + picture}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Quillane Comparison Report"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("#1004=Mon.qnl\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("#1005=Tue.qnl\n"), std::string::npos) << r.out;
    // The chart picture (its bytes carry the drawing's time stamp, which the in-process test
    // compares): a PNG of 450 x 420.
    const std::string png = qntest::ReadFileBytes(picture);
    ASSERT_GE(png.size(), 24u);
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 450u);
    EXPECT_EQ(be32(20), 420u);
    // Each "Frequent Users" pane holds its file's saved 'Qten' table as the table tool reads it:
    // the two-file analysis its table of all files, the one-file analysis its file's.
    const struct {
        std::string exported;
        const std::string* file;
        const char* id;
    } panes[] = {{left, mon_, "-1"}, {right, tue_, "0"}};
    for (const auto& p : panes) {
        SCOPED_TRACE(*p.file);
        const qntest::ProgramResult stored = qntest::RunProgram(
            QN_REPORT_TABLE_PATH, {"--load", *p.file, "--unscramble", "LoadAnalysedResource", "Qten", p.id}, tmp_.path());
        ASSERT_EQ(stored.status, 0) << stored.err;
        EXPECT_FALSE(stored.out.empty());
        // The pane shows three columns; a saved row may hold fewer cells, which the export leaves
        // empty at the row's end.
        auto trimmed = [](const std::string& text) {
            std::string out;
            for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
                std::string row = text.substr(at, end - at);
                while (!row.empty() && row.back() == '\t') row.pop_back();
                out += row + "\n";
            }
            return out;
        };
        EXPECT_EQ(trimmed(comparisontest::Rows(qntest::ReadFileBytes(p.exported))), trimmed(stored.out));
    }
}

// One golden per form, headless; the same script on the X display gives the same pixels.
struct GoldenCase {
    const char* name;
    int32_t item;
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }
class ComparisonReportGolden : public ComparisonReportWindowScript, public ::testing::WithParamInterface<GoldenCase> {};

std::string GoldenOf(const GoldenCase& c) { return qntest::FixturePath(std::string("compare/") + c.name + ".png"); }

TEST_P(ComparisonReportGolden, HeadlessPictureEqualsTheGolden) {
    const std::string out = tmp_.file("headless.png");
    const auto r = Play(Script(GetParam().item, {"grab-window " + out}));
    ASSERT_EQ(r.status, 0) << r.err;
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    if (update && *update == '1') qntest::WriteFileBytes(GoldenOf(GetParam()), qntest::ReadFileBytes(out));
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, GoldenOf(GetParam()), &first), 0) << first;
}

TEST_P(ComparisonReportGolden, X11GrabEqualsTheGolden) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("x11.png");
    const auto r = Play(Script(GetParam().item, {"grab-window " + out}), true);
    if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, GoldenOf(GetParam()), &first), 0) << first;
}

INSTANTIATE_TEST_SUITE_P(ComparisonReportWindow, ComparisonReportGolden,
                         ::testing::Values(GoldenCase{"data_report", 1900}, GoldenCase{"performance_comparison", 23062},
                                           GoldenCase{"comparison_charts", 14211}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
