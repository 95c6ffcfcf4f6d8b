// The scheduled task's operations over a crontab file (QN_CRONTAB_FILE; never the user's own), the
// --schedule page values and the --if-due test.
#include "data/task_scheduler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "core/preferences.h"
#include "core/start_options.h"
#include "data/crontab.h"
#include "data/schedule_command.h"
#include "data/scheduled_start.h"
#include "platform/os/run_lock.h"
#include "runtime/time/dates.h"
#include "support/test_support.h"

namespace {

// Runs the scheduled task's operations against a crontab in a private home, then checks page
// filling and the due test without a crontab. A fixture test puts values in the shared schedule
// page and preferences, calls an operation and looks at the crontab text or at the block parsed
// from it. That state is process-wide, so the fixture resets it before each test. A trigger can
// only be set on a task that exists, so creation comes first. The operations that change the task
// return 0 when done and 1 when refused, and a refusal leaves the file as it was.
uint32_t Seconds(int y, int mo, int d, int h, int mi) {
    DateRecord r{static_cast<int16_t>(y), static_cast<int16_t>(mo), static_cast<int16_t>(d),
                 static_cast<int16_t>(h), static_cast<int16_t>(mi), 0, 0};
    uint32_t s = 0;
    DateRecordToSeconds(&r, &s);
    return s;
}

// Lines that belong to somebody else. The operations must keep them byte for byte, so tests
// compare them as the start of the file, and as the whole file once the task is deleted.
const char* const kOthers = "MAILTO=\"\"\n# backups\n0 3 * * 0 /usr/bin/backup --all\n";

class TaskScheduler : public ::testing::Test {
protected:
    // The start options, preferences, page and trigger copy outlive a test, so values left by one
    // test would otherwise reach the next.
    void SetUp() override {
        crontab_ = home_.root().file("crontab");
        setenv("QN_CRONTAB_FILE", crontab_.c_str(), 1);
        SetStartOptions(StartOptions{});
        InitPreferences(GetPreferences(), 128);
        SchedulePage() = SchedulePageValues{};
        TaskTriggerCopy() = TaskTriggerRecord{};
    }
    // Without this, later tests in the same process would inherit the path of this test's crontab.
    void TearDown() override { unsetenv("QN_CRONTAB_FILE"); }
    std::string Crontab() const { return qntest::ReadFileBytes(crontab_); }
    // The page as a user fills it for a weekly task on Monday and Friday at 10:05.
    void WeeklyPage(int hour = 10, int minute = 5) {
        SchedulePageValues& page = SchedulePage();
        page.enabled = 1;
        page.triggerType = 2;
        // 4 March 2024 is itself a Monday, so the begin date is also one of the chosen weekdays.
        page.beginStart = Seconds(2024, 3, 4, hour, minute);
        page.weeksInterval = 1;
        // The index counts from Sunday as 0, so 1 is Monday and 5 is Friday. As a mask that is (1
        // << 1) | (1 << 5) = 0x22, the value the tests expect in the block.
        page.weekDays[1] = page.weekDays[5] = 1;
    }
    // Reads and parses the file again on each call, so it shows the state after the latest
    // operation.
    CrontabBlock Block() const { return FindTaskBlock(Crontab()); }

    qntest::PrivateHome home_;
    std::string crontab_;
};

}  // namespace

TEST_F(TaskScheduler, WithoutATaskStatusIsOneAndTheSettingsSayNoTask) {
    Preferences& prefs = GetPreferences();
    // Both settings start at 1, so the zeros expected below prove that the status call wrote them.
    prefs.SetByte(pref::TaskExists, 1);
    prefs.SetInt(pref::TaskScheduler, 1);
    EXPECT_EQ(GetScheduledTaskStatus(), 1u);
    EXPECT_EQ(prefs.GetByte(pref::TaskExists), 0);
    EXPECT_EQ(prefs.GetInt(pref::TaskScheduler), 0);
    EXPECT_FALSE(ScheduledTaskExists());
    EXPECT_EQ(ReadScheduledTaskSettings(), 1);
    EXPECT_EQ(SetScheduledTaskTrigger(), 1);
    EXPECT_EQ(SetScheduledTaskEnabled(), 1);
    EXPECT_EQ(DeleteScheduledTaskTrigger(), 1);
    EXPECT_EQ(DeleteScheduledTask(), 1);
    // None of the refused calls may create a crontab as a side effect.
    EXPECT_FALSE(qntest::FileExists(crontab_));
}

TEST_F(TaskScheduler, SecondCreateFailsWithTheNewWorkItemLine) {
    qntest::WriteFileBytes(crontab_, kOthers);
    // The new block goes after the existing lines. It has flags 0 and no cron line yet, because no
    // trigger has been set.
    ASSERT_EQ(CreateScheduledTask(), 0);
    EXPECT_EQ(Crontab(), std::string(kOthers) +
                             "# QN Log Vazozaza BEGIN\n#  This is a schedule task from Quillane Log Vazozaza.\n"
                             "# task flags=0\n# QN Log Vazozaza END\n");
    const std::string first = Crontab();
    // The capture covers just the second call, so the comparison below also shows that the message
    // is the only thing it prints to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateScheduledTask(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed calling NewWorkItem, error = 0x80070050\n");
    EXPECT_EQ(Crontab(), first);
}

TEST_F(TaskScheduler, WeeklyTriggerStartsAMinuteLaterAndReadsBack) {
    qntest::WriteFileBytes(crontab_, kOthers);
    ASSERT_EQ(CreateScheduledTask(), 0);
    WeeklyPage();
    ASSERT_EQ(SetScheduledTaskTrigger(), 0);
    const CrontabBlock block = Block();
    ASSERT_EQ(block.state, CrontabBlock::State::kPresent);
    // Monday and Friday as bits 1 and 5: 0x02 + 0x20 = 0x22.
    EXPECT_EQ(block.task.days, 0x22u);
    // The page says 10:05, and the stored start is one minute later.
    EXPECT_EQ(block.task.minute, 6);
    const std::string text = Crontab();
    EXPECT_EQ(text.substr(0, std::string(kOthers).size()), kOthers);
    EXPECT_NE(text.find("\n6 10 * * 1,5 cd '"), std::string::npos) << text;
    // The value holds the trigger type, the begin date and the interval: weekly, from 4 March
    // 2024, every week. Cron's five fields can hold neither a begin date nor a week interval, so
    // the started run has to test them itself.
    EXPECT_NE(text.find(" --scheduled --if-due '2:2024-03-04:1'\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("pass"), std::string::npos) << "no credential of any kind is written";

    // Clears the page, so the values checked below can only have come from the crontab.
    SchedulePage() = SchedulePageValues{};
    ASSERT_EQ(ReadScheduledTaskSettings(), 0);
    const Preferences& prefs = GetPreferences();
    EXPECT_EQ(prefs.GetByte(pref::TaskExists), 1);
    EXPECT_EQ(prefs.GetUInt(pref::TriggerStart), Seconds(2024, 3, 4, 10, 6));
    EXPECT_EQ(prefs.GetInt(pref::TriggerType), 2);
    // The page receives the shifted time 10:06, not the 10:05 that was entered.
    EXPECT_EQ(SchedulePage().beginStart, Seconds(2024, 3, 4, 10, 6));
    EXPECT_EQ(SchedulePage().weekDays[1] + SchedulePage().weekDays[5], 2);
    const TaskTriggerRecord& copy = TaskTriggerCopy();
    EXPECT_EQ(copy.WeeklyDays, 0x22);
    EXPECT_EQ(copy.WeeksInterval, 1);
    EXPECT_EQ(copy.StartHour, 10);
    EXPECT_EQ(copy.StartMinute, 6);
    EXPECT_EQ(copy.BeginDay, 4);
}

// The task starts one minute after the time on the page, in its comment and in its cron line
// alike; minute 59 has no later minute in its hour and stays, and the hour never moves.
TEST_F(TaskScheduler, StartIsOneMinuteLaterButFiftyNineStays) {
    struct Case {
        int hour, minute;
        const char* time;
        const char* cron;
    };
    const Case cases[] = {
        {10, 5, "time=10:06", "\n6 10 * * 1,5 "},   {0, 0, "time=00:01", "\n1 0 * * 1,5 "},
        {23, 58, "time=23:59", "\n59 23 * * 1,5 "}, {23, 59, "time=23:59", "\n59 23 * * 1,5 "},
        {10, 59, "time=10:59", "\n59 10 * * 1,5 "},
    };
    ASSERT_EQ(CreateScheduledTask(), 0);
    // All cases reuse one task: each call replaces the trigger set by the case before it.
    for (const Case& c : cases) {
        WeeklyPage(c.hour, c.minute);
        ASSERT_EQ(SetScheduledTaskTrigger(), 0) << c.time;
        const std::string text = Crontab();
        // The spaces around the time make it match as a whole field of the task's comment.
        EXPECT_NE(text.find(std::string(" ") + c.time + " "), std::string::npos) << c.hour << ":" << c.minute << "\n" << text;
        EXPECT_NE(text.find(c.cron), std::string::npos) << c.hour << ":" << c.minute << "\n" << text;
        EXPECT_EQ(Block().task.hour, c.hour);
    }
}

TEST_F(TaskScheduler, MonthlyByDateAndTheEndDateIsOnlyStored) {
    ASSERT_EQ(CreateScheduledTask(), 0);
    SchedulePageValues& page = SchedulePage();
    page.triggerType = 3;
    page.beginStart = Seconds(2024, 1, 1, 7, 30);
    // The end date is found again in the block, but the cron line has no field for it.
    page.endDate = Seconds(2024, 12, 31, 0, 0);
    // Bit n - 1 stands for day n, so bits 0 and 14 are the 1st and the 15th.
    page.monthDays = 1 | (1 << 14);
    // Months count from 0, so 0 and 6 are January and July. Together with the days this gives the
    // cron fields "1,15 1,7".
    page.months[0] = page.months[6] = 1;
    ASSERT_EQ(SetScheduledTaskTrigger(), 0);
    EXPECT_NE(Crontab().find("\n31 7 1,15 1,7 * cd "), std::string::npos) << Crontab();
    EXPECT_EQ(Block().task.endYear, 2024);
    EXPECT_EQ(Block().task.endDay, 31);
    // A page cron cannot express is refused and the task stays as it was.
    const std::string before = Crontab();
    // A monthly trigger without a day has nothing to put in cron's day field.
    page.monthDays = 0;
    EXPECT_EQ(SetScheduledTaskTrigger(), 1);
    // Type 7 is not a known trigger type and is refused too.
    page.triggerType = 7;
    EXPECT_EQ(SetScheduledTaskTrigger(), 1);
    EXPECT_EQ(Crontab(), before);
}

TEST_F(TaskScheduler, EnablingAndDisablingSetTheFlagsAndTheCronLine) {
    ASSERT_EQ(CreateScheduledTask(), 0);
    WeeklyPage();
    ASSERT_EQ(SetScheduledTaskTrigger(), 0);
    Preferences& prefs = GetPreferences();
    // The preference is the input of SetScheduledTaskEnabled: 0 disables the task and 1 enables
    // it.
    prefs.SetInt(pref::TaskScheduler, 0);
    ASSERT_EQ(SetScheduledTaskEnabled(), 0);
    EXPECT_EQ(Block().task.flags, 4);
    // Disabling keeps the cron line but puts a # before it, so cron skips it and enabling can
    // bring the same schedule back.
    EXPECT_NE(Crontab().find("\n#6 10 * * 1,5 cd "), std::string::npos);
    EXPECT_EQ(GetScheduledTaskStatus(), kTaskDisabled);
    prefs.SetInt(pref::TaskScheduler, 1);
    ASSERT_EQ(SetScheduledTaskEnabled(), 0);
    EXPECT_EQ(Block().task.flags, 1);
    EXPECT_NE(Crontab().find("\n6 10 * * 1,5 cd "), std::string::npos);
    // Other values leave the flags.
    prefs.SetInt(pref::TaskScheduler, 2);
    ASSERT_EQ(SetScheduledTaskEnabled(), 0);
    EXPECT_EQ(Block().task.flags, 1);
}

// Walks through the states from the weakest to the strongest. A run by this very process counts
// first, even without a task. After it comes a lock held by another run, and then the last-run
// file, which tells a ready task from one that has not run yet.
TEST_F(TaskScheduler, StatusInItsOrder) {
    ASSERT_EQ(CreateScheduledTask(), 0);
    WeeklyPage();
    ASSERT_EQ(SetScheduledTaskTrigger(), 0);
    EXPECT_EQ(GetScheduledTaskStatus(), kTaskHasNotRun);
    {
        // The inner block bounds the lock's life: it has to be gone before the next status check,
        // which expects something other than running.
        RunLock other;  // another scheduled run, as far as the lock can tell
        ASSERT_EQ(other.Acquire(ScheduledLockPath()), RunLock::Result::kAcquired);
        EXPECT_EQ(GetScheduledTaskStatus(), kTaskRunning);
    }
    // This file is the trace of an earlier run. Its presence alone changes the answer from "has
    // not run" to "ready".
    qntest::WriteFileBytes(ScheduledLastRunPath(), "2024-03-04 10:06:00\n");
    EXPECT_EQ(GetScheduledTaskStatus(), kTaskReady);
    StartOptions scheduled;
    // From here on this process counts as the scheduled run itself.
    scheduled.scheduled = true;
    SetStartOptions(scheduled);
    EXPECT_EQ(GetScheduledTaskStatus(), kTaskRunning);
    unlink(crontab_.c_str());
    EXPECT_EQ(GetScheduledTaskStatus(), kTaskRunning) << "a started run is running, task or not";
}

TEST_F(TaskScheduler, TriggerAndTaskDeletion) {
    qntest::WriteFileBytes(crontab_, kOthers);
    ASSERT_EQ(CreateScheduledTask(), 0);
    WeeklyPage();
    ASSERT_EQ(SetScheduledTaskTrigger(), 0);
    // Disables the task first, so the check after the trigger's deletion can show that flags 4
    // survive it.
    GetPreferences().SetInt(pref::TaskScheduler, 0);
    ASSERT_EQ(SetScheduledTaskEnabled(), 0);
    ASSERT_EQ(DeleteScheduledTaskTrigger(), 0);
    EXPECT_FALSE(Block().task.HasTrigger());
    EXPECT_EQ(Block().task.flags, 4) << "the task keeps its flags without a trigger";
    // There is no trigger left to delete, which is an error, while the task itself still exists.
    EXPECT_EQ(DeleteScheduledTaskTrigger(), 1);
    EXPECT_TRUE(ScheduledTaskExists());
    ASSERT_EQ(DeleteScheduledTask(), 0);
    EXPECT_EQ(Crontab(), kOthers);
    EXPECT_FALSE(ScheduledTaskExists());
}

TEST_F(TaskScheduler, DamagedBlockIsReportedAndLeftAlone) {
    // A block with its BEGIN line but no END line. Where it stops is unknown, so a rewrite or a
    // deletion could take in lines that are not the task's.
    const std::string damaged = std::string(kOthers) +
                                "# QN Log Vazozaza BEGIN\n#  This is a schedule task from Quillane Log Vazozaza.\n"
                                "# task flags=1\n";
    qntest::WriteFileBytes(crontab_, damaged);
    // The page and the preference hold usable values, so the refusals below come from the block
    // and not from the input.
    WeeklyPage();
    GetPreferences().SetInt(pref::TaskScheduler, 0);
    EXPECT_EQ(GetScheduledTaskStatus(), 1u);
    EXPECT_EQ(ReadScheduledTaskSettings(), 1);
    EXPECT_EQ(CreateScheduledTask(), 1);
    EXPECT_NE(LastSchedulerError().find("damaged"), std::string::npos);
    EXPECT_EQ(SetScheduledTaskTrigger(), 1);
    EXPECT_EQ(SetScheduledTaskEnabled(), 1);
    EXPECT_EQ(DeleteScheduledTaskTrigger(), 1);
    EXPECT_EQ(DeleteScheduledTask(), 1);
    // One comparison after all the calls covers them together: not one of them changed a byte.
    EXPECT_EQ(Crontab(), damaged);
}

TEST_F(TaskScheduler, StartingTheSchedulerRunsNothing) {
    // A program named like a scheduler on the PATH would leave a mark if it were started.
    const std::string bin = home_.root().file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    const std::string mark = home_.root().file("started");
    for (const char* name : {"mstask.exe", "crontab", "cron", "systemctl", "service"}) {
        const std::string path = bin + "/" + name;
        qntest::WriteFileBytes(path, "#!/bin/sh\ntouch '" + mark + "'\n");
        chmod(path.c_str(), 0700);
    }
    // Copies the value into a string, because the pointer from getenv may no longer be valid after
    // setenv changes the variable.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(StartTaskScheduler(), 0);
    ASSERT_EQ(CreateScheduledTask(), 0);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(qntest::FileExists(mark));
}

TEST(SchedulePage, FilledFromTheCommandsValues) {
    using Options = std::vector<std::pair<std::string, std::string>>;
    // The time of day is 15:00, later than the 10:05 used below. The page still gets today's date
    // with 10:05, since "today" supplies only the date when --begin is absent.
    const uint32_t today = Seconds(2024, 3, 4, 15, 0);
    SchedulePageValues page;
    std::string error;
    // "Mon,fri" shows that the case of day names does not matter.
    ASSERT_TRUE(FillSchedulePage("weekly", Options{{"--at", "10:05"}, {"--days", "Mon,fri"}, {"--every", "2"}}, today,
                                 &page, &error));
    EXPECT_EQ(page.triggerType, 2);
    EXPECT_EQ(page.beginStart, Seconds(2024, 3, 4, 10, 5));
    EXPECT_EQ(page.weeksInterval, 2);
    EXPECT_EQ(TriggerFromPage(page, 0).days, 0x22u);
    // Fills the same page again, now with another trigger type. The begin date is a real leap day.
    ASSERT_TRUE(FillSchedulePage("monthly", Options{{"--at", "00:00"}, {"--month-days", "1,15"}, {"--begin", "2024-02-29"},
                                                    {"--end", "2025-01-01"}},
                                 today, &page, &error));
    EXPECT_EQ(page.monthDays, 1 | (1 << 14));
    // Twelve bits set, one for each month, because --months was not given.
    EXPECT_EQ(TriggerFromPage(page, 0).months, 0xFFFu) << "every month by default";
    EXPECT_EQ(page.endDate, Seconds(2025, 1, 1, 0, 0));

    // Each row breaks one rule: a missing or repeated option, an option of another action, a time
    // or date out of range or badly written, an unknown name, a zero interval, a trailing comma or
    // an unknown action. "9:00" fails because the hour needs two digits.
    const std::pair<const char*, Options> bad[] = {
        {"weekly", {{"--at", "10:05"}}},
        {"monthly", {{"--at", "10:05"}}},
        {"daily", {}},
        {"daily", {{"--at", "24:00"}}},
        {"daily", {{"--at", "9:00"}}},
        {"daily", {{"--at", "10:05"}, {"--at", "10:06"}}},
        {"daily", {{"--at", "10:05"}, {"--days", "Mon"}}},
        {"daily", {{"--at", "10:05"}, {"--begin", "2023-02-29"}}},
        {"daily", {{"--at", "10:05"}, {"--begin", "2041-01-01"}}},
        {"weekly", {{"--at", "10:05"}, {"--days", "Mon,Funday"}}},
        {"weekly", {{"--at", "10:05"}, {"--days", "Mon"}, {"--every", "0"}}},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "32"}}},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "1,"}}},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "1"}, {"--months", "Jan,Smarch"}}},
        {"hourly", {{"--at", "10:05"}}},
    };
    for (const auto& [action, options] : bad) {
        // Emptied before each call, so the check below proves that this call gave a reason and not
        // an earlier one.
        error.clear();
        EXPECT_FALSE(FillSchedulePage(action, options, today, &page, &error)) << action;
        EXPECT_FALSE(error.empty());
    }
}

// A schedule that could never start its run is refused with the reason, as an impossible date is.
TEST(SchedulePage, AScheduleThatNeverRunsIsRefused) {
    using Options = std::vector<std::pair<std::string, std::string>>;
    const uint32_t today = Seconds(2024, 3, 4, 15, 0);
    SchedulePageValues page;
    std::string error;
    const std::string onceText = "--schedule once never runs: its date ";
    const std::string monthlyText = "--schedule monthly never runs: no day of --month-days is in a month of --months";
    // A single run is refused when its date is before today, even by one day. A monthly one is
    // refused when no chosen month has a chosen day: February has no 30th, and April, June,
    // September and November end at 30.
    const std::tuple<const char*, Options, std::string> never[] = {
        {"once", {{"--at", "10:05"}, {"--begin", "1969-07-20"}}, onceText + "1969-07-20 is past"},
        {"once", {{"--at", "10:05"}, {"--begin", "2024-03-03"}}, onceText + "2024-03-03 is past"},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "31"}, {"--months", "Feb"}}, monthlyText},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "30,31"}, {"--months", "Feb"}}, monthlyText},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "31"}, {"--months", "Apr,Jun,Sep,Nov"}}, monthlyText},
    };
    for (const auto& [action, options, text] : never) {
        error.clear();
        EXPECT_FALSE(FillSchedulePage(action, options, today, &page, &error)) << text;
        EXPECT_EQ(error, text);
    }
    // The near misses that must pass. Today's date is accepted although 10:05 is already over at
    // 15:00, as only dates are compared. The 29th exists in leap-year Februaries, one fitting
    // month (March) is enough for the 31st, and a daily schedule may begin in the past.
    const std::pair<const char*, Options> runs[] = {
        {"once", {{"--at", "10:05"}, {"--begin", "2024-03-04"}}},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "29"}, {"--months", "Feb"}}},
        {"monthly", {{"--at", "10:05"}, {"--month-days", "31"}, {"--months", "Feb,Mar"}}},
        {"daily", {{"--at", "10:05"}, {"--begin", "1969-07-20"}}},
    };
    for (const auto& [action, options] : runs) EXPECT_TRUE(FillSchedulePage(action, options, today, &page, &error)) << error;
}

TEST(ScheduledStartDue, CronsFieldsAreCompletedHere) {
    // Weeks count from Sunday. For begin 2024-03-06 and interval 2, the begin week is 3 to 9
    // March, 10 to 16 March is off, and 17 March opens the next on week. With interval 3 the next
    // on week is 24 to 30 March, so the 27th is due. The weekday itself is not tested here, as
    // cron has already matched it.
    const struct {
        const char* text;
        int year, month, day;
        int due;
    } cases[] = {
        {"0:2024-03-04:1", 2024, 3, 4, 1},   // once, on its day
        {"0:2024-03-04:1", 2025, 3, 4, 0},   // once, the same day a year later
        {"1:2024-03-04:1", 2024, 3, 3, 0},   // before the begin date
        {"1:2024-03-04:1", 2030, 1, 1, 1},
        {"3:2024-03-04:1", 2024, 4, 1, 1},
        {"2:2024-03-06:2", 2024, 3, 4, 0},   // begin is a Wednesday; its Monday is before it
        {"2:2024-03-06:2", 2024, 3, 8, 1},   // the begin week
        {"2:2024-03-06:2", 2024, 3, 11, 0},  // the off week
        {"2:2024-03-06:2", 2024, 3, 17, 1},  // Sunday starts the next on week
        {"2:2024-03-06:2", 2024, 3, 16, 0},
        {"2:2024-03-06:3", 2024, 3, 27, 1},
        {"2:2024-03-06:1", 2024, 3, 11, 1},
    };
    for (const auto& c : cases) {
        DateRecord today{static_cast<int16_t>(c.year), static_cast<int16_t>(c.month), static_cast<int16_t>(c.day), 0, 0, 0, 0};
        std::string error;
        EXPECT_EQ(IsScheduledStartDue(c.text, today, &error), c.due) << c.text << " " << c.year << "-" << c.month << "-" << c.day;
    }
    // Today equals the begin date used in most of the bad values, so they fail because of their
    // form and not because the date has not come.
    DateRecord today{2024, 3, 4, 0, 0, 0, 0};
    for (const char* bad : {"", "1", "4:2024-03-04:1", "1:2024-02-30:1", "1:2024-03-04:0", "2:2024-03-04:53",
                            "1:2024-03-04:", "1:2024/03/04:1", "1:2024-03-04:1x", "x:2024-03-04:1"}) {
        std::string error;
        // The answer has three values: 1 is due, 0 is not due, and -1 is a value that cannot be
        // read, which also sets the error text.
        EXPECT_EQ(IsScheduledStartDue(bad, today, &error), -1) << bad;
        EXPECT_FALSE(error.empty());
    }
}
