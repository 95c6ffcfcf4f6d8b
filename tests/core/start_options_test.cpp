// The --set assignments of the command line: keys whose value is one of a few choices, or a number
// within its field's bounds, refuse any other value with the range in the message.
#include <gtest/gtest.h>

#include <string>

#include "core/preferences.h"
#include "core/start_options.h"

namespace {

TEST(SetAssignment, ChoicesAndBoundedNumbersRefuseValuesOutsideTheirRange) {
    const struct {
        const char* text;
        bool taken;
        const char* range;  // the message's range when refused
    } cases[] = {
        {"Report=1", true, ""},          {"Report=3", true, ""},
        {"Report=0", false, "1 to 3"},   {"Report=4", false, "1 to 3"},
        {"Report=7", false, "1 to 3"},   {"Report=-1", false, "1 to 3"},
        {"Report=0x7", false, "1 to 3"}, {"ImChartType=2", true, ""},
        {"ImChartType=0", false, "1 to 3"}, {"ImChartType=4", false, "1 to 3"},
        {"FrequentUsers=100", true, ""}, {"FrequentUsers=101", false, "1 to 100"},
        {"FrequentUsers=0", false, "1 to 100"}, {"WebNumDataShow=20", true, ""},
        {"WebNumDataShow=21", false, "1 to 20"}, {"DateFormat=8", false, "0 to 7"},
        {"DateFormat=-1", false, "0 to 7"}, {"DateFormat=7", true, ""},
        {"WebTimeFormat=2", false, "0 to 1"}, {"FolderMode=2", false, "0 to 1"},
        {"WebDateFormat=x", false, "0 to 7"},
        // A switch is on only at 1, and colours take any 32 bits: neither is bounded here.
        {"CreateReport=5", true, ""},    {"ImDataColor=0xFFFFFFFF", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SettingChange change;
        std::string error;
        EXPECT_EQ(ParseSettingAssignment(c.text, &change, &error), c.taken) << error;
        if (c.taken) continue;
        const std::string text = c.text;
        const std::string key = text.substr(0, text.find('='));
        EXPECT_EQ(error, "--set " + key + ": the value must be a number from " + c.range + ", not '" +
                             text.substr(text.find('=') + 1) + "'");
    }
}

// A stored report kind outside the range --set holds "Report" to is read as the first kind, HTML.
TEST(SetAssignment, AStoredReportKindOutsideTheRangeIsHtml) {
    Preferences prefs{};
    for (const int32_t stored : {-1, 0, 1, 2, 3, 4, 7}) {
        prefs.SetInt(pref::Report, stored);
        SettingChange change;
        std::string error;
        const bool taken = ParseSettingAssignment("Report=" + std::to_string(stored), &change, &error);
        EXPECT_EQ(ReportKindOf(prefs), taken ? stored : 1) << stored;
    }
}

TEST(SetAssignment, ATakenChoiceKeepsItsValueAndField) {
    SettingChange change;
    std::string error;
    ASSERT_TRUE(ParseSettingAssignment("Report=2", &change, &error)) << error;
    EXPECT_EQ(change.value, 2);
    EXPECT_EQ(change.offset, pref::Report);
}

}  // namespace

// An empty --if-due is no condition: it is refused as a malformed one is, not taken as none.
TEST(StartArguments, AnEmptyIfDueIsRefused) {
    StartOptions options;
    std::string error;
    EXPECT_FALSE(ParseStartArguments({"--scheduled", "--if-due", ""}, &options, &error));
    EXPECT_EQ(error, "--if-due needs TYPE:YYYY-MM-DD:WEEKS, not ''");
    error.clear();
    EXPECT_TRUE(ParseStartArguments({"--scheduled", "--if-due", "1:2024-03-04:1"}, &options, &error)) << error;
    EXPECT_EQ(options.ifDue, "1:2024-03-04:1");
}
