// The --schedule command: the Settings window's scheduling page without the window. It fills the
// page's values, reads the task as showing the page does and applies as the window's OK does.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SchedulePageValues;

// The page's values from --schedule once|daily|weekly|monthly and its options (begin defaults to
// `today`, framework seconds of any time that day). False with a one-line reason.
bool FillSchedulePage(const std::string& action, const std::vector<std::pair<std::string, std::string>>& options,
                      uint32_t today, SchedulePageValues* page, std::string* error);

// The page's values applied to the task, as the Settings window's Apply and --schedule both do:
// the task is read, then created with its trigger when it does not exist and a start is given, or
// its trigger replaced when it differs, and enabled. The preferences are not saved here. False
// with the reason when the crontab could not be changed.
bool ApplyScheduleTrigger(const SchedulePageValues& given, std::string* error);

// What the command did: the text for stdout, the exit status (0 done, 1 the operation failed, 2 bad
// arguments) and the line for stderr.
struct ScheduleOutcome {
    bool handled = false;  // the command ran (the start-up reached it)
    int exitStatus = 0;
    std::string output;
    std::string error;
};
// The application main of a --schedule start (runs inside the framework start-up, so that the
// preferences store is open).
int RunScheduleCommand();
const ScheduleOutcome& GetScheduleOutcome();
