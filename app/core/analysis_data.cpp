// The analysis data: name tables, run tables, input-file maps and the readers' shared helpers.
#include "core/analysis_data.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "core/perf_samples.h"

namespace {

// Compares with the character range directly, so a negative char simply counts as no digit; the
// library's isdigit is undefined for one.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to `count` characters at `offset` as a decimal number without reading past the text.
int FixedDigits(const char* text, size_t offset, size_t count) {
    // Measures at most offset + count characters, so a field that the text cuts short is read only
    // as far as it goes.
    const size_t length = strnlen(text, offset + count);
    // A field that starts at or past the end of the text reads as 0, which callers can't tell from
    // real zeros.
    if (length <= offset) return 0;
    // The zero fill terminates the string for atoi, so count must stay below 8; the callers here
    // pass 2 or 4.
    char buf[8] = {};
    std::memcpy(buf, text + offset, std::min(count, length - offset));
    return std::atoi(buf);
}

// Overwritten by every ParseDateTriple call, failed ones included, so read LastDateTriple before
// anything parses again.
DateTriple gLastTriple;
// Holds one scan at a time: starting a second one through NextToken before the first ends replaces
// the first one's text.
TokenScanner gSharedScanner;


}  // namespace


void FillNameTables(AnalysisData& d) {
    // The stated size must match the list. A larger one would leave null pointers at the end, and
    // building a string_view from null is undefined.
    static const char* const kActions[43] = {
        "StatsFormat", "Login", "Logout", "LoginFail", "Open", "Close", "ConfDelivery", "Attach",
        "MsgDelivery", "AutoReg", "CommLinkFail", "Search", "Directory", "Resume", "Download", "MsgForward",
        "SaveAttach", "MsgDelete", "Create", "History", "MsgReply", "Spam", "PrivateChat", "Password",
        "OpenDeskTop", "EditPermissions", "GetInfo", "ConfDelete", "ConfCreate", "Approve", "WhosOnline",
        "Upload", "ConfItemDel", "ConfPermissions", "ConfSubscribe", "Control", "DeleteUser", "FoldDelete",
        "FoldCreate", "ChangeUser", "AddUser", "PublicChat", "Performance"};
    for (const char* name : kActions) d.ActionNames.AddKey(std::string_view(name));

    // Assigned as a whole, unlike the tables filled with AddKey. It is an alphabetical subset of
    // kActions with the same spellings, so a renamed action has to change in both lists.
    d.OuActionNames = {"Approve", "Attach", "Close", "CommLinkFail", "ConfCreate", "ConfDelete",
                       "ConfItemDel", "ConfPermissions", "Create", "Directory", "Download", "EditPermissions",
                       "FoldCreate", "FoldDelete", "GetInfo", "History", "Login", "LoginFail", "Logout",
                       "MsgDelete", "MsgForward", "MsgReply", "Open", "PrivateChat", "Resume", "SaveAttach",
                       "Search", "Upload", "WhosOnline"};

    static const char* const kAccess[14] = {"", "GUI", "Voice", "Gateway", "Internet", "HTTP", "POP",
                                            "IMAP", "SMTP", "NNTP", "FTP", "Finger", "LDAP", "CIFS"};
    for (const char* name : kAccess) d.AccessMethodNames.AddKey(std::string_view(name));

    static const char* const kPlatforms[13] = {"", "Windows", "Mac", "UNIX", "DOS", "CLUI", "PDA",
                                               "Others", "iSync", "SS", "iPhone", "AS", "Utility"};
    for (const char* name : kPlatforms) d.PlatformNames.AddKey(std::string_view(name));

    for (const char* name : {"Conference", "Folder", "Document"}) d.ContainerKindNames.AddKey(std::string_view(name));
    for (const char* name : {"INBOUND", "OUTBOUND"}) d.CallDirectionNames.AddKey(std::string_view(name));

    static const char* const kCallKinds[8] = {"Extended", "Transferred", "Call Sender", "Greeting Transfer",
                                              "System Revert", "Through Dial", "Voice Menu Transfer",
                                              "Call Answer"};
    for (int i = 0; i < 8; ++i) {
        d.CallKindNames.AddKey(std::string_view(kCallKinds[i]));
        // Maps a single-bit value to the position in kCallKinds: 1 gives 0 (Extended), 4 gives 2
        // (Call Sender), 128 gives 7 (Call Answer). Reordering the names changes what each bit
        // means.
        d.CallKindByBit[1 << i] = i;
    }

    // A row with statCode 0 ends the table, so no real entry may use that code.
    for (const PerformanceRow* row = PerformanceTable; row->statCode != 0; ++row) {
        d.PerfDefinitions.SetRecord(static_cast<int64_t>(row->statCode), row);
    }

    // An empty code ends the rows. Code and name are added from the same row in the same pass,
    // which keeps the two lists in step.
    for (const CountryRecord* row = CountryPictureRows; row->code[0]; ++row) {
        d.CountryCodes.AddKey(std::string_view(row->code));
        d.CountryNames.AddKey(std::string_view(row->name));
    }
    for (const CountryRecord* row = CountryFlagRows; row->code[0]; ++row) {
        d.CountryRecords.SetRecord(std::string_view(row->code), row);
    }

    for (const char* name : {"Images", "OS", "IP Address", "URL", "Agent", "Referral", "Robots", "Site"}) {
        d.WebReportNames.AddKey(std::string_view(name));
    }
}

// Empties what a run collected but leaves the tables from FillNameTables alone, so those need no
// refill before the next run.
void ClearAnalysisTables(AnalysisData& d, Preferences& prefs) {
    d.IpAddressTable.Clear();
    d.UserIdTable.Clear();
    d.RunActionTable.Clear();
    d.OrgUnitTable.Clear();
    for (CKeyedTable& t : d.ContainerNameTables) t.Clear();
    d.VoiceUserTable.Clear();
    d.VoiceNumbers.Clear();
    d.CallTable.Clear();
    d.FileCallTables.clear();
    d.ActionCountsByFile.clear();
    d.ActionHourCounts.clear();
    d.ActionUserEvents.Clear();
    d.ClientVersions.Clear();
    d.ClientVersionCounts.clear();
    d.FileClientVersionCounts.clear();
    d.InputFiles.clear();
    d.InputFileNames.clear();
    d.DiskUseFiles.clear();
    d.DiskUseFileNames.clear();
    // These two stores are not members of d, so they are emptied whichever AnalysisData is passed
    // in.
    GetFileAnalyses().clear();
    PerfSamples().clear();
    prefs.SetText(pref::DatedFolderName, "");
    prefs.SetInt(pref::DatedFolderMade, 0);
}

int AddCounts(const int32_t* source, int32_t* target, int n) {
    for (int i = 0; i < n; ++i) {
        // Counters wrap as the stored 32-bit fields do; the addition itself must not overflow.
        target[i] = static_cast<int32_t>(static_cast<uint32_t>(target[i]) + static_cast<uint32_t>(source[i]));
    }
    return 1;
}

int ZeroHourCounts(int32_t* counts) {
    std::memset(counts, 0, 24 * sizeof(int32_t));
    return 1;
}

// Converts to seconds and back, so the record, weekday included, is rewritten from the computed
// moment. If the first conversion fails, the second is skipped and the weekday already in the
// record is returned. The date must not be null.
int NormalizeDate(DateRecord* date) {
    uint32_t seconds = 0;
    if (DateRecordToSeconds(date, &seconds)) SecondsToDateRecord(seconds, date);
    return date->dayOfWeek;
}

// Cuts in place, so the text must be writable. "12:30" becomes "12", while "C:30" stays whole
// because it doesn't start with a digit; null comes back as null.
char* CutAtColon(char* text) {
    if (text && IsDigit(text[0])) {
        if (char* colon = std::strchr(text, ':')) *colon = '\0';
    }
    return text;
}

bool DateTriple::Parse(const char* text, const Preferences& prefs) {
    // Cleared first so that nothing from an earlier date survives. A failed parse still keeps the
    // pieces it managed to read.
    numbers_[0] = numbers_[1] = numbers_[2] = 0;
    if (!text) return false;
    const char separator = prefs.GetChar(pref::DateSeparator);
    int count = 0;
    const char* p = text;
    while (count < 3) {
        while (*p && *p == separator) ++p;  // runs of separators count as one
        if (!*p || !IsDigit(*p)) break;
        long value = 0;
        while (IsDigit(*p)) {
            value = value * 10 + (*p - '0');
            // Stops a long run of digits from overflowing, while the capped value still lies
            // outside every range checked below.
            if (value > 1000000) value = 1000000;
            ++p;
        }
        numbers_[count++] = static_cast<int>(value);
        while (*p && *p != separator) ++p;  // the rest of the piece
    }
    if (count < 3) return false;
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    const int a = numbers_[0], b = numbers_[1], c = numbers_[2];
    // Checks each number against its place in the chosen format but not the day against the month:
    // in format 0, 2/31/2005 passes. The numbers stay in the order typed, and an unlisted format
    // accepts any three.
    switch (prefs.GetInt(pref::DateFormat)) {
        case 0: case 3: return in(a, 1, 12) && in(b, 1, 31) && in(c, 1900, 2050);
        case 1: case 2: return in(a, 1, 12) && in(b, 1, 31) && in(c, 0, 99);
        case 5: return in(a, 1, 31) && in(b, 1, 12) && in(c, 1900, 2050);
        case 4: return in(a, 1, 31) && in(b, 1, 12) && in(c, 0, 99);
        case 7: return in(a, 1900, 2050) && in(b, 1, 12) && in(c, 1, 31);
        case 6: return in(a, 0, 99) && in(b, 1, 12) && in(c, 1, 31);
        default: return true;
    }
}

bool ParseDateTriple(const char* text, const Preferences& prefs) { return gLastTriple.Parse(text, prefs); }
const DateTriple& LastDateTriple() { return gLastTriple; }

bool IsEightDigitDate(const char* text) {
    if (!text) return false;
    for (int i = 0; i < 8; ++i) {
        // The terminator is no digit either, so a shorter text returns here before anything past
        // its end is read.
        if (!IsDigit(text[i])) return false;
    }
    return text[8] == '\0';
}

bool IsSixDigitDate(const char* text) {
    if (!text) return false;
    for (int i = 0; i < 6; ++i) {
        if (!IsDigit(text[i])) return false;
    }
    return text[6] == '\0';
}

// Splits a private copy, leaving the caller's text untouched. Pass the text once, then null to
// continue. Unlike strtok it returns empty tokens: "a,,b" with "," gives "a", "", "b", then null.
// A returned pointer lasts only until a new text starts or the scan ends.
const char* TokenScanner::Next(const char* text, const char* delimiters) {
    if (text) {
        copy_.assign(text);
        position_ = 0;
        active_ = true;
    }
    // A position equal to the size is still valid: after "a," it yields the final empty token, and
    // an empty text yields one empty token.
    if (!active_ || position_ > copy_.size()) {
        copy_.clear();
        active_ = false;
        return nullptr;
    }
    const size_t start = position_;
    // Null delimiters match nothing, so the rest of the text comes back as one token.
    size_t end = copy_.find_first_of(delimiters ? delimiters : "", start);
    if (end == std::string::npos) {
        position_ = copy_.size() + 1;  // the next call ends the scan
        return copy_.c_str() + start;
    }
    copy_[end] = '\0';
    position_ = end + 1;
    return copy_.c_str() + start;
}

const char* NextToken(const char* text, const char* delimiters) { return gSharedScanner.Next(text, delimiters); }

int FileIndexIn(const std::map<std::string, InputFile>& files, std::string_view name) {
    // Every reader asks once per chunk: the name map answers without walking the files.
    auto it = files.find(std::string(name));
    return it == files.end() ? -1 : it->second.record.Index;
}

// Null is answered with -1 here because the string_view parameter can't be built from it.
int GetFileIndex(const char* name) { return name ? FileIndexIn(Analysis().InputFiles, name) : -1; }
int GetDiskUseFileIndex(const char* name) { return name ? FileIndexIn(Analysis().DiskUseFiles, name) : -1; }

const char* GetFileNameByIndex(int index) {
    const auto& names = Analysis().InputFileNames;
    // Must come before the cast: 65536 would otherwise wrap to 0 and return another file's name.
    if (index < INT16_MIN || index > INT16_MAX) return "";
    auto it = names.find(static_cast<int16_t>(index));
    // The pointer belongs to the map entry and dangles once ClearAnalysisTables empties these
    // names.
    return it == names.end() ? "" : it->second.c_str();
}

// Reads year, month and day by position: "20240315" gives 2024, 3, 15. Only null yields nullopt;
// "2024" gives month 0 and day 0, so callers must check the ranges themselves.
std::optional<DateRecord> ParseDateDigits(const char* text) {
    if (!text) return std::nullopt;
    DateRecord d{};
    d.year = static_cast<int16_t>(FixedDigits(text, 0, 4));
    d.month = static_cast<int16_t>(FixedDigits(text, 4, 2));
    d.day = static_cast<int16_t>(FixedDigits(text, 6, 2));
    return d;
}

// Writes only the time fields, so a date already in the record is kept. "0930" gives 9, 30 and
// second 0.
DateRecord* ParseTimeDigits(DateRecord* record, const char* text) {
    if (!record || !text) return record;
    record->hour = static_cast<int16_t>(FixedDigits(text, 0, 2));
    record->minute = static_cast<int16_t>(FixedDigits(text, 2, 2));
    record->second = static_cast<int16_t>(FixedDigits(text, 4, 2));
    return record;
}

// Only null gives -1; an empty text or one starting with a letter gives 0, and "7" gives 7.
int ParseTwoDigits(const char* text) {
    if (!text) return -1;
    return FixedDigits(text, 0, 2);
}
