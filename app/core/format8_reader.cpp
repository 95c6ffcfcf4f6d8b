// The Format 8 statistics reader: whole lines, one record each, counted into the current file's
// analysis and the run's tables, with session accounting, performance samples and container opens.
#include "core/format8_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/heap_pages.h"
#include "core/reader_lines_loop.h"
#include "core/reader_tables.h"
#include "core/record_filters.h"
#include "core/vozeveva_app.h"
#include "files/textfile.h"


namespace {

constexpr int kActionLogin = 1, kActionLogout = 2, kActionOpen = 4, kActionPerformance = 42;
const char kNoOrgUnit[] = "*Not a member of an OU*";

CReaderLines& Lines() {
    static CReaderLines lines;
    return lines;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Hour and minute of a fixed time: the first two pairs of digits; false unless the hour is 0-23.
// The usual time of four digits or more is tested four bytes at once.
inline bool FixedHourMinute(std::string_view time, int* hour, int* minute) {
    if (time.size() >= 4) {
        uint32_t v;
        std::memcpy(&v, time.data(), sizeof v);
        const uint32_t digits = v - 0x30303030u;
        // Each byte below '0' borrows into its top bit; each above '9' sets it when 0x76 is added.
        if (((v - 0x30303030u) | (v + 0x46464646u)) & 0x80808080u) {
            // Not four digits: the bytes one at a time below.
        } else {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&digits);
            *hour = b[0] * 10 + b[1];
            *minute = b[2] * 10 + b[3];
            return *hour <= 23;
        }
    }
    if (time.size() < 2 || !IsDigit(time[0]) || !IsDigit(time[1])) return false;
    *hour = (time[0] - '0') * 10 + (time[1] - '0');
    *minute = time.size() >= 4 && IsDigit(time[2]) && IsDigit(time[3]) ? (time[2] - '0') * 10 + (time[3] - '0') : 0;
    return *hour <= 23;
}

// A word of text bytes from any address, in the processor's order.
template <class Word>
Word WordAt(const char* p) {
    Word v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A code table's index of a text, remembered for the texts met: the tables of action, access,
// platform and container names are fixed for a run, and each record looks up one to four of their
// few short names, so a compare with a remembered text stands in for a hash look-up. A text of up
// to 16 bytes is held as two words that together cover every byte (loads from both ends), which
// with its length tell it from any other; two texts are kept per set, so that names that share a
// set do not push each other out.
class CodeMemo {
public:
    int Find(const CKeyedTable& table, std::string_view text) {
        const size_t n = text.size();
        if (n == 0 || n > 16) return table.Find(text);
        const char* p = text.data();
        uint64_t lo, hi = 0;
        if (n >= 8) {
            lo = WordAt<uint64_t>(p);
            hi = WordAt<uint64_t>(p + n - 8);
        } else if (n >= 4) {
            lo = WordAt<uint32_t>(p) | uint64_t{WordAt<uint32_t>(p + n - 4)} << 32;
        } else {
            lo = static_cast<uint8_t>(p[0]) | static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
                 static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
        }
        // The table's address (below 2^48) and the length (at most 16) side by side.
        const uint64_t owner = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&table)) << 5 | n;
        Entry* set = &entries_[((lo ^ hi ^ owner) * 0xff51afd7ed558ccdull) >> (64 - kSetBits) << 1];
        if (set[0].lo == lo && set[0].hi == hi && set[0].owner == owner) return static_cast<int>(set[0].code);
        if (set[1].lo == lo && set[1].hi == hi && set[1].owner == owner) return static_cast<int>(set[1].code);
        set[1] = set[0];
        set[0] = Entry{lo, hi, owner, table.Find(text)};
        return static_cast<int>(set[0].code);
    }
    void Reset() { entries_.fill(Entry{}); }

private:
    static constexpr int kSetBits = 7;
    struct Entry {
        uint64_t lo = 0, hi = 0;
        uint64_t owner = 0;  // 0: empty
        int64_t code = -1;
    };
    std::array<Entry, size_t{2} << kSetBits> entries_{};
};

// Look-ups that most records repeat, kept so that a record costs no walk down the nested maps
// (their nodes never move): the run's action index and unit flag of each action code, and for
// the file being read, each action's counters, and each user's address and unit.
struct Format8Cache {
    int fileIndex = -2;
    std::array<int, 43> runAction;
    std::array<int8_t, 43> unitAction;
    std::array<int32_t*, 43> counts;                 // by action code, for the file being read
    std::array<std::array<int32_t, 24>*, 43> hours;  // by action code, for the file being read
    // By user index: the indexes of the user's last address and last named unit, -1 none; side
    // by side, as a record that asks for one mostly asks for both.
    struct LastKeys {
        int32_t ip = -1, ou = -1;
    };
    std::vector<LastKeys> lastKeys;
    CodeMemo codes;
    // The unit table's index of the name an empty unit is counted under, while the table has not
    // changed since it was looked up: that name is longer than the table keeps inline, so each look-up
    // would hash and compare it whole, and half the records of a file may have no unit.
    const CKeyedTable* noUnitTable = nullptr;
    uint64_t noUnitGeneration = 0;
    int noUnit = -1;
    // The fields of the record being handled, kept from record to record: a record's fields are
    // set by the splitter up to its count, and what lies beyond is never read.
    SplitLine fields;
    Format8Cache() { Reset(); }
    void Reset() {
        fileIndex = -2;
        codes.Reset();
        runAction.fill(-1);
        unitAction.fill(-1);
        counts.fill(nullptr);
        hours.fill(nullptr);
        lastKeys.clear();
        noUnitTable = nullptr;
        noUnitGeneration = 0;
        noUnit = -1;
    }
    int NoUnitIndex(CKeyedTable& table) {
        if (&table != noUnitTable || table.Generation() != noUnitGeneration) {
            noUnit = table.AddKey(std::string_view(kNoOrgUnit));
            noUnitTable = &table;
            noUnitGeneration = table.Generation();
        }
        return noUnit;
    }
};

Format8Cache& Cache() {
    static Format8Cache cache;
    return cache;
}

}  // namespace

void ResetFormat8Cache() { Cache().Reset(); }

namespace {

// A number of the counter list as strtod reads it in the C locale, which the program never leaves.
// Plain digits (up to 15, so exact in a double) ended by a character that cannot continue a number
// are converted here, as strtod would convert them; anything else goes to strtod.
double ReadCounterValue(const char* p, char** end) {
    uint64_t value = 0;
    int digits = 0;
    while (digits < 16 && IsDigit(p[digits])) value = value * 10 + static_cast<uint64_t>(p[digits++] - '0');
    const char next = p[digits];
    if (digits == 0 || digits > 15 || next == '.' || next == 'e' || next == 'E' || next == 'x' || next == 'X') {
        return std::strtod(p, end);
    }
    *end = const_cast<char*>(p + digits);
    return static_cast<double>(value);
}

}  // namespace

void ParsePerformanceList(const char* text, double counters[kPerfCounterCount], double* first, double* second) {
    static constexpr std::string_view kIds[16] = {"2",    "3",    "2102", "2106", "2005", "2012", "2022", "1400",
                                                  "2111", "2301", "2302", "9002", "9006", "2011", "2021", "2030"};
    double values[16] = {};
    const char* p = text ? text : "";
    for (int i = 0; i < 16; ++i) {
        const std::string_view id = kIds[i];
        const size_t n = id.size();
        if (std::strncmp(p, id.data(), n) != 0 || p[n] != '=') break;
        p += n + 1;
        char* end = nullptr;
        const double v = ReadCounterValue(p, &end);
        if (end == p) break;
        values[i] = v;
        p = end;
        if (*p != ',') break;
        ++p;
    }
    for (int i = 0; i < kPerfCounterCount; ++i) counters[i] = values[i + 2];
    *first = values[0];
    *second = values[1];
}

namespace {

// What every line of a reader's call uses, found once per call: the run's tables and the settings
// that decide what a record counts in (no record changes them).
struct Format8Run {
    CVozevevaApp& app;
    AnalysisData& d;
    ReaderData& r;
    const Preferences& prefs;
    FileAnalysis& fa;
    Format8Cache& cache;
    bool samples = false, filtering = false, actionHours = false, byAddress = false, byUnit = false;
    bool opens = false, quillane = false, clientVersions = false;
    // A fixed-date file's weekday and month, from its header's date (a file of one day).
    int fileWeekday = 0, fileMonth = 0;
    // A login or logout is counted in the session table one record late: the user's counts are
    // mostly far from the processor's cache, and the record after it gives them more time to
    // arrive than the rest of the record's own work. Nothing reads the table while a call reads
    // lines, and the session step held back is counted before the call ends.
    struct SessionStep {
        int32_t file = 0, user = 0, id = 0;
        int32_t value = 0;  // a login's access method, a logout's seconds
        int8_t kind = 0;    // 0 none, 1 login, 2 logout
    } session;

    Format8Run(CVozevevaApp& a, const InputFile& file)
        : app(a), d(Analysis()), r(Readers()), prefs(GetPreferences()), fa(GetCurrentFileAnalysis()), cache(Cache()) {
        ReadSettings(file);
    }
    ~Format8Run() { CountSession(); }
    Format8Run(const Format8Run&) = delete;
    Format8Run& operator=(const Format8Run&) = delete;
    // Counts the login or logout held back, if any.
    void CountSession() {
        if (session.kind == 1) {
            r.UserCountsByFile.Login(session.file, session.user, session.id, session.value);
        } else if (session.kind == 2) {
            r.UserCountsByFile.Logout(session.file, session.user, session.id, session.value);
        }
        session.kind = 0;
    }
    // Read again after a header line, which may change the file's date.
    void ReadSettings(const InputFile& file) {
        fileWeekday = file.fileDate ? file.fileDate->dayOfWeek : 0;
        fileMonth = file.fileDate ? file.fileDate->month : 0;
        samples = prefs.GetInt(pref::Performance) != 0;
        filtering = prefs.IsOn(pref::EnableFiltering);
        actionHours = prefs.IsOn(pref::Actions);
        byAddress = prefs.GetInt(pref::ActivityByIp) != 0;
        byUnit = prefs.GetInt(pref::OuActivity) != 0;
        opens = prefs.GetInt(pref::Conference) != 0 || prefs.GetInt(pref::Folder) != 0 ||
                prefs.GetInt(pref::Document) != 0;
        quillane = prefs.IsOn(pref::Quillane);
        clientVersions = prefs.IsOn(pref::CliVer);
    }
};

// A Performance record: its counters as a sample at the record's time.
void AddPerformanceSample(Format8Run& run, const SplitLine& f, int fileIndex, int hour, int minute) {
    FileAnalysis& fa = run.fa;
    double counters[kPerfCounterCount];
    double perf1 = 0, perf2 = 0;
    ParsePerformanceList(f[7].data(), counters, &perf1, &perf2);
    auto whole = [](double v) {
        return v >= static_cast<double>(INT32_MAX) ? INT32_MAX
               : v <= static_cast<double>(INT32_MIN) ? INT32_MIN
               : v == v ? static_cast<int32_t>(v) : 0;
    };
    fa.PerfValue1 = whole(perf1);
    fa.PerfValue2 = whole(perf2);
    PerfSample s{};
    s.hour = static_cast<int16_t>(hour);
    s.minute = static_cast<int16_t>(minute);
    s.weekday = fa.RecordWeekday;
    s.month = fa.RecordMonth;
    // The record lists memory and space (2301, 2302) before the two message counters (9002, 9006);
    // a sample keeps them in the counter table's order, which every reader of samples indexes by.
    static constexpr int kSlotOfCounter[kPerfCounterCount] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 11, 12, 13};
    for (int k = 0; k < kPerfCounterCount; ++k) s.counters[k] = counters[kSlotOfCounter[k]];
    PerfSamples()[fileIndex].push_back(s);
}

// A Login record from its access method on (`a`, the first field after the fixed ones), but for
// what needs the user: the file's login counts and the event's flags. The session's method
// (*method; false when the record opens no session) and whether the login is a client's (GUI),
// whose version is counted with the user, come back.
bool CountLoginBeforeUser(Format8Run& run, const SplitLine& f, int a, UserEvent& event, int* method, bool* gui) {
    Format8Cache& cache = run.cache;
    AnalysisData& d = run.d;
    *gui = false;
    switch (cache.codes.Find(d.AccessMethodNames, f[a])) {
        case 1:  // GUI
            *method = 1;
            *gui = true;
            event.flags += 2;
            CountFileLogin(run.fa, 1, run.quillane);
            if (!f[a + 1].empty()) {
                event.flags |= run.app.ProtocolFlagOfType(static_cast<int16_t>(cache.codes.Find(d.PlatformNames, f[a + 1])));
            }
            return true;
        case 2:  // Voice
            *method = 2;
            CountFileLogin(run.fa, 2);
            event.flags += 0x4000;
            return true;
        case 3:  // Gateway
            *method = 3;
            CountFileLogin(run.fa, 3);
            event.flags += 0x400000;
            return true;
        case 4: {  // Internet
            const int protocol = cache.codes.Find(d.AccessMethodNames, f[a + 1]);
            *method = protocol;
            event.flags += 0x8000;
            if (protocol >= 5) event.flags |= static_cast<int32_t>(run.app.CountProtocolHit(static_cast<uint32_t>(protocol)));
            return true;
        }
        default:
            return false;
    }
}

// The time of a record in a file of variable dates: false when the record is skipped.
bool VariableRecordTime(Format8Run& run, const SplitLine& f, bool sample, int* hour, int* minute) {
    FileAnalysis& fa = run.fa;
    bool impossibleTime = false;
    if (DateRecord* date = ParseDateTimeText(f.field[0].data(), f.field[1].data(), run.prefs, &impossibleTime)) {
        const DateRecord copy = *date;
        if (copy.hour < 0 || copy.hour > 23 || copy.month < 1 || copy.month > 12 || copy.dayOfWeek < 1 ||
            copy.dayOfWeek > 7) {
            return false;
        }
        *hour = copy.hour;
        *minute = copy.minute;
        fa.RecordHour = copy.hour;
        fa.RecordWeekday = copy.dayOfWeek;
        fa.RecordMonth = copy.month;
        return true;
    }
    // A sample without its own time would be placed at another record's.
    if (sample || impossibleTime) return false;
    *hour = fa.RecordHour;
    return true;
}

// One line; made inline in the reader's line loop.
__attribute__((always_inline)) inline bool HandleLine(Format8Run& run, InputFile& file, char* line, size_t length,
                                                      int64_t offset, int fileIndex, const SplitLine* fields) {
    CVozevevaApp& app = run.app;
    AnalysisData& d = run.d;
    FileAnalysis& fa = run.fa;
    Format8Cache& cache = run.cache;
    if (length == 0 || line[0] == '\0') {
        app.CountSkippedLine();
        return false;
    }
    if (!fields) {
        SplitRecordFields(line, length, file.delimiter(), &cache.fields);
        fields = &cache.fields;
    }
    const SplitLine& f = *fields;
    // A record needs its fixed part: date, time, session, action and user. Those five are read
    // without the count's check below.
    if (f.count < 5) {
        app.CountSkippedLine();
        return false;
    }
    // The user's index slot is mostly not in the processor's cache: it is asked for now, and
    // arrives while the action and the time are worked out.
    const std::string_view userKey = f.field[4];
    const uint64_t userHash = CKeyedTable::HashKey(userKey);
    d.UserIdTable.Prefetch(userHash);
    const int action = cache.codes.Find(d.ActionNames, f.field[3]);
    if (action < 0 || action > kActionPerformance) {
        app.CountSkippedLine();
        return false;
    }
    if (action == 0) {
        app.ParseHeaderKeysOf(file, kKindStatsFormat8, f);
        run.ReadSettings(file);
        return false;
    }
    const bool sample = action == kActionPerformance && run.samples;
    if (run.filtering && IsRecordFilteredOut(f.Views(), file.record, run.prefs)) {
        app.CountSkippedLine();
        return false;
    }
    int hour = 0, minute = 0;
    if (file.record.DatesVariable == 1) {
        if (!VariableRecordTime(run, f, sample, &hour, &minute)) {
            app.CountSkippedLine();
            return false;
        }
    } else {
        // A header without a date the calendar places gives its records no weekday or month:
        // they are skipped whole rather than counted half.
        if (run.fileWeekday < 1 || run.fileWeekday > 7 || run.fileMonth < 1 || run.fileMonth > 12 ||
            !FixedHourMinute(f.field[1], &hour, &minute)) {
            app.CountSkippedLine();
            return false;
        }
        // Weekday and month come from the header's date: a fixed-date file holds one day.
        fa.RecordHour = static_cast<int16_t>(hour);
        fa.RecordWeekday = static_cast<int16_t>(run.fileWeekday);
        fa.RecordMonth = static_cast<int16_t>(run.fileMonth);
    }
    if (sample) {
        AddPerformanceSample(run, f, fileIndex, hour, minute);
        return true;
    }

    // The user is looked up now (the slot, asked for before this record was handled, has mostly
    // arrived), so that the user's last keys and session counts, asked for here, have the rest of
    // the record's work to arrive in.
    const int user = d.UserIdTable.AddKey(userKey, userHash);
    // Every counted record gives its file a session table, even one without logins.
    run.r.UserCountsByFile.UseFile(fileIndex);
    if (action == kActionLogin || action == kActionLogout) run.r.UserCountsByFile.Prefetch(user);
    // The session step of an earlier record, whose user's counts were asked for then.
    run.CountSession();
    if (user >= 0 && static_cast<size_t>(user) < cache.lastKeys.size()) {
        __builtin_prefetch(&cache.lastKeys[static_cast<size_t>(user)]);
    }

    if (cache.fileIndex != fileIndex) {
        cache.counts.fill(nullptr);
        cache.hours.fill(nullptr);
        cache.fileIndex = fileIndex;
    }
    const size_t actionCode = static_cast<size_t>(action);
    if (cache.runAction[actionCode] < 0) {
        cache.runAction[actionCode] = d.RunActionTable.AddKey(f.field[3]);
        cache.unitAction[actionCode] = d.OuActionNames.count(std::string(f.field[3])) ? 1 : 0;
    }
    const int actionIndex = cache.runAction[actionCode];
    int32_t*& count = cache.counts[actionCode];
    if (!count) count = &d.ActionCountsByFile[fileIndex][actionIndex];
    *count = SaturatingAdd(*count, 1);
    if (run.actionHours && hour >= 0 && hour < 24) {
        std::array<int32_t, 24>*& hours = cache.hours[actionCode];
        if (!hours) hours = &d.ActionHourCounts[fileIndex][actionIndex];
        ++(*hours)[static_cast<size_t>(hour)];
    }
    const int ip = file.hasIp() ? 1 : 0, ou = file.hasOu() ? 1 : 0;
    const bool unitAction = ou && run.byUnit && cache.unitAction[actionCode] == 1;
    const bool byAddress = ip && run.byAddress && !f[5].empty();
    std::string_view address;
    if (byAddress) {
        address = f.field[5];
        // A port after a dotted address is cut off; without a colon there is nothing to cut.
        const size_t colon = PortColonAt(address);
        if (colon != std::string_view::npos && IsDigit(address[0])) address = address.substr(0, colon);
    }
    const int a = 5 + ip + ou;
    UserEvent event{-1, -1, offset > INT32_MAX ? -1 : static_cast<int32_t>(offset), 0};
    int loginMethod = 0;
    bool loginSession = false, guiLogin = false;
    if (action == kActionLogin) {
        event.flags |= 1;
        if (f.count > a) loginSession = CountLoginBeforeUser(run, f, a, event, &loginMethod, &guiLogin);
    }
    if (action == kActionOpen && run.opens) {
        const int kind = cache.codes.Find(d.ContainerKindNames, f[a]);
        if (kind >= 0 && kind <= 2) {
            const int name = d.ContainerNameTables[kind].AddKey(f[a + 1]);
            int32_t& opens = run.r.ContainerOpenCounts[fileIndex][static_cast<size_t>(kind)][name];
            opens = SaturatingAdd(opens, 1);
        }
    }

    if (byAddress || unitAction) {
        // (A user index is never below 0 here; one would look its keys up each time.)
        Format8Cache::LastKeys none;
        const size_t u = static_cast<size_t>(user);
        if (user >= 0 && u >= cache.lastKeys.size()) cache.lastKeys.resize(std::max(u + 1, cache.lastKeys.size() * 3 / 2));
        Format8Cache::LastKeys& last = user >= 0 ? cache.lastKeys[u] : none;
        if (byAddress) event.ipIndex = KeyOfLast(d.IpAddressTable, last.ip, address);
        if (unitAction) {
            const std::string_view unit = f[5 + ip];
            // A user's records mostly name the user's unit or none: the user's last unit is kept for
            // the named ones only, so that records without one do not push it out.
            event.ouIndex = unit.empty() ? cache.NoUnitIndex(d.OrgUnitTable) : KeyOfLast(d.OrgUnitTable, last.ou, unit);
        }
    }
    if (loginSession) {
        run.session = {fileIndex, user, ParseDecimal(f.field[2]), loginMethod, 1};
        if (guiLogin && !f[a + 4].empty() && run.clientVersions) {
            run.app.CountClientVersion(f[a + 4], f.field[4], user, fileIndex);
        }
    } else if (action == kActionLogout) {
        run.session = {fileIndex, user, ParseDecimal(f.field[2]), ParseDecimal(f[a]), 2};
    }
    d.ActionUserEvents.Append(fileIndex, actionIndex, user, event);
    return true;
}

// The reader's handler of a call's lines. Much of a record's time went in waiting for the user's
// entries in tables larger than the processor's cache (the user ID index, then the user's last keys
// and session counts, each found through the one before): before a record is handled, the next
// record's user ID slot is asked for, so that it has arrived when that record looks its user up.
// Users from which the line handler asks for the next record's user ahead (see lookAhead): their
// index then takes some hundred kilobytes.
constexpr int kLookAheadFromUsers = 2048;

struct Format8LineHandler {
    Format8Run& run;
    InputFile& file;
    AnalysisState& state;
    int fileIndex;
    int& lines;
    // Whether the user ID index is large enough to be mostly out of the processor's cache: a
    // run of few users finds theirs there, and the look ahead would only cost its search.
    bool lookAhead;

    __attribute__((always_inline)) bool operator()(char* line, size_t length, int64_t offset,
                                                   const SplitLine* fields) const {
        file.record.ReaderStatus = 1;
        ++state.LinesRead;
        if (!line) {
            run.app.CountSkippedLine();
        } else {
            HandleLine(run, file, line, length, offset, fileIndex, fields);
        }
        return ++lines < kFormat8LinesPerStep;
    }

    void Ahead(const char* next, int32_t n) const {
        if (!lookAhead) return;
        const std::string_view user = FieldAhead(next, n, file.delimiter(), 4);
        if (!user.empty()) run.d.UserIdTable.Prefetch(CKeyedTable::HashKey(user));
    }
};

}  // namespace

bool HandleFormat8Line(CVozevevaApp& app, InputFile& file, char* line, size_t length, int64_t offset, int fileIndex,
                       const SplitLine* fields) {
    Format8Run run(app, file);
    return HandleLine(run, file, line, length, offset, fileIndex, fields);
}

int ReadFormat8Chunk(CVozevevaApp& app, InputFile& file) {
    AnalysisState& a = GetAnalysisState();
    FileAnalysis& fa = GetCurrentFileAnalysis();
    bool ended = false;
    if (file.record.ReaderStatus == 0) {
        std::memset(&fa, 0, sizeof fa);
        ended = !Lines().Start(app, file, true);
    }
    app.ShowProcessingFile(file);
    // The session and event tables this file grows go onto huge pages where the heap has grown.
    AdviseHeapHugePages();
    const int fileIndex = GetFileIndex(file.name.c_str());
    int lines = 0;
    if (!ended) {
        Format8Run run(app, file);
        const Format8LineHandler handler{run, file, a, fileIndex, lines,
                                         run.d.UserIdTable.GetCount() >= kLookAheadFromUsers};
        ended = Lines().ReadSplitWith(app, file, kBytesPerStep, handler);
    }
    if (!ended) return ContinueReading(app);
    return FinishStatisticsFile(app, file, fileIndex, true);
}
