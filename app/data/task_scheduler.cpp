// The scheduled task's operations over the crontab block.
#include "data/task_scheduler.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/preferences.h"
#include "core/start_options.h"
#include "data/crontab.h"
#include "platform/os/folders.h"
#include "platform/os/run_lock.h"
#include "runtime/time/dates.h"

namespace {

// Keeps the scheduled task as a block in the user's crontab and carries its values to and from the
// settings page. A change runs one path: Load reads the table and finds the block, Activate also
// requires a task, a CronTask is altered, and Store or RemoveTaskBlock gives the new text for
// WriteCrontab. The page, the trigger copy and the last error are file-wide variables without a
// lock, so the operations that use them belong on one thread; ReadScheduledTaskStatus works on
// locals instead. The status also depends on the lock and the run record in the state folder.
SchedulePageValues gPage;
TaskTriggerRecord gCopy;
std::string gError;
// The last read found the crontab unreadable or the block damaged (not merely no task).
bool gCrontabFault = false;

// The block was found in this very text, so the two must stay together until the table is written
// back.
struct Loaded {
    std::string text;
    CrontabBlock block;
};

// Reads the crontab and finds the block; false (reason kept) when it cannot be read or the block
// is damaged.
bool Load(Loaded* out) {
    gError.clear();
    // Set before the first test so that both early returns leave it true; only a readable table
    // with an undamaged block clears it. A table without the task is still a success here.
    gCrontabFault = true;
    if (!ReadCrontab(&out->text, &gError)) return false;
    out->block = FindTaskBlock(out->text);
    if (out->block.state == CrontabBlock::State::kDamaged) {
        gError = "the scheduled task's block in the crontab is damaged; it was left as it is";
        return false;
    }
    gCrontabFault = false;
    return true;
}

// Reads and requires the task.
bool Activate(Loaded* out) {
    if (!Load(out)) return false;
    if (out->block.state != CrontabBlock::State::kPresent) {
        // The fault flag is already false at this point, which is how a caller tells a missing
        // task from a crontab that could not be used.
        gError = "there is no scheduled task";
        return false;
    }
    return true;
}

std::string ProgramPath() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so the returned length bounds the string. An error or
    // an empty result gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    return std::string(path, static_cast<size_t>(n));
}

// The command as it must run from cron, which gives only HOME, PATH and SHELL: the program by its
// full path, and the folders of this session.
CronCommand CommandOfThisProgram() {
    CronCommand command;
    command.program = ProgramPath();
    command.programFolder = GetProgramFolder();
    for (auto [name, target] : {std::pair{"XDG_CONFIG_HOME", &command.configHome},
                                std::pair{"XDG_STATE_HOME", &command.stateHome},
                                std::pair{"XDG_DOCUMENTS_DIR", &command.documentsDir}}) {
        const char* value = std::getenv(name);
        // A variable that is unset or empty leaves the field at its default.
        if (value && value[0]) *target = value;
    }
    return command;
}

// The command is built anew on each store, so a change of trigger or flags also renews the program
// path and folders in the block. When the block cannot be built, the crontab is not touched.
bool Store(const Loaded& loaded, const CronTask& task) {
    std::string text;
    if (!ReplaceTaskBlock(loaded.text, loaded.block, task, CommandOfThisProgram(), &text)) {
        gError = "the trigger cannot be written as a cron line (a path with a line break, or no day chosen)";
        return false;
    }
    return WriteCrontab(text, &gError);
}

DateRecord RecordOf(uint32_t seconds) {
    DateRecord r{};
    SecondsToDateRecord(seconds, &r);
    return r;
}

}  // namespace

SchedulePageValues& SchedulePage() { return gPage; }
TaskTriggerRecord& TaskTriggerCopy() { return gCopy; }
const std::string& LastSchedulerError() { return gError; }
// A failed write does not count as a crontab fault, since Load has cleared the flag by then.
bool LastSchedulerErrorIsCrontabFault() { return gCrontabFault && !gError.empty(); }

std::string ScheduledLockPath() { return JoinPath(GetStateFolder(), "scheduled.lock"); }
std::string ScheduledLastRunPath() { return JoinPath(GetStateFolder(), "scheduled-last-run"); }

int StartTaskScheduler() { return 0; }

int CreateScheduledTask() {
    Loaded loaded;
    if (!Load(&loaded)) return 1;
    if (loaded.block.state == CrontabBlock::State::kPresent) {
        // The task's name is taken: the code the scheduler gives for a file that exists.
        std::fprintf(stderr, "Failed calling NewWorkItem, error = 0x%x\n", 0x80070050u);
        gError = "the scheduled task exists already";
        return 1;
    }
    // The new task has no trigger yet; SetScheduledTaskTrigger gives it one later, and that call
    // needs the block to be there.
    CronTask task;  // no trigger, no flags
    return Store(loaded, task) ? 0 : 1;
}

namespace {

// The status of a task found in the crontab.
uint32_t StatusOfTask(const CronTask& task) {
    // The order decides when several hold: a task disabled during its run reports disabled, not
    // running. The lock is tested before the record because a run holds it from before the record
    // is written.
    if (task.flags == kTaskFlagDisabled) return kTaskDisabled;
    if (IsRunLockHeld(ScheduledLockPath())) return kTaskRunning;
    if (access(ScheduledLastRunPath().c_str(), F_OK) != 0) return kTaskHasNotRun;
    return kTaskReady;
}

}  // namespace

uint32_t GetScheduledTaskStatus() {
    Preferences& prefs = GetPreferences();
    // A run started by the task is the task running, whether cron or a person started it.
    if (GetStartOptions().scheduled) return kTaskRunning;
    Loaded loaded;
    if (!Activate(&loaded)) {
        // An unreadable crontab ends here as well, so the settings then also say that no task
        // exists.
        prefs.SetByte(pref::TaskExists, 0);
        prefs.SetInt(pref::TaskScheduler, 0);
        return 1;
    }
    return StatusOfTask(loaded.block.task);
}

uint32_t ReadScheduledTaskStatus() {
    if (GetStartOptions().scheduled) return kTaskRunning;
    // The error goes to a local and is dropped, so gError keeps the reason of the last real
    // operation.
    std::string text, error;
    if (!ReadCrontab(&text, &error)) return 1;
    const CrontabBlock block = FindTaskBlock(text);
    return block.state == CrontabBlock::State::kPresent ? StatusOfTask(block.task) : 1;
}

int ReadScheduledTaskSettings() {
    Preferences& prefs = GetPreferences();
    Loaded loaded;
    if (!Activate(&loaded)) {
        prefs.SetByte(pref::TaskExists, 0);
        prefs.SetInt(pref::TaskScheduler, 0);
        return 1;
    }
    prefs.SetByte(pref::TaskExists, 1);
    // Outside a scheduled start this reads the crontab a second time. A task that has gone in
    // between gives 1, which matches neither test below.
    const uint32_t status = GetScheduledTaskStatus();
    // A running status changes nothing, so the setting keeps its earlier value while a run is
    // under way.
    if (status == kTaskReady || status == kTaskHasNotRun) prefs.SetInt(pref::TaskScheduler, 1);
    if (status == kTaskDisabled) prefs.SetInt(pref::TaskScheduler, 0);
    gPage.enabled = prefs.GetInt(pref::TaskScheduler);
    const CronTask& task = loaded.block.task;
    // Without a trigger the page, the copy and the trigger settings keep what they held before.
    if (task.HasTrigger()) {
        // Must come after gPage.enabled is set above, because the copy takes its Enabled value
        // from the page.
        CopyTaskTrigger(task);
        DateRecord start{static_cast<int16_t>(task.beginYear), static_cast<int16_t>(task.beginMonth),
                         static_cast<int16_t>(task.beginDay), static_cast<int16_t>(task.hour),
                         static_cast<int16_t>(task.minute), 0, 0};
        uint32_t seconds = 0;
        DateRecordToSeconds(&start, &seconds);
        prefs.SetUInt(pref::TriggerStart, seconds);
        prefs.SetInt(pref::TriggerType, task.type);
        if (task.type == 2) {
            // Bit 0 is Sunday: a mask of 34 is 2 + 32, bits 1 and 5, so Monday and Friday are
            // ticked.
            for (int i = 0; i < 7; ++i) gPage.weekDays[i] = (task.days >> i) & 1;
            gPage.weeksInterval = task.every;
        }
        if (task.type == 3) {
            for (int i = 0; i < 12; ++i) gPage.months[i] = (task.months >> i) & 1;
            gPage.monthDays = static_cast<int32_t>(task.monthDays);
        }
        gPage.triggerType = task.type;
        gPage.beginStart = seconds;
    }
    return 0;
}

CronTask TriggerFromPage(const SchedulePageValues& page, int32_t flags) {
    CronTask task;
    const DateRecord begin = RecordOf(page.beginStart);
    task.type = page.triggerType;
    task.beginYear = begin.year;
    task.beginMonth = begin.month;
    task.beginDay = begin.day;
    task.hour = begin.hour;
    // One minute later, as the task was always set; there is no minute 60 to move to.
    task.minute = begin.minute < 59 ? begin.minute + 1 : 59;
    // Zero means no end date, and the task's end fields then stay at their defaults.
    if (page.endDate != 0) {
        const DateRecord end = RecordOf(page.endDate);
        task.endYear = end.year;
        task.endMonth = end.month;
        task.endDay = end.day;
    }
    if (task.type == 2) {
        // An interval outside 1 to 52 becomes 1. These are the limits IsScheduledStartDue accepts,
        // so a stored value is not refused when the task starts.
        task.every = page.weeksInterval >= 1 && page.weeksInterval <= 52 ? page.weeksInterval : 1;
        for (int i = 0; i < 7; ++i) {
            if (page.weekDays[i]) task.days |= 1u << i;
        }
    }
    if (task.type == 3) {
        // Keeps the 31 bits for days 1 to 31 and drops the sign bit. Days 1 and 15 are bits 0 and
        // 14, a mask of 1 + 16384 = 16385.
        task.monthDays = static_cast<uint32_t>(page.monthDays) & 0x7FFFFFFFu;
        for (int i = 0; i < 12; ++i) {
            if (page.months[i]) task.months |= 1u << i;
        }
    }
    task.flags = flags;
    return task;
}

// Weekly and monthly values are filled only for their own type, so leftovers of another type do
// not show up as a difference. The end date has no field in the record, so a change of it alone
// compares as equal.
TaskTriggerRecord TriggerRecordOf(const CronTask& trigger, int32_t enabled) {
    TaskTriggerRecord r;
    r.Enabled = enabled;
    r.Type = trigger.type;
    r.BeginYear = static_cast<int16_t>(trigger.beginYear);
    r.BeginMonth = static_cast<int16_t>(trigger.beginMonth);
    r.BeginDay = static_cast<int16_t>(trigger.beginDay);
    r.StartHour = static_cast<int16_t>(trigger.hour);
    r.StartMinute = static_cast<int16_t>(trigger.minute);
    if (trigger.type == 2) {
        r.WeeklyDays = static_cast<int32_t>(trigger.days);
        r.WeeksInterval = trigger.every;
    }
    if (trigger.type == 3) {
        r.Months = static_cast<int32_t>(trigger.months);
        r.MonthDays = static_cast<int32_t>(trigger.monthDays);
    }
    return r;
}

void CopyTaskTrigger(const CronTask& trigger) { gCopy = TriggerRecordOf(trigger, gPage.enabled); }

int SetScheduledTaskTrigger() {
    Loaded loaded;
    if (!Activate(&loaded)) return 1;
    // Tested before the trigger is built, because TriggerFromPage takes the type over as it is.
    if (gPage.triggerType < 0 || gPage.triggerType > 3) {
        gError = "the trigger type must be 0 to 3";
        return 1;
    }
    // The flags come from the stored task, so a new trigger does not enable a disabled task.
    const CronTask task = TriggerFromPage(gPage, loaded.block.task.flags);
    if (!Store(loaded, task)) return 1;
    // The settings are changed only after the crontab was written, so a failure leaves them as
    // they were.
    Preferences& prefs = GetPreferences();
    prefs.SetUInt(pref::TriggerStart, gPage.beginStart);
    prefs.SetInt(pref::TriggerType, gPage.triggerType);
    prefs.SetByte(pref::TaskExists, 1);
    return 0;
}

int DeleteScheduledTaskTrigger() {
    Loaded loaded;
    if (!Activate(&loaded)) return 1;
    if (!loaded.block.task.HasTrigger()) {
        gError = "the scheduled task has no trigger";
        return 1;
    }
    // A fresh CronTask with only the old flags replaces the stored one: the trigger goes, while
    // the block and the task remain.
    CronTask task;
    task.flags = loaded.block.task.flags;
    return Store(loaded, task) ? 0 : 1;
}

int SetScheduledTaskEnabled() {
    Loaded loaded;
    if (!Activate(&loaded)) return 1;
    CronTask task = loaded.block.task;
    const int32_t setting = GetPreferences().GetInt(pref::TaskScheduler);
    // A setting other than 0 or 1 leaves the flags as they are, and the comparison below then
    // finds nothing to write.
    if (setting == 1) task.flags = kTaskFlagEnabled;
    if (setting == 0) task.flags = kTaskFlagDisabled;
    if (task == loaded.block.task) return 0;
    return Store(loaded, task) ? 0 : 1;
}

bool ScheduledTaskExists() {
    Loaded loaded;
    // False also covers a crontab that could not be read; LastSchedulerErrorIsCrontabFault tells
    // the two apart.
    return Activate(&loaded);
}

int DeleteScheduledTask() {
    Loaded loaded;
    if (!Activate(&loaded)) return 1;
    // Only the block is taken out of the loaded text; the user's other lines are written back with
    // it gone.
    return WriteCrontab(RemoveTaskBlock(loaded.text, loaded.block), &gError) ? 0 : 1;
}
