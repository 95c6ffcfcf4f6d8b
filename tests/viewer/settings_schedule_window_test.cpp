// The Settings window's schedule page driven through its controls: a weekly start on Monday and
// Friday applied from the window writes the crontab block that the same values given to
// --schedule write, and a monthly "Day" choice equals the --month-days form. Every crontab is a
// file of the test's own (QN_CRONTAB_FILE).
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/preferences.h"
#include "data/schedule_command.h"
#include "data/task_scheduler.h"
#include "runtime/time/dates.h"
#include "runtime/services/settings.h"
#include "settings_fixture.h"
#include "viewer/settings_window.h"
#include "windows/form.h"

namespace {

using settingstest::SettingsTest;

class SettingsSchedulePage : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        if (HasFatalFailure()) return;
        SchedulePage() = SchedulePageValues{};
    }
    void TearDown() override {
        unsetenv("QN_CRONTAB_FILE");
        SettingsTest::TearDown();
    }
    // The crontab --schedule writes for the options, in a file of its own.
    std::string FromCommand(const std::string& action, const std::vector<std::pair<std::string, std::string>>& options,
                            SchedulePageValues* page) {
        const std::string file = dir_.file("cron-" + action + std::to_string(++runs_));
        setenv("QN_CRONTAB_FILE", file.c_str(), 1);
        GetPreferences().SetByte(pref::TaskExists, 0);
        std::string error;
        EXPECT_TRUE(FillSchedulePage(action, options, 0, page, &error)) << error;
        EXPECT_TRUE(ApplyScheduleTrigger(*page, &error)) << error;
        GetPreferences().SetInt(pref::TaskScheduler, 0);
        GetPreferences().SetByte(pref::TaskExists, 0);
        return qntest::ReadFileBytes(file);
    }
    // Sets a control as the user does: the value, then the form hears of the change.
    void Set(int16_t id, int32_t value) {
        CForm* form = TheSettingsWindow()->GetForm();
        CBox* box = form->FindBox(id);
        ASSERT_NE(box, nullptr) << id;
        form->SetBoxValue(box, value);
        form->NotifyBoxChanged(box);
    }
    // The window on its schedule page with `set` done, then Apply: the crontab it writes.
    std::string FromWindow(const std::vector<std::pair<int16_t, int32_t>>& set) {
        const std::string file = dir_.file("cron-window" + std::to_string(++runs_));
        setenv("QN_CRONTAB_FILE", file.c_str(), 1);
        CReportWindows::OpenSettingsWindow(4);
        CSettingsWindow* window = TheSettingsWindow();
        EXPECT_NE(window, nullptr);
        if (!window) return {};
        window->GetForm()->DoCommand(8010);
        window->GetForm()->DoCommand(6004);
        for (const auto& [id, value] : set) Set(id, value);
        window->GetForm()->DoCommand(7004);
        return qntest::ReadFileBytes(file);
    }
    int runs_ = 0;
};

TEST_F(SettingsSchedulePage, WeeklyFromTheWindowEqualsTheScheduleCommand) {
    SchedulePageValues page;
    const std::string expected =
        FromCommand("weekly", {{"--at", "10:05"}, {"--days", "Mon,Fri"}, {"--begin", "2027-01-04"}}, &page);
    ASSERT_NE(expected.find("QN Log Vazozaza"), std::string::npos) << expected;
    const std::string shown = FromWindow({{1105, 1},
                                          {1106, 2},
                                          {1107, static_cast<int32_t>(page.beginStart)},
                                          {1152, 1},
                                          {1156, 1}});
    EXPECT_EQ(shown, expected);
    EXPECT_NE(shown.find(" * * 1,5 "), std::string::npos) << shown;  // Monday and Friday
}

TEST_F(SettingsSchedulePage, MonthlyDayFiveEqualsTheMonthDaysForm) {
    SchedulePageValues page;
    const std::string expected =
        FromCommand("monthly", {{"--at", "07:30"}, {"--month-days", "1,3"}, {"--begin", "2027-01-04"}}, &page);
    ASSERT_NE(expected.find("QN Log Vazozaza"), std::string::npos) << expected;
    std::vector<std::pair<int16_t, int32_t>> set = {
        {1105, 1}, {1106, 3}, {1107, static_cast<int32_t>(page.beginStart)}, {1149, 5}};
    for (int i = 0; i < 12; ++i) set.emplace_back(static_cast<int16_t>(1158 + i), page.months[i]);
    const std::string shown = FromWindow(set);
    EXPECT_EQ(shown, expected);
    EXPECT_NE(shown.find("monthdays=0x00000005"), std::string::npos) << shown;
}

TEST_F(SettingsSchedulePage, AClearedStartWritesNoBlock) {
    const std::string shown = FromWindow({{1105, 1}, {1106, 2}, {1107, 0}, {1152, 1}});
    EXPECT_EQ(shown.find("QN Log Vazozaza"), std::string::npos) << shown;
}

// The task state icons lie on one place: only the one for the switch's state is shown, so that the
// other, drawn greyed, no longer covers it; the switch turns them over.
TEST_F(SettingsSchedulePage, OnlyTheTaskStateIconOfTheSwitchIsShown) {
    setenv("QN_CRONTAB_FILE", dir_.file("cron-icons").c_str(), 1);
    GetPreferences().SetInt(pref::TaskScheduler, 0);
    CReportWindows::OpenSettingsWindow(4);
    CSettingsWindow* window = TheSettingsWindow();
    ASSERT_NE(window, nullptr);
    window->GetForm()->DoCommand(8010);
    window->GetForm()->DoCommand(6004);
    CForm* form = window->GetForm();
    CBox* off = form->FindBox(1122);
    CBox* on = form->FindBox(1109);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_FALSE(off->IsHidden());
    EXPECT_TRUE(on->IsHidden());
    Set(1105, 1);
    EXPECT_TRUE(off->IsHidden());
    EXPECT_FALSE(on->IsHidden());
    Set(1105, 0);
    EXPECT_FALSE(off->IsHidden());
    EXPECT_TRUE(on->IsHidden());
}

// A page with no task offers the next whole hour of today as its start, and OK schedules the task
// at the start the page showed (one minute later, as every trigger is set).
TEST_F(SettingsSchedulePage, AFreshPageOffersTheNextWholeHourAndSchedulesIt) {
    const uint32_t before = GetNowSeconds(nullptr);
    const std::string shown = FromWindow({{1105, 1}, {1106, 1}});
    const uint32_t after = GetNowSeconds(nullptr);
    const uint32_t offered = static_cast<uint32_t>(TheSettingsWindow()->GetForm()->GetValueByID(1107));
    EXPECT_TRUE(offered == (before / 3600 + 1) * 3600 || offered == (after / 3600 + 1) * 3600) << offered;
    DateRecord start{};
    SecondsToDateRecord(offered, &start);
    EXPECT_EQ(start.minute, 0);
    EXPECT_NE(shown.find("QN Log Vazozaza"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n1 " + std::to_string(start.hour) + " * * * "), std::string::npos) << shown;
}

}  // namespace

namespace {

// With no task yet, the page offers the fields' own defaults: Monthly on the 1st (never "Day 0",
// which names no day) and Weekly every week, with the scheduler off or on.
TEST_F(SettingsSchedulePage, AFreshPageOffersTheFirstOfTheMonthAndEveryWeek) {
    for (int32_t scheduler : {0, 1}) {
        SCOPED_TRACE(scheduler);
        setenv("QN_CRONTAB_FILE", dir_.file("cron-empty" + std::to_string(scheduler)).c_str(), 1);
        SchedulePage() = SchedulePageValues{};
        GetPreferences().SetInt(pref::TaskScheduler, scheduler);
        CReportWindows::OpenSettingsWindow(4);
        CSettingsWindow* window = TheSettingsWindow();
        ASSERT_NE(window, nullptr);
        window->RefreshSchedulePage();
        CForm* form = window->GetForm();
        EXPECT_EQ(form->GetValueByID(1149), 1);
        EXPECT_EQ(form->GetValueByID(1040), 1);
    }
}

}  // namespace
