// Address and token utilities: feature switches and the trace hook, the console code page,
// quote-aware scanning, mail-address normalisation, thousands and hex formatting, the "qnp://"
// client URL, pointer distances and the telephone-number test.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/format_check.h"

// --- Switches and traces ---
int GetFrameworkFlag1();
int GetFrameworkFlag2();
int GetFrameworkFlag3();
void SetFrameworkFlag1(int value);
void SetFrameworkFlag2(int value);
void SetFrameworkFlag3(int value);

using TraceHookProc = int (*)(int level, const char* format, ...);
// The process-wide trace hook; TracePrint until replaced.
extern TraceHookProc TraceHook;
// 0 when the level exceeds the trace level (3); 1 for a null format; else writes the line to the
// debug log and returns 1.
int TracePrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int GetTraceLevel();
void SetTraceLevel(int level);

uint16_t GetDefaultCodePage();
void SetConsoleCodePage(uint16_t codePage);

// --- Token scanning ---
// First occurrence outside double quotes and parentheses (backslash escapes inside them).
const char* FindUnquoted(const char* text, char character);
const char* FindLastUnquoted(const char* text, char character);
const char* SkipSpaces(const char* text);
char* TrimTrailingSpaces(char* text);  // the first character is never removed
char* StripEnclosing(char* text, char first, char last);

// --- Addresses ---
// Normalises a header-form mail address to mailbox@domain (and a display name). The out address
// may be the address buffer itself; the address must be writable.
bool ZWCleanAddress(char* address, char* outAddress, size_t outSize, char* displayName, size_t displaySize);

// --- Numbers and hex ---
void FormatThousands(uint64_t value, char* out);  // out needs 27 bytes
void FormatThousandsDouble(double value, char* out);
void HexWord(uint32_t value, char* out);  // 8 upper-case digits and a terminator
uint8_t HexPairValue(char high, char low);
uint32_t ParseHex32(const char* text);
void HexDump(const void* bytes, uint32_t count, uint32_t bytesPerLine, bool withText);
// %F double, %N %u 32-bit unsigned, %U 64-bit unsigned (thousands), %P HexWord, %S C string.
int FormatToCallback(int (*callback)(const char* text), const char* format, ...);
uint32_t SwapBytes32(uint32_t value);
uint32_t SwapBytes32Alt(uint32_t value);

// --- Client URLs ---
struct ClientUrl {
    unsigned char* firstItem = nullptr;  uint32_t firstItemMax = 0;
    unsigned char* itemName = nullptr;   uint32_t itemNameMax = 0;
    unsigned char* itemValue = nullptr;  uint32_t itemValueMax = 0;
    unsigned char* userName = nullptr;   uint32_t userNameMax = 0;
    unsigned char* password = nullptr;   uint32_t passwordMax = 0;
    char** token = nullptr;              // receives an AllocBlock copy of a token, or null
    int tokenKind = 0;                   // 0 none, 1 or 2
    unsigned char* parameter = nullptr;  uint32_t parameterMax = 0;
    char* path = nullptr;                uint32_t pathMax = 0;
    int32_t number = 0;
    bool noUserPart = false;
    bool noUserName = false;
    bool emptyPassword = false;
    char* query = nullptr;               uint32_t queryMax = 0;
};
// The two three-character markers of a token carried in the password place (kinds 1 and 2).
extern const char* const kClientUrlTokenMarkers[2];
void BuildClientUrl(char* out, size_t outSize, const ClientUrl& url);
bool ParseClientUrl(const char* text, ClientUrl* url);

// --- Pointers and telephone numbers ---
intptr_t PointerDistance(const void* a, const void* b);
intptr_t PointerDistanceAlt(const void* a, const void* b);
intptr_t ElementDistance(const void* a, const void* b, size_t elementSize);
bool IsPhoneNumber(const unsigned char* pString);
