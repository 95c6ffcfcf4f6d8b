// Code-unit and character knowledge for any code page, and the C-string operations built on it
// (length, copy, append, search, compare, tokenise) for text in any code page, UTF-16/32 included.
#pragma once
#include <cstdint>

// Unit size of a code page: 2 for UTF-16, 4 for UTF-32, else 1. A text ends with one zero unit.
int UnitSizeCp(uint16_t codePage);
void WriteTerminatorCp(uint8_t* position, uint16_t codePage);
bool IsMultiByteCp(uint16_t* codePage);
uint16_t SetDefaultTextCodePage(uint16_t codePage);
uint16_t GetDefaultTextCodePage();

bool IsLeadByteCp(uint8_t byte, uint16_t codePage);
int CharLenCp(const uint8_t* position, uint16_t codePage, int64_t available);
int CharSpanCp(const uint8_t* position, uint16_t codePage);
bool IsZeroCharCp(const uint8_t* position, uint16_t codePage);
const uint8_t* NextCharCp(const uint8_t* text, int* length, uint16_t codePage);
int Utf8SequenceLength(const uint8_t* position, int64_t available);
int Utf8SequenceLength7(const uint8_t* position);
int Utf8MissingBytes(const uint8_t* text, int64_t length, int expected);

int64_t StrLenCp(const uint8_t* text, uint16_t codePage);
void StrNCatCp(uint8_t* destination, const uint8_t* source, int64_t maximum, uint16_t codePage);
void StrCatCp(uint8_t* destination, const uint8_t* source, uint16_t codePage);
void StrCpyCp(uint8_t* destination, const uint8_t* source, uint16_t codePage);
void StrNCpyCp(uint8_t* destination, const uint8_t* source, int64_t maximum, uint16_t codePage);
int64_t CopyWholeCharsCp(uint8_t* destination, int64_t* destinationBudget, const uint8_t* source,
                         int64_t* sourceLength, uint16_t codePage);
int PStrCopyCp(uint8_t* destination, const uint8_t* source, int maximum, uint16_t codePage);
int PStrTruncateCp(uint8_t* text, int maximum, uint16_t codePage);

const uint8_t* FindCharCp(const uint8_t* text, const uint8_t* character, uint16_t codePage, bool first);
const uint8_t* StrChrCp(const uint8_t* text, const uint8_t* character, uint16_t codePage);
const uint8_t* StrRChrCp(const uint8_t* text, const uint8_t* character, uint16_t codePage);
int CompareCp(const uint8_t* a, const uint8_t* b, int64_t count, uint16_t codePage, bool ignoreCase);
int StrNCmpCp(const uint8_t* a, const uint8_t* b, int64_t count, uint16_t codePage);
int StrNICmpCp(const uint8_t* a, const uint8_t* b, int64_t count, uint16_t codePage);
int StrCmpCp(const uint8_t* a, const uint8_t* b, uint16_t codePage);
int StrICmpCp(const uint8_t* a, const uint8_t* b, uint16_t codePage);
const uint8_t* FindTextCp(const uint8_t* text, const uint8_t* pattern, uint16_t codePage, bool ignoreCase);
const uint8_t* StrStrCp(const uint8_t* text, const uint8_t* pattern, uint16_t codePage);
const uint8_t* StrIStrCp(const uint8_t* text, const uint8_t* pattern, uint16_t codePage);
const uint8_t* StrPBrkCp(const uint8_t* text, const uint8_t* set, uint16_t codePage);
uint8_t* StrTokCp(uint8_t* text, const uint8_t* delimiters, uint16_t codePage, uint8_t** position);
int CompareFirstCharsCp(const uint8_t* a, const uint8_t* b, uint16_t codePage);
int64_t ConvertStringInPlaceCp(uint8_t* text, uint16_t sourceCodePage, uint16_t targetCodePage,
                               int64_t bufferSize);
