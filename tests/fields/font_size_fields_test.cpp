// Font and size choices: the font list follows the font table, a font picker outside a tool bar
// edits as a choice field, the font editor sends a command only for a font the table knows, and
// the size editor sends 5000 + the size; both end their owner form's editing once.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "field_fixtures.h"
#include "fields/font_size_fields.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/font_table.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "windows/command_handler.h"
#include "windows/pane.h"

namespace {

using fieldtest::Placed;

// Checks the font and size pickers and the edit panes that turn typed text into commands. Each
// editor is given two recorders: the target receives 4000 + the font number or 5000 + the size,
// and the owner receives 255 when editing ends. FocusLost starts both, but the end reaches the
// owner through the event queue, so tests drain the queue before they read the owner's list.
class Recorder : public CCommandHandler {
public:
    // Returns 1, so the sender sees each command as handled.
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        return 1;
    }
    std::vector<int32_t> commands;
};

class FontSizeFields : public fieldtest::PaneTest {
protected:
    // Makes an editor on the fixture's pane and connects it to both recorders. The creation call
    // is chosen at compile time, because the size editor is made as a number control and the font
    // editor as a single-line text control.
    template <class T>
    T* MakeEditor() {
        auto* e = new T();
        RECT r{10, 10, 110, 30};
        if constexpr (std::is_same_v<T, CSizeEditPane>) {
            EXPECT_EQ(e->CreateNumberControl(32001, nullptr, 0, &r, pane_, pane_), 0);
        } else {
            e->SetLineMode(CEditPane::kSingleLine);
            EXPECT_EQ(e->CreateControl(32000, 0, &r, pane_, pane_), 0);
        }
        e->target_ = MakeHandlerRef(&target_);
        e->ownerForm_ = MakeHandlerRef(&owner_);
        return e;
    }

    // The target collects the font or size chosen, the owner the end of editing; keeping them
    // apart shows when one is sent without the other.
    Recorder target_, owner_;
};

TEST_F(FontSizeFields, FontListFollowsTheFontTable) {
    CFontTable* table = GetCurrentFontTable();
    ASSERT_NE(table, nullptr);
    // The test reads entry 3, so the table needs at least four fonts.
    ASSERT_GT(table->Count(), 3);
    CFontPicker picker;
    picker.Init(kBoxEditable, 1, RECT{0, 0, 100, 18});
    EXPECT_EQ(picker.Cmd(), 4000);
    const std::vector<ChoiceItem> items = picker.ChoiceItems();
    ASSERT_EQ(static_cast<int>(items.size()), table->Count());
    const FontEntry* third = table->EntryAt(3);
    // The table's names begin with a length byte: the count is in name[0] and the characters start
    // at name + 1.
    EXPECT_EQ(items[3].name, std::string(reinterpret_cast<const char*>(third->name + 1), third->name[0]));
    EXPECT_EQ(items[3].number, 3);
    picker.SetValue(3);
    char text[80];
    EXPECT_EQ(std::string(text, static_cast<size_t>(picker.GetData(text, sizeof text))), items[3].name);
    picker.SetValue(100000);  // no such font: no text
    EXPECT_EQ(picker.GetData(text, sizeof text), 0);
    RECT drop{};
    picker.UpdateAbsoluteRects();
    picker.GetDropDownRect(&drop);
    // The drop-down is 150 wide although the field itself is only 100.
    EXPECT_EQ(drop.right - drop.left, 150);
}

TEST_F(FontSizeFields, FontPickerOutsideAToolBarEditsAsAChoiceField) {
    Placed<CFontPicker> picker;
    // The picker is not added to a form here, so its pane is set by hand before it can make an
    // editor.
    picker.pane = pane_;
    picker.Init(kBoxEditable, 1, RECT{10, 10, 160, 28});
    picker.UpdateAbsoluteRects();
    CInputPane* editor = picker.CreateTextEditor();
    ASSERT_NE(editor, nullptr);
    // A plain choice editor is expected, not the font editor, which is why the text typed below
    // sends no command to the target.
    EXPECT_EQ(dynamic_cast<CFontEditPane*>(editor), nullptr);
    editor->SetText("Nowhere Sans", 12);
    editor->Dispose();
    DrainEventQueue();
    EXPECT_TRUE(target_.commands.empty());
}

TEST_F(FontSizeFields, FontEditorSendsOnlyAKnownFont) {
    const FontEntry* entry = GetCurrentFontTable()->EntryAt(3);
    ASSERT_NE(entry, nullptr);
    const std::string known(reinterpret_cast<const char*>(entry->name + 1), entry->name[0]);
    // The command is built from the number looked up by name, not from the table index 3.
    const int32_t number = GetFontNumber(1, known.c_str());
    ASSERT_GE(number, 0);
    auto* editor = MakeEditor<CFontEditPane>();
    editor->SetText(known.data(), static_cast<int32_t>(known.size()));
    editor->FocusLost();
    editor->FocusLost();  // once only
    DrainEventQueue();
    // A single entry in each list also shows that the second FocusLost sent nothing.
    EXPECT_EQ(target_.commands, std::vector<int32_t>{4000 + number});
    EXPECT_EQ(owner_.commands, std::vector<int32_t>{255});
    target_.commands.clear();
    owner_.commands.clear();
    auto* unknown = MakeEditor<CFontEditPane>();
    unknown->SetText("No Such Face", 12);
    unknown->FocusLost();
    DrainEventQueue();
    EXPECT_TRUE(target_.commands.empty());
    // An unknown font sends nothing to the target, but editing still ends and the owner is told.
    EXPECT_EQ(owner_.commands, std::vector<int32_t>{255});
}

TEST_F(FontSizeFields, SizeEditorSendsTheSizeAboveZero) {
    auto* editor = MakeEditor<CSizeEditPane>();
    editor->SetValue(12);
    editor->FocusLost();
    DrainEventQueue();
    // 5000 + 12.
    EXPECT_EQ(target_.commands, std::vector<int32_t>{5012});
    EXPECT_EQ(owner_.commands, std::vector<int32_t>{255});
    target_.commands.clear();
    auto* zero = MakeEditor<CSizeEditPane>();
    zero->SetValue(0);
    zero->FocusLost();
    // an editor gone before its end is delivered ends nothing
    auto* gone = MakeEditor<CSizeEditPane>();
    gone->SetValue(9);
    gone->FocusLost();
    gone->Dispose();
    // Clearing after all three FocusLost calls but before the queue is drained leaves only the
    // ends still waiting to be delivered.
    owner_.commands.clear();
    DrainEventQueue();
    // Size 0 sent nothing, so there is no 5000, while the disposed editor's 9 still arrives as
    // 5009.
    EXPECT_EQ(target_.commands, std::vector<int32_t>{5009});
    // The one 255 comes from the zero editor; the disposed one would have made it two.
    EXPECT_EQ(owner_.commands, std::vector<int32_t>{255});
    CSizeSelector size;
    EXPECT_EQ(size.GetMinPopupWidth(), 40);
    EXPECT_TRUE(size.IsClass(61));
}

}  // namespace
