// How the diagnostics base layer reaches services of the runtime above it: the settings file,
// the framework formatter, the debug log and the caller traceback. The runtime installs these at
// start-up; until then simple stand-ins are used (settings read from the default settings file,
// formatting with the C library, lines written to stderr).
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct DiagHooks {
    // Integer key of the settings file; the default when the key (or file) is absent.
    int (*getSettingInt)(const char* section, const char* key, int defaultValue) = nullptr;
    // Formats into `out` (at most size - 1 characters, always terminated); returns the length.
    int (*formatV)(char* out, size_t size, const char* format, va_list args) = nullptr;
    // Writes one finished line (without line end) to the debug log.
    void (*printLine)(const char* text) = nullptr;
    // Writes the caller's traceback to the debug log.
    void (*printCallerTraceback)() = nullptr;
    // Calendar seconds now (since 1 January 1904, local time).
    uint32_t (*nowSeconds)() = nullptr;
};

// Installs the hooks; null members fall back to the stand-ins. Returns the previous record.
DiagHooks SetDiagHooks(const DiagHooks& hooks);
const DiagHooks& GetDiagHooks();

// Calls through the hooks (or the stand-ins).
int DiagSettingInt(const char* section, const char* key, int defaultValue);
int DiagFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int DiagFormatV(char* out, size_t size, const char* format, va_list args);
void DiagPrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DiagPrintCallerTraceback();
uint32_t DiagNowSeconds();
