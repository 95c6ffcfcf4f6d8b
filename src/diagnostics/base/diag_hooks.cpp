// The runtime services the diagnostics base layer calls, with stand-ins used until the runtime
// installs its own.
#include "diagnostics/base/diag_hooks.h"

#include <cstdio>
#include <ctime>

#include "platform/os/folders.h"
#include "platform/os/profile.h"

namespace {

// Routes the settings, formatting, log, traceback and calendar calls of the base layer through one
// record of function pointers, gHooks. Each Diag function tests its own pointer at call time and
// falls back to a StandIn function when it is null, so a partly filled record works. SetDiagHooks
// swaps the whole record and returns the old one, which a caller can pass back later to restore
// it.
int StandInSettingInt(const char* section, const char* key, int defaultValue) {
    std::string path = JoinPath(GetSettingsFolder(), "QN LOG VOZEVEVA.INI");
    return GetPrivateProfileInt(section, key, defaultValue, path.c_str());
}

int StandInFormatV(char* out, size_t size, const char* format, va_list args) {
    if (!out || size == 0) return 0;
    int n = vsnprintf(out, size, format ? format : "", args);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would have had. For size 8 and a 20-character
    // result, n is 20, but 7 characters were stored, so 7 is returned.
    return static_cast<size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

void StandInPrintLine(const char* text) { fprintf(stderr, "%s\n", text ? text : ""); }

void StandInTraceback() {}

uint32_t StandInNowSeconds() {
    time_t now = time(nullptr);
    struct tm local{};
    localtime_r(&now, &local);
    // Seconds from 1 January 1904 to 1 January 1970.
    constexpr int64_t k1904To1970 = 2082844800;
    // Adding the zone offset turns UTC into local time; one hour east of UTC adds 3600.
    int64_t v = static_cast<int64_t>(now) + local.tm_gmtoff + k1904To1970;
    if (v < 0) return 0;
    return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

DiagHooks gHooks;

}  // namespace

DiagHooks SetDiagHooks(const DiagHooks& hooks) {
    DiagHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

const DiagHooks& GetDiagHooks() { return gHooks; }

int DiagSettingInt(const char* section, const char* key, int defaultValue) {
    return (gHooks.getSettingInt ? gHooks.getSettingInt : StandInSettingInt)(section, key, defaultValue);
}

int DiagFormatV(char* out, size_t size, const char* format, va_list args) {
    return (gHooks.formatV ? gHooks.formatV : StandInFormatV)(out, size, format, args);
}

int DiagFormat(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = DiagFormatV(out, size, format, args);
    va_end(args);
    return n;
}

void DiagPrintLine(const char* format, ...) {
    // Longer lines are cut to 1023 characters plus the terminator.
    char line[1024];
    va_list args;
    va_start(args, format);
    DiagFormatV(line, sizeof line, format, args);
    va_end(args);
    (gHooks.printLine ? gHooks.printLine : StandInPrintLine)(line);
}

void DiagPrintCallerTraceback() { (gHooks.printCallerTraceback ? gHooks.printCallerTraceback : StandInTraceback)(); }

uint32_t DiagNowSeconds() { return (gHooks.nowSeconds ? gHooks.nowSeconds : StandInNowSeconds)(); }
