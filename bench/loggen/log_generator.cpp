// The Format 7 log generator: event names and record widths come from the analyser's own code
// tables, so that generated logs follow the layouts the reader and the report tables expect.
#include "loggen/log_generator.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "files/fserrors.h"

namespace {

// Writes synthetic logs of six kinds, one line at a time. WriteGeneratedLog checks the options and
// then calls AppendNextLine, which picks the writer for the kind until the requested number of
// lines is reached. The writers share the line counter, the start day and the seeded random state,
// so adding, dropping or reordering a call of Next changes the lines that follow. Options must
// pass CheckLogGenOptions first, because the writers divide by the user, address and unit counts
// unchecked.
constexpr int32_t kLastEventCode = 41;  // PublicChat; Performance records are Format 8 only

// How often each event code 1 to 41 occurs, relative to the others: logins, logouts, opens
// and deliveries dominate a real server's day, administration is rare, yet every kind appears.
constexpr uint16_t kEventWeights[kLastEventCode + 1] = {
    0,   1200, 1100, 80, 900, 850, 250, 200, 1100, 20, 40,  // 0-10
    150, 200, 60, 400, 120, 100, 300, 350, 100, 250,         // 11-20
    60,  120, 20, 200, 30,  120, 20,  20,  30,  150,         // 21-30
    120, 50,  20, 30,  20,  10,  30,  40,  20,  10,  80,     // 31-41
};

// Access methods of a login (codes of the access-method table) and Internet protocols (5-13).
constexpr uint16_t kMethodWeights[5] = {0, 60, 6, 7, 27};  // GUI, Voice, Gateway, Internet
// The first five slots are zero, so Pick returns 5 to 13 here. The weights add up to 28, which
// gives code 5 a share of 8 in 28.
constexpr uint16_t kProtocolWeights[14] = {0, 0, 0, 0, 0, 8, 6, 6, 3, 1, 1, 1, 1, 1};
// Indexed by platform code. Slot 0 has weight 0 because there is no platform name for it; the
// others add up to 100 and so read as percentages.
constexpr uint16_t kPlatformWeights[13] = {0, 50, 15, 5, 1, 2, 2, 2, 2, 3, 10, 3, 5};

// AppendUser and the "/~" pages of the web log take the user or page number modulo 32, so the
// length here and those divisors must change together.
const char* const kFirstNames[32] = {
    "anna",  "bob",   "carl",  "dora",  "emil",  "fay",   "gus",   "hana",  "ivan",  "jill",  "kurt",
    "lena",  "milo",  "nina",  "otto",  "pia",   "quinn", "rosa",  "sven",  "tara",  "ugo",   "vera",
    "walt",  "xena",  "yuri",  "zoe",   "abel",  "bea",   "cyril", "dina",  "enzo",  "flora",
};
const char* const kLastNames[32] = {
    "adler", "baker", "costa", "dunn",  "eliot", "frost", "grant", "hayes", "irwin", "jones", "kerr",
    "lopez", "moss",  "nash",  "ortiz", "price", "quade", "reyes", "stone", "tate",  "usher", "vance",
    "wolfe", "xu",    "young", "zane",  "ames",  "boyd",  "clark", "doyle", "evans", "field",
};
// AppendOrgUnit relies on there being 12 names: it numbers the units from the thirteenth on.
const char* const kOrgUnits[12] = {"Sales",  "Support", "Finance",  "Research", "Legal",   "Marketing",
                                   "Admin",  "Service", "Training", "Logistics", "Design", "Press"};
const char* const kContainers[8] = {"Inbox",   "Sales Conference", "Support", "Projects",
                                    "Archive", "Board",            "Helpdesk", "News"};

// Lookup data built once by Kinds. The arrays are indexed directly by code, with slot 0 as filler,
// and the name pointers refer to the code tables' own strings.
struct EventKinds {
    std::vector<GeneratedEventKind> kinds;  // index = code, 1 to 41
    // Entry c is the sum of the weights of codes 1 to c: 1200, 2300, 2380 and so on. A roll below
    // the total is turned into a code by finding the first larger entry.
    uint32_t cumulative[kLastEventCode + 1] = {};
    uint32_t total = 0;
    // Holds the login methods 1 to 4 and the Internet protocols 5 to 13 in one array, as both come
    // from the same table.
    const char* methods[14] = {};
    const char* platforms[13] = {};
};

// The lambda runs once, on the first call, and later calls return the same object. References and
// pointers into it stay valid until the program ends.
const EventKinds& Kinds() {
    static const EventKinds kinds = [] {
        EventKinds k;
        // Every code gets a slot, so a code absent from the name table is still a valid index,
        // with an empty name and no fields.
        k.kinds.resize(kLastEventCode + 1, GeneratedEventKind{0, "", 0});
        for (const NameCodeRow* e = EventNameTable; e->name; ++e) {
            // Codes beyond the weight table, such as 42 for performance samples, would index past
            // the end of the arrays.
            if (e->code < 1 || e->code > kLastEventCode) continue;
            // Counts the leading non-zero columns of the event's row, 15 at most. An event without
            // a row keeps 0 and later gets no extra fields.
            int32_t fields = 0;
            for (const EventColumnRow* row = EventColumnTable(); row->name; ++row) {
                if (std::strcmp(row->name, e->name) != 0) continue;
                while (fields < 15 && row->column[fields] != 0) ++fields;
                break;
            }
            k.kinds[static_cast<size_t>(e->code)] = GeneratedEventKind{e->code, e->name, fields};
        }
        for (int32_t c = 1; c <= kLastEventCode; ++c) {
            k.total += kEventWeights[c];
            k.cumulative[c] = k.total;
        }
        for (const NameCodeRow* m = AccessMethodTable; m->name; ++m) {
            if (m->code >= 1 && m->code <= 13) k.methods[m->code] = m->name;
        }
        for (const NameCodeRow* p = PlatformTable; p->name; ++p) {
            if (p->code >= 1 && p->code <= 12) k.platforms[p->code] = p->name;
        }
        return k;
    }();
    return kinds;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as months of the previous year, which puts the leap day at the
    // end of a year that starts in March.
    y -= m <= 2;
    // An era is 400 years. The offset for negative years makes the division round down instead of
    // towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The day of the year counted from 1 March. Five months from March on have 153 days, so the
    // formula gives each month's start: 0 for March, 31 for April.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 moves day zero from 1 March of year 0 to 1970-01-01.
    // For 2024-03-01 the sum is 5 * 146097 + 8766 - 719468 = 19783.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t* y, int32_t* m, int32_t* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days are taken out before dividing by 365; otherwise the last days of a long
    // stretch would fall into the next year. Day 8766 of the era gives 8760 / 365 = 24.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month counted from March as 0. Values of 10 and 11 are January and February, which
    // belong to the next calendar year, hence the added year below.
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int32_t>(yoe + era * 400 + (*m <= 2));
}

// Digits come out lowest first and are then copied in reverse. The do loop makes zero print as
// "0", and 24 places are enough for the 20 digits of the largest value.
void AppendNumber(std::string& out, uint64_t v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out.push_back(digits[--n]);
}

// Writes exactly the last two digits: 7 becomes "07", and 123 would become "23".
void AppendTwo(std::string& out, int32_t v) {
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// Writes no leading zeros, and zero as "0"; 32 bits need at most the eight places.
void AppendHex(std::string& out, uint32_t v) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v);
    while (n) out.push_back(digits[--n]);
}

// Picks an index by weight; entries of weight 0 are never picked.
template <size_t N>
int32_t Pick(const uint16_t (&weights)[N], uint32_t roll) {
    uint32_t total = 0;
    for (size_t i = 0; i < N; ++i) total += weights[i];
    // Brings any 32-bit roll into the range of the weights, whose sum must not be zero. With the
    // method weights, which total 100, a roll of 63 passes the 60 of index 1, leaves 3 and stops
    // at index 2.
    roll %= total;
    for (size_t i = 0; i < N; ++i) {
        if (roll < weights[i]) return static_cast<int32_t>(i);
        roll -= weights[i];
    }
    return static_cast<int32_t>(N - 1);
}

}  // namespace

// Skips the filler slot, so element 0 of the result is event code 1. The array belongs to the
// static table and must not be freed; count may be null.
const GeneratedEventKind* GeneratedEventKinds(int32_t* count) {
    if (count) *count = kLastEventCode;
    return Kinds().kinds.data() + 1;
}

// Returns 0 if the options are usable. Otherwise the first failed check decides the text in why,
// which may be null and is left alone on success.
StatusCode CheckLogGenOptions(const LogGenOptions& o, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return kFsBadArgument;
    };
    if (o.lines < 1) return fail("the line count must be at least 1");
    if (o.users < 1 || o.addresses < 1 || o.orgUnits < 1)
        return fail("users, addresses and organisational units must be at least 1");
    // 20240229 splits into 2024, 2 and 29.
    const int32_t y = o.startDate / 10000, m = o.startDate / 100 % 100, d = o.startDate % 100;
    if (y < 1900 || y > 2050 || m < 1 || m > 12 || d < 1 || d > 31)
        return fail("the start date must be YYYYMMDD between 1900 and 2050");
    int32_t cy = 0, cm = 0, cd = 0;
    // Converting to a day number and back exposes days that do not exist: 20230230 comes back as 2
    // March, so the month differs.
    CivilFromDays(DaysFromCivil(y, m, d), &cy, &cm, &cd);
    if (cm != m || cd != d) return fail("the start date is not a day of the calendar");
    if (o.days < 1 || o.days > 3660) return fail("the day count must be 1 to 3660");
    return 0;
}

// Does not check the options. The date is turned into a day number once, so that each record only
// has to add its own days to it.
CLogGenerator::CLogGenerator(const LogGenOptions& options) : options_(options) {
    state_ = options.seed ^ 0x9E3779B97F4A7C15ULL;
    startDayNumber_ = DaysFromCivil(options.startDate / 10000, options.startDate / 100 % 100,
                                    options.startDate % 100);
    spanSeconds_ = static_cast<int64_t>(options.days) * 86400;
}

// splitmix64: fast, and the same sequence on every platform and library.
uint64_t CLogGenerator::Next() {
    // The state only moves by a fixed odd step, so it takes 2^64 calls to repeat. The mixing below
    // works on a copy and does not feed back into it.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Appends to out without clearing it, so a caller can collect many lines in one block. Once all
// lines are produced it returns false and leaves out as it was. A header counts as one of the
// lines.
bool CLogGenerator::AppendNextLine(std::string& out) {
    if (produced_ >= options_.lines) return false;
    switch (options_.kind) {
        // Statistics files open with their header line.
        case LogKind::kFormat7: produced_ == 0 ? AppendHeader(out) : AppendRecord(out); break;
        case LogKind::kFormat8: produced_ == 0 ? AppendFormat8Header(out) : AppendFormat8Record(out); break;
        case LogKind::kDiskUse: AppendDiskUseLine(out); break;
        case LogKind::kVoice: AppendVoiceLine(out); break;
        case LogKind::kWeb: AppendWebLine(out, false); break;
        case LogKind::kWebCombined: AppendWebLine(out, true); break;
    }
    // Raised only after the line is written, because the writers read produced_ as the zero-based
    // index of the current line.
    ++produced_;
    return true;
}

// The time of the current record: evenly spread over the period, with a little jitter inside
// each record's own slot, so that times never go backwards. Kinds with a header line count their
// records from the line after it.
int64_t CLogGenerator::RecordTime() {
    const bool header = options_.kind == LogKind::kFormat7 || options_.kind == LogKind::kFormat8;
    const int64_t record = header ? produced_ - 1 : produced_;
    const int64_t records = header ? options_.lines - 1 : options_.lines;
    int64_t when = 0;
    if (records > 0) {
        // One day and ten records give slots of 8640 seconds. Record 3 then starts at 25920 and
        // gets up to 3599 seconds of jitter, as the jitter is capped at an hour.
        const int64_t slot = spanSeconds_ / records;
        when = record * spanSeconds_ / records;
        // With more records than seconds the slot is 0, there is no jitter, and several records
        // share a second.
        if (slot > 1) when += Below(static_cast<uint32_t>(slot < 3600 ? slot : 3600));
        if (when >= spanSeconds_) when = spanSeconds_ - 1;
    }
    return when;
}

void CLogGenerator::AppendLineEnd(std::string& out) {
    if (options_.crlf) out.push_back('\r');
    out.push_back('\n');
}

// Fields: action, server, date, time, one empty field per IP and OU column (so that the keys sit
// where the records keep their columns), the six keys from "Format=" to "OU=", and the unused field.
void CLogGenerator::AppendHeader(std::string& out) {
    out += "StatsFormat\t";
    out += kServerName;
    out.push_back('\t');
    // The header carries the start of the period, midnight of the first day.
    AppendDateTime(out, 0);
    out.push_back('\t');
    if (options_.ipColumn) out.push_back('\t');
    if (options_.ouColumn) out.push_back('\t');
    out += "Format=7\tDelimiter=9\t";
    out += options_.variableDates ? "Dates=Variable\t" : "Dates=Fixed\t";
    out += options_.days > 1 ? "Period=Monthly\t" : "Period=Daily\t";
    out += options_.ipColumn ? "IP=Y\t" : "IP=N\t";
    // The tab after this last key opens the unused field, which stays empty.
    out += options_.ouColumn ? "OU=Y\t" : "OU=N\t";
    AppendLineEnd(out);
}

// Writes two fields, date and time, with the tab between them. 52207 seconds into 5 January 2024
// give "20240105" and "143007" with fixed dates, or "01/05/2024" and "02:30:07 PM" with variable
// ones.
void CLogGenerator::AppendDateTime(std::string& out, int64_t secondsFromStart) {
    int32_t y = 0, m = 0, d = 0;
    CivilFromDays(startDayNumber_ + secondsFromStart / 86400, &y, &m, &d);
    const int32_t s = static_cast<int32_t>(secondsFromStart % 86400);
    const int32_t hour = s / 3600, minute = s / 60 % 60, second = s % 60;
    if (!options_.variableDates) {
        AppendNumber(out, static_cast<uint64_t>(y));
        AppendTwo(out, m);
        AppendTwo(out, d);
        out.push_back('\t');
        AppendTwo(out, hour);
        AppendTwo(out, minute);
        AppendTwo(out, second);
        return;
    }
    AppendTwo(out, m);
    out.push_back('/');
    AppendTwo(out, d);
    out.push_back('/');
    AppendNumber(out, static_cast<uint64_t>(y));
    out.push_back('\t');
    // Hours 0 and 12 both print as 12 on the twelve-hour clock; AM or PM tells them apart.
    AppendTwo(out, hour % 12 == 0 ? 12 : hour % 12);
    out.push_back(':');
    AppendTwo(out, minute);
    out.push_back(':');
    AppendTwo(out, second);
    out += hour < 12 ? " AM" : " PM";
}

// The name depends on the number alone, so a user is spelt the same in all records. User 33 is
// "bob.grant"; user 1024 starts the pairs again with a suffix, as "anna.adler1".
void CLogGenerator::AppendUser(std::string& out, int32_t user) {
    out += kFirstNames[user % 32];
    out.push_back('.');
    // For a given first name the last name runs through all 32 as the user number grows, so the
    // pairs stay unique while small user counts still get varied names.
    out += kLastNames[(user / 32 + user % 32 * 5) % 32];
    if (user >= 1024) AppendNumber(out, static_cast<uint64_t>(user / 1024));
}

// Each user mostly works from one address; one record in ten comes from anywhere. One address in
// fifty is IPv6; a quarter of the IPv4 records carry the client's port.
void CLogGenerator::AppendAddress(std::string& out, int32_t user) {
    const uint32_t roll = Below(100);
    // The multiplication wraps at 32 bits and scatters neighbouring users over the addresses,
    // while a given user keeps the same one.
    uint32_t index = static_cast<uint32_t>(user) * 2654435761U % static_cast<uint32_t>(options_.addresses);
    if (roll < 10) index = Below(static_cast<uint32_t>(options_.addresses));
    // Decided by the address index and not by a draw, so one index does not appear as both IPv4
    // and IPv6. Index 49 becomes "2001:db8:0::32".
    if (index % 50 == 49) {
        out += "2001:db8:";
        AppendHex(out, index >> 16);
        out += "::";
        AppendHex(out, (index & 0xFFFF) + 1);
        return;
    }
    out += "10.";
    // 65024 is 254 * 256: the last part runs from 1 to 254, the third from 0 to 255, then the
    // second goes up. Index 300 gives 10.0.1.47.
    AppendNumber(out, index / 65024);
    out.push_back('.');
    AppendNumber(out, index / 254 % 256);
    out.push_back('.');
    AppendNumber(out, index % 254 + 1);
    // Reuses the first roll. The records with a random address have rolls below 10, so they carry
    // no port.
    if (roll >= 75) {
        out.push_back(':');
        // Ports run from 49152 to 65535.
        AppendNumber(out, 49152 + Below(16384));
    }
}

// A user stays in one unit. With 20 units, user 13 falls in unit 13, the second name with suffix
// 1: "Support1".
void CLogGenerator::AppendOrgUnit(std::string& out, int32_t user) {
    const int32_t unit = user % options_.orgUnits;
    out += kOrgUnits[unit % 12];
    if (unit >= 12) AppendNumber(out, static_cast<uint64_t>(unit / 12));
}

void CLogGenerator::AppendRecord(std::string& out) {
    const EventKinds& kinds = Kinds();
    const uint32_t roll = Below(kinds.total);
    // Stops at the first code whose cumulative weight is above the roll. A roll of 1199 is still
    // code 1, and 1200 is code 2.
    int32_t code = 1;
    while (code < kLastEventCode && roll >= kinds.cumulative[code]) ++code;
    const GeneratedEventKind& kind = kinds.kinds[static_cast<size_t>(code)];

    // Busy users: squaring a uniform draw favours the low user numbers.
    const uint64_t u = Next() >> 32;
    // Fixed-point arithmetic with u as a 32-bit fraction. If u is one half, its square is a
    // quarter, and 1000 users give user 250; so half of all records come from the first quarter of
    // the users.
    const int32_t user = static_cast<int32_t>((u * u >> 32) * static_cast<uint64_t>(options_.users) >> 32);

    out += kind.name;
    out.push_back('\t');
    AppendUser(out, user);
    out.push_back('\t');
    AppendDateTime(out, RecordTime());
    if (options_.ipColumn) {
        out.push_back('\t');
        AppendAddress(out, user);
    }
    if (options_.ouColumn) {
        out.push_back('\t');
        // The server names the unit on logins and on the events it files by unit; the others
        // leave the column empty.
        if (code == 1 || code == 2 || code == 3 || Below(2) == 0) AppendOrgUnit(out, user);
    }
    if (code == 1 || code == 3) {
        AppendLoginTail(out, code, user);
    } else {
        // The four fields already written are action, user, date and time. An event without a
        // layout gives a negative count, for which AppendExtras writes nothing.
        AppendExtras(out, code, kind.fields - 4);
    }
    AppendLineEnd(out);
}

// Login and LoginFail: access method, platform or protocol, workstation, two empty fields (one in
// Format 8), client version, two empty fields (Format 8: the failure's reason or one empty field).
void CLogGenerator::AppendLoginTail(std::string& out, int32_t code, int32_t user, bool format8) {
    const EventKinds& kinds = Kinds();
    // The 32-bit roll is the upper half of the 64-bit draw.
    const int32_t method = Pick(kMethodWeights, static_cast<uint32_t>(Next() >> 32));
    out.push_back('\t');
    out += kinds.methods[method];
    out.push_back('\t');
    // Only methods 1 and 4 have something to name here; for 2 and 3 the field stays empty.
    if (method == 1) {
        out += kinds.platforms[Pick(kPlatformWeights, static_cast<uint32_t>(Next() >> 32))];
    } else if (method == 4) {
        out += kinds.methods[Pick(kProtocolWeights, static_cast<uint32_t>(Next() >> 32))];
    }
    out += "\tWS-";
    AppendNumber(out, static_cast<uint64_t>(user % 4096));
    out += format8 ? "\t\t" : "\t\t\t";
    // Only method 1 has a version, from 1000 to 1120 in steps of 20 and fixed for each user: user
    // 10 has 1060.
    if (method == 1) AppendNumber(out, 1000 + static_cast<uint64_t>(user % 7) * 20);
    if (format8) {
        out += code == 3 ? "\tBad password" : "\t";
    } else {
        // Both branches write two tabs, so failed and successful logins have the same number of
        // fields.
        out += code == 3 ? "\tBad password\t" : "\t\t";
    }
}

// Other events: an object (document or container), the container, then numbers; a logout's one
// field is the session's length in seconds.
void CLogGenerator::AppendExtras(std::string& out, int32_t code, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        out.push_back('\t');
        // A logout, and any field from the third on, is a number; logout lengths stay below 28800
        // seconds, which is eight hours. The coin toss between document and container is made for
        // the first field only.
        if (code == 2 || i >= 2) {
            AppendNumber(out, Below(code == 2 ? 28800 : 100000));
        } else if (i == 0 && (Next() & 1)) {
            out += "doc-";
            AppendNumber(out, Below(5000));
            out += ".pdf";
        } else {
            out += kContainers[Below(8)];
        }
    }
}

// --- Format 8, disk use, voice and web

namespace {

// Lies outside the weight and kind tables, so AppendFormat8Record must finish such a record before
// it uses the code as an index.
constexpr int32_t kPerformanceCode = 42;
const char* const kContainerKinds[3] = {"Conference", "Folder", "Document"};
const char* const kVolumes[4] = {"VOL1", "VOL2", "SYS", "DATA"};
// The order matters: inbound calls draw from the first five only, so "Through Dial" has to stay
// last.
const char* const kReasons[6] = {"Call Answer", "Greeting Transfer", "Voice Menu Transfer", "System Revert",
                                 "Call Sender", "Through Dial"};
const char* const kStyles[2] = {"Extended", "Transferred"};
const char* const kSites[3] = {"www.example.org", "shop.example.com", "intranet.example.net"};
const char* const kAgents[8] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Firefox/120.0",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
    "Mozilla/5.0 (X11; Linux x86_64) Gecko/20100101 Firefox/115.0",
    "Mozilla/5.0 (Macintosh; PPC Mac OS X) Safari/412",
    "Opera/9.80 (Windows NT 6.0)",
    "Googlebot/2.1 (+http://www.google.com/bot.html)",
    "Lynx/2.8.9rel.1",
    "Wget/1.21.3",
};
const char* const kMethods[3] = {"GET", "POST", "HEAD"};
const char* const kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

const char* LogKindName(LogKind kind) {
    switch (kind) {
        case LogKind::kFormat7: return "format7";
        case LogKind::kFormat8: return "format8";
        case LogKind::kDiskUse: return "diskuse";
        case LogKind::kVoice: return "voice";
        case LogKind::kWeb: return "web";
        case LogKind::kWebCombined: return "combined";
    }
    return "format7";
}

// The comparison is exact, including case. An unknown or null name returns false and leaves *kind
// unchanged. A new kind must be added to this list as well as to LogKindName.
bool LogKindOfName(const char* name, LogKind* kind) {
    for (LogKind k : {LogKind::kFormat7, LogKind::kFormat8, LogKind::kDiskUse, LogKind::kVoice, LogKind::kWeb,
                      LogKind::kWebCombined}) {
        if (name && std::strcmp(name, LogKindName(k)) == 0) {
            *kind = k;
            return true;
        }
    }
    return false;
}

const char* TrafficShapeName(TrafficShape shape) {
    switch (shape) {
        case TrafficShape::kManyUsers: return "many-users";
        case TrafficShape::kFewUsers: return "few-users";
        case TrafficShape::kManyPages: return "many-pages";
    }
    return "many-users";
}

// Works like LogKindOfName: *shape is set only on a match, and null matches nothing.
bool TrafficShapeOfName(const char* name, TrafficShape* shape) {
    for (TrafficShape t : {TrafficShape::kManyUsers, TrafficShape::kFewUsers, TrafficShape::kManyPages}) {
        if (name && std::strcmp(name, TrafficShapeName(t)) == 0) {
            *shape = t;
            return true;
        }
    }
    return false;
}

// Addresses of the documentation ranges (192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24), which
// the sample country table maps to countries.
void CLogGenerator::AppendDocumentationAddress(std::string& out, uint32_t index) {
    static const char* const kPrefixes[3] = {"192.0.2.", "198.51.100.", "203.0.113."};
    out += kPrefixes[index % 3];
    // Index 300 gives 192.0.2.101. The three ranges hold 3 * 254 = 762 addresses, after which
    // index 762 repeats index 0.
    AppendNumber(out, index / 3 % 254 + 1);
}

// Fields: file date, time, session 0, "StatsFormat", server, two empty fields, the six keys from
// "Format=" to "OU=", and the unused field: 14 in all.
void CLogGenerator::AppendFormat8Header(std::string& out) {
    AppendDateTime(out, 0);
    out += "\t0\tStatsFormat\t";
    out += kServerName;
    out += "\t\t\tFormat=8\tDelimiter=9\t";
    out += options_.variableDates ? "Dates=Variable\t" : "Dates=Fixed\t";
    out += options_.days > 1 ? "Period=Monthly\t" : "Period=Daily\t";
    out += options_.ipColumn ? "IP=Y\t" : "IP=N\t";
    out += options_.ouColumn ? "OU=Y\t" : "OU=N\t";
    AppendLineEnd(out);
}

// A Format 8 record: date, time, session, action, user, the IP and OU columns, then by action.
// A login opens a session of its user that the user's next logout closes; one record in 200 is a
// performance sample.
void CLogGenerator::AppendFormat8Record(std::string& out) {
    const EventKinds& kinds = Kinds();
    int32_t code = kPerformanceCode;
    // A zero, one draw in 200, keeps the performance code; otherwise the event is drawn by weight
    // as in Format 7.
    if (Below(200) != 0) {
        const uint32_t roll = Below(kinds.total);
        code = 1;
        while (code < kLastEventCode && roll >= kinds.cumulative[code]) ++code;
    }
    const uint64_t u = Next() >> 32;
    const int32_t user = static_cast<int32_t>((u * u >> 32) * static_cast<uint64_t>(options_.users) >> 32);
    AppendDateTime(out, RecordTime());
    if (code == kPerformanceCode) {
        // The counter list always stands in field 7.
        out += "\t0\tPerformance\tSYSTEM\t\t\t";
        out += "2=";
        AppendNumber(out, Below(4));
        out += ",3=";
        AppendNumber(out, Below(4));
        static const char* const kIds[14] = {"2102", "2106", "2005", "2012", "2022", "1400", "2111",
                                             "2301", "2302", "9002", "9006", "2011", "2021", "2030"};
        for (const char* id : kIds) {
            out.push_back(',');
            out += id;
            out.push_back('=');
            AppendNumber(out, Below(5000));
        }
        AppendLineEnd(out);
        return;
    }
    // Stays 0 for an event of a user with no open session, including a logout without a login
    // before it.
    int64_t session = 0;
    if (options_.shape == TrafficShape::kFewUsers) {
        // Up to eight sessions of a user open at once; a logout ends the newest or one at random,
        // so that the oldest stay open the longest.
        std::vector<int64_t>& open = openSessions_[user];
        // A ninth login is turned into a logout. It must happen before the session is chosen, as
        // the action name and the fields after it follow the changed code.
        if (code == 1 && open.size() >= 8) code = 2;
        if (code == 1) {
            session = nextSession_++;
            open.push_back(session);
        } else if (!open.empty()) {
            if (code == 2) {
                // Half the logouts take the newest session outright, and the rest pick among all.
                // With four open, the newest ends with probability 5/8 and each of the others with
                // 1/8.
                const size_t k = Below(2) == 0 ? open.size() - 1 : Below(static_cast<uint32_t>(open.size()));
                session = open[k];
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                session = open.back();
            }
        }
    } else if (code == 1) {
        session = nextSession_++;
        // Only one session per user is kept here, so a second login replaces the number, and the
        // earlier session gets no logout.
        sessionOfUser_[user] = session;
    } else if (auto open = sessionOfUser_.find(user); open != sessionOfUser_.end()) {
        session = open->second;
        // The number has already been copied, since erasing invalidates the iterator.
        if (code == 2) sessionOfUser_.erase(open);
    }
    out.push_back('\t');
    AppendNumber(out, static_cast<uint64_t>(session));
    out.push_back('\t');
    out += kinds.kinds[static_cast<size_t>(code)].name;
    out.push_back('\t');
    AppendUser(out, user);
    if (options_.ipColumn) {
        out.push_back('\t');
        // Computed from the user without a draw, so all records of a user show the same address;
        // only the port varies.
        AppendDocumentationAddress(out, static_cast<uint32_t>(user) * 2654435761U % static_cast<uint32_t>(options_.addresses));
        if (Below(4) == 0) {
            out.push_back(':');
            AppendNumber(out, 49152 + Below(16384));
        }
    }
    if (options_.ouColumn) {
        out.push_back('\t');
        if (code == 1 || code == 2 || code == 3 || Below(2) == 0) AppendOrgUnit(out, user);
    }
    if (code == 1 || code == 3) {
        AppendLoginTail(out, code, user, true);
    } else if (code == 2) {
        out.push_back('\t');
        AppendNumber(out, Below(28800));
    } else if (code == 4) {
        // Code 4 gets these two text fields whatever its layout says, while the remaining codes
        // are filled by count.
        out.push_back('\t');
        out += kContainerKinds[Below(3)];
        out.push_back('\t');
        out += kContainers[Below(8)];
    } else {
        AppendExtras(out, code, kinds.kinds[static_cast<size_t>(code)].fields - 4);
    }
    AppendLineEnd(out);
}

// User, volume, two counters, kilobytes, files and a privileges text.
void CLogGenerator::AppendDiskUseLine(std::string& out) {
    // Users take turns, so each appears once before any of them appears again.
    const int32_t user = static_cast<int32_t>(produced_ % options_.users);
    AppendUser(out, user);
    out.push_back('\t');
    out += kVolumes[(produced_ / options_.users + user) % 4];
    out += "\t0\t0\t";
    AppendNumber(out, Below(1u << 20));
    out.push_back('\t');
    AppendNumber(out, Below(20000));
    out.push_back('\t');
    if (Below(20) == 0) out += "Admin";
    AppendLineEnd(out);
}

// An inbound call (12 fields) or an outbound one (17 fields), its date and time as
// day/month/year hour:minute.second.
void CLogGenerator::AppendVoiceLine(std::string& out) {
    const uint64_t u = Next() >> 32;
    const int32_t user = static_cast<int32_t>((u * u >> 32) * static_cast<uint64_t>(options_.users) >> 32);
    const bool inbound = Below(100) < 60;
    const int64_t when = RecordTime();
    out += inbound ? "INBOUND\t" : "OUTBOUND\t";
    AppendNumber(out, 1000 + static_cast<uint64_t>(user));
    out.push_back('\t');
    AppendUser(out, user);
    out += "\tUser ";
    AppendNumber(out, static_cast<uint64_t>(user));
    out.push_back('\t');
    AppendNumber(out, 4000 + static_cast<uint64_t>(user % 1000));
    out += "\t\t030";
    // The sum lies between 1000000 and 9999998, so seven digits always follow the prefix.
    AppendNumber(out, 1000000 + Below(8999999));
    out.push_back('\t');
    const uint32_t channel = 1 + Below(16);
    // Built apart from the line, because it comes after the fields that differ between inbound and
    // outbound calls.
    std::string dateTime;
    int32_t y = 0, m = 0, d = 0;
    CivilFromDays(startDayNumber_ + when / 86400, &y, &m, &d);
    const int32_t sec = static_cast<int32_t>(when % 86400);
    AppendTwo(dateTime, d);
    dateTime.push_back('/');
    AppendTwo(dateTime, m);
    dateTime.push_back('/');
    AppendNumber(dateTime, static_cast<uint64_t>(y));
    dateTime.push_back(' ');
    AppendTwo(dateTime, sec / 3600);
    dateTime.push_back(':');
    AppendTwo(dateTime, sec / 60 % 60);
    dateTime.push_back('.');
    AppendTwo(dateTime, sec % 60);
    const uint32_t seconds = 5 + Below(900);
    if (inbound) {
        AppendNumber(out, channel);
        out += "\t\t";
        out += kReasons[Below(5)];
    } else {
        out += "030";
        AppendNumber(out, 1000000 + Below(8999999));
        out += "\t\t";
        AppendNumber(out, channel);
        out += "\t\t\t";
        out += kStyles[Below(2)];
        out.push_back('\t');
        out += kReasons[Below(6)];
        // Together with the tab written after the branches, this leaves an empty field before the
        // date and brings the outbound record to 17.
        out.push_back('\t');
    }
    out.push_back('\t');
    out += dateTime;
    out.push_back('\t');
    AppendNumber(out, seconds);
    AppendLineEnd(out);
}

// One request, drawn the same way for both formats: ours ("[MM/DD/YYYY hh:mm:ss AM] host", the
// host again, method, site, URL, agent, referrer, tab-separated) or the combined access-log format.
void CLogGenerator::AppendWebLine(std::string& out, bool combined) {
    const uint64_t u = Next() >> 32;
    const int32_t client = static_cast<int32_t>((u * u >> 32) * static_cast<uint64_t>(options_.addresses) >> 32);
    const int64_t when = RecordTime();
    const uint32_t methodRoll = Below(100);
    // Gives 90 percent GET, 8 percent POST and 2 percent HEAD.
    const char* method = kMethods[methodRoll < 90 ? 0 : methodRoll < 98 ? 1 : 2];
    const char* site = kSites[Below(3)];
    const uint32_t pageKind = Below(10), page = Below(200);
    std::string url;
    std::string manyAgent;
    if (options_.shape == TrafficShape::kManyPages) {
        // Pages drawn from a million, a third of the requests for pictures; agents from twenty
        // thousand versions of the eight.
        const uint32_t item = Below(1000000);
        if (pageKind < 3) {
            url = "/images/item-";
            AppendNumber(url, item % 50000);
            url += ".JPG";
        } else {
            url = pageKind < 6 ? "/catalogue/" : "/articles/item-";
            AppendNumber(url, item);
            if (pageKind >= 6) url += ".html";
        }
        const uint32_t version = Below(20000);
        // The version decides the agent as well as the build number, so there are 20000 different
        // strings: version 17 is the second agent with " Build/17".
        manyAgent = kAgents[version % 8];
        manyAgent += " Build/";
        AppendNumber(manyAgent, version);
    } else if (pageKind < 3) {
        url = "/images/logo-";
        AppendNumber(url, page % 20);
        // 20 is even, so page and page % 20 are both odd or both even, and a logo number keeps one
        // extension: page 27 is "/images/logo-7.GIF".
        url += page % 2 ? ".GIF" : ".png";
    } else if (pageKind < 4) {
        url = "/~";
        url += kFirstNames[page % 32];
        url += "/index";
    } else if (pageKind < 6) {
        url = "/index";
    } else {
        url = "/products/item-";
        AppendNumber(url, page);
        url += ".html";
    }
    // Only the many-pages shape fills manyAgent; the other shapes draw one of the eight here. The
    // string must not change while agent points into it.
    const char* agent = manyAgent.empty() ? kAgents[Below(8)] : manyAgent.c_str();
    const bool referred = Below(3) == 0;
    // Drawn for both formats although only the combined one prints it, so that the same seed and
    // options give the same requests in either.
    const uint32_t size = 200 + Below(50000);
    std::string host;
    AppendDocumentationAddress(host, static_cast<uint32_t>(client));
    int32_t y = 0, m = 0, d = 0;
    CivilFromDays(startDayNumber_ + when / 86400, &y, &m, &d);
    const int32_t sec = static_cast<int32_t>(when % 86400), hour = sec / 3600;
    if (combined) {
        out += host;
        out += " - - [";
        AppendTwo(out, d);
        out.push_back('/');
        // Months count from 1, the array from 0.
        out += kMonthAbbreviations[m - 1];
        out.push_back('/');
        AppendNumber(out, static_cast<uint64_t>(y));
        out.push_back(':');
        AppendTwo(out, hour);
        out.push_back(':');
        AppendTwo(out, sec / 60 % 60);
        out.push_back(':');
        AppendTwo(out, sec % 60);
        out += " +0000] \"";
        out += method;
        out.push_back(' ');
        out += url;
        out += " HTTP/1.1\" 200 ";
        AppendNumber(out, size);
        out += " \"";
        if (referred) {
            out += "http://";
            out += site;
            out += "/index";
        } else {
            out.push_back('-');
        }
        out += "\" \"";
        out += agent;
        out.push_back('"');
    } else {
        out.push_back('[');
        AppendTwo(out, m);
        out.push_back('/');
        AppendTwo(out, d);
        out.push_back('/');
        AppendNumber(out, static_cast<uint64_t>(y));
        out.push_back(' ');
        AppendTwo(out, hour % 12 == 0 ? 12 : hour % 12);
        out.push_back(':');
        AppendTwo(out, sec / 60 % 60);
        out.push_back(':');
        AppendTwo(out, sec % 60);
        out += hour < 12 ? " AM] " : " PM] ";
        out += host;
        out.push_back('\t');
        out += host;
        out.push_back('\t');
        out += method;
        out.push_back('\t');
        out += site;
        out.push_back('\t');
        out += url;
        out.push_back('\t');
        out += agent;
        out.push_back('\t');
        if (referred) {
            out += "http://";
            out += site;
            out += "/index";
        } else {
            out.push_back('-');
        }
    }
    AppendLineEnd(out);
}

// Replaces an existing file. On a write error the part already written stays on disk, and bytes,
// which may be null, receives the size of the blocks written in full.
StatusCode WriteGeneratedLog(const LogGenOptions& options, const char* path, int64_t* bytes) {
    if (bytes) *bytes = 0;
    if (!path || CheckLogGenOptions(options, nullptr) != 0) return kFsBadArgument;
    FILE* f = std::fopen(path, "wb");
    if (!f) return kFsCannotCreate;
    CLogGenerator generator(options);
    std::string block;
    block.reserve(1 << 20);
    int64_t written = 0;
    StatusCode status = 0;
    for (bool more = true; more;) {
        block.clear();
        // Stopping 1024 bytes early leaves room for the last line within the reserved megabyte.
        // The size is tested first, so a full block leaves more true and the outer loop goes on;
        // only the end of the lines clears it.
        while (block.size() < (1u << 20) - 1024 && (more = generator.AppendNextLine(block))) {
        }
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            status = kFsDiskFull;
            break;
        }
        written += static_cast<int64_t>(block.size());
    }
    // Closing flushes what is still buffered and can fail as well. The call stands first in the
    // condition so that the file is closed after an earlier error too, whose status is then kept.
    if (std::fclose(f) != 0 && status == 0) status = kFsDiskFull;
    if (bytes) *bytes = written;
    return status;
}
