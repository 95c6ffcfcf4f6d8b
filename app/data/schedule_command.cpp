// The --schedule command over the scheduled task's operations and the preferences.
#include "data/schedule_command.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/preferences.h"
#include "core/start_options.h"
#include "data/crontab.h"
#include "data/task_scheduler.h"
#include "runtime/time/dates.h"

namespace {

// Carries out one --schedule command and leaves its exit status, output and error text in the
// shared outcome below. RunScheduleCommand loads the preferences, handles status, on, off and
// delete itself, and sends the four trigger types through FillSchedulePage, which checks the
// options without changing the task, and then ApplyScheduleTrigger, which changes it. Preferences
// are saved after the task operation has succeeded, and the task line printed is read back from
// the crontab. GetScheduleOutcome is meant to be read after the command has run.
ScheduleOutcome gOutcome;

// A name's place is its bit in the mask from NameMask and its index in the page's weekDays; the
// month names work the same way with months. They are lower case because NameMask lowers the input
// before comparing.
const char* const kDayNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
const char* const kMonthNames[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};

// Accepts digits alone, without sign or blanks. The limit of four characters keeps the value at
// 9999 or less, so it cannot overflow, and *out is left untouched on failure.
bool Number(const std::string& text, int low, int high, int* out) {
    if (text.empty() || text.size() > 4) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// Empty parts are kept: "1,,3" gives "1", "" and "3", a trailing comma adds an empty part, and an
// empty text gives one empty part. Callers rely on this to refuse such lists, since an empty part
// is neither a number nor a name.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// A comma list of names (case does not matter) as a mask.
bool NameMask(const std::string& text, const char* const* names, int count, uint32_t* mask) {
    *mask = 0;
    // Each part is a copy, as it is lowered in place. "Mon,wed" sets bits 1 and 3, so the mask is
    // 10; a repeated name sets the same bit again.
    for (std::string part : Split(text)) {
        for (char& c : part) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        int i = 0;
        while (i < count && part != names[i]) ++i;
        // The mask may already hold bits of earlier names here, so it has no meaning after a false
        // result.
        if (i == count) return false;
        *mask |= 1u << i;
    }
    return true;
}

// The form is exact, with leading zeros. The length is tested before the characters are indexed,
// and the month length last, as it needs the parsed month and year: 2023-02-29 is refused and
// 2024-02-29 accepted.
bool DateOption(const std::string& text, int hour, int minute, uint32_t* seconds) {
    int year = 0, month = 0, day = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Number(text.substr(0, 4), 1904, 2039, &year) ||
        !Number(text.substr(5, 2), 1, 12, &month) || !Number(text.substr(8, 2), 1, 31, &day) ||
        day > DaysInMonth(month, year)) {
        return false;
    }
    DateRecord r{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day),
                 static_cast<int16_t>(hour), static_cast<int16_t>(minute), 0, 0};
    return DateRecordToSeconds(&r, seconds);
}

// Gives local midnight through the same conversion as DateOption, so that the two results can be
// compared.
uint32_t TodayInSeconds() {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    DateRecord r{static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                 static_cast<int16_t>(local.tm_mday), 0, 0, 0, 0};
    uint32_t seconds = 0;
    DateRecordToSeconds(&r, &seconds);
    return seconds;
}

// Status 1 is written in decimal and other values in hexadecimal: 1 gives "status=1" and 267 gives
// "status=0x10b".
std::string StatusText(uint32_t status) {
    char text[32];
    std::snprintf(text, sizeof text, status == 1 ? "status=%u" : "status=0x%x", status);
    return text;
}

// The task line as it stands now ("" without a readable task).
std::string CurrentTaskLine() {
    std::string text, error;
    if (!ReadCrontab(&text, &error)) return std::string();
    const CrontabBlock block = FindTaskBlock(text);
    return block.state == CrontabBlock::State::kPresent ? FormatTaskLine(block.task) : std::string();
}

// The 0 returned is the result of RunScheduleCommand, so callers can write `return Fail(...)`; the
// failure itself is in the outcome. Status 2 is used for a wrong command line and 1 for an
// operation that failed.
int Fail(int status, const std::string& reason) {
    gOutcome.exitStatus = status;
    gOutcome.error = reason.empty() ? std::string("the scheduled task could not be changed") : reason;
    return 0;
}

// Records the failure itself, so a caller has only to leave out its output.
bool SavePrefs(Preferences& prefs) {
    if (SavePreferences(prefs, GetPreferencesStore(), WebFilterPatterns())) return true;
    Fail(1, "the settings could not be saved");
    return false;
}

void ApplyTrigger(const SchedulePageValues& given) {
    std::string error;
    if (!ApplyScheduleTrigger(given, &error)) {
        Fail(1, error);
        return;
    }
    if (!SavePrefs(GetPreferences())) return;
    gOutcome.output = CurrentTaskLine() + "\n";
}

}  // namespace

// Works on a local page and writes *page at the very end, so a refused command leaves the caller's
// page as it was. `today` must be the seconds of a midnight or later on the current day, counted
// as DateOption counts them.
bool FillSchedulePage(const std::string& action, const std::vector<std::pair<std::string, std::string>>& options,
                      uint32_t today, SchedulePageValues* page, std::string* error) {
    // The index of the name is the trigger type, which the checks below use as 2 for weekly and 3
    // for monthly.
    const char* const types[4] = {"once", "daily", "weekly", "monthly"};
    int type = 0;
    while (type < 4 && action != types[type]) ++type;
    if (type == 4) {
        *error = "--schedule needs once, daily, weekly, monthly, on, off, delete or status, not '" + action + "'";
        return false;
    }
    SchedulePageValues values;
    values.triggerType = type;
    values.enabled = 1;
    std::string at, begin, end, days, every, monthDays, months;
    const std::pair<const char*, std::string*> known[] = {
        {"--at", &at}, {"--begin", &begin}, {"--end", &end}, {"--days", &days},
        {"--every", &every}, {"--month-days", &monthDays}, {"--months", &months},
    };
    for (const auto& [name, value] : options) {
        for (const auto& [option, target] : known) {
            if (name != option) continue;
            // A filled target marks an option already given; this works because empty values are
            // refused here too.
            if (!target->empty() || value.empty()) {
                *error = name + (value.empty() ? " needs a value" : " is given twice");
                return false;
            }
            *target = value;
        }
    }
    if ((!days.empty() || !every.empty()) && type != 2) {
        *error = "--days and --every belong to --schedule weekly";
        return false;
    }
    if ((!monthDays.empty() || !months.empty()) && type != 3) {
        *error = "--month-days and --months belong to --schedule monthly";
        return false;
    }
    int hour = 0, minute = 0;
    // Both parts need two digits: "08:30" is accepted and "8:30" is not.
    if (at.size() != 5 || at[2] != ':' || !Number(at.substr(0, 2), 0, 23, &hour) ||
        !Number(at.substr(3, 2), 0, 59, &minute)) {
        *error = "--schedule " + action + " needs --at HH:MM" + (at.empty() ? std::string() : ", not '" + at + "'");
        return false;
    }
    // The default is written as text so that it takes the same path through DateOption as a given
    // date and picks up the time of day there.
    if (begin.empty()) {
        DateRecord r{};
        SecondsToDateRecord(today, &r);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", r.year, r.month, r.day);
        begin = text;
    }
    if (!DateOption(begin, hour, minute, &values.beginStart)) {
        *error = "--begin needs a date YYYY-MM-DD from 1904 to 2039, not '" + begin + "'";
        return false;
    }
    // A task that runs once runs on its begin date only: one already past would never run.
    if (type == 0 && values.beginStart / 86400 < today / 86400) {
        *error = "--schedule once never runs: its date " + begin + " is past";
        return false;
    }
    // The end is stored as midnight at the start of its date; without --end the page keeps its
    // default.
    if (!end.empty() && !DateOption(end, 0, 0, &values.endDate)) {
        *error = "--end needs a date YYYY-MM-DD from 1904 to 2039, not '" + end + "'";
        return false;
    }
    if (type == 2) {
        uint32_t mask = 0;
        if (days.empty() || !NameMask(days, kDayNames, 7, &mask)) {
            *error = "--schedule weekly needs --days with names from Sun,Mon,Tue,Wed,Thu,Fri,Sat";
            return false;
        }
        for (int i = 0; i < 7; ++i) values.weekDays[i] = (mask >> i) & 1;
        // Without --every the page's default interval stays in force.
        if (!every.empty() && !Number(every, 1, 52, &values.weeksInterval)) {
            *error = "--every needs a number of weeks from 1 to 52, not '" + every + "'";
            return false;
        }
    }
    if (type == 3) {
        uint32_t mask = 0;
        // A missing --month-days is refused here as well, since Split then gives one empty part
        // that Number rejects.
        for (const std::string& part : Split(monthDays)) {
            int day = 0;
            if (!Number(part, 1, 31, &day)) {
                *error = "--schedule monthly needs --month-days with days from 1 to 31";
                return false;
            }
            // Day 1 is bit 0 and day 31 is bit 30, so "1,15" gives 1 + 16384 = 16385.
            mask |= 1u << (day - 1);
        }
        values.monthDays = static_cast<int32_t>(mask);
        // Twelve set bits choose the whole year when --months is missing; NameMask clears them
        // before it sets the named months.
        mask = 0xFFF;
        if (!months.empty() && !NameMask(months, kMonthNames, 12, &mask)) {
            *error = "--months needs names from Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec";
            return false;
        }
        for (int i = 0; i < 12; ++i) values.months[i] = (mask >> i) & 1;
        // Some chosen day must lie in some chosen month (the 29th of February in a leap year).
        bool runs = false;
        for (int month = 1; month <= 12 && !runs; ++month) {
            if (!values.months[month - 1]) continue;
            // Day 31 with Feb and Apr finds no date and is refused, while Feb and Mar pass because
            // of March.
            for (int day = 1; day <= DaysInMonth(month, 2024) && !runs; ++day) runs = (values.monthDays >> (day - 1)) & 1;
        }
        if (!runs) {
            *error = "--schedule monthly never runs: no day of --month-days is in a month of --months";
            return false;
        }
    }
    *page = values;
    return true;
}

int RunScheduleCommand() {
    gOutcome = ScheduleOutcome{};
    gOutcome.handled = true;
    const StartOptions& options = GetStartOptions();
    const std::string& action = options.schedule;
    Preferences& prefs = GetPreferences();
    // Loading comes before the changes, because SavePrefs later writes this same object back.
    LoadPreferences(prefs, GetPreferencesStore(), WebFilterPatterns());
    const bool plain = action == "on" || action == "off" || action == "delete" || action == "status";
    if (plain && !options.scheduleOptions.empty()) {
        return Fail(2, "--schedule " + action + " takes no " + options.scheduleOptions.front().first);
    }
    if (action == "status") {
        // The status has to be fetched first, because the fault test below asks about the error of
        // the last scheduler operation.
        const uint32_t status = GetScheduledTaskStatus();
        // A damaged block or an unreadable crontab is no "no task": it is said, as the other
        // commands say it.
        if (status == 1 && LastSchedulerErrorIsCrontabFault()) return Fail(1, LastSchedulerError());
        gOutcome.output = StatusText(status) + "\n";
        const std::string line = CurrentTaskLine();
        if (!line.empty()) gOutcome.output += line + "\n";
        return 0;
    }
    if (action == "on" || action == "off") {
        // Reading the task first also stops the command when that fails, before a preference is
        // changed.
        if (ReadScheduledTaskSettings() != 0) return Fail(1, LastSchedulerError());
        prefs.SetInt(pref::TaskScheduler, action == "on" ? 1 : 0);
        // The wanted state goes into both the preference and the page before
        // SetScheduledTaskEnabled, which takes no argument to tell it on from off.
        SchedulePage().enabled = prefs.GetInt(pref::TaskScheduler);
        if (SetScheduledTaskEnabled() != 0) return Fail(1, LastSchedulerError());
        if (SavePrefs(prefs)) gOutcome.output = CurrentTaskLine() + "\n";
        return 0;
    }
    if (action == "delete") {
        if (DeleteScheduledTask() != 0) return Fail(1, LastSchedulerError());
        // The flags are cleared only once the task has been deleted, so after a failure they still
        // describe an existing task.
        prefs.SetByte(pref::TaskExists, 0);
        prefs.SetInt(pref::TaskScheduler, 0);
        // The result needs no test: a failed save is already in the outcome, and this command
        // prints nothing on success.
        SavePrefs(prefs);
        return 0;
    }
    SchedulePageValues page;
    std::string error;
    // Option errors end the command here with status 2, before the crontab is changed.
    if (!FillSchedulePage(action, options.scheduleOptions, TodayInSeconds(), &page, &error)) return Fail(2, error);
    ApplyTrigger(page);
    return 0;
}

const ScheduleOutcome& GetScheduleOutcome() { return gOutcome; }

// Creates the task when the preferences know of none, and otherwise replaces its trigger only if
// it differs. Problems come back through *error, which is written only on failure; saving the
// preferences is left to the caller.
bool ApplyScheduleTrigger(const SchedulePageValues& given, std::string* error) {
    Preferences& prefs = GetPreferences();
    // Showing the page: the task as it stands fills the page, then the given values replace it.
    ReadScheduledTaskSettings();
    // Must be taken before the preference is set to 1 below, or the test at the end could not tell
    // that the task was disabled.
    const bool wasEnabled = prefs.GetInt(pref::TaskScheduler) == 1;
    SchedulePage() = given;
    SchedulePage().enabled = 1;
    prefs.SetInt(pref::TaskScheduler, 1);
    // Takes the scheduler's error text at the moment of failure, with a general sentence when
    // there is none.
    auto failed = [&] {
        *error = LastSchedulerError().empty() ? std::string("the scheduled task could not be changed") : LastSchedulerError();
        return false;
    };
    if (prefs.GetByte(pref::TaskExists) == 0) {
        // Without a start there is nothing to schedule yet.
        if (SchedulePage().beginStart != 0) {
            StartTaskScheduler();
            // The trigger is set only if creating the task succeeded, as || stops at the first
            // failure.
            if (CreateScheduledTask() != 0 || SetScheduledTaskTrigger() != 0) return failed();
        }
        return true;
    }
    // Compares the trigger the page asks for with the copy of the present one; when they are
    // equal, the delete and set steps are left out.
    if (TriggerRecordOf(TriggerFromPage(SchedulePage(), 0), 1) != TaskTriggerCopy()) {
        DeleteScheduledTaskTrigger();  // a task without a trigger has none to delete
        if (SetScheduledTaskTrigger() != 0) return failed();
    }
    // Ticking the enabled box of a disabled task enables it.
    if (!wasEnabled && SetScheduledTaskEnabled() != 0) return failed();
    return true;
}
