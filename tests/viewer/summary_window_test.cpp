// The Summary Report window over the Monday run: its rows, total and chart for "All Files" and for
// one file, the settings it leaves alone, the clicks on its rows and entries, and its navigation.
#include <cstdio>
#include <cstring>

#include "controller_fixture.h"
#include "core/preferences.h"
#include "fields/choice_field.h"
#include "fields/duplication_list.h"
#include "platform/ui/testhooks.h"
#include "output/chart.h"
#include "viewer/summary_navigation.h"
#include "viewer/summary_window.h"
#include "viewer/summary_windows_setup.h"
#include "fields/button.h"
#include "windows/pane_box.h"
#include "windows/command_handler.h"
#include "windows/form.h"

namespace {

using controllertest::ControllerTest;

// Fixture for both groups of tests. SetUp installs the summary's windows, OpenAfterMon runs the
// Monday logs and opens the summary, and Rows reads the result back from the form's boxes, so the
// tests compare what is shown rather than what was computed. SummaryWindow and SummaryNavigation
// are aliases of this one class: they share its set-up and differ in the group name their tests
// run under.
class SummaryWindowTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        InstallSummaryReportWindows();
    }
    // Runs Monday with the switches every entry needs and opens the summary.
    CSummaryReportWindow* OpenAfterMon(std::vector<std::string> settings = {}) {
        std::vector<std::string> all = {"FolderMode=1", "Charts=1", "Login Details=1"};
        // The caller's settings go after the three fixed ones, so {"Voice=0", "Ftp=0"} makes
        // RunMon receive five entries with those two last.
        all.insert(all.end(), settings.begin(), settings.end());
        RunMon(all);
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function. A failed
        // open goes on to the lookup by kind, whose cast gives null when there is no window of
        // this type, so callers check the result before using it.
        EXPECT_EQ(CReportWindows::OpenSummaryWindow(), 1);
        return dynamic_cast<CSummaryReportWindow*>(GetReportKindWindow(ReportKind::Summary));
    }
    // The rows of list 1010: "name count method" each.
    static std::vector<std::string> Rows(CForm* form) {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<CDuplicationList*>(form->FindGroupByID(1010));
        // A form without the list gives no rows, so a test that expects rows fails in its
        // comparison instead of crashing here.
        if (!list) return rows;
        for (int32_t i = 0; i < list->CountChildren(); ++i) {
            char name[64] = {}, count[64] = {};
            // The same box ids repeat in every row of the list, so a box is found by its id
            // together with the row index.
            CBox* n = list->GetBoxByIdAndIndex(4050, i, false);
            CBox* c = list->GetBoxByIdAndIndex(6000, i, false);
            int32_t method = 0;
            if (CBox* m = list->GetBoxByIdAndIndex(7100, i, false)) m->GetValue(&method);
            // The strings are built from the returned lengths, not from a terminator. A missing
            // box counts as length 0, and a negative result is raised to 0 first, since -1 cast to
            // size_t would ask for an enormous string.
            const int32_t nn = n ? n->GetData(name, 63) : 0;
            const int32_t cn = c ? c->GetData(count, 63) : 0;
            rows.push_back(std::string(name, static_cast<size_t>(std::max(nn, 0))) + " " +
                           std::string(count, static_cast<size_t>(std::max(cn, 0))) + " " + std::to_string(method));
        }
        return rows;
    }
};

using SummaryWindow = SummaryWindowTest;
using SummaryNavigation = SummaryWindowTest;

TEST_F(SummaryWindow, AllFilesShowsTheMethodsWithLoginsInMethodOrder) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    ASSERT_NE(form, nullptr);
    // The last number of a row is its method. Methods 1, 2 and 4 come in ascending order, and 3
    // gets no row rather than a row with a zero.
    EXPECT_EQ(Rows(form), (std::vector<std::string>{"Quillane 3 1", "HTTP 1 2", "POP3 1 4"}));
    // The total is the sum of the rows above: 3 + 1 + 1.
    EXPECT_EQ(Text(form, 1077), "5");
}

TEST_F(SummaryWindow, OneFileShowsItsOwnRowsAndTheirSum) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    ASSERT_NE(form, nullptr);
    // Filling the chooser makes the choice and Refill then brings the rows and total into line
    // with it, so the two calls belong together in this order.
    CReportWindows::FillFileChooser(window, CReportWindows::FileChoices(), 1);  // a.log
    form->Refill();
    EXPECT_EQ(CReportWindows::SelectedFile(), "a.log");
    // One of the three Quillane logins and the only HTTP login lie outside this file, so Quillane
    // drops to 2, HTTP loses its row and the total becomes 2 + 1.
    EXPECT_EQ(Rows(form), (std::vector<std::string>{"Quillane 2 1", "POP3 1 4"}));
    EXPECT_EQ(Text(form, 1077), "3");
}

TEST_F(SummaryWindow, RefillsLeaveTheStoredSettingsAlone) {
    CSummaryReportWindow* window = OpenAfterMon({"Voice=0", "Ftp=0"});
    ASSERT_NE(window, nullptr);
    // The copy is taken after the run and the opening, so whatever those wrote into the
    // preferences is already in it and only the refills are judged.
    std::vector<uint8_t> before(GetPreferences().bytes, GetPreferences().bytes + kPreferencesSize);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    // Each choice differs from the one before, so every Refill has a new selection to work on,
    // including the way back to the first entry.
    for (int32_t choice : {1, 0, 2}) {
        CReportWindows::FillFileChooser(window, CReportWindows::FileChoices(), choice);
        form->Refill();
    }
    // The whole block is compared byte by byte, so a refill that changed a switch for its own use
    // and did not put it back would be caught whichever switch it was.
    EXPECT_EQ(std::memcmp(before.data(), GetPreferences().bytes, kPreferencesSize), 0);
}

TEST_F(SummaryWindow, TheChartIsTheSeriesChartOfTheRows) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    RECT r{};
    ASSERT_TRUE(form->GetBoxBounds(1009, &r));
    std::vector<uint8_t> shown(1 << 20);
    // The call returns how many bytes the picture takes. The buffer is cut to that length below,
    // because the later comparison also compares sizes.
    const int32_t n = form->GetBoxPictureData(form->FindBox(1009), shown.data(), static_cast<int32_t>(shown.size()));
    ASSERT_GT(n, 0);
    shown.resize(static_cast<size_t>(n));
    CChart chart;
    // The expected chart is drawn at the size of the box on the form. The pictures are compared as
    // bytes, so another width, height, caption or axis setting would make them differ even with
    // the same figures.
    chart.CreateImage(r.right - r.left, r.bottom - r.top, false);
    chart.yCaption = "Hits";
    chart.valueHeading = "Count";
    chart.requestedYScaleKind = 1;
    chart.requestedXAxisKind = 4;
    chart.valueTableFlag = 0;
    // Names and values are the rows of "All Files" in their shown order, with the method numbers
    // left out.
    MemHandle png = chart.DrawSeriesChart({"Quillane", "HTTP", "POP3"}, {3, 1, 1});
    ASSERT_NE(png, 0u);
    const uint8_t* p = static_cast<const uint8_t*>(LockHandle(png));
    // The bytes are copied out while the handle is locked, since the pointer may not be used once
    // it is unlocked. The copy outlives the handle, which is freed before the comparison.
    const std::vector<uint8_t> expected(p, p + GetHandleLength(png));
    UnlockHandle(png);
    FreeHandle(&png);
    EXPECT_EQ(shown, expected);
}

}  // namespace

namespace {

// The centre of a box, in the form's coordinates.
POINT CentreOf(CBox* box) {
    RECT r{};
    // These bounds are only as fresh as the last UpdateAbsoluteRects, so callers run that on the
    // form's root box first.
    box->GetAbsoluteBounds(&r);
    // Integer division is close enough for a click: edges 10 and 21 give 15, which is still inside
    // the box.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(SummaryWindow, TheDetailsIconOfARowOpensItsMethodsReportForTheFile) {
    // The test kind is set before the summary opens anything. Its window notes in views each file
    // it was opened for, which is what the last check reads.
    UseTestKind(ReportKind::Pop3);
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    CReportWindows::FillFileChooser(window, CReportWindows::FileChoices(), 1);  // a.log
    form->Refill();
    auto* list = dynamic_cast<CDuplicationList*>(form->FindGroupByID(1010));
    ASSERT_NE(list, nullptr);
    // With exactly two rows, index 0 is Quillane and index 1 is POP3, so the icon clicked below
    // belongs to POP3.
    ASSERT_EQ(list->CountChildren(), 2);
    // The refill has changed the rows, so the positions are worked out again before the click
    // point is taken from them.
    form->FormRootBox()->UpdateAbsoluteRects();
    const POINT p = CentreOf(list->GetBoxByIdAndIndex(7000, 1, false));
    form->MouseDown(p.x, p.y);
    auto* pop = dynamic_cast<controllertest::TestKindWindow*>(GetReportKindWindow(ReportKind::Pop3));
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->views, (std::vector<std::string>{"a.log"}));
}

TEST_F(SummaryWindow, TheTotalRowOpensNothing) {
    // With the test kind in place, a click that wrongly opened the Quillane report would leave a
    // window for the last check to find.
    UseTestKind(ReportKind::Quillane);
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    form->FormRootBox()->UpdateAbsoluteRects();
    for (int16_t id : {1076, 1077, 1109}) {
        const POINT p = CentreOf(form->FindBox(id));
        form->MouseDown(p.x, p.y);
    }
    EXPECT_EQ(GetReportKindWindow(ReportKind::Quillane), nullptr);
}

TEST_F(SummaryWindow, AFileWithoutLoginsShowsNoRowAZeroTotalAndNoChart) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    // A file the run did not analyse has no counts at all.
    CReportWindows::SetSelectedFile("none.log");
    // The hidden bit is added to the attributes the box already has, so its other attributes stay
    // as they were.
    form->FindBox(4444)->SetAttrs(form->FindBox(4444)->Attrs() | kBoxHidden);
    // The rows are computed and handed to the chart directly, without a Refill, so the test
    // decides which file they are for.
    const SummaryRows rows = ComputeSummaryRows("none.log");
    EXPECT_TRUE(rows.names.empty());
    EXPECT_EQ(rows.total, 0);
    ShowSummaryChart(window, rows);
    // A null buffer of length 0 only asks for the size. Zero or a negative answer both count as no
    // picture.
    EXPECT_LE(form->GetBoxPictureData(form->FindBox(1009), nullptr, 0), 0);
}

// ---- Navigation

// The top of a box.
int TopOf(CForm* form, int16_t id) {
    // The rectangle starts as zeros and the call's result is not looked at. The tests compare with
    // tops other than 0, so a rectangle left untouched does not pass.
    RECT r{};
    form->GetBoxBounds(id, &r);
    return r.top;
}

TEST_F(SummaryNavigation, ButtonsAndEntriesFollowTheOpenedCategory) {
    // Two categories: "Charts and Reports" (Charts) and "Activity Analysis" (Users Daily Activity).
    CSummaryReportWindow* window = OpenAfterMon({"Users Daily Activity=1"});
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    // The tops checked below hold for exactly these two categories, since each available category
    // has a button that takes up room.
    ASSERT_EQ(CReportController::Categories().rows, (std::vector<int32_t>{0, 2}));
    // With the second category open, both buttons stand at the top, 25 apart, and the entries
    // begin under the lower one: 33 + 86 = 119.
    LayoutSummaryNavigation(window, 7086);
    EXPECT_EQ(TopOf(form, 1079), 8);
    EXPECT_EQ(TopOf(form, 1020), 33);
    EXPECT_EQ(TopOf(form, 4000), 119);
    EXPECT_EQ(TopOf(form, 4001), 180);
    // With the first category open, its entries begin 86 below its own button, 8 + 86 = 94, and
    // the other button moves down to 675 to make room for them.
    LayoutSummaryNavigation(window, 7089);
    EXPECT_EQ(TopOf(form, 1079), 8);
    EXPECT_EQ(TopOf(form, 1020), 675);
    // Charts and Hourly Logins are shown by their positions; the HTML report leaves its gap.
    EXPECT_EQ(TopOf(form, 4000), 94);
    EXPECT_EQ(TopOf(form, 4002), 235);
    EXPECT_TRUE(form->FindBox(4004)->IsHidden());
    EXPECT_FALSE(form->FindBox(1400)->IsHidden());
}

TEST_F(SummaryNavigation, PerformanceShowsOnlyItsEntryInTheFirstBox) {
    CSummaryReportWindow* window = OpenAfterMon({"Performance=1"});
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    ShowSummaryCategoryItems(window, 7088);
    // An entry is a pair of boxes, the picture on the even id and its caption on the next one.
    // Performance takes the first pair, 4000 and 4001, because nothing stands before it in its
    // category.
    EXPECT_EQ(dynamic_cast<CButton*>(form->FindBox(4000))->resourceId_, 11210);
    char caption[64] = {};
    const int32_t n = form->GetBoxData(4001, caption, 63);
    EXPECT_EQ(std::string(caption, static_cast<size_t>(std::max(n, 0))), "Performance");
}

TEST_F(SummaryNavigation, ACategoryCommandIsKeptAcrossRefillsAndAStrayValueCountsAsTheFirst) {
    CSummaryReportWindow* window = OpenAfterMon({"Users Daily Activity=1"});
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    // The command stores the category in SummaryView. Refill lays the navigation out from that
    // stored value, so the choice survives it.
    form->DoCommand(7086);
    EXPECT_EQ(GetAnalysisState().SummaryView, 2);
    form->Refill();
    EXPECT_EQ(GetAnalysisState().SummaryView, 2);
    EXPECT_EQ(TopOf(form, 1020), 33);
    EXPECT_FALSE(form->FindBox(4000)->IsHidden());
    // The value is written straight into the state, past the command that would store a known one.
    // Both the lookup and the layout then fall back to the first category, 7089.
    GetAnalysisState().SummaryView = 9;
    EXPECT_EQ(SelectedSummaryCommand(), 7089);
    form->Refill();
    EXPECT_EQ(TopOf(form, 1020), 675);
}

// A click on a category button, as the pointer gives it, opens the category and nothing else:
// the file chooser's list stays closed and the focus stays off it.
TEST_F(SummaryNavigation, ACategoryClickLeavesTheFileListClosed) {
    CSummaryReportWindow* window = OpenAfterMon({"Users Daily Activity=1"});
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<CSummaryReportForm*>(window->GetForm());
    ASSERT_NE(form, nullptr);
    auto* chooser = dynamic_cast<CFieldWithChoices*>(form->FindBox(4444));
    ASSERT_NE(chooser, nullptr);
    // A hidden chooser could not open its list, and the checks in the loop would then pass without
    // showing anything.
    ASSERT_FALSE(chooser->IsHidden());
    // The buttons alternate, so a click asks for the other category than the click before it, and
    // each button is tried twice.
    const struct {
        int16_t button;
        int32_t view;
    } cases[] = {{1020, 2}, {1079, 0}, {1020, 2}, {1079, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A button moves when the categories change, 1020 between tops 33 and 675, so its bounds
        // are read again in every round.
        form->FormRootBox()->UpdateAbsoluteRects();
        RECT r{};
        ASSERT_TRUE(form->GetBoxBounds(c.button, &r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The bounds are in the form's coordinates while the injected click is given in screen
        // coordinates.
        ClientToScreen(form->GetHWND(), &p);
        qnui::InjectClick(p.x, p.y);
        // The click has to pass through the window messages and then the program's own event queue
        // before its effects can be checked.
        qnui::PumpMessages();
        DrainEventQueue();
        EXPECT_EQ(GetAnalysisState().SummaryView, c.view);
        EXPECT_FALSE(chooser->PopupOpen());
        EXPECT_EQ(form->Editor(), nullptr);
        EXPECT_NE(form->FocusBox(), chooser);
    }
}

TEST_F(SummaryNavigation, TheDataSourcePictureSaysARun) {
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    // Starts at a value the check refuses, so the 28022 must come from the box.
    int32_t value = 0;
    ASSERT_TRUE(window->GetForm()->GetValueByID(5555, &value));
    EXPECT_EQ(value, 28022);
}

}  // namespace

namespace {

// The launch hook is a plain function, so it hands its findings to the tests through this global.
// Each test that uses it clears it first, as entries from an earlier test would still be there.
std::vector<std::string> gOpened;
StatusCode RecordOpen(const std::vector<std::string>& argv, void*) {
    // Only the last argument, the page to open, is kept. An empty argument list still adds an
    // entry, so the number of launches stays right.
    gOpened.push_back(argv.empty() ? std::string() : argv.back());
    return 0;
}

// Clicks the entry picture box of a navigation item.
void ClickEntry(CForm* form, int16_t id) {
    // Goes straight to the form's MouseDown in form coordinates, with no window messages, so the
    // result can be checked as soon as the call returns.
    form->FormRootBox()->UpdateAbsoluteRects();
    RECT r{};
    form->FindBox(id)->GetAbsoluteBounds(&r);
    form->MouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST_F(SummaryWindow, TheHtmlReportEntryOpensTheRunsOwnIndexPage) {
    gOpened.clear();
    // With the hook set, the test sees the page that would be opened from the recorded arguments.
    SetLaunchHook(&RecordOpen, nullptr);
    const std::string reports = home_.root().path() + "/reports";
    CSummaryReportWindow* window =
        OpenAfterMon({"CreateReport=1", "Report=1", "DOWReport=1", "ReportFolder=" + reports});
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    // "Charts and Reports" holds Charts, Hourly Logins and the HTML report, by their places.
    ASSERT_FALSE(form->FindBox(4004)->IsHidden());
    ClickEntry(form, 4004);
    // The hook comes off before the checks, so an ASSERT that fails below cannot leave it set for
    // later tests.
    SetLaunchHook(nullptr, nullptr);
    ASSERT_EQ(gOpened.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // path begins with the report folder.
    EXPECT_EQ(gOpened[0].rfind(reports + "/", 0), 0u) << gOpened[0];
    EXPECT_NE(gOpened[0].find("/index.html"), std::string::npos) << gOpened[0];
    EXPECT_EQ(gOpened[0].find("\\"), std::string::npos);
}

// A report page gone from its folder is said in a box, as the report command says it, not a
// click that does nothing.
TEST_F(SummaryWindow, TheHtmlReportEntryWithoutAnIndexPageSaysSo) {
    gOpened.clear();
    SetLaunchHook(&RecordOpen, nullptr);
    const std::string reports = home_.root().path() + "/reports";
    CSummaryReportWindow* window = OpenAfterMon({"CreateReport=1", "Report=1", "ReportFolder=" + reports});
    ASSERT_NE(window, nullptr);
    // A result of 0 shows two things: the run did write the page, and it is gone now. Without the
    // first the test would not be about a page that disappeared.
    ASSERT_EQ(std::remove((reports + "/index.html").c_str()), 0);
    CForm* form = window->GetForm();
    ASSERT_FALSE(form->FindBox(4004)->IsHidden());
    // Cleared just before the click, so boxes recorded during the run do not add to the count of
    // one.
    qnui::ClearRecordedMessageBoxes();
    ClickEntry(form, 4004);
    SetLaunchHook(nullptr, nullptr);
    EXPECT_TRUE(gOpened.empty());
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(qnui::RecordedMessageBoxes().back().text, "No Details Available.");
}

TEST_F(SummaryWindow, EntriesOpenChartsAndHourlyLogins) {
    UseTestKind(ReportKind::HourlyLogins);
    UseTestKind(ReportKind::Charts);
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    ClickEntry(window->GetForm(), 4002);
    auto* hourly = dynamic_cast<controllertest::TestKindWindow*>(GetReportKindWindow(ReportKind::HourlyLogins));
    ASSERT_NE(hourly, nullptr);
    EXPECT_EQ(hourly->views, (std::vector<std::string>{"All Files"}));
    ClickEntry(window->GetForm(), 4000);
    EXPECT_NE(GetReportKindWindow(ReportKind::Charts), nullptr);
}

// The Reports menu (and the tray menu) in front of the Summary hands its commands to the form in
// front: each opens its report for the file the chooser shows, as from any report window.
TEST_F(SummaryWindow, AReportCommandInFrontOfTheSummaryOpensItsReport) {
    const std::vector<std::pair<int32_t, ReportKind>> table = {
        {235, ReportKind::Charts}, {237, ReportKind::Quillane}, {242, ReportKind::Pop3},
        {231, ReportKind::HourlyLogins}};
    // All four kinds are set before the run, since each command in the loop below needs its window
    // to be of the recording type.
    for (const auto& [command, kind] : table) UseTestKind(kind);
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    for (const auto& [command, kind] : table) {
        window->GetForm()->DoCommand(command);
        EXPECT_NE(GetReportKindWindow(kind), nullptr) << command;
    }
    auto* pop = dynamic_cast<controllertest::TestKindWindow*>(GetReportKindWindow(ReportKind::Pop3));
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->views, (std::vector<std::string>{"All Files"}));
}

TEST_F(SummaryWindow, HourlyLoginsNeedsLoginDetailsOn) {
    UseTestKind(ReportKind::HourlyLogins);
    CSummaryReportWindow* window = OpenAfterMon();
    ASSERT_NE(window, nullptr);
    // Switched after the window is open, so the entry is already laid out and the refusal has to
    // come from the check made at the click. The value 2 does not count as on.
    GetPreferences().SetInt(pref::LoginDetails, 2);
    ClickEntry(window->GetForm(), 4002);
    EXPECT_EQ(GetReportKindWindow(ReportKind::HourlyLogins), nullptr);
}

}  // namespace

namespace {

// The flat list of report items follows the switches in its own order, and pages on past eight.
TEST_F(SummaryNavigation, FlatCategoryListTakesTheAvailableItemsInItsOrder) {
    CSummaryReportWindow* w = OpenAfterMon();
    ASSERT_NE(w, nullptr);
    Preferences& p = GetPreferences();
    // Every case first clears all of these, so what the run or an earlier case left on cannot add
    // an item.
    const size_t switches[] = {pref::Charts,       pref::Actions,      pref::UsersDailyActivity, pref::Performance,
                               pref::LoginDetails, pref::ActivityByIp, pref::OuActivity,         pref::Conference,
                               pref::Folder,       pref::Document,     pref::CreateReport};
    // The switches are named in mixed order to show that the list keeps its own: Performance
    // before Charts still gives {1, 11}. In the full case item 11 stands between 3 and 4, so the
    // list is not sorted by number either.
    struct Case {
        std::vector<size_t> on;
        std::vector<int32_t> items;
    } const cases[] = {
        {{}, {}},
        {{pref::Performance, pref::Charts}, {1, 11}},
        {{pref::LoginDetails, pref::UsersDailyActivity, pref::Actions}, {2, 3, 4}},
        {{pref::Charts, pref::Actions, pref::UsersDailyActivity, pref::Performance, pref::LoginDetails}, {1, 2, 3, 11, 4}},
    };
    for (const Case& c : cases) {
        for (size_t key : switches) p.SetInt(key, 0);
        for (size_t key : c.on) p.SetInt(key, 1);
        EXPECT_EQ(BuildSummaryCategoryList(w), c.items) << c.items.size();
    }
    // The HTML report counts once its folder is ready and the report is HTML.
    p.SetInt(pref::CreateReport, 1);
    p.SetInt(pref::Report, 1);
    p.SetByte(pref::ReportFolderReady, 1);
    EXPECT_EQ(BuildSummaryCategoryList(w), std::vector<int32_t>({1, 2, 3, 11, 4, 10}));
    // The two report switches stay on here, so the folder flag alone removes item 10. The null
    // window shows that the list depends on the preferences and not on a window.
    p.SetByte(pref::ReportFolderReady, 0);
    EXPECT_EQ(BuildSummaryCategoryList(nullptr), std::vector<int32_t>({1, 2, 3, 11, 4}));
}

TEST_F(SummaryNavigation, BoxEnabledIfPresentFollowsTheFlag) {
    CSummaryReportWindow* w = OpenAfterMon();
    ASSERT_NE(w, nullptr);
    CForm* form = w->GetForm();
    ASSERT_NE(form->FindBox(4000), nullptr);
    // Despite the function's name, a flag of 1 disables the box. The values 0, 2 and -1 leave it
    // enabled, so the test is for exactly 1 and not for any non-zero flag. The second 1 disables
    // the box again, so that the 2 after it has something to undo.
    struct Case {
        int32_t flag;
        bool disabled;
    } const cases[] = {{1, true}, {0, false}, {1, true}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        // The result says whether the box was found, not which state it was given. An unknown id
        // and a null window both give 0.
        EXPECT_EQ(SetBoxEnabledIfPresent(w, 4000, c.flag), 1);
        EXPECT_EQ(form->FindBox(4000)->IsDisabled(), c.disabled) << c.flag;
    }
    EXPECT_EQ(SetBoxEnabledIfPresent(w, 31999, 1), 0);
    EXPECT_EQ(SetBoxEnabledIfPresent(nullptr, 4000, 1), 0);
}

}  // namespace
