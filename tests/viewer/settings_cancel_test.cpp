// The Settings window's Cancel and Close: every setting the window changed at once (a spinner, the
// chart kind, a date layout, the folder mode) is as it was when the window was shown, and the
// next opening shows it so; what Apply stored stays.
#include <string>

#include "settings_fixture.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"

namespace {

using settingstest::SettingsTest;

class SettingsCancel : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        if (HasFatalFailure()) return;
        Preferences& p = GetPreferences();
        p.SetInt(pref::Top10List, 10);
        p.SetInt(pref::ImChartType, 1);
        p.SetInt(pref::DateFormat, 3);
        p.SetByte(pref::FolderMode, 0);
    }
    CForm* Form() { return TheSettingsWindow()->GetForm(); }
    void Change(int16_t id, int32_t value) {
        CBox* box = Form()->FindBox(id);
        ASSERT_NE(box, nullptr) << id;
        Form()->SetBoxValue(box, value);
        TheSettingsWindow()->SettingsForm()->RequestFocus(box);
    }
    void Open() {
        CReportWindows::OpenSettingsWindow(0);
        ASSERT_NE(TheSettingsWindow(), nullptr);
    }
    void ChangeAll() {
        Change(1093, 25);   // the spinner "Show Top  Disk Space Users"
        Change(1150, 3);    // Line
        Change(1086, 6);    // yyMMdd
        Change(1078, 1);    // folder mode
    }
};

TEST_F(SettingsCancel, CancelAndClosePutBackEverySettingTheWindowChanged) {
    for (int32_t command : {7009, 4}) {
        Open();
        ChangeAll();
        const Preferences& p = GetPreferences();
        ASSERT_EQ(p.GetInt(pref::Top10List), 25);  // written at once
        ASSERT_EQ(p.GetInt(pref::ImChartType), 3);
        Form()->DoCommand(command);
        EXPECT_EQ(p.GetInt(pref::Top10List), 10) << command;
        EXPECT_EQ(p.GetInt(pref::ImChartType), 1) << command;
        EXPECT_EQ(p.GetInt(pref::DateFormat), 3) << command;
        EXPECT_EQ(p.GetByte(pref::FolderMode), 0) << command;
        Open();  // the hidden window comes back showing the settings
        EXPECT_EQ(Form()->GetValueByID(1093), 10) << command;
        EXPECT_EQ(Form()->GetValueByID(1150), 1) << command;
        EXPECT_EQ(Form()->GetValueByID(1086), 3) << command;
        EXPECT_EQ(Form()->GetValueByID(1078), 0) << command;
        Form()->DoCommand(7009);
    }
}

TEST_F(SettingsCancel, CancelAfterApplyKeepsWhatWasApplied) {
    Open();
    Change(1093, 25);
    Form()->DoCommand(7004);
    Change(1093, 40);
    Form()->DoCommand(7009);
    EXPECT_EQ(GetPreferences().GetInt(pref::Top10List), 25);
}

}  // namespace
