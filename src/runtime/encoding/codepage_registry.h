// The code-page registry: the one conversion entry point `ConvertCodePage` and its wrappers, the life
// of the converter list, the current and system code page, and what the framework knows about code
// pages (multi-byte and Unicode forms, line ends, font character sets, charset and locale names,
// interchange code pages, byte-order marks and ISO-2022 escapes).
#pragma once
#include <cstdint>

// Line-end modes of every conversion.
constexpr int kLineEndTarget = 0;
constexpr int kLineEndSource = 1;
constexpr int kLineEndCR = 2;
constexpr int kLineEndLF = 3;
constexpr int kLineEndCRLF = 4;
constexpr int kLineEndNone = 5;

// Source length meaning "a terminated text, measure it".
constexpr uint32_t kTerminatedSource = 0xFFFFFFFFu;

uint32_t ConvertCodePage(const uint8_t* source, uint32_t sourceLength, uint16_t* sourceCodePage,
                         uint8_t* destination, uint32_t* destinationLength, uint16_t* targetCodePage,
                         int lineEndMode, uint8_t options, int normalisation);
uint32_t ConvertCodePageString(const uint8_t* source, uint16_t sourceCodePage, uint8_t* destination,
                               uint32_t capacity, uint16_t targetCodePage, int lineEndMode);
// `text` is a length byte followed by at most 255 bytes.
uint32_t ConvertPStringCodePage(uint8_t* text, uint32_t capacity, uint16_t sourceCodePage, uint16_t targetCodePage);
uint32_t ConvertCodePageInPlace(uint8_t* buffer, int32_t capacity, uint16_t sourceCodePage, uint16_t targetCodePage);

void InitCodePageList();
void FreeCodePageList();
bool HasCodePageList();
uint16_t GetNativeCodePage(uint16_t codePage);

uint16_t GetCurrentCodePage();
uint16_t GetSystemCodePage();
uint16_t GetRegistryAnsiCodePage();
uint16_t GetAnsiCodePage();
uint16_t GetAnsiCodePage2();
uint16_t ValidCodePageOr1252(uint16_t codePage);
uint16_t ValidCodePageOrZero(uint16_t codePage);
// The code pages this platform supports: the Unicode forms and every code page with built-in tables.
bool IsValidCodePage(uint16_t codePage);

bool IsMultiByteCodePage(uint16_t codePage);
bool IsUnicodeCodePage(uint16_t codePage);
int GetDefaultLineEndMode(uint16_t codePage);
int CodePageFamilyRank(uint16_t codePage);
uint8_t ClassifyCodePage(uint16_t codePage);
uint16_t CharSetToCodePage(uint8_t charSet);
uint16_t MacScriptToCodePage(int scriptCode);
int CodePageToMacScript(uint16_t codePage);
int GetSystemScriptCode();
void CodePageHook(uint16_t value);

const char* CodePageToCharsetName(uint16_t codePage);
uint16_t CharsetNameToCodePage(const char* name);
const char* ShortCharsetName(uint16_t codePage);
uint16_t ShortCharsetNameToCodePage(const char* name);
void LocaleNameForCodePage(uint16_t codePage, char* output, int outputSize);
const char* DefaultFontForCodePage(uint16_t codePage, const char* language);
uint16_t InternetCodePage(uint16_t codePage);
uint16_t WindowsCodePageOf(uint16_t codePage);

int DetectByteOrderMark(const uint8_t* bytes, int64_t length, uint16_t* codePage, bool guess);
uint16_t DetectIso2022CodePage(const char* text, uint16_t fallback);
uint16_t DetectIso2022CodePageN(const char* text, int64_t length, uint16_t fallback);
