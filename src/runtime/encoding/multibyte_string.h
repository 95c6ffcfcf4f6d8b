// Character-aware string operations for text in any code page: character lengths and boundaries,
// whole-character copies, appends and truncations, searches at character starts, and the two
// 'QNlb' character lists of the East Asian code-page families.
#pragma once
#include <cstdint>

int CharLenMb(const uint8_t* position, uint16_t codePage);
const uint8_t* NextCharBoundary(const uint8_t* start, const uint8_t* position, uint16_t codePage);
int Utf8LeadLength(const uint8_t* position);
const uint8_t* Utf8NextCharBoundary(const uint8_t* start, const uint8_t* position);
const uint8_t* Utf8PrevCharBoundary(const uint8_t* start, const uint8_t* position);
const uint8_t* CharNextMb(const uint8_t* start, const uint8_t* position);
const uint8_t* CharPrevMb(const uint8_t* start, const uint8_t* position);
bool IsLeadByteMb(const uint8_t* position, uint16_t codePage);
int DeclaredCharLenMb(const uint8_t* position, uint16_t codePage);
bool ContainsMultiByteChar(const uint8_t* text, uint32_t count, uint16_t codePage);
bool PStrContainsMultiByteChar(const uint8_t* text, uint32_t count, uint16_t codePage);

uint32_t StrLenMb(const uint8_t* text, uint16_t codePage);
uint32_t CharCountMb(const uint8_t* text, uint16_t codePage);
uint32_t CharCountInBytesMb(const uint8_t* text, uint32_t count, uint16_t codePage);
const uint8_t* StrChrMb(const uint8_t* text, uint8_t byte, uint16_t codePage);
const uint8_t* StrRChrMb(const uint8_t* text, uint8_t byte, uint16_t codePage);
const uint8_t* StrNChrMb(const uint8_t* text, uint32_t count, uint8_t byte, uint16_t codePage);
const uint8_t* StrNRChrMb(const uint8_t* text, uint32_t count, uint8_t byte, uint16_t codePage);
const uint8_t* StrStrMb(const uint8_t* text, const uint8_t* pattern, uint16_t codePage);

// Copies keep whole characters; `maximum` counts bytes, the destination holds one more unit.
const uint8_t* CopyCharsMb(uint8_t* destination, const uint8_t* source, uint32_t maximum, uint16_t codePage);
const uint8_t* AppendCharsMb(uint8_t* destination, const uint8_t* source, uint32_t maximum, uint16_t codePage);
const uint8_t* CopyCharsNMb(uint8_t* destination, const uint8_t* source, uint32_t n, uint32_t bufferSize,
                            uint16_t codePage);
const uint8_t* AppendCharsNMb(uint8_t* destination, const uint8_t* source, uint32_t n, uint32_t bufferSize,
                              uint16_t codePage);
uint8_t* StrTruncateMb(uint8_t* text, uint32_t count, uint16_t codePage);
// Length-prefixed strings: a length byte followed by at most 255 bytes.
void PStrCopyMb(uint8_t* destination, const uint8_t* source, uint32_t maximum, uint16_t codePage);
void PStrAppendMb(uint8_t* destination, const uint8_t* source, uint32_t maximum, uint16_t codePage);
void PStrTruncateMb(uint8_t* text, uint32_t count, uint16_t codePage);
uint8_t PToCStrMb(uint8_t* destination, const uint8_t* source, uint32_t maximum, uint16_t codePage);

bool IsInFirstCharList(const uint8_t* position, uint16_t codePage);
bool IsInSecondCharList(const uint8_t* position, uint16_t codePage);
bool IsInCharList(const uint8_t* position, uint16_t codePage, int which);
bool FindCode16(uint16_t code, const uint8_t* list, uint32_t count);
