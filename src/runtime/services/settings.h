// The settings file ("QN LOG VOZEVEVA.INI" in the settings folder) and the framework's thin layer
// over system services: alerts, cursors, key state, the beep, waiting in ticks, date and time
// texts, and a few small queries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// --- Settings file ---
constexpr const char* kDefaultSettingsFileName = "QN LOG VOZEVEVA.INI";
// Loads the name once (item 3 of string list 161, else the built-in name).
void LoadSettingsFileName();
const char* GetSettingsFileName();
// Full path: the settings folder joined with the name.
std::string GetSettingsFilePath();
// Forget the name and path (tests), so the next use loads them again.
void ResetSettingsFileForTest();

int GetSettingInt(const char* section, const char* key, int defaultValue);
// Returns the count of characters stored (cut to size - 1).
int GetSettingString(const char* section, const char* key, const char* defaultValue, char* dest, int size);
bool WriteSettingString(const char* section, const char* key, const char* value);

// Points the diagnostics base layer's settings, formatting, log and clock hooks at the runtime.
// Start-up calls it once, before anything is logged.
void InstallRuntimeDiagHooks();

// --- Alerts, cursors, keys, sound: through the window system's hooks ---
enum AlertKind { kAlertOk = 0, kAlertOkCancel = 1, kAlertYesNo = 2, kAlertYesNoCancel = 3 };
enum AlertResult { kAlertResultOk = 0, kAlertResultCancel = 1, kAlertResultYes = 2, kAlertResultNo = 3 };
// Cursor ids with a meaning of their own; any other id names a cursor resource.
enum CursorId { kCursorIBeam = 1, kCursorCross = 2, kCursorCross2 = 3, kCursorWait = 4, kCursorArrow = 137 };
enum SystemCursor { kSysCursorArrow = 0, kSysCursorIBeam = 1, kSysCursorCross = 2, kSysCursorWait = 3 };
constexpr int kVirtualKeyCancel = 0x03;

struct SystemServiceHooks {
    // Shows a task-modal box with the buttons of `kind` (0-3); returns the AlertResult.
    int (*showAlert)(const char* text, const char* caption, int kind) = nullptr;
    // Makes a system cursor (systemCursor >= 0) or the cursor resource `resourceId` (systemCursor
    // -1; the arrow when there is none) current; returns the previous cursor's token.
    uintptr_t (*setCursor)(int systemCursor, int16_t resourceId) = nullptr;
    bool (*isKeyDown)(int virtualKey) = nullptr;  // high bit of the asynchronous key state
    void (*beep)() = nullptr;
    bool (*removeTimerMessage)() = nullptr;      // removes one pending timer message of the thread
    // Passes the microseconds a wait (WaitTicks) would sleep; a run whose clock moves only when it
    // is moved (a scripted run) moves it here instead, or the wait would never end.
    void (*sleep)(uint64_t micros) = nullptr;
};
// Installs the hooks (null members take the defaults: alerts written to the debug log and stderr
// and answered with the default button, no cursor, no key down, no beep, no timer message).
SystemServiceHooks SetSystemServiceHooks(const SystemServiceHooks& hooks);
const SystemServiceHooks& GetSystemServiceHooks();

int ShowAlert(const char* text, const char* caption, int kind);
// Length-prefixed text and caption; a null caption is the program's name (item 1 of list 161).
int ShowAlertP(const unsigned char* text, const unsigned char* caption, int kind);
uintptr_t SetCursorById(int32_t id);  // only the low 16 bits of the id count
bool IsKeyDown(int virtualKey);
bool IsCancelKeyDown();
void BeepAlert();
bool RemoveTimerMessage();
// Waits (sleeping) until TickCount has advanced by n; returns the final tick count. With the fake
// clock active the wait advances the fake clock instead of sleeping.
uint32_t WaitTicks(uint32_t n);
// number * numerator / denominator, rounded half away from zero; -1 when denominator is 0 or the
// result does not fit.
int MulDivInt(int number, int numerator, int denominator);

// --- Dates and times as text (seconds since 1904, local time) ---
// Kind 0 short date (M/d/yyyy), 1 long date (dddd, MMMM d, yyyy), 2 abbreviated long date
// (ddd, MMM d, yyyy); other kinds give the short date. Size 0 means 256. Returns the length.
int FormatDateText(uint32_t seconds, int kind, char* dest, int size);
int DateToCStr(uint32_t seconds, int kind, char* dest);
unsigned char* DateToPStr(uint32_t seconds, int kind, unsigned char* dest);
// h:mm:ss tt, or h:mm tt when withSeconds is 0.
int FormatTimeText(uint32_t seconds, int withSeconds, char* dest, int size);
unsigned char* TimeToPStr(uint32_t seconds, int withSeconds, unsigned char* dest);
// The locale's date and time pictures (the locale layer installs its own later). Pictures use
// d dd ddd dddd M MM MMM MMMM yy yyyy h hh H HH m mm s ss t tt and 'quoted' text.
struct DateTimePictures {
    const char* shortDate = "M/d/yyyy";
    const char* longDate = "dddd, MMMM d, yyyy";
    const char* time = "h:mm:ss tt";
};
void SetDateTimePictures(const DateTimePictures& pictures);
// Every run of one letter longer than three cut to three ("dddd" -> "ddd"); at most size - 1 chars.
void AbbreviateDatePicture(const char* picture, char* out, size_t size);
// Formats seconds since 1904 with a picture; returns the length (cut to size - 1).
int FormatWithPicture(uint32_t seconds, const char* picture, char* dest, size_t size);

uint32_t GetNowSeconds(uint32_t* out);
int GetUtcOffsetSeconds();
void SecondsToTm(uint32_t seconds, struct tm* out);

// --- Small queries ---
uint64_t GetAvailableMemory();
// Formats (at most 255 characters), writes the text to the debug log and stderr and stops in the
// debugger only when one is attached; otherwise the program goes on.
void DebugBreakMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
