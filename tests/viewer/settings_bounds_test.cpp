// The Settings window's number fields hold the bounds of the one table of setting ranges, the
// table the command line's --set checks: a number past them typed into the field is refused with
// the range message, as --set refuses it, and a number at them is kept.
#include <string>

#include "core/setting_ranges.h"
#include "core/start_options.h"
#include "fields/numeric_field.h"
#include "graphics/controls/edit_pane.h"
#include "platform/ui/testhooks.h"
#include "settings_fixture.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

using settingstest::SettingsTest;

class SettingsBounds : public SettingsTest {};

// The number typed into a fresh editor of the field, and whether the editor lets it go; the
// message shown when it does not.
bool TypedNumberAccepted(CNumeric* field, int32_t number, std::string* message) {
    qnui::ClearRecordedMessageBoxes();
    CInputPane* pane = field->CreateTextEditor();
    auto* editor = dynamic_cast<CNumberEditPane*>(pane);
    EXPECT_NE(editor, nullptr);
    if (!editor) {
        if (pane) pane->Dispose();
        return false;
    }
    editor->CEditPane::SetText("", 0);  // the number form takes only 4-byte values
    for (char c : std::to_string(number)) editor->DoKey(static_cast<unsigned char>(c), 0);
    const bool accepted = editor->Validate() != 0;
    message->clear();
    if (!qnui::RecordedMessageBoxes().empty()) *message = qnui::RecordedMessageBoxes().back().text;
    editor->Dispose();
    return accepted;
}

TEST_F(SettingsBounds, NumberFieldsTakeTheSettingRangesThatSetChecks) {
    struct Case {
        const char* key;
        int16_t box;
        size_t field;
    };
    const Case cases[] = {{"FrequentUsers", 1035, pref::FrequentUsers},
                          {"WebNumDataShow", 1235, pref::WebNumDataShow}};
    CReportWindows::OpenSettingsWindow(0);
    CSettingsWindow* window = TheSettingsWindow();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const SettingRange* range = SettingRangeOf(c.field);
        ASSERT_NE(range, nullptr);
        auto* field = dynamic_cast<CNumeric*>(window->GetForm()->FindBox(c.box));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->min_, range->minimum);
        EXPECT_EQ(field->max_, range->maximum);
        const std::string bounds = std::to_string(range->minimum) + " and " + std::to_string(range->maximum);
        for (int32_t past : {range->minimum - 1, range->maximum + 1}) {
            std::string message, error;
            EXPECT_FALSE(TypedNumberAccepted(field, past, &message)) << past;
            EXPECT_NE(message.find(bounds), std::string::npos) << message;
            SettingChange change;
            EXPECT_FALSE(ParseSettingAssignment(std::string(c.key) + "=" + std::to_string(past), &change, &error));
            EXPECT_NE(error.find(std::to_string(range->minimum) + " to " + std::to_string(range->maximum)),
                      std::string::npos)
                << error;
        }
        for (int32_t edge : {range->minimum, range->maximum}) {
            std::string message, error;
            EXPECT_TRUE(TypedNumberAccepted(field, edge, &message)) << edge << " " << message;
            SettingChange change;
            EXPECT_TRUE(ParseSettingAssignment(std::string(c.key) + "=" + std::to_string(edge), &change, &error))
                << error;
        }
    }
}

}  // namespace
