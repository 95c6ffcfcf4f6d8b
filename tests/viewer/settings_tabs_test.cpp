// The Settings window's tabs: a click on the header of the Statistics Log page's "7.1 Compatible"
// tab shows the tab with its Date Format list closed, every time.
#include "fields/choice_field.h"
#include "fields/tab_group.h"
#include "settings_fixture.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

using settingstest::SettingsTest;

class SettingsTabs : public SettingsTest {};

TEST_F(SettingsTabs, SwitchingToATabLeavesItsDropDownListClosed) {
    CReportWindows::OpenSettingsWindow(0);
    ASSERT_NE(TheSettingsWindow(), nullptr);
    CSettingsForm* form = TheSettingsWindow()->SettingsForm();
    auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(1031));
    ASSERT_NE(tabs, nullptr);
    auto* dateFormat = dynamic_cast<CFieldWithChoices*>(form->FindBox(1086));
    ASSERT_NE(dateFormat, nullptr);
    for (int round = 0; round < 2; ++round) {
        for (int index : {0, 2}) {
            RECT r{};
            ASSERT_TRUE(tabs->GetTabHeaderRect(index, &r));
            form->MouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            ASSERT_NE(tabs->GetCurrentTab(), nullptr);
            EXPECT_EQ(tabs->GetCurrentTab()->ID(), index == 2 ? 5005 : 1002) << round;
            EXPECT_FALSE(dateFormat->PopupOpen()) << "round " << round << " tab " << index;
        }
    }
}

}  // namespace
