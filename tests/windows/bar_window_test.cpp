// The bars of a tool-bar window with a plain bar form of known height: opening makes room and
// moves the panes, the hide command comes back from idle time and gives the room back, a window
// reopened from its placement keeps its size, and menu help with and without a status bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/testhooks.h"
#include "runtime/objects/item_cache.h"
#include "windows/application.h"
#include "windows/bar_form.h"
#include "windows/pane_box.h"
#include "windows/tbwind.h"
#include "windows/window_utils.h"
#include "windows_fixture.h"

namespace {

using qnwtest::FakeStrings;

// A bar whose root box is 200 by `gRootHeight` pixels, without a template.
int gRootHeight = 25;
// Counts the forms made since set-up. Zero after a refused open shows that the maker was not
// called.
int gBarsMade = 0;

// A bar form without a template that keeps a log of the status parts it receives. Its size follows
// from the root box plus a margin for its edge, which lets the tests work out window sizes by
// hand.
class PlainBar : public CBarForm {
public:
    using CBarForm::CBarForm;
    // Builds the window and root box only on the first call; a later call just takes over the new
    // request. The root height is read at each call, so a test sets the global before it opens a
    // bar. A failed creation returns its status and leaves no root box.
    int CreateFromSpec(int32_t barId, const BarSpec& request, CCommandHandler* handler, intptr_t) override {
        if (!root_) {
            const RECT none{0, 0, 0, 0};
            // The handler is passed twice: as a view, which is null if it is not one, and as the
            // handler itself.
            const int st = CreateWithFlags(static_cast<int16_t>(barId), 0x4000, &none, dynamic_cast<CView*>(handler), handler);
            if (st) return st;
            root_ = CreateRootBox();
            root_->AttachToPane(this, false);
        }
        templateId_ = request.formId;
        edge_ = request.edge;
        position_ = request.position;
        sizeMode_ = request.sizeMode;
        SetSizing(0, edge_ == kEdgeTop ? 3 : 4);
        root_->SetBounds(RECT{0, 0, 200, gRootHeight});
        return 0;
    }
    // Parts and texts grow together, one entry a call, so equal indexes belong to the same call.
    // Records grow only for part 3 with data.
    void SetPart(int part, const void* data) override {
        parts.push_back(part);
        const auto* text = static_cast<const unsigned char*>(data);
        // The type of the data depends on the part number: parts 2 and 4 bring a Pascal string,
        // whose first byte is the length. A dash is kept for a null pointer and for the other
        // parts.
        texts.push_back(text && (part == 2 || part == 4) ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
                                                        : std::string("-"));
        // The cast is made for every part, but the record is read only for part 3, which carries
        // one.
        const auto* record = static_cast<const StatusRecord*>(data);
        if (part == 3 && record) records.push_back({record->kind, record->done, record->total});
    }
    std::vector<std::vector<int32_t>> records;
    std::vector<int> parts;
    std::vector<std::string> texts;
};

// Installed as the maker of bar forms during set-up, so that opening a bar gives a PlainBar. The
// first argument is not used.
CBarForm* MakePlainBar(int, BarSlot* holder, intptr_t target) {
    ++gBarsMade;
    return new PlainBar(holder, target);
}

// Collects the texts that come to the application when a window has no status bar. Nothing is
// passed on to the base class, and a null text is kept as a dash to tell it from an empty one.
class StatusApp : public CFrameApplication {
public:
    void ShowStatusText(int part, ConstStringPtr text) override {
        parts.push_back(part);
        texts.push_back(text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string("-"));
    }
    std::vector<int> parts;
    std::vector<std::string> texts;
};

class BarWindows : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // Tests change the height and do not put it back, so both globals are reset here.
        gRootHeight = 25;
        gBarsMade = 0;
        SetBarFormMaker(&MakePlainBar);
        app_ = new StatusApp();
        ASSERT_EQ(app_->Start(false), 0);
        // The command that closes the splash window, so that the tests begin without one.
        app_->DoCommand(133);
        qnui::PumpMessages();
    }
    void TearDown() override {
        // Some tests dispose of the window themselves. The reference taken when it was made tells
        // whether it is still alive, so a window already gone is not disposed of twice.
        if (window_ && ResolveHandlerRef(ref_)) window_->Dispose();
        window_ = nullptr;
        // The window goes before the application, which was given to it as its handler.
        app_->Dispose();
        SetBarFormMaker(nullptr);
        WindowsTest::TearDown();
    }
    // A window at a placement whose one pane fills the client area.
    CTBWind* OpenWindow(int16_t placement = 0) {
        window_ = new CTBWind();
        ref_ = MakeHandlerRef(window_);
        const RECT rect{100, 100, 500, 400};
        EXPECT_EQ(window_->Create(0x0500, &rect, app_, placement, 0, 0, -1, nullptr, 0, 0), 0);
        RECT content{};
        // Measured before a bar is open, so the pane starts out with the whole client area and its
        // later moves show the room that bars take.
        window_->GetLocalClientRect(&content);
        pane_ = new CPane();
        EXPECT_EQ(pane_->CreateWithFlags(1, 0x4000, &content, window_, window_), 0);
        window_->Show();
        qnui::PumpMessages();
        return window_;
    }
    // Posted commands are carried out in idle steps and may post more in turn. Five rounds let
    // such a chain run out.
    void Idle() {
        for (int i = 0; i < 5; ++i) {
            qnui::PumpMessages();
            app_->Idle();
        }
    }
    static RECT Frame(CView* view) {
        RECT r{};
        view->GetFrame(&r);
        return r;
    }
    StatusApp* app_ = nullptr;
    CTBWind* window_ = nullptr;
    HandlerRef ref_{};
    CPane* pane_ = nullptr;
};

TEST_F(BarWindows, FormIdZeroOrNegativeOpensNothing) {
    CTBWind* w = OpenWindow();
    const RECT before = Frame(w);
    EXPECT_EQ(w->OpenBar(nullptr, false, false, 0, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(w->OpenBar(nullptr, false, false, -1, 0, nullptr, 0, 0), nullptr);
    // The form id is refused before a form is made, so there is nothing to clean up.
    EXPECT_EQ(gBarsMade, 0);
    EXPECT_EQ(w->GetBar(0), nullptr);
    const RECT after = Frame(w);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(BarWindows, ToolBarGrowsTheWindowAndMovesThePanesDown) {
    CTBWind* w = OpenWindow();
    // Taken before the bar opens. The checks below compare differences from these, so caption and
    // border sizes do not matter.
    const RECT frame = Frame(w), pane = Frame(pane_);
    BarSlot* slot = w->OpenBar(nullptr, false, false, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->form, nullptr);
    EXPECT_EQ(w->GetBar(0), slot);
    EXPECT_EQ(w->GetBarFormID(0), 700);
    const RECT bar = Frame(slot->form);
    EXPECT_EQ(bar.bottom - bar.top, 30);  // root 25 and the top edge's margin of 5
    const RECT grown = Frame(w), moved = Frame(pane_);
    // The window grows by the bar's 30 pixels and the pane moves down by the same amount, so the
    // pane keeps its full height.
    EXPECT_EQ(grown.bottom - grown.top, frame.bottom - frame.top + 30);
    EXPECT_EQ(moved.top, pane.top + 30);
    EXPECT_EQ(moved.bottom - moved.top, pane.bottom - pane.top);
    RECT content{};
    w->GetLocalClientRect(&content);
    // The room left for panes starts right under the bar.
    EXPECT_EQ(content.top, bar.bottom);
}

TEST_F(BarWindows, HideCommandComesBackFromIdleAndGivesTheRoomBack) {
    CTBWind* w = OpenWindow();
    const RECT frame = Frame(w), pane = Frame(pane_);
    CItemCache store;
    // The third argument is true here, which makes the bar one that the user can hide; the other
    // two flags of the test's interest stay off.
    BarSlot* slot = w->OpenBar(&store, false, true, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    CBarForm* form = slot->form;
    EXPECT_TRUE(form->UserHideable());
    gEventValue = 0;
    EXPECT_EQ(w->DoCommand(651), 1);
    // Still open: the command it posted back removes it at the next idle step.
    EXPECT_EQ(w->GetBar(0), slot);
    // The form is still alive at this point, with the hidden bit already set. After the idle steps
    // the pointer must not be used.
    EXPECT_EQ(form->SavedState() & 1u, 1u);
    Idle();
    EXPECT_EQ(w->GetBar(0), nullptr);
    const RECT after = Frame(w), paneAfter = Frame(pane_);
    EXPECT_EQ(after.bottom - after.top, frame.bottom - frame.top);
    EXPECT_EQ(paneAfter.top, pane.top);
    // The saved state word says hidden, so the bar stays closed when it is opened from the store.
    const int32_t record = FindBarStateRecord(&store, false, 0, 700);
    int32_t state = 0;
    ASSERT_TRUE(store.GetItemValue(kBarStateItem, record, &state, 14));
    EXPECT_EQ(state & 1, 1);
    // Bits 8 and 9 hold the bar's position, 0 for this one. Position 3 would appear as 3 << 8 =
    // 768.
    EXPECT_EQ((state >> 8) & 3, 0);
    EXPECT_EQ(w->OpenBar(&store, false, true, 700, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(w->GetBar(0), nullptr);
}

TEST_F(BarWindows, ReopenedFromItsPlacementWithTheSameBarsKeepsItsSize) {
    CTBWind* w = OpenWindow(2301);
    w->OpenBar(nullptr, false, false, 700, 0, nullptr, 0, 0);
    // Read when the next bar is created, so it is changed between the two calls. The reopened
    // window repeats the same heights, as otherwise the sizes would differ for that reason alone.
    gRootHeight = 18;
    w->OpenBar(nullptr, false, false, 701, 3, nullptr, 0, 0);
    ASSERT_NE(w->GetBar(3), nullptr);
    const RECT first = Frame(w);
    // The remembered size already includes both bars, 25 + 5 = 30 at the top and 18 + 4 = 22 at
    // the bottom. Opening them again must not add these 52 pixels a second time.
    w->RememberPlacement(1);
    w->Dispose();
    window_ = nullptr;
    CTBWind* again = OpenWindow(2301);
    gRootHeight = 25;
    again->OpenBar(nullptr, false, false, 700, 0, nullptr, 0, 0);
    gRootHeight = 18;
    again->OpenBar(nullptr, false, false, 701, 3, nullptr, 0, 0);
    const RECT second = Frame(again);
    EXPECT_EQ(second.right - second.left, first.right - first.left);
    EXPECT_EQ(second.bottom - second.top, first.bottom - first.top);
}

TEST_F(BarWindows, MenuHelpShowsOnceAndGoesToTheApplicationWithoutAStatusBar) {
    // The help for command 25 is number 22425, kept in lists of 16: 22425 / 16 is 1401 with 9 left
    // over, and since indexes start at 1 the text is entry 10 of list 1401.
    FakeStrings()[{(22400 + 25) / 16, (22400 + 25) % 16 + 1}] = "Arranges the windows";
    CTBWind* w = OpenWindow();
    w->ShowMenuHelp(25, nullptr);
    // The last command shown is remembered, so the same one again sends nothing and a single entry
    // is expected.
    w->ShowMenuHelp(25, nullptr);
    ASSERT_EQ(app_->parts.size(), 1u);
    EXPECT_EQ(app_->parts[0], 4);
    EXPECT_EQ(app_->texts[0], "Arranges the windows");
    w->SetHelpText("plain");
    // Setting a plain text forgets the last command, which is why the help for 25 is shown again
    // on the next call.
    EXPECT_EQ(w->LastHelpCommand(), -1);
    w->ShowMenuHelp(25, "Tile: ");
    ASSERT_EQ(app_->texts.size(), 3u);
    EXPECT_EQ(app_->texts[1], "plain");
    EXPECT_EQ(app_->texts[2], "Tile: Arranges the windows");
    // The menu's own messages: an item, a popup, a separator, and the menu closing.
    HMENU menu = CreatePopupMenu();
    SendMessageW(w->GetHWND(), WM_MENUSELECT, MAKEWPARAM(26, MF_HILITE), reinterpret_cast<LPARAM>(menu));
    SendMessageW(w->GetHWND(), WM_MENUSELECT, MAKEWPARAM(0, MF_HILITE | MF_POPUP), reinterpret_cast<LPARAM>(menu));
    SendMessageW(w->GetHWND(), WM_MENUSELECT, MAKEWPARAM(0, MF_SEPARATOR), reinterpret_cast<LPARAM>(menu));
    // Flags of 0xFFFF with no menu are how Windows says that the menu has closed.
    SendMessageW(w->GetHWND(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    DestroyMenu(menu);
    // Three entries from before and one for each of the four menu messages.
    ASSERT_EQ(app_->parts.size(), 7u);
    EXPECT_EQ(app_->parts[3], 4);
    EXPECT_EQ(w->LastHelpCommand(), -1);
    EXPECT_EQ(app_->texts[5], "");  // the separator
    EXPECT_EQ(app_->parts[6], 2);   // the message comes back
    EXPECT_EQ(app_->texts[6], "-");
}

TEST_F(BarWindows, StatusBarTakesHelpProgressAndBusyRecords) {
    CTBWind* w = OpenWindow();
    gRootHeight = 18;
    BarSlot* slot = w->OpenBar(nullptr, false, false, 701, 3, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    // The cast holds because the maker installed in set-up creates only forms of this class.
    auto* bar = static_cast<PlainBar*>(slot->form);
    EXPECT_EQ(bar->Edge(), kEdgeBottom);
    w->ShowMenuHelp(30, "Item");
    w->SetBusy(1);
    w->ShowProgress(3, 10);
    w->ClearProgress();
    w->SetBusy(0);
    ASSERT_FALSE(bar->parts.empty());
    EXPECT_EQ(bar->parts[0], 4);
    // Busy periods start and end with an emptied gauge; progress and clearing go to part 3.
    const std::vector<std::vector<int32_t>> expected{{0, 0, -1}, {2, 0, 0}, {0, 3, 10}, {0, 0, -1}, {0, 0, -1}, {1, 0, 0}};
    // In the order of the calls: turning busy on sends the first two records, the progress of 3
    // out of 10 the third, clearing it the fourth, and turning busy off the last two.
    EXPECT_EQ(bar->records, expected);
    EXPECT_EQ(bar->texts[0], "Item");
    // While a status bar is open it takes the texts, and the application is told nothing.
    EXPECT_TRUE(app_->parts.empty());
    // The first byte is the length, 2. The escape ends there because the letter o is not a
    // hexadecimal digit.
    EXPECT_EQ(w->SetStatusMessage(reinterpret_cast<const unsigned char*>("\x02ok")), 1);
    EXPECT_EQ(bar->texts.back(), "ok");
}

TEST_F(BarWindows, RemovingTheStatusBarGivesItsRoomBack) {
    CTBWind* w = OpenWindow();
    const RECT frame = Frame(w);
    gRootHeight = 18;
    ASSERT_NE(w->OpenBar(nullptr, false, false, 701, 3, nullptr, 0, 0), nullptr);
    // The root height of 18 plus the bottom edge's margin of 4. The pane's top stays at 0, since
    // the room is added below it.
    EXPECT_EQ(Frame(w).bottom - Frame(w).top, frame.bottom - frame.top + 22);
    EXPECT_EQ(Frame(pane_).top, 0);
    w->RemoveBarAt(3);
    EXPECT_EQ(w->GetBar(3), nullptr);
    EXPECT_EQ(Frame(w).bottom - Frame(w).top, frame.bottom - frame.top);
    // Zero says that no status bar took the text; with one open, setting a message returned 1.
    EXPECT_EQ(w->SetStatusText(2, nullptr), 0);
}

TEST_F(BarWindows, StateRecordsOfABarAreFoundByPosition) {
    CItemCache store;
    const int32_t base = BarRecordBase(11106, false);
    // Each form id has a block of 64 records, counted from id 655: 10451 * 64 = 668864.
    EXPECT_EQ(base, (11106 - 655) * 64);
    EXPECT_EQ(BarRecordBase(11106, true), 0);
    const int32_t tool = FindBarStateRecord(&store, false, 0, 11106);
    const int32_t status = FindBarStateRecord(&store, false, 3, 11106);
    EXPECT_EQ(tool, base);
    // Records are handed out in the order they are first asked for. Position 3 gets the second
    // place because position 0 took the first, and asking again finds the same record.
    EXPECT_EQ(status, base + 1);
    EXPECT_EQ(FindBarStateRecord(&store, false, 3, 11106), status);
    int32_t state = 0;
    ASSERT_TRUE(store.GetItemValue(kBarStateItem, status, &state, 14));
    // A new record already carries its position: 3 << 8 is 768, and with 0x80 added it is 896.
    EXPECT_EQ(state, (3 << 8) | 0x80);
}

TEST_F(BarWindows, ClosingTheWindowTakesItsBarsOutOfTheBarList) {
    CTBWind* w = OpenWindow();
    BarSlot* tool = w->OpenBar(nullptr, false, false, 700, 0, nullptr, 0, 0);
    BarSlot* status = w->OpenBar(nullptr, false, false, 701, 3, nullptr, 0, 0);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(status, nullptr);
    // Copied before the window is disposed of, because the slots must not be read after that.
    const int32_t toolId = tool->barId, statusId = status->barId;
    EXPECT_NE(toolId, statusId);
    EXPECT_EQ(app_->FindBar(toolId), tool);
    w->Dispose();
    window_ = nullptr;
    EXPECT_EQ(app_->FindBar(toolId), nullptr);
    EXPECT_EQ(app_->FindBar(statusId), nullptr);
}

TEST_F(BarWindows, NotificationsGoOnlyToALiveTarget) {
    CTBWind* w = OpenWindow();
    // On the heap, since the test disposes of it while the bar still holds its address.
    auto* target = new qnwtest::RecordingHandler();
    CItemCache store;
    BarSlot* slot = w->OpenBar(&store, false, true, 700, 0, nullptr, reinterpret_cast<intptr_t>(target), 0);
    ASSERT_NE(slot, nullptr);
    slot->form->Notify(664);
    Idle();
    // The notification arrives through the idle steps, and the target's record has to be read
    // before it is disposed of.
    EXPECT_EQ(target->commands, std::vector<int32_t>{664});
    target->Dispose();
    // The bar was given the target's address when it opened. It has to notice that the target is
    // gone and not call it.
    slot->form->Notify(664);
    slot->form->HideByUser();  // tells the gone target nothing; the window still hides the bar
    Idle();
    EXPECT_EQ(w->GetBar(0), nullptr);
}

TEST_F(BarWindows, PanesMoveTogetherAndTheIdealSizeCountsTheBars) {
    CTBWind* w = OpenWindow();
    const RECT first = Frame(pane_);
    auto* second = new CPane();
    // Starts where the first pane ends, so the two share an edge that must stay shared after a
    // move.
    const RECT below{first.left, first.bottom, first.right, first.bottom + 40};
    ASSERT_EQ(second->CreateWithFlags(2, 0x4000, &below, w, w), 0);
    w->MovePanes(0, 12, true);
    EXPECT_EQ(Frame(pane_).top, first.top + 12);
    EXPECT_EQ(Frame(second).top, below.top + 12);
    EXPECT_EQ(Frame(second).bottom - Frame(second).top, 40);
    // Moves the panes to the left only; the tops keep the 12 pixels from the move before.
    w->MovePanes(-5, 0, false);
    EXPECT_EQ(Frame(pane_).left, first.left - 5);
    EXPECT_EQ(Frame(second).left, below.left - 5);
    RECT plain{};
    ASSERT_EQ(w->GetIdealContentRect(&plain), 1);
    w->OpenBar(nullptr, false, false, 700, 0, nullptr, 0, 0);
    RECT ideal{}, content{};
    // Measured again with the bar open, so the 30 pixels checked below are the bar's own height
    // and not a change in the content. A bar at the top leaves the width alone.
    ASSERT_EQ(w->GetIdealContentRect(&content), 1);
    ASSERT_EQ(w->GetIdealRect(&ideal), 1);
    EXPECT_EQ(ideal.bottom - ideal.top, content.bottom - content.top + 30);
    EXPECT_EQ(ideal.right - ideal.left, content.right - content.left);
}

TEST_F(BarWindows, BarsArePlacedOnTheirEdgeWithTheEdgeMargins) {
    CTBWind* w = OpenWindow();
    BarSlot* slot = w->OpenBar(nullptr, false, false, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    CBarForm* bar = slot->form;
    const RECT area{0, 0, 400, 300};
    // Worked out from a root box of 200 by 25. The top takes 25 + 5 = 30, the bottom 25 + 4 = 29
    // up from 300, and the left 200 + 5 = 205. The right starts at 401, one past the area's edge,
    // and is 200 + 3 wide, which ends at 604. Floating expects the same numbers as the right edge.
    struct Case {
        int edge;
        RECT placed;
    } cases[] = {
        {kEdgeTop, {0, 0, 400, 30}},      {kEdgeBottom, {0, 271, 400, 300}}, {kEdgeLeft, {0, 0, 205, 300}},
        {kEdgeRight, {401, 0, 604, 300}}, {kEdgeFloating, {401, 0, 604, 300}},
    };
    for (const Case& c : cases) {
        bar->SetSide(c.edge);
        CTBWind::PlaceBar(bar, area);
        const RECT f = Frame(bar);
        EXPECT_EQ(f.left, c.placed.left) << c.edge;
        EXPECT_EQ(f.top, c.placed.top) << c.edge;
        EXPECT_EQ(f.right, c.placed.right) << c.edge;
        EXPECT_EQ(f.bottom, c.placed.bottom) << c.edge;
    }
    // An empty area places nothing.
    bar->SetSide(kEdgeTop);
    CTBWind::PlaceBar(bar, RECT{0, 0, 0, 0});
    // Still the left side from the floating case, the last one in the loop. Had the call placed
    // the bar at the top, this would be 0.
    EXPECT_EQ(Frame(bar).left, 401);
}

}  // namespace
