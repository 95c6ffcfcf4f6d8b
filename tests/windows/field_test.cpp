// The field bases: data storage and the form's data hook, the text rectangle, inset rectangles,
// the editor test, Copy and Clear, and the factories of the field classes.
#include <cstring>

#include "box_fixture.h"
#include "graphics/drawing/drawing_context.h"
#include "runtime/objects/class_catalogue.h"
#include "windows/field.h"

using namespace qnwtest;

namespace {

// Plays the form behind the fields. setAnswer is handed back when a field is given data, and
// getAnswer decides whether the pane supplies "abc" in place of the field's own bytes. The length
// 3 is reported even for a null or too small buffer, so a caller can ask for the length alone.
class HookPane : public FormPane {
public:
    int SetDataHook(CBox*, const void*, int32_t) override { return setAnswer; }
    int GetDataHook(CBox*, void* buffer, int32_t* count) override {
        if (!getAnswer) return 0;
        if (buffer && *count >= 3) std::memcpy(buffer, "abc", 3);
        *count = 3;
        return 1;
    }
    int setAnswer = 0;
    bool getAnswer = false;
};

// Counts the change notices of its children and does not pass them up.
class CountingGroup : public CGroup {
public:
    void ChildChanged(CBox*) override { ++changes; }
    int changes = 0;
};

// Reads at most 64 bytes and turns a negative count into an empty string.
std::string Data(CBox* box) {
    char buffer[64] = {};
    const int32_t n = box->GetData(buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// The copy hook is a plain function and can capture nothing, so it finds the test's list through
// this pointer, which must be set before a copy runs.
std::vector<std::string>* gCopied = nullptr;
bool RecordCopy(const void* bytes, int32_t count) {
    gCopied->emplace_back(static_cast<const char*>(bytes), static_cast<size_t>(count));
    return true;
}

class FieldTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallBoxClassFactories();
        pane.root.AttachToPane(&pane, true);
        group = AddBox<CountingGroup>(&pane.root, 20, RECT{0, 0, 300, 200}, kBoxEditable);
        field = AddBox<CVariableDataField>(group, 1001, RECT{10, 10, 200, 34}, kBoxEditable);
        // Building the boxes may already have sent notices, so the count starts again from zero.
        group->changes = 0;
    }
    void TearDown() override {
        // The copy test leaves RecordCopy installed and gCopied null, so a later copy would write
        // through a null pointer.
        SetFieldClipboardHooks(FieldClipboardHooks{});
        WindowsTest::TearDown();
    }
    HookPane pane;
    CountingGroup* group = nullptr;
    CVariableDataField* field = nullptr;
};

}  // namespace

TEST_F(FieldTest, EqualBytesNeitherStoreAgainNorNotify) {
    EXPECT_EQ(field->SetData("Alpha", 5), 5);
    EXPECT_EQ(group->changes, 1);
    EXPECT_EQ(field->SetData("Alpha", 5), 5);
    EXPECT_EQ(group->changes, 1);
    // Same length, one byte different: the bytes are compared, not just the count. Setting equal
    // data still returned 5, so the return value doesn't tell whether anything was stored.
    EXPECT_EQ(field->SetData("Alphb", 5), 5);
    EXPECT_EQ(group->changes, 2);
    EXPECT_EQ(Data(field), "Alphb");
    EXPECT_EQ(field->SetData("", 0), 0);
    EXPECT_EQ(field->GetDataLength(), 0);
    EXPECT_EQ(field->SetData(nullptr, -1), -1);
}

TEST_F(FieldTest, DataHookOneKeepsTheDataOtherAnswersRedrawWithoutStoring) {
    field->SetData("kept", 4);
    group->changes = 0;
    // Answer 1 makes the field leave both its data and its parent alone, while answer 2 leaves the
    // data but sends the notice. SetData returns 5 both times.
    pane.setAnswer = 1;
    EXPECT_EQ(field->SetData("other", 5), 5);
    EXPECT_EQ(Data(field), "kept");
    EXPECT_EQ(group->changes, 0);
    pane.setAnswer = 2;
    EXPECT_EQ(field->SetData("other", 5), 5);
    EXPECT_EQ(Data(field), "kept");
    EXPECT_EQ(group->changes, 1);
    // The hook's "abc" now hides the stored "kept", for the length as well.
    pane.getAnswer = true;
    EXPECT_EQ(Data(field), "abc");
    EXPECT_EQ(field->GetDataLength(), 3);
}

TEST_F(FieldTest, GetDataCopiesAtMostTheCapacity) {
    field->SetData("Gamma", 5);
    char buffer[8] = {};
    EXPECT_EQ(field->GetData(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "Gam");
    EXPECT_EQ(field->GetData(buffer, 0), 0);
    int32_t id = 0, type = 0;
    field->GetValueProperty(&id, &type);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(type, 13);
}

TEST_F(FieldTest, TextRectOnePixelShortOfALineMovesItsTopUpOneElseCentres) {
    StartDrawingWithDefaults();
    // The fixture's pane is not created inside a window, so the test builds a frame and a view to
    // draw in before it asks for font metrics.
    RECT fr{0, 0, 400, 300};
    auto* frame = new CWin();
    ASSERT_EQ(frame->Create(&fr, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
    auto* view = new HookPane();
    RECT pr{0, 0, 300, 200};
    ASSERT_EQ(view->CreateWithFlags(1, 0x4000, &pr, frame, frame), 0);
    view->root.AttachToPane(view, true);
    view->root.SetBounds({0, 0, 300, 200});
    auto* f = AddBox<CVariableDataField>(&view->root, 1001, RECT{10, 10, 200, 34}, kBoxEditable);
    view->BeginDraw();
    f->SelectFont();
    FontInfo info;
    GetFontMetrics(&info);
    const int line = info.ascent + info.descent;
    EXPECT_GT(line, 4);
    // Shifts are measured from the content rectangle. With 5 pixels to spare, 5 / 2 gives 2 at top
    // and bottom; with 3 too few, -3 / 2 gives -1 and both edges move out by one. One too few
    // would round to 0, so that case raises the top alone and the text gets its full line.
    struct Case {
        int contentHeight;
        int topShift;
        int bottomShift;
    } cases[] = {{line - 1, -1, 0}, {line, 0, 0}, {line + 4, 2, -2}, {line + 5, 2, -2}, {line - 3, -1, 1}};
    for (const Case& c : cases) {
        // The 4 makes up for the two pixels a field keeps free at either edge.
        f->SetBounds(RECT{10, 10, 200, 10 + c.contentHeight + 4});
        RECT r{};
        f->GetTextRect(&r);
        EXPECT_EQ(r.top, f->ContentRect().top + c.topShift) << c.contentHeight;
        EXPECT_EQ(r.bottom, f->ContentRect().bottom + c.bottomShift) << c.contentHeight;
        EXPECT_EQ(r.left, f->ContentRect().left + 1);
    }
    // The height is still that of the last case, line - 3, where centring would lift the top by
    // one; kBoxTextTop must leave it in place.
    f->SetAttrs(f->Attrs() | kBoxRightAligned | kBoxTextTop);
    RECT r{};
    f->GetTextRect(&r);
    EXPECT_EQ(r.right, f->ContentRect().right - 1);
    EXPECT_EQ(r.top, f->ContentRect().top);
    view->EndDraw();
    frame->DisposeChildren();
    frame->Close();
}

TEST_F(FieldTest, FieldsKeepTwoPixelsInsideTheirBoundsExceptInAFixedList) {
    EXPECT_EQ(field->ContentRect().left, field->AbsoluteRect().left + 2);
    EXPECT_EQ(field->ContentRect().bottom, field->AbsoluteRect().bottom - 2);
    EXPECT_EQ(field->FocusRect().top, field->ContentRect().top);
    CBox* list = CreateBoxByClassId(37);
    ASSERT_NE(list, nullptr);
    list->Init(kBoxEditable, 30, RECT{0, 100, 200, 180});
    pane.root.AddChild(list, -1, true);
    // The cast is unchecked and relies on class 37 building a CGroup.
    auto* cell = AddBox<CVariableDataField>(static_cast<CGroup*>(list), 1002, RECT{0, 0, 200, 20}, kBoxEditable);
    EXPECT_EQ(cell->ContentRect().left, cell->AbsoluteRect().left);
    EXPECT_EQ(cell->ContentRect().bottom, cell->AbsoluteRect().bottom);
}

TEST_F(FieldTest, SpaceOnASelectableFieldOpensNoEditor) {
    EXPECT_EQ(field->WantsEditor('a', 0), 1);
    field->SetAttrs(field->Attrs() | kBoxSelectable);
    EXPECT_EQ(field->WantsEditor(' ', 0), 0);
    EXPECT_EQ(field->WantsEditor('a', 0), 1);
    field->SetAttrs(field->Attrs() | kBoxDisabled);
    EXPECT_EQ(field->WantsEditor('a', 0), 0);
}

TEST_F(FieldTest, CopyGoesThroughTheClipboardHookAndNeverForPasswords) {
    std::vector<std::string> copied;
    gCopied = &copied;
    EXPECT_EQ(field->DoCommand(19), 1);  // no data: handled, nothing copied
    field->SetData("secret", 6);
    EXPECT_EQ(field->DoCommand(19), 1);  // no hook yet: handled, nothing copied
    FieldClipboardHooks hooks;
    hooks.copy = &RecordCopy;
    SetFieldClipboardHooks(hooks);
    EXPECT_EQ(field->DoCommand(19), 1);
    EXPECT_EQ(copied, (std::vector<std::string>{"secret"}));
    // A password field answers 0, unhandled, instead of 1, and its bytes do not reach the hook.
    field->SetAttrs(field->Attrs() | kBoxPassword);
    EXPECT_EQ(field->DoCommand(19), 0);
    EXPECT_EQ(copied.size(), 1u);
    gCopied = nullptr;
}

TEST_F(FieldTest, ClearEmptiesAnEditableFieldAndLetsTheFormGoOn) {
    field->SetData("x", 1);
    // Clear returns 0 although it emptied the field, so the command can go on to the form.
    EXPECT_EQ(field->DoCommand(21), 0);
    EXPECT_EQ(field->GetDataLength(), 0);
    field->SetData("x", 1);
    field->SetAttrs(field->Attrs() & ~kBoxEditable);
    // The flag is taken from the group too, so that neither of the two is editable when the second
    // Clear comes.
    group->SetAttrs(group->Attrs() & ~kBoxEditable);
    EXPECT_EQ(field->DoCommand(21), 0);
    EXPECT_EQ(field->GetDataLength(), 1);
}

TEST_F(FieldTest, FactoriesBuildTheFieldBasesAndServeOtherFieldsByTheNearestBase) {
    struct Case {
        int32_t id;
        bool variable;
    } cases[] = {{14, false}, {15, true}, {16, true}, {17, true}, {19, true}, {35, true}, {99, true},
                 {24, false}, {20, false}, {36, false}, {59, false}};
    for (const Case& c : cases) {
        CBox* box = CreateBoxByClassId(c.id);
        ASSERT_NE(box, nullptr) << c.id;
        EXPECT_NE(dynamic_cast<CField*>(box), nullptr) << c.id;
        EXPECT_EQ(dynamic_cast<CVariableDataField*>(box) != nullptr, c.variable) << c.id;
        EXPECT_TRUE(box->IsClass(14)) << c.id;
        EXPECT_TRUE(box->IsClass(10)) << c.id;
        box->Dispose();
    }
    // Class 34 is served by its base 36, and of the two ids the object answers to 36 alone. Ids 39
    // and 299 give no box.
    CBox* blob = CreateBoxByClassId(34);
    ASSERT_NE(blob, nullptr);
    EXPECT_TRUE(blob->IsClass(36));
    EXPECT_FALSE(blob->IsClass(34));
    blob->Dispose();
    EXPECT_EQ(CreateBoxByClassId(39), nullptr);
    EXPECT_EQ(CreateBoxByClassId(299), nullptr);
    // the string field's table: the box rows, h and MaxChars
    const PropertyTableEntry* table = CatalogueBoxTable(17);
    ASSERT_NE(table, nullptr);
    std::vector<std::string> names;
    // The first entry holds the class name and an empty name ends the table, so the rows start at
    // table + 1.
    for (const PropertyTableEntry* e = table + 1; e->name[0]; ++e) names.push_back(e->name);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[14], "h");
    EXPECT_EQ(names[15], "MaxChars");
    EXPECT_STREQ(CatalogueBoxTable(14)->name, "CField");
    EXPECT_STREQ(CatalogueBoxTable(15)->name, "CVariableDataField");
}
