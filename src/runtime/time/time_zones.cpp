// Zone data: the rule-text parser, transition building from 1995 on, and zone conversions.
#include "runtime/time/time_zones.h"

#include <cstdio>
#include <cstring>

#include "runtime/debuglog.h"
#include "runtime/resource_hooks.h"
#include "runtime/textops/number_format.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"

namespace {

// The largest time of day or offset a rule line may give (a week), in seconds.
constexpr int64_t kMaxRuleSeconds = 7 * 24 * 3600;

}  // namespace

namespace {

// Stands for a time that does not exist or does not fit. As the largest 32-bit value it sorts
// after every usable time, so BuildTransitions can use it both as the end of an open line and as
// the starting value when looking for the earliest change.
constexpr uint32_t kNoTime = 0xFFFFFFFFu;
// Zone lines that end before this year are not stored, and transition building starts at midnight
// on January 1 of it.
constexpr int kFirstYear = 1995;

// The single shared set of zone data. Transitions built into the table entries hold pointers to
// lines and rules in the store, so the store must stay unchanged from the first build until the
// table is cleared. The two flags make LoadZoneData run once and stop it from re-entering itself.
struct ZoneData {
    bool loaded = false;
    bool loading = false;
    uint32_t stamp = 0;
    ZoneRecordStore store;
    std::vector<ZoneEntry> table;
};

ZoneData& Data() {
    static ZoneData data;
    return data;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The index plus one becomes the weekday token's value, so Sunday is 1, which is the numbering
// DayOfWeek returns and RuleTime compares with.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

int32_t ZoneRule::SaveSeconds() const {
    // The minutes carry no sign of their own and take that of the hours: -1 hour with 30 minutes
    // gives -3600 - 1800 = -5400.
    int32_t minutes = saveHours < 0 ? -saveMinutes : saveMinutes;
    return saveHours * 3600 + minutes * 60;
}

void ZoneRecordStore::AddRule(const ZoneRule& rule) {
    // Records of one name stay together in file order; a new name goes to the front.
    for (size_t i = rules.size(); i-- > 0;) {
        // The search runs from the back, so the new rule lands right after the last one of the
        // same name. Inserting can move the records, which is why it has to happen before any
        // transition points at them.
        if (rules[i].name == rule.name) {
            rules.insert(rules.begin() + static_cast<ptrdiff_t>(i + 1), rule);
            return;
        }
    }
    rules.insert(rules.begin(), rule);
}

// Groups lines by zone in the same way as AddRule. The file order within a zone matters here,
// because BuildTransitions starts each line where the previous one ended.
void ZoneRecordStore::AddLine(const ZoneLine& line) {
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i].zoneName == line.zoneName) {
            lines.insert(lines.begin() + static_cast<ptrdiff_t>(i + 1), line);
            return;
        }
    }
    lines.insert(lines.begin(), line);
}

void ZoneRecordStore::Clear() {
    rules.clear();
    lines.clear();
}

// ---------------------------------------------------------------- parser

void TZDataParser::Init(ZoneRecordStore* store) {
    store_ = store;
    handle_ = 0;
    text_ = nullptr;
    length_ = pos_ = 0;
    token_ = Token();
    failed_ = false;
    errors_ = 0;
}

void TZDataParser::Attach(MemHandle text) { handle_ = text; }

// A set text_ together with a handle means the handle is still locked, so it is unlocked before
// both are forgotten. The error count survives.
void TZDataParser::Abort() {
    if (handle_ && text_) UnlockHandle(handle_);
    handle_ = 0;
    text_ = nullptr;
    length_ = pos_ = 0;
    token_ = Token();
}

// Counts and logs the error and sets failed_, which makes Accept and Expect refuse every token
// until SkipToNextLine clears it.
void TZDataParser::Fail(const std::string& message) {
    ++errors_;
    failed_ = true;
    DebugPrint("TZDataParser: %s\r\n", message.c_str());
}

// Reads one token at pos_ into token_ and moves past it; at the end of the text it yields kEnd and
// returns false. Blanks are skipped but line ends are tokens, because the grammar works line by
// line. Fixed symbols are tried first, then numbers, and whatever remains up to the next
// whitespace is a word.
bool TZDataParser::NextToken() {
    token_ = Token();
    while (pos_ < length_ && IsBlank(text_[pos_])) ++pos_;
    if (pos_ >= length_) {
        token_.type = kEnd;
        return false;
    }
    const char* p = text_ + pos_;
    const size_t left = length_ - pos_;
    // A symbol counts only if the next character is whitespace or of the other kind, alphanumeric
    // against not. "Sun" therefore matches in "Sun>=8" but not in "Sunday", and "Mar" does not
    // match the start of "Martin".
    auto followsOk = [&](size_t n) {
        if (n >= left) return true;
        char next = p[n];
        if (IsSpace(next)) return true;
        return IsAlnum(next) != IsAlnum(p[0]);
    };
    auto match = [&](const char* sym, bool anyFollow) -> size_t {
        size_t n = std::strlen(sym);
        if (n > left || std::memcmp(p, sym, n) != 0) return 0;
        if (!anyFollow && !followsOk(n)) return 0;
        return n;
    };
    auto take = [&](int type, size_t n, int32_t value) {
        token_.type = type;
        token_.value = value;
        token_.text.assign(p, n);
        pos_ += n;
        return true;
    };
    size_t n;
    if ((n = match("#", true))) return take(kComment, n, 0);
    if ((n = match("Rule", false))) return take(kRule, n, 0);
    if ((n = match("Zone", false))) return take(kZone, n, 0);
    if ((n = match(":", true))) return take(kColon, n, 0);
    // These two may be followed by anything because they are written joined to the weekday:
    // "lastSun" gives kLast and then a weekday token.
    if ((n = match("first", true))) return take(kFirst, n, 0);
    if ((n = match("last", true))) return take(kLast, n, 0);
    {
        static const char* const kRelations[4] = {">=", "<=", ">", "<"};
        // The index becomes the token's value, and ParseDayRelative relies on 0 being ">=" and 1
        // being "<=".
        for (int i = 0; i < 4; ++i)
            if ((n = match(kRelations[i], false))) return take(kCompare, n, i);
    }
    for (int i = 0; i < 7; ++i)
        if ((n = match(kDayNames[i], false))) return take(kWeekday, n, i + 1);
    for (int i = 0; i < 7; ++i)
        if ((n = match(kDayAbbrev[i], false))) return take(kWeekday, n, i + 1);
    for (int i = 0; i < 12; ++i)
        if ((n = match(kMonthNames[i], false))) return take(kMonth, n, i + 1);
    for (int i = 0; i < 12; ++i)
        if ((n = match(kMonthAbbrev[i], false))) return take(kMonth, n, i + 1);
    if ((n = match("\r\n", true)) || (n = match("\r", true)) || (n = match("\n", true))) return take(kLineEnd, n, 0);
    if ((n = match("Link", false))) return take(kLink, n, 0);
    if ((n = match("only", false))) return take(kOnly, n, 0);
    if ((n = match("min", false))) return take(kMin, n, 0);
    if ((n = match("max", false))) return take(kMax, n, 0);
    // A minus sign starts a number only when a digit follows; a lone "-" falls through to the word
    // case, where the line parsers read it as an empty field.
    if (IsDigit(p[0]) || (p[0] == '-' && left > 1 && IsDigit(p[1]))) {
        size_t k = p[0] == '-' ? 1 : 0;
        int64_t v = 0;
        while (k < left && IsDigit(p[k])) {
            // Once the value has nine digits, further ones are consumed but ignored. The result
            // stays at or below 999999999 and fits 32 bits.
            if (v < 100000000) v = v * 10 + (p[k] - '0');
            ++k;
        }
        return take(kNumber, k, static_cast<int32_t>(p[0] == '-' ? -v : v));
    }
    size_t k = 0;
    while (k < left && !IsSpace(p[k]) && p[k] != 0) ++k;
    if (k == 0) k = 1;  // a stray control byte: one-byte word
    return take(kWord, k, 0);
}

// Takes an optional token: a mismatch is not an error and leaves the token in place.
bool TZDataParser::Accept(int type) {
    if (failed_ || token_.type != type) return false;
    NextToken();
    return true;
}

// Takes a required token. Many callers write "return Expect(x)" after they have already seen that
// the type differs, which logs the mismatch and returns false in one step.
bool TZDataParser::Expect(int type) {
    if (failed_) return false;
    if (token_.type == type) {
        NextToken();
        return true;
    }
    if (token_.type == kEnd) {
        failed_ = true;  // the text ended inside a line: quietly drop the line
        return false;
    }
    char msg[160];
    std::snprintf(msg, sizeof msg, "Parse failed, bad grammar.  Expected symbol type %d, encountered symbol type %d.",
                  type, token_.type);
    Fail(msg);
    return false;
}

// Reads h, h:mm or h:mm:ss into seconds. The sign of the hours applies to the later parts too, so
// "-5:30" gives -18000 - 1800 = -19800. The output is written only on success.
bool TZDataParser::ParseHMS(int32_t* seconds) {
    if (token_.type != kNumber) return Expect(kNumber);
    const int64_t hours = token_.value;
    NextToken();
    // Worked in 64 bits: a number in a damaged text must not overflow the sum.
    int64_t total = hours * 3600;
    if (Accept(kColon)) {
        if (token_.type != kNumber) return Expect(kNumber);
        const int64_t m = static_cast<int64_t>(token_.value) * 60;
        NextToken();
        total += hours < 0 ? -m : m;
        if (Accept(kColon)) {
            if (token_.type != kNumber) return Expect(kNumber);
            const int64_t s = token_.value;
            NextToken();
            total += hours < 0 ? -s : s;
        }
    }
    // Rule times and offsets stay within a few days; anything beyond is a damaged line.
    if (total > kMaxRuleSeconds || total < -kMaxRuleSeconds) {
        Fail("Parse failed, time out of range.");
        return false;
    }
    *seconds = static_cast<int32_t>(total);
    return true;
}

// Fills one of four kinds: 0 is a plain day of the month, 1 the first or last weekday, 2 "<=" and
// 3 ">=". When the token cannot start a day it returns false without setting failed_, so a zone
// line can treat the day as optional while ExpectDayRelative turns the same result into an error.
bool TZDataParser::ParseDayRelative(DayRelative* day) {
    if (failed_) return false;
    if (token_.type == kNumber) {
        day->kind = 0;
        day->day = static_cast<int16_t>(token_.value);
        NextToken();
        return true;
    }
    if (token_.type == kWeekday) {
        day->weekday = static_cast<int16_t>(token_.value);
        NextToken();
        if (token_.type != kCompare) return Expect(kCompare);
        int relation = token_.value;
        if (relation != 0 && relation != 1) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "Unsupported RelativeID: %d", relation);
            Fail(msg);
            return false;
        }
        NextToken();
        if (token_.type != kNumber) return Expect(kNumber);
        // ">=" is the first such weekday on or after the day, "<=" the last one on or before it.
        day->kind = relation == 0 ? 3 : 2;
        day->day = static_cast<int16_t>(token_.value);
        day->week = static_cast<int16_t>(token_.value / 7 + 1);
        NextToken();
        return true;
    }
    if (token_.type == kFirst || token_.type == kLast) {
        // Week 0 stands for the last such weekday of the month; RuleTime hands it on to
        // NthWeekdayOfMonth.
        int16_t week = token_.type == kFirst ? 1 : 0;
        NextToken();
        if (token_.type != kWeekday) return Expect(kWeekday);
        day->kind = 1;
        day->week = week;
        day->weekday = static_cast<int16_t>(token_.value);
        NextToken();
        return true;
    }
    return false;
}

bool TZDataParser::ExpectDayRelative(DayRelative* day) {
    if (ParseDayRelative(day)) return true;
    if (!failed_) Fail("Grammar error: Expected day or week relative");
    return false;
}

// Reads the one-letter suffix that says which clock a time is given in. "2:00s" arrives as number,
// colon, number and the word "s". Without a word the option keeps its initial value and the call
// still succeeds.
bool TZDataParser::ParseTimeOption(int16_t* option) {
    if (token_.type != kWord) return true;  // optional
    const std::string& w = token_.text;
    if (w.size() != 1) {
        Fail("Bad time option length");
        return false;
    }
    switch (w[0]) {
        case 'w': *option = kTimeWall; break;
        case 's': *option = kTimeStandard; break;
        case 'u': case 'g': case 'z': *option = kTimeUniversal; break;
        default: Fail("Unknown time option"); return false;
    }
    NextToken();
    return true;
}

// Reads the fields after the word Rule in their fixed order: name, first year, last year, type,
// month, day, time, saving and letters. The rule reaches the store only after the line end has
// been seen, so a line that fails halfway leaves nothing behind.
bool TZDataParser::ParseRuleLine() {
    ZoneRule rule;
    if (token_.type != kWord) return Expect(kWord);
    rule.name = token_.text.substr(0, 255);
    NextToken();
    if (token_.type == kNumber) {
        rule.fromYear = static_cast<int16_t>(token_.value);
        NextToken();
    } else if (!Expect(kMin)) {
        return false;
    }
    if (token_.type == kNumber) {
        rule.toYear = static_cast<int16_t>(token_.value);
        // "only" copies the first year, whereas "max" leaves toYear at its initial value.
        // BuildTransitions reads a zero year as having no limit.
        NextToken();
    } else if (Accept(kOnly)) {
        rule.toYear = rule.fromYear;
    } else if (!Expect(kMax)) {
        return false;
    }
    if (token_.type != kWord) return Expect(kWord);
    // A "-" means the rule applies in every year of its range; other year types are refused and
    // the line is dropped.
    if (token_.text != "-") {
        Fail("Rule.Type is too complex to process.");
        return false;
    }
    NextToken();
    if (token_.type != kMonth) return Expect(kMonth);
    rule.month = static_cast<int16_t>(token_.value);
    NextToken();
    if (!ExpectDayRelative(&rule.on)) return false;
    if (token_.type != kNumber) return Expect(kNumber);
    rule.atHour = static_cast<int16_t>(token_.value);
    NextToken();
    if (Accept(kColon)) {
        if (token_.type != kNumber) return Expect(kNumber);
        rule.atMinute = static_cast<int16_t>(token_.value);
        NextToken();
    }
    if (!ParseTimeOption(&rule.atOption)) return false;
    if (token_.type != kNumber) return Expect(kNumber);
    rule.saveHours = static_cast<int16_t>(token_.value);
    NextToken();
    if (Accept(kColon)) {
        if (token_.type != kNumber) return Expect(kNumber);
        rule.saveMinutes = static_cast<int16_t>(token_.value);
        NextToken();
    }
    if (token_.type != kWord) return Expect(kWord);
    rule.letters = token_.text.substr(0, 255);
    NextToken();
    if (token_.type != kLineEnd && token_.type != kEnd && token_.type != kComment) return Expect(kLineEnd);
    if (store_) store_->AddRule(rule);
    return true;
}

// Reads one period of a zone: offset, saving, name format and an optional end. The saving field
// has three forms: "-" for none, a word naming a rule set, or a number giving a fixed saving such
// as 1:00.
bool TZDataParser::ParseOneZoneLine(const std::string& name) {
    ZoneLine line;
    line.zoneName = name;
    if (!ParseHMS(&line.gmtOffset)) return false;
    if (token_.type == kWord) {
        if (token_.text != "-") {
            line.hasRule = true;
            line.ruleName = token_.text.substr(0, 255);
        }
        NextToken();
    } else if (token_.type == kNumber) {
        if (!ParseHMS(&line.fixedSave)) return false;
    } else {
        return Expect(kWord);
    }
    if (token_.type != kWord) return Expect(kWord);
    line.format = token_.text.substr(0, 255);
    NextToken();
    if (token_.type == kNumber) {
        line.untilYear = static_cast<int16_t>(token_.value);
        // Set even when the line is too old to be stored, because ParseZoneLines needs it to know
        // that a continuation line may follow.
        lastHadUntil_ = true;
        NextToken();
        if (token_.type == kMonth) {
            line.untilMonth = static_cast<int16_t>(token_.value);
            NextToken();
            // An end may stop after the year, the month or the day. A missing day returns false
            // with failed_ still clear, so only a real error is caught by the check below.
            if (ParseDayRelative(&line.untilDay) && token_.type == kNumber) {
                line.untilHour = static_cast<int16_t>(token_.value);
                NextToken();
                if (!Expect(kColon)) return false;
                if (token_.type != kNumber) return Expect(kNumber);
                line.untilMinute = static_cast<int16_t>(token_.value);
                NextToken();
                if (Accept(kColon)) {
                    if (token_.type != kNumber) return Expect(kNumber);
                    line.untilSecond = static_cast<int16_t>(token_.value);
                    NextToken();
                }
                if (!ParseTimeOption(&line.untilOption)) return false;
            }
            if (failed_) return false;
        }
    }
    if (token_.type != kLineEnd && token_.type != kEnd && token_.type != kComment) return Expect(kLineEnd);
    // Periods that ended before the covered range are left out. Year 0 means the line has no end,
    // so it is kept.
    if (store_ && (line.untilYear == 0 || line.untilYear >= kFirstYear)) store_->AddLine(line);
    return true;
}

// Reads the first line of a zone and its continuations, which carry no name of their own and so
// get the one read here. A line without an end closes the zone; after one with an end, the next
// line continues the zone only if it starts with a number.
bool TZDataParser::ParseZoneLines() {
    if (token_.type != kWord) return Expect(kWord);
    std::string name = token_.text.substr(0, 255);
    NextToken();
    for (;;) {
        lastHadUntil_ = false;
        if (!ParseOneZoneLine(name)) return false;
        if (!lastHadUntil_) return true;
        SkipLineEnd();
        if (token_.type != kNumber) return true;  // no continuation line: the zone ends here
    }
}

// Link lines are checked and then discarded. ParseBytes also sends every unknown line start here,
// where the first Expect fails and the line is dropped.
bool TZDataParser::ParseLinkNames() {
    if (!Expect(kLink)) return false;
    if (!Expect(kWord)) return false;
    if (!Expect(kWord)) return false;
    return true;
}

// Moves past blank lines and comments to the next meaningful token. A comment's text is read token
// by token and thrown away, since the "#" token covers only that one character.
void TZDataParser::SkipLineEnd() {
    for (;;) {
        if (token_.type == kLineEnd) {
            NextToken();
        } else if (token_.type == kComment) {
            while (token_.type != kLineEnd && token_.type != kEnd) NextToken();
        } else {
            return;
        }
    }
}

void TZDataParser::SkipToNextLine() {
    while (token_.type != kLineEnd && token_.type != kEnd) NextToken();
    // Without this reset, Accept and Expect would refuse everything on the following lines.
    failed_ = false;
}

// Reads the whole text and returns true even when lines were dropped. The text is not copied, so
// it must stay in place during the call, and it needs no terminator because the length bounds
// every read.
bool TZDataParser::ParseBytes(const char* text, size_t length) {
    text_ = text;
    length_ = text ? length : 0;
    pos_ = 0;
    failed_ = false;
    NextToken();
    while (token_.type != kEnd) {
        switch (token_.type) {
            case kComment:
                while (token_.type != kLineEnd && token_.type != kEnd) NextToken();
                break;
            case kLineEnd:
                NextToken();
                break;
            case kRule:
                NextToken();
                ParseRuleLine();
                break;
            case kZone:
                NextToken();
                ParseZoneLines();
                break;
            default:
                ParseLinkNames();
                break;
        }
        // A bad line is dropped whole; reading goes on with the next line.
        if (failed_) SkipToNextLine();
    }
    return true;
}

bool TZDataParser::ParseText(MemHandle text) {
    // A null argument means the handle given earlier to Attach is used.
    if (text) handle_ = text;
    if (!handle_) return false;
    uint32_t length = GetHandleLength(handle_);
    void* data = LockHandle(handle_);
    if (!data) return false;
    text_ = static_cast<const char*>(data);
    ParseBytes(static_cast<const char*>(data), length);
    UnlockHandle(handle_);
    // The pointer is valid only while the handle is locked. Clearing it also tells Abort that
    // there is nothing left to unlock.
    text_ = nullptr;
    length_ = pos_ = 0;
    return true;
}

// ---------------------------------------------------------------- transitions

namespace {

// Returns kNoTime when DateRecordToSeconds rejects the fields, so callers have a single value to
// test.
uint32_t SecondsOf(int year, int month, int day, int hour, int minute, int second) {
    DateRecord r{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day),
                 static_cast<int16_t>(hour), static_cast<int16_t>(minute), static_cast<int16_t>(second), 0};
    uint32_t out = 0;
    if (!DateRecordToSeconds(&r, &out)) return kNoTime;
    return out;
}

int YearOf(uint32_t seconds) {
    DateRecord r;
    SecondsToDateRecord(seconds, &r);
    return r.year;
}

uint32_t RuleOccurrence(const ZoneRule& r, int year, int32_t gmt, int32_t save) {
    return RuleTime(r.month, r.on, year, r.atHour, r.atMinute, 0, r.atOption, gmt, save);
}

}  // namespace

// Works out when a rule or a line end falls in a given year, as wall-clock seconds under the
// offset and saving in force just before it. Out-of-range dates give kNoTime. The sum is kept in
// 64 bits so that day shifts and offsets cannot wrap.
uint32_t RuleTime(int month, const DayRelative& day, int year, int hour, int minute, int second, int option,
                  int32_t gmtOffset, int32_t save) {
    // A line end with only a year leaves month and day unset; month 0 is read as January and a day
    // below 1 as the first.
    if (month == 0) month = 1;
    if (year <= 0 || month < 1 || month > 12) return kNoTime;
    int64_t t;
    if (day.kind == 1) {
        uint32_t v = NthWeekdayOfMonth(year, month, day.week, day.weekday, hour, minute, second);
        if (v == kNoTime) return kNoTime;
        t = v;
    } else if (day.kind == 2 || day.kind == 3) {
        int d = day.day < 1 ? 1 : day.day;
        uint32_t base = SecondsOf(year, month, d, 0, 0, 0);
        if (base == kNoTime) return kNoTime;
        int dow = DayOfWeek(base);
        // Moves from the given day to the wanted weekday, forward for kind 3 and backward for kind
        // 2. For "Sun>=8" with the 8th a Wednesday (4), (1 - 4) % 7 + 7 = 4, which gives the 12th.
        // The doubled remainder is needed because % can be negative in C++.
        int shift = day.kind == 3 ? ((day.weekday - dow) % 7 + 7) % 7 : -(((dow - day.weekday) % 7 + 7) % 7);
        t = int64_t(base) + int64_t(shift) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
        if (t < 0) return kNoTime;
    } else {
        uint32_t v = SecondsOf(year, month, day.day < 1 ? 1 : day.day, hour, minute, second);
        if (v == kNoTime) return kNoTime;
        t = v;
    }
    // Leaves one day (86400 seconds) free at the top of the 32-bit range before the offset is
    // added.
    if (t >= 0xFFFEAE80ll) return kNoTime;
    // Converts to wall clock: universal time needs offset and saving, standard time only the
    // saving. A change at 01:00 universal with offset 0 and saving 3600 falls at 02:00 on the
    // wall.
    int64_t add = option == kTimeUniversal ? int64_t(gmtOffset) + save : (option == kTimeStandard ? save : 0);
    t += add;
    if (t > 0xFFFFFFFEll) return kNoTime;
    if (t < 0) t = 0;
    return static_cast<uint32_t>(t);
}

// Builds the zone's list of offset changes in time order, once per entry. It walks the zone's
// lines, each starting where the previous one ended, finds the saving in force at that start, and
// then steps from one rule change to the next until the line ends.
void BuildTransitions(ZoneEntry* entry) {
    if (!entry || entry->built || entry->building) return;
    entry->building = true;
    entry->transitions.clear();
    const ZoneRecordStore& store = Data().store;
    // Skips an entry whose offset and saving equal the previous one, so repeated rules or a new
    // line with the same values add no change.
    auto push = [&](const ZoneTransition& t) {
        if (!entry->transitions.empty()) {
            const ZoneTransition& last = entry->transitions.back();
            if (last.gmtOffset == t.gmtOffset && last.save == t.save) return;
        }
        entry->transitions.push_back(t);
    };
    uint32_t start = SecondsOf(kFirstYear, 1, 1, 0, 0, 0);
    for (const ZoneLine& line : store.lines) {
        if (line.zoneName != entry->name) continue;
        uint32_t end = line.untilYear
                           ? RuleTime(line.untilMonth, line.untilDay, line.untilYear, line.untilHour,
                                      line.untilMinute, line.untilSecond, kTimeWall, 0, 0)
                           : kNoTime;
        // Lines that are over before the covered range are passed by.
        if (end != kNoTime && end <= start) {
            start = end > start ? end : start;
            continue;  // the line ends before the covered range
        }
        if (!line.hasRule) {
            push({start, line.gmtOffset, line.fixedSave, &line, nullptr});
        } else {
            std::vector<const ZoneRule*> rules;
            for (const ZoneRule& r : store.rules)
                if (r.name == line.ruleName) rules.push_back(&r);
            const int startYear = YearOf(start);
            // The save in force at the start: the latest occurrence strictly before it.
            const ZoneRule* best = nullptr;
            uint32_t bestTime = 0;
            for (const ZoneRule* r : rules) {
                int y;
                if (r->toYear != 0 && r->toYear < startYear) {
                    y = r->toYear;
                } else if (r->fromYear > startYear) {
                    continue;
                } else {
                    y = startYear;
                    uint32_t t = RuleOccurrence(*r, y, line.gmtOffset, 0);
                    // If this year's occurrence is not yet past, last year's is the latest
                    // candidate. With a start of 1995-01-01, a rule for the last Sunday of October
                    // is taken in 1994.
                    if (t == kNoTime || t >= start) y = startYear - 1;
                }
                if (r->fromYear != 0 && y < r->fromYear) continue;
                uint32_t t = RuleOccurrence(*r, y, line.gmtOffset, 0);
                if (t == kNoTime || t >= start) continue;
                if (!best || t > bestTime) {
                    best = r;
                    bestTime = t;
                }
            }
            const int32_t initialSave = best ? best->SaveSeconds() : 0;
            std::vector<ZoneTransition> found;
            int32_t save = initialSave;
            uint32_t cur = start;
            bool onStart = false;
            // Each round picks the earliest rule change at or after cur. The saving of the
            // previous change is fed into the next search because standard and universal times
            // depend on it.
            for (int guard = 0; guard < 100000; ++guard) {
                const int curYear = YearOf(cur);
                const ZoneRule* next = nullptr;
                uint32_t earliest = kNoTime;
                for (const ZoneRule* r : rules) {
                    if (r->toYear != 0 && r->toYear < curYear) continue;
                    int y = r->fromYear > curYear ? r->fromYear : curYear;
                    uint32_t t = RuleOccurrence(*r, y, line.gmtOffset, save);
                    // This year's occurrence is already past, so the rule is tried once more in
                    // the following year, if its range allows.
                    if (t != kNoTime && t < cur) {
                        ++y;
                        if (r->toYear != 0 && y > r->toYear) continue;
                        t = RuleOccurrence(*r, y, line.gmtOffset, save);
                    }
                    if (t == kNoTime || t < cur) continue;
                    if (t < earliest) {
                        earliest = t;
                        next = r;
                    }
                }
                if (!next || earliest >= end) break;
                found.push_back({earliest, line.gmtOffset, next->SaveSeconds(), &line, next});
                // A change exactly at the start takes the place of the opening entry that would
                // otherwise be added below.
                if (earliest == start) onStart = true;
                save = next->SaveSeconds();
                if (earliest >= 0xFFFFFFFEu) break;
                // Moving one second on keeps the same change from being found again.
                cur = earliest + 1;
            }
            if (!onStart) push({start, line.gmtOffset, initialSave, &line, nullptr});
            for (const ZoneTransition& t : found) push(t);
        }
        // A line without an end covers all remaining time, so later lines are not looked at.
        if (end == kNoTime) break;
        start = end;
    }
    entry->transitions.shrink_to_fit();
    entry->built = true;
    entry->building = false;
}

// Searches from the newest change back for the first one already reached, and builds the list if
// needed. A time before every change gets index 0; false means there is no zone or no transitions.
bool FindTransition(ZoneEntry* entry, uint32_t time, bool isUniversal, int* index) {
    if (!entry) return false;
    BuildTransitions(entry);
    const auto& tr = entry->transitions;
    if (tr.empty()) return false;
    for (size_t i = tr.size(); i-- > 0;) {
        const ZoneTransition& prev = i > 0 ? tr[i - 1] : tr[i];
        // Change times are stored in the wall clock before the change. With a change at 02:00,
        // saving 3600 and offset -18000, the local threshold is 01:00, so the repeated hour counts
        // as after the change, and the universal one is 06:00. The first entry has no predecessor
        // and uses its own values.
        int64_t threshold = int64_t(tr[i].time) - prev.save - (isUniversal ? prev.gmtOffset : 0);
        if (int64_t(time) >= threshold) {
            if (index) *index = static_cast<int>(i);
            return true;
        }
    }
    if (index) *index = 0;
    return true;
}

bool GetZoneTransition(int32_t zone, uint32_t time, bool isUniversal, ZoneTransition* out, int* index) {
    ZoneEntry* entry = FindZone(zone);
    int i = 0;
    if (!FindTransition(entry, time, isUniversal, &i)) return false;
    if (out) *out = entry->transitions[size_t(i)];
    if (index) *index = i;
    return true;
}

// Such a code carries its offset in the low byte as signed quarter hours and needs no table:
// 0x0ACE0016 holds 22, and 22 * 900 = 19800 seconds, or +5:30.
bool IsFixedOffsetZone(int32_t code) { return (static_cast<uint32_t>(code) >> 16) == 0x0ACEu; }

// Each output may be null, and none is written when the call returns false, as it does for
// kZoneNone and for a zone without transitions.
bool GetZoneOffsetAt(uint32_t time, bool isUniversal, int32_t zone, int32_t* total, int32_t* gmt, int32_t* save) {
    int32_t g = 0, s = 0;
    if (zone == kZoneNone) return false;
    if (IsFixedOffsetZone(zone)) {
        g = int32_t(static_cast<int8_t>(zone & 0xFF)) * 900;
    } else {
        ZoneTransition t;
        if (!GetZoneTransition(zone, time, isUniversal, &t, nullptr)) return false;
        g = t.gmtOffset;
        s = t.save;
    }
    if (total) *total = g + s;
    if (gmt) *gmt = g;
    if (save) *save = s;
    return true;
}

// Returns 0 on failure too, so callers that must tell this from a true zero offset need
// GetZoneOffsetAt.
int32_t GetZoneUtcOffset(uint32_t localTime, int32_t zone) {
    int32_t total = 0;
    if (zone == kZoneNone || !GetZoneOffsetAt(localTime, false, zone, &total, nullptr, nullptr)) return 0;
    return total;
}

// Goes through universal time: 12:00 at -5:00 becomes 17:00 and then 22:30 at +5:30. Whenever a
// step is impossible, the input comes back unchanged.
uint32_t ConvertZoneTime(uint32_t time, int32_t fromZone, int32_t toZone) {
    if (fromZone == kZoneNone || toZone == kZoneNone) return time;
    // Times within about three days of either end of the range are left alone.
    if (time < 259200u || time > 0xFFFBDB7Fu) return time;
    int32_t fromOffset = 0, toOffset = 0;
    if (!GetZoneOffsetAt(time, false, fromZone, &fromOffset, nullptr, nullptr)) return time;
    int64_t u = int64_t(time) - fromOffset;
    if (u < 0 || u > 0xFFFFFFFFll) return time;
    if (!GetZoneOffsetAt(static_cast<uint32_t>(u), true, toZone, &toOffset, nullptr, nullptr)) return time;
    int64_t r = u + toOffset;
    if (r < 0 || r > 0xFFFFFFFFll) return time;
    return static_cast<uint32_t>(r);
}

// ---------------------------------------------------------------- loading

namespace {

// The first entry with an id becomes its primary one, the only one FindZone returns. Later entries
// with that id serve as further names for FindZoneIdByName.
void AddZoneEntry(const std::string& name, int32_t id) {
    ZoneData& d = Data();
    bool exists = false;
    for (const ZoneEntry& e : d.table)
        if (e.id == id) exists = true;
    ZoneEntry entry;
    entry.primary = !exists;
    entry.id = id;
    entry.name = name.substr(0, 255);
    d.table.push_back(std::move(entry));
}

}  // namespace

// Loads the header stamp, then the rules, then the zone list. Any resource may be absent: its part
// stays empty and the data still counts as loaded, so nothing is tried again before UnloadZoneData
// or ReloadZoneData.
void LoadZoneData() {
    ZoneData& d = Data();
    if (d.loaded || d.loading) return;
    d.loading = true;
    const FourCC type = MakeFourCC('Z', 'W', 't', 'z');
    std::vector<uint8_t> bytes;
    d.stamp = 0;
    // The stamp occupies bytes 8 to 11, hence the minimum of 12 bytes. It stays 0 if the header is
    // absent or its first four bytes do not match.
    if (HookedResource(type, kZoneHeaderId, &bytes) && bytes.size() >= 12) {
        auto be32 = [&](size_t at) {
            return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
                   uint32_t(bytes[at + 3]);
        };
        if (be32(0) == kZoneDataMagic) d.stamp = be32(8);
    }
    bytes.clear();
    if (HookedResource(type, kZoneRulesId, &bytes) && !bytes.empty()) {
        TZDataParser parser;
        parser.Init(&d.store);
        parser.ParseBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    bytes.clear();
    if (HookedResource(type, kZoneListId, &bytes) && !bytes.empty()) {
        const char* cursor = reinterpret_cast<const char*>(bytes.data());
        const char* last = cursor + bytes.size() - 1;
        int32_t next = 0;
        unsigned char name[256];
        while (cursor <= last) {
            int32_t number = next;  // an item without a number follows its predecessor
            const char* before = cursor;
            NextListItem(&cursor, last, name, &number);
            // Ends the loop when no progress was made, which would otherwise repeat for ever.
            if (cursor == before) break;
            // After an item numbered 7, an item without a number gets 8. This also counts items
            // whose cleaned name is empty and which add no entry.
            next = number + 1;
            std::string clean;
            for (int i = 1; i <= name[0]; ++i)
                if (name[i] >= 32 && name[i] != 127) clean += static_cast<char>(name[i]);
            if (!clean.empty()) AddZoneEntry(clean, number);
        }
    }
    d.store.rules.shrink_to_fit();
    d.store.lines.shrink_to_fit();
    d.loaded = true;
    d.loading = false;
}

// Invalidates every ZoneEntry pointer from FindZone. The table goes first because its transitions
// point into the store.
void UnloadZoneData() {
    ZoneData& d = Data();
    d.table.clear();
    d.store.Clear();
    d.loaded = false;
    d.loading = false;
    d.stamp = 0;
}

void ReloadZoneData() {
    UnloadZoneData();
    LoadZoneData();
}

uint32_t GetZoneDataStamp() { return Data().stamp; }

const ZoneRecordStore& LoadedZoneRecords() {
    LoadZoneData();
    return Data().store;
}

const std::vector<ZoneEntry>& LoadedZoneTable() {
    LoadZoneData();
    return Data().table;
}

// The returned pointer leads into the shared table and is good only until the data is unloaded or
// reloaded.
ZoneEntry* FindZone(int32_t id) {
    LoadZoneData();
    for (ZoneEntry& e : Data().table)
        if (e.primary && e.id == id) return &e;
    return nullptr;
}

// Takes a length-prefixed name and compares it exactly, including case. The result 0 means not
// found.
int32_t FindZoneIdByName(const unsigned char* name) {
    if (!name) return 0;
    LoadZoneData();
    std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
    for (const ZoneEntry& e : Data().table)
        if (e.name == wanted) return e.id;
    return 0;
}

bool IsKnownZone(int32_t code) {
    if (code == kZoneNone || IsFixedOffsetZone(code)) return true;
    return FindZone(code) != nullptr;
}

// Writes sign, two hour digits and two minute digits as a length-prefixed string. For -12600 the
// hours are -3 and the minutes -210 + 180 = -30, which gives "-0330".
int FormatZoneOffset(int32_t seconds, unsigned char* out, int size) {
    if (!out || size < 7) return 0;
    int32_t hours = seconds / 3600;
    int32_t minutes = seconds / 60 - hours * 60;
    int32_t h = hours % 24;
    if (h < 0) h = -h;
    if (minutes < 0) minutes = -minutes;
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%c%02d%02d", seconds > 0 ? '+' : '-', h, minutes);
    if (n > size - 2) n = size - 2;
    if (n < 0) n = 0;
    std::memcpy(out + 1, buf, size_t(n));
    out[0] = static_cast<unsigned char>(n);
    return 1;
}

// Prefers the display name from the given list, or from the resource when text is null.
// GetListItem is not told the buffer size, so names are tried only with 255 bytes or more.
// Otherwise the zone's offset at the current time is written, which can differ between summer and
// winter.
int GetZoneName(int textLength, const char* text, int32_t zone, bool offsetForm, unsigned char* out, int size) {
    if (!out) return 0;
    if (!IsKnownZone(zone)) return 0;
    if (size > 254 && !offsetForm) {
        std::vector<uint8_t> names;
        const char* list = text;
        int length = textLength;
        if (!list) {
            // 'STR ' resources hold one skipped byte, then the text.
            if (HookedResource(MakeFourCC('S', 'T', 'R', ' '), kZoneDisplayNamesId, &names) && names.size() > 1) {
                list = reinterpret_cast<const char*>(names.data()) + 1;
                length = static_cast<int>(names.size() - 1);
            }
        }
        int16_t position = 0;
        if (list && length > 0 && GetListItem(zone, list, length, out, &position)) return 1;
    }
    uint32_t now = 0;
    GetNowSeconds(&now);
    int32_t total = 0;
    if (!GetZoneOffsetAt(now, false, zone, &total, nullptr, nullptr)) return 0;
    return FormatZoneOffset(total, out, size);
}

MemHandle GetZoneNameHandle(int32_t zone, bool offsetForm, const char* text, int textLength) {
    unsigned char name[300];
    if (!GetZoneName(textLength, text, zone, offsetForm, name, 300)) return 0;
    MemHandle h = 0;
    // The extra byte takes the length prefix along with the text.
    if (HandleFromBytes(name, &h, uint32_t(name[0]) + 1) != 0) return 0;
    return h;
}

// If the wanted form cannot be produced, the other one is tried, and 0 is returned only when both
// fail.
int GetZoneNameOrOffset(int32_t zone, bool offsetForm, unsigned char* out, int size, const char* text, int textLength) {
    if (GetZoneName(textLength, text, zone, offsetForm, out, size)) return 1;
    return GetZoneName(textLength, text, zone, !offsetForm, out, size);
}
