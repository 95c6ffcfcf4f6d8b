// The program's command line: "--scheduled" (run the stored settings headless), "--set
// KEY=VALUE" (the Settings window's OK in small) and "--schedule" (the scheduling page in small),
// checked whole before anything changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Preferences;

// One checked assignment.
struct SettingChange {
    std::string key;         // as given (without the table key's trailing blanks)
    const char* tableKey = nullptr;  // the SettingsKeyTable key, or null for a named field
    size_t offset = 0;       // the field of a named setting
    bool isText = false;     // a folder (text) rather than a number
    bool isByte = false;     // a one-byte field
    int32_t value = 0;
    std::string text;        // the absolute folder
};

// The program's version, as the About window and --version give it.
constexpr const char* kProgramVersionText = "11.000 Build-8";

struct StartOptions {
    bool scheduled = false;
    // --help (-h) or --version: the text is printed and the start ends.
    bool help = false;
    bool version = false;
    // --if-due T:YYYY-MM-DD:N (with --scheduled): the start ends unless the task is due today.
    std::string ifDue;
    // --schedule ACTION and its options (--at, --begin, --end, --days, --every, --month-days,
    // --months), as given; their values are checked where the command runs.
    std::string schedule;
    std::vector<std::pair<std::string, std::string>> scheduleOptions;
    std::vector<SettingChange> changes;
    std::vector<std::string> files;  // other arguments (a saved analysis to open)
};

// Parses the arguments after the program's name. False with a one-line message naming the
// argument when one is wrong; nothing is changed either way.
bool ParseStartArguments(const std::vector<std::string>& args, StartOptions* out, std::string* error);
// The usage text of --help: the command line, the exit codes and where files are kept.
std::string StartUsageText(const char* program);
// One KEY=VALUE: a SettingsKeyTable key (decimal or 0x hex value), a folder (LogFolder,
// ReportFolder, AnalysedDataFolder: made absolute, at most 255 bytes) or a format (DateFormat and
// WebDateFormat 0-7, TimeFormat and WebTimeFormat 0-1).
bool ParseSettingAssignment(const std::string& text, SettingChange* out, std::string* error);
// Stores checked changes into the record.
void ApplySettingChanges(const std::vector<SettingChange>& changes, Preferences& prefs);
// "KEY=VALUE" as stored.
std::string SettingChangeText(const SettingChange& change);
// After the changes: the record saved to the preferences store, the date and time ranges and the
// filter patterns rebuilt, as the Settings window's OK does. False when the store cannot be written.
bool CommitSettingChanges(Preferences& prefs);

void SetStartOptions(const StartOptions& options);
const StartOptions& GetStartOptions();
