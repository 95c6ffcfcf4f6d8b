// The user's crontab as text (read with "crontab -l", written whole with "crontab -", or a plain
// file named by QN_CRONTAB_FILE), and the one block in it that holds the analyser's scheduled task.
#pragma once
#include <cstdint>
#include <string>

// Reads the whole crontab; a user without one reads as empty. False (with a one-line reason) when
// the crontab program is missing or fails, or the text is larger than a crontab can sensibly be.
bool ReadCrontab(std::string* text, std::string* error);
// Replaces the whole crontab. False with a one-line reason.
bool WriteCrontab(const std::string& text, std::string* error);

// The task line's values. A task made without a trigger has type -1 and only its flags.
struct CronTask {
    int32_t type = -1;  // 0 once, 1 daily, 2 weekly, 3 monthly by date
    int beginYear = 0, beginMonth = 0, beginDay = 0;
    int hour = 0, minute = 0;
    int endYear = 0, endMonth = 0, endDay = 0;
    uint32_t days = 0;       // days of the week, bit 0 Sunday
    int32_t every = 1;       // weeks interval
    uint32_t months = 0;     // bit 0 January
    uint32_t monthDays = 0;  // bit d - 1 for day d
    int32_t flags = 0;       // 1 enabled, 4 disabled
    bool HasTrigger() const { return type >= 0; }
    bool operator==(const CronTask&) const = default;
};

// "# task type=T begin=YYYY-MM-DD time=HH:MM end=YYYY-MM-DD days=0xNN every=N months=0xNNN
// monthdays=0xNNNNNNNN flags=F", or "# task flags=F" without a trigger.
std::string FormatTaskLine(const CronTask& task);
// False for anything that is not such a line with values in range.
bool ParseTaskLine(const std::string& line, CronTask* task);

// The environment and paths the cron line's command carries.
struct CronCommand {
    std::string programFolder;
    std::string program;
    std::string configHome, stateHome, documentsDir;  // empty: not set when written
};
// The cron line of a task with a trigger: five time fields and the command. False (nothing
// written) for a path with a newline or a trigger that cron cannot express (no weekday, no day of
// the month, no month, a type outside 0 to 3).
bool BuildCronLine(const CronTask& task, const CronCommand& command, std::string* line);

// The block's place in the crontab text.
struct CrontabBlock {
    enum class State { kAbsent, kPresent, kDamaged };
    State state = State::kAbsent;
    size_t begin = 0, end = 0;  // byte range of the block's lines, newline of the END line included
    CronTask task;
};
CrontabBlock FindTaskBlock(const std::string& text);
// The crontab text with the block for `task` in place of the old one (appended when absent). False
// when the cron line cannot be built.
bool ReplaceTaskBlock(const std::string& text, const CrontabBlock& block, const CronTask& task,
                      const CronCommand& command, std::string* out);
// The crontab text without the block.
std::string RemoveTaskBlock(const std::string& text, const CrontabBlock& block);

extern const char* const kBlockBegin;
extern const char* const kBlockEnd;
