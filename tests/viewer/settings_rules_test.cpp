// The Settings form's switch rules: the script grammar, and each switch greying or hiding its
// groups both when the window opens and when the switch changes.
#include <string>
#include <vector>

#include "settings_fixture.h"
#include "viewer/report_windows.h"
#include "viewer/settings_rules.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

using settingstest::SettingsTest;

std::string Steps(const std::string& script, int32_t value) {
    std::string out;
    for (const BoxScriptStep& s : BoxScriptSteps(script, value)) out += std::to_string(s.target) + s.op + " ";
    return out;
}

TEST(BoxScript, StepsOfTheClauseForTheValue) {
    const std::string ip = "0/1174:H-1173:H-1240:P;1/1174:S-1173:S-1240:U-1240:E";
    struct Case {
        std::string script;
        int32_t value;
        const char* steps;
    } const cases[] = {
        {"0/1136:P-1136:D;1/1136:U-1136:E;", 0, "1136P 1136D "},
        {"0/1136:P-1136:D;1/1136:U-1136:E;", 1, "1136U 1136E "},
        {ip, 0, "1174H 1173H 1240P "},
        {ip, 1, "1174S 1173S 1240U 1240E "},
        {ip, 2, ""},                                      // no clause for the value
        {"", 0, ""},
        {"0/1136:X-12:-:H-x:D-1137:D", 0, "1137D "},     // malformed steps are skipped
        {"zero/1136:D;0/1137:E", 0, "1137E "},            // a clause without a number is skipped
    };
    for (const Case& c : cases) EXPECT_EQ(Steps(c.script, c.value), c.steps) << c.script << " " << c.value;
}

struct RuleCase {
    int16_t box;
    size_t field;  // the setting the switch stands for (0: the folder mode, a byte)
    int32_t state;
    std::vector<int16_t> greyed, active, hidden, shown;
};

const RuleCase kRules[] = {
    {1078, 0, 0, {1136}, {}, {}, {}},
    {1078, 0, 1, {}, {1136}, {}, {}},
    {1064, pref::ImIncData, 0, {1073}, {}, {}, {}},
    {1064, pref::ImIncData, 1, {}, {1073}, {}, {}},
    {1117, pref::Loadiptocountry, 0, {}, {}, {1173, 1174}, {}},
    {1117, pref::Loadiptocountry, 1, {}, {}, {}, {1173, 1174}},
    {1017, pref::CreateReport, 0, {1046}, {}, {}, {}},
    {1017, pref::CreateReport, 1, {}, {1046}, {}, {}},
    {1451, pref::LoadAnalyzedData, 0, {1452}, {}, {}, {}},
    {1451, pref::LoadAnalyzedData, 1, {}, {1452}, {}, {}},
};

class SettingsRules : public SettingsTest {
protected:
    CForm* Form() { return TheSettingsWindow()->GetForm(); }
    // Greyed: the group (or box) is disabled and drawn dimmed, and so is everything in it.
    // (The page that holds a group may be disabled itself: the group's own attributes tell.)
    static bool TreeDimmed(CBox* box) {
        if (!box || !(box->Attrs() & kBoxDim)) return false;
        if (!box->IsGroup()) return true;
        auto* group = static_cast<CGroup*>(box);
        for (int32_t i = 0, n = group->CountChildren(); i < n; ++i)
            if (group->GetChild(i) && !TreeDimmed(group->GetChild(i))) return false;
        return true;
    }
    static bool TreeGreyed(CBox* box) { return box && (box->Attrs() & kBoxDisabled) && TreeDimmed(box); }
    // Active: the group itself is enabled and drawn plainly (its boxes keep their own states).
    static bool TreeActive(CBox* box) { return box && !(box->Attrs() & (kBoxDim | kBoxDisabled)); }
    CBox* Target(int16_t id) {
        if (CGroup* g = Form()->FindGroupByID(id)) return g;
        return Form()->FindBox(id);
    }
    bool Greyed(int16_t id) { return TreeGreyed(Target(id)); }
    bool Active(int16_t id) { return TreeActive(Target(id)); }
    bool Hidden(int16_t id) {
        if (CGroup* g = Form()->FindGroupByID(id)) return g->IsHidden();
        CBox* b = Form()->FindBox(id);
        return b && b->IsHidden();
    }
    void Expect(const RuleCase& c, const char* when) {
        const std::string what = std::string(when) + " " + std::to_string(c.box) + "=" + std::to_string(c.state) + " group ";
        for (int16_t id : c.greyed) EXPECT_TRUE(Greyed(id)) << what << id;
        for (int16_t id : c.active) EXPECT_TRUE(Active(id)) << what << id;
        for (int16_t id : c.hidden) EXPECT_TRUE(Hidden(id)) << what << id;
        for (int16_t id : c.shown) EXPECT_FALSE(Hidden(id)) << what << id;
    }
};

TEST_F(SettingsRules, EachSwitchGreysOrHidesItsGroupsAtOpenAndOnChange) {
    for (const RuleCase& c : kRules) {
        // At open, from the stored setting.
        if (CSettingsWindow* w = TheSettingsWindow()) w->Dispose();
        if (c.field) GetPreferences().SetInt(c.field, c.state);
        else GetPreferences().SetByte(pref::FolderMode, static_cast<uint8_t>(c.state));
        CReportWindows::OpenSettingsWindow(0);
        ASSERT_NE(TheSettingsWindow(), nullptr);
        Expect(c, "open");
        // On change, from the other state to this one.
        CBox* box = Form()->FindBox(c.box);
        ASSERT_NE(box, nullptr) << c.box;
        Form()->SetBoxValue(box, 1 - c.state);
        TheSettingsWindow()->SettingsForm()->RequestFocus(box);
        Form()->SetBoxValue(box, c.state);
        TheSettingsWindow()->SettingsForm()->RequestFocus(box);
        Expect(c, "change");
    }
}

}  // namespace
