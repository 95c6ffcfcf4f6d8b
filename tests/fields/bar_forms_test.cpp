// Tool-bar forms in a window: the overflow of a long bar, button sizes, labels from command texts,
// notifications, dropped links, run-time buttons and saved bar items.
#include <string>
#include <utility>
#include <vector>

#include "bar_fixture.h"
#include "fields/button.h"
#include "windows/drag_item.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "windows/group.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"

namespace {

using bartest::BarTest;
using bartest::Recorder;

// Opens bars from templates or saved items in a real window and checks the boxes, sizes, menu
// items and posted commands that result. Boxes() is the usual way in: it lists the children of a
// form's root box in order, and gives an empty list for a null form or one without a root. Many
// effects are posted rather than carried out at once, so tests run Idle or DrainEventQueue before
// they look at a Recorder or at a bar that should have gone. Handlers and menus local to a test
// are taken out of the globals before they go out of scope.
std::vector<CBox*> Boxes(CForm* form) {
    std::vector<CBox*> boxes;
    CPaneBox* root = form ? form->FormRootBox() : nullptr;
    if (!root) return boxes;
    for (int32_t i = 0; i < root->CountChildren(); ++i) boxes.push_back(root->GetChild(i));
    return boxes;
}

// Consecutive commands: first 5001 and count 22 give 5001 to 5022. A count of zero gives an empty
// list.
std::vector<int32_t> Commands(int32_t first, int count) {
    std::vector<int32_t> commands;
    for (int i = 0; i < count; ++i) commands.push_back(first + i);
    return commands;
}

class ToolBars : public BarTest {};

// With cells 40 wide, the first at 4 and one pixel between them, button i ends at 44 + 41 * i.
// Button 13 ends at 577 and fits; button 14 would end at 618, so 14 to 21 are hidden, eight in
// all.
TEST_F(ToolBars, ButtonsPastTheLimitHideBehindTheOverflowButtonUntilTheWindowWidens) {
    CTBWind* w = OpenWindow(600, 300);
    RECT content{};
    w->GetLocalClientRect(&content);
    ASSERT_EQ(content.right - content.left, 600);
    CItemCache store;
    SaveBar(&store, 700, 0, Commands(5001, 22));
    BarSlot* slot = w->OpenBar(&store, false, true, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = dynamic_cast<ToolBarForm*>(slot->form);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Loaded());
    const std::vector<CBox*> boxes = Boxes(bar);
    ASSERT_EQ(boxes.size(), 22u);
    EXPECT_EQ(Frame(bar).right - Frame(bar).left, 600);
    int hidden = 0;
    for (CBox* box : boxes) {
        EXPECT_EQ(box->Bounds().right - box->Bounds().left, 40);
        // The limit lies 16 pixels inside the bar's right edge: 600 - 16 = 584. A hidden button
        // keeps its bounds, which is why they can still be compared here.
        EXPECT_EQ(box->IsHidden(), box->Bounds().right > 584) << box->Bounds().right;
        hidden += box->IsHidden() ? 1 : 0;
    }
    EXPECT_EQ(hidden, 8);
    EXPECT_EQ(bar->OverflowCount(), 8);
    // Wider: every button has room again.
    RECT frame = Frame(w);
    // At a width of 1000 the last button, which ends at 44 + 41 * 21 = 905, fits with room to
    // spare.
    frame.right += 400;
    w->SetFrame(frame);
    qnui::PumpMessages();
    for (CBox* box : boxes) EXPECT_FALSE(box->IsHidden());
    EXPECT_EQ(bar->OverflowCount(), 0);
}

TEST_F(ToolBars, SmallButtonsLowerTheBarAndTheWindow) {
    CTBWind* w = OpenWindow(600, 300);
    Recorder target;
    BarSlot* slot = w->OpenBar(nullptr, false, true, 11106, 0, nullptr, reinterpret_cast<intptr_t>(&target), 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = dynamic_cast<ToolBarForm*>(slot->form);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(Boxes(bar).size(), 4u);
    EXPECT_EQ(bar->SizeMode(), 0);
    // Both heights are taken before any command, as the change of the window is checked against
    // the change of the bar.
    const int barHeight = Frame(bar).bottom - Frame(bar).top, windowHeight = Frame(w).bottom - Frame(w).top;
    // 677 in mode 0 changes nothing and posts nothing.
    EXPECT_EQ(w->DoCommand(677), 1);
    EXPECT_EQ(EventQueueCount(), 0);
    EXPECT_EQ(Frame(bar).bottom - Frame(bar).top, barHeight);
    // Unlike 677 above, this changes the mode, from 0 to 2, so it resizes the bar and posts one
    // notification.
    EXPECT_EQ(w->DoCommand(679), 1);
    EXPECT_EQ(bar->SizeMode(), 2);
    EXPECT_EQ(bar->ButtonSize(), 16);
    const int lower = Frame(bar).bottom - Frame(bar).top;
    EXPECT_LT(lower, barHeight);
    // The window loses exactly what the bar loses, so the height left for everything else stays
    // the same.
    EXPECT_EQ(Frame(w).bottom - Frame(w).top, windowHeight - (barHeight - lower));
    // Labels stand beside the icons in mode 2.
    for (CBox* box : Boxes(bar)) EXPECT_EQ(static_cast<CButton*>(box)->btnTextPosition_, 0);
    // The size mode is kept in bits 1 and 2 of the saved state, so the shift by one and the mask 3
    // give back mode 2.
    EXPECT_EQ((bar->SavedState() >> 1) & 3u, 2u);
    Idle();
    // The notification waits in the queue until Idle. It is a single one although two size
    // commands ran, and its value is the form's address, which tells the target which bar has
    // changed.
    ASSERT_EQ(target.commands.size(), 1u);
    EXPECT_EQ(target.commands[0], 667);
    EXPECT_EQ(target.values[0], reinterpret_cast<intptr_t>(bar));
}

TEST_F(ToolBars, MainToolBarShowsItsButtonsWithTheirCaptions) {
    CTBWind* w = OpenWindow(600, 300);
    BarSlot* slot = w->OpenBar(nullptr, false, false, 11106, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    const std::vector<CBox*> boxes = Boxes(slot->form);
    ASSERT_EQ(boxes.size(), 4u);
    const std::vector<int32_t> commands{276, 207, 4, 1};
    const char* captions[] = {"Settings", "View Summary", "Close", "Exit"};
    for (size_t i = 0; i < boxes.size(); ++i) {
        auto* button = dynamic_cast<CButton*>(boxes[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Cmd(), commands[i]);
        char text[64] = {};
        // GetData returns the number of bytes it wrote, which becomes the length of the string;
        // asking for 63 keeps within the 64-byte buffer.
        EXPECT_EQ(std::string(text, static_cast<size_t>(button->GetData(text, 63))), captions[i]);
        EXPECT_TRUE(button->ShowsText());
        EXPECT_TRUE(button->IsToolBarButton());
        // The icon follows from the command: 276 has icon 11276.
        EXPECT_EQ(button->resourceId_, commands[i] + 11000);
    }
    // Cells follow one another one pixel apart from (4, 4).
    EXPECT_EQ(boxes[0]->Bounds().left, 4);
    EXPECT_EQ(boxes[0]->Bounds().top, 4);
    EXPECT_EQ(boxes[1]->Bounds().left, boxes[0]->Bounds().right + 1);
    EXPECT_FALSE(static_cast<CBarForm*>(slot->form)->UserHideable());
    // While the bar is being designed a button's caption is edited in place.
    EXPECT_EQ(boxes[0]->CreateEditor(), nullptr);
    // State 2 is what allows the caption editor; in state 0 the same call has just returned null.
    slot->form->SetFormState(2);
    CInputPane* editor = boxes[0]->CreateEditor();
    ASSERT_NE(editor, nullptr);
    // The editor is a child of the bar's own window, not a document window of the frame.
    EXPECT_EQ(::GetParent(editor->GetHWND()), slot->form->GetHWND());
    char text[32] = {};
    EXPECT_EQ(std::string(text, static_cast<size_t>(editor->GetText(text, 31))), "Settings");
    // The editor goes before the form leaves the design state, so no editor is left open on a bar
    // in normal use.
    editor->Dispose();
    slot->form->SetFormState(0);
}

TEST_F(ToolBars, CommandTextsLabelButtonsWithoutTrailingDots) {
    // The text has two parts divided by the dollar sign, and the label comes from one of them
    // without the ampersand and the dots. A command without a text, such as 5102, gets an empty
    // label and no error.
    bartest::SetCommandText(5100, "&Print...$mPrint...");
    bartest::SetCommandText(5101, "Close");
    EXPECT_EQ(ToolBarForm::CommandLabel(5100), "Print");
    EXPECT_EQ(ToolBarForm::CommandLabel(5101), "Close");
    EXPECT_EQ(ToolBarForm::CommandLabel(5102), "");
    CTBWind* w = OpenWindow(600, 300);
    CItemCache store;
    SaveBar(&store, 700, 0, {5100});
    BarSlot* slot = w->OpenBar(&store, false, true, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = static_cast<ToolBarForm*>(slot->form);
    ASSERT_EQ(Boxes(bar).size(), 1u);
    char text[64] = {};
    EXPECT_EQ(std::string(text, static_cast<size_t>(Boxes(bar)[0]->GetData(text, 63))), "Print");
    // With a null caption the label is looked up from the command, so 5101 reads "Close". The icon
    // number 3 becomes resource 11003, and the last argument makes this a run-time button, class
    // 98.
    CBox* added = bar->AddCommandButton(0, 5101, -1, nullptr, 3, true);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsClass(98));
    EXPECT_EQ(static_cast<CButton*>(added)->resourceId_, 11003);
    EXPECT_EQ(std::string(text, static_cast<size_t>(added->GetData(text, 63))), "Close");
    EXPECT_EQ(Boxes(bar).size(), 2u);
    bar->AddCommandButton(0, 662, -1, "Keep", 4, true);
    bar->AddCommandButton(0, 5102, -1, "Fixed", 5, false);
    // Of the four buttons only 5101 goes. 5100 came from the saved items and 5102 was added with
    // false as its last argument, so neither is a run-time button; 662 stays although it was added
    // with true.
    bar->RemoveDynamicButtons(true, -1);
    const std::vector<CBox*> left = Boxes(bar);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[1]->Cmd(), 662);
    EXPECT_EQ(left[2]->Cmd(), 5102);
}

TEST_F(ToolBars, DroppedLinksBecomeUrlButtons) {
    CTBWind* w = OpenWindow(600, 300);
    CItemCache store;
    SaveBar(&store, 700, 0, {5001, 5002});
    BarSlot* slot = w->OpenBar(&store, false, true, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = static_cast<ToolBarForm*>(slot->form);
    struct Case {
        const char* link;
        int32_t command;
        int16_t icon;
    } cases[] = {{"QNP://x", 606, 11606}, {"qnp://y", 606, 11606}, {"http://x", 605, 11605}, {"qnp:/z", 605, 11605}};
    for (const Case& c : cases) {
        auto* item = new CTextDragItem();
        const int32_t first = item->AddItem(RECT{0, 0, 10, 10});
        item->SetText(first, kLinkTextFormat, c.link);
        item->SetText(first, kLinkLabelFormat, "Link");
        item->AddItem(RECT{0, 0, 10, 10});  // a later item without a link: not the one used
        // Dropped on the left half of the first button: the new button goes before it.
        const RECT first_box = Boxes(bar)[0]->Bounds();
        // The drag item is passed as an integer and stays the caller's. It is disposed of right
        // after the drop, so the button must hold its own copy of the link, which the check of the
        // URL below relies on.
        EXPECT_EQ(bar->DropFiles(first_box.left + 2, first_box.top + 2, 0, reinterpret_cast<intptr_t>(item), 0), 1);
        item->Dispose();
        // Each drop goes before the current first button, so the newest is at index 0 in every
        // pass. Two saved buttons and four drops make the six counted after the loop.
        CBox* made = Boxes(bar)[0];
        ASSERT_TRUE(made->IsClass(44)) << c.link;
        EXPECT_EQ(made->Cmd(), c.command) << c.link;
        EXPECT_EQ(static_cast<CButton*>(made)->resourceId_, c.icon);
        char url[64] = {};
        // The display text of a URL button is the link, not the label "Link" that came with it.
        EXPECT_EQ(std::string(url, static_cast<size_t>(made->GetDisplayText(url, 63))), c.link);
    }
    EXPECT_EQ(Boxes(bar).size(), 6u);
    // An item without a link text is refused.
    auto* none = new CTextDragItem();
    none->SetText(none->AddItem(RECT{0, 0, 1, 1}), kLinkLabelFormat, "label only");
    EXPECT_EQ(bar->DropFiles(5, 5, 0, reinterpret_cast<intptr_t>(none), 0), 0);
    none->Dispose();
    // A drop without any item, a value of 0, is refused in the same way and leaves the bar as it
    // was.
    EXPECT_EQ(bar->DropFiles(5, 5, 0, 0, 0), 0);
    EXPECT_EQ(Boxes(bar).size(), 6u);
    // Dropped past the last box: at the end. The press posts the URL, and the drop opened nothing.
    EXPECT_EQ(EventQueueCount(), 0);
    auto* end = new CTextDragItem();
    end->SetText(end->AddItem(RECT{0, 0, 1, 1}), kLinkTextFormat, "https://example.org/");
    EXPECT_EQ(bar->DropFiles(590, 20, 0, reinterpret_cast<intptr_t>(end), 0), 1);
    end->Dispose();
    auto* last = dynamic_cast<CUrlButton*>(Boxes(bar).back());
    ASSERT_NE(last, nullptr);
    Recorder recorder;
    // Activate posts to the current handler, so the recorder must be in place before the press and
    // the queue drained before it is read.
    gCurrentHandler = &recorder;
    last->Activate();
    DrainEventQueue();
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands[0], 605);
    std::string url;
    // The posted value is not the text itself; TakePostedUrl turns it back into the URL.
    EXPECT_TRUE(TakePostedUrl(recorder.values[0], &url));
    EXPECT_EQ(url, "https://example.org/");
    gCurrentHandler = nullptr;
}

// SaveBar fills records base + 1 to base + 4. Records 2 and 3 are then given classes that make no
// button, record 4 gets its own icon and caption, and record 5 has no command. Only 5001 and 5004
// become buttons.
TEST_F(ToolBars, SavedItemsSkipUnknownClassesAndEndAtARecordWithoutCommand) {
    CTBWind* w = OpenWindow(600, 300);
    CItemCache store;
    const int32_t base = BarRecordBase(700, false);
    SaveBar(&store, 700, 0, {5001, 5002, 5003, 5004});
    store.SetItemValue(13305, base + 2, 299, 14);  // no class of that id
    store.SetItemValue(13305, base + 3, 98, 14);   // run-time buttons are not saved
    store.SetItemValue(13300, base + 4, 4321, 14);
    const char caption[] = "Fourth";
    // Six bytes are the letters of "Fourth"; the terminating zero is not stored.
    store.SetItemData(13301, base + 4, caption, 6);
    store.SetItemValue(13309, base + 5, 0, 14);  // no command: the read ends here
    // This record is complete but lies behind the one without a command, so it is never reached.
    // It shows that the read stops there instead of skipping a gap.
    store.SetItemValue(13303, base + 6, 5006, 14);
    BarSlot* slot = w->OpenBar(&store, false, true, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    const std::vector<CBox*> boxes = Boxes(slot->form);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->Cmd(), 5001);
    EXPECT_EQ(boxes[1]->Cmd(), 5004);
    EXPECT_EQ(static_cast<CButton*>(boxes[1])->resourceId_, 4321);
    char text[32] = {};
    EXPECT_EQ(std::string(text, static_cast<size_t>(boxes[1]->GetData(text, 31))), "Fourth");
    EXPECT_EQ(boxes[0]->ID(), 1000);
    // Ids count the buttons made, from 1000 up, not the records read: the fourth record gives the
    // second button, 1001.
    EXPECT_EQ(boxes[1]->ID(), 1001);
}

TEST_F(ToolBars, HideItemsFollowTheBarsAndTheirTexts) {
    bartest::Strings()[{1700, 1}] = "Show Tool Bar";
    bartest::Strings()[{1700, 2}] = "Hide Tool Bar";
    CTBWind* w = OpenWindow(600, 300);
    // Naming the form for position 0 gives the window a bar it could show, although none is open
    // yet; the show item 650 is therefore enabled.
    w->SetBarFormID(0, 11106);
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuUtf8(popup, MF_STRING, 650, "Show Tool Bar");
    AppendMenuUtf8(bar, MF_POPUP, reinterpret_cast<uintptr_t>(popup), "View");
    CMenuBar menu(bar);
    gMenuBar = &menu;
    w->UpdateMenus();
    EXPECT_TRUE(menu.IsItemEnabled(650));
    ASSERT_NE(w->OpenBar(nullptr, false, false, 11106, 0, nullptr, 0, 0), nullptr);
    w->UpdateMenus();
    // With the bar open the same menu entry has changed its command from 650 to 651 and taken its
    // text from entry 2 of list 1700.
    EXPECT_FALSE(menu.HasItem(650));
    ASSERT_TRUE(menu.HasItem(651));
    std::string text;
    ASSERT_TRUE(menu.GetItemText(651, &text));
    EXPECT_EQ(text, "Hide Tool Bar");
    EXPECT_TRUE(menu.IsItemEnabled(651));
    // The menu object is local to this test, so the global must not keep pointing at it.
    gMenuBar = nullptr;
}

}  // namespace

namespace {

using bartest::BarTest;

class FrameBars : public BarTest {};

TEST_F(FrameBars, FrameOpensAndClosesItsStatusBarAndHasNoToolBarTemplate) {
    CMdiFrame* frame = app_->GetFrameWindow();
    ASSERT_NE(frame, nullptr);
    // Template 655 is not the program's: 654 opens nothing.
    EXPECT_EQ(frame->DoCommand(654), 1);
    EXPECT_EQ(frame->GetBar(0), nullptr);
    EXPECT_EQ(frame->DoCommand(656), 1);
    ASSERT_NE(frame->GetBar(3), nullptr);
    EXPECT_TRUE(frame->GetBarForm(3)->IsClass(57));
    EXPECT_TRUE(frame->GetBarForm(3)->UserHideable());
    EXPECT_EQ(frame->DoCommand(657), 1);
    EXPECT_EQ(frame->GetBar(3), nullptr);
    // The application posts the four commands to the frame.
    EXPECT_EQ(app_->DoCommand(656), 1);
    // Sent to the frame itself, 656 opened the bar at once. Through the application it is only
    // queued, so the bar must still be missing before Idle and present after it.
    EXPECT_EQ(frame->GetBar(3), nullptr);
    Idle();
    EXPECT_NE(frame->GetBar(3), nullptr);
}

TEST_F(FrameBars, LabelCommandsHideAndShowCaptionsAndChangeTheHeight) {
    CTBWind* w = OpenWindow(600, 300);
    Recorder target;
    BarSlot* slot = w->OpenBar(nullptr, false, true, 11106, 0, nullptr, reinterpret_cast<intptr_t>(&target), 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = static_cast<ToolBarForm*>(slot->form);
    ASSERT_TRUE(bar->LabelsShown());
    const int withLabels = Frame(bar).bottom - Frame(bar).top;
    const int window = Frame(w).bottom - Frame(w).top;
    // The pointer is on no button: every label goes.
    EXPECT_EQ(w->DoCommand(659), 1);
    EXPECT_FALSE(bar->LabelsShown());
    const int without = Frame(bar).bottom - Frame(bar).top;
    EXPECT_LT(without, withLabels);
    // As with the button sizes, the window gives up exactly the height the bar loses. Showing the
    // labels again must bring back the first height, with no drift from rounding or spacing.
    EXPECT_EQ(Frame(w).bottom - Frame(w).top, window - (withLabels - without));
    EXPECT_EQ(w->DoCommand(660), 1);
    EXPECT_TRUE(bar->LabelsShown());
    EXPECT_EQ(Frame(bar).bottom - Frame(bar).top, withLabels);
    Idle();
    // One 664 for hiding and one for showing; both waited in the queue until Idle.
    EXPECT_EQ(target.commands, (std::vector<int32_t>{664, 664}));
}

TEST_F(FrameBars, ButtonsFollowTheCommandStateOfAnActiveBar) {
    CTBWind* w = OpenWindow(600, 300);
    BarSlot* slot = w->OpenBar(nullptr, false, false, 11106, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = static_cast<ToolBarForm*>(slot->form);
    HMENU menuBar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    // The items start grayed, so a button comes out enabled only where EnableItem was called for
    // its command below.
    for (UINT c : {276u, 207u, 4u, 1u}) AppendMenuUtf8(popup, MF_STRING | MF_GRAYED, c, "x");
    AppendMenuUtf8(menuBar, MF_POPUP, reinterpret_cast<uintptr_t>(popup), "File");
    CMenuBar state(menuBar);
    state.EnableItem(4);
    state.EnableItem(1);
    state.CheckItem(1);
    bar->Activate();
    ASSERT_TRUE(bar->IsActive());
    // The boxes stand in the order 276, 207, 4, 1. The state enables 4 and 1 and checks 1, so the
    // first two are disabled and the last is both enabled and pressed, which is the bit
    // 0x20000000.
    bar->RefreshButtons(&state);
    const std::vector<CBox*> boxes = Boxes(bar);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_TRUE(boxes[0]->Attrs() & kBoxDisabled);
    EXPECT_TRUE(boxes[1]->Attrs() & kBoxDisabled);
    EXPECT_FALSE(boxes[2]->Attrs() & kBoxDisabled);
    EXPECT_FALSE(boxes[3]->Attrs() & kBoxDisabled);
    EXPECT_TRUE(boxes[3]->Attrs() & 0x20000000u);
    EXPECT_FALSE(boxes[2]->Attrs() & 0x20000000u);
    // While bars are edited every button is enabled and released.
    bar->RefreshButtons(nullptr);
    for (CBox* box : boxes) EXPECT_FALSE(box->Attrs() & (kBoxDisabled | 0x20000000u));
    // An inactive bar shows the state it is given: the application gives it its own window's.
    bar->Deactivate();
    bar->RefreshButtons(&state);
    EXPECT_TRUE(boxes[0]->Attrs() & kBoxDisabled);
    EXPECT_FALSE(boxes[2]->Attrs() & kBoxDisabled);
}

// A content pane whose commands are the ones its window's tool bar should show.
class CommandPane : public CPane {
public:
    CommandPane(std::vector<int32_t> enabled, std::vector<int32_t> checked)
        : enabled_(std::move(enabled)), checked_(std::move(checked)) {}
    // Counts every request, even one made without a menu bar, so a test can tell whether the
    // window was asked at all. The pane marks its own commands first and then passes the request
    // on to CPane.
    void UpdateMenus() override {
        ++asked;
        if (gMenuBar) {
            for (int32_t c : enabled_) gMenuBar->EnableItem(c);
            for (int32_t c : checked_) gMenuBar->CheckItem(c);
        }
        CPane::UpdateMenus();
    }
    int asked = 0;

private:
    std::vector<int32_t> enabled_, checked_;
};

// The buttons of a bar as "command:on|off[+pressed]" words.
std::string ButtonStates(CForm* bar) {
    // Each button adds one word followed by a space, the last one too: a pressed, enabled button 1
    // reads "1:on+ ". Expected strings have to end with that space.
    std::string out;
    for (CBox* box : Boxes(bar)) {
        out += std::to_string(box->Cmd()) + ((box->Attrs() & kBoxDisabled) ? ":off" : ":on");
        if (box->Attrs() & 0x20000000u) out += "+";
        out += " ";
    }
    return out;
}

TEST_F(FrameBars, AWindowBehindKeepsTheButtonStatesOfItsOwnCommands) {
    struct Window {
        CTBWind* window;
        HandlerRef ref;
        CommandPane* pane;
        ToolBarForm* bar;
    };
    // Does what OpenWindow does but leaves window_ and ref_ alone, since the fixture has room for
    // one window only. The test therefore keeps a reference for each window and disposes of both
    // itself.
    auto open = [&](int left, std::vector<int32_t> enabled, std::vector<int32_t> checked) {
        auto* window = new CTBWind();
        // With lefts of 20 and 560 the windows span 20 to 520 and 560 to 1060. They do not overlap
        // on the 1280-pixel screen, so each pane can be clicked whichever window is in front.
        const RECT rect{left, 50, left + 500, 350};
        EXPECT_EQ(window->Create(0x0500, &rect, app_, 0, 0, 0, -1, nullptr, 0, 0), 0);
        RECT content{};
        window->GetLocalClientRect(&content);
        auto* pane = new CommandPane(std::move(enabled), std::move(checked));
        EXPECT_EQ(pane->CreateWithFlags(1, 0x4000, &content, window, window), 0);
        window->Show();
        BarSlot* slot = window->OpenBar(nullptr, false, false, 11106, 0, nullptr, 0, 0);
        EXPECT_NE(slot, nullptr);
        qnui::PumpMessages();
        return Window{window, MakeHandlerRef(window), pane, slot ? static_cast<ToolBarForm*>(slot->form) : nullptr};
    };
    // The bar holds 276, 207, 4 and 1; the application enables 1 in every window.
    Window first = open(20, {4}, {});
    Window second = open(560, {276, 207}, {1});
    ASSERT_TRUE(first.bar && second.bar);
    // The click brings the window to the front, Idle lets the activation and its posted work
    // finish, and only then are the bars refreshed from the new state.
    auto click = [&](const Window& w) {
        qnui::InjectClickOn(w.pane->GetHWND());
        Idle();
        app_->RefreshBars();
    };
    click(second);
    ASSERT_TRUE(second.bar->IsActive());
    const std::string secondInFront = ButtonStates(second.bar);
    // 276 and 207 come from the pane, 1 from the application, and the plus from the pane's check
    // mark. Nothing enables 4 here.
    EXPECT_EQ(secondInFront, "276:on 207:on 4:off 1:on+ ");
    click(first);
    ASSERT_TRUE(first.bar->IsActive());
    ASSERT_FALSE(second.bar->IsActive());
    const std::string firstInFront = ButtonStates(first.bar);
    EXPECT_EQ(firstInFront, "276:off 207:off 4:on 1:on ");
    // This is the point of the test: the refresh with the first window in front must not put that
    // window's commands on the bar behind it, where 4 would turn on and 276 off.
    EXPECT_EQ(ButtonStates(second.bar), secondInFront);
    // Back in front, each window's bar is as it was.
    click(second);
    ASSERT_TRUE(second.bar->IsActive());
    EXPECT_EQ(ButtonStates(second.bar), secondInFront);
    EXPECT_EQ(ButtonStates(first.bar), firstInFront);
    // While a popup is open the window behind is not asked: its bar keeps its buttons anyway.
    first.pane->asked = 0;
    // Stands for an open popup and is set for one refresh only; left on, it would stop the count
    // expected after the next refresh.
    gKeepActive = true;
    app_->RefreshBars();
    gKeepActive = false;
    EXPECT_EQ(first.pane->asked, 0);
    app_->RefreshBars();
    // The same refresh without the flag asks the window behind exactly once, so the zero above is
    // due to the flag.
    EXPECT_EQ(first.pane->asked, 1);
    // Nor is a window not shown (one still being made).
    first.window->Hide();
    first.pane->asked = 0;
    app_->RefreshBars();
    EXPECT_EQ(first.pane->asked, 0);
    // A window is disposed of only if its reference still resolves, as in TearDown.
    for (const Window& w : {first, second})
        if (ResolveHandlerRef(w.ref)) w.window->Dispose();
}

}  // namespace

namespace {

class BarMenus : public bartest::BarTest {};

// Buttons 14 to 21 are hidden, commands 5015 to 5022. Disabling index 15 takes 5016 out of the
// menu, so the second entry is 5017 at index 16, whose id is 1000 + 16.
TEST_F(BarMenus, OverflowMenuClicksTheChosenHiddenButton) {
    CTBWind* w = OpenWindow(600, 300);
    CItemCache store;
    SaveBar(&store, 700, 0, Commands(5001, 22));
    BarSlot* slot = w->OpenBar(&store, false, true, 700, 0, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = static_cast<ToolBarForm*>(slot->form);
    ASSERT_EQ(bar->OverflowCount(), 8);
    // Disabled buttons are left out of the menu: these are all enabled, the second hidden one not.
    bar->RefreshButtons(nullptr);
    Boxes(bar)[15]->SetAttrs(Boxes(bar)[15]->Attrs() | kBoxDisabled);
    bartest::Recorder recorder;
    gCurrentHandler = &recorder;
    // Keys typed once the menu is open choose the second item: the hidden button after the disabled one.
    SetTimer(bar->GetHWND(), 77, 20, [](HWND hwnd, UINT, uintptr_t id, DWORD) {
        KillTimer(hwnd, id);
        qnui::InjectKeyPress(VK_DOWN);
        qnui::InjectKeyPress(VK_DOWN);
        qnui::InjectKeyPress(VK_RETURN);
    });
    RECT local{};
    bar->GetLocalClientRect(&local);
    // Four pixels from the right edge lies in the 16-pixel strip that the buttons leave free,
    // where the overflow button is.
    bar->MouseDown(local.right - 4, 10);
    // The chosen button posts its command, so nothing is recorded until the queue is drained.
    DrainEventQueue();
    gCurrentHandler = nullptr;
    ASSERT_EQ(recorder.commands.size(), 1u);
    EXPECT_EQ(recorder.commands[0], 5017);
    EXPECT_EQ(recorder.values[0], 1016);  // the button's id
}

TEST_F(BarMenus, SecondaryBarUsesSmallButtonsAndHidesThroughIdleTime) {
    CTBWind* w = OpenWindow(600, 300);
    const int height = Frame(w).bottom - Frame(w).top;
    BarSlot* slot = w->OpenBar(nullptr, false, true, 11106, 1, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = dynamic_cast<SecondaryBarForm*>(slot->form);
    ASSERT_NE(bar, nullptr);
    // Position 1 makes a secondary bar, which starts in size mode 2 without a command, although
    // the main tool bar starts the same template in mode 0.
    EXPECT_EQ(bar->SizeMode(), 2);
    EXPECT_EQ(bar->ButtonSize(), 16);
    EXPECT_GT(Frame(w).bottom - Frame(w).top, height);
    gEventValue = 0;
    EXPECT_EQ(w->DoCommand(666), 1);
    // The hide command is accepted at once but the bar is still there; it goes during Idle, and
    // the window then returns to the height it had before the bar was opened.
    EXPECT_NE(w->GetBar(1), nullptr);
    Idle();
    EXPECT_EQ(w->GetBar(1), nullptr);
    EXPECT_EQ(Frame(w).bottom - Frame(w).top, height);
}

}  // namespace
