// Groups: traversal, look-up, growth, relayout, hit-testing, tab order and arrow keys.
#include <gtest/gtest.h>

#include <vector>

#include "box_fixture.h"
#include "runtime/objects/prop_list_stream.h"

namespace qnwtest {
namespace {

using BoxGroups = BoxTest;

// Builds small trees of boxes under the fixture pane's root and checks how groups walk, search,
// lay out, order and save them. The traversal tests share the seven-box tree of BuildTree and hand
// Record a Visit, which gathers the ids in visiting order and can stop or prune the walk. Tests
// about geometry or tab order add boxes of their own, with bounds counted from the corner of the
// enclosing group. Boxes left in the tree are not disposed of here; a test disposes by hand only
// of those detached, replaced or refused.
struct Visit {
    std::vector<int16_t> ids;
    int16_t stopAt = -1;
    int16_t skipAt = -1;
};

// The answer steers ForEachChild: 0 goes on, 1 ends the whole walk and 2 keeps out of this box's
// children. The id is stored before the answer is chosen, so a box that stops or skips is still in
// the list.
int Record(CBox* box, void* data) {
    auto* v = static_cast<Visit*>(data);
    v->ids.push_back(box->ID());
    if (box->ID() == v->stopAt) return 1;
    if (box->ID() == v->skipAt) return 2;
    return 0;
}

// root: 1 (group: 11, 12 (group: 121)), 2, 3 (group: 31)
void BuildTree(CGroup* root) {
    auto* g1 = AddBox<CGroup>(root, 1, {0, 0, 100, 100});
    AddBox(g1, 11, {0, 0, 10, 10});
    auto* g12 = AddBox<CGroup>(g1, 12, {0, 20, 50, 50});
    AddBox(g12, 121, {0, 0, 10, 10});
    AddBox(root, 2, {0, 200, 10, 210});
    auto* g3 = AddBox<CGroup>(root, 3, {0, 300, 100, 400});
    AddBox(g3, 31, {0, 0, 10, 10});
}

TEST_F(BoxGroups, OpcodeFiveVisitsDirectChildrenOnly) {
    BuildTree(&pane.root);
    Visit v;
    // The result is the number of boxes visited. Opcode 5 stays with the three direct children,
    // while opcode 1 below goes depth first, each group coming before its own children.
    EXPECT_EQ(pane.root.ForEachChild(-1, 5, &Record, &v), 3);
    EXPECT_EQ(v.ids, (std::vector<int16_t>{1, 2, 3}));
    Visit all;
    EXPECT_EQ(pane.root.ForEachChild(-1, 1, &Record, &all), 7);
    EXPECT_EQ(all.ids, (std::vector<int16_t>{1, 11, 12, 121, 2, 3, 31}));
}

TEST_F(BoxGroups, AnAnswerOfOneStopsEveryLevelAndTwoKeepsOutOfTheChild) {
    BuildTree(&pane.root);
    Visit stop;
    stop.stopAt = 121;
    // Box 121 sits two groups deep, so its answer has to end the loops of groups 12 and 1 as well
    // as the root's, or 2 and 3 would follow. The stopping box is counted, which makes 4.
    EXPECT_EQ(pane.root.ForEachChild(-1, 1, &Record, &stop), 4);
    EXPECT_EQ(stop.ids, (std::vector<int16_t>{1, 11, 12, 121}));
    Visit skip;
    skip.skipAt = 1;
    pane.root.ForEachChild(-1, 1, &Record, &skip);
    EXPECT_EQ(skip.ids, (std::vector<int16_t>{1, 2, 3, 31}));
    Visit count;
    // Without a callback the walk only counts, and the Visit passed along stays untouched. An id
    // as first argument, as in the next call, narrows the count to the boxes that carry it.
    EXPECT_EQ(pane.root.ForEachChild(0x8000, 3, nullptr, &count), 7);
    EXPECT_EQ(pane.root.ForEachChild(2, 3, nullptr, nullptr), 1);
}

TEST_F(BoxGroups, OpcodeSevenSkipsHiddenBoxesAndTheirChildren) {
    BuildTree(&pane.root);
    pane.root.GetBoxByIdAndIndex(2, 0, true)->SetVisible(false);
    pane.root.FindGroupByID(12, true)->SetVisible(false);
    Visit v;
    pane.root.ForEachChild(-1, 7, &Record, &v);
    // Box 121 drops out together with its group 12, though no call here hides it directly.
    EXPECT_EQ(v.ids, (std::vector<int16_t>{1, 11, 3, 31}));
}

TEST_F(BoxGroups, LookUpByIdAndIndex) {
    BuildTree(&pane.root);
    auto* g1 = pane.root.FindGroupByID(1, false);
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(1, -1, true)->ID(), 12);  // the group's last child
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(1, 0, true)->ID(), 11);   // a plain group's first child
    // Index 0x8000 asks for the group itself, where 0 and -1 pick one of its children.
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(1, 0x8000, true), g1);
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(121, 0, true)->ID(), 121);
    // The last argument decides whether nested groups are searched; 121 lies inside 12, so a
    // look-up among direct children misses it.
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(121, 0, false), nullptr);
    EXPECT_EQ(pane.root.FindGroupByID(12, false), nullptr);
    EXPECT_EQ(pane.root.FindGroupByID(12, true)->ID(), 12);
    EXPECT_EQ(pane.root.FindGroupByID(2, true), nullptr);  // a plain box is never a group
    CBox* tabs = CreateBoxByClassId(63);
    tabs->Init(0, 7, {0, 0, 10, 10});
    pane.root.AddChild(tabs, -1, false);
    // The cast is unchecked and relies on class 63 deriving from CGroup.
    AddBox(static_cast<CGroup*>(tabs), 71, {0, 0, 5, 5});
    // Unlike plain group 1 above, this class answers index 0 with itself, even though it has child
    // 71.
    EXPECT_EQ(pane.root.GetBoxByIdAndIndex(7, 0, true), tabs);
}

TEST_F(BoxGroups, AddingGrowsAGroupAndNeverShrinksIt) {
    auto* g = AddBox<CGroup>(&pane.root, 1, {10, 10, 50, 50});
    AddBox(g, 2, {0, 0, 60, 20});
    // The child's right edge of 60 counts from the group's left edge: 10 + 60 = 70. Its bottom, 10
    // + 20 = 30, lies within the old 50, so that side stays.
    EXPECT_EQ(g->Bounds().right, 70);
    EXPECT_EQ(g->Bounds().bottom, 50);
    AddBox(g, 3, {0, 0, 5, 5});
    EXPECT_EQ(g->Bounds().right, 70);
    CBox* first = new CBox();
    first->Init(0, 4, {0, 0, 1, 1});
    EXPECT_TRUE(g->AddChild(first, 0, false));
    EXPECT_EQ(g->GetChild(0), first);
    CBox* stray = new CBox();
    // With three children in the group, index 9 is out of range and the box is refused. It then
    // still belongs to the test, which has to dispose of it.
    EXPECT_FALSE(g->AddChild(stray, 9, false));
    stray->Dispose();
}

TEST_F(BoxGroups, HidingTheOnlyChildShrinksTheGroupToItsCornerExceptInDesign) {
    auto* g = AddBox<CGroup>(&pane.root, 1, {10, 10, 50, 50});
    CBox* only = AddBox(g, 2, {0, 0, 40, 40});
    // Setting the flag directly runs no method of the box, so any change of bounds comes from the
    // Relayout calls below.
    only->attrs_ |= kBoxHidden;
    pane.state = 2;
    g->Relayout(0, 0, 0, 0);
    // Form state 2 is the design case of the test's name: the hidden child does not make the group
    // collapse. In state 0 the right and bottom edges fall back to the left and top, both 10.
    EXPECT_EQ(g->Bounds().right, 50);
    pane.state = 0;
    g->Relayout(0, 0, 0, 0);
    EXPECT_EQ(g->Bounds().left, 10);
    EXPECT_EQ(g->Bounds().right, 10);
    EXPECT_EQ(g->Bounds().bottom, 10);
}

TEST_F(BoxGroups, RelayoutMovesBoxesBehindTheChangeAndRefitsUpwards) {
    auto* g = AddBox<CGroup>(&pane.root, 1, {0, 0, 100, 100});
    CBox* above = AddBox(g, 2, {0, 0, 10, 10});
    CBox* below = AddBox(g, 3, {0, 50, 10, 60});
    // The box at 0 stays and the one at 50 moves down by the last argument, 15, to 65. The group
    // is then fitted to its lowest child, 60 + 15 = 75, and so shrinks from 100.
    g->Relayout(0, 0, 20, 15);
    EXPECT_EQ(above->Bounds().top, 0);
    EXPECT_EQ(below->Bounds().top, 65);
    EXPECT_EQ(g->Bounds().bottom, 75);
}

TEST_F(BoxGroups, DeletingAndDetaching) {
    BuildTree(&pane.root);
    CBox* two = pane.root.GetBoxByIdAndIndex(2, 0, false);
    // This box lives on the stack and was never added, so DeleteChild has to refuse it instead of
    // disposing of it.
    CBox foreign;
    EXPECT_FALSE(pane.root.DeleteChild(&foreign));
    EXPECT_FALSE(pane.root.DetachChild(&foreign));
    // The focus lies inside group 3, not on it. Deleting the group must still make the form drop
    // its focus, or the form would keep a pointer to a deleted box.
    pane.focus = pane.root.GetBoxByIdAndIndex(31, 0, true);
    EXPECT_TRUE(pane.root.DeleteChild(pane.root.FindGroupByID(3, false)));
    EXPECT_EQ(pane.focusDrops, 1);
    EXPECT_TRUE(pane.root.DetachChild(two));
    EXPECT_EQ(two->GetParent(), nullptr);
    EXPECT_EQ(pane.root.CountChildren(), 1);
    two->Dispose();
    const auto lines = LogLines();
    int mentions = 0;
    for (const auto& l : lines) mentions += l.find("index < 0") != std::string::npos;
    // One line comes from each of the two refused calls on the foreign box; the successful ones
    // add none.
    EXPECT_EQ(mentions, 2);
}

TEST_F(BoxGroups, HitTestingPrefersTheLastChildAndDescendsIntoGroups) {
    auto* g = AddBox<CGroup>(&pane.root, 1, {10, 10, 60, 60});
    CBox* inner = AddBox(g, 11, {5, 5, 15, 15});
    CBox* overlap = AddBox(&pane.root, 2, {0, 0, 12, 12});
    // The point lies in both boxes, and the one added last wins. It sits exactly on the right and
    // bottom edges of box 2, so these edges count as inside.
    EXPECT_EQ(pane.root.FindBoxAt(12, 12, nullptr, nullptr, 0), overlap);
    // Box 11 covers 15 to 25 in root coordinates, the group's corner at 10 plus its own 5 to 15.
    EXPECT_EQ(pane.root.FindBoxAt(20, 20, nullptr, nullptr, 0), inner);
    EXPECT_EQ(pane.root.FindBoxAt(40, 40, nullptr, nullptr, 0), g);
    EXPECT_EQ(pane.root.FindBoxAt(500, 500, nullptr, nullptr, 0), &pane.root);
}

TEST_F(BoxGroups, TabbingFromTheHighestPositionWrapsToTheLowest) {
    CBox* a = AddBox(&pane.root, 1, {0, 0, 10, 10});
    CBox* b = AddBox(&pane.root, 2, {0, 20, 10, 30});
    auto* g = AddBox<CGroup>(&pane.root, 3, {0, 40, 50, 50});
    CBox* c = AddBox(g, 4, {0, 0, 10, 10});
    CBox* hidden = AddBox(&pane.root, 5, {0, 60, 10, 70});
    a->SetTabPos(2);
    b->SetTabPos(9);
    c->SetTabPos(5);
    hidden->SetTabPos(7);
    hidden->SetVisible(false);
    // Starts as true so that the first search has to write false itself.
    bool wrapped = true;
    // The order runs by tab position across groups: a 2, c 5, b 9. The hidden box at 7 is passed
    // over, which is why b follows c.
    EXPECT_EQ(pane.root.FindNextFocusBox(a, false, &wrapped, 9), c);
    EXPECT_FALSE(wrapped);
    EXPECT_EQ(pane.root.FindNextFocusBox(c, false, &wrapped, 9), b);
    EXPECT_EQ(pane.root.FindNextFocusBox(b, false, &wrapped, 9), a);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(pane.root.FindNextFocusBox(a, true, &wrapped, 9), b);
    EXPECT_TRUE(wrapped);
    g->SetDisabled(true);
    // Disabling the group takes its child c out of the order, though c itself is not disabled.
    EXPECT_EQ(pane.root.FindNextFocusBox(a, false, &wrapped, 9), b);
    // With no box to start from the search gives the lowest position, and that does not count as
    // wrapping.
    EXPECT_EQ(pane.root.FindNextFocusBox(nullptr, false, &wrapped, 9), a);
    EXPECT_FALSE(wrapped);
}

TEST_F(BoxGroups, ArrowKeysFindTheNearestBoxInTheirDirection) {
    CBox* centre = AddBox(&pane.root, 1, {100, 100, 110, 110});
    CBox* right = AddBox(&pane.root, 2, {150, 100, 160, 110});
    CBox* rightFar = AddBox(&pane.root, 3, {130, 140, 140, 150});
    CBox* up = AddBox(&pane.root, 4, {100, 40, 110, 50});
    AddBox(&pane.root, 5, {20, 100, 30, 110})->SetDisabled(true);
    bool wrapped = false;
    EXPECT_EQ(pane.root.FindNextFocusBox(centre, false, &wrapped, 39), right);  // 50 beats 30 + 4 x 40
    EXPECT_EQ(pane.root.FindNextFocusBox(centre, false, &wrapped, 38), up);
    EXPECT_EQ(pane.root.FindNextFocusBox(centre, false, &wrapped, 40), rightFar);
    // The only box to the left is disabled, and an arrow key does not wrap round to the other side
    // as tabbing does.
    EXPECT_EQ(pane.root.FindNextFocusBox(centre, false, &wrapped, 37), nullptr);
}

TEST_F(BoxGroups, SuggestedTabPositionsFollowTheGeometry) {
    CBox* a = AddBox(&pane.root, 1, {0, 0, 10, 10});
    CBox* b = AddBox(&pane.root, 2, {0, 100, 10, 110});
    a->SetTabPos(3);
    b->SetTabPos(8);
    CBox* middle = AddBox(&pane.root, 3, {50, 50, 60, 60});
    int32_t count = 0;
    // By its top, middle falls between a at 3 and b at 8, so it gets the position after a, 3 + 1 =
    // 4.
    EXPECT_EQ(pane.root.SuggestTabPos(middle, &count), 4);
    EXPECT_EQ(count, 3);
    CBox* first = AddBox(&pane.root, 4, {50, 2, 60, 5});  // within 5 pixels of a's top: by left
    EXPECT_EQ(pane.root.SuggestTabPos(first, &count), 4);
    CBox* top = AddBox(&pane.root, 5, {0, -20, 5, -10});
    middle->SetTabPos(0);
    first->SetTabPos(0);
    // Nothing lies above this box, so it is offered the position a holds now, 3.
    EXPECT_EQ(pane.root.SuggestTabPos(top, &count), 3);
}

TEST_F(BoxGroups, CollectingFiltersAndSortsTheTraversal) {
    BuildTree(&pane.root);
    auto byIdDescending = [](CBox* a, CBox* b) { return a->ID() > b->ID(); };
    auto plain = [](CBox* box, void*) { return !box->IsGroup(); };
    std::vector<int16_t> ids;
    for (CBox* b : pane.root.CollectChildren(1, plain, byIdDescending)) ids.push_back(b->ID());
    // The filter drops groups 1, 12 and 3 but not the boxes inside them, and the comparison then
    // puts the rest in descending order.
    EXPECT_EQ(ids, (std::vector<int16_t>{121, 31, 11, 2}));
    EXPECT_EQ(pane.root.CollectChildren(5, nullptr, nullptr).size(), 3u);
}

TEST_F(BoxGroups, ASavedTreeWritesItsChildrenInGroupsAndFormVersionThree) {
    BuildTree(&pane.root);
    // Set to 2 so that the 3 expected below can only come from writing.
    pane.root.formVersion_ = 2;
    CPropListStream stream;
    stream.Reset();
    ASSERT_EQ(pane.root.WriteProperties(&stream), 0);
    EXPECT_EQ(pane.root.FormVersion(), 3);
    CPaneBox copy;
    copy.Init(0, 0, {0, 0, 0, 0});
    ASSERT_EQ(stream.ReadObject(&copy), 0);
    EXPECT_EQ(copy.FormVersion(), 3);
    Visit v;
    copy.ForEachChild(-1, 1, &Record, &v);
    // The copy began without children, so the nesting and order come from the stream alone.
    EXPECT_EQ(v.ids, (std::vector<int16_t>{1, 11, 12, 121, 2, 3, 31}));
}

TEST_F(BoxGroups, APaneBoxPassesGrowthToItsChildrenAndKeepsItsOwnBounds) {
    pane.root.SetBounds({0, 0, 200, 100});
    CBox* mover = AddBox(&pane.root, 1, {10, 10, 20, 20});
    mover->SetAttrs2(kBoxMoveRight);
    CBox* stretcher = AddBox(&pane.root, 2, {10, 30, 50, 40});
    stretcher->SetAttrs2(kBoxFollowRight);
    auto* group = AddBox<CGroup>(&pane.root, 3, {0, 50, 100, 90});
    group->SetAttrs2(kBoxFollowRight);
    CBox* inGroup = AddBox(group, 4, {0, 0, 30, 10});
    inGroup->SetAttrs2(kBoxFollowRight | kBoxFollowBottom);
    EXPECT_TRUE(pane.root.ResizeBy(40, 0));
    // The growth of 40 moves both edges of box 1, only the right edge of box 2, and reaches box 4
    // through group 3: 30 + 40 = 70. Its bottom follows a vertical change of 0 and stays at 10.
    EXPECT_EQ(mover->Bounds().left, 50);
    EXPECT_EQ(mover->Bounds().right, 60);
    EXPECT_EQ(stretcher->Bounds().left, 10);
    EXPECT_EQ(stretcher->Bounds().right, 90);
    EXPECT_EQ(group->Bounds().right, 140);
    EXPECT_EQ(inGroup->Bounds().right, 70);
    EXPECT_EQ(inGroup->Bounds().bottom, 10);
    EXPECT_EQ(pane.root.Bounds().right, 200);
}

TEST_F(BoxGroups, ChildrenFoundByCommandAndAddressedByIndex) {
    BuildTree(&pane.root);
    CBox* deep = pane.root.GetBoxByIdAndIndex(121, 0, true);
    deep->cmd_ = 57;
    EXPECT_EQ(pane.root.FindChildByCmd(57, true), deep);
    EXPECT_EQ(pane.root.FindChildByCmd(57, false), nullptr);
    int16_t id = 0;
    int32_t index = 9;
    EXPECT_TRUE(GetBoxAddress(deep, &id, &index));
    EXPECT_EQ(id, 121);
    EXPECT_EQ(index, 0);
    // The root has no address: the call fails and sets the id to -1 instead of leaving the earlier
    // 121.
    EXPECT_FALSE(GetBoxAddress(&pane.root, &id, &index));
    EXPECT_EQ(id, -1);
    CGroup* g1 = pane.root.FindGroupByID(1, false);
    CBox* replacement = new CBox();
    replacement->Init(0, 99, {0, 0, 1, 1});
    CBox* old = g1->GetChild(0);
    old->SetTabPos(6);
    EXPECT_TRUE(g1->ReplaceChild(old, replacement));
    // The newcomer takes over the tab position of the box it replaces, which leaves the tree and
    // is the test's to dispose of.
    EXPECT_EQ(replacement->TabPos(), 6);
    EXPECT_EQ(old->GetParent(), nullptr);
    old->Dispose();
    EXPECT_EQ(g1->GetAdjacentChild(replacement, false)->ID(), 12);
    EXPECT_EQ(g1->GetAdjacentChild(replacement, true), nullptr);
}

}  // namespace
}  // namespace qnwtest
