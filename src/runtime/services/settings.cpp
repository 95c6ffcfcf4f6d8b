// The settings file and the system services of the framework: alerts, cursors, key state, beep,
// waiting in ticks, date and time texts and small queries.
#include "runtime/services/settings.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/sysinfo.h"
#include "diagnostics/base/tasks.h"
#include "platform/os/folders.h"
#include "platform/os/profile.h"
#include "runtime/debuglog.h"
#include "runtime/diagnostic_hooks.h"
#include "runtime/formatter.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/random_search.h"

namespace {

// The two item numbers below are positions in this one string list: item 1 is the program's name
// and item 3 the settings file's name.
constexpr int16_t kAppStringsList = 161;
constexpr int kSettingsNameItem = 3;
constexpr int kProgramNameItem = 1;
constexpr const char* kDefaultProgramName = "Quillane Log Vazozaza";
// The two epoch offsets must agree: 24107 days of 86400 seconds are 2082844800 seconds.
// GetNowSeconds uses the seconds, ToCivil the days.
constexpr int64_t k1904To1970 = 2082844800;  // seconds
constexpr int64_t kDays1904To1970 = 24107;

// Holds at most 255 characters and the terminator, and means something only while
// gSettingsNameLoaded is true.
char gSettingsName[256];
bool gSettingsNameLoaded = false;

// A name from the resources is taken only as a plain file name inside the settings folder.
bool IsPlainFileName(const std::string& name) {
    // The limit of 255 matches gSettingsName, so a name that is accepted is not cut when it is
    // copied there.
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
    // Bytes of 0x80 and above pass, because the test above compares them as unsigned; names in
    // UTF-8 are therefore accepted.
    return true;
}

}  // namespace

void LoadSettingsFileName() {
    if (gSettingsNameLoaded) return;
    std::string name;
    // A missing string and an unsuitable one end the same way, with the built-in name. The name is
    // checked only after the lookup has succeeded.
    if (!HookedListString(kAppStringsList, kSettingsNameItem, &name) || !IsPlainFileName(name))
        name = kDefaultSettingsFileName;
    CopyCStringMax(gSettingsName, name.c_str(), sizeof gSettingsName - 1);
    gSettingsNameLoaded = true;
}

// The pointer leads into the static buffer and is not the caller's to free.
// ResetSettingsFileForTest empties that buffer in place.
const char* GetSettingsFileName() {
    LoadSettingsFileName();
    return gSettingsName;
}

// The path is built again on each call; only the file name is kept between calls.
std::string GetSettingsFilePath() { return JoinPath(GetSettingsFolder(), GetSettingsFileName()); }

void ResetSettingsFileForTest() {
    gSettingsNameLoaded = false;
    gSettingsName[0] = '\0';
}

int GetSettingInt(const char* section, const char* key, int defaultValue) {
    std::string path = GetSettingsFilePath();
    return GetPrivateProfileInt(section, key, defaultValue, path.c_str());
}

int GetSettingString(const char* section, const char* key, const char* defaultValue, char* dest, int size) {
    // A size below 1 must stop here, since the cast to unsigned further down would turn a negative
    // size into a huge one.
    if (!dest || size <= 0) return 0;
    std::string path = GetSettingsFilePath();
    return static_cast<int>(
        GetPrivateProfileString(section, key, defaultValue, dest, static_cast<uint32_t>(size), path.c_str()));
}

bool WriteSettingString(const char* section, const char* key, const char* value) {
    // The folder has to exist before the file can be written. The two readers do not create it, so
    // reading a setting leaves the disk alone here.
    if (!EnsureSettingsFolder()) return false;
    std::string path = GetSettingsFilePath();
    return WritePrivateProfileString(section, key, value, path.c_str());
}

namespace {

int RuntimeFormatV(char* out, size_t size, const char* format, va_list args) {
    if (!out || size == 0) return 0;
    // One byte is kept back for the terminator, and the limit is applied while the value is still
    // a size_t, so a very large size cannot turn negative in the cast to int.
    int max = size - 1 > static_cast<size_t>(kFormatMaxChars) ? kFormatMaxChars : static_cast<int>(size - 1);
    return FormatTextN(out, max, format, args);
}

// The text goes through "%s" so that a percent sign in it is printed and not read as a format
// directive.
void RuntimePrintLine(const char* text) { DebugPrintLine("%s", text ? text : ""); }

uint32_t RuntimeNowSeconds() { return GetNowSeconds(nullptr); }

}  // namespace

void InstallRuntimeDiagHooks() {
    DiagHooks hooks;
    hooks.getSettingInt = GetSettingInt;
    hooks.formatV = RuntimeFormatV;
    hooks.printLine = RuntimePrintLine;
    hooks.printCallerTraceback = PrintCallerTraceback;
    hooks.nowSeconds = RuntimeNowSeconds;
    SetDiagHooks(hooks);
}

// --- Alerts, cursors, keys, sound ---

namespace {

// Null members stay null in this table; each service function picks its default at the moment of
// the call.
SystemServiceHooks gServiceHooks;

// Without a window system the alert goes to the debug log and stderr and the default button
// (the first one) answers.
int DefaultShowAlert(const char* text, const char* caption, int kind) {
    DebugPrintLine("Alert: %s: %s", caption, text);
    fprintf(stderr, "%s: %s\n", caption, text);
    // Relies on the order of AlertKind: kinds 2 and 3 have Yes as their first button, kinds 0 and
    // 1 have OK.
    return kind >= kAlertYesNo ? kAlertResultYes : kAlertResultOk;
}
uintptr_t DefaultSetCursor(int, int16_t) { return 0; }
bool DefaultIsKeyDown(int) { return false; }
void DefaultBeep() {}
bool DefaultRemoveTimerMessage() { return false; }

// Cuts a UTF-8 text to at most max bytes without splitting a character.
std::string CutUtf8(const char* text, size_t max) {
    size_t n = strlen(text);
    if (n <= max) return std::string(text, n);
    // text[n] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut moves
    // back, so the whole character goes. With max 254 and a two-byte character at 253 and 254, n
    // ends at 253.
    n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text, n);
}

// The length byte decides, so zero bytes inside the text are kept in the string. Null gives an
// empty string.
std::string FromPString(const unsigned char* p) {
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

}  // namespace

// Replaces the whole table and does not merge: a member left null goes back to its default.
// Passing the returned table in again restores the earlier state.
SystemServiceHooks SetSystemServiceHooks(const SystemServiceHooks& hooks) {
    SystemServiceHooks previous = gServiceHooks;
    gServiceHooks = hooks;
    return previous;
}

const SystemServiceHooks& GetSystemServiceHooks() { return gServiceHooks; }

int ShowAlert(const char* text, const char* caption, int kind) {
    // An unknown kind shows nothing, and its 0 is the same value as kAlertResultOk.
    if (kind < kAlertOk || kind > kAlertYesNoCancel) return 0;
    // The caption's buffer holds 254 characters and a terminator.
    std::string cap = CutUtf8(caption ? caption : "", 254);
    const char* body = text ? text : "";
    // Null text and caption have become empty strings by now, so a hook gets valid pointers in
    // both.
    int answer = (gServiceHooks.showAlert ? gServiceHooks.showAlert : DefaultShowAlert)(body, cap.c_str(), kind);
    // An answer outside 0 to 3 counts as OK, so callers see only AlertResult values.
    return (answer >= kAlertResultOk && answer <= kAlertResultNo) ? answer : kAlertResultOk;
}

int ShowAlertP(const unsigned char* text, const unsigned char* caption, int kind) {
    // Only a null caption brings in the program's name; a caption of length 0 stays empty.
    std::string cap;
    if (caption) cap = FromPString(caption);
    else if (!HookedListString(kAppStringsList, kProgramNameItem, &cap)) cap = kDefaultProgramName;
    std::string body = FromPString(text);
    return ShowAlert(body.c_str(), cap.c_str(), kind);
}

uintptr_t SetCursorById(int32_t id) {
    // The high half is dropped before the comparison: 0x10089 becomes 0x0089, which is 137, the
    // arrow. A low half of 0x8000 or more becomes a negative resource id.
    int16_t low = static_cast<int16_t>(static_cast<uint16_t>(id & 0xFFFF));
    // Stays -1 for ids without a meaning of their own, which tells the hook to use the resource id
    // passed beside it.
    int system = -1;
    switch (low) {
    case kCursorIBeam: system = kSysCursorIBeam; break;
    case kCursorCross:
    case kCursorCross2: system = kSysCursorCross; break;
    case kCursorWait: system = kSysCursorWait; break;
    case kCursorArrow: system = kSysCursorArrow; break;
    default: break;
    }
    return (gServiceHooks.setCursor ? gServiceHooks.setCursor : DefaultSetCursor)(system, low);
}

bool IsKeyDown(int virtualKey) { return (gServiceHooks.isKeyDown ? gServiceHooks.isKeyDown : DefaultIsKeyDown)(virtualKey); }
bool IsCancelKeyDown() { return IsKeyDown(kVirtualKeyCancel); }
void BeepAlert() { (gServiceHooks.beep ? gServiceHooks.beep : DefaultBeep)(); }
bool RemoveTimerMessage() {
    return (gServiceHooks.removeTimerMessage ? gServiceHooks.removeTimerMessage : DefaultRemoveTimerMessage)();
}

uint32_t WaitTicks(uint32_t n) {
    const uint32_t start = TickCount();
    for (;;) {
        uint32_t now = TickCount();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFE to 1 gives
        // 3. With n = 0 the function returns on the first pass.
        uint32_t passed = now - start;
        if (passed >= n) return now;
        // Runs once per pass, and its answer is ignored: the wait goes on whether or not a message
        // was pending.
        RemoveTimerMessage();
        // The length of one tick is the longest single sleep, so that the loop keeps removing
        // timer messages and looking at the clock during a long wait.
        uint64_t untilNext = TicksToMicros(int64_t{1});
        if (IsFakeClockActive()) {
            // Tests drive time: waiting moves the fake clock to the end of the wait.
            uint64_t target = (static_cast<uint64_t>(start) + n) * 1000000ull;
            uint64_t nowMicros = GetMicroseconds();
            // A tick is 1/60 second and target holds microseconds times 60, so this divides by 60
            // and rounds up. For tick 1 it gives 16667; rounding down to 16666 would stop just
            // short of the tick.
            uint64_t want = (target + 59) / 60;
            // The step is at least 1 microsecond, so the clock moves on each pass even when it
            // already stands at the computed time.
            AdvanceFakeMicroseconds(want > nowMicros ? want - nowMicros : 1);
            continue;
        }
        uint64_t left = TicksToMicros(static_cast<int64_t>(n - passed));
        const uint64_t pause = left < untilNext ? left : untilNext;
        // The sleep hook must let TickCount advance in some way, because only the tick count ends
        // this loop.
        if (gServiceHooks.sleep) gServiceHooks.sleep(pause);
        else usleep(static_cast<useconds_t>(pause));
    }
}

int MulDivInt(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The product of two 32-bit values fits in 64 bits, so only the final quotient needs a range
    // check.
    int64_t p = static_cast<int64_t>(number) * numerator;
    bool negative = (p < 0) != (denominator < 0);
    uint64_t ap = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
    // Widened before it is negated, because the negative of the smallest int does not fit in an
    // int.
    uint64_t ad = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator)) : static_cast<uint64_t>(denominator);
    // Half the divisor is added to the magnitudes, and the sign comes back at the end: 7 * 1 / 2
    // gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
    uint64_t q = (ap + ad / 2) / ad;
    // A negative result may be one larger in magnitude than a positive one, as the range of int is
    // not symmetric.
    if (q > static_cast<uint64_t>(negative ? 2147483648ll : 2147483647ll)) return -1;
    return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}

// --- Dates and times ---

namespace {

// These are owned copies, so the strings given to SetDateTimePictures need not outlive that call.
std::string gShortPicture = "M/d/yyyy", gLongPicture = "dddd, MMMM d, yyyy", gTimePicture = "h:mm:ss tt";

const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

struct Civil {
    int year, month, day, hour, minute, second, weekday;  // weekday 0 = Sunday
};

// Splits seconds since 1904 into calendar fields by arithmetic alone. The input is already local
// time, so no time zone is applied.
Civil ToCivil(uint32_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    Civil c{};
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    c.weekday = static_cast<int>((days + 5) % 7);  // 1 January 1904 was a Friday
    // Counts days from 1 March of year 0, so that a leap day falls at the end of its year. An era
    // is 400 years, or 146097 days. For day 0, z is 695361, era 4 and doe 110973, which leads to
    // yoe 303 and doy 306.
    int64_t z = days - kDays1904To1970 + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
    // era, 0 to 399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, and five months from March have 153 days. With doy 306, mp is
    // 10, which gives day 1 and month 1.
    int64_t mp = (5 * doy + 2) / 153;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the year that began in March, so they belong to the next calendar
    // year: 1903 becomes 1904 for day 0.
    c.year = static_cast<int>(c.month <= 2 ? y + 1 : y);
    return c;
}

void Append(std::string& out, const char* text, size_t max) {
    for (; *text && out.size() < max; ++text) out += *text;
}

// The width is a minimum, filled with zeros: 5 gives "5" at width 1 and "05" at width 2, while 12
// gives "12" at both.
void AppendNumber(std::string& out, int value, int width, size_t max) {
    char buf[16];
    snprintf(buf, sizeof buf, "%0*d", width, value);
    Append(out, buf, max);
}

// Turns "h:mm:ss tt" into "h:mm tt": the run of s goes together with the one character before it,
// unless that is a letter or a quote.
std::string PictureWithoutSeconds(const std::string& picture) {
    std::string out;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] == 's') {
            while (i + 1 < picture.size() && picture[i + 1] == 's') ++i;
            // Drop the separator in front of the seconds as well.
            if (!out.empty() && !std::isalpha(static_cast<unsigned char>(out.back())) && out.back() != '\'') out.pop_back();
            continue;
        }
        out += picture[i];
    }
    return out;
}

}  // namespace

// A null member brings back the built-in picture, not the one that was set before.
void SetDateTimePictures(const DateTimePictures& pictures) {
    gShortPicture = pictures.shortDate ? pictures.shortDate : "M/d/yyyy";
    gLongPicture = pictures.longDate ? pictures.longDate : "dddd, MMMM d, yyyy";
    gTimePicture = pictures.time ? pictures.time : "h:mm:ss tt";
}

void AbbreviateDatePicture(const char* picture, char* out, size_t size) {
    if (!out || size == 0) return;
    std::string result;
    bool quoted = false;
    for (const char* p = picture ? picture : ""; *p;) {
        // The quotes are copied too, since FormatWithPicture still needs them to recognise the
        // literal text.
        if (*p == '\'') {
            quoted = !quoted;
            result += *p++;
            continue;
        }
        if (quoted || !std::isalpha(static_cast<unsigned char>(*p))) {
            result += *p++;
            continue;
        }
        char c = *p;
        size_t run = 0;
        while (p[run] == c) ++run;
        // The year is cut as well, so "yyyy" becomes "yyy"; FormatWithPicture still writes four
        // digits for it, because it shortens only runs of one or two.
        result.append(run > 3 ? 3 : run, c);
        p += run;
    }
    CopyCStringMax(out, result.c_str(), size - 1);
}

// Walks the picture run by run: the letter chooses the field and the length of the run its form.
// "M/d/yyyy" with 0 seconds gives "1/1/1904".
int FormatWithPicture(uint32_t seconds, const char* picture, char* dest, size_t size) {
    if (!dest || size == 0) return 0;
    const size_t max = size - 1;
    Civil c = ToCivil(seconds);
    std::string out;
    const char* p = picture ? picture : "";
    while (*p && out.size() < max) {
        if (*p == '\'') {
            // The quotes themselves are not written. A quote that is never closed makes the rest
            // of the picture literal.
            ++p;
            while (*p && *p != '\'' && out.size() < max) out += *p++;
            if (*p == '\'') ++p;
            continue;
        }
        char ch = *p;
        size_t run = 0;
        while (p[run] == ch) ++run;
        switch (ch) {
        case 'd':
            if (run >= 4) Append(out, kDayNames[c.weekday], max);
            else if (run == 3) out.append(kDayNames[c.weekday], 3);
            else AppendNumber(out, c.day, static_cast<int>(run), max);
            break;
        case 'M':
            if (run >= 4) Append(out, kMonthNames[c.month - 1], max);
            else if (run == 3) out.append(kMonthNames[c.month - 1], 3);
            else AppendNumber(out, c.month, static_cast<int>(run), max);
            break;
        case 'y':
            if (run <= 2) AppendNumber(out, c.year % 100, static_cast<int>(run), max);
            else AppendNumber(out, c.year, 4, max);
            break;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        case 'h': AppendNumber(out, c.hour % 12 == 0 ? 12 : c.hour % 12, run >= 2 ? 2 : 1, max); break;
        case 'H': AppendNumber(out, c.hour, run >= 2 ? 2 : 1, max); break;
        case 'm': AppendNumber(out, c.minute, run >= 2 ? 2 : 1, max); break;
        case 's': AppendNumber(out, c.second, run >= 2 ? 2 : 1, max); break;
        case 't': Append(out, run >= 2 ? (c.hour < 12 ? "AM" : "PM") : (c.hour < 12 ? "A" : "P"), max); break;
        // Other characters, such as separators and unknown letters, are copied as they stand, as
        // many as the run holds.
        default: out.append(run, ch); break;
        }
        p += run;
    }
    // The three-letter names and the copied runs are added without looking at max, so the text can
    // be too long here and must be cut before the copy into dest.
    if (out.size() > max) out.resize(max);
    memcpy(dest, out.data(), out.size());
    dest[out.size()] = '\0';
    return static_cast<int>(out.size());
}

int FormatDateText(uint32_t seconds, int kind, char* dest, int size) {
    if (!dest || size < 0) return 0;
    // Size 0 is a promise by the caller that dest has room for 256 bytes.
    size_t room = size == 0 ? 256 : static_cast<size_t>(size);
    if (kind == 1) return FormatWithPicture(seconds, gLongPicture.c_str(), dest, room);
    if (kind == 2) {
        // A long picture of more than 99 characters is cut here before it is used.
        char abbreviated[100];
        AbbreviateDatePicture(gLongPicture.c_str(), abbreviated, sizeof abbreviated);
        return FormatWithPicture(seconds, abbreviated, dest, room);
    }
    return FormatWithPicture(seconds, gShortPicture.c_str(), dest, room);
}

// The caller's buffer must hold 255 bytes: up to 254 characters and the terminator.
int DateToCStr(uint32_t seconds, int kind, char* dest) { return FormatDateText(seconds, kind, dest, 255); }

unsigned char* DateToPStr(uint32_t seconds, int kind, unsigned char* dest) {
    if (!dest) return nullptr;
    char text[256];
    // The size of 255 keeps the length at 254 or less, so it fits the length byte. The text is
    // built aside because it starts at byte 1 of dest, and no terminator is copied.
    int n = FormatDateText(seconds, kind, text, 255);
    memcpy(dest + 1, text, static_cast<size_t>(n));
    dest[0] = static_cast<unsigned char>(n);
    return dest;
}

int FormatTimeText(uint32_t seconds, int withSeconds, char* dest, int size) {
    if (!dest || size < 0) return 0;
    size_t room = size == 0 ? 256 : static_cast<size_t>(size);
    std::string picture = withSeconds ? gTimePicture : PictureWithoutSeconds(gTimePicture);
    return FormatWithPicture(seconds, picture.c_str(), dest, room);
}

unsigned char* TimeToPStr(uint32_t seconds, int withSeconds, unsigned char* dest) {
    if (!dest) return nullptr;
    char text[256];
    int n = FormatTimeText(seconds, withSeconds, text, 255);
    memcpy(dest + 1, text, static_cast<size_t>(n));
    dest[0] = static_cast<unsigned char>(n);
    return dest;
}

uint32_t GetNowSeconds(uint32_t* out) {
    time_t now = time(nullptr);
    struct tm local{};
    uint32_t result = 0;
    if (now != static_cast<time_t>(-1) && localtime_r(&now, &local)) {
        // Adding the offset gives local wall-clock time, which is what the date and time texts
        // expect.
        int64_t v = static_cast<int64_t>(now) + local.tm_gmtoff + k1904To1970;
        // The result has 32 bits, which reach into February 2040. A time outside that range, like
        // a failed clock call, gives 0.
        if (v >= 0 && v <= 0xFFFFFFFFll) result = static_cast<uint32_t>(v);
    }
    if (out) *out = result;
    return result;
}

// The offset is the one in force now, daylight saving included, and not that of some other date. A
// failed conversion gives 0.
int GetUtcOffsetSeconds() {
    time_t now = time(nullptr);
    struct tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

void SecondsToTm(uint32_t seconds, struct tm* out) {
    if (!out) return;
    Civil c = ToCivil(seconds);
    // tm_yday and tm_isdst are not filled in and stay 0 whatever the date.
    memset(out, 0, sizeof *out);
    out->tm_year = c.year - 1900;
    out->tm_mon = c.month - 1;
    out->tm_mday = c.day;
    out->tm_hour = c.hour;
    out->tm_min = c.minute;
    out->tm_sec = c.second;
    out->tm_wday = c.weekday;
}

uint64_t GetAvailableMemory() {
    RawMemoryFacts raw{};
    if (!ReadRawMemoryFacts(&raw)) return 0;
    uint64_t available = raw.availablePhysical + raw.availableSwap;
    // Free swap counts as available, but the answer is held to the size of physical memory: 6 GB
    // free plus 8 GB of swap on an 8 GB machine gives 8 GB.
    return available < raw.totalPhysical ? available : raw.totalPhysical;
}

namespace {

// Linux reports the tracing process in this file, with 0 for none. The label is 10 characters
// long, and atoi skips the white space after it. If the file cannot be opened, the answer is
// false.
bool DebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return atoi(line.c_str() + 10) != 0;
    return false;
}

}  // namespace

void DebugBreakMessage(const char* format, ...) {
    char text[256];
    va_list args;
    // Keeps the text valid when format is null, as nothing else fills the buffer then.
    text[0] = '\0';
    va_start(args, format);
    if (format) vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Both outputs come before the trap, so the message is already written when the debugger stops
    // the program.
    DebuggerPrint("%s", text);
    DebugPrintLine("%s", text);
    // Without a debugger a break would end the program; it goes on instead.
    if (DebuggerAttached()) raise(SIGTRAP);
}
