// The report window pattern on a window kind of the tests' own (template 9381: the chooser, the
// chart controls and three table placeholders 1100, 1200 and 3500): building the panes over the
// placeholders, hiding on 101, disposing, the report table pane's commands, the shared iterator
// and the sort predicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "controller_fixture.h"
#include "core/vozeveva_app.h"
#include "fields/choice_field.h"
#include "runtime/memhandle.h"

namespace {

// The boxes of this form fix where the panes go: OpenView looks up each placeholder by number and
// takes its bounds.
constexpr int32_t kTemplate = 9381;

// A report table pane that records the rows its double click is given.
class RecordingTablePane : public CReportTablePane {
public:
    // Replaces the real double click, so opening rows in a test leaves a list of visits and
    // nothing else. No mouse is involved when a command does the opening, hence position and
    // columns of 0, and the pane must report the same row and row id as being visited while this
    // runs.
    int32_t DblClick(int h, int v, int32_t row, int32_t column, int32_t rowId, int32_t sourceColumn) override {
        visits.push_back({row, rowId});
        EXPECT_EQ(h, 0);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(column, 0);
        EXPECT_EQ(sourceColumn, 0);
        EXPECT_EQ(VisitRow(), row);
        EXPECT_EQ(VisitRowId(), rowId);
        return 1;
    }
    // Kept in the order of the calls, which the test of the Open command compares.
    std::vector<std::pair<int32_t, int32_t>> visits;
};

// The slot for the single window of this kind. The window gets its address, and disposing the
// window sets it back to null.
CReportWindow* gTestWindow = nullptr;

// The test kind: three tables over the placeholders, as every report window builds its own.
class CTestReportWindow : public CReportWindow {
public:
    CTestReportWindow() : CReportWindow(&gTestWindow) {}
    // The window owns the sources. Each is put in the list as soon as it is made, so none is lost
    // when OpenView returns early.
    ~CTestReportWindow() override {
        for (CMemDataSource* s : sources_) s->Dispose();
    }
    // Returns 0 on success and 1 when the form or a pane cannot be created. Each pane is entered
    // under its role in both the window and the form before its placeholder is looked up, so a
    // missing placeholder leaves a pane that is registered but has no frame or data.
    int OpenView(const std::string& fileName) override {
        if (OpenForm(kTemplate, -1, 0, 0, -1, 0, 0, nullptr) != 0) return 1;
        // In the texts a tab parts the columns and a carriage return ends the row: role 0 has four
        // rows of two columns, role 1 has one row, and role 2 has none, for the empty case.
        const struct {
            int16_t placeholder;
            int role;
            const char* text;
        } tables[] = {{1100, 0, "a\t1\rb\t2\rc\t3\rd\t4\r"}, {1200, 1, "x\t9\r"}, {3500, 2, ""}};
        for (const auto& t : tables) {
            // Role 1 is a plain table pane and the others are report panes, a difference the tests
            // check. The cast gives both branches one pointer type.
            CZwtPane* pane = t.role == 1 ? static_cast<CZwtPane*>(new TablePane()) : new RecordingTablePane();
            auto* source = new CMemDataSource();
            sources_.push_back(source);
            SetPane(t.role, pane);
            ReportForm()->SetRolePane(t.role, pane);
            CBox* box = form_->FindBox(t.placeholder);
            if (!box) continue;
            RECT bounds{};
            box->GetAbsoluteBounds(&bounds);
            if (pane->CreateWithDataSource(bounds, form_, nullptr, source, 11) != 0) return 1;
            // Set on purpose to a value that must not last: clearing the group sort column below
            // brings it back to -1.
            pane->PutIndentColumn(1);
            const std::string text = t.text;
            MemHandle h = 0;
            HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size()));
            // Loading comes before the columns are added, because their number is taken from the
            // source.
            if (!text.empty()) source->LoadText(&h, '\t');
            // LoadText is given the address of the handle, so it is freed here only if it is still
            // set.
            if (h) FreeHandle(&h);
            CReportWindows::AddListColumns(pane, source->GetColumnCount(), 90, 0, 1586, 1);
            pane->SetGroupSortColumn(-1);
            pane->Show();
        }
        views.push_back(fileName);
        return 0;
    }
    std::vector<std::string> views;

private:
    std::vector<CMemDataSource*> sources_;
};

// Records the commands enabled.
class RecordingMenu : public CMenuBar {
public:
    // Does not call the base class, so the list holds the commands in the order they were enabled.
    bool EnableItem(int32_t command) override {
        enabled.push_back(command);
        return true;
    }
    std::vector<int32_t> enabled;
};

class ReportWindowPattern : public controllertest::ControllerTest {
protected:
    CTestReportWindow* Open() {
        auto* w = new CTestReportWindow();
        // The slot is filled before OpenView, so the teardown disposes the window even when
        // opening fails.
        gTestWindow = w;
        EXPECT_EQ(w->OpenView("All Files"), 0);
        Idle();
        return w;
    }
    void TearDown() override {
        // A test that has disposed the window itself finds null here, so it is not disposed twice.
        if (gTestWindow) gTestWindow->Dispose();
        controllertest::ControllerTest::TearDown();
    }
};

TEST_F(ReportWindowPattern, PanesStandOverTheirPlaceholders) {
    CTestReportWindow* w = Open();
    const struct {
        int role;
        int16_t placeholder;
        int32_t rows;
    } cases[] = {{0, 1100, 4}, {1, 1200, 1}, {2, 3500, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placeholder);
        CZwtPane* pane = w->Pane(c.role);
        ASSERT_NE(pane, nullptr);
        // Window and form keep separate tables of the panes by role, and both must name the same
        // pane.
        EXPECT_EQ(w->ReportForm()->RolePane(c.role), pane);
        RECT frame{}, bounds{};
        pane->GetFrame(&frame);
        w->GetForm()->FindBox(c.placeholder)->GetAbsoluteBounds(&bounds);
        EXPECT_EQ(frame.left, bounds.left);
        EXPECT_EQ(frame.top, bounds.top);
        EXPECT_EQ(frame.right, bounds.right);
        EXPECT_EQ(frame.bottom, bounds.bottom);
        // The rows match the carriage returns in the texts: 4, 1 and 0.
        EXPECT_EQ(pane->RowCount(), c.rows);
        EXPECT_EQ(pane->IndentColumn(), -1);  // cleared again with the grouping
    }
    EXPECT_TRUE(w->Pane(1)->IsClass(298));
    EXPECT_FALSE(w->Pane(0)->IsClass(298));
    // A report's own pane starts grouped; the set-up cleared the grouping again.
    EXPECT_NE(w->Pane(0)->displayListAttrs_ & 2, 0);
    // Clearing the grouping resets the sort column to -1 but leaves bit 2 of the display
    // attributes set, as the check above shows.
    EXPECT_EQ(w->Pane(0)->groupSortKeyDSCol_, -1);
    EXPECT_EQ(w->ReportForm()->ChartPeriod(), 0);
}

TEST_F(ReportWindowPattern, CommandOneHundredOneHidesAndDisposeForgets) {
    CTestReportWindow* w = Open();
    HandlerRef ref = MakeHandlerRef(w);
    RegisterReportWindow(w);
    // Taken as a starting value, so the check at the end does not depend on what else is
    // registered.
    const size_t registered = RegisteredReportWindowCount();
    EXPECT_TRUE(IsWindowVisible(w->GetHWND()));
    EXPECT_EQ(w->GetForm()->DoCommand(101), 1);
    Idle();
    EXPECT_FALSE(IsWindowVisible(w->GetHWND()));
    // Hiding is not closing: the slot and the reference still lead to the same window, which can
    // be shown again.
    EXPECT_EQ(gTestWindow, w);
    EXPECT_TRUE(ResolveHandlerRef(ref));
    w->Dispose();
    // Disposing does three things at once: it clears the slot, ends the reference and takes the
    // window out of the registry.
    EXPECT_EQ(gTestWindow, nullptr);
    EXPECT_FALSE(ResolveHandlerRef(ref));
    EXPECT_EQ(RegisteredReportWindowCount(), registered - 1);
}

TEST_F(ReportWindowPattern, OpenSelectedVisitsTheSelectedRowsFromTheBottom) {
    CTestReportWindow* w = Open();
    auto* pane = dynamic_cast<RecordingTablePane*>(w->Pane(0));
    ASSERT_NE(pane, nullptr);
    pane->SelectRows(0, 0, kSelectOn, nullptr);
    // Adds to the selection made before, so rows 0, 2 and 3 are selected and row 1 is not.
    pane->SelectRows(2, 3, kSelectOn, nullptr);
    EXPECT_EQ(pane->DoCommand(3), 1);
    // The highest row comes first and the unselected row 1 is left out. The rows are unsorted
    // here, so row and row id agree.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{3, 3}, {2, 2}, {0, 0}};
    EXPECT_EQ(pane->visits, expected);
}

TEST_F(ReportWindowPattern, CommandTwoSixtyEightEnablesOpenAndSelectAllWithRows) {
    CTestReportWindow* w = Open();
    struct Case {
        int role;
        std::vector<int32_t> enabled;
    };
    // The pane of four rows enables both commands; the empty one enables 3 but not 23, since it
    // has no rows to select.
    const Case cases[] = {{0, {3, 23}}, {2, {3}}};
    for (const Case& c : cases) {
        RecordingMenu menu;
        gMenuBar = &menu;
        EXPECT_EQ(w->Pane(c.role)->DoCommand(268), 1);
        // The menu lives on the stack of this pass, so the global pointer is cleared before it
        // goes out of scope.
        gMenuBar = nullptr;
        EXPECT_EQ(menu.enabled, c.enabled) << "role " << c.role;
    }
    // Select All selects every row of the pane.
    EXPECT_EQ(w->Pane(0)->DoCommand(23), 1);
    EXPECT_EQ(w->Pane(0)->RowIndex()->GetSelectedCount(), 4);
}

TEST(ReportSortPredicates, CompareAsTheirTablesWant) {
    std::vector<CountEntry> counts = {{"a", 2}, {"b", 7}, {"c", -1}, {"d", 7}};
    std::stable_sort(counts.begin(), counts.end(), CountDescending);
    // b and d tie at 7. The stable sort keeps b ahead of d only because the predicate answers
    // false for equal counts; then come 2 and -1, which gives b, d, a, c.
    EXPECT_EQ(counts[0].name + counts[1].name + counts[2].name + counts[3].name, "bdac");
    std::vector<std::pair<int32_t, int32_t>> pairs = {{1, 5}, {2, -3}, {3, 9}};
    std::stable_sort(pairs.begin(), pairs.end(), SecondDescending);
    // The second members fall as 9, 5, -3, so the first members come out as 3, 1, 2.
    EXPECT_EQ(pairs[0].first, 3);
    EXPECT_EQ(pairs[2].first, 2);
    // Any ordering comparison with NaN is false, so the predicate must say false whichever side it
    // stands on.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float a, b;
        bool greater;
    } ratios[] = {{0.5f, 0.25f, true}, {0.25f, 0.5f, false}, {1.0f, 1.0f, false}, {nan, 0.5f, false},
                  {0.5f, nan, false}, {-1.0f, -2.0f, true}};
    for (const auto& r : ratios) {
        // The first two members differ between x and y, yet equal ratios must give false: the
        // ratio alone decides.
        RatioRecord x{1, 2, r.a}, y{3, 4, r.b};
        EXPECT_EQ(RatioDescending(x, y), r.greater) << r.a << " " << r.b;
    }
}

TEST(ReportFileIterator, WalksTheRecordsAndFindsOneByItsStoredName) {
    std::vector<FileAnalysis>& records = GetFileAnalyses();
    // The records are the program's own global list, so they are copied here and put back at the
    // end.
    const std::vector<FileAnalysis> saved = records;
    records.assign(3, FileAnalysis{});
    std::snprintf(records[0].Name, sizeof records[0].Name, "a.log");
    std::snprintf(records[1].Name, sizeof records[1].Name, "b.log");
    std::memset(records[2].Name, 'x', sizeof records[2].Name);  // no terminator: read to the width
    FileAnalysisIter it(&records);
    std::vector<std::string> names;
    // The length is bounded by 64 because the third name fills its whole field without a
    // terminator.
    for (; !it.AtEnd(); it.Next()) names.emplace_back(it.Get()->Name, strnlen(it.Get()->Name, 64));
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(it.Get(), nullptr);
    // Stepping past the end is allowed and stays at the end, giving null again.
    EXPECT_EQ(it.Next().Ptr(), nullptr);
    EXPECT_EQ(FindFileAnalysis("b.log"), &records[1]);
    // The name that fills the field is found by all 64 characters, so the search must not read
    // beyond them either.
    EXPECT_EQ(FindFileAnalysis(std::string(64, 'x')), &records[2]);
    EXPECT_EQ(FindFileAnalysis("c.log"), nullptr);
    EXPECT_EQ(FindFileAnalysis(""), nullptr);
    records = saved;
}

}  // namespace

namespace {

TEST_F(ReportWindowPattern, FocusOnTheFormMakesTheChosenFileCurrent) {
    RunMon();
    CReportWindows::SetSelectedFile("All Files");
    CTestReportWindow* w = Open();
    CReportWindows::FillFileChooserFromFiles(w, "b.log");
    // Moves the selection away from the chooser, which still stands on b.log; without this the
    // check could pass with no work done by the focus.
    CReportWindows::SetSelectedFile("a.log");
    w->GetForm()->FocusGained();
    EXPECT_EQ(CReportWindows::SelectedFile(), "b.log");
}

}  // namespace

namespace {

// The popup's items as its choice list holds them.
std::string ChoiceList(CForm* form) {
    auto* popup = dynamic_cast<CFieldWithChoices*>(form->FindBox(4444));
    // A text that no expected list equals, so a missing popup or list shows up as a failed
    // comparison.
    if (!popup || !popup->OwnChoices()) return "(none)";
    const char* bytes = static_cast<const char*>(LockHandle(popup->OwnChoices()));
    // Copied while the handle is locked, because the pointer is not to be used after the unlock.
    std::string list(bytes, GetHandleLength(popup->OwnChoices()));
    UnlockHandle(popup->OwnChoices());
    // Cuts at the first zero byte; if there is none, find returns npos and the whole text is kept.
    return list.substr(0, list.find('\0'));
}

TEST_F(ReportWindowPattern, ChooserWithoutAllFilesNumbersTheFilesFromZero) {
    RunMon();
    CTestReportWindow* w = Open();
    struct Case {
        bool withAll;
        const char* current;
        const char* list;
        int32_t value;
    } const cases[] = {
        {true, "b.log", "All Files=0;a.log=1;b.log=2", 2},
        {false, "b.log", "a.log=0;b.log=1", 1},
        {false, "a.log", "a.log=0;b.log=1", 0},
        {false, "c.log", "a.log=0;b.log=1", 0},
    };
    // All cases use the same window, so each fill has to replace the list of the one before. b.log
    // is 2 with All Files in front and 1 without it, and c.log, which the run does not have, falls
    // back to 0.
    for (const Case& c : cases) {
        if (c.withAll) CReportWindows::FillFileChooserFromFiles(w, c.current);
        else CReportWindows::FillFileChooserWithoutAllFiles(w, c.current);
        EXPECT_EQ(ChoiceList(w->GetForm()), c.list) << c.current;
        EXPECT_EQ(w->GetForm()->GetValueByID(4444), c.value) << c.current;
        EXPECT_FALSE(w->GetForm()->FindBox(4444)->IsHidden()) << c.current;
    }
    // While a saved analysis is shown the chooser is put away.
    AnalysisLoadedFromFile = 1;
    CReportWindows::FillFileChooserWithoutAllFiles(w, "a.log");
    // Reset before the check, as the flag is global and would otherwise reach the teardown and
    // later tests.
    AnalysisLoadedFromFile = 0;
    EXPECT_TRUE(w->GetForm()->FindBox(4444)->IsHidden());
}

}  // namespace
