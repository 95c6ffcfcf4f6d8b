// Length-prefixed strings (a length byte and at most 255 bytes of UTF-8 text, no terminator) and
// the byte-range helpers used throughout the framework.
#pragma once
#include <vector>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A PString is addressed by a pointer to its length byte.
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
// A full-size PString buffer.
using Str255 = unsigned char[256];

inline int PStrLength(ConstStringPtr s) { return s ? s[0] : 0; }

// Byte operations: source first, then destination. Counts of 0 or less do nothing.
void MoveBytes(const void* source, void* destination, ptrdiff_t count);  // overlap-safe
void ZeroBytes(void* pointer, ptrdiff_t count);
void FillBytes(void* pointer, ptrdiff_t count, int value);
void MoveBytesBackward(const void* source, void* destination, ptrdiff_t count);

// Conversions. The C-string destinations hold max + 1 bytes (256 for the unbounded forms).
void CToPStr(StringPtr destination, const char* cString);
void CToPStrMax(StringPtr destination, const char* cString, int max);
StringPtr CToPStrInPlace(char* buffer);
void PToCStr(char* destination, ConstStringPtr pString);
void PToCStrMax(char* destination, ConstStringPtr pString, int max);
char* PToCStrInPlace(StringPtr buffer);
void BytesToPStrMax(StringPtr destination, const void* source, int length, int max);

// Copy and append (max and capacity count characters; the buffer holds one more byte).
void PStrCopy(StringPtr destination, ConstStringPtr source);
void PStrCopyMax(StringPtr destination, ConstStringPtr source, int max);
void PStrAppend(StringPtr destination, ConstStringPtr source);
void PStrAppendMax(StringPtr destination, ConstStringPtr source, int max);

// Insert after `position` characters; delete from the 1-based start.
void PStrInsertChar(StringPtr pString, int position, char c);  // nothing when the string is full
bool PStrInsertCharMax(StringPtr pString, int position, char c, int capacity);
bool PStrInsertPart(StringPtr target, int offset, ConstStringPtr source, int capacity, bool allowTruncate);
bool PStrInsertAllowTruncate(StringPtr target, int offset, ConstStringPtr source, int capacity);
bool PStrInsertIfFits(StringPtr target, int offset, ConstStringPtr source, int capacity);
void PStrDelete(StringPtr pString, int start, int count);
// Zeroes the bytes after the text up to and including index size.
void ZeroPStrTail(StringPtr pString, int size);

// Case (ASCII letters only), blanks and character sets.
void PStrUpper(StringPtr pString);
void PStrRemoveBlanks(StringPtr pString);
void TranslateChars(unsigned char* destination, const unsigned char* source, int length,
                    ConstStringPtr from, ConstStringPtr to);
void TranslatePStrChars(StringPtr pString, ConstStringPtr from, ConstStringPtr to);

// Comparisons: -1, 0 or 1.
bool PStrEqual(ConstStringPtr a, ConstStringPtr b);
int PStrCompareNoCase(ConstStringPtr a, ConstStringPtr b);
// Locale-style comparison of UTF-8 texts: ignores case, combining marks and width.
int PStrCompareLocale(ConstStringPtr a, ConstStringPtr b);
int CompareTextLocale(const char* text1, int length1, const char* text2, int length2);
// Decodes the UTF-8 character at *position (below length) and advances past it; a byte that does
// not start a whole sequence stands for itself.
inline uint32_t DecodeUtf8Lenient(const unsigned char* s, int length, int* position) {
    const int i = *position;
    uint32_t c = s[i];
    int extra = 0;
    if (c >= 0xF0 && c < 0xF8) { c &= 0x07; extra = 3; }
    else if (c >= 0xE0 && c < 0xF0) { c &= 0x0F; extra = 2; }
    else if (c >= 0xC0 && c < 0xE0) { c &= 0x1F; extra = 1; }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= length || (s[i + k] & 0xC0) != 0x80) {
            *position = i + 1;
            return s[i];
        }
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    *position = i + 1 + extra;
    return c;
}
// Appends the code units CompareTextLocale compares (at most maxUnits of them), so that callers
// sorting many texts can compute each text's key once; returns how many were appended.
int AppendCollationKey(const char* text, int length, int maxUnits, std::vector<uint32_t>* out);

// The n-th (0-based) word of the text, words separated by single blanks; held in one static
// buffer of 128 bytes that the next call overwrites (a longer word is cut to 127 bytes).
const char* NthWord(int n, const char* cString);

// Numbers.
void IntToPStr(int32_t value, StringPtr destination);
void PStrToInt(ConstStringPtr pString, int32_t* result);

// Conveniences for new code.
std::string PStrToString(ConstStringPtr pString);
// Copies at most 255 bytes of the text.
void StringToPStr(std::string_view text, StringPtr destination);
