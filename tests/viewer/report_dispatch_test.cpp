// The report commands after the Monday run (which opener each command calls, the save of command
// 378, the HTML index of 605, the no-data box) and the report menus.
#include <sys/stat.h>

#include <fstream>

#include "controller_fixture.h"
#include "core/app_windows.h"
#include "core/preferences.h"
#include "data/report_controller.h"
#include "files/folderlist.h"
#include "runtime/services/address_utils.h"
#include "windows/menu_state.h"

namespace {

using controllertest::ControllerTest;

// Records the commands enabled and grayed.
class RecordingMenu : public CMenuBar {
public:
    // Appends in call order and keeps repeats, so a test can compare the exact sequence of
    // commands, not just the set. The fixed true tells the caller that the item was there.
    bool EnableItem(int32_t command) override {
        enabled.push_back(command);
        return true;
    }
    // Kept apart from the enabled list: graying a command does not take it out of that list, so a
    // command that was both enabled and grayed would show in both.
    bool DisableItem(int32_t command) override {
        disabled.push_back(command);
        return true;
    }
    // Looks only for presence, whatever the place or number of calls. Tests that care about order
    // compare the vector itself.
    bool Enabled(int32_t command) const { return std::count(enabled.begin(), enabled.end(), command) > 0; }
    std::vector<int32_t> enabled, disabled;
};

class ReportDispatch : public ControllerTest {
protected:
    int CountLines(const std::string& text) {
        int n = 0;
        for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(ReportDispatch, EachCommandCallsItsOpenerAndAnswersOne) {
    RunMon();
    // No window kind is set up in this test, so each opener only logs its name. Commands 235 and
    // 7005 share one opener; the null for 9999 marks a command that must reach none.
    const std::vector<std::pair<int32_t, const char*>> table = {
        {207, "OpenSummaryWindow"},     {231, "OpenHourlyLoginsReport"}, {232, "OpenStatisticsReport"},
        {233, "OpenUserActivityReport"}, {234, "OpenIpActivityReport"},  {235, "OpenChartsWindow"},
        {237, "OpenMainProtocolReport"}, {238, "OpenFingerReport"},      {239, "OpenFtpReport"},
        {240, "OpenVoiceReport"},        {241, "OpenHttpReport"},        {242, "OpenPop3Report"},
        {243, "OpenImap4Report"},        {244, "OpenSmtpReport"},        {245, "OpenNntpReport"},
        {246, "OpenGatewayReport"},      {247, "OpenLdapReport"},        {275, "OpenCifsReport"},
        {276, "OpenSettingsWindow"},     {7005, "OpenChartsWindow"},     {9999, nullptr},
    };
    for (const auto& [command, opener] : table) {
        // The log is emptied for each row; otherwise the opener lines of earlier commands would be
        // counted for this one.
        ClearRecentMessages();
        EXPECT_EQ(CReportWindows::DispatchReportCommand(command), 1) << command;
        std::vector<std::string> openers;
        // An opener's line starts with its own name and a colon, so the text before the first
        // colon is the name. Collecting every such line also catches a command that calls two
        // openers, or one opener twice.
        for (const std::string& line : LogLines())
            if (line.find(": this program has no window") != std::string::npos) openers.push_back(line.substr(0, line.find(':')));
        if (opener) {
            EXPECT_EQ(openers, std::vector<std::string>{opener}) << command;
        } else {
            EXPECT_TRUE(openers.empty()) << command;
        }
        // The caller's own handler still gets every command.
        EXPECT_FALSE(RouteReportCommand(nullptr, command)) << command;
    }
}

TEST_F(ReportDispatch, ACommandOpensTheWindowForTheSelectedFile) {
    RunMon();
    // With a test kind in place the opener makes a real object to look at, where the table test
    // above gets only a log line.
    UseTestKind(ReportKind::UserActivity);
    CReportWindows::SetSelectedFile("a.log");
    CReportWindows::DispatchReportCommand(233);
    // The registry hands out the base class; the cast proves that the window is the test kind, the
    // one that records its views.
    auto* window = dynamic_cast<controllertest::TestKindWindow*>(GetReportKindWindow(ReportKind::UserActivity));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->views, std::vector<std::string>{"a.log"});
    // The expected table is built afresh from the live data, so the window must have been handed
    // the selected file's rows. The count is checked first because element 0 is read next.
    AnalysisDataSet ds = LiveDataSet();
    ASSERT_EQ(controllertest::HandedTables().size(), 1u);
    EXPECT_EQ(controllertest::HandedTables()[0], *CReportController::BuildUserActivityTable(ds, "a.log"));
    // From the menu again: the same window comes to the front.
    CReportWindows::DispatchReportCommand(233);
    EXPECT_EQ(GetReportKindWindow(ReportKind::UserActivity), window);
}

TEST_F(ReportDispatch, SaveCommandStartsTheSaveOnlyWhenTheFileCanBeMade) {
    RunMon();
    // A folder below a regular file cannot be made.
    const std::string blocker = home_.root().path() + "/plain";
    // The regular file in the middle of the path makes the folder impossible even for a user with
    // full rights, whom a read-only folder would not stop.
    std::ofstream(blocker) << "x";
    GetPreferences().SetText(pref::AnalysedDataFolder, blocker + "/data");
    EXPECT_EQ(CReportWindows::DispatchReportCommand(378), 1);
    // The command answers 1 in both cases, so only the state tells whether a save began: here it
    // stays at done.
    EXPECT_EQ(GetProcessingState().State, kStateDone);

    const std::string folder = home_.root().path() + "/data";
    // The folder has to exist before the command, as this half of the test expects the save to
    // start at once.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    GetPreferences().SetText(pref::AnalysedDataFolder, folder);
    EXPECT_EQ(CReportWindows::DispatchReportCommand(378), 1);
    EXPECT_EQ(GetProcessingState().State, kStateSaving);
    EXPECT_EQ(GetAnalysisState().SaveMode, 2);
    // The save advances in steps. The limit of 1000 makes a save that never ends fail at the file
    // check below instead of hanging the test.
    for (int i = 0; i < 1000 && run_->HasRunWork(); ++i) run_->RunStep();
    struct stat st {};
    EXPECT_EQ(::stat((folder + "/Mon.qnl").c_str(), &st), 0);
}

// The report opened by 605 goes to the desktop's handler; recorded instead of started.
std::vector<std::string> gLaunched;
StatusCode RecordLaunch(const std::vector<std::string>& argv, void*) {
    // The last argument is the page handed to the desktop. An empty argument list is still
    // recorded, as an empty string, so the number of entries equals the number of launches.
    gLaunched.push_back(argv.empty() ? std::string() : argv.back());
    return 0;
}

TEST_F(ReportDispatch, HtmlReportCommandOpensThisRunsIndexPage) {
    // The list is global and outlives a single test, so entries from an earlier test must go
    // first.
    gLaunched.clear();
    SetLaunchHook(&RecordLaunch, nullptr);
    const std::string reports = home_.root().path() + "/reports";
    RunMon({"CreateReport=1", "Report=1", "DOWReport=1", "ReportFolder=" + reports});
    EXPECT_EQ(CReportWindows::DispatchReportCommand(605), 1);
    // The hook is taken out before the checks: a failing ASSERT leaves the test at once and would
    // otherwise keep the hook in place for the tests that follow.
    SetLaunchHook(nullptr, nullptr);
    ASSERT_EQ(gLaunched.size(), 1u);
    const std::string& page = gLaunched[0];
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // page lies below the report folder.
    EXPECT_EQ(page.rfind(reports + "/", 0), 0u) << page;
    EXPECT_NE(page.find("QNReport/index.html"), std::string::npos) << page;
    // The folder name is taken as 16 characters: eight that are not compared, then the eight of
    // "QNReport". Cutting at 8 therefore leaves exactly the fixed part.
    const std::string dated = page.substr(reports.size() + 1, 16);
    EXPECT_EQ(dated.substr(8), "QNReport");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReportDispatch, HtmlReportCommandWithoutAReportSaysThereAreNoDetails) {
    gLaunched.clear();
    SetLaunchHook(&RecordLaunch, nullptr);
    // Only DOWReport is set, without the CreateReport and Report of the test above, so the run
    // leaves no index page to open. The command still answers 1, and the box is the only sign.
    RunMon({"DOWReport=1"});
    EXPECT_EQ(CReportWindows::DispatchReportCommand(605), 1);
    SetLaunchHook(nullptr, nullptr);
    EXPECT_TRUE(gLaunched.empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."});
}

TEST_F(ReportDispatch, DeclinedSummaryShowsTheStatusTextAndAnswersZero) {
    CVozevevaApp app;
    app.SetRunDisplay(&display_);
    // The state is set by hand, so the opener meets a run that is still reading without one having
    // to be driven that far.
    GetProcessingState().State = kStateReading;
    // The kind is available, so the missing window below comes from the opener declining and not
    // from a kind the program lacks.
    UseTestKind(ReportKind::Summary);
    EXPECT_EQ(CReportWindows::OpenSummaryWindow(), 0);
    EXPECT_EQ(GetReportKindWindow(ReportKind::Summary), nullptr);
    EXPECT_EQ(app.LastStatus(), "Click Process to Continue...");
}

TEST_F(ReportDispatch, NoDataBoxHasItsTextAndCaption) {
    EXPECT_EQ(CReportWindows::ShowNoDataMessage(), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."});
}

class ReportMenus : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // The menu code reaches its bar through this global, so pointing it at the recorder is
        // enough to catch the calls.
        gMenuBar = &menu_;
    }
    void TearDown() override {
        // Cleared before the base teardown and before menu_ is destroyed, so the global never
        // points at a dead recorder.
        gMenuBar = nullptr;
        ControllerTest::TearDown();
    }
    RecordingMenu menu_;
};

// A report window's menu offers the reports the selected file's data holds (those of the file, or
// of the run for "All Files"), each but the window's own, then Settings, the Summary, Close and
// Exit: the Reports menu in front of a user (and the tray menu that shows it) is never all grayed
// after a run.
TEST_F(ReportMenus, AReportWindowsMenuUpdateOffersTheReportsOfTheSelectedFile) {
    UseTestKind(ReportKind::Settings);
    UseTestKind(ReportKind::Summary);
    UseTestKind(ReportKind::Http);
    UseTestKind(ReportKind::Charts);
    // The run comes before the windows are opened, because a new run closes the registered report
    // windows.
    RunMon();
    CReportWindows::OpenHttpReport("All Files", 0);
    CReportWindows::OpenSettingsWindow(0);
    CReportWindows::OpenSummaryWindow();
    CReportWindows::OpenChartsWindow();
    struct Case {
        ReportKind kind;
        const char* file;
        std::vector<int32_t> enabled;
    };
    // The lists are in call order. For Http with "All Files", 241 is left out as the window's own;
    // for a.log it is missing because that file has no such data. An unknown file keeps only the
    // entries that need no protocol data: 235, 276, 4 and 1.
    const std::vector<Case> cases = {
        {ReportKind::Http, "All Files", {237, 242, 235, 276, 207, 4, 1}},
        {ReportKind::Summary, "All Files", {237, 241, 242, 235, 276, 4, 1}},
        {ReportKind::Settings, "All Files", {237, 241, 242, 235, 207, 4, 1}},
        {ReportKind::Charts, "All Files", {237, 241, 242, 276, 207, 4, 1}},
        {ReportKind::Summary, "a.log", {237, 242, 235, 276, 4, 1}},
        {ReportKind::Summary, "no such file", {235, 276, 4, 1}},
    };
    for (const Case& c : cases) {
        // Opening windows may have put their own menus in place.
        gMenuBar = &menu_;
        menu_.enabled.clear();
        menu_.disabled.clear();
        CReportWindows::SetSelectedFile(c.file);
        CReportWindow* window = GetReportKindWindow(c.kind);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(CReportWindows::SetupReportMenus(window), 1);
        EXPECT_EQ(menu_.enabled, c.enabled) << static_cast<int>(c.kind) << " " << c.file;
        // The comparison with a one-element list also proves that 605 is grayed once and that no
        // other item is.
        EXPECT_EQ(menu_.disabled, std::vector<int32_t>{605});
    }
}

TEST_F(ReportMenus, AReportWindowsMenuUpdateIsTheReportMenus) {
    UseTestKind(ReportKind::Http);
    UseTestKind(ReportKind::Summary);
    RunMon();
    CReportWindows::OpenHttpReport("All Files", 0);
    CReportWindows::OpenSummaryWindow();
    const std::vector<ReportKind> kinds = {ReportKind::Http, ReportKind::Summary};
    for (ReportKind kind : kinds) {
        gMenuBar = &menu_;
        menu_.enabled.clear();
        CReportWindow* window = GetReportKindWindow(kind);
        ASSERT_NE(window, nullptr);
        CReportWindows::SetSelectedFile("All Files");
        CReportWindows::SetupReportMenus(window);
        // Copied before the list is cleared, since UpdateMenus appends to the same vector.
        const std::vector<int32_t> enabled = menu_.enabled;
        menu_.enabled.clear();
        window->UpdateMenus();
        // The report menus come first; the window's and the program's own items follow.
        ASSERT_GE(menu_.enabled.size(), enabled.size());
        // Only the leading part is compared, as further items may follow. The size check before it
        // keeps the end of the range inside the vector.
        EXPECT_EQ(std::vector<int32_t>(menu_.enabled.begin(), menu_.enabled.begin() + enabled.size()), enabled)
            << static_cast<int>(kind);
        EXPECT_TRUE(menu_.Enabled(235)) << static_cast<int>(kind);
        EXPECT_EQ(menu_.Enabled(9), GetFrameworkFlag2() != 0) << "Print follows the window's own items";
    }
}

TEST_F(ReportMenus, MenusForOneFileEnableItsProtocolsAndGrayTheHtmlReport) {
    RunMon();
    CReportWindows::SetSelectedFile("a.log");
    // With no window given there is no own report to leave out, so the result depends on the
    // selected file alone.
    CReportWindows::SetupReportMenusForFile(nullptr);
    EXPECT_EQ(menu_.disabled, std::vector<int32_t>{605});
    std::vector<int32_t> protocols;
    // Keeps the protocol commands, 237 to 247 and 275, and drops the general ones such as 235 and
    // 276, so the check below does not depend on them.
    for (int32_t c : menu_.enabled)
        if ((c >= 237 && c <= 247) || c == 275) protocols.push_back(c);
    EXPECT_EQ(protocols, (std::vector<int32_t>{237, 242}));
    EXPECT_TRUE(menu_.Enabled(235));
    EXPECT_TRUE(menu_.Enabled(1));
}

}  // namespace
