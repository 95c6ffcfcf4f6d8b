// The analyser's scheduled task "QN Log Vazozaza", kept as one block in the user's crontab: create
// it, read its status and trigger into the settings, set or delete its trigger, enable or disable
// it, delete it. Cron starts the program with --scheduled; that is how a run knows it is the task's.
// No account password exists here: cron runs the user's own crontab as the user.
#pragma once
#include <cstdint>
#include <string>

// Status codes as the settings understand them.
constexpr uint32_t kTaskReady = 0x41300, kTaskRunning = 0x41301, kTaskDisabled = 0x41302, kTaskHasNotRun = 0x41303;
// The flags of an enabled and of a disabled task.
constexpr int32_t kTaskFlagEnabled = 1, kTaskFlagDisabled = 4;

// The scheduling page of the Settings window: the values of its controls, which the window binds.
struct SchedulePageValues {
    int32_t enabled = 0;        // 1105 check box
    int32_t triggerType = 0;    // 1106: 0 once, 1 daily, 2 weekly, 3 monthly by date
    uint32_t beginStart = 0;    // 1107: begin date and start time, framework seconds
    uint32_t endDate = 0;       // 1108: end date, framework seconds (stored, no effect)
    int32_t weeksInterval = 1;  // 1040
    int32_t monthDays = 0;      // 1149: days-of-month mask, bit d - 1 for day d
    uint8_t weekDays[7] = {};   // 1151 to 1157, Sunday to Saturday
    uint8_t months[12] = {};    // 1158 to 1169, January to December
};
SchedulePageValues& SchedulePage();

// What was last read from the task's trigger, so that a change on the page can be seen.
struct TaskTriggerRecord {
    int32_t Enabled = 0;
    int32_t Type = 0;
    int16_t BeginYear = 0, BeginMonth = 0, BeginDay = 0;
    int16_t StartHour = 0, StartMinute = 0;
    int32_t WeeklyDays = 0;
    int32_t WeeksInterval = 0;
    int32_t Months = 0;
    int32_t MonthDays = 0;
    bool operator==(const TaskTriggerRecord&) const = default;
};
TaskTriggerRecord& TaskTriggerCopy();

struct CronTask;

// Each operation reads the crontab and, when it changes the task, writes it back whole. A failed
// read or write, and a damaged block, are failures; the reason is kept for the caller.
int CreateScheduledTask();            // 0, or 1 (a task exists: the NewWorkItem line on stderr)
uint32_t GetScheduledTaskStatus();    // the status code, 1 without a (readable) task
// The same status read with nothing changed: no setting, no last error. It may run on a thread of
// its own while the program's thread goes on (the crontab program takes tens of milliseconds).
uint32_t ReadScheduledTaskStatus();
int ReadScheduledTaskSettings();      // 0 once the status was read, 1 otherwise
int SetScheduledTaskTrigger();        // 0, 1
int DeleteScheduledTaskTrigger();     // 0, 1 (no trigger to delete)
int SetScheduledTaskEnabled();        // 0 when the task was reached, 1 otherwise
bool ScheduledTaskExists();
int DeleteScheduledTask();            // 0 when the task was reached, 1 otherwise
void CopyTaskTrigger(const CronTask& trigger);
// Cron runs as a system service of its own: there is nothing to start and no program to look for.
int StartTaskScheduler();

// The trigger the page's values give (start minute one later, a minute of 59 stays), with `flags`.
CronTask TriggerFromPage(const SchedulePageValues& page, int32_t flags);
// The record CopyTaskTrigger would fill from that trigger, with `enabled`.
TaskTriggerRecord TriggerRecordOf(const CronTask& trigger, int32_t enabled);

// The reason the last operation failed ("" after a success).
const std::string& LastSchedulerError();
// True when the last error was the crontab's: unreadable, or the task's block damaged.
bool LastSchedulerErrorIsCrontabFault();

// <state folder>/scheduled.lock and <state folder>/scheduled-last-run.
std::string ScheduledLockPath();
std::string ScheduledLastRunPath();
