// The main client protocol's window (form 1003) over the Monday run: its platform rows, totals and
// client versions, the still hourly chart and the OS chart of its tabs, the client-version boxes
// with "CliVer" 0, platform details of a saved analysis, and command 101.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/program_date_pictures.h"
#include "data/analysis_session.h"
#include "fields/duplication_list.h"
#include "output/chart.h"
#include "protocol_fixture.h"

namespace {

using protocoltest::ProtocolTest;

// Adds two helpers to the protocol fixture: one opens the window for a chosen file, the other
// flattens its platform list into strings that a single comparison can check.
class MainProtocolWindow : public ProtocolTest {
protected:
    CReportWindow* OpenMain(const std::string& file) {
        // The file name reaches the window only through this selection, so it has to be set before
        // command 237 is dispatched. The lookup after Idle() can give null, which is why callers
        // assert the result first.
        CReportWindows::SetSelectedFile(file);
        CReportWindows::DispatchReportCommand(237);
        Idle();
        return GetReportKindWindow(ReportKind::Quillane);
    }
    // The rows of list 11021 as "name|count|percent|tag".
    static std::vector<std::string> Rows(CReportWindow* w) {
        std::vector<std::string> rows;
        // A missing group, or one of another type, casts to null and gives no rows, so an empty
        // result does not tell an absent list from an empty one.
        auto* list = dynamic_cast<CDuplicationList*>(w->GetForm()->FindGroupByID(11021));
        if (!list) return rows;
        for (int32_t i = 0; i < list->CountChildren(); ++i) {
            // The same box ids repeat in every row, and the index i picks the row's own copy. A
            // missing box reads as empty text, and a negative length is raised to 0 because the
            // cast to size_t would turn it into a huge one.
            auto text = [&](int16_t id) {
                char buffer[256] = {0};
                CBox* box = w->GetForm()->FindBoxByID(id, i, true);
                const int32_t n = box ? box->GetData(buffer, sizeof buffer) : 0;
                return std::string(buffer, static_cast<size_t>(std::max(n, 0)));
            };
            CBox* button = w->GetForm()->FindBoxByID(6666, i, true);
            // The tag is the button's TabPos. A row without a button gives -1, which stays
            // distinct from the 0 that the rows of "All Files" carry.
            rows.push_back(text(6667) + "|" + text(6668) + "|" + text(6673) + "|" +
                           std::to_string(button ? button->TabPos() : -1));
        }
        return rows;
    }
};

TEST_F(MainProtocolWindow, PlatformRowsTotalsAndVersionsOfOneFile) {
    Run("qnl/Mon", {"CliVer=1"});
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Title(w), "Quillane Report - a.log");
    EXPECT_EQ(Rows(w), (std::vector<std::string>{"Windows|1|50.00 %|1500", "Mac|1|50.00 %|1501"}));
    EXPECT_EQ(Text(w, 1039), "2");
    EXPECT_EQ(Text(w, 1073), "2");
    EXPECT_EQ(Text(w, 1079), "a.log");
    EXPECT_EQ(Text(w, 1081), "2");
    for (int16_t id : {1041, 2061, 1073}) EXPECT_EQ(w->GetForm()->FindBox(id)->Attrs() & kBoxDisabled, 0u) << id;
    // Each row's button posts its details command; the gauge runs to the total.
    CBox* gauge = w->GetForm()->FindBoxByID(6670, 1, true);
    ASSERT_NE(gauge, nullptr);
    int32_t value = 0;
    gauge->GetValue(&value);
    // Row 1 is Mac, whose gauge holds its count of 1 and not its 50 percent.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(w->GetForm()->FindBoxByID(6666, 1, true)->Cmd(), 1501);
}

TEST_F(MainProtocolWindow, AllFilesRowsNameTheLowerCasePlatformsWithoutCommands) {
    Run("qnl/Mon", {"CliVer=1"});
    CReportWindow* w = OpenMain("All Files");
    ASSERT_NE(w, nullptr);
    // Two of three logins give 66.67 % and one of three gives 33.33 %. The tag 0 stands where a
    // single file's rows have 1500 and 1501.
    EXPECT_EQ(Rows(w), (std::vector<std::string>{"windows|2|66.67 %|0", "mac|1|33.33 %|0"}));
    EXPECT_EQ(Text(w, 1039), "3");
}

TEST_F(MainProtocolWindow, WithoutClientVersionsTheirBoxesAreDisabledAndTheRowsStay) {
    Run("qnl/Mon", {"CliVer=0"});
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    // The boxes must exist, since the result of FindBox is used unchecked; only their disabled bit
    // is looked at.
    for (int16_t id : {1041, 2061, 1073, 1161}) EXPECT_NE(w->GetForm()->FindBox(id)->Attrs() & kBoxDisabled, 0u) << id;
    EXPECT_EQ(Rows(w).size(), 2u);
}

TEST_F(MainProtocolWindow, ChartTabsDrawTheStillHourlyChartAndTheOsChart) {
    Run("qnl/Mon", {"CliVer=1", "Users Daily Activity=1"});
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    const FileAnalysis* record = FindFileAnalysis("a.log");
    ASSERT_NE(record, nullptr);
    ClickTab(w, 4);
    EXPECT_EQ(Tabs(w)->GetCurrentTab()->ID(), 5003);
    RECT r{};
    // The expected chart is drawn at the box's own size, because the two pictures are compared
    // byte for byte.
    ASSERT_TRUE(w->GetForm()->GetBoxBounds(1004, &r));
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(r.right - r.left, r.bottom - r.top, false));
    MemHandle png = chart.DrawServiceHourlyChart(1, record->HourlyLogins[0], true);
    ASSERT_NE(png, 0u);
    // Image data can contain zero bytes, so the length is passed explicitly. The copy must be made
    // before the handle is unlocked and freed.
    const std::string still(static_cast<const char*>(LockHandle(png)), GetHandleLength(png));
    UnlockHandle(png);
    FreeHandle(&png);
    EXPECT_TRUE(Picture(w, 1004) == still);
    ClickTab(w, 5);
    EXPECT_EQ(Tabs(w)->GetCurrentTab()->ID(), 5004);
    // From here r holds the bounds of box 1006, and both OS charts below are drawn to that size.
    ASSERT_TRUE(w->GetForm()->GetBoxBounds(1006, &r));
    const std::string os = LastFrame([&](const ChartFrameSink& sink) {
        ShowOsChart({"Windows", "Mac"}, {1, 1}, 1, 0, r.right - r.left, r.bottom - r.top, sink);
    });
    // Without this check an empty expected frame would match an empty picture and the comparison
    // would pass without proving anything.
    ASSERT_FALSE(os.empty());
    // "Actual" (the counts) as the form starts; "Percent" chosen draws the percents.
    EXPECT_TRUE(Picture(w, 1006) == os);
    ClickBox(w, 1007);
    // The call differs from the one above only in its third argument: 1 draws the counts, 2 the
    // percents.
    const std::string percents = LastFrame([&](const ChartFrameSink& sink) {
        ShowOsChart({"Windows", "Mac"}, {1, 1}, 2, 0, r.right - r.left, r.bottom - r.top, sink);
    });
    EXPECT_TRUE(Picture(w, 1006) == percents);
    // The panes of the tabs.
    const struct {
        int tab;
        bool activity, users, frequent;
    } cases[] = {{0, false, false, true}, {1, false, false, false}, {2, false, true, false}, {3, true, false, false}};
    // The loop starts with tab 5 still open and then goes through tabs 0 to 3, so a pane shown for
    // one tab also has to be hidden again by the next. Tab 1 shows none of the three.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ClickTab(w, c.tab);
        EXPECT_EQ(Shown(w->Pane(kActivityPane)), c.activity);
        EXPECT_EQ(Shown(w->Pane(kUserIdPane)), c.users);
        EXPECT_EQ(Shown(w->Pane(kFrequentPane)), c.frequent);
    }
}

TEST_F(MainProtocolWindow, CommandOneHundredOneLeavesTheWindowShown) {
    Run("qnl/Mon");
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    w->GetForm()->DoCommand(101);
    Idle();
    EXPECT_TRUE(w->IsVisible());
    // Comparing the pointers shows that the same window is still the registered one, not a new one
    // opened in its place.
    EXPECT_EQ(GetReportKindWindow(ReportKind::Quillane), w);
}

TEST_F(MainProtocolWindow, PlatformDetailsOpenTheFilesSessionsOfThatPlatform) {
    const qntest::ProgramDatePictures pictures;  // as the tool shows its dates and times
    Run("qnl/Mon", {"CliVer=1"});
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    // 1501 is the tag of the Mac row of a.log, so the table must be titled for that platform.
    w->GetForm()->DoCommand(1501);
    Idle();
    CReportTableWindow* table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Title(table), "mac -a.log");
    EXPECT_EQ(Export(table->Pane()), Tool({"BuildFileLoginSessions", "8", "a.log"}, {"CliVer=1"}));
}

TEST_F(MainProtocolWindow, PlatformDetailsOfASavedAnalysisHaveNoDetails) {
    Run("qnl/Mon", {"CliVer=1", "SaveData=1"});
    LoadSaved();
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    // Earlier message boxes are cleared so that the list compared below holds just what command
    // 1500 brings up.
    qnui::ClearRecordedMessageBoxes();
    w->GetForm()->DoCommand(1500);
    Idle();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."}));
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

// "Quillane Frequent Users" of "All Files" over a folder whose last identified input is a web log
// (after a Format 7 and a Format 8 log): the run's users with their logins and session times, as
// the table tool prints them, live and again from the run's saved analysis.
TEST_F(MainProtocolWindow, AllFilesFrequentUsersAreListedWhenAWebLogWasIdentifiedLast) {
    const std::vector<std::string> settings{"Users Daily Activity=1", "SaveUsersActivity=1"};
    // Only the run gets "SaveData=1"; the table tool is called with the plain settings.
    std::vector<std::string> saving = settings;
    saving.push_back("SaveData=1");
    Run("compare_five/Week1", saving);
    CReportWindow* w = OpenMain("All Files");
    ASSERT_NE(w, nullptr);
    const std::string live = Export(w->Pane(kFrequentPane));
    EXPECT_EQ(live, Tool({"BuildUserLoginsTable", "All Files", "2", "1"}, settings));
    // Matching the tool's output is not enough, as two empty tables would match too. At least five
    // lines and a session time must be there.
    EXPECT_GE(std::count(live.begin(), live.end(), '\n'), 5) << live;
    EXPECT_NE(live.find(" hour "), std::string::npos) << live;
    LoadSaved();
    // The window is opened again after loading, so the text compared with the live one comes from
    // the saved analysis.
    w = OpenMain("All Files");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Export(w->Pane(kFrequentPane)), live);
}

}  // namespace

namespace {

TEST_F(MainProtocolWindow, PlatformGaugesOfOneFileAndOfAllFiles) {
    Run("qnl/Mon", {"CliVer=1"});
    using mainprotocol::PlatformGaugeValues;
    const std::vector<int16_t> boxes{1120, 1121, 1122, 1123, 1124, 1125, 1126};
    // A single file's gauges hold percents: one of two logins gives 50 against a maximum of 100.
    // "All Files" holds the counts 2 and 1 against a maximum of 2, with a total of 3. An unknown
    // file gives empty lists and zeros.
    struct Case {
        const char* file;
        std::vector<int16_t> boxes;
        std::vector<int32_t> values;
        int32_t maximum, total;
        bool moveUp;
    } const cases[] = {
        {"a.log", boxes, {50, 50, 0, 0, 0, 0, 0}, 100, 2, true},
        {"All Files", boxes, {2, 1, 0, 0, 0, 0, 0}, 2, 3, false},
        {"none.log", {}, {}, 0, 0, false},
    };
    for (const Case& c : cases) {
        const mainprotocol::PlatformGauges g = PlatformGaugeValues(c.file);
        EXPECT_EQ(g.boxes, c.boxes) << c.file;
        EXPECT_EQ(g.values, c.values) << c.file;
        EXPECT_EQ(g.maximum, c.maximum) << c.file;
        EXPECT_EQ(g.total, c.total) << c.file;
        EXPECT_EQ(g.moveUp, c.moveUp) << c.file;
    }
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    // The marker text shows whether the call wrote to the box. Both calls below return 1, so the
    // return value cannot tell an unknown file, which leaves the text alone, from "All Files",
    // which replaces it with the total 3.
    w->GetForm()->SetBoxText(w->GetForm()->FindBox(1039), "unchanged", 9);
    EXPECT_EQ(mainprotocol::ShowPlatformGauges(w, "none.log"), 1);
    EXPECT_EQ(Text(w, 1039), "unchanged");
    EXPECT_EQ(mainprotocol::ShowPlatformGauges(w, "All Files"), 1);
    EXPECT_EQ(Text(w, 1039), "3");
}

TEST_F(MainProtocolWindow, PlatformChartDrawsTheSevenClassicPlatformsOfTheSelection) {
    Run("qnl/Mon", {"CliVer=1"});
    CReportWindow* w = OpenMain("a.log");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(mainprotocol::DrawPlatformChart(w), 1);
    RECT r{};
    ASSERT_TRUE(w->GetForm()->GetBoxBounds(1006, &r));
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(r.right - r.left, r.bottom - r.top, false));
    // The first two slots are the one Windows and the one Mac login of a.log; platforms without
    // logins still take their place as zeros.
    const int32_t counts[7] = {1, 1, 0, 0, 0, 0, 0};
    MemHandle png = chart.DrawOsChart(counts, true);
    ASSERT_NE(png, 0u);
    const std::string expected(static_cast<const char*>(LockHandle(png)), GetHandleLength(png));
    UnlockHandle(png);
    FreeHandle(&png);
    EXPECT_TRUE(Picture(w, 1006) == expected);
    // A null window is accepted and also returns 1, so the result does not show that a chart was
    // drawn.
    EXPECT_EQ(mainprotocol::DrawPlatformChart(nullptr), 1);
}

}  // namespace
