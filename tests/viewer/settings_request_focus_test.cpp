// The Settings form's answer to a changed control (CSettingsForm::RequestFocus): the preference
// each control writes at once, the folder text falling back to the previous folder, and the
// arrow cursor left behind in every case.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "settings_fixture.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"

namespace {

using settingstest::SettingsTest;

// At namespace scope because the cursor hook is a plain function and cannot reach the fixture.
std::vector<int> gCursors;  // the system cursors made current, in order

uintptr_t RecordCursor(int systemCursor, int16_t) {
    gCursors.push_back(systemCursor);
    return 0;
}

class SettingsRequestFocus : public SettingsTest {
protected:
    // The recorder goes in after the window has opened and the log is then emptied, so cursor
    // changes made by the opening are not counted. Only setCursor is replaced in the copied hook
    // table; the other services keep working as before.
    void SetUp() override {
        SettingsTest::SetUp();
        if (HasFatalFailure()) return;
        CReportWindows::OpenSettingsWindow(0);
        ASSERT_NE(TheSettingsWindow(), nullptr);
        SystemServiceHooks hooks = GetSystemServiceHooks();
        savedHooks_ = hooks;
        hooks.setCursor = &RecordCursor;
        SetSystemServiceHooks(hooks);
        gCursors.clear();
    }
    void TearDown() override {
        SetSystemServiceHooks(savedHooks_);
        SettingsTest::TearDown();
    }
    CSettingsForm* Form() { return TheSettingsWindow()->SettingsForm(); }
    CBox* Box(int16_t id) { return Form()->FindBox(id); }
    // The control's value set without the form hearing of it, then the form asked directly.
    int Change(int16_t id, int32_t value) {
        // A missing box gives 0, which cannot pass for the 1 that the tests expect from
        // RequestFocus.
        CBox* box = Box(id);
        EXPECT_NE(box, nullptr) << id;
        if (!box) return 0;
        Form()->SetBoxValue(box, value);
        return Form()->RequestFocus(box);
    }
    void SetText(int16_t id, const std::string& text) {
        unsigned char p[256];
        // The limit of 255 leaves room for the length byte in the 256-byte buffer.
        BytesToPStrMax(p, text.data(), static_cast<int>(text.size()), 255);
        Form()->SetBoxPString(id, p);
    }
    std::string Text(int16_t id) {
        unsigned char p[256] = {0};
        Form()->GetBoxPString(id, p);
        return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    }
    SystemServiceHooks savedHooks_;
};

TEST_F(SettingsRequestFocus, ControlsThatStoreAtOnce) {
    struct Case {
        int16_t box;
        int32_t value;
        size_t field;
    };
    // Boxes 1451 and 1150 are each given two different values in a row, so at least one of the two
    // must really change the stored setting, whatever it was at the start.
    const Case cases[] = {
        {1451, 1, pref::LoadAnalyzedData}, {1451, 0, pref::LoadAnalyzedData},
        {1093, 5, pref::Top10List},         {1150, 2, pref::ImChartType},
        {1150, 3, pref::ImChartType},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that an arrow left by the previous one cannot satisfy the
        // check. Other cursors may come first; only the last one recorded has to be the arrow.
        gCursors.clear();
        EXPECT_EQ(Change(c.box, c.value), 1) << c.box;
        EXPECT_EQ(GetPreferences().GetInt(c.field), c.value) << c.box;
        ASSERT_FALSE(gCursors.empty()) << c.box;
        EXPECT_EQ(gCursors.back(), kSysCursorArrow) << c.box;
    }
}

TEST_F(SettingsRequestFocus, TopListCountShowsOrHidesItsLabel) {
    // Zero hides label 1027 first, so the second change proves that a count of 10 brings it back.
    Change(1093, 0);
    EXPECT_TRUE(Box(1027)->IsHidden());
    Change(1093, 10);
    EXPECT_FALSE(Box(1027)->IsHidden());
    EXPECT_EQ(GetPreferences().GetInt(pref::Top10List), 10);
}

TEST_F(SettingsRequestFocus, FolderTextBecomesTheFolderOrFallsBackToThePreviousOne) {
    Preferences& p = GetPreferences();
    p.SetText(pref::LogFolder, "/logs/old");
    p.SetText(pref::PreviousLogFolder, "/logs/old");
    SetText(1080, "/logs/new");
    EXPECT_EQ(Form()->RequestFocus(Box(1080)), 1);
    EXPECT_EQ(p.GetText(pref::LogFolder), "/logs/new");
    // The previous folder moves along with the accepted one. That is why the emptied field below
    // returns to /logs/new and not to /logs/old.
    EXPECT_EQ(p.GetText(pref::PreviousLogFolder), "/logs/new");
    // An emptied field shows the previous folder again; the folder stays.
    SetText(1080, "");
    Form()->RequestFocus(Box(1080));
    EXPECT_EQ(Text(1080), "/logs/new");
    EXPECT_EQ(p.GetText(pref::LogFolder), "/logs/new");
}

TEST_F(SettingsRequestFocus, NoBoxOrAnUnboundBoxChangesNothingAndStillLeavesTheArrow) {
    // A full copy taken before both calls; the byte comparison at the end covers the whole
    // preferences block, so a write to any setting by either call fails the test.
    const Preferences before = GetPreferences();
    EXPECT_EQ(Form()->RequestFocus(nullptr), 1);
    ASSERT_FALSE(gCursors.empty());
    EXPECT_EQ(gCursors.back(), kSysCursorArrow);
    EXPECT_EQ(Form()->RequestFocus(Box(1012)), 1);  // the OK button: no change handling
    EXPECT_EQ(std::memcmp(before.bytes, GetPreferences().bytes, kPreferencesSize), 0);
}

}  // namespace
