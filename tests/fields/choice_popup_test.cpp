// A choice field's popup list in a form window: the space bar opens it with the keyboard focus
// and at most 20 rows high, Down and Return choose the next item, Escape keeps the value, the
// popup goes before the value is applied; a forms field lists the form templates by title.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "choice_form_fixture.h"
#include "fields/choice_field.h"
#include "fields/choice_popup.h"
#include "fields/forms_field.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/input.h"
#include "platform/ui/listbox.h"
#include "platform/ui/window.h"

namespace choicetest {
namespace {

class ChoicePopups : public ChoiceFormTest {
protected:
    void SetUp() override {
        ChoiceFormTest::SetUp();
        form_ = Open(9302);
        ASSERT_NE(form_, nullptr);
        field_ = dynamic_cast<CEnum*>(form_->FindBox(1004));
        ASSERT_NE(field_, nullptr);
    }
    CChoicesPopupList* OpenList() {
        form_->SetFocusBox(field_, 1);
        form_->DoKey(' ', 0);
        Settle();
        return dynamic_cast<CChoicesPopupList*>(form_->Editor());
    }
    std::string Text() {
        char text[64];
        return std::string(text, static_cast<size_t>(field_->GetData(text, sizeof text)));
    }
    CForm* form_ = nullptr;
    CEnum* field_ = nullptr;
};

TEST_F(ChoicePopups, SpaceOpensTheListWithTheKeyboardAtMostTwentyRowsHigh) {
    EXPECT_EQ(Text(), "Choice 3");
    CChoicesPopupList* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetFocus(), list->GetHWND());
    EXPECT_TRUE(gKeepActive);
    EXPECT_EQ(list->GetCount(), 25);
    EXPECT_EQ(list->CurrentIndex(), 3);  // the row of the value
    RECT client{};
    GetClientRect(list->GetHWND(), &client);
    EXPECT_EQ(client.bottom / list->GetItemHeight(), 20);
    RECT expected{};
    form_->BeginDraw();  // the rows are measured in the field's font
    field_->GetPopupRect(&expected);
    form_->EndDraw();
    EXPECT_EQ(expected.bottom - expected.top, 20 * list->GetItemHeight());
}

TEST_F(ChoicePopups, DownAndReturnChooseTheNextItem) {
    CChoicesPopupList* list = OpenList();
    ASSERT_NE(list, nullptr);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
    Settle();
    EXPECT_EQ(form_->Editor(), nullptr);
    EXPECT_EQ(form_->GetValueByID(1004), 40);
    EXPECT_EQ(Text(), "Choice 4");
    EXPECT_FALSE(gKeepActive);
}

TEST_F(ChoicePopups, EscapeAndScrollLockEndTheListTheirWays) {
    CChoicesPopupList* list = OpenList();
    ASSERT_NE(list, nullptr);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    Settle();
    EXPECT_EQ(form_->Editor(), nullptr);
    EXPECT_EQ(form_->GetValueByID(1004), 30);
    list = OpenList();
    ASSERT_NE(list, nullptr);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_UP, 0);
    SendMessageW(list->GetHWND(), WM_KEYDOWN, 145, 0);
    Settle();
    EXPECT_EQ(form_->GetValueByID(1004), 20);
}

TEST_F(ChoicePopups, PopupIsHiddenBeforeTheValueShows) {
    CChoicesPopupList* list = OpenList();
    ASSERT_NE(list, nullptr);
    HWND popup = list->holder_->Popup()->GetHWND();
    // The field's end of the editing hides the popup before it stores the value.
    SendMessageW(list->GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(field_->EndEdit(list), 0);
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_EQ(form_->GetValueByID(1004), 40);
    form_->DestroyEditor();
    Settle();
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(ChoicePopups, FormsFieldListsTheTemplatesByTitle) {
    // The test templates are searched where the forms field looks: an extra file of the chain.
    SetResourceLink(kLinkFirstApp, nullptr);
    SetResourceLink(kLinkSpare, rez_);
    auto* forms = dynamic_cast<CFormsField*>(form_->FindBox(1003));
    ASSERT_NE(forms, nullptr);
    const std::vector<ChoiceItem> items = forms->ChoiceItems();
    std::vector<std::string> names;
    for (const ChoiceItem& item : items) names.push_back(item.name);
    const auto choice = std::find(names.begin(), names.end(), "Choice fields");
    const auto colour = std::find(names.begin(), names.end(), "Colour fields");
    ASSERT_NE(choice, names.end());
    ASSERT_NE(colour, names.end());
    EXPECT_LT(choice, colour);  // sorted by bytes
    EXPECT_EQ(items[static_cast<size_t>(choice - names.begin())].number, 9301);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::find(names.begin(), names.end(), " - "), names.end());  // IncludeBlank 0
    SetResourceLink(kLinkSpare, nullptr);
    SetResourceLink(kLinkFirstApp, rez_);
}

}  // namespace
}  // namespace choicetest
