// The icon chooser and the list editor: which ids the chooser lists and accepts, its size, a
// choice and a cancel going back to the icon field, a press dragged in from the field, and the
// list editor's keys, scroll bar and unexpected data lengths.
#include <algorithm>
#include <string>
#include <vector>

#include "customising_fixture.h"
#include "fields/res_field.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/icon_chooser.h"
#include "graphics/list_editor.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "windows/form.h"

using namespace qncust;

namespace {

// The chooser gathers ids from resources of both types, so the tests supply some of each.
constexpr FourCC kPngIcon = MakeFourCC('P', 'N', 'G', 'i');
constexpr FourCC kColourIcon = MakeFourCC('c', 'i', 'c', 'n');

// Opens the chooser as a form opens any editor, on an icon field added to a program form. SetUp
// supplies a fixed set of icon ids and sets the field to 1054, which most tests take as the
// selection to start from. OpenChooser gives the list, and the tests then look at its items or at
// the field's value.
class IconChooser : public CustomisingTest {
protected:
    void SetUp() override {
        CustomisingTest::SetUp();
        // One picture serves for every test icon, since only types and ids matter here.
        const std::string png = ModuleBytes(kPngIcon, 15001);
        ASSERT_FALSE(png.empty());
        std::vector<TestResource> resources;
        // The ids are out of order and 1054 also comes as a colour icon, so the list has to sort
        // them and drop the duplicate.
        for (int32_t id : {8, 240, 241, 1054, 2011, 2012, 7500, 12345, 22000, 150})
            resources.push_back({kPngIcon, id, png});
        for (int32_t id : {1054, 13000, 20439, 3}) resources.push_back({kColourIcon, id, png});
        for (int32_t id : ExtraIds()) resources.push_back({kPngIcon, id, png});
        UseResources(resources);
        StartApp();
        window_ = new CFormWind();
        // The form is opened while the module's resources are still linked, because its template
        // is one of the program's own.
        ASSERT_EQ(window_->Open(153), 0);
        Settle();
        field_ = new CIconField();
        field_->Init(kBoxEditable, 900, RECT{4, 4, 44, 44});
        window_->GetForm()->AddBox(0, -1, field_);
        field_->SetValue(1054);
        // Only the test's icons are listed: the program's own are out of the chain while it fills.
        SetResourceLink(kLinkModule, nullptr);
    }
    // More icons than the grid shows at once, for the tests that scroll it.
    virtual std::vector<int32_t> ExtraIds() const { return {}; }
    // Modifiers are shared by the whole run, so they are released first; otherwise a test that
    // ended with Control or Shift down would change the next one's list.
    void TearDown() override {
        qnui::SetInjectedModifiers(false, false, false);
        if (window_ && ResolveHandlerRef(MakeHandlerRef(window_))) window_->Dispose();
        CustomisingTest::TearDown();
    }
    // The chooser opened by the field's form as its editor.
    CIconChooserList* OpenChooser() {
        // The focus box decides which field the form opens an editor for, so it is set before
        // OpenEditor. The result is null when no editor opened or when it is not an icon chooser,
        // which is why callers check it.
        CForm* form = window_->GetForm();
        form->SetFocusBox(field_, 0);
        form->OpenEditor();
        return dynamic_cast<CIconChooserList*>(form->Editor());
    }
    // Each item's data is the icon's id; reading it in index order also shows the list's order.
    static std::vector<int32_t> Ids(CListPane* list) {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < list->GetCount(); ++i) ids.push_back(static_cast<int32_t>(list->GetItemData(i)));
        return ids;
    }
    int32_t FieldValue() {
        int32_t v = 0;
        field_->GetValue(&v);
        return v;
    }
    // In the list's client coordinates. These fit mouse messages sent straight to the list; a
    // scripted pointer needs them converted to the screen first.
    static POINT ItemCentre(CListPane* list, int32_t index) {
        RECT r{};
        list->GetItemRect(index, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    CFormWind* window_ = nullptr;
    CIconField* field_ = nullptr;
};

// The rule is asked without opening a chooser. With Control down the ids refused before are
// accepted, even a negative one, but 12345 stays refused.
TEST_F(IconChooser, AcceptsTheIdsOfItsRule) {
    CIconChooser chooser;
    const struct {
        int32_t id;
        bool accepted;
    } cases[] = {{12345, false}, {22000, true}, {1054, true}, {7500, true}, {8, true},
                 {2011, true},   {241, false},  {2012, false}, {-5, false}, {32767, true}};
    for (const auto& c : cases) EXPECT_EQ(chooser.AcceptIconId(c.id), c.accepted) << c.id;
    qnui::SetInjectedModifiers(false, true, false);
    EXPECT_TRUE(chooser.AcceptIconId(241));
    EXPECT_TRUE(chooser.AcceptIconId(-5));
    EXPECT_FALSE(chooser.AcceptIconId(12345));
}

TEST_F(IconChooser, ListsEachIconOnceAscendingAtItsSize) {
    CIconChooserList* list = OpenChooser();
    ASSERT_NE(list, nullptr);
    // Fourteen resources give nine items: 1054 counts once, and 3, 241, 2012 and 12345 are
    // refused.
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{8, 150, 240, 1054, 2011, 7500, 13000, 20439, 22000}));
    // the field's value is selected
    EXPECT_EQ(static_cast<int32_t>(list->GetItemData(list->CurrentIndex())), 1054);
    RECT client{};
    ASSERT_NE(list->Holder()->Popup(), nullptr);
    GetClientRect(list->Holder()->Popup()->GetHWND(), &client);
    EXPECT_EQ(client.right - client.left, CIconChooser::kDefaultWidth);
    // The horizontal scroll bar is added to the default height, so it takes no room from the
    // icons.
    EXPECT_EQ(client.bottom - client.top, GetHScrollHeight() + CIconChooser::kDefaultHeight);
    window_->GetForm()->DestroyEditor();

    // The modifiers are set before the chooser opens, because the list is filled then. Twelve ids
    // remain: the fourteen without the second 1054 and without 12345.
    qnui::SetInjectedModifiers(false, true, false);  // Control: every id but 12345
    list = OpenChooser();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 8, 150, 240, 241, 1054, 2011, 2012, 7500, 13000, 20439, 22000}));
}

// Of the listed ids only 150 lies between 100 and 199. Shift sets the field's ranges aside and
// brings back the nine of the plain list.
TEST_F(IconChooser, AFieldWithRangesLimitsItUnlessShiftIsDown) {
    ASSERT_TRUE(field_->AddIdRange(100, 199));
    CIconChooserList* list = OpenChooser();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{150}));
    window_->GetForm()->DestroyEditor();
    qnui::SetInjectedModifiers(true, false, false);
    list = OpenChooser();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Ids(list).size(), 9u);
}

TEST_F(IconChooser, ReleaseInsideChoosesAndOutsideCancels) {
    CIconChooserList* list = OpenChooser();
    ASSERT_NE(list, nullptr);
    // The centre of the first item, id 8. The second half uses the same point, since the new list
    // has the same layout.
    const POINT inside = ItemCentre(list, 0);
    SendMessageW(list->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    // The release is 20 pixels above the client area, so the press on the item counts for nothing.
    SendMessageW(list->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(inside.x, -20));
    Settle();
    EXPECT_EQ(window_->GetForm()->Editor(), nullptr);  // 255 ended the edit
    EXPECT_EQ(FieldValue(), 1054);

    // The cancel ended the first editor and its list with it, so a new one is opened.
    list = OpenChooser();
    ASSERT_NE(list, nullptr);
    SendMessageW(list->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    SendMessageW(list->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
    Settle();
    EXPECT_EQ(window_->GetForm()->Editor(), nullptr);
    EXPECT_EQ(FieldValue(), 8);  // 251: the field took the chosen id
}

// At 10 ms a read, 6 reads inside the item make about 60 ms and 40 make about 400, one on each
// side of the limit of 275.
TEST_F(IconChooser, APressDraggedInFromTheFieldSelectsOnlyAfter275Ms) {
    const struct {
        int pollsInside;
        bool selects;
    } cases[] = {{6, false}, {40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollsInside);
        CIconChooserList* list = OpenChooser();
        ASSERT_NE(list, nullptr);
        // The second item, id 150, which differs from the selected 1054, so a selection made by
        // the drag can be told from none.
        POINT target = ItemCentre(list, 1);
        list->LocalToScreen(&target);
        // 10 ms of the fake clock pass with every read of the pointer
        qnui::ScriptPointer({qnui::PointerStep{target.x, target.y, true, false, c.pollsInside},
                             qnui::PointerStep{target.x, target.y, false, false, 1}});
        // An empty rectangle contains no point, so the pointer counts as outside it from the first
        // read.
        list->Holder()->TrackIntoRect(RECT{0, 0, 0, 0});
        EXPECT_EQ(list->Holder()->ButtonWentDown(), c.selects);
        EXPECT_EQ(static_cast<int32_t>(list->GetItemData(list->CurrentIndex())), c.selects ? 150 : 1054);
        window_->GetForm()->DestroyEditor();
        Settle();
    }
}

TEST_F(IconChooser, TheFieldOpensTheChooserThroughItsHookOnly) {
    // With empty hooks the field has no way to make an editor. The hooks are installed again
    // within the test, which also leaves them in place for whatever runs next.
    SetIconChooserHooks(IconChooserHooks{});
    EXPECT_EQ(field_->CreateEditor(), nullptr);
    InstallIconChooserHooks();
    CInputPane* editor = field_->CreateEditor();
    ASSERT_NE(editor, nullptr);
    // No form opened this editor, so the test has to dispose of it itself.
    editor->Dispose();
}

// ---------------------------------------------------------------------------------------------
// The list editor

class ListEditor : public IconChooser {
protected:
    // Two hundred ids above the highest regular one make the grid scroll. SetUp asks for them
    // after construction, so this override is the one called.
    std::vector<int32_t> ExtraIds() const override {
        std::vector<int32_t> ids;
        for (int32_t id = 22001; id <= 22200; ++id) ids.push_back(id);
        return ids;
    }
};

TEST_F(ListEditor, SetDataOfAnUnexpectedLengthIsLoggedAndStillSelects) {
    CPopupListHolder* holder = new CPopupListHolder();
    CForm* form = window_->GetForm();
    ASSERT_EQ(holder->OpenList(31000, CListPane::kBorder | CListPane::kOwnerDrawn, 2, 2, 100, 100, form, form, nullptr, 100, 16), 0);
    CListEditor* list = holder->List();
    ASSERT_NE(list, nullptr);
    // Three items with the data 100, 101 and 102, so the item for a value v has the index v - 100.
    list->EnsureItemCount(3);
    for (int32_t i = 0; i < 3; ++i) list->SetItemData(i, 100 + i);
    // The value 101 in three bytes, lowest first. SetData expects four, so it logs the length, but
    // still finds item 1.
    const uint8_t three[3] = {101, 0, 0};
    EXPECT_EQ(list->SetData(three, 3), 3);
    EXPECT_EQ(list->CurrentIndex(), 1);
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("CListEditor::SetData unexpected data length 3") != std::string::npos;
    }));
    const int32_t four = 102;
    list->SetData(&four, 4);
    EXPECT_EQ(list->CurrentIndex(), 2);
    // Selecting through SetData is not an edit by the user, so the list must not report a change.
    EXPECT_FALSE(list->ValueChanged());
    list->Dispose();  // takes the holder along
}

// An arrow key chooses at once, without Return: the field has its new value after one key press.
// The list opened next starts at 2011, so Up leads back to 1054.
TEST_F(ListEditor, UpAndDownChooseAndTabGivesTheFocusBack) {
    CIconChooserList* list = OpenChooser();
    ASSERT_NE(list, nullptr);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
    Settle();
    EXPECT_EQ(FieldValue(), 2011);  // the item after 1054
    list = OpenChooser();
    ASSERT_NE(list, nullptr);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_UP, 0);
    Settle();
    EXPECT_EQ(FieldValue(), 1054);

    list = OpenChooser();
    ASSERT_NE(list, nullptr);
    // The list takes the keyboard first; otherwise finding it in the form after Tab would prove
    // nothing.
    list->Focus();
    SendMessageW(list->GetHWND(), WM_KEYDOWN, 9, 0);
    Settle();
    EXPECT_EQ(GetFocus(), window_->GetForm()->GetHWND());
    EXPECT_EQ(FieldValue(), 1054);
}

TEST_F(ListEditor, APressOnTheScrollBarDoesNotChoose) {
    CIconChooserList* list = OpenChooser();
    ASSERT_NE(list, nullptr);
    // The window rectangle includes the scroll bar, the client rectangle does not. The difference
    // between the two gives a point on the bar.
    RECT window{};
    GetWindowRect(list->GetHWND(), &window);
    // the horizontal scroll bar of the grid, at the list's bottom edge
    const POINT bar{(window.left + window.right) / 2, window.bottom - GetHScrollHeight() / 2 - 1};
    RECT client{};
    GetClientRect(list->GetHWND(), &client);
    POINT corner{client.right, client.bottom};
    ClientToScreen(list->GetHWND(), &corner);
    // If the point lay in the client area, the press would hit an icon and the test would be about
    // something else.
    ASSERT_LT(corner.y, bar.y) << "the scroll bar lies outside the client area " << window.top << " "
                               << window.bottom << " " << client.bottom << " " << GetHScrollHeight();
    // Given as screen input and not sent to the list as a message, so the window system itself
    // finds that the press belongs to the scroll bar.
    qnui::InjectMouseButton(0, true, bar.x, bar.y);
    qnui::InjectMouseButton(0, false, bar.x, bar.y);
    qnui::PumpMessages();
    EXPECT_FALSE(list->Holder()->Chosen());
    EXPECT_EQ(FieldValue(), 1054);
}

}  // namespace
