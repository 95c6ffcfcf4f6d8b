// The Disk Use window over disk-use lists (tests/fixtures/performance/diskuse7: seven volumes,
// diskuse1: one): the main table grouped by volume, the volume strip, the totals in 64 bits, the
// ranking of the largest users with and without "admin", the privileged view, empty and hostile
// lists, and the DiskUse tool bar's commands.
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/app_windows.h"
#include "core/preferences.h"
#include "core/reader_tables.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "viewer/disk_use_window.h"
#include "viewer/performance_window.h"
#include "viewer/protocol_panes.h"
#include "windows/form.h"
#include "windows/pane_box.h"

namespace {

using controllertest::ControllerTest;

// Runs a disk-use fixture through the analyser's session, opens the Disk Use window on the result
// and compares its panes and boxes with expected text. Open does the run and the opening, Rows and
// Text read back what is shown, and Click and the form's commands drive the window. Some tests
// also call the window's static table builders, which work from the reader data the run left
// behind, so a run has to come first.
class DiskUseWindow : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        InstallPerformanceAndDiskUseWindows();
    }
    // The Disk Use window is not registered among the report windows, so it is disposed here by
    // its own getter, before the base fixture clears the analysis tables.
    void TearDown() override {
        if (CDiskUseWindow* w = GetDiskUseReportWindow()) w->Dispose();
        ControllerTest::TearDown();
    }
    // Gives null when no window came up, so callers check the result before using it. The settings
    // are taken by value because FolderMode=1 is added to them.
    CDiskUseWindow* Open(const std::string& folder, std::vector<std::string> settings = {}) {
        settings.push_back("FolderMode=1");
        RunFolder(qntest::FixturePath(folder), settings);
        CReportWindows::OpenDiskUseReport("All Files");
        DrainEventQueue();
        return GetDiskUseReportWindow();
    }
    // The builders end rows with CR while Rows ends them with LF; this makes the two comparable.
    static std::string Lf(std::string text) {
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }
    static std::string Title(CWin* window) {
        unsigned char title[256] = {};
        window->GetTitle(title);
        return std::string(reinterpret_cast<char*>(title + 1), title[0]);
    }
    // Absolute rectangles are brought up to date first, since the click point is the middle of the
    // box's absolute bounds.
    static void Click(CForm* form, int16_t id) {
        form->FormRootBox()->UpdateAbsoluteRects();
        RECT r{};
        form->FindBox(id)->GetAbsoluteBounds(&r);
        form->MouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Names sit in the odd boxes 2011 to 2019, each one above its icon's id (icon 2018, name
    // 2019). A disabled name is written as "-", and every slot is followed by a space.
    static std::string Strip(CForm* form) {
        std::string out;
        for (int16_t id = 2011; id <= 2019; id += 2) out += (form->FindBox(id)->IsDisabled() ? "-" : Text(form, id)) + " ";
        return out;
    }
};

TEST_F(DiskUseWindow, SevenVolumesGroupedAndTheStripScrolls) {
    CDiskUseWindow* window = Open("performance/diskuse7");
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    EXPECT_EQ(Text(form, 1111), "All Volume");
    EXPECT_EQ(CurrentVolumeName(), "All Volume");
    // A run of the list alone has no chosen file: the title names the list.
    EXPECT_EQ(Title(window), "DiskUse Report - diskuse.txt");
    EXPECT_FALSE(IsReportWindowRegistered(window));
    AnalysisDataSet ds = LiveDataSet();
    EXPECT_EQ(Rows(window->MainPane(), 5), Lf(CDiskUseWindow::BuildDiskUseTable(ds)));
    // rfind with position 0 tests the beginning only. Rows are not ranked by space here: anna's
    // 1572864 comes before admin's 4000000.
    EXPECT_EQ(Rows(window->MainPane(), 5).rfind("VOL1\tanna\tRWCEMFA\t1572864\t10\nVOL1\tadmin\tS\t4000000\t5\n", 0), 0u);
    form->DoCommand(250);
    auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(1001));
    EXPECT_EQ(tabs->GetCurrentTab()->ID(), 5001);
    EXPECT_EQ(Strip(form), "VOL1 VOL2 VOL3 VOL4 VOL5 ");
    for (int16_t id = 2010; id <= 2019; ++id) EXPECT_FALSE(form->FindBox(id)->IsHidden()) << id;
    EXPECT_FALSE(form->FindBox(2000)->IsDisabled());
    EXPECT_TRUE(form->FindBox(2001)->IsDisabled());
    // Seven volumes in five slots leave two steps to scroll. Each click on 2000 moves the strip by
    // one, so after two it shows VOL3 to VOL7, 2000 is disabled and 2001 enabled.
    Click(form, 2000);
    Click(form, 2000);
    EXPECT_EQ(Strip(form), "VOL3 VOL4 VOL5 VOL6 VOL7 ");
    EXPECT_TRUE(form->FindBox(2000)->IsDisabled());
    EXPECT_FALSE(form->FindBox(2001)->IsDisabled());
    // A volume's icon shows its details.
    Click(form, 2018);
    EXPECT_EQ(Text(form, 1111), "VOL7");
    EXPECT_EQ(Rows(window->DetailsPane(), 3), "gina\t3072.00 MB\t8\n");
    EXPECT_EQ(Text(form, 1008), "3.00 GB");
    form->DoCommand(249);
    EXPECT_EQ(tabs->GetCurrentTab()->ID(), 5000);
}

TEST_F(DiskUseWindow, TotalsAndRankingOfOneVolume) {
    CDiskUseWindow* window = Open("performance/diskuse1");
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    EXPECT_EQ(Text(form, 1111), "DATA");
    // The totals add up the two rows below: 1536 MB + 1024 MB = 2560 MB = 2.50 GB, 12 + 3 = 15
    // files, 2 users.
    EXPECT_EQ(Text(form, 1008), "2.50 GB");
    EXPECT_EQ(Text(form, 1010), "15");
    EXPECT_EQ(Text(form, 1003), "2");
    EXPECT_EQ(Rows(window->DetailsPane(), 3), "anna\t1536.00 MB\t12\nbob\t1024.00 MB\t3\n");
    // The strip shows the one volume's icon and name; the four slots without a volume are not shown.
    form->DoCommand(250);
    for (int16_t id : {2010, 2011}) EXPECT_FALSE(form->FindBox(id)->IsHidden()) << id;
    for (int16_t id = 2012; id <= 2019; ++id) EXPECT_TRUE(form->FindBox(id)->IsHidden()) << id;
    EXPECT_EQ(Text(form, 2011), "DATA");
    EXPECT_EQ(DiskUseSpaceText(1572864), "1.50 GB");
    // Gigabytes start only above 1048576 KB; exactly that amount is still given as 1024.00 MB.
    EXPECT_EQ(DiskUseSpaceText(1048576), "1024.00 MB");
    EXPECT_EQ(DiskUseSpaceText(0), "0.00 MB");
    // Four thousand million kilobytes are beyond 32 bits: summed and scaled in 64.
    EXPECT_EQ(DiskUseSpaceText(4000000000LL), "3814.70 GB");
}

// With a top of 3 and AddAdmin=0, "admin" still takes the first of the three places, so two rows
// remain instead of a third user moving up. The match is case-sensitive: "Admin" stays listed. Box
// 1003 reads 9 in each case, so neither setting limits that count.
TEST_F(DiskUseWindow, AdminSkippedUsesItsPlaceAndTopZeroIsEmpty) {
    struct Case {
        const char* top;
        const char* addAdmin;
        const char* rows;
    };
    const Case cases[] = {
        {"Top10List=3", "AddAdmin=0", "gina\t3072.00 MB\t8\nAdmin\t2929.69 MB\t7\n"},
        {"Top10List=3", "AddAdmin=1", "admin\t3906.25 MB\t5\ngina\t3072.00 MB\t8\nAdmin\t2929.69 MB\t7\n"},
        {"Top10List=0", "AddAdmin=1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " " + c.addAdmin);
        CDiskUseWindow* window = Open("performance/diskuse7", {c.top, c.addAdmin});
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Rows(window->DetailsPane(), 3), c.rows);
        EXPECT_EQ(Text(window->GetForm(), 1003), "9");
        // Disposed in each round so that the next case opens a new window under its own settings.
        window->Dispose();
    }
}

// With PrivGroup=1 sizes are in bytes, kilobytes times 1024: anna's 1572864 becomes 1610612736.
// Admin's 4096000000 no longer fits a signed 32-bit number. The details pane repeats the main
// table's rows instead of ranking users.
TEST_F(DiskUseWindow, PrivilegedEntriesInBytes) {
    CDiskUseWindow* window = Open("performance/diskuse7", {"PrivGroup=1"});
    ASSERT_NE(window, nullptr);
    const std::string main = Rows(window->MainPane(), 5);
    EXPECT_EQ(main,
              "VOL1\tanna\tRWCEMFA\t1610612736\t10\nVOL1\tadmin\tS\t4096000000\t5\nVOL4\tdora\tRW\t204800\t2\n"
              "VOL7\tgina\tRWC\t3221225472\t8\n");
    EXPECT_EQ(Rows(window->DetailsPane(), 5), main);
    // The table of one volume leaves the third cell empty, though the main table has RWC there,
    // and an unknown volume gives an empty string.
    EXPECT_EQ(CDiskUseWindow::BuildVolumeTable("VOL7"), "VOL7\tgina\t\t3221225472\t8\r");
    EXPECT_EQ(CDiskUseWindow::BuildVolumeTable("NONE"), "");
}

TEST_F(DiskUseWindow, EmptyListAndHostileList) {
    CDiskUseWindow* window = Open("performance/hostile");
    ASSERT_NE(window, nullptr);
    // Binary bytes, a lone user and numbers that stop early give rows, never a crash.
    const std::string hostile = Rows(window->MainPane(), 5);
    EXPECT_NE(hostile.find("VOL1\tanna\t\t3\t4\n"), std::string::npos) << hostile;
    EXPECT_NE(hostile.find("VOL2\tcarl\t\t0\t0\n"), std::string::npos) << hostile;
    EXPECT_NE(hostile.find("\tbob\t\t0\t0\n"), std::string::npos) << hostile;
    // A text of more than seven characters is cut to seven.
    EXPECT_NE(hostile.find("VOL2\tfred\tLongPri\t2147483647\t2147483647\n"), std::string::npos) << hostile;
    // The totals of all volumes are summed in 64 bits where the reader's own total saturates.
    CForm* hostileForm = window->GetForm();
    // fred's 2147483647 KB plus anna's 3 KB; the files likewise, 2147483647 + 4 = 2147483651.
    EXPECT_EQ(Text(hostileForm, 1008), "2048.00 GB");  // 2147483650 KB
    EXPECT_EQ(Text(hostileForm, 1010), "2147483651");
    EXPECT_EQ(Text(hostileForm, 1003), "6");
    EXPECT_EQ(Readers().DiskUseTotals.numbers[2], INT32_MAX);
    EXPECT_EQ(Rows(window->DetailsPane(), 3).rfind("fred\t2097152.00 MB\t2147483647\n", 0), 0u)
        << Rows(window->DetailsPane(), 3);
    window->Dispose();
    // Records whose sum is beyond 32 bits.
    ReaderData& r = Readers();
    r.DiskUseRecords.clear();
    r.DiskUseByVolume.clear();
    DiskUseRecord big{};
    big.numbers[2] = 2000000000;
    big.numbers[3] = 2000000000;
    // The same two records go into the flat list and the per-volume map, so both views of the data
    // agree. Their sum, 4000000000, is past INT32_MAX.
    r.DiskUseRecords = {big, big};
    r.DiskUseByVolume["BIG"] = {big, big};
    AnalysisDataSet ds = LiveDataSet();
    DiskUseVolumeTotals totals;
    CDiskUseWindow::BuildTopUsersTable(ds, "All Volume", &totals);
    EXPECT_EQ(totals.spaceKb, 4000000000LL);
    EXPECT_EQ(totals.files, 4000000000LL);
    // A list without entries: empty panes, zero totals, the volume kept.
    r.DiskUseRecords.clear();
    r.DiskUseByVolume.clear();
    // Emptied along with the records, so that the reopened window cannot draw on tables built from
    // the earlier ones.
    ds.side->AllFilesCache.clear();
    // Opened directly because Open would run the folder again and refill the records just cleared.
    CReportWindows::OpenDiskUseReport("All Files");
    window = GetDiskUseReportWindow();
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    EXPECT_EQ(Rows(window->MainPane(), 5), "");
    EXPECT_EQ(Rows(window->DetailsPane(), 3), "");
    EXPECT_EQ(Text(form, 1008), "0.00 MB");
    EXPECT_EQ(Text(form, 1010), "0");
    EXPECT_EQ(Text(form, 1003), "0");
}

TEST_F(DiskUseWindow, ToolBarCommandsSwitchTabsAndOpenSettings) {
    // The settings window is replaced by the test kind, so command 2 opens the test form.
    UseTestKind(ReportKind::Settings);
    CDiskUseWindow* window = Open("performance/diskuse7");
    ASSERT_NE(window, nullptr);
    // Taken before the command, to show that opening the settings leaves the main window as it
    // was.
    CWin* mainBefore = GetMainWindow();
    EXPECT_EQ(window->DoCommand(2), 1);
    EXPECT_NE(GetReportKindWindow(ReportKind::Settings), nullptr);
    EXPECT_EQ(GetMainWindow(), mainBefore);
}

}  // namespace
