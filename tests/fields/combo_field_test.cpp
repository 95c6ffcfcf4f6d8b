// Combo and list fields: the open list holds the items without separators, the field's text
// selects by prefix, choosing from the list sets the text, and the drop-down kind has no list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field_fixtures.h"
#include "fields/combo_field.h"
#include "graphics/controls/list_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "windows/command_handler.h"
#include "windows/pane.h"

namespace {

using fieldtest::Placed;

// Builds combo and list fields on a test pane and checks them against the native list they own.
// Make creates a field with its kind and items, AttachToOwner gives an open-list combo its list,
// and NativeList then exposes that list for reading or for key messages. Text travels both ways:
// the field's text picks the row when the list is made, and moving through the rows writes the
// field's text. A list box field differs in getting its list at the first draw.
class ComboFields : public fieldtest::PaneTest {
protected:
    // The caller owns the field. The kind is set before Init and the items come last, as one
    // semicolon-separated text in property 10.
    template <class T>
    Placed<T>* Make(const char* items, int16_t type) {
        auto* f = new Placed<T>();
        f->pane = pane_;
        f->comboType_ = type;
        f->Init(kBoxEditable, 7, RECT{10, 10, 170, 130});
        f->SetProperty(10, items, static_cast<int32_t>(std::strlen(items)), propTextHandle);
        return f;
    }
    static std::vector<std::string> Items(CListPane* list) {
        std::vector<std::string> items;
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            char text[64];
            // GetItem fills the buffer and returns the length, which bounds the string; a row is
            // read up to the 64 bytes of the buffer.
            items.emplace_back(text, static_cast<size_t>(list->GetItem(i, 0, text, sizeof text)));
        }
        return items;
    }
};

TEST_F(ComboFields, OpenListHoldsTheItemsWithoutSeparators) {
    std::unique_ptr<Placed<CComboBoxField>> f(Make<CComboBoxField>("Red=1;-;Blue=2", CComboBoxField::kOpenList));
    f->AttachToOwner(nullptr, 0);
    CListPane* list = reinterpret_cast<CListPane*>(f->NativeList());
    ASSERT_NE(list, nullptr);
    // The dash entry takes no row, so Blue is row 1 and not row 2; the selection tests count rows
    // the same way.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Red", "Blue"}));
    RECT lr{};
    list->GetFrame(&lr);
    // below the title, one pixel further in on the left; the border lies around the rectangle
    EXPECT_EQ(lr.top + 1, f->AbsoluteRect().top + 19);
    // The frame includes the one-pixel border, so 1 is added to get from the frame to the list's
    // own rectangle.
    EXPECT_EQ(lr.left + 1, f->AbsoluteRect().left + 10 + 1);
}

TEST_F(ComboFields, TheFieldsTextSelectsByPrefix) {
    struct Case {
        const char* text;
        // "Bl" is enough to find Blue in row 1, "red" finds Red despite the case, and "Gr" fits
        // nothing and leaves -1.
        int32_t selected;
    } cases[] = {{"Bl", 1}, {"red", 0}, {"Gr", -1}};
    for (const Case& c : cases) {
        std::unique_ptr<Placed<CComboBoxField>> f(Make<CComboBoxField>("Red=1;-;Blue=2", CComboBoxField::kOpenList));
        // The text is set before attaching, so the list has to pick up its selection when it is
        // created.
        f->SetData(c.text, static_cast<int32_t>(std::strlen(c.text)));
        f->AttachToOwner(nullptr, 0);
        CListPane* list = reinterpret_cast<CListPane*>(f->NativeList());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->CurrentIndex(), c.selected) << c.text;
    }
}

TEST_F(ComboFields, ChoosingFromTheListSetsTheText) {
    std::unique_ptr<Placed<CComboBoxField>> f(Make<CComboBoxField>("Red=1;-;Blue=2", CComboBoxField::kOpenList));
    f->AttachToOwner(nullptr, 0);
    CListPane* list = reinterpret_cast<CListPane*>(f->NativeList());
    ASSERT_NE(list, nullptr);
    SetFocus(list->GetHWND());
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
    char text[16];
    // The field starts without text or selection, so the first Down lands on row 0 and the second
    // on row 1, with no stop at the separator.
    EXPECT_EQ(std::string(text, static_cast<size_t>(f->GetData(text, sizeof text))), "Red");
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(f->GetData(text, sizeof text))), "Blue");
    int32_t v = 0;
    f->GetValue(&v);
    // Choosing sets the text only: the value reads -1 and not the 2 written beside Blue.
    EXPECT_EQ(v, -1);
    // new items refill the list
    f->QueueData(80, "One;Two;Three", 13);
    EXPECT_EQ(Items(list).size(), 3u);
}

TEST_F(ComboFields, DropDownKindHasNoListAndSettingItDeletesOne) {
    std::unique_ptr<Placed<CComboBoxField>> f(Make<CComboBoxField>("a;b", CComboBoxField::kDropDown));
    f->AttachToOwner(nullptr, 0);
    EXPECT_EQ(f->NativeList(), nullptr);
    EXPECT_EQ(f->ChoiceAttrs(), 0);
    std::unique_ptr<Placed<CComboBoxField>> g(Make<CComboBoxField>("a;b", CComboBoxField::kOpenList));
    g->AttachToOwner(nullptr, 0);
    ASSERT_NE(g->NativeList(), nullptr);
    const int16_t two = 2;
    // Switches the kind of a field that already has its list. The list must go at once, so a
    // pointer taken earlier from NativeList would no longer be valid.
    g->SetProperty(73, &two, 2, propShort);
    EXPECT_EQ(g->NativeList(), nullptr);
    // the drop-down kind edits its text in place
    CInputPane* editor = g->CreateEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->WhichView(), kChoiceTextEditorId);
    // The editor is released through its own Dispose and is not held in a unique_ptr like the
    // fields.
    editor->Dispose();
    // a list box field makes its list, without the title offset, when first drawn
    std::unique_ptr<Placed<CListBoxField>> l(Make<CListBoxField>("x;y", CListBoxField::kOpenList));
    EXPECT_EQ(l->NativeList(), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // Draw paints into the current drawing context, so a memory context stands in for the screen.
    // The previous one is put back before DeleteDC, or the current context would refer to a
    // deleted one.
    HDC previous = SetCurrentDrawingContext(dc);
    // This field is never attached, so its absolute rectangles are worked out by hand before
    // drawing.
    l->UpdateAbsoluteRects();
    l->Draw(7);
    SetCurrentDrawingContext(previous);
    DeleteDC(dc);
    ASSERT_NE(l->NativeList(), nullptr);
    RECT lr{};
    reinterpret_cast<CListPane*>(l->NativeList())->GetFrame(&lr);
    // The same border correction as for the combo, but without the 19 pixels for a title.
    EXPECT_EQ(lr.top + 1, l->AbsoluteRect().top);
    EXPECT_EQ(l->CreateEditor(), nullptr);
}

}  // namespace
