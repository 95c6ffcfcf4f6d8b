// The Live Stats window over a statistics file that grows in two chunks (tests/fixtures/live) on
// the fake clock: the counts, gauges and summary texts after each chunk, the hourly table and chart
// tabs, Stop with both answers, the zoom codes, and the question before it clears an analysis.
#include <map>
#include <string>
#include <vector>

#include "support/automation_support.h"
#include "controller_fixture.h"
#include "core/app_windows.h"
#include "core/live_counters.h"
#include "core/reader_tables.h"
#include "core/window_run_display.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/text_fields.h"
#include "platform/ui/msgbox.h"
#include "viewer/live_stats_window.h"
#include "windows/file_dialogs.h"
#include "windows/form.h"

namespace {

using controllertest::ControllerTest;

// The desktop's run display, with a main window whose run buttons (enabled, shown) are recorded.
class MainButtonsDisplay : public CWindowRunDisplay {
public:
    void EnableBox(RunWindow window, int box, bool on) override {
        if (window == RunWindow::Main) enabled[box] = on;
        else CWindowRunDisplay::EnableBox(window, box, on);
    }
    void ShowBox(RunWindow window, int box, bool shown) override {
        if (window == RunWindow::Main) this->shown[box] = shown;
        else CWindowRunDisplay::ShowBox(window, box, shown);
    }
    bool HasWindow(RunWindow window) const override {
        return window == RunWindow::Main || CWindowRunDisplay::HasWindow(window);
    }
    std::map<int, bool> enabled, shown;
};

class LiveStatsWindow : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        live_ = new CVozevevaApp();
        live_->SetRunDisplay(&display_window_);
        InstallReaderHooks();
        InstallFileDialogHooks();
        InstallLiveStatsWindow();
        path_ = tmp_.file("live.log");
        qntest::WriteFileBytes(path_, qntest::ReadFileBytes(qntest::FixturePath("live/chunk1.log")));
        qnui::SetDialogHook([this](const std::string& kind, const std::string&, std::string* answer) {
            dialogs_.push_back(kind);
            if (kind != "open-file" || choice_.empty()) return false;
            *answer = choice_;
            return true;
        });
        choice_ = path_;
    }
    void TearDown() override {
        qnui::SetDialogHook(nullptr);
        if (CLiveStatsWindow* w = GetLiveStatsWindow()) w->Dispose();
        SetLiveTableOps(LiveTableOps{});
        SetLiveHourlyTableHook(nullptr);
        ClearLiveData();
        live_->ClearAnalysisTables();
        delete live_;
        ControllerTest::TearDown();
    }
    CLiveStatsWindow* Open() {
        CReportWindows::OpenLiveStatsWindow();
        CLiveStatsWindow* window = GetLiveStatsWindow();
        EXPECT_NE(window, nullptr);
        return window;
    }
    CForm* Form() { return GetLiveStatsWindow()->GetForm(); }
    std::string Text(int16_t id) {
        unsigned char text[256] = {0};
        Form()->GetBoxPString(id, text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    void Press(POINT p) {
        gMouseDownWindow = Form();
        Form()->MouseDown(p.x, p.y);
    }
    void Click(int16_t id) {
        RECT r{};
        ASSERT_TRUE(Form()->GetBoxBounds(id, &r)) << id;
        Press(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Tabs by index: 0 Summary, 1 Performance, 2 Statistics Control, 3 Hourly, 4 Chart.
    void ClickTab(int index) {
        auto* tabs = dynamic_cast<CMainTabGroup*>(Form()->FindBox(1014));
        ASSERT_NE(tabs, nullptr);
        RECT r{};
        ASSERT_TRUE(tabs->GetTabCaptionRect(index, &r));
        Press(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Browse, then the run's steps until it waits for the file to grow.
    void StartFollowing() {
        Form()->DoCommand(7070);
        Follow();
    }
    void Follow() {
        for (int i = 0; i < 20 && live_->State() != kStateLiveWait; ++i) live_->RunStep();
        ASSERT_EQ(live_->State(), kStateLiveWait);
    }
    void AppendChunk2() {
        qntest::WriteFileBytes(path_, qntest::ReadFileBytes(path_) +
                                          qntest::ReadFileBytes(qntest::FixturePath("live/chunk2.log")));
        qnui::AdvanceFakeTime(181000);
        live_->RunStep();
        ASSERT_EQ(live_->State(), kStateReading);
        Follow();
    }
    // Appends `count` logins of the server's own client to the followed file.
    void AppendLogins(int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) lines += "20240304\t171500\t40\tLogin\tuser" + std::to_string(i) + "\tGUI\tWindows\n";
        qntest::WriteFileBytes(path_, qntest::ReadFileBytes(path_) + lines);
    }
    // The run's idle steps over `seconds` of the clock, a second at a time.
    void RunFor(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            qnui::AdvanceFakeTime(1000);
            live_->RunStep();
        }
    }
    bool Shown(int16_t id) {
        CBox* box = Form()->FindBox(id);
        return box && !box->IsHidden() && !box->IsDisabled();
    }
    CLongField* Gauge(int16_t id) { return dynamic_cast<CLongField*>(Form()->FindBox(id)); }
    // The hourly pane's rows as the table text they were loaded from.
    std::string HourlyRows() {
        CMemDataSource* source = GetLiveStatsWindow()->HourlySource();
        std::string text;
        for (int32_t row = 0; row < source->GetRowCount(); ++row) {
            for (int32_t column = 0; column < source->GetColumnCount(); ++column) {
                const char* bytes = nullptr;
                int32_t length = 0;
                if (column) text += '\t';
                if (source->CellBytes(row, column, &bytes, &length)) text.append(bytes, static_cast<size_t>(length));
            }
            text += '\r';
        }
        return text;
    }
    static std::string Table(int32_t code) {
        return CReportController::BuildLiveHourlyTable(LiveDataSet(), code, false).value_or("");
    }

    CVozevevaApp* live_ = nullptr;
    MainButtonsDisplay display_window_;
    qntest::TempDir tmp_;
    std::string path_, choice_;
    std::vector<std::string> dialogs_;
};

constexpr int16_t kCountBoxes[12] = {1039, 1040, 1041, 1042, 1043, 1071, 1073, 1075, 1045, 1050, 1069, 1078};
constexpr int16_t kGaugeBoxes[12] = {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1047, 1052, 1108, 1110};

TEST_F(LiveStatsWindow, FollowsTheGrowingFileChunkByChunk) {
    Open();
    Click(1500);  // the progress details
    StartFollowing();
    EXPECT_EQ(Text(1080), path_);
    EXPECT_EQ(GetAnalysisState().AnalysisKind, 6);
    struct Expect {
        const char* lines;
        std::vector<std::pair<int16_t, const char*>> counts;
        int32_t sum;
    };
    const Expect chunks[] = {
        {"7", {{1039, "2"}, {1040, "1"}, {1043, "1"}, {1042, "0"}, {1069, "0"}, {1077, "4"}}, 4},
        {"14", {{1039, "4"}, {1040, "1"}, {1043, "1"}, {1042, "1"}, {1069, "1"}, {1077, "8"}}, 8},
    };
    for (int chunk = 0; chunk < 2; ++chunk) {
        SCOPED_TRACE(chunk);
        if (chunk == 1) AppendChunk2();
        const Expect& e = chunks[chunk];
        for (const auto& [box, count] : e.counts) EXPECT_EQ(Text(box), count) << box;
        EXPECT_EQ(Text(1010), e.lines);
        EXPECT_NE(Text(1018).find(" KB"), std::string::npos);
        EXPECT_FALSE(Text(1022).empty());
        EXPECT_EQ(Text(1028).rfind("0 Hour :0 Min :", 0), 0u) << Text(1028);
        int32_t sum = 0;
        for (int16_t box : kCountBoxes) sum += std::stoi(Text(box));
        EXPECT_EQ(sum, e.sum);
        for (size_t i = 0; i < 12; ++i) {
            CLongField* gauge = Gauge(kGaugeBoxes[i]);
            ASSERT_NE(gauge, nullptr);
            EXPECT_EQ(gauge->max_, e.sum);
            int32_t value = -1;
            gauge->GetValue(&value);
            EXPECT_EQ(value, std::stoi(Text(kCountBoxes[i])));
        }
        EXPECT_EQ(Gauge(1109)->max_, e.sum);
        // Waiting for the file to grow shows the waiting picture in the activity box.
        EXPECT_EQ(Form()->GetValueByID(1613), 14200);
    }
}

TEST_F(LiveStatsWindow, HourlyAndChartTabsFollowTheChosenMethod) {
    Open();
    StartFollowing();
    AppendChunk2();
    ClickTab(3);  // Hourly, before any method button: the server's own client protocol
    ASSERT_TRUE(GetLiveStatsWindow()->HourlyPane());
    EXPECT_EQ(GetAnalysisState().LiveGroup, 1);
    EXPECT_EQ(HourlyRows(), Table(1));
    EXPECT_TRUE(GetLiveStatsWindow()->HourlyPane()->IsVisible());
    // All methods: the hour-by-hour sum of the twelve.
    Click(3012);
    EXPECT_EQ(GetAnalysisState().LiveGroup, 20);
    const std::string all = HourlyRows();
    EXPECT_NE(all.find("08:09\t2\t25.00%\r"), std::string::npos) << all;
    EXPECT_NE(all.find("13:14\t2\t25.00%\r"), std::string::npos) << all;
    EXPECT_NE(all.find("09:10\t2\t25.00%\r"), std::string::npos) << all;
    Click(3004);  // IMAP4
    EXPECT_EQ(HourlyRows(), Table(7));
    // The chart tab twice for one method draws once.
    const int drawn = LiveStatsChartsDrawn();
    ClickTab(4);
    EXPECT_EQ(LiveStatsChartsDrawn(), drawn + 1);
    EXPECT_FALSE(GetLiveStatsWindow()->HourlyPane()->IsVisible());
    ClickTab(0);
    ClickTab(4);
    EXPECT_EQ(LiveStatsChartsDrawn(), drawn + 1);
    EXPECT_EQ(GetLiveStatsWindow()->LiveForm()->LastChartCode(), 7);
}

// On the Chart tab a method button draws its chart at once, not at the file's next read.
TEST_F(LiveStatsWindow, AMethodButtonOnTheChartTabDrawsAtOnce) {
    Open();
    StartFollowing();
    AppendChunk2();
    ClickTab(4);
    const int drawn = LiveStatsChartsDrawn();
    Click(3029);  // IMAP4's chart button
    EXPECT_EQ(GetAnalysisState().LiveGroup, 7);
    EXPECT_EQ(LiveStatsChartsDrawn(), drawn + 1);
    EXPECT_EQ(GetLiveStatsWindow()->LiveForm()->LastChartCode(), 7);
}

// A Format 7 file is refused with the reason in the window, not followed counting nothing.
TEST_F(LiveStatsWindow, AFormatSevenFileIsRefusedWithTheReason) {
    Open();
    qntest::WriteFileBytes(path_, "StatsFormat\tQNSERVER\t20240304\t000000\tFormat=7\tDelimiter=9\tDates=Fixed\t"
                                  "Period=D\tIP=N\tOU=N\t\nLogin\tanna\t20240304\t081502\tGUI\tMac\n");
    Form()->DoCommand(7070);
    for (int i = 0; i < 5; ++i) live_->RunStep();
    EXPECT_EQ(live_->State(), kStateIdle);
    EXPECT_EQ(GetAnalysisState().LinesRead, 0);
    EXPECT_EQ(display_window_.StatusText(RunWindow::LiveStats),
              "Wrong File Format... Live Stats follows Format 8 statistics files.");
    for (int16_t id : {1001, 1002, 1003}) EXPECT_FALSE(Shown(id)) << id;
}

TEST_F(LiveStatsWindow, ADayWithoutLoginsReadsZeroPercentInEveryRow) {
    Open();
    Form()->DoCommand(7070);
    CLiveStatsForm* form = GetLiveStatsWindow()->LiveForm();
    form->CreateHourlyPane();
    for (int32_t code : {1, 4, 20, 99}) {
        SCOPED_TRACE(code);
        const std::string rows = form->BuildHourlyTable(code, true);
        EXPECT_EQ(HourlyRows(), rows);
        int n = 0;
        for (size_t at = rows.find("\t0\t0.00%\r"); at != std::string::npos; at = rows.find("\t0\t0.00%\r", at + 1)) ++n;
        EXPECT_EQ(n, 24);
        EXPECT_EQ(rows.substr(0, 15), "00:01\t0\t0.00%\r0");
    }
}

TEST_F(LiveStatsWindow, StopAsksAndOnlyYesClearsTheCounts) {
    Open();
    StartFollowing();
    auto shown = [this](int16_t id) { return Shown(id); };
    EXPECT_FALSE(shown(1001));
    EXPECT_TRUE(shown(1002));
    EXPECT_TRUE(shown(1003));
    // No: the counts stay and the following goes on as it was: Pause and Stop shown.
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDNO; });
    Form()->DoCommand(2029);
    ASSERT_FALSE(qnui::RecordedMessageBoxes().empty());
    EXPECT_EQ(qnui::RecordedMessageBoxes().back().caption, "Warning");
    EXPECT_EQ(qnui::RecordedMessageBoxes().back().text, "Do you want to Terminate File  Processing?");
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], 2);
    EXPECT_FALSE(shown(1001));
    EXPECT_TRUE(shown(1002));
    EXPECT_TRUE(shown(1003));
    EXPECT_EQ(live_->State(), kStateLiveWait);
    // Paused, No keeps it paused: Continue and Stop shown.
    Form()->DoCommand(2028);
    EXPECT_EQ(live_->State(), kStatePaused);
    Form()->DoCommand(2029);
    EXPECT_EQ(live_->State(), kStatePaused);
    EXPECT_TRUE(shown(1001));
    EXPECT_FALSE(shown(1002));
    EXPECT_TRUE(shown(1003));
    Form()->DoCommand(2027);
    EXPECT_EQ(live_->State(), kStateReading);
    // Yes: state 4 and every count zero; nothing is followed, so none of the three is shown.
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDYES; });
    Form()->DoCommand(2029);
    EXPECT_EQ(live_->State(), kStateStopped);
    for (int16_t id : {1001, 1002, 1003}) EXPECT_FALSE(shown(id)) << id;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(GetAnalysisState().ProtocolLogins[i], 0);
    EXPECT_EQ(Text(1039), "0");
    EXPECT_EQ(Text(1077), "0");
}

TEST_F(LiveStatsWindow, ZoomCodesOutsideZeroToThreeOnlyLog) {
    CLiveStatsWindow* window = Open();
    RECT before{};
    GetWindowRect(window->GetHWND(), &before);
    window->Zoom(7);
    RECT after{};
    GetWindowRect(window->GetHWND(), &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Undefined Zoom Code"), std::string::npos);
}

TEST_F(LiveStatsWindow, ACancelledChoiceOnlySaysSoInTheMainWindow) {
    Open();
    choice_.clear();
    Form()->DoCommand(7070);
    EXPECT_EQ(dialogs_, std::vector<std::string>{"open-file"});
    EXPECT_EQ(Text(1080), "");
    EXPECT_EQ(live_->State(), kStateIdle);
}

TEST_F(LiveStatsWindow, ClosingEndsTheLiveAnalysis) {
    Open();
    StartFollowing();
    GetLiveStatsWindow()->Dispose();
    EXPECT_EQ(GetLiveStatsWindow(), nullptr);
    EXPECT_EQ(GetAppWindow(AppWindow::LiveStats), nullptr);
    EXPECT_EQ(GetAnalysisState().AnalysisKind, 4);
    EXPECT_TRUE(Analysis().InputFiles.empty());
    EXPECT_NE(live_->State(), kStateLiveWait);
}

TEST_F(LiveStatsWindow, AnAnalysisOnScreenIsClearedOnlyWhenTheUserAgrees) {
    RunMon();
    const int32_t logins = GetAnalysisState().ProtocolLogins[kCntQuillane];
    ASSERT_GT(logins, 0);
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDNO; });
    EXPECT_FALSE(ConfirmLiveStatsOverAnalysis());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Warning|Opening Live Stats clears the current analysis. Continue?");
    EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], logins);
    EXPECT_EQ(GetLiveStatsWindow(), nullptr);
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDYES; });
    EXPECT_TRUE(ConfirmLiveStatsOverAnalysis());
}

// The file is read again at the reader's interval (180 s): lines appended while the window is open
// show within two intervals, the last few of them too; paused, the counts hold; continued, they
// catch up. Only the buttons that mean something are shown.
TEST_F(LiveStatsWindow, AppendedLinesShowWithinTwoIntervalsAndPauseHoldsThem) {
    Open();
    for (int16_t id : {1001, 1002, 1003}) EXPECT_FALSE(Shown(id)) << id;
    StartFollowing();
    EXPECT_EQ(Text(1039), "2");
    EXPECT_FALSE(Shown(1001));
    EXPECT_TRUE(Shown(1002));
    EXPECT_TRUE(Shown(1003));
    const struct {
        int appended;
        const char* count;
    } steps[] = {{200, "202"}, {3, "205"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.appended);
        AppendLogins(step.appended);
        RunFor(2 * 180);
        EXPECT_EQ(Text(1039), step.count);
        EXPECT_EQ(GetAnalysisState().ProtocolLogins[kCntQuillane], std::stoi(step.count));
    }
    // Paused: nothing more is read, however long it waits.
    Form()->DoCommand(2028);
    EXPECT_TRUE(Shown(1001));
    EXPECT_FALSE(Shown(1002));
    EXPECT_TRUE(Shown(1003));
    AppendLogins(10);
    RunFor(3 * 180);
    EXPECT_EQ(Text(1039), "205");
    // Continued: the ten are read at once.
    Form()->DoCommand(2027);
    EXPECT_FALSE(Shown(1001));
    EXPECT_TRUE(Shown(1002));
    RunFor(2);
    EXPECT_EQ(Text(1039), "215");
}

// "Details >>" shows the progress group with the followed file's figures and "<< Details" hides it.
TEST_F(LiveStatsWindow, DetailsShowTheProgressAndHideIt) {
    Open();
    StartFollowing();
    CBox* details = GetLiveStatsWindow()->LiveForm()->DetailsGroup();
    ASSERT_NE(details, nullptr);
    ASSERT_NE(Form()->FindBox(1018), nullptr);
    EXPECT_EQ(Form()->FindBox(1018)->GetParent(), details);
    EXPECT_FALSE(Shown(1501));
    EXPECT_TRUE(details->IsHidden());
    Click(1500);
    EXPECT_FALSE(Shown(1500));
    EXPECT_TRUE(Shown(1501));
    EXPECT_FALSE(Form()->FindBox(1018)->IsHiddenInChain());
    EXPECT_EQ(Text(1010), "7");
    EXPECT_NE(Text(1018).find(" KB"), std::string::npos);
    EXPECT_FALSE(Text(1022).empty());
    Click(1501);
    EXPECT_TRUE(Shown(1500));
    EXPECT_FALSE(Shown(1501));
    EXPECT_TRUE(details->IsHidden());
}

// Closing the window, following or paused, leaves the main window at rest: no run buttons, and
// the status asks for a Process where Process can be clicked (folder runs on), and otherwise says
// what can start a run.
TEST_F(LiveStatsWindow, ClosingLeavesTheMainWindowAtRest) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        const uint8_t folderMode = paused ? 0 : 1;
        GetPreferences().SetByte(pref::FolderMode, folderMode);
        display_window_.enabled.clear();
        display_window_.shown.clear();
        Open();
        StartFollowing();
        EXPECT_TRUE(display_window_.enabled[1028]);
        EXPECT_TRUE(display_window_.shown[1028]);
        if (paused) Form()->DoCommand(2028);
        GetLiveStatsWindow()->Dispose();
        EXPECT_EQ(live_->State(), kStateIdle);
        for (int box : {1027, 1028, 1029}) {
            EXPECT_FALSE(display_window_.enabled[box]) << box;
            EXPECT_FALSE(display_window_.shown[box]) << box;
        }
        EXPECT_EQ(live_->LastStatus(), folderMode ? std::string("Click Process to Continue...") : CVozevevaApp::StartHintText());
        EXPECT_EQ(GetPreferences().GetByte(pref::FolderMode), folderMode);
    }
}

}  // namespace
