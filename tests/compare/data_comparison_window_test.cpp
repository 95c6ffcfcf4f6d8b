// The Data Comparison window over two analyses saved by the program: choosing both through the
// file dialogs and the load through states 15 to 17, the summary rows and their colours, reset,
// swap and the per-file choices, the navigation column, drops, refused files (in-process and
// played by qn-script), a file whose contents fail the loader's check, and the window's picture.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_form_fill.h"
#include "compare/data_comparison_window.h"
#include "core/main_window.h"
#include "core/run_display.h"
#include "data/analysis_session.h"
#include "data/qnl_format.h"
#include "fields/choice_field.h"
#include "graphics/controls/list_pane.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "graphics/drag_drop.h"
#include "graphics/image_codecs.h"
#include "platform/ui/testhooks.h"
#include "runtime/memhandle.h"
#include "saved_analyses.h"
#include "support/png_compare.h"
#include "viewer/report_kinds.h"
#include "windows/file_dialogs.h"
#include "viewer/report_windows.h"
#include "viewer_fixture.h"

namespace {

using Base = comparisontest::SavedAnalyses<viewertest::ViewerTest>;

// A container holding just the version resources.
std::string VersionFile(const std::string& header, const std::string& version) {
    // Both texts are brought to exactly 50 bytes, padded with zero bytes: "QNLA" becomes four
    // letters and 46 zeros. A longer text would be cut at 50.
    QnlImage image;
    std::string h = header, v = version;
    h.resize(50, '\0');
    v.resize(50, '\0');
    image.Add(qnl::kVerh, 0, h);
    image.Add(qnl::kVers, 0, v);
    std::vector<uint8_t> bytes;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so does not compile in a
    // function that returns a string. After a failed build the test still gets whatever bytes
    // there are.
    EXPECT_EQ(image.Build(&bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the window in the test's own process. Open makes the window, choices_ holds the answers for
// the file dialogs, and DoCommand, Click or OpenDroppedFiles starts an action. What an action only
// posts happens when Settle or DrainEventQueue runs, so a test calls one of them before it checks
// the results of a load.
class DataComparisonWindow : public Base {
protected:
    // The engine hooks are copied before the session and the window are installed, so that
    // TearDown can put back the ones from before. The comparison sets outlive a single test, which
    // is why they are emptied here as well as at the end.
    void SetUp() override {
        Base::SetUp();
        InstallChoiceClassFactories();
        InstallDisplayFieldFactories();
        InstallFormLayoutFactories();
        InstallDateAndResourceFieldFactories();
        InstallImageCodecs();
        InstallFileDialogHooks();
        saved_ = GetEngineHooks();
        run_ = new CVozevevaApp();
        PrepareSession(*run_, display_, {});
        InstallDataComparisonWindow();
        ResetComparisonSets();
        // Plays the user in the file dialogs. The first line of the request is kept as the
        // dialog's title, even when no answer is left; then the front entry of choices_ is handed
        // over and removed. With choices_ empty the hook returns false, so a test that queues one
        // path leaves a second dialog without a choice.
        qnui::SetDialogHook([this](const std::string& kind, const std::string& request, std::string* answer) {
            if (kind != "open-file") return false;
            titles_.push_back(request.substr(0, request.find('\n')));
            if (choices_.empty()) return false;
            *answer = choices_.front();
            choices_.erase(choices_.begin());
            return true;
        });
    }
    // The dialog hook goes first because it holds a pointer to this fixture. The window is
    // disposed if the test opened one, and the events still queued are drained while run_ exists.
    // Only after the hooks are restored and its tables cleared is run_ deleted.
    void TearDown() override {
        qnui::SetDialogHook(nullptr);
        if (CDataComparisonWindow* w = GetDataComparisonWindowObject()) w->Dispose();
        SetReportKindOps(ReportKind::DataComparison, ReportKindOps{});
        DrainEventQueue();
        ResetComparisonSets();
        SetEngineHooks(saved_);
        run_->ClearAnalysisTables();
        delete run_;
        Base::TearDown();
    }
    // Returns null, with a failure recorded, if no window came up. Form() below has no such check
    // and needs an open window.
    CDataComparisonForm* Open() {
        CReportWindows::OpenDataComparisonWindow(0, 0, 800, 100);
        CDataComparisonWindow* window = GetDataComparisonWindowObject();
        EXPECT_NE(window, nullptr);
        return window ? window->ComparisonForm() : nullptr;
    }
    CDataComparisonForm* Form() { return GetDataComparisonWindowObject()->ComparisonForm(); }
    std::string Text(int16_t id) { return ComparisonBoxText(Form(), id); }
    // A box that cannot be found counts as disabled besides failing the test, so the pointer is
    // never followed when null. Areas and groups are asked for with index 0x8000, single boxes
    // with 0.
    bool Disabled(int16_t id, int32_t index = 0) {
        CBox* box = Form()->FindBox(id, index);
        EXPECT_NE(box, nullptr) << id;
        return !box || box->IsDisabled();
    }
    std::string Status() {
        CBarForm* bar = GetDataComparisonWindowObject()->GetBarForm(kBarStatus);
        return bar ? ComparisonBoxText(bar, 1000) : std::string();
    }
    // Tests call this between two attempts, so that the words of an earlier refusal cannot pass
    // for those of the next one.
    void ClearStatus() {
        Str255 empty{};
        GetDataComparisonWindowObject()->SetStatusMessage(empty);
    }
    // Posted commands (7081, 7082) and the load's steps, with the states the load passes.
    std::vector<int> Settle() {
        // Alternates between draining events and stepping the load, because a drained command can
        // start work and a step can post further commands. A state enters the trace only when it
        // differs from the last one noted: 15, 15, 16 is kept as 15, 16. The state at the end is
        // added by the same rule, so the trace is never empty and back() is where the run came to
        // rest.
        std::vector<int> trace;
        for (int round = 0; round < 20; ++round) {
            DrainEventQueue();
            // The bound keeps a load that never finishes from hanging the test; it then shows up
            // as a wrong last state.
            for (int i = 0; i < 100000 && run_->HasRunWork(); ++i) {
                if (trace.empty() || trace.back() != run_->State()) trace.push_back(run_->State());
                run_->RunStep();
            }
        }
        if (trace.empty() || trace.back() != run_->State()) trace.push_back(run_->State());
        return trace;
    }
    // One command 7080 asks for both files, so the two answers must be queued before it is sent,
    // left one first. The load itself needs a Settle afterwards.
    void ChooseBoth(const std::string& left, const std::string& right) {
        choices_ = {left, right};
        Form()->DoCommand(7080);
    }
    POINT Centre(int16_t id) {
        RECT r{};
        EXPECT_TRUE(Form()->GetBoxBounds(id, &r)) << id;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The press goes straight to the form instead of through the window's own event handling, so
    // the window that holds the mouse has to be set by hand first.
    void Click(int16_t id) {
        const POINT p = Centre(id);
        gMouseDownWindow = Form();
        Form()->MouseDown(p.x, p.y);
    }

    // The engine hooks as they were before SetUp changed them.
    EngineHooks saved_{};
    // Owned by the fixture: made in SetUp, deleted in TearDown.
    CVozevevaApp* run_ = nullptr;
    CRecordingRunDisplay display_;
    // choices_ is used up from the front, one entry for each dialog; titles_ only grows, in the
    // order the dialogs opened.
    std::vector<std::string> choices_, titles_;
    qntest::TempDir tmp_;
};

TEST_F(DataComparisonWindow, BothFilesChosenThroughTheDialogsLoadAndShow) {
    Open();
    EXPECT_TRUE(Disabled(kComparisonArea, 0x8000));
    ChooseBoth(*mon_, *tue_);
    const std::vector<int> trace = Settle();
    // The pair 15, 16 comes twice, for two files, then 17 once, and the run rests at 7. A load
    // that skipped a file or took one twice would change this list.
    EXPECT_EQ(trace, (std::vector<int>{15, 16, 15, 16, 17, 7}));
    EXPECT_EQ(titles_, (std::vector<std::string>{"Open Left Data File", "Open Right data File"}));
    EXPECT_EQ(Text(kLeftPathBox), *mon_);
    EXPECT_EQ(Text(kRightPathBox), *tue_);
    // The Monday analysis covers two log files and so is titled "All Files"; the Tuesday one
    // covers a single file and shows that file's name.
    EXPECT_EQ(GroupTitle(Form(), kLeftDataGroup), "All Files");
    EXPECT_EQ(GroupTitle(Form(), kRightDataGroup), "c.log");
    EXPECT_FALSE(Disabled(kComparisonArea, 0x8000));
    EXPECT_FALSE(Disabled(kCreatedGroup, 0x8000));
    EXPECT_FALSE(Text(kLeftCreatedBox).empty());
    // The expected texts are taken from the loaded data, so the loop below checks all the rows
    // without a table of numbers here. The fixed values 3 and 1 for the first row keep the test
    // from passing on two empty sides.
    const RowCounts left = AnalysisRowCounts(*GetComparisonDataSet(kLeftSide).Bundle().state);
    const RowCounts right = AnalysisRowCounts(*GetComparisonDataSet(kRightSide).Bundle().state);
    EXPECT_EQ(left[0], 3);
    EXPECT_EQ(right[0], 1);
    for (int i = 0; i < kComparisonRows; ++i) {
        EXPECT_EQ(Text(LeftCountBox(i)), std::to_string(left[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(Text(RightCountBox(i)), std::to_string(right[static_cast<size_t>(i)])) << i;
    }
    // A row's detail icon opens that row's comparison report.
    static std::vector<int> opened;
    // The vector is static so that the hook's lambda can reach it without a capture. It therefore
    // keeps its contents between runs of the test in one process and has to be cleared.
    opened.clear();
    ComparisonReportHooks hooks;
    hooks.openReport = [](int16_t id) { opened.push_back(id); };
    SetComparisonReportHooks(hooks);
    Click(DetailIconBox(0));
    Click(DetailIconBox(5));  // no SMTP logins: the icon stays disabled
    SetComparisonReportHooks(ComparisonReportHooks{});
    // A single entry checks two things: the click on row 0 opened 1900, and the click on row 5
    // opened nothing.
    EXPECT_EQ(opened, (std::vector<int>{1900}));
    // Command 7082 shows the loaded sides again without loading.
    Form()->DoCommand(7082);
    EXPECT_FALSE(run_->HasRunWork());
    EXPECT_EQ(Text(LeftCountBox(0)), "3");
}

// The file buttons and the reset button carry their whole captions, side by side right of the
// path fields, so that neither hides the other.
TEST_F(DataComparisonWindow, TheFileAndResetButtonsSayWhatTheyDo) {
    Open();
    const struct {
        int16_t id;
        const char* caption;
    } cases[] = {{1082, "Select Data File...."}, {1001, "Select Data File...."}, {1010, "New Compare"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Text(c.id), c.caption);
        CBox* button = Form()->FindBox(c.id);
        ASSERT_NE(button, nullptr);
        RECT a;
        button->GetAbsoluteBounds(&a);
        // Tall enough for the caption inside its focus mark, clear of the bevel: a one-line
        // field's height.
        EXPECT_GE(a.bottom - a.top, 21);
        for (int16_t other : {kLeftPathBox, kRightPathBox, int16_t(2550), int16_t(2551), int16_t(1017), int16_t(1082),
                              int16_t(1001), int16_t(1010)}) {
            if (other == c.id) continue;
            RECT b;
            Form()->FindBox(other)->GetAbsoluteBounds(&b);
            // Two rectangles overlap only if they do so in both directions. The comparisons are
            // strict, so boxes that merely touch pass: with one spanning 10 to 30 and the next 30
            // to 50, 30 < 30 is false.
            const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(overlap) << other;
        }
    }
}

TEST_F(DataComparisonWindow, RefusedFilesFromTheDialogLeaveTheSidesAsTheyWere) {
    const std::string real = qntest::ReadFileBytes(*mon_);
    // The length is given because the bytes contain zeros: without it the string would end after
    // the first 8 bytes instead of holding all 16.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The cases are refused for different reasons: an extension in capitals, a version one below
    // 1100, another header despite a high version, no extension, a real analysis cut to 100 bytes,
    // and a picture whose name is nothing but the extension.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"x.QNL", VersionFile("QNLA", "1100")},  {"old.qnl", VersionFile("QNLA", "1099")},
        {"other.qnl", VersionFile("QNLB", "9000")}, {"noextension", VersionFile("QNLA", "1100")},
        {"cut.qnl", real.substr(0, 100)},         {".qnl", png},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp_.file(c.name);
        qntest::WriteFileBytes(path, c.bytes);
        ClearStatus();
        // Only the left file is offered. Were the form to accept it and ask for the right one, the
        // dialog would get no answer, and the checks on the left side below would fail.
        choices_ = {path};
        Form()->DoCommand(7080);
        DrainEventQueue();
        EXPECT_EQ(Status(), "Wrong File Format...");
        EXPECT_TRUE(Text(kLeftPathBox).empty());
        EXPECT_FALSE(IsComparisonSideChosen(kLeftSide));
        // Dropped, the same file is skipped without a word.
        ClearStatus();
        EXPECT_EQ(Form()->OpenDroppedFiles({path}, 0, 0), 0);
        EXPECT_EQ(Status(), "");
        EXPECT_FALSE(IsComparisonSideChosen(kLeftSide));
    }
    // Version 1100 is taken.
    const std::string ok = tmp_.file("ok.qnl");
    // This container has nothing but its version resources, which is enough to be chosen. The test
    // stops there and does not run a load.
    qntest::WriteFileBytes(ok, VersionFile("QNLA", "1100"));
    choices_ = {ok};
    Form()->DoCommand(7080);
    EXPECT_EQ(Text(kLeftPathBox), ok);
    EXPECT_TRUE(IsComparisonSideChosen(kLeftSide));
}

TEST_F(DataComparisonWindow, RowsShowDifferencePercentColourAndIndicator) {
    Open();
    Preferences on{}, off{};
    InitPreferences(on, 0);
    InitPreferences(off, 0);
    // Row 0's detail icon depends on this switch. It is set explicitly in both blocks, so the test
    // does not lean on what InitPreferences puts there.
    on.SetInt(pref::Quillane, 1);
    off.SetInt(pref::Quillane, 0);
    // The percentage is the difference over the right count: 3 and 4 give 1/4, 25%; 4 and 3 give
    // -1/3, shown as -33%. With 0 on the right it is 0%, although the difference is -5. Green is
    // for a rise only, so equal counts are red. The detail icon needs both counts above zero and
    // the option on both sides, hence false for 5, 0 and 0, 7 and for the last case.
    struct Case {
        int32_t left, right;
        const char* difference;
        const char* percent;
        uint32_t colour;
        int32_t indicator;  // 0: left as it was (it starts at 1234 here)
        bool detailOn, detail;
    } cases[] = {
        {3, 4, "1", "25%", kPercentGreen, 15025, true, true},
        {4, 3, "-1", "-33%", kPercentRed, 15026, true, true},
        {5, 0, "-5", "0%", kPercentRed, 15026, true, false},
        {7, 7, "0", "0%", kPercentRed, 0, true, true},
        {0, 7, "7", "100%", kPercentGreen, 15025, true, false},
        {3, 4, "1", "25%", kPercentGreen, 15025, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.right));
        // A fresh form: the detail icon is never disabled again once enabled.
        GetDataComparisonWindowObject()->Dispose();
        Open();
        Form()->SetValueByID(IndicatorBox(0), 1234);
        RowCounts left{}, right{};
        left[0] = c.left;
        right[0] = c.right;
        // Only the right side's preferences vary. The last case repeats the counts of the first,
        // so the option alone accounts for its disabled icon.
        ShowSummaryRows(Form(), left, right, on, c.detailOn ? on : off);
        EXPECT_EQ(Text(LeftCountBox(0)), std::to_string(c.left));
        EXPECT_EQ(Text(RightCountBox(0)), std::to_string(c.right));
        EXPECT_EQ(Text(DifferenceBox(0)), c.difference);
        EXPECT_EQ(Text(PercentBox(0)), c.percent);
        CBox* percent = Form()->FindBox(PercentBox(0));
        EXPECT_EQ(percent->GetForeClr(), c.colour);
        EXPECT_EQ(percent->GetBackClr(), kPercentBack);
        EXPECT_NE(percent->Attrs() & kBoxOwnColours, 0u);
        EXPECT_EQ(Form()->GetValueByID(IndicatorBox(0)), c.indicator ? c.indicator : 1234);
        // The icon's own state: the comparison area around it is still disabled here.
        EXPECT_EQ((Form()->FindBox(DetailIconBox(0))->Attrs() & kBoxDisabled) != 0, !c.detail);
    }
}

TEST_F(DataComparisonWindow, RowsFromTheShownCountsLeaveTheCountsAsTheyAre) {
    Open();
    Preferences on{};
    InitPreferences(on, 0);
    // The ASSERT inside leaves only this lambda, not the test. It is there so that a missing box
    // is not passed on to SetBoxText.
    auto set = [&](int16_t id, const std::string& text) {
        CBox* box = Form()->FindBox(id);
        ASSERT_NE(box, nullptr);
        Form()->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
    };
    set(LeftCountBox(0), "3");
    set(RightCountBox(0), "4");
    set(LeftCountBox(1), "x4");  // no number: 0
    set(RightCountBox(1), "2");
    // Takes both counts from the text in the boxes. Row 1 reads "x4" as 0, so its difference is 2
    // - 0 = 2 and its percentage 2/2 = 100%.
    ShowSummaryRowsFromFields(Form(), on, on);
    EXPECT_EQ(Text(LeftCountBox(0)), "3");
    EXPECT_EQ(Text(DifferenceBox(0)), "1");
    EXPECT_EQ(Text(PercentBox(0)), "25%");
    EXPECT_EQ(Form()->GetValueByID(IndicatorBox(0)), 15025);
    EXPECT_EQ(Text(LeftCountBox(1)), "x4");  // not rewritten
    EXPECT_EQ(Text(DifferenceBox(1)), "2");
    EXPECT_EQ(Text(PercentBox(1)), "100%");
}

TEST_F(DataComparisonWindow, ResetEmptiesTheSidesButKeepsTheLivePreferences) {
    Open();
    // The value is set and the copy taken before the files are loaded, so the comparison at the
    // end covers the load as well as the reset: neither may write a file's preferences over the
    // live ones.
    GetPreferences().SetInt(pref::Voice, 1);
    const Preferences live = GetPreferences();
    ChooseBoth(*mon_, *tue_);
    Settle();
    ASSERT_FALSE(Disabled(kComparisonArea, 0x8000));
    Form()->DoCommand(7083);
    EXPECT_FALSE(IsComparisonSideChosen(kLeftSide) || IsComparisonSideChosen(kRightSide));
    // The side's data is emptied in place: its state block can still be read after the reset and
    // counts no logins.
    EXPECT_EQ(GetComparisonDataSet(kLeftSide).Bundle().state->ProtocolLogins[0], 0);
    EXPECT_EQ(std::memcmp(GetPreferences().bytes, live.bytes, kPreferencesSize), 0);
    // Nothing of the files let go is left: no counts, names, paths or dates.
    for (int i = 0; i < kComparisonRows; ++i) {
        EXPECT_EQ(Text(LeftCountBox(i)), "");
        EXPECT_EQ(Text(RightCountBox(i)), "");
        EXPECT_EQ(Text(DifferenceBox(i)), "");
        // The indicator is a picture number and not a text, so empty means 0 here.
        EXPECT_EQ(Form()->GetValueByID(IndicatorBox(i)), 0);
    }
    for (int16_t id : {kLeftPathBox, kRightPathBox, kLeftCreatedBox, kRightCreatedBox, kLeftTitleBox, kRightTitleBox})
        EXPECT_EQ(Text(id), "") << id;
    EXPECT_TRUE(Disabled(kComparisonArea, 0x8000));
}

TEST_F(DataComparisonWindow, GoodLoadsAfterARefusedFileTakeTheWrongFormatWordsAway) {
    Open();
    const std::string bad = tmp_.file("bad.qnl");
    qntest::WriteFileBytes(bad, "not an analysis");
    choices_ = {bad};
    Form()->DoCommand(7080);
    // The refusal's words are read after draining, and asserted, because the later check for an
    // empty line would prove nothing if they had never appeared.
    DrainEventQueue();
    ASSERT_EQ(Status(), "Wrong File Format...");
    ChooseBoth(*mon_, *tue_);
    Settle();
    ASSERT_TRUE(IsComparisonSideChosen(kLeftSide) && IsComparisonSideChosen(kRightSide));
    EXPECT_EQ(Status(), "");
    // New after a refusal starts with a clean status line too.
    choices_ = {bad};
    // This time the refusal comes while both sides are loaded, so the reset has sides to empty as
    // well as a message to clear.
    Form()->DoCommand(7080);
    DrainEventQueue();
    ASSERT_EQ(Status(), "Wrong File Format...");
    Form()->DoCommand(7083);
    EXPECT_EQ(Status(), "");
}

// A side of several files offers them as soon as it is loaded, on either side after a swap too.
TEST_F(DataComparisonWindow, ASideOfSeveralFilesOffersThemOnLoadAndAfterASwap) {
    Open();
    ChooseBoth(*mon_, *tue_);
    Settle();
    ASSERT_FALSE(Disabled(kLeftChoiceBox));
    EXPECT_TRUE(Disabled(kRightChoiceBox));
    auto* left = dynamic_cast<CFieldWithChoices*>(Form()->FindBox(kLeftChoiceBox));
    ASSERT_NE(left, nullptr);
    MemHandle list = left->GetChoices();
    ASSERT_NE(list, MemHandle{});
    std::string text;
    {
        // The list's memory may be read only while the lock is held. The inner block ends the lock
        // before the swap, which changes what the two choice fields offer.
        HandleLock lock(list);
        text.assign(static_cast<const char*>(lock.data()), GetHandleLength(list));
    }
    // The handle can be longer than the text in it, so the text is cut at its first zero byte. The
    // number after each name is the value the field takes: 0 for the whole side, then 1 for the
    // first file. The blank before the first "=" is part of the name.
    EXPECT_EQ(text.substr(0, text.find('\0')), "All Files =0;a.log=1;b.log=2;");
    // The swap takes effect within the click, with no event to wait for. The Tuesday analysis with
    // its single file is now on the left, so the left field has nothing to offer.
    Click(kSwapIcon);
    EXPECT_TRUE(Disabled(kLeftChoiceBox));
    EXPECT_FALSE(Disabled(kRightChoiceBox));
}

TEST_F(DataComparisonWindow, SwapMovesTheAnalysesAndTheChoicesShowOneFile) {
    Open();
    ChooseBoth(*mon_, *tue_);
    Settle();
    Click(kSwapIcon);
    EXPECT_EQ(Text(kLeftPathBox), *tue_);
    EXPECT_EQ(Text(kRightPathBox), *mon_);
    EXPECT_EQ(GroupTitle(Form(), kLeftDataGroup), "c.log");
    EXPECT_EQ(GroupTitle(Form(), kRightDataGroup), "All Files");
    EXPECT_EQ(Text(LeftCountBox(0)), "1");
    EXPECT_EQ(Text(RightCountBox(0)), "3");
    // Only the side with several files offers its files.
    EXPECT_TRUE(Disabled(kLeftChoiceBox));
    ASSERT_FALSE(Disabled(kRightChoiceBox));
    auto* choices = dynamic_cast<CFieldWithChoices*>(Form()->FindBox(kRightChoiceBox));
    ASSERT_NE(choices, nullptr);
    MemHandle list = choices->GetChoices();
    ASSERT_NE(list, MemHandle{});
    std::string text;
    {
        HandleLock lock(list);
        text.assign(static_cast<const char*>(lock.data()), GetHandleLength(list));
    }
    EXPECT_EQ(text.substr(0, text.find('\0')), "All Files =0;a.log=1;b.log=2;");
    // a.log alone on the right: its counts, and the rows recomputed from the fields.
    std::array<int32_t, kComparisonRows> a{};
    // Read from the side's own data as the yardstick for the boxes. The name has to match exactly,
    // as it is the key for finding the file's record.
    ASSERT_TRUE(FileRowCountsByName(GetComparisonDataSet(kRightSide).Bundle(), "a.log", &a));
    // Value 1 is a.log in the list checked above. BoxChanged is then called by hand to tell the
    // form of the new value; the titles and rows are checked after that call.
    Form()->SetValueByID(kRightChoiceBox, 1);
    Form()->BoxChanged(choices);
    EXPECT_EQ(GroupTitle(Form(), kRightDataGroup), "a.log");
    for (int i = 0; i < kComparisonRows; ++i)
        EXPECT_EQ(Text(RightCountBox(i)), std::to_string(a[static_cast<size_t>(i)])) << i;
    // The left side still shows c.log with its one login in this row, so the difference is the
    // count of a.log minus 1.
    EXPECT_EQ(Text(DifferenceBox(0)), std::to_string(a[0] - 1));
    // "All Files " brings back the analysis blocks' counts; the title stays.
    Form()->SetValueByID(kRightChoiceBox, 0);
    Form()->BoxChanged(choices);
    EXPECT_EQ(Text(RightCountBox(0)), "3");
    // 3 on the right minus 1 on the left: the difference has followed the restored count.
    EXPECT_EQ(Text(DifferenceBox(0)), "2");
    EXPECT_EQ(GroupTitle(Form(), kRightDataGroup), "a.log");
}

TEST_F(DataComparisonWindow, NavigationShowsOnlyWhatBothSidesCanFeed) {
    Open();
    // Both preference blocks are zeroed so that no option is left on by default, and both sides
    // are set to show all their files. The buttons below can then depend only on what the test
    // switches on itself.
    for (int side : {kLeftSide, kRightSide}) {
        AnalysisDataSet& ds = GetComparisonDataSet(side).Bundle();
        std::memset(ds.prefs->bytes, 0, kPreferencesSize);
        std::strcpy(ds.state->SelectedFile, "All Files");
    }
    // No option on either side: no button at all.
    Form()->EnableCategories();
    Form()->SelectCategory(FirstCategoryCommand(Form()->Navigation()));
    for (int16_t button : {1079, 1021, 1020, 1080}) EXPECT_TRUE(Form()->FindBox(button)->IsHidden()) << button;
    // Performance on both with server versions on both: one button at 8, its item at 70.
    for (int side : {kLeftSide, kRightSide}) {
        AnalysisDataSet& ds = GetComparisonDataSet(side).Bundle();
        ds.prefs->SetInt(pref::Performance, 1);
        // The option alone is not the whole condition set up here: each side also gets a file
        // record with a value other than zero in PerfValue1.
        FileAnalysis fa{};
        fa.PerfValue1 = 5;
        ds.fileAnalyses->push_back(fa);
    }
    Form()->EnableCategories();
    Form()->SelectCategory(FirstCategoryCommand(Form()->Navigation()));
    CBox* button = Form()->FindBox(1021);
    EXPECT_FALSE(button->IsHidden());
    EXPECT_EQ(button->Bounds().top, 8);
    // From 8 to 33, the button is 25 high. The item's icon starts at 70 and its label at 107, 37
    // further down.
    EXPECT_EQ(button->Bounds().bottom, 33);
    EXPECT_EQ(Text(1021), "Perfomances");
    for (int16_t other : {1079, 1020, 1080}) EXPECT_TRUE(Form()->FindBox(other)->IsHidden()) << other;
    CBox* icon = Form()->FindBox(NavigationIconBox(0));
    EXPECT_FALSE(icon->IsHidden());
    EXPECT_EQ(icon->Bounds().top, 70);
    EXPECT_EQ(Form()->FindBox(NavigationLabelBox(0))->Bounds().top, 107);
    EXPECT_EQ(Text(NavigationLabelBox(0)), "Performance");
    EXPECT_EQ(Form()->SlotCode(0), 23062);
    EXPECT_TRUE(Form()->FindBox(NavigationIconBox(1))->IsHidden());
    // A click on the item reaches the performance opener.
    static int opened = 0;
    // The counter is static so that the hook needs no capture, and it is set back because it would
    // otherwise carry over into a repeated run.
    opened = 0;
    ComparisonReportHooks hooks;
    hooks.openPerformanceWindow = [] { ++opened; };
    SetComparisonReportHooks(hooks);
    // No analysis was loaded, so the area is still disabled as a whole, and a click on an icon
    // inside it would go nowhere.
    Form()->EnableBoxByID(kComparisonArea, true, 0x8000);
    Click(NavigationIconBox(0));
    SetComparisonReportHooks(ComparisonReportHooks{});
    EXPECT_EQ(opened, 1);
}

TEST_F(DataComparisonWindow, DropsFillLeftThenRightAndTakeTwoFiles) {
    Open();
    // Three files dropped by another program: the first two are used and loaded.
    const std::string third = tmp_.file("third.qnl");
    qntest::WriteFileBytes(third, VersionFile("QNLA", "1100"));
    qnui::ExternalDrop d;
    d.types = {"text/uri-list"};
    d.type = "text/uri-list";
    // A list of addresses with one file to a line, each line ended by a carriage return and a line
    // feed. The third file stands last, so it would show up on a side if the order or the limit of
    // two were not kept.
    d.bytes = "file://" + *mon_ + "\r\nfile://" + *tue_ + "\r\nfile://" + third + "\r\n";
    CDropData drop(d);
    EXPECT_EQ(Form()->DragMessage(0, 2, 0, 0, &drop), 1);
    EXPECT_EQ(Form()->DragMessage(3, 2, 0, 0, &drop), 1);
    // The sides hold the files as soon as the second message returns; the load only follows in
    // Settle.
    EXPECT_EQ(GetComparisonFile(kLeftSide).path, *mon_);
    EXPECT_EQ(GetComparisonFile(kRightSide).path, *tue_);
    EXPECT_EQ(Settle().back(), kStateDone);
    EXPECT_EQ(GroupTitle(Form(), kRightDataGroup), "c.log");
    // A fresh comparison: empty space fills the left, then the right; 2115 replaces the left.
    Form()->DoCommand(7083);
    const POINT space = Centre(1010);  // the New Compare button is neither path field
    Form()->OpenDroppedFiles({third}, space.x, space.y);
    EXPECT_EQ(GetComparisonFile(kLeftSide).path, third);
    EXPECT_FALSE(IsComparisonSideChosen(kRightSide));
    Form()->OpenDroppedFiles({*tue_}, space.x, space.y);
    EXPECT_EQ(GetComparisonFile(kRightSide).path, *tue_);
    // The last drop filled the second side, so posted work may be waiting. It is run to its end
    // before the next drop, which then meets a window at rest.
    Settle();
    // The place of the drop decides here: over the left path field it replaces the left file
    // though both sides are taken, and the right one stays.
    const POINT left = Centre(kLeftPathBox);
    Form()->OpenDroppedFiles({*mon_}, left.x, left.y);
    EXPECT_EQ(GetComparisonFile(kLeftSide).path, *mon_);
    EXPECT_EQ(Text(kLeftPathBox), *mon_);
    EXPECT_EQ(GetComparisonFile(kRightSide).path, *tue_);
}

TEST_F(DataComparisonWindow, TwoAnalysesDroppedOnTheMainWindowOpenTheWindowAndLoad) {
    // There must be no window beforehand, or the checks below could not tell that the files opened
    // it.
    ASSERT_EQ(GetDataComparisonWindowObject(), nullptr);
    ASSERT_NE(GetEngineHooks().openTwoAnalysisFiles, nullptr);
    // Not both saved analyses: nothing opens.
    const std::string text = tmp_.file("plain.qnl");
    qntest::WriteFileBytes(text, "not an analysis");
    EXPECT_FALSE(GetEngineHooks().openTwoAnalysisFiles({*mon_, text}));
    EXPECT_EQ(GetDataComparisonWindowObject(), nullptr);
    // Dropped on the main window's pane, the two analyses open the window and load.
    class Items : public CDroppedItems {
    public:
        // Holds its own copy of the paths. The object in the call below is a temporary and is gone
        // when OnFilesDropped returns, before Settle runs the load, so the paths must have been
        // copied by then.
        explicit Items(std::vector<std::string> paths) : paths_(std::move(paths)) {}
        int Count() const override { return static_cast<int>(paths_.size()); }
        std::string Path(int i) const override { return paths_[static_cast<size_t>(i)]; }
        bool IsFolder(int) const override { return false; }

    private:
        std::vector<std::string> paths_;
    };
    CMainPane pane;
    EXPECT_EQ(pane.OnFilesDropped(3, Items({*mon_, *tue_})), 1);
    ASSERT_NE(GetDataComparisonWindowObject(), nullptr);
    // The same states as when both files are chosen through the dialogs.
    EXPECT_EQ(Settle(), (std::vector<int>{15, 16, 15, 16, 17, 7}));
    EXPECT_EQ(GroupTitle(Form(), kLeftDataGroup), "All Files");
    EXPECT_EQ(GroupTitle(Form(), kRightDataGroup), "c.log");
}

TEST_F(DataComparisonWindow, AFileCountBeyondTheFileRecordsStopsTheLoad) {
    // The Monday analysis with one of its two file records cut off.
    QnlSource real;
    ASSERT_EQ(real.OpenFile(*mon_), 0);
    QnlImage image;
    // The resources are copied unchanged except for the file records, which are cut to the length
    // of one. The only fault is then that the analysis counts two files and has a record for one.
    for (FourCC type : {qnl::kVerh, qnl::kVers, qnl::kQNgl, qnl::kQNla, qnl::kQNdt, qnl::kQNfn}) {
        std::string bytes;
        ASSERT_TRUE(real.Get(type, 0, &bytes));
        if (type == qnl::kQNfn) bytes.resize(qnl::kInputFileBytes);
        image.Add(type, 0, bytes);
    }
    std::vector<uint8_t> bytes;
    ASSERT_EQ(image.Build(&bytes), 0);
    const std::string cut = tmp_.file("cut.qnl");
    qntest::WriteFileBytes(cut, std::string(bytes.begin(), bytes.end()));
    Open();
    // The cut file still has a valid header and version, so it passes the check made when it is
    // chosen. The mismatch is found only during the load.
    ChooseBoth(cut, *tue_);
    // A load that fails must also come to rest in the done state. What tells it from a good one is
    // the message and the area that stays disabled.
    EXPECT_EQ(Settle().back(), kStateDone);
    EXPECT_EQ(run_->LastStatus(), "Invalid File Format.");
    EXPECT_TRUE(Disabled(kComparisonArea, 0x8000));
}

// ---- Played by qn-script

class DataComparisonWindowScript : public comparisontest::SavedAnalyses<> {
protected:
    // Writes the commands one to a line into a script file and runs the program on it. Each call
    // replaces the script of the one before, so a test can play several in turn.
    qntest::ProgramResult Play(const std::vector<std::string>& lines, bool x11 = false) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script", script};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    // Both analyses chosen through the dialogs and loaded, then the window's picture. The files'
    // dates are fixed, so that the date lines are the same on every run.
    // The paths show in the window: the files are put at fixed places, each by a rename, so that
    // a picture test running at the same time never sees half a file.
    std::vector<std::string> PictureScript(const std::string& out) {
        // The program started later inherits this zone. Without it the same file time would be
        // shown as a different local time from one machine to the next.
        setenv("TZ", "UTC", 1);
        const std::string folder = "/tmp/qn-data-comparison";
        std::filesystem::create_directories(folder);
        std::vector<std::string> lines{"click #2000", "click #1082"};
        for (const std::string* saved : {mon_, tue_}) {
            const std::string name = saved == mon_ ? "/Mon.qnl" : "/Tue.qnl";
            const std::string staged = tmp_.file("staged.qnl");
            // Works on a copy, since the saved analyses are used by other tests too and must keep
            // their own place and time.
            qntest::WriteFileBytes(staged, qntest::ReadFileBytes(*saved));
            // The time is set before the rename, which keeps it, so the file never stands at its
            // final place with another date.
            struct utimbuf times {1700000000, 1700000000};
            EXPECT_EQ(utime(staged.c_str(), &times), 0);
            // Replaces a file left there by an earlier run in one step. A rename works only within
            // one file system, so the temporary folder has to be on the same one as /tmp.
            std::filesystem::rename(staged, folder + name);
            lines.push_back("choose " + folder + name);
        }
        // Lets the load finish before the picture is taken.
        lines.push_back("idle");
        lines.push_back("grab-window " + out);
        return lines;
    }
    qntest::TempDir tmp_;
};

TEST_F(DataComparisonWindowScript, RefusedFilesShowWrongFileFormatInTheWindow) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const struct {
        const char* name;
        std::string bytes;
        bool taken;
    } cases[] = {
        {"x.QNL", VersionFile("QNLA", "1100"), false}, {"old.qnl", VersionFile("QNLA", "1099"), false},
        {"other.qnl", VersionFile("QNLB", "9000"), false}, {"noextension", VersionFile("QNLA", "1100"), false},
        {"cut.qnl", qntest::ReadFileBytes(*mon_).substr(0, 100), false}, {".qnl", png, false},
        {"ok.qnl", VersionFile("QNLA", "1100"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp_.file(c.name);
        qntest::WriteFileBytes(path, c.bytes);
        const auto r = Play({"click #2000", "click #1082", "choose " + path, "idle", "windows", "status", "text #2115"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("window=Data Comparison"), std::string::npos) << r.out;
        // The message must be there exactly when the file was refused, so the accepted case also
        // checks that it is absent.
        EXPECT_EQ(r.out.find("status=Wrong File Format...\n") != std::string::npos, !c.taken) << r.out;
        // A refused file must leave the field empty: the line is then "#2115=" with the line end
        // straight after it, and the line end in the pattern keeps a longer text from matching.
        EXPECT_NE(r.out.find("#2115=" + std::string(c.taken ? path : "") + "\n"), std::string::npos) << r.out;
    }
}

// Dropped as the display drops another program's files (the drag offers an address list and
// carries the files only at the drop): a refused file is skipped without a word, a good one
// fills the side, two fill both and load.
TEST_F(DataComparisonWindowScript, FilesDroppedFromAnotherProgramAreSkippedOrTaken) {
    const struct {
        const char* name;
        std::string bytes;
        bool taken;
    } cases[] = {
        {"x.QNL", VersionFile("QNLA", "1100"), false}, {"old.qnl", VersionFile("QNLA", "1099"), false},
        {"other.qnl", VersionFile("QNLB", "9000"), false}, {"noextension", VersionFile("QNLA", "1100"), false},
        {"ok.qnl", VersionFile("QNLA", "1100"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp_.file(c.name);
        qntest::WriteFileBytes(path, c.bytes);
        const auto r = Play({"click #2000", "drop #2115 " + path, "idle", "status", "text #2115"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The drop is answered with 1 for refused files as well, so this line only shows that it
        // was delivered. Whether the file was taken is seen in the path field.
        EXPECT_NE(r.out.find("drop=1\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Wrong File Format"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("#2115=" + std::string(c.taken ? path : "") + "\n"), std::string::npos) << r.out;
    }
    // Box 1010 is not a path field, so the two files fill the left and then the right side in the
    // order given.
    const auto both = Play({"click #2000", "drop #1010 " + *mon_ + " " + *tue_, "idle", "state", "text #2115",
                            "text #1081"});
    ASSERT_EQ(both.status, 0) << both.err;
    // Searched for as one piece, so the finished state and both paths have to follow each other in
    // this order.
    EXPECT_NE(both.out.find("drop=1\nstate=7\n#2115=" + *mon_ + "\n#1081=" + *tue_ + "\n"), std::string::npos)
        << both.out;
}

// The window with both analyses loaded, drawn headless against its golden picture, and the same
// script on the X display giving the same pixels.
std::string ComparisonGolden() { return qntest::FixturePath("compare/data_comparison.png"); }

TEST_F(DataComparisonWindowScript, HeadlessPictureEqualsTheGolden) {
    const std::string out = tmp_.file("headless.png");
    const auto r = Play(PictureScript(out));
    ASSERT_EQ(r.status, 0) << r.err;
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    // With the variable starting with 1 the new picture becomes the golden before the comparison,
    // so such a run compares the picture with itself.
    if (update && *update == '1') qntest::WriteFileBytes(ComparisonGolden(), qntest::ReadFileBytes(out));
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, ComparisonGolden(), &first), 0) << first;
}

TEST_F(DataComparisonWindowScript, X11GrabEqualsTheGolden) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("x11.png");
    const auto r = Play(PictureScript(out), true);
    // DISPLAY can be set with no display behind it. Only that message with status 1 skips the
    // test; other failures of the program still fail it below.
    if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, ComparisonGolden(), &first), 0) << first;
}

}  // namespace

namespace {

TEST_F(DataComparisonWindow, AnUnknownZoomCodeIsOnlyLoggedAndCommand101HidesTheWindow) {
    Open();
    GetDataComparisonWindowObject()->Zoom(4);
    bool logged = false;
    // Earlier log lines are kept in the search, so the message counts wherever it stands and not
    // only as the last line.
    for (const std::string& line : LogLines()) logged = logged || line.find("Undefined Zoom Code") != std::string::npos;
    EXPECT_TRUE(logged);
    // Asserted first, because the check after command 101 would mean nothing for a window that was
    // already hidden. It also shows that the unknown zoom code left the window visible.
    ASSERT_TRUE(IsWindowVisible(GetDataComparisonWindowObject()->GetHWND()));
    Form()->DoCommand(101);
    EXPECT_FALSE(IsWindowVisible(GetDataComparisonWindowObject()->GetHWND()));
    // Hidden, not closed: the window and its sides are still there.
    EXPECT_NE(GetDataComparisonWindowObject(), nullptr);
}

}  // namespace
