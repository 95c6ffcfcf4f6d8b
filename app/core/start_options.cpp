// Checking and applying the program's command-line options.
#include "core/start_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "core/preferences.h"
#include "core/record_filters.h"
#include "core/setting_ranges.h"
#include "core/table_lookups.h"
#include "files/pathutil.h"

namespace {

// Holds the defaults until SetStartOptions stores the parsed command line.
StartOptions gOptions;

// A decimal number (optionally negative) or 0x followed by at most eight hex digits.
bool ParseNumber(const std::string& text, int32_t* out) {
    // A bare "0x" is too short for this branch and is refused below, at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() > 10) return false;
        uint32_t value = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            // Eight digits fill the 32 bits exactly, so nothing overflows. The bits are kept as
            // they are: 0xFFFFFFFF is stored as -1.
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        *out = static_cast<int32_t>(value);
        return true;
    }
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        i = 1;
    }
    // Refuses an empty text and a lone "-". At most ten digits, leading zeros included, keep the
    // sum far inside 64 bits, so the range can be tested after the loop.
    if (i >= text.size() || text.size() - i > 10) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    // The sign comes before the range test, so -2147483648 is accepted while 2147483648 is
    // refused.
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Keys in the settings table may end in blanks, which nobody types on a command line; they are
// dropped for the comparison only.
std::string TrimmedKey(const char* key) {
    std::string k(key);
    while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
    return k;
}

// Puts the working folder before a relative path: "logs" in /home becomes /home/logs. Parts such
// as ".." stay as written, and the path is returned unchanged when the working folder cannot be
// read.
std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    std::string out(cwd);
    if (path == ".") return out;
    // In the root folder the slash is already there, and a second one would give "//logs".
    if (out.back() != '/') out += '/';
    return out + path;
}

// A setting that --set reaches by a name of its own rather than through SettingsKeyTable. The
// flags choose how its value is checked and which setter stores it.
struct NamedSetting {
    const char* key;
    size_t offset;
    bool folder;
    // Stored with SetByte instead of SetInt, so that only the one byte of the field is written.
    bool byte = false;
};
// Searched before SettingsKeyTable, so a name listed here wins over the same key there.
const NamedSetting kNamed[] = {
    {"LogFolder", pref::LogFolder, true},
    {"ReportFolder", pref::ReportFolder, true},
    {"AnalysedDataFolder", pref::AnalysedDataFolder, true},
    {"DateFormat", pref::DateFormat, false},
    {"TimeFormat", pref::TimeFormat, false},
    {"WebDateFormat", pref::WebDateFormat, false},
    {"WebTimeFormat", pref::WebTimeFormat, false},
    // The Settings window's choice between folder runs (1) and single-file runs (0).
    {"FolderMode", pref::FolderMode, false, true},
};

// The message for a value outside the setting's range.
std::string OutOfRange(const std::string& key, const SettingRange& range, const std::string& value) {
    return "--set " + key + ": the value must be a number from " + std::to_string(range.minimum) + " to " +
           std::to_string(range.maximum) + ", not '" + value + "'";
}

std::string NotANumber(const std::string& key, const std::string& value) {
    return "--set " + key + ": the value must be a decimal or 0x hex number, not '" + value + "'";
}

// No range means that every number is accepted.
bool InRange(const SettingRange* range, int32_t value) {
    return !range || (value >= range->minimum && value <= range->maximum);
}

// The options that only make sense beside --schedule. Each takes its value from the next argument;
// a form with "=" is not recognised.
bool IsScheduleOption(const std::string& arg) {
    for (const char* option : {"--at", "--begin", "--end", "--days", "--every", "--month-days", "--months"}) {
        if (arg == option) return true;
    }
    return false;
}

}  // namespace

// Looks for the key among the named settings, then in the settings table. The result is built in a
// local change and copied to `out` only when everything has passed, so `out` keeps its contents on
// failure.
bool ParseSettingAssignment(const std::string& text, SettingChange* out, std::string* error) {
    // The first "=" divides, so a value may contain others: "LogFolder=/a=b" gives the folder
    // "/a=b". An empty key is refused here; an empty value is left to the checks of the setting.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        *error = "--set needs KEY=VALUE, not '" + text + "'";
        return false;
    }
    SettingChange change;
    change.key = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    for (const NamedSetting& named : kNamed) {
        if (change.key != named.key) continue;
        change.offset = named.offset;
        change.isByte = named.byte;
        if (named.folder) {
            change.isText = true;
            change.text = Absolute(value);
            // An empty value clears the folder instead of naming the working folder.
            if (value.empty()) change.text.clear();
            // Measured on the absolute path, so a short relative name can still be too long in a
            // deep working folder.
            if (change.text.size() > 255) {
                *error = "--set " + change.key + ": the folder is longer than 255 bytes";
                return false;
            }
        } else if (const SettingRange* range = SettingRangeOf(named.offset);
                   !ParseNumber(value, &change.value) || !InRange(range, change.value)) {
            *error = range ? OutOfRange(change.key, *range, value) : NotANumber(change.key, value);
            return false;
        }
        *out = change;
        return true;
    }
    // The table ends at the row with a null key.
    for (const SettingsKeyRow* row = SettingsKeyTable; row->key; ++row) {
        if (TrimmedKey(row->key) != change.key) continue;
        // The table's own key is kept, blanks included, because SetSettingByName later compares
        // the whole text.
        change.tableKey = row->key;
        change.offset = row->offset;
        if (!ParseNumber(value, &change.value)) {
            *error = NotANumber(change.key, value);
            return false;
        }
        if (const SettingRange* range = SettingRangeOf(row->offset); !InRange(range, change.value)) {
            *error = OutOfRange(change.key, *range, value);
            return false;
        }
        *out = change;
        return true;
    }
    *error = "--set: no setting is called '" + change.key + "'";
    return false;
}

// Reads the arguments one by one, then tests how they combine. All of it goes into a local copy
// that reaches `out` only at the end, so one wrong argument leaves the caller's options as they
// were.
bool ParseStartArguments(const std::vector<std::string>& args, StartOptions* out, std::string* error) {
    StartOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--scheduled") {
            options.scheduled = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--set" || arg.compare(0, 6, "--set=") == 0) {
            std::string assignment;
            if (arg == "--set") {
                if (i + 1 >= args.size()) {
                    *error = "--set needs KEY=VALUE";
                    return false;
                }
                // Taking the value moves the index on, so the loop does not read it again as an
                // option or a file.
                assignment = args[++i];
            } else {
                // Skips the six characters of "--set=": "--set=DateFormat=2" leaves
                // "DateFormat=2".
                assignment = arg.substr(6);
            }
            SettingChange change;
            if (!ParseSettingAssignment(assignment, &change, error)) return false;
            // Order matters: when a key is given twice, both changes are kept and the later one is
            // stored last.
            options.changes.push_back(change);
        } else if (arg == "--if-due" || arg == "--schedule" || IsScheduleOption(arg)) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like, even when it starts with "-".
            const std::string& value = args[++i];
            if (arg == "--if-due") {
                // An empty condition is no condition met: the run would start whatever the day.
                if (value.empty()) {
                    *error = "--if-due needs TYPE:YYYY-MM-DD:WEEKS, not ''";
                    return false;
                }
                options.ifDue = value;
            } else if (arg == "--schedule") {
                if (!options.schedule.empty()) {
                    *error = "--schedule is given twice";
                    return false;
                }
                options.schedule = value;
            } else {
                // Only the pairing is checked here. The order is kept, so the message below can
                // name the first option given.
                options.scheduleOptions.emplace_back(arg, value);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown argument '" + arg + "'";
            return false;
        } else {
            // Takes what does not look like an option, including a lone "-".
            options.files.push_back(arg);
        }
    }
    // The combinations are tested after the loop because the options may come in any order:
    // --if-due may stand before --scheduled.
    if (!options.ifDue.empty() && !options.scheduled) {
        *error = "--if-due belongs to --scheduled";
        return false;
    }
    if (!options.scheduleOptions.empty() && options.schedule.empty()) {
        *error = options.scheduleOptions.front().first + " belongs to --schedule";
        return false;
    }
    if (!options.schedule.empty() && (options.scheduled || !options.changes.empty() || !options.files.empty())) {
        *error = "--schedule takes no --scheduled, --set or file";
        return false;
    }
    // Only an existing folder is refused; a path that cannot be read passes here. This comes
    // before the general test of --scheduled with a file, so that a folder gets the message that
    // says how to analyse it.
    for (const std::string& file : options.files) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *error = "'" + file + "' is a folder: a folder is analysed with --set LogFolder=" + file +
                     " --scheduled, or from the main window";
            return false;
        }
    }
    if (options.scheduled && !options.files.empty()) {
        *error = "--scheduled runs the stored settings and takes no file ('" + options.files.front() + "')";
        return false;
    }
    *out = options;
    return true;
}

std::string StartUsageText(const char* program) {
    const std::string p = program;
    return "Usage: " + p + " [FILE.qnl]\n"
           "       " + p + " --scheduled [--set KEY=VALUE]...\n"
           "       " + p + " --set KEY=VALUE...\n"
           "       " + p + " --schedule once|daily|weekly|monthly|on|off|delete|status [--at HH:MM] [--begin YYYY-MM-DD]\n"
           "                 [--end YYYY-MM-DD] [--days Mon,...] [--every N] [--month-days 1,...] [--months Jan,...]\n"
           "       " + p + " --help | -h | --version\n"
           "\n"
           "Without --scheduled the desktop program starts (a .qnl file given opens that saved analysis).\n"
           "--scheduled analyses the log folder of the stored settings without a window and prints a\n"
           "key=value summary. --set stores a setting (a settings-key name, or LogFolder, ReportFolder,\n"
           "AnalysedDataFolder), as the Settings window's OK does.\n"
           "\n"
           "Exit status: 0 done; 1 nothing was processed; 2 a wrong command line; 3 another scheduled run\n"
           "holds the lock; 4 a save or report asked for failed.\n"
           "\n"
           "Files: settings in $XDG_CONFIG_HOME/Quillane (else ~/.config/Quillane); the debug log and crash\n"
           "reports in $XDG_STATE_HOME/Quillane (else ~/.local/state/Quillane); saved analyses and reports\n"
           "under Documents ($XDG_DOCUMENTS_DIR, else ~/Documents) in Quillane/ZuzIdavuzor.\n";
}

// Stores the changes in the order given. Text is tested first, then the table key; only a named
// number gets as far as the choice between one byte and a full integer.
void ApplySettingChanges(const std::vector<SettingChange>& changes, Preferences& prefs) {
    for (const SettingChange& change : changes) {
        if (change.isText) {
            prefs.SetText(change.offset, change.text);
        } else if (change.tableKey) {
            SetSettingByName(change.tableKey, change.value, SettingsKeyTable, prefs);
        } else if (change.isByte) {
            prefs.SetByte(change.offset, static_cast<uint8_t>(change.value));
        } else {
            prefs.SetInt(change.offset, change.value);
        }
    }
}

// Shows the parsed value, not the typed one: "DateFormat=0x2" reads "DateFormat=2", and a folder
// is shown with its absolute path.
std::string SettingChangeText(const SettingChange& change) {
    return change.key + "=" + (change.isText ? change.text : std::to_string(change.value));
}

// Completes the record first, so that the save includes the two folders set here. The ranges and
// patterns are rebuilt from the record even when the save fails; the failure is reported only
// through the result.
bool CommitSettingChanges(Preferences& prefs) {
    // What the Settings window's OK writes beyond its controls: the analysed-data folder is never
    // left empty, and the folder the analysis was made from follows the log folder.
    if (prefs.GetText(pref::AnalysedDataFolder).empty()) {
        std::string documents;
        // If the documents folder cannot be found, the setting stays empty and the save goes on.
        if (GetDocumentsFolder(&documents))
            prefs.SetText(pref::AnalysedDataFolder, documents + "/Quillane/ZuzIdavuzor/AnalyzedData");
    }
    prefs.SetText(pref::PreviousLogFolder, prefs.GetText(pref::LogFolder));
    const bool saved = SavePreferences(prefs, GetPreferencesStore(), WebFilterPatterns());
    BuildDateFilterRanges(prefs);
    BuildTimeFilterRanges(prefs);
    if (prefs.IsOn(pref::EnableFiltering)) {
        // Cleared first so that patterns of the former settings do not stay beside the new ones.
        // With filtering off the map is left as it is.
        FilterPatternsMap().clear();
        BuildFilterPatterns(prefs);
    }
    return saved;
}

void SetStartOptions(const StartOptions& options) { gOptions = options; }
const StartOptions& GetStartOptions() { return gOptions; }
