// The tool-bar palette, moving buttons between bars while it is open, and docking a window's tool
// bar at the top or bottom edge by dragging it there.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "customising_fixture.h"
#include "fields/toolbar_form.h"
#include "platform/ui/window.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/command_handler.h"
#include "windows/local_drag.h"
#include "windows/menu_command_state.h"
#include "windows/menu_state.h"
#include "windows/window_utils.h"

using namespace qncust;

namespace {

constexpr FourCC kBarType = MakeFourCC('Q', 'N', 't', 'b');

// The ids of "name=id;" choices.
std::vector<int32_t> ChoiceIds(const std::string& choices) {
    // Each id is read between '=' and ';': in "A=11000;" eq is 1 and end is 7, so substr(2, 5)
    // gives "11000" and the next search starts at 8. A last entry without its ';' ends the loop
    // and is left out.
    std::vector<int32_t> ids;
    size_t at = 0;
    while (at < choices.size()) {
        const size_t eq = choices.find('=', at), end = choices.find(';', at);
        if (eq == std::string::npos || end == std::string::npos) break;
        ids.push_back(std::stoi(choices.substr(eq + 1, end - eq - 1)));
        at = end + 1;
    }
    return ids;
}

POINT CentreOnScreen(CView* pane, const RECT& local) {
    POINT p{(local.left + local.right) / 2, (local.top + local.bottom) / 2};
    pane->LocalToScreen(&p);
    return p;
}

// A missing box gives "(no box)", so it cannot pass for an empty one; a negative count from
// GetData is taken as no text.
std::string BoxText(CForm* form, int16_t id) {
    CBox* box = form->FindBox(id);
    if (!box) return "(no box)";
    char text[256];
    const int32_t n = box->GetData(text, 255);
    return std::string(text, static_cast<size_t>(std::max(n, 0)));
}

// Takes every command it is given, with its value.
class Taker : public qnwtest::RecordingHandler {};

// Fixture shared by two suites through the aliases below. SetUp gives the application its own set
// of bar resources and opens bar 11005 in the frame with target_ as the receiver of its commands;
// the tests that want the palette open it themselves.
class PaletteTest : public CustomisingTest {
protected:
    void SetUp() override {
        CustomisingTest::SetUp();
        const std::string bar = ModuleBytes(kBarType, 11109);
        ASSERT_FALSE(bar.empty());
        std::vector<TestResource> resources;
        // The bars are copies of the bytes of template 11109, so a test tells them apart by id
        // alone. 10999 and 11250 are there to be left out of the palette's list, which takes 11000
        // to 11199.
        for (int32_t id = 11000; id <= 11120; ++id) resources.push_back({kBarType, id, bar});
        resources.push_back({kBarType, 10999, bar});
        resources.push_back({kBarType, 11250, bar});
        resources.push_back({MakeFourCC('S', 'T', 'R', '#'), 1440, StringList({"", "Help of 641"})});
        UseResources(resources);
        StartApp();
        frame_ = app_->GetFrameWindow();
        ASSERT_NE(frame_, nullptr);
        ASSERT_NE(frame_->OpenBar(nullptr, false, true, 11005, kBarTool, frame_, reinterpret_cast<intptr_t>(&target_), 0),
                  nullptr);
        Settle();
    }
    void TearDown() override {
        // An open palette is disposed of before the base class tears down, and the handler pointer
        // is cleared so that it does not outlive what it points to.
        if (CToolbarPaletteWindow* open = OpenToolbarPalette()) open->Dispose();
        gCurrentHandler = nullptr;
        CustomisingTest::TearDown();
    }
    ToolBarForm* FrameBar() { return dynamic_cast<ToolBarForm*>(frame_->GetBarForm(kBarTool)); }
    CToolbarPaletteForm* OpenPalette() {
        app_->DoCommand(670);
        Settle();
        CToolbarPaletteWindow* window = OpenToolbarPalette();
        return window ? window->Palette() : nullptr;
    }
    // The commands waiting in the event queue, as a handler that takes them all receives them.
    std::vector<std::pair<int32_t, intptr_t>> DrainToTaker() {
        // The handler and the menu bar are globals: both are swapped for the drain and put back,
        // or gCurrentHandler would be left pointing at this local. Tests also call this just to
        // empty the queue, so that what they find later was posted by the step under test.
        Taker taker;
        CCommandHandler* savedHandler = gCurrentHandler;
        CMenuBar* savedMenu = gMenuBar;
        gCurrentHandler = &taker;
        gMenuBar = nullptr;
        DrainEventQueue();
        gCurrentHandler = savedHandler;
        gMenuBar = savedMenu;
        std::vector<std::pair<int32_t, intptr_t>> out;
        for (size_t i = 0; i < taker.commands.size(); ++i) out.emplace_back(taker.commands[i], taker.valueAtDelivery[i]);
        return out;
    }

    CMdiFrame* frame_ = nullptr;
    qnwtest::RecordingHandler target_;
};

using ToolbarPalette = PaletteTest;

TEST_F(ToolbarPalette, ListsTheBarsTheFrameDoesNotShowAndShowsTheChosenOne) {
    CToolbarPaletteForm* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(app_->customiserOpen);
    const std::vector<int32_t> ids = ChoiceIds(palette->Choices());
    // More bars qualify than this, so 100 is the limit of the list; the set below shows that none
    // is repeated.
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), 100u);
    for (int32_t id : ids) {
        EXPECT_GE(id, 11000);
        EXPECT_LE(id, 11199);
        EXPECT_NE(id, 11005);  // in the frame
        EXPECT_NE(id, 11098);  // the palette's own
    }
    // the first 100 of the test's 120 in the chain's order
    EXPECT_EQ(ids.front(), 11000);
    // A hundred ids in a row from 11000 would end at 11099; leaving out 11005 and 11098 moves the
    // last one on to 11101.
    EXPECT_EQ(ids.back(), 11101);
    EXPECT_EQ(palette->CurrentBarId(), 11000);
    ToolBarForm* shown = palette->ShownBar();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->TemplateID(), 11000);
    EXPECT_TRUE(shown->IsPaletteCopy());
    ASSERT_NE(palette->OwnBar(), nullptr);
    EXPECT_EQ(palette->OwnBar()->TemplateID(), 11098);

    CBox* choice = palette->FindBox(kPaletteChoice);
    ASSERT_NE(choice, nullptr);
    choice->SetValue(11050);
    palette->BoxChanged(choice);
    ASSERT_NE(palette->ShownBar(), nullptr);
    EXPECT_EQ(palette->ShownBar()->TemplateID(), 11050);
}

TEST_F(ToolbarPalette, OpensOnceAnd670IsDisabledWhileItIsOpen) {
    CMenuBar* state = app_->CommandState();
    ASSERT_NE(state, nullptr);
    gMenuBar = state;
    // Everything is disabled first, so an enabled 670 must come from UpdateMenus. The update works
    // on gMenuBar, which is why that is pointed at the application's state beforehand.
    state->DisableAllItems();
    app_->UpdateMenus();
    EXPECT_TRUE(state->IsItemEnabled(670));
    ASSERT_NE(OpenPalette(), nullptr);
    CToolbarPaletteWindow* window = OpenToolbarPalette();
    gMenuBar = state;
    state->DisableAllItems();
    window->UpdateMenus();
    EXPECT_FALSE(state->IsItemEnabled(670));
    gMenuBar = nullptr;
    app_->DoCommand(670);
    // The same pointer as before: the second 670 neither opens another palette nor replaces the
    // first.
    EXPECT_EQ(OpenToolbarPalette(), window);
}

TEST_F(ToolbarPalette, ClosingPosts673AndClearsTheFlag) {
    ASSERT_NE(OpenPalette(), nullptr);
    CToolbarPaletteWindow* window = OpenToolbarPalette();
    // Read before Close, since the window is gone afterwards. The pointer is just compared with
    // the value that command 673 carries, not followed.
    CResourceFile* from = window->OpenedFrom();
    DrainToTaker();
    window->Close();
    qnui::PumpMessages();
    EXPECT_EQ(OpenToolbarPalette(), nullptr);
    EXPECT_FALSE(app_->customiserOpen);
    const auto posted = DrainToTaker();
    EXPECT_NE(std::find(posted.begin(), posted.end(), std::make_pair(int32_t{673}, reinterpret_cast<intptr_t>(from))),
              posted.end());
}

TEST_F(ToolbarPalette, ShowStatusShowsTheHelpOfACommandOnce) {
    CToolbarPaletteForm* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    const int before = palette->StatusWrites();
    palette->ShowStatus(static_cast<int32_t>(0x8000008Du));
    palette->ShowStatus(static_cast<int32_t>(0x8000008Du));
    EXPECT_EQ(palette->StatusWrites(), before + 1);
    EXPECT_EQ(BoxText(palette, kPaletteStatus), "Help of 641");
    palette->ShowStatus(0);
    EXPECT_EQ(BoxText(palette, kPaletteStatus), "");
}

// ---------------------------------------------------------------------------------------------
// Moving buttons while the palette is open

using BarCustomising = PaletteTest;

TEST_F(BarCustomising, AButtonDraggedFromThePaletteIsCopiedOntoTheBarAtThePoint) {
    CToolbarPaletteForm* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    ToolBarForm* shown = palette->ShownBar();
    ToolBarForm* bar = FrameBar();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(bar, nullptr);
    const std::vector<CBox*> source = ToolBarForm::ChildrenOf(shown->FormRootBox());
    const std::vector<CBox*> before = ToolBarForm::ChildrenOf(bar->FormRootBox());
    ASSERT_GE(source.size(), 3u);
    ASSERT_GE(before.size(), 2u);
    CBox* dragged = source[2];
    const RECT& at = before[1]->AbsoluteRect();
    // Where the drop lands within a button decides the side: 3 pixels in from the left edge means
    // before it. A bar {a, b} with the drop on b becomes {a, copy, b}, which the checks on
    // after[0] to after[2] follow.
    POINT to{at.left + 3, (at.top + at.bottom) / 2};  // the left half of the second button
    bar->LocalToScreen(&to);
    // Makes sure that nothing else, such as the palette's window, lies over the drop point;
    // otherwise the drag would end there and not on the bar.
    ASSERT_EQ(WindowObjectAtPoint(to), bar);
    const POINT from = CentreOnScreen(shown, dragged->AbsoluteRect());
    POINT local{from.x, from.y};
    shown->ScreenToLocal(&local);
    // The pointer script has to be in place before MouseDown, because the drag that the press
    // starts takes its moves from it. The script uses screen points and MouseDown a local one,
    // hence both from and local.
    ScriptDrag(from, to);
    shown->MouseDown(local.x, local.y);
    Settle();
    const std::vector<CBox*> after = ToolBarForm::ChildrenOf(bar->FormRootBox());
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[1]->Cmd(), dragged->Cmd());
    EXPECT_EQ(after[0], before[0]);
    // Pointers are compared here: the buttons already on the bar stay the same objects and just
    // move along. The new one is a different object from the dragged one, so it is matched by
    // command.
    EXPECT_EQ(after[2], before[1]);
    // a copy: the palette's bar keeps its button
    EXPECT_EQ(ToolBarForm::ChildrenOf(shown->FormRootBox()).size(), source.size());
}

TEST_F(BarCustomising, AButtonDraggedOntoThePaletteLeavesItsBar) {
    CToolbarPaletteForm* palette = OpenPalette();
    ASSERT_NE(palette, nullptr);
    ToolBarForm* bar = FrameBar();
    ASSERT_NE(bar, nullptr);
    const std::vector<CBox*> before = ToolBarForm::ChildrenOf(bar->FormRootBox());
    ASSERT_GE(before.size(), 2u);
    RECT status{};
    ASSERT_TRUE(palette->GetBoxBounds(kPaletteStatus, &status));
    const POINT to = CentreOnScreen(palette, status);
    ASSERT_EQ(WindowObjectAtPoint(to), palette);
    const POINT from = CentreOnScreen(bar, before[0]->AbsoluteRect());
    POINT local = from;
    bar->ScreenToLocal(&local);
    // Saved now, because the button leaves the bar during the drag and should not be read
    // afterwards.
    const int32_t removed = before[0]->Cmd();
    DrainToTaker();
    ScriptDrag(from, to);
    bar->MouseDown(local.x, local.y);
    qnui::PumpMessages();
    const std::vector<CBox*> after = ToolBarForm::ChildrenOf(bar->FormRootBox());
    ASSERT_EQ(after.size(), before.size() - 1);
    EXPECT_NE(after[0]->Cmd(), removed);
    // This time the queue goes to the real receivers: target_, which SetUp passed to OpenBar, must
    // get command 664.
    DrainEventQueue();
    EXPECT_NE(std::find(target_.commands.begin(), target_.commands.end(), 664), target_.commands.end());
}

TEST_F(BarCustomising, WithThePaletteClosedAPressClicksTheButtonAndDragsNothing) {
    ToolBarForm* bar = FrameBar();
    ASSERT_NE(bar, nullptr);
    const std::vector<CBox*> before = ToolBarForm::ChildrenOf(bar->FormRootBox());
    ASSERT_FALSE(before.empty());
    const POINT from = CentreOnScreen(bar, before[0]->AbsoluteRect());
    POINT local = from;
    bar->ScreenToLocal(&local);
    DrainToTaker();
    // the bar's window is not the active one here: its buttons are made usable as when it is
    before[0]->SetAttrs(before[0]->Attrs() & ~kBoxDisabled);
    qnui::InjectMouseMove(from.x, from.y);
    // The pointer drifts two pixels to the right before the release. With the palette closed that
    // is still a click, so the button's command is posted, there is no source bar for a drag and
    // the bar keeps its buttons.
    qnui::ScriptPointer({qnui::PointerStep{from.x, from.y, true, false, 3},
                         qnui::PointerStep{from.x + 2, from.y, true, false, 3},
                         qnui::PointerStep{from.x + 2, from.y, false, false, 1}});
    bar->MouseDown(local.x, local.y);
    EXPECT_EQ(BarDragSourceBar(), nullptr);
    EXPECT_EQ(ToolBarForm::ChildrenOf(bar->FormRootBox()).size(), before.size());
    const auto posted = DrainToTaker();
    std::string seen;
    for (const auto& c : posted) seen += std::to_string(c.first) + " ";
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [&](const auto& c) { return c.first == before[0]->Cmd(); }))
        << seen << " wanted " << before[0]->Cmd() << " focus " << (bar->FocusBox() == before[0]);
}

TEST_F(BarCustomising, APlacementStreamThatHoldsNoSingleBoxPlacesNothing) {
    ToolBarForm* bar = FrameBar();
    ASSERT_NE(bar, nullptr);
    const size_t count = ToolBarForm::ChildrenOf(bar->FormRootBox()).size();
    // bytes that are no property list, and a list whose one object is a group of boxes
    CPropListStream group;
    // Writes the bar's root box, which holds its buttons, as the one object of a property list.
    // The list itself is well formed; it is refused because its object is not a single box.
    group.BeginGroup();
    const StatusCode written = bar->FormRootBox()->WriteProperties(&group);
    group.EndGroup();
    ASSERT_EQ(written, 0);
    MemHandle groupBytes = AllocHandle(0);
    ASSERT_EQ(group.CopyToHandle(groupBytes), 0);
    const std::string junk = "\x00\x00\x00\x03\xFF\xFF\xFF\xFF junk";
    MemHandle junkBytes = reztest::HandleOf(junk);
    for (MemHandle bytes : {junkBytes, groupBytes}) EXPECT_FALSE(bar->InsertBoxFromStream(bytes, POINT{5, 5}));
    EXPECT_EQ(ToolBarForm::ChildrenOf(bar->FormRootBox()).size(), count);
    // A refused stream stays with the caller, so the test frees both handles.
    FreeHandle(&groupBytes);
    FreeHandle(&junkBytes);
}

// ---------------------------------------------------------------------------------------------
// Docking

class BarDocking : public CustomisingTest {
protected:
    CFormWind* OpenWindow() {
        auto* window = new CFormWind();
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a function
        // that returns a pointer cannot do.
        EXPECT_EQ(window->Open(153), 0);
        window->OpenBar(nullptr, false, false, 11109, kBarTool, nullptr, 0, 0);
        Settle();
        return window;
    }
    // Drags from the middle of the content to a point of the window and lets go.
    void DockDrag(CFormWind* window, POINT localTarget) {
        RECT area{};
        window->GetLocalClientRect(&area);
        POINT from{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, to = localTarget;
        window->LocalToScreen(&from);
        window->LocalToScreen(&to);
        // The script comes before command 676: with the button down the command drags at once,
        // while with the button up it just arms the window, as the menu test shows.
        ScriptDrag(from, to);
        window->DoCommand(676);
        Settle();
    }
    // One home for the whole test, kept across a restart within it: the second application in the
    // restart test reads what the first one saved.
    qntest::PrivateHome home_;
};

TEST_F(BarDocking, TheBottomStripMovesTheToolBarThereAndTheNextStartOpensItThere) {
    StartApp(true);
    CFormWind* window = OpenWindow();
    CBarForm* bar = window->GetBarForm(kBarTool);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Edge(), kEdgeTop);
    RECT formBefore{}, frameBefore{}, barBefore{};
    window->GetForm()->GetFrame(&formBefore);
    window->GetFrame(&frameBefore);
    bar->GetFrame(&barBefore);
    RECT area{};
    window->GetLocalClientRect(&area);
    DockDrag(window, POINT{(area.left + area.right) / 2, area.bottom - 5});
    ASSERT_EQ(bar->Edge(), kEdgeBottom);
    RECT formAfter{}, frameAfter{}, barAfter{};
    window->GetForm()->GetFrame(&formAfter);
    window->GetFrame(&frameAfter);
    bar->GetFrame(&barAfter);
    EXPECT_EQ(formAfter.bottom - formAfter.top, formBefore.bottom - formBefore.top);  // the panes keep their height
    // With the bar gone from the top, the form starts where the bar used to start, and the bar
    // begins where the form ends.
    EXPECT_EQ(formAfter.top, barBefore.top);
    EXPECT_EQ(barAfter.top, formAfter.bottom);
    // a bottom bar's margin is a pixel less than a top bar's: the window follows the bar's height
    EXPECT_EQ(barAfter.bottom - barAfter.top, barBefore.bottom - barBefore.top - 1);
    EXPECT_EQ(frameAfter.bottom - frameAfter.top, frameBefore.bottom - frameBefore.top - 1);
    EXPECT_EQ(frameAfter.right - frameAfter.left, frameBefore.right - frameBefore.left);
    // The record starts with the form id, low byte first: 0x65 + 0x2B * 256 = 101 + 11008 = 11109.
    // LoadBarState finds the saved entry by that id and fills in the rest.
    uint8_t record[kBarRecordBytes] = {0x65, 0x2B, 0, 0};  // 11109
    ASSERT_TRUE(app_->LoadBarState(record));
    BarSpec saved;
    ASSERT_TRUE(ReadBarRecord(record, &saved));
    EXPECT_EQ(saved.edge, kEdgeBottom);
    EXPECT_EQ(saved.formId, 11109);
    // The window goes before its application, and app_ is set to null after the delete so that it
    // is not deleted a second time.
    window->Dispose();
    delete app_;
    app_ = nullptr;

    StartApp(true);
    window = OpenWindow();
    bar = window->GetBarForm(kBarTool);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Edge(), kEdgeBottom);
    window->GetLocalClientRect(&area);
    bar->GetFrame(&barAfter);
    EXPECT_EQ(barAfter.top, area.bottom);
    window->Dispose();
}

TEST_F(BarDocking, TheSideStripsDropNothing) {
    StartApp(true);
    CFormWind* window = OpenWindow();
    CBarForm* bar = window->GetBarForm(kBarTool);
    ASSERT_NE(bar, nullptr);
    RECT area{};
    window->GetLocalClientRect(&area);
    // Half-way down, the points are close to a side and far from the top and bottom strips, so
    // just the side strips are tried.
    const int middle = (area.top + area.bottom) / 2;
    for (POINT at : {POINT{area.left + 5, middle}, POINT{area.right - 5, middle}}) {
        DockDrag(window, at);
        EXPECT_EQ(bar->Edge(), kEdgeTop);
    }
    uint8_t record[kBarRecordBytes] = {0x65, 0x2B, 0, 0};
    // False means that nothing is stored for 11109: a drag that drops nothing leaves no record
    // either.
    EXPECT_FALSE(app_->LoadBarState(record));
    // the top strip of a bar already at the top changes nothing either
    DockDrag(window, POINT{(area.left + area.right) / 2, area.top + 3});
    EXPECT_EQ(bar->Edge(), kEdgeTop);
    window->Dispose();
}

TEST_F(BarDocking, MoveToolBarFromAMenuWaitsForThePressThatDragsIt) {
    StartApp(true);
    CFormWind* window = OpenWindow();
    CBarForm* bar = window->GetBarForm(kBarTool);
    ASSERT_NE(bar, nullptr);
    window->DoCommand(676);  // the button is up: nothing moves yet
    EXPECT_TRUE(window->DockingArmed());
    SendMessageW(window->GetHWND(), WM_KEYDOWN, 27, 0);  // Escape gives it up
    EXPECT_FALSE(window->DockingArmed());
    window->DoCommand(676);
    ASSERT_TRUE(window->DockingArmed());
    RECT area{};
    window->GetLocalClientRect(&area);
    POINT from{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, to{from.x, area.bottom - 4};
    window->LocalToScreen(&from);
    window->LocalToScreen(&to);
    ScriptDrag(from, to);
    // The message carries position 0, so the drag has to follow the scripted pointer and not the
    // message's own coordinates.
    SendMessageW(window->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_FALSE(window->DockingArmed());
    EXPECT_EQ(bar->Edge(), kEdgeBottom);
    window->Dispose();
}

TEST_F(BarDocking, BarRecordsFromTheSettingsFileAreChecked) {
    BarSpec placement;
    InitBarSpec(&placement, 11109, kBarTool);
    placement.edge = kEdgeBottom;
    uint8_t record[kBarRecordBytes] = {};
    WriteBarRecord(placement, record);
    BarSpec back;
    ASSERT_TRUE(ReadBarRecord(record, &back));
    EXPECT_EQ(back.edge, kEdgeBottom);
    EXPECT_EQ(back.formId, 11109);
    record[8] = 9;  // no such edge
    // Byte 8 holds the edge. An impossible value makes the whole record unusable; the reader does
    // not fall back on some default edge.
    EXPECT_FALSE(ReadBarRecord(record, &back));
}

}  // namespace
