// The set-up every report window shares, on the test form 9382 after the Monday run: titles, the
// layout finish, list columns, tab toggles, the period chart, and the file chooser with ordinary
// and hostile file names.
#include <fstream>

#include "controller_fixture.h"
#include "core/app_windows.h"
#include "fields/choice_field.h"
#include "fields/tab_group.h"
#include "fields/zwt_column.h"
#include "fields/zwt_pane.h"
#include "viewer/report_table_window.h"
#include "windows/box.h"
#include "windows/form.h"

namespace {

using controllertest::ControllerTest;
using controllertest::TestKindWindow;

// Checks the steps the report windows share by opening a test window for a chosen kind and file,
// then calling the CReportWindows functions on it and reading the boxes, tabs and panes back. Much
// of this passes through one shared value, the selected file: titles are built from it and the
// chooser writes it, so tests set it before they ask for a title. A test that needs log data runs
// an analysis before it opens a window. Windows made by Open are kept as references and disposed
// before the base fixture is torn down.
class ReportSetup : public ControllerTest {
protected:
    // The kind is set before the window is constructed. If OpenView fails the test is marked
    // failed but the window is still recorded, so the teardown disposes it.
    TestKindWindow* Open(ReportKind kind, const std::string& file) {
        UseTestKind(kind);
        auto* window = new TestKindWindow();
        EXPECT_EQ(window->OpenView(file), 0);
        windows_.push_back(MakeHandlerRef(window));
        return window;
    }
    void TearDown() override {
        // A reference that no longer resolves belongs to a window already gone and is skipped.
        for (const HandlerRef& r : windows_)
            if (CCommandHandler* h = ResolveHandlerRef(r)) h->Dispose();
        ControllerTest::TearDown();
    }
    // Titles are Pascal strings: byte 0 holds the length and the text starts at byte 1. The 256
    // bytes fit the longest one, 255 characters.
    static std::string Title(CWind* window) {
        unsigned char title[256] = {0};
        window->GetTitle(title);
        return std::string(reinterpret_cast<char*>(title + 1), title[0]);
    }
    static std::string Text(CForm* form, int16_t id) {
        unsigned char text[256] = {0};
        form->GetBoxPString(id, text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    // Returns an empty list when box 4444 is missing or is not a choice field, so a comparison
    // fails instead of the test crashing.
    static std::vector<std::string> Items(CForm* form) {
        std::vector<std::string> names;
        if (auto* popup = dynamic_cast<CFieldWithChoices*>(form->FindBox(4444)))
            for (const ChoiceItem& item : popup->ChoiceItems()) names.push_back(item.name);
        return names;
    }
    // Writes a Format 7 log with the IP column or without.
    static void WriteLog(const std::string& path, bool ip) {
        std::ofstream out(path, std::ios::binary);
        // The two layouts differ in more than the IP flag. With it the login record has an address
        // between the time and GUI, and the header has an empty field before Format; without it
        // both fields are absent and the later ones stand one place further left.
        if (ip) {
            out << "StatsFormat\tQNSERV1\t20240306\t000000\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=Y\tOU=N\t\n"
                << "Login\tcarl\t20240306\t081500\t192.0.2.30\tGUI\tWindows\t\t\t\t1100\n";
        } else {
            out << "StatsFormat\tQNSERV1\t20240306\t000000\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=N\tOU=N\t\n"
                << "Login\tdora\t20240306\t091500\tGUI\tWindows\t\t\t\t1100\n";
        }
    }
    std::vector<HandlerRef> windows_;
};

TEST_F(ReportSetup, ReportTitleNamesTheSelectedFile) {
    RunMon();
    TestKindWindow* w = Open(ReportKind::Statistics, "All Files");
    CReportWindows::SetSelectedFile("All Files");
    EXPECT_EQ(CReportWindows::SetReportTitle(w, "Statistics", 11232, -1), 1);
    EXPECT_EQ(Title(w), "Statistics Report - All Files");
    EXPECT_EQ(w->GetBarFormID(0), 11106);
    EXPECT_EQ(w->GetBarFormID(3), 758);
    CReportWindows::SetSelectedFile("a.log");
    // The window is still the one opened for All Files. Only the selection has changed, which
    // shows that the title follows the selection and not the file the window was opened with.
    CReportWindows::SetReportTitle(w, "Statistics", 11232, -1);
    EXPECT_EQ(Title(w), "Statistics Report - a.log");
    // Kind 1: the name box and the folder label.
    EXPECT_EQ(CReportWindows::SetReportTitle(w, "Inbox", 1, 1), 1);
    EXPECT_EQ(Text(w->GetForm(), 1009), "Inbox");
    EXPECT_EQ(Text(w->GetForm(), 1004), "Folder Name:");
    // A window without a form changes nothing.
    CReportWindow bare;
    EXPECT_EQ(CReportWindows::SetReportTitle(&bare, "Statistics", 1, -1), 0);
}

TEST_F(ReportSetup, ProtocolTitleLabelsTheFirstTab) {
    RunMon();
    CReportWindows::SetSelectedFile("All Files");
    TestKindWindow* w = Open(ReportKind::Ftp, "All Files");
    EXPECT_EQ(CReportWindows::SetProtocolReportTitle(w, "FTP", 11239), 1);
    EXPECT_EQ(Title(w), "FTP Report - All Files");
    auto* tabs = dynamic_cast<CMainTabGroup*>(w->GetForm()->FindBox(1010));
    ASSERT_NE(tabs, nullptr);
    char label[64] = {0};
    // One byte less than the buffer is offered, and the returned length, not a terminator, bounds
    // the text.
    const int32_t n = tabs->TabAt(0)->GetData(label, sizeof label - 1);
    // The padding belongs to the label: two spaces before the text and one after it, compared
    // exactly.
    EXPECT_EQ(std::string(label, static_cast<size_t>(n)), "  FTP Summary ");
}

TEST_F(ReportSetup, FinishLayoutHidesTheUsersTabUnlessDailyActivityIsOn) {
    RunMon();
    for (int on : {0, 1}) {
        // Set before the window opens, so that the opening and the layout finish see the same
        // value.
        GetPreferences().SetInt(pref::UsersDailyActivity, on);
        TestKindWindow* w = Open(ReportKind::Http, "All Files");
        auto* tabs = dynamic_cast<CMainTabGroup*>(w->GetForm()->FindBox(1010));
        ASSERT_NE(tabs, nullptr);
        // The result tells whether the tab was taken away: 1 with the preference off, 0 with it
        // on.
        EXPECT_EQ(CReportWindows::FinishReportLayout(w), on ? 0 : 1);
        int disabled = 0;
        // All four tabs are counted, so disabling a wrong or an additional tab fails too; the
        // check below then pins the disabled one to index 1.
        for (int i = 0; i < 4; ++i) disabled += (tabs->HeaderFlags(i) & kTabDisabled) ? 1 : 0;
        EXPECT_EQ(disabled, on ? 0 : 1) << on;
        if (!on) {
            EXPECT_TRUE(tabs->HeaderFlags(1) & kTabDisabled);
        }
    }
}

TEST_F(ReportSetup, ListColumnsFollowTheGroupColumn) {
    TestKindWindow* w = Open(ReportKind::Http, "All Files");
    // The source belongs to the test. The pane that reads it is disposed first at the end, and the
    // source is deleted after it.
    auto* source = new CMemDataSource();
    auto* pane = new CZwtPane();
    ASSERT_EQ(pane->CreateWithDataSource(RECT{10, 10, 300, 200}, w, nullptr, source, 9), 0);
    CReportWindows::AddListColumns(pane, 3, 90, 0, 1586, 1);
    // Three list columns were asked for; the fourth is the group column, which takes index 0.
    ASSERT_EQ(pane->GetColumnCount(), 4);
    std::vector<std::string> titles;
    for (int i = 1; i < 4; ++i) {
        unsigned char t[256] = {0};
        pane->GetColumn(i)->GetTitle(t);
        titles.emplace_back(reinterpret_cast<char*>(t + 1), t[0]);
        // The group column shifts the list by one: pane column 1 reads source column 0, and pane
        // column 3 reads source column 2.
        EXPECT_EQ(pane->GetColumn(i)->dataSourceColumn_, i - 1);
        EXPECT_EQ(pane->GetColumn(i)->width_, 90);
        EXPECT_EQ(pane->GetColumn(i)->justification_, 8);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"UserID", "Number of Logins", "Duration"}));
    // The group column has a negative number in place of a source column, and keeps its own width
    // of 12 instead of the 90 passed for the list.
    EXPECT_EQ(pane->GetColumn(0)->dataSourceColumn_, -3);
    EXPECT_EQ(pane->GetColumn(0)->width_, 12);
    EXPECT_EQ(pane->GetColumn(0)->justification_, 1);
    pane->Dispose();
    delete source;
}

TEST_F(ReportSetup, TogglesShowThePanesOfTheCurrentTab) {
    TestKindWindow* w = Open(ReportKind::Http, "All Files");
    auto* tabs = dynamic_cast<CMainTabGroup*>(w->GetForm()->FindBox(1010));
    ASSERT_NE(tabs, nullptr);
    CView a, b, c;
    struct Case {
        int tab;
        bool a, b, c;
    };
    // The views are passed in the reverse order of the tabs: c belongs to tab 0, b to tab 1 and a
    // to tab 2. Tab 3 shows none of them.
    const Case cases[] = {{0, false, false, true}, {1, false, true, false}, {2, true, false, false}, {3, false, false, false}};
    for (const Case& k : cases) {
        // All three start visible, so a hidden view afterwards is the work of this pass and not
        // left over from the last one.
        a.Unhide();
        b.Unhide();
        c.Unhide();
        tabs->SelectTab(k.tab, false);
        CReportWindows::HandleListToggles(tabs, &a, &b, &c);
        EXPECT_EQ(a.IsVisible(), k.a) << k.tab;
        EXPECT_EQ(b.IsVisible(), k.b) << k.tab;
        EXPECT_EQ(c.IsVisible(), k.c) << k.tab;
    }
    // Another box than the tab group changes nothing.
    a.Unhide();
    // Tab 3 is still selected from the last case, so if this box were taken for the tab group,
    // view a would be hidden.
    CReportWindows::HandleListToggles(w->GetForm()->FindBox(1009), &a, &b, &c);
    EXPECT_TRUE(a.IsVisible());
}

TEST_F(ReportSetup, ChartTabDrawsTheProtocolsHourlyChart) {
    RunMon();
    CReportWindows::SetSelectedFile("All Files");
    UseTestKind(ReportKind::Pop3);
    CReportWindows::OpenPop3Report("All Files", 0);
    // This window does not come from Open, so windows_ does not hold it; it is looked up by its
    // kind.
    CReportWindow* w = GetReportKindWindow(ReportKind::Pop3);
    ASSERT_NE(w, nullptr);
    CBox* picture = w->GetForm()->FindBox(1001);
    ASSERT_NE(picture, nullptr);
    // Outside the table, or another period: nothing drawn.
    CReportWindows::ShowProtocolPeriodChart(1, 24);
    CReportWindows::ShowProtocolPeriodChart(4, 10);
    // Still empty here, so the picture data found below was made after the chart tab was selected.
    EXPECT_EQ(picture->GetPictureDataLength(), 0);
    auto* tabs = dynamic_cast<CMainTabGroup*>(w->GetForm()->FindBox(1010));
    tabs->SelectTab(3, true);
    Idle();
    RECT r{};
    ASSERT_TRUE(w->GetForm()->GetBoxBounds(1001, &r));
    // The chart box must have a real width before a chart is asked for.
    ASSERT_GT(r.right - r.left, 0);
    CView a, b;
    // Besides switching the views, this variant draws the chart when the chart tab is current.
    CReportWindows::HandleListTogglesEx(tabs, &a, &b, 4);
    // A PNG file opens with an 8-byte signature, so more than 8 bytes means there is content after
    // it.
    ASSERT_GT(picture->GetPictureDataLength(), 8);
    std::string bytes(static_cast<size_t>(picture->GetPictureDataLength()), '\0');
    picture->GetPictureData(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Byte 0 of the signature is not a letter; the format's name stands in bytes 1 to 3.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST_F(ReportSetup, ChooserOffersAllFilesThenEachFile) {
    RunMon();
    TestKindWindow* w = Open(ReportKind::Http, "All Files");
    // The last argument is a position in the list: 0 is All Files, 1 is a.log and 2 is b.log.
    CReportWindows::FillFileChooser(w, CReportWindows::FileChoices(), 2);
    EXPECT_EQ(Items(w->GetForm()), (std::vector<std::string>{"All Files", "a.log", "b.log"}));
    // Reading does two things: it returns the position and makes that file the selected one.
    EXPECT_EQ(CReportWindows::ReadFileChooser(w), 2);
    EXPECT_EQ(CReportWindows::SelectedFile(), "b.log");
    // A stored value beyond the list selects item 0.
    w->GetForm()->SetBoxValue(w->GetForm()->FindBox(4444), 7);
    EXPECT_EQ(CReportWindows::ReadFileChooser(w), 0);
    EXPECT_EQ(CReportWindows::SelectedFile(), "All Files");
}

TEST_F(ReportSetup, ChoosingAnotherFileRebuildsTheWindowForIt) {
    UseTestKind(ReportKind::Http);
    RunMon();
    CReportWindows::OpenHttpReport("All Files", 0);
    CReportWindow* old = GetReportKindWindow(ReportKind::Http);
    ASSERT_NE(old, nullptr);
    // Taken while the window exists, because the pointer must not be used once the rebuild has
    // replaced it.
    const HandlerRef oldRef = MakeHandlerRef(old);
    EXPECT_TRUE(Title(old).ends_with(" - All Files")) << Title(old);
    CForm* form = old->GetForm();
    // The notifying call is needed, since the rebuild is set off by the change of the box.
    ASSERT_EQ(form->SetBoxValueAndNotify(4444, 2), 1);
    // The selection has switched already at this point; the new window is looked for only after
    // the idle step.
    EXPECT_EQ(CReportWindows::SelectedFile(), "b.log");
    Idle();
    CReportWindow* now = GetReportKindWindow(ReportKind::Http);
    ASSERT_NE(now, nullptr);
    // Checked by reference, because a new window could be given the old one's address.
    EXPECT_EQ(ResolveHandlerRef(oldRef), nullptr);
    EXPECT_TRUE(Title(now).ends_with(" - b.log")) << Title(now);
    // The rebuilt window's chooser stands on the chosen file, b.log at position 2, and not back on
    // All Files.
    EXPECT_EQ(now->GetForm()->GetBoxValue(now->GetForm()->FindBox(4444)), 2);
    // Another box of the form changing rebuilds nothing.
    const HandlerRef nowRef = MakeHandlerRef(now);
    now->GetForm()->NotifyBoxChanged(now->GetForm()->FindBox(1010));
    Idle();
    // The same pointer alone could be a new window at the old address, so the reference taken
    // before has to resolve as well.
    EXPECT_EQ(GetReportKindWindow(ReportKind::Http), now);
    EXPECT_NE(ResolveHandlerRef(nowRef), nullptr);
}

TEST_F(ReportSetup, OneFileRunHidesTheChooserAndFileModeShowsTheName) {
    const std::string folder = home_.root().path() + "/one";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    WriteLog(folder + "/only.log", true);
    RunFolder(folder);
    TestKindWindow* w = Open(ReportKind::Http, "only.log");
    CReportWindows::FillFileChooser(w, CReportWindows::FileChoices(), 0);
    // The comparison is exact: the popup carries this one attribute and no other.
    EXPECT_EQ(w->GetForm()->FindBox(4444)->Attrs(), 0x8000u);
    // With folder mode off the file name is shown in box 3333, so the same call has a second
    // outcome.
    GetPreferences().SetByte(pref::FolderMode, 0);
    CReportWindows::FillFileChooser(w, CReportWindows::FileChoices(), 0);
    EXPECT_EQ(Text(w->GetForm(), 3333), "only.log");
}

TEST_F(ReportSetup, ChooserFromFilesOmitsAFileWithoutTheAddressColumn) {
    const std::string folder = home_.root().path() + "/mixed";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    WriteLog(folder + "/a.log", true);
    WriteLog(folder + "/c.log", false);
    RunFolder(folder);
    TestKindWindow* w = Open(ReportKind::Http, "a.log");
    // No fill call is made here: opening the window filled the chooser. c.log was written without
    // addresses and is left out, so a.log follows All Files at position 1.
    EXPECT_EQ(Items(w->GetForm()), (std::vector<std::string>{"All Files", "a.log"}));
    EXPECT_EQ(w->GetForm()->GetBoxValue(w->GetForm()->FindBox(4444)), 1);
}

TEST_F(ReportSetup, HostileNamesEachSelectTheirOwnFile) {
    const std::string folder = home_.root().path() + "/hostile";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The chooser's list is written as name=value pairs parted by semicolons, so this name looks
    // like an item "a" of value 1 followed by another item "b.log".
    const std::string tricky = "a=1;b.log";
    // 116 letters and the 4 of the ending make 120 bytes, more than the 99 that the stored record
    // keeps.
    const std::string longName = std::string(116, 'n') + ".log";
    WriteLog(folder + "/" + tricky, true);
    WriteLog(folder + "/" + longName, true);
    WriteLog(folder + "/plain.log", true);
    RunFolder(folder);
    TestKindWindow* w = Open(ReportKind::Http, "All Files");
    const std::vector<std::string> choices = CReportWindows::FileChoices();
    // Three files and All Files.
    ASSERT_EQ(choices.size(), 4u);
    CReportWindows::FillFileChooser(w, choices, 0);
    // If the tricky name were split at its semicolon there would be more than four items.
    EXPECT_EQ(Items(w->GetForm()).size(), 4u);
    for (size_t i = 0; i < choices.size(); ++i) {
        // Cleared in each pass, so that a notice about an earlier name is not counted for this
        // one.
        ClearRecentMessages();
        w->GetForm()->SetBoxValue(w->GetForm()->FindBox(4444), static_cast<int32_t>(i));
        EXPECT_EQ(CReportWindows::ReadFileChooser(w), static_cast<int32_t>(i));
        // The selection holds the full name even when the record below holds a shortened one, so
        // files that share a long beginning stay apart.
        EXPECT_EQ(CReportWindows::SelectedFile(), choices[i]);
        // The stored record keeps what fits, and a cut is said.
        const std::string stored(GetAnalysisState().SelectedFile);
        EXPECT_EQ(stored, choices[i].substr(0, 99));
        bool said = false;
        for (const std::string& line : LogLines()) said |= line.find("cut to 99 bytes") != std::string::npos;
        // The notice is due from 100 bytes on. Of the four choices only the 120-byte name reaches
        // that; the others must pass without one.
        EXPECT_EQ(said, choices[i].size() > 99) << choices[i];
    }
}

}  // namespace

namespace {

// Opens the login details of a user directly, without a report window, and looks at what results:
// a table window or a message box. The table windows are found through LastReportTableWindow, so
// the teardown disposes until that returns null.
class ReportLoginDetail : public ControllerTest {
protected:
    void TearDown() override {
        while (CReportTableWindow* w = LastReportTableWindow()) w->Dispose();
        ControllerTest::TearDown();
    }
    static std::string TitleOf(CWind* window) {
        unsigned char title[256] = {0};
        window->GetTitle(title);
        return std::string(reinterpret_cast<char*>(title + 1), title[0]);
    }
};

TEST_F(ReportLoginDetail, OneUsersLoginsOfOneFileOpenInATableWindow) {
    RunMon();
    EXPECT_EQ(CReportWindows::ShowUserLoginDetail("a.log", "anna", 2, 161), 1);
    CReportTableWindow* w = LastReportTableWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TitleOf(w), "anna -a.log");
    AnalysisDataSet ds = LiveDataSet();
    // The expected table is built from the live data for the same user and file, so the test needs
    // no fixed number of rows.
    const TextTable table = CReportController::BuildUserLoginSessions(ds, 2, "anna", "a.log");
    ASSERT_TRUE(table);
    ASSERT_NE(w->Source(), nullptr);
    // Each row of the table text ends in a carriage return, so counting those gives the row count.
    EXPECT_EQ(w->Source()->GetRowCount(), static_cast<int32_t>(std::count(table->begin(), table->end(), '\r')));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReportLoginDetail, AUserWithoutLoginsGetsTheNoDataBox) {
    RunMon();
    // Having no logins is still a handled request: the result is 1, although a message appears
    // instead of a window.
    EXPECT_EQ(CReportWindows::ShowUserLoginDetail("a.log", "nobody", 2, 161), 1);
    EXPECT_EQ(LastReportTableWindow(), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."});
}

TEST_F(ReportLoginDetail, AllFilesOfASavedAnalysisHaveNoDetails) {
    RunMon();
    EXPECT_EQ(CReportWindows::ShowAllFilesLoginDetail("anna", 2, 161), 1);
    CReportTableWindow* w = LastReportTableWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TitleOf(w), "anna -All Files");
    // Disposed here, or the check for no window at the end would find this one.
    w->Dispose();
    AnalysisLoadedFromFile = 1;
    // The arguments are those of the first call, so the flag alone turns the result from 1 to 0.
    EXPECT_EQ(CReportWindows::ShowAllFilesLoginDetail("anna", 2, 161), 0);
    // The flag is global and is put back before the checks, so the teardown and later tests do not
    // see it.
    AnalysisLoadedFromFile = 0;
    EXPECT_EQ(LastReportTableWindow(), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."});
}

}  // namespace
