// CForm: building from a template, tab numbering, lookups and setters by id, hiding and deleting
// boxes, the nearest built base of classes not built yet, and the text export.
#include "form_fixture.h"
#include "windows/field.h"
#include "windows/wind.h"

using namespace qnwtest;

namespace {

class StringSink : public CTextExportSink {
public:
    void Write(const char* text, size_t length) override { data.append(text, length); }
    std::string data;
};

// Groups by their id, other boxes by (id, 0).
int16_t TabOf(CForm* form, int16_t id) {
    CBox* box = form->FindGroupByID(id);
    if (!box) box = form->FindBox(id);
    return box ? box->TabPos() : -99;
}

}  // namespace

TEST_F(FormTest, TemplateWithoutTabPosIsNumberedInTreeOrderAndListChildrenGetZero) {
    EventForm* form = OpenWindow(9003);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->TemplateID(), 9003);
    EXPECT_EQ(form->IsBuilt(), 1);
    // tree order: 1001, group 20 (skipped), 1002, 1003, fixed list 30 (numbered), its child, box
    // array 40 (a group: skipped), its child, 1006
    EXPECT_EQ(TabOf(form, 1001), 1);
    EXPECT_EQ(TabOf(form, 20), 0);
    EXPECT_EQ(TabOf(form, 1002), 2);
    EXPECT_EQ(TabOf(form, 1003), 3);
    EXPECT_EQ(TabOf(form, 30), 4);
    EXPECT_EQ(TabOf(form, 1004), 0);
    EXPECT_EQ(TabOf(form, 1005), 0);
    EXPECT_EQ(TabOf(form, 1006), 7);
}

TEST_F(FormTest, OneTabPosInTheTemplateKeepsEveryTemplateValue) {
    EventForm* form = OpenWindow(9004);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(TabOf(form, 1001), 7);
    EXPECT_EQ(TabOf(form, 1002), 0);
    EXPECT_EQ(TabOf(form, 1003), 3);
}

TEST_F(FormTest, ValuesByIdOfMissingOrValuelessBoxesAreTheNoValueMark) {
    EventForm* form = OpenWindow(9003);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(form->GetValueByID(4242)), 0x80000000u);
    EXPECT_EQ(static_cast<uint32_t>(form->GetValueByID(1001)), 0x80000000u);  // data, not a value
    EXPECT_EQ(static_cast<uint32_t>(form->GetValueByID(20)), 0x80000000u);    // a group
    EXPECT_EQ(form->SetValueByID(4242, 3), 0);
    RECT r{1, 2, 3, 4};
    EXPECT_EQ(form->GetBoxBounds(4242, &r), 0);
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
    EXPECT_EQ(form->DeleteBoxByID(4242, 0), -1);
    EXPECT_EQ(form->AddDuplicateRow(20, -1), -1);  // not a duplication list
    EXPECT_EQ(form->RemoveDuplicateRow(4242, 0), -1);
    // an index past the end of a group reads nothing
    EXPECT_EQ(form->FindBoxByID(1002, 99, true), nullptr);
}

TEST_F(FormTest, TextsByIdGoThroughTheFieldData) {
    EventForm* form = OpenWindow(9003);
    ASSERT_NE(form, nullptr);
    unsigned char text[256];
    ASSERT_EQ(form->GetBoxPString(1001, text), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "First");
    const unsigned char now[] = "\x03New";
    EXPECT_EQ(form->SetBoxPString(1002, now), 1);
    ASSERT_EQ(form->GetBoxPString(1002, text), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "New");
    EXPECT_EQ(form->GetBoxPString(4242, text), 0);
    EXPECT_EQ(text[0], 0);
}

// Hiding the focused box, or a group around it, leaves the form with no focused box and no open
// editor (the focus neither jumps to another box nor opens that box's editor); the box has the
// focus back when it is shown again, unless another box took the focus in between.
TEST_F(FormTest, AHiddenFocusedBoxLeavesNoFocusAndHasItBackWhenShown) {
    enum Between { kNothing, kFocusElsewhere, kDeleteIt, kHideItsGroupToo, kDisableItsGroup };
    const struct {
        const char* name;
        int16_t hidden;  // the box or group hidden (1002 holds the focus; 20 is its group)
        Between between;
        int16_t shown;  // the box or group shown again after
        int16_t focusAfterHide;  // 0: none
        int16_t focusAfterShow;
    } cases[] = {
        {"the box itself", 1002, kNothing, 1002, 0, 1002},
        {"its group", 20, kNothing, 20, 0, 1002},
        {"another box took the focus", 1002, kFocusElsewhere, 1002, 1003, 1003},
        {"the box was deleted", 1002, kDeleteIt, 20, 0, 0},
        {"its group still hidden", 1002, kHideItsGroupToo, 1002, 0, 0},
        {"its group disabled", 1002, kDisableItsGroup, 1002, 0, 0},
        {"a box without the focus", 1003, kNothing, 1003, 1002, 1002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventForm* form = OpenWindow(9003);
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->FocusBox(), nullptr);
        ASSERT_EQ(form->FocusBox()->ID(), 1002);
        form->SetBoxVisibleByID(c.hidden, false);
        if (c.between == kFocusElsewhere) form->SetFocusBox(form->FindBox(1003), 0);
        if (c.between == kDeleteIt) form->DeleteBoxByID(1002, 0);
        if (c.between == kHideItsGroupToo) form->SetBoxVisibleByID(20, false);
        if (c.between == kDisableItsGroup) form->FindGroupByID(20)->SetDisabled(true);
        EXPECT_EQ(form->FocusBox() ? form->FocusBox()->ID() : 0, c.focusAfterHide);
        if (c.focusAfterHide == 0) {
            EXPECT_EQ(form->Editor(), nullptr);
        }
        form->SetBoxVisibleByID(c.shown, true);
        EXPECT_EQ(form->FocusBox() ? form->FocusBox()->ID() : 0, c.focusAfterShow);
        window->Dispose();
        window = nullptr;
        qnui::PumpMessages();
    }
}

TEST_F(FormTest, DeletingABoxInsideADuplicationGroupDeletesTheGroup) {
    EventForm* form = OpenWindow(9005);
    ASSERT_NE(form, nullptr);
    CGroup* list = form->FindGroupByID(50);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->CountChildren(), 1);
    EXPECT_EQ(form->DeleteBoxByID(1010, 0), 0);
    EXPECT_EQ(list->CountChildren(), 0);
    EXPECT_EQ(form->FindBox(60), nullptr);
    EXPECT_EQ(form->FindBox(1010), nullptr);
}

TEST_F(FormTest, DeletingTheFocusedBoxMovesTheFocusOn) {
    EventForm* form = OpenWindow(9003);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FocusBox()->ID(), 1002);
    EXPECT_EQ(form->DeleteBoxByID(1002, 0), 0);
    ASSERT_NE(form->FocusBox(), nullptr);
    EXPECT_EQ(form->FocusBox()->ID(), 1003);
    EXPECT_EQ(form->PreviousFocusBox(), nullptr);
}

TEST_F(FormTest, AStringFieldFromATemplateKeepsItsTextAsItsNearestBuiltBase) {
    EventForm* form = OpenWindow(9005);
    ASSERT_NE(form, nullptr);
    CBox* box = form->FindBox(1001);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClassId(), 17);
    EXPECT_TRUE(box->IsClass(17));
    EXPECT_TRUE(box->IsClass(15));
    EXPECT_TRUE(box->IsClass(14));
    EXPECT_NE(dynamic_cast<CVariableDataField*>(box), nullptr);
    unsigned char text[256];
    ASSERT_EQ(form->GetBoxPString(1001, text), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Hello");
    CBox* plain = form->FindBox(1002);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetClassId(), 14);
    EXPECT_NE(dynamic_cast<CField*>(plain), nullptr);
    EXPECT_EQ(dynamic_cast<CVariableDataField*>(plain), nullptr);
    StringSink sink;
    form->PrintContents(&sink);
    EXPECT_NE(sink.data.find("Hello"), std::string::npos);
    EXPECT_NE(sink.data.find("Row"), std::string::npos);
    EXPECT_LT(sink.data.find("Hello"), sink.data.find("After"));
}

TEST_F(FormTest, ExportWritesBoxesInReadingOrderOneLinePerRow) {
    EventForm* form = OpenWindow(9003);
    ASSERT_NE(form, nullptr);
    StringSink sink;
    form->PrintContents(&sink);
    EXPECT_EQ(sink.data, "First\r\nThird\r\nLast\r\n");
    form->HideBoxByID(1003);
    sink.data.clear();
    form->PrintContents(&sink);
    EXPECT_EQ(sink.data, "First\r\nLast\r\n");
}

TEST_F(FormTest, MissingTemplateBuildsNothingAndGivesMinusOne) {
    StartApp();
    auto* parent = new CWind();
    RECT r{10, 10, 300, 200};
    ASSERT_EQ(parent->Create(0x0020 | 0x0100 | 0x0040, &r, nullptr, 3001, -1, nullptr, nullptr), 0);
    auto* form = new CForm();
    RECT content{0, 0, 200, 100};
    EXPECT_EQ(form->CreateFromTemplate(1001, 0x7000, &content, parent, parent, kFormTemplateType, 8999, "", 0), -1);
    EXPECT_EQ(form->FormRootBox(), nullptr);
    EXPECT_EQ(form->FindBox(1), nullptr);
    EXPECT_EQ(static_cast<uint32_t>(form->GetValueByID(1)), 0x80000000u);
    form->Dispose();
    parent->Dispose();
}

TEST_F(FormTest, ADamagedTemplateLeavesAnEmptyUsableFormAndItsStatus) {
    StartApp();
    auto* parent = new CWind();
    RECT r{10, 10, 300, 200};
    ASSERT_EQ(parent->Create(0x0020 | 0x0100 | 0x0040, &r, nullptr, 3001, -1, nullptr, nullptr), 0);
    auto* form = new CForm();
    // four bytes of nothing: neither template kind
    MemHandle bad = 0;
    const uint8_t junk[] = {0xde, 0xad, 0xbe, 0xef, 0, 1, 2};
    ASSERT_EQ(HandleFromBytes(junk, &bad, sizeof junk), 0);
    RECT content{0, 0, 200, 100};
    EXPECT_NE(form->BuildFromTemplate(1001, 0x7000, &content, parent, parent, bad, 9999), 0);
    FreeHandle(&bad);
    ASSERT_NE(form->FormRootBox(), nullptr);
    EXPECT_EQ(form->FormRootBox()->CountChildren(), 0);
    EXPECT_EQ(form->ChooseInitialFocus(true, nullptr), 0);
    form->DoKey(0, 9);
    form->MouseDown(5, 5);
    form->Dispose();
    parent->Dispose();
}

TEST_F(FormTest, PrintPageEndsAboveTheFirstBoxThatWouldBeCut) {
    EventForm* form = OpenWindow(9003);
    ASSERT_NE(form, nullptr);
    int last = 0;
    // group 20 (40-120) and 1003 (80-104) start on the page and end below it: the page ends above
    // the higher of them
    EXPECT_EQ(form->PrintPage(RECT{0, 0, 400, 100}, 1, 1, 1, false, &last), 39);
    EXPECT_EQ(last, 0);
    // the next page holds everything down to 1006's bottom, the lowest of all: the last page
    EXPECT_EQ(form->PrintPage(RECT{0, 39, 400, 339}, 2, 1, 2, false, &last), 234);
    EXPECT_EQ(last, -1);
    // a box taller than the page cuts it at the page's bottom
    last = 0;
    EXPECT_EQ(form->PrintPage(RECT{0, 38, 400, 48}, 1, 1, 1, false, &last), 48);
    // a shorter box starting on the page cuts higher than the tall one
    EXPECT_EQ(form->PrintPage(RECT{0, 35, 400, 60}, 1, 1, 1, false, &last), 49);
    EXPECT_EQ(last, 0);
}

namespace {

// A concatenation box that counts how often it was told to rebuild.
class CountingConcatenation : public CVariableDataField {
public:
    bool IsClass(int32_t classId) const override { return classId == 99 || CVariableDataField::IsClass(classId); }
    void RebuildConcatenation() override { ++rebuilds; }
    int rebuilds = 0;
};

}  // namespace

TEST_F(FormTest, ConcatenationLinksNameEachShownFieldLastFirst) {
    EventForm* form = OpenWindow(9005);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ConcatenationLinks(), (std::vector<int32_t>{1003, 1020, 1001, 1020}));

    auto* concat = new CountingConcatenation();
    concat->Init(0, 1030, RECT{210, 40, 390, 64});
    form->AddBox(0, -1, concat);
    ASSERT_EQ(concat->SetProperty(104, "1500;", 5, propTextHandle), 0);
    auto* field = new EditorField();
    field->Init(0x8800, 1500, RECT{210, 240, 390, 264});
    form->AddBox(0, -1, field);
    form->CollectConcatenationLinks();
    form->GoToBox(field);
    ASSERT_NE(form->Editor(), nullptr);
    EXPECT_EQ(form->EndEdit(), 1);
    EXPECT_EQ(concat->rebuilds, 1);
}
