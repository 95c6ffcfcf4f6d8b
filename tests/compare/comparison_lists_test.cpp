// The comparison lists in their window (form 1013): columns, titles and sorting per list code,
// the address list's countries and host-name look-up through a fake resolver, the look-up flag,
// the Data Comparison window's list items, and the window's picture played by qn-script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_form_fill.h"
#include "compare/comparison_ip_pane.h"
#include "compare/comparison_list_window.h"
#include "compare/comparison_lists.h"
#include "compare/comparison_report_window.h"
#include "compare/comparison_tables.h"
#include "compare/data_comparison_window.h"
#include "core/analysis_data.h"
#include "core/ip_country.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_column.h"
#include "graphics/image_codecs.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "saved_analyses.h"
#include "support/png_compare.h"
#include "viewer/host_resolver.h"
#include "viewer/ip_activity_window.h"
#include "viewer_fixture.h"

namespace comparisonlists {

// Opens comparison list windows over two hand-made analysis sides and checks what the table pane
// shows, how it is sorted and when its host-name command reaches a resolver. Tests add events with
// Event, open a window by list code through Open, and read the pane back as tab-joined text with
// PaneRows, so the rows a test reads must be added before its window is opened. The sides, view
// state, look-up flag, resolver and hooks are global, which is why SetUp resets or replaces them
// and TearDown puts them back.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    // A last part is added only when text follows the last separator, so "a\rb\r" gives "a" and
    // "b". Empty parts between separators are kept: "a\t\tb" gives three parts, and empty text
    // gives none.
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

// A pane's rows in display order, each "cell\tcell...", over the first `columns` source columns.
std::vector<std::string> PaneRows(CZwtPane* pane, CMemDataSource* source, int columns) {
    std::vector<std::string> rows;
    for (int32_t r = 0; r < pane->RowCount(); ++r) {
        // The row index turns a display position into a source row id. Reading the source by r
        // directly would give the rows in source order and hide the sorting.
        const int32_t id = pane->RowIndex()->GetRowId(r);
        std::string line;
        // The tab goes before each cell but the first, so empty cells still show: "anna\t" is a
        // two-column row whose second cell is empty.
        for (int c = 0; c < columns; ++c) line += (c ? "\t" : "") + IpActivityCell(source, id, c);
        rows.push_back(line);
    }
    return rows;
}

// The titles of a pane's columns after the group column.
std::vector<std::string> Titles(CZwtPane* pane) {
    std::vector<std::string> titles;
    for (int32_t i = 0; i < pane->GetColumnCount(); ++i) {
        CZwtColumn* column = pane->GetColumn(i);
        if (column && column->dataSourceColumn_ == kGroupDataSourceColumn) continue;
        // Titles are Pascal strings, a length byte and up to 255 characters. The zeroed buffer
        // reads as an empty title if nothing is written to it.
        unsigned char title[256] = {};
        if (column) column->GetTitle(title);
        // A null column becomes "?" instead of being dropped, so it shows up as a mismatch and the
        // later titles keep their places.
        titles.push_back(column ? PStrToString(title) : std::string("?"));
    }
    return titles;
}

// Answers look-ups from a map without any network and records each address asked, so a test can
// check both the result and whether a query was made at all. The time limit is ignored.
class FakeResolver : public HostResolver {
public:
    HostLookup Lookup(const std::string& address, std::chrono::milliseconds) override {
        // Recorded before the search, so an address without an answer still counts as asked.
        asked.push_back(address);
        const auto found = answers.find(address);
        // An address missing from the map gives a default HostLookup, which stands for a failed
        // look-up.
        if (found == answers.end()) return {};
        return {true, found->second};
    }
    std::vector<std::string> asked;
    std::map<std::string, std::string> answers;
};

// Cursor ids in the order they were set. Global because RecordCursor is a free function with no
// fixture to write to; a test clears it before the command it watches.
std::vector<int> gCursors;
uintptr_t RecordCursor(int systemCursor, int16_t) {
    gCursors.push_back(systemCursor);
    return 0;
}

class ComparisonLists : public viewertest::ViewerTest {
protected:
    void SetUp() override {
        viewertest::ViewerTest::SetUp();
        InstallChoiceClassFactories();
        InstallDisplayFieldFactories();
        InstallFormLayoutFactories();
        InstallDateAndResourceFieldFactories();
        InstallImageCodecs();
        // Copied before the two window installs below, so that TearDown can bring back the hooks
        // as they were before this test.
        hooks_ = GetComparisonReportHooks();
        InstallComparisonReportWindows();
        InstallComparisonListWindows();
        ResetComparisonSets();
        GetIpActivityViewState() = IpActivityViewState{};
        SetHostResolver(&resolver_);
    }
    void TearDown() override {
        // The resolver is a member of the fixture, so the global pointer to it has to go before
        // the fixture does.
        SetHostResolver(nullptr);
        // Windows are disposed of and the event queue is drained while the hooks and sides they
        // were opened with are still in place. Each window in the list is disposed of here, so a
        // test that disposes of one itself must first take it out of the list.
        for (CComparisonReportWindow* w : windows_) w->Dispose();
        DrainEventQueue();
        SetComparisonReportHooks(hooks_);
        SetComparisonWindowDisposeHook(nullptr);
        ClearAddressLookupFlag();
        GetIpActivityViewState() = IpActivityViewState{};
        ResetComparisonSets();
        viewertest::ViewerTest::TearDown();
    }
    AnalysisDataSet& Left() { return GetComparisonDataSet(kLeftSide).Bundle(); }
    AnalysisDataSet& Right() { return GetComparisonDataSet(kRightSide).Bundle(); }
    // Adds the names to the side's key tables and appends one event that refers to them by the
    // returned indexes. The organizational unit is the empty name.
    static void Event(AnalysisDataSet& ds, const char* action, const char* user, const char* ip) {
        const int a = ds.runActions->AddKey(action), u = ds.userIds->AddKey(user);
        const int i = ds.ipAddresses->AddKey(ip), o = ds.orgUnits->AddKey("");
        ds.userEvents->Append(0, a, u, UserEvent{i, o, 0, 0});
    }
    CComparisonReportWindow* Open(int32_t code) {
        CComparisonReportWindow* w = OpenComparisonListWindow(code);
        // EXPECT and not ASSERT, because a gtest ASSERT can only stand in a function returning
        // void. After a failure the caller gets null, and nothing is kept for TearDown.
        EXPECT_NE(w, nullptr);
        if (w) windows_.push_back(w);
        return w;
    }
    // Gives null when the form has no list pane or one of another type, so tests assert on the
    // result before using it. The window and its form must exist.
    static CComparisonIpTablePane* Pane(CComparisonReportWindow* w) {
        return dynamic_cast<CComparisonIpTablePane*>(w->ComparisonForm()->ListPane());
    }
    static std::string Title(CComparisonReportWindow* w) {
        Str255 title{};
        w->GetTitle(title);
        return PStrToString(title);
    }
    static std::string Status(CComparisonReportWindow* w) {
        CBarForm* bar = w->GetBarForm(kBarStatus);
        // Without a status bar the text is empty, so a test expecting a message fails instead of
        // crashing.
        return bar ? ComparisonBoxText(bar, 1000) : std::string();
    }
    // A click on the cell of a display row, as the pane reports it.
    static void ClickRow(CComparisonIpTablePane* pane, int32_t row) {
        // The row is passed both as display position and as source row id; the two can differ once
        // the pane is sorted.
        pane->ClickCell(0, 0, 0, row, 1, pane->RowIndex()->GetRowId(row), 0);
    }
    // The address list over hand-made sides: two addresses on both sides, one on the left only,
    // one on the right only.
    CComparisonIpTablePane* AddressList() {
        Event(Left(), "Login", "anna", "192.0.2.10");
        Event(Left(), "Login", "bob", "192.0.2.20");
        Event(Left(), "Login", "carl", "192.0.2.30");
        Event(Right(), "Login", "anna", "192.0.2.10");
        Event(Right(), "Login", "bob", "192.0.2.20");
        Event(Right(), "Login", "dave", "203.0.113.5");
        // An address on both sides fills columns 0 and 1 of one row; an address on one side leaves
        // the other side's column empty. The window is kept in window_ so that tests can read its
        // status bar.
        window_ = Open(14212);
        return Pane(window_);
    }
    // Gives the display position of the first row whose cell equals the text, or -1. Column 1 is
    // needed to find an address that only the right side has, since its column 0 is empty.
    int32_t RowOf(CComparisonIpTablePane* pane, const std::string& first, int32_t column = 0) {
        for (int32_t r = 0; r < pane->RowCount(); ++r)
            if (IpActivityCell(pane->Source(), pane->RowIndex()->GetRowId(r), column) == first) return r;
        return -1;
    }

    ComparisonReportHooks hooks_{};
    FakeResolver resolver_;
    // Windows still open, which TearDown disposes of.
    std::vector<CComparisonReportWindow*> windows_;
    CComparisonReportWindow* window_ = nullptr;
};

TEST_F(ComparisonLists, EachCodeHasItsTitleColumnsAndTheRowsOfItsBuilderSortedByTheSecondColumn) {
    Event(Left(), "Login", "anna", "192.0.2.10");
    Event(Left(), "Login", "bob", "192.0.2.20");
    Event(Left(), "Logout", "bob", "192.0.2.20");
    Event(Right(), "Login", "bob", "192.0.2.20");
    Event(Right(), "Login", "carl", "192.0.2.30");
    Event(Right(), "Login", "carl", "192.0.2.30");

    // The expected values per list code, with titles and widths in column order. The number of
    // widths is also the number of columns the pane must have.
    const struct {
        int32_t code;
        const char* name;
        std::vector<std::string> titles;
        std::vector<int32_t> widths;
    } cases[] = {
        // Each side's column is titled by what it holds: the users' and units' names on both sides,
        // the containers' names and counts.
        {13500, "UsersActivity", {"UserID", "UserID"}, {150, 150}},
        {13501, "Conference", {"Conference Name", "Counts", "Conference Name", "Counts"}, {150, 85, 150, 85}},
        {24051, "Folder", {"Folder Name", "Counts", "Folder Name", "Counts"}, {150, 85, 150, 85}},
        {23024, "Document", {"Document Name", "Counts", "Document Name", "Counts"}, {150, 85, 150, 85}},
        {14209, "Statistics", {"Statistics Control", "Counts", "Statistics Control", "Counts"}, {150, 85, 150, 85}},
        {14212, "IPActivity", {"IP Address", "IP Address", "Host Name", "Country"}, {85, 85, 150, 100}},
        {14213, "OUActivity", {"Organizational Unit", "Organizational Unit"}, {150, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The windows stay open until TearDown, so each list is also checked while those of the
        // earlier codes exist.
        CComparisonReportWindow* w = Open(c.code);
        ASSERT_NE(w->ComparisonForm(), nullptr);
        EXPECT_EQ(Title(w), std::string("Data Comparison - ") + c.name);
        // The two periods' icon and the list's own, both shown.
        EXPECT_EQ(w->ComparisonForm()->GetValueByID(1000), FindComparisonListRow(c.code)->icon);
        EXPECT_EQ(w->ComparisonForm()->GetValueByID(1016), 11223);
        for (int16_t icon : {1000, 1016}) {
            CBox* box = w->ComparisonForm()->FindBox(icon);
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(box->IsHidden()) << icon;
        }
        CComparisonIpTablePane* pane = Pane(w);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(w->ListSource(), pane->Source());
        EXPECT_EQ(Titles(pane), c.titles);
        ASSERT_EQ(pane->GetColumnCount(), int32_t(c.widths.size()));
        for (size_t i = 0; i < c.widths.size(); ++i) {
            // Pane column i shows source column i, which is what lets the titles be matched with
            // the cells PaneRows reads.
            EXPECT_EQ(pane->GetColumn(int32_t(i))->dataSourceColumn_, int32_t(i));
            EXPECT_EQ(pane->GetColumn(int32_t(i))->width_, c.widths[i]);
        }
        // Never grouped: no group column is left.
        EXPECT_EQ(pane->groupSortKeyDSCol_, -1);
        // The builder's rows, every one, in the pane's order: column 1 descending, then column 0.
        std::vector<std::string> expected = Split(BuildComparisonListTable(c.code, Left(), Right()), '\r');
        const int columns = static_cast<int>(c.titles.size());
        for (std::string& row : expected) {
            // The added tab ends the last cell, because Split drops an empty last part. "anna\t"
            // becomes "anna\t\t" and gives "anna" and an empty cell; without it only "anna" would
            // come back.
            std::vector<std::string> cells = Split(row + "\t", '\t');
            // Short rows are filled up with empty cells, and cells beyond the titled columns are
            // cut, so both texts have the same shape.
            cells.resize(size_t(columns));
            row.clear();
            for (int k = 0; k < columns; ++k) row += (k ? "\t" : "") + cells[size_t(k)];
        }
        std::vector<std::string> shown = PaneRows(pane, pane->Source(), columns);
        // Both copies are sorted, so this comparison covers which rows are there and how often,
        // not their order. The order is checked only through the sort settings read from
        // GetSortColumn.
        std::vector<std::string> sortedShown = shown, sortedExpected = expected;
        std::sort(sortedShown.begin(), sortedShown.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedShown, sortedExpected);
        int32_t column = 0, secondary = 0;
        bool descending = false;
        pane->GetSortColumn(&column, &descending, &secondary);
        EXPECT_EQ(column, 1);
        EXPECT_TRUE(descending);
        EXPECT_EQ(secondary, 0);
    }
}

TEST_F(ComparisonLists, TheMainWindowsAllFilesAnalysisGroupsNoList) {
    Event(Left(), "Login", "anna", "192.0.2.10");
    Event(Right(), "Login", "bob", "192.0.2.10");
    AnalysisState& live = GetAnalysisState();
    // The main window's analysis state is shared by the whole process, so its file name is saved
    // as raw bytes and put back after the window is opened.
    char saved[sizeof live.SelectedFile];
    std::memcpy(saved, live.SelectedFile, sizeof saved);
    std::snprintf(live.SelectedFile, sizeof live.SelectedFile, "%s", "All Files");
    CComparisonIpTablePane* pane = Pane(Open(13500));
    // Put back before the first ASSERT, which would leave the test at once and keep the changed
    // name for later tests.
    std::memcpy(live.SelectedFile, saved, sizeof saved);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->groupSortKeyDSCol_, -1);
    EXPECT_EQ(PaneRows(pane, pane->Source(), 2), (std::vector<std::string>{"anna\t", "\tbob"}));
}

TEST_F(ComparisonLists, CountListsShowTheLargerSecondColumnFirst) {
    // Left: Open 12 times, Login 3 times; right: Logout once. The counts sort as numbers.
    Left().runActions->AddKey("Open");
    // Keys are numbered in the order they are added: "Open" is 0 and "Login" is 1, as the count
    // pairs below use them.
    Left().runActions->AddKey("Login");
    Right().runActions->AddKey("Logout");
    (*Left().actionCounts)[0] = {{0, 12}, {1, 3}};
    (*Right().actionCounts)[0] = {{0, 1}};
    CComparisonIpTablePane* pane = Pane(Open(14209));
    ASSERT_NE(pane, nullptr);
    const std::vector<std::string> rows = PaneRows(pane, pane->Source(), 4);
    // Column 1 goes 12, 3, 0. Sorted downwards as text, "3" would come before "12". An action
    // missing on one side has an empty name and a count of 0 there.
    EXPECT_EQ(rows, (std::vector<std::string>{"Open\t12\t\t0", "Login\t3\t\t0", "\t0\tLogout\t1"}));
}

TEST_F(ComparisonLists, TheAddressListWithCountryDataTitlesCountryThenHostName) {
    IpCountryLoader& loader = CountryLoader();
    const int32_t phase = loader.Phase;
    // The name tables turn a country code into the name shown, here "JP" into "JAPAN". They are
    // filled only if still empty.
    if (Analysis().CountryCodes.GetCount() == 0) FillNameTables(Analysis());
    const std::vector<IpCountryRange> ranges = IpCountryRanges();
    IpCountryRanges() = {{0xCB007100u, 0xCB0071FFu, {'J', 'P'}}};
    loader.Phase = 2;
    CComparisonIpTablePane* pane = AddressList();
    // The global ranges and phase go back before any ASSERT can end the test. The pane was filled
    // when it was opened, so the checks below still see the country.
    IpCountryRanges() = ranges;
    loader.Phase = phase;
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Titles(pane), (std::vector<std::string>{"IP Address", "IP Address", "Country", "Host Name"}));
    // With Country in column 2 the host name moves to column 3; without country data it is in
    // column 2, where the look-up tests read it.
    EXPECT_EQ(pane->HostColumn(), 3);
    // The right-only address shows its own country.
    const int32_t row = RowOf(pane, "203.0.113.5", 1);
    // A row of -1 must stop the test here, as it would be used as a display position next.
    ASSERT_GE(row, 0);
    EXPECT_EQ(IpActivityCell(pane->Source(), pane->RowIndex()->GetRowId(row), 2), "JAPAN");
}

TEST_F(ComparisonLists, WithTheSwitchOffShowHostNameAsksNothingAndTheTableCommandsStillWork) {
    CComparisonIpTablePane* pane = AddressList();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(AddressLookupFlag());
    ClickRow(pane, RowOf(pane, "192.0.2.10"));
    // The command returns 1 although nothing is looked up, just as it does when a query is made;
    // only the resolver's record tells the two apart.
    EXPECT_EQ(pane->DoCommand(14), 1);
    EXPECT_TRUE(resolver_.asked.empty());
    EXPECT_FALSE(pane->LookupAllowed());
    // Select all still reaches the table.
    EXPECT_EQ(pane->DoCommand(23), 1);
    for (int32_t r = 0; r < pane->RowCount(); ++r) EXPECT_TRUE(pane->RowIndex()->RowSelected(r, 0, false)) << r;
}

TEST_F(ComparisonLists, WithTheSwitchOnTheHostNameLandsInTheClickedRowOnly) {
    // Set before the address list is opened, because it is opening that list with this switch on
    // that sets the look-up flag.
    GetIpActivityViewState().reverseLookup = 1;
    resolver_.answers["192.0.2.20"] = "host.example";
    CComparisonIpTablePane* pane = AddressList();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(AddressLookupFlag());
    EXPECT_EQ(Titles(pane)[2], "Host Name");
    // The whole table is kept, and only the clicked row is changed in the expected copy, so a name
    // written to another row would show.
    const std::vector<std::string> before = PaneRows(pane, pane->Source(), 4);
    const int32_t row = RowOf(pane, "192.0.2.20");
    ClickRow(pane, row);
    SystemServiceHooks hooks = GetSystemServiceHooks();
    // Only the cursor hook is replaced in a copy of the current hooks. The saved set goes back
    // right after the command.
    const SystemServiceHooks saved = hooks;
    hooks.setCursor = &RecordCursor;
    SetSystemServiceHooks(hooks);
    gCursors.clear();
    EXPECT_EQ(pane->DoCommand(14), 1);
    SetSystemServiceHooks(saved);
    EXPECT_EQ(resolver_.asked, std::vector<std::string>{"192.0.2.20"});
    std::vector<std::string> after = PaneRows(pane, pane->Source(), 4);
    std::vector<std::string> expected = before;
    expected[size_t(row)] = "192.0.2.20\t192.0.2.20\thost.example\t";
    EXPECT_EQ(after, expected);
    // The arrow is back once the look-up is done.
    ASSERT_FALSE(gCursors.empty());
    // Only the first and last cursors are checked; others may be set in between.
    EXPECT_EQ(gCursors.front(), kSysCursorWait);
    EXPECT_EQ(gCursors.back(), kSysCursorArrow);
    // A second look-up of the row replaces the name again.
    resolver_.answers["192.0.2.20"] = "other.example";
    // No new click is needed, as the row clicked before is still the one looked up.
    pane->DoCommand(14);
    EXPECT_EQ(IpActivityCell(pane->Source(), pane->RowIndex()->GetRowId(row), 2), "other.example");
}

TEST_F(ComparisonLists, AFailedLookUpLeavesTheRowAndSaysSoAndARowWithoutLeftAddressIsLeftAlone) {
    GetIpActivityViewState().reverseLookup = 1;
    CComparisonIpTablePane* pane = AddressList();
    ASSERT_NE(pane, nullptr);
    const std::vector<std::string> before = PaneRows(pane, pane->Source(), 4);
    // The resolver has no answers in this test, so the query is made and fails.
    ClickRow(pane, RowOf(pane, "192.0.2.10"));
    SystemServiceHooks hooks = GetSystemServiceHooks();
    const SystemServiceHooks saved = hooks;
    hooks.setCursor = &RecordCursor;
    SetSystemServiceHooks(hooks);
    gCursors.clear();
    pane->DoCommand(14);
    EXPECT_EQ(resolver_.asked, std::vector<std::string>{"192.0.2.10"});
    EXPECT_EQ(Status(window_), "Failed to resolve address 192.0.2.10");
    EXPECT_EQ(PaneRows(pane, pane->Source(), 4), before);
    ASSERT_FALSE(gCursors.empty());
    EXPECT_EQ(gCursors.back(), kSysCursorArrow);
    // The right-only address has an empty first column: nothing is asked, nothing changes.
    resolver_.asked.clear();
    gCursors.clear();
    ClickRow(pane, RowOf(pane, "203.0.113.5", 1));
    pane->DoCommand(14);
    // Restored only now because the cursor is recorded for both commands, the failed look-up and
    // the row without a left address.
    SetSystemServiceHooks(saved);
    EXPECT_TRUE(resolver_.asked.empty());
    EXPECT_EQ(PaneRows(pane, pane->Source(), 4), before);
    ASSERT_FALSE(gCursors.empty());
    EXPECT_EQ(gCursors.back(), kSysCursorArrow);
}

TEST_F(ComparisonLists, AnAddressThatIsNoAddressFailsWithoutAQuery) {
    GetIpActivityViewState().reverseLookup = 1;
    Event(Left(), "Login", "anna", "999.1.1.1");
    Event(Left(), "Login", "bob", "0.0.0.0");
    window_ = Open(14212);
    CComparisonIpTablePane* pane = Pane(window_);
    ASSERT_NE(pane, nullptr);
    // 999 is above 255, the largest value of an address part, so the resolver is not reached. The
    // status text is the same as after a failed query.
    ClickRow(pane, RowOf(pane, "999.1.1.1"));
    pane->DoCommand(14);
    EXPECT_TRUE(resolver_.asked.empty());
    EXPECT_EQ(Status(window_), "Failed to resolve address 999.1.1.1");
    // 0.0.0.0 is an address: it is asked about, and fails as any unanswered one does.
    ClickRow(pane, RowOf(pane, "0.0.0.0"));
    pane->DoCommand(14);
    EXPECT_EQ(resolver_.asked, std::vector<std::string>{"0.0.0.0"});
    EXPECT_EQ(Status(window_), "Failed to resolve address 0.0.0.0");
}

TEST_F(ComparisonLists, TheFlagNeedsTheAddressListAndGoesWithAnyReportWindow) {
    GetIpActivityViewState().reverseLookup = 1;
    // Another list sets nothing; in its window command 14 asks nothing even with the flag set.
    Event(Left(), "Login", "anna", "192.0.2.10");
    // Opened with the switch already on, yet the flag stays off: the switch alone is not enough.
    CComparisonReportWindow* users = Open(13500);
    EXPECT_FALSE(AddressLookupFlag());
    CComparisonIpTablePane* pane = AddressList();
    EXPECT_TRUE(AddressLookupFlag());
    // The flag is now on because of the other window, so this shows that the command also depends
    // on the list its pane shows.
    ClickRow(Pane(users), 0);
    Pane(users)->DoCommand(14);
    EXPECT_TRUE(resolver_.asked.empty());
    EXPECT_TRUE(pane->LookupAllowed());
    // Disposing of any comparison report window clears it.
    windows_.erase(std::find(windows_.begin(), windows_.end(), users));
    users->Dispose();
    // The address window is still open but can no longer look up names, since the flag is shared
    // and not kept per window.
    EXPECT_FALSE(AddressLookupFlag());
    EXPECT_FALSE(pane->LookupAllowed());
}

TEST_F(ComparisonLists, AListWithoutRowsOrWithoutBuilderLeavesThePaneEmptyWithItsColumns) {
    // Both sides empty: the columns, no rows.
    CComparisonIpTablePane* users = Pane(Open(24051));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->RowCount(), 0);
    EXPECT_EQ(users->GetColumnCount(), 4);
    // A code of no list: a window with an empty pane, no columns beyond the group column.
    Event(Left(), "Login", "anna", "192.0.2.10");
    // The code has no row of its own in the list table, so the title ends after the dash, but a
    // window is still made.
    CComparisonReportWindow* other = Open(14208);
    ASSERT_NE(Pane(other), nullptr);
    EXPECT_EQ(Pane(other)->RowCount(), 0);
    EXPECT_EQ(Pane(other)->GetColumnCount(), 0);
    EXPECT_EQ(Title(other), "Data Comparison - ");
}

TEST_F(ComparisonLists, TheNavigationItemsOfListsOpenListsAndOtherCodesKeepTheirOpener) {
    Event(Left(), "Login", "anna", "192.0.2.10");
    // This goes through the hook the navigation items call, which returns no window. The new one
    // is therefore fetched as the current window and added to the list for TearDown.
    GetComparisonReportHooks().openReportFor(13500);
    CComparisonReportWindow* w = GetCurrentComparisonReportWindow();
    ASSERT_NE(w, nullptr);
    windows_.push_back(w);
    EXPECT_EQ(Title(w), "Data Comparison - UsersActivity");
    EXPECT_EQ(PaneRows(Pane(w), Pane(w)->Source(), 2), std::vector<std::string>{"anna\t"});
    // A data-report code still reaches the data report.
    GetComparisonReportHooks().openReportFor(1900);
    CComparisonReportWindow* report = GetCurrentComparisonReportWindow();
    ASSERT_NE(report, w);
    windows_.push_back(report);
    // A data report has no list pane, which tells it apart from a list window.
    EXPECT_EQ(report->ComparisonForm()->ListPane(), nullptr);
}

}  // namespace comparisonlists
