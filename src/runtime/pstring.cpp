// Length-prefixed string operations with their capping rules, and the byte-range helpers.
#include "runtime/pstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

// Builds, edits and compares strings that keep their length in byte 0 and their text from byte 1,
// which limits them to 255 characters in 256 bytes. Edits move the text first and then store the
// new length, cutting or refusing what does not fit. The locale-style comparisons turn UTF-8 text
// into folded code points and compare those, while the plain ones work on bytes. The byte-range
// helpers take the source before the destination, the reverse of memmove, and do nothing for a
// null pointer or a count of zero or less.
void MoveBytes(const void* source, void* destination, ptrdiff_t count) {
    if (count > 0 && source && destination) memmove(destination, source, static_cast<size_t>(count));
}

void ZeroBytes(void* pointer, ptrdiff_t count) {
    if (count > 0 && pointer) memset(pointer, 0, static_cast<size_t>(count));
}

void FillBytes(void* pointer, ptrdiff_t count, int value) {
    if (count > 0 && pointer) memset(pointer, value & 0xFF, static_cast<size_t>(count));
}

void MoveBytesBackward(const void* source, void* destination, ptrdiff_t count) {
    // No separate backward copy is needed, because the memmove inside MoveBytes handles overlap in
    // either direction.
    MoveBytes(source, destination, count);
}

void CToPStr(StringPtr destination, const char* cString) { CToPStrMax(destination, cString, 255); }

void CToPStrMax(StringPtr destination, const char* cString, int max) {
    if (!destination) return;
    if (max > 255) max = 255;
    if (max < 0 || !cString) max = 0;
    // The scan stops after max bytes, so a longer or unterminated text is not read beyond what can
    // be stored. A null text gives an empty string.
    size_t n = strnlen(cString ? cString : "", static_cast<size_t>(max));
    memmove(destination + 1, cString ? cString : "", n);
    destination[0] = static_cast<unsigned char>(n);
}

StringPtr CToPStrInPlace(char* buffer) {
    size_t n = strlen(buffer);
    // The shift overwrites the terminator, so the result fits in the bytes the C string already
    // occupied. Beyond 255 characters only the stored length is capped.
    memmove(buffer + 1, buffer, n);
    buffer[0] = static_cast<char>(n > 255 ? 255 : n);
    return reinterpret_cast<StringPtr>(buffer);
}

// The destination needs one byte more than the string's length, up to 256 in all. Converting in
// place works too, since the length is read before the text slides down over it.
void PToCStr(char* destination, ConstStringPtr pString) {
    if (!destination) return;
    int n = PStrLength(pString);
    if (n) memmove(destination, pString + 1, static_cast<size_t>(n));
    destination[n] = 0;
}

// max leaves out the terminator, so the destination must hold max + 1 bytes.
void PToCStrMax(char* destination, ConstStringPtr pString, int max) {
    if (!destination) return;
    int n = PStrLength(pString);
    if (max < 0) max = 0;
    if (n > max) n = max;
    if (n) memmove(destination, pString + 1, static_cast<size_t>(n));
    destination[n] = 0;
}

char* PToCStrInPlace(StringPtr buffer) {
    // The length has to be read first, because the move overwrites byte 0. The terminator then
    // takes the place of the last character.
    int n = buffer[0];
    memmove(buffer, buffer + 1, static_cast<size_t>(n));
    buffer[n] = 0;
    return reinterpret_cast<char*>(buffer);
}

void BytesToPStrMax(StringPtr destination, const void* source, int length, int max) {
    if (!destination) return;
    if (length < 0) length = 0;
    if (max > 255) max = 255;
    if (max < 0) max = 0;
    int n = length < max ? length : max;
    // A null source gives an empty string whatever length was passed, so the destination is valid
    // in either case.
    if (!source) n = 0;
    if (n) memmove(destination + 1, source, static_cast<size_t>(n));
    destination[0] = static_cast<unsigned char>(n);
}

void PStrCopy(StringPtr destination, ConstStringPtr source) {
    if (!destination || !source) return;
    // The extra byte is the length byte, copied together with the text.
    memmove(destination, source, static_cast<size_t>(source[0]) + 1);
}

void PStrCopyMax(StringPtr destination, ConstStringPtr source, int max) {
    if (!destination || !source) return;
    if (max < 0) max = 0;
    int n = source[0];
    // A limit of 255 or more always takes this branch, since a length byte cannot exceed 255.
    if (n <= max) {
        memmove(destination, source, static_cast<size_t>(n) + 1);
    } else {
        memmove(destination + 1, source + 1, static_cast<size_t>(max));
        destination[0] = static_cast<unsigned char>(max);
    }
}

void PStrAppend(StringPtr destination, ConstStringPtr source) {
    if (!destination || !source) return;
    int ld = destination[0], ls = source[0];
    if (ld + ls <= 255) {
        memmove(destination + 1 + ld, source + 1, static_cast<size_t>(ls));
        destination[0] = static_cast<unsigned char>(ld + ls);
    } else {
        // The result keeps the whole source at its end; the old text is cut before it.
        memmove(destination + 256 - ls, source + 1, static_cast<size_t>(ls));
        destination[0] = 255;
    }
}

// Unlike PStrAppend, an overflow here keeps the old text and cuts the source: 7 characters plus 5
// with max 10 take only the first three of the source.
void PStrAppendMax(StringPtr destination, ConstStringPtr source, int max) {
    if (!destination || !source) return;
    if (max > 255) max = 255;
    if (max < 0) max = 0;
    int ld = destination[0], ls = source[0];
    if (ld + ls <= max) {
        memmove(destination + 1 + ld, source + 1, static_cast<size_t>(ls));
        destination[0] = static_cast<unsigned char>(ld + ls);
        return;
    }
    // This is negative when the destination is already longer than max. Nothing is copied then,
    // and the old text itself is cut to max.
    int take = max - ld;
    if (take > 0) memmove(destination + 1 + ld, source + 1, static_cast<size_t>(take));
    destination[0] = static_cast<unsigned char>(max);
}

void PStrInsertChar(StringPtr pString, int position, char c) {
    // A full string has no room for one more character: leave it as it is rather than write
    // past its 256 bytes.
    PStrInsertCharMax(pString, position, c, 255);
}

bool PStrInsertCharMax(StringPtr pString, int position, char c, int capacity) {
    if (!pString) return false;
    if (capacity > 255) capacity = 255;
    if (position < 0) position = 0;
    int n = pString[0];
    // The position counts the characters before the new one, so 0 inserts at the front and a
    // position equal to the length appends.
    if (position > n || n >= capacity) return false;
    memmove(pString + 2 + position, pString + 1 + position, static_cast<size_t>(n - position));
    pString[1 + position] = static_cast<unsigned char>(c);
    pString[0] = static_cast<unsigned char>(n + 1);
    return true;
}

// Returns true only when the whole source went in. With allowTruncate, false can still mean a
// changed target: "CD" into "ABEF" at offset 2 with capacity 5 gives "ABCEF" and false. Without
// it, false means the target was left as it was.
bool PStrInsertPart(StringPtr target, int offset, ConstStringPtr source, int capacity, bool allowTruncate) {
    if (!target || !source) return false;
    if (capacity > 255) capacity = 255;
    if (offset < 0) offset = 0;
    int n = target[0], ls = source[0];
    if (offset > n) return false;
    int take = ls;
    bool whole = true;
    if (n + ls > capacity) {
        if (n >= capacity || !allowTruncate) return false;
        take = capacity - n;
        whole = false;
    }
    unsigned char copy[256];
    memcpy(copy, source + 1, static_cast<size_t>(take));  // the source may overlap the target
    // The tail must move before the new text is written, or its first characters would be
    // overwritten.
    memmove(target + 1 + offset + take, target + 1 + offset, static_cast<size_t>(n - offset));
    memcpy(target + 1 + offset, copy, static_cast<size_t>(take));
    target[0] = static_cast<unsigned char>(n + take);
    return whole;
}

bool PStrInsertAllowTruncate(StringPtr target, int offset, ConstStringPtr source, int capacity) {
    return PStrInsertPart(target, offset, source, capacity, true);
}

bool PStrInsertIfFits(StringPtr target, int offset, ConstStringPtr source, int capacity) {
    return PStrInsertPart(target, offset, source, capacity, false);
}

// Positions count from 1: deleting 2 characters from position 2 of "ABCDE" leaves "ADE". A start
// below 1 becomes 1 without shortening the count.
void PStrDelete(StringPtr pString, int start, int count) {
    if (!pString) return;
    int n = pString[0];
    if (start <= 0) start = 1;
    if (start > n) return;
    // A count running past the end is cut to what remains: start 4, count 10 on five characters
    // deletes two.
    if (start + count - 1 > n) count = n - start + 1;
    if (count <= 0) return;
    memmove(pString + start, pString + start + count, static_cast<size_t>(n - (start + count - 1)));
    pString[0] = static_cast<unsigned char>(n - count);
}

void ZeroPStrTail(StringPtr pString, int size) {
    if (!pString) return;
    if (size > 255) size = 255;
    // size counts characters, not the length byte, so the buffer must reach index size. Clearing
    // the tail makes buffers holding equal strings match byte for byte up to that index.
    for (int i = pString[0] + 1; i <= size; ++i) pString[i] = 0;
}

void PStrUpper(StringPtr pString) {
    if (!pString) return;
    for (int i = 1; i <= pString[0]; ++i) {
        // Only ASCII letters change, so the bytes of accented or multibyte characters stay intact.
        if (pString[i] >= 'a' && pString[i] <= 'z') pString[i] = static_cast<unsigned char>(pString[i] - 32);
    }
}

void PStrRemoveBlanks(StringPtr pString) {
    if (!pString) return;
    int out = 1;
    for (int i = 1; i <= pString[0]; ++i) {
        // out never runs ahead of i, so compacting in place cannot overwrite a character not yet
        // read. Only spaces go; tabs stay.
        if (pString[i] != ' ') pString[out++] = pString[i];
    }
    pString[0] = static_cast<unsigned char>(out - 1);
}

void TranslateChars(unsigned char* destination, const unsigned char* source, int length, ConstStringPtr from,
                    ConstStringPtr to) {
    if (!destination || !source || !from || !to) return;
    int count = static_cast<int16_t>(length);
    for (int i = 0; i < count; ++i) {
        unsigned char c = source[i];
        // The first match in from decides, and the replacement is not looked up again, so from
        // "AB" and to "BA" swaps the two letters.
        for (int k = 1; k <= from[0]; ++k) {
            if (from[k] == c) {
                // A replacement set shorter than the search set leaves the character as it is.
                if (k <= to[0]) c = to[k];
                break;
            }
        }
        destination[i] = c;
    }
}

void TranslatePStrChars(StringPtr pString, ConstStringPtr from, ConstStringPtr to) {
    if (!pString) return;
    // Source and destination may be the same because each byte is read before its own position is
    // written.
    TranslateChars(pString + 1, pString + 1, pString[0], from, to);
}

bool PStrEqual(ConstStringPtr a, ConstStringPtr b) {
    // A null string equals nothing, not even another null.
    if (!a || !b || a[0] != b[0]) return false;
    return memcmp(a + 1, b + 1, a[0]) == 0;
}

int PStrCompareNoCase(ConstStringPtr a, ConstStringPtr b) {
    int la = PStrLength(a), lb = PStrLength(b);
    int n = la < lb ? la : lb;
    for (int i = 1; i <= n; ++i) {
        // Only ASCII goes through toupper; higher bytes compare by raw value. When one string is
        // the start of the other, the shorter sorts first.
        int ca = a[i] < 0x80 ? toupper(a[i]) : a[i];
        int cb = b[i] < 0x80 ? toupper(b[i]) : b[i];
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (la == lb) return 0;
    return la < lb ? -1 : 1;
}

namespace {

// Upper case without accents for ASCII and the Latin-1 letters; other characters as they are.
uint32_t FoldLetter(uint32_t c) {
    // One entry for each code from 0xC0 to 0xFF: 0xE9 picks entry 41, an E. The literals are split
    // after some escapes because a following C would otherwise be read as another hex digit.
    static const char kLatin1[] =
        "AAAAAA\xC6" "CEEEEIIII\xD0" "NOOOOO\xD7" "OUUUUY\xDE\xDF"
        "AAAAAA\xC6" "CEEEEIIII\xD0" "NOOOOO\xF7" "OUUUUY\xDEY";
    if (c >= 'a' && c <= 'z') return c - 32;
    // The cast keeps entries above 0x7F from turning into huge code points where char is signed.
    if (c >= 0xC0 && c <= 0xFF) return static_cast<unsigned char>(kLatin1[c - 0xC0]);
    return c;
}


// Decodes UTF-8 into code points for the locale-style comparison: combining marks are skipped,
// full-width forms folded to their plain letters, case folded; invalid bytes count as themselves.
int AppendCollationUnits(const char* text, int length, int maxUnits, std::vector<uint32_t>* out) {
    if (!text || length <= 0 || maxUnits <= 0) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    int i = 0, added = 0;
    while (i < length && added < maxUnits) {
        // The decoder advances i, which is what moves this loop along.
        uint32_t c = DecodeUtf8Lenient(s, length, &i);
        // Skipped marks do not count toward maxUnits. Dropping them makes an e followed by U+0301
        // equal to the single character U+00E9, since both end as E.
        if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF)) continue;
        // This must precede FoldLetter so that full-width letters lose their case too: 0xFF41
        // becomes 0x61, then 0x41.
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII
        out->push_back(FoldLetter(c));
        ++added;
    }
    return added;
}

std::vector<uint32_t> CollationKey(const char* text, int length) {
    std::vector<uint32_t> out;
    AppendCollationUnits(text, length, 0x7FFFFFFF, &out);
    return out;
}

}  // namespace

// Zero means equal after folding, not identical bytes: case and Latin-1 accents make no
// difference. The order is by code point, with a shorter key before a longer one that begins with
// it.
int CompareTextLocale(const char* text1, int length1, const char* text2, int length2) {
    if (!text1 && !text2 && length1 == 0 && length2 == 0) return 0;
    std::vector<uint32_t> a = CollationKey(text1, length1);
    std::vector<uint32_t> b = CollationKey(text2, length2);
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Adds to whatever out already holds and returns how many units were added, so several texts can
// be joined into one key.
int AppendCollationKey(const char* text, int length, int maxUnits, std::vector<uint32_t>* out) {
    return out ? AppendCollationUnits(text, length, maxUnits, out) : 0;
}

int PStrCompareLocale(ConstStringPtr a, ConstStringPtr b) {
    return CompareTextLocale(a ? reinterpret_cast<const char*>(a + 1) : "", PStrLength(a),
                             b ? reinterpret_cast<const char*>(b + 1) : "", PStrLength(b));
}

const char* NthWord(int n, const char* cString) {
    // The result lives in this one buffer, so it holds only until the next call; callers that need
    // it longer must copy it.
    static char word[128];
    word[0] = 0;
    if (!cString || n < 0) return word;
    const char* p = cString;
    for (int i = 0; i < n; ++i) {
        // Words count from 0 and each single space separates two of them, so in "a  b" word 1 is
        // empty and word 2 is "b".
        p = strchr(p, ' ');
        if (!p) return word;
        ++p;
    }
    size_t len = strcspn(p, " ");
    // The buffer holds 127 characters; a longer word is cut rather than written past it.
    if (len > sizeof word - 1) len = sizeof word - 1;
    memcpy(word, p, len);
    word[len] = 0;
    return word;
}

void IntToPStr(int32_t value, StringPtr destination) {
    if (!destination) return;
    char text[16];
    // The longest result, "-2147483648", has 11 characters, so the destination needs at most 12
    // bytes.
    int n = snprintf(text, sizeof text, "%d", value);
    memcpy(destination + 1, text, static_cast<size_t>(n));
    destination[0] = static_cast<unsigned char>(n);
}

void PStrToInt(ConstStringPtr pString, int32_t* result) {
    if (!result) return;
    *result = 0;
    int n = PStrLength(pString);
    // Text too long for the local buffer leaves the result at 0, the same as text that is no
    // number.
    if (n >= 32) return;
    char text[32];
    memcpy(text, pString + 1, static_cast<size_t>(n));
    text[n] = 0;
    // Digits beyond the range of a 32-bit number clamp rather than overflow the scan.
    long long value = 0;
    // The scan skips leading white space and stops at the first character that is no digit, so
    // "12abc" gives 12. A value such as 3000000000 is then clamped to 2147483647.
    if (sscanf(text, "%lld", &value) == 1) {
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
        *result = static_cast<int32_t>(value);
    }
}

std::string PStrToString(ConstStringPtr pString) {
    if (!pString) return std::string();
    // The length comes from byte 0, so zero bytes inside the text survive.
    return std::string(reinterpret_cast<const char*>(pString + 1), pString[0]);
}

void StringToPStr(std::string_view text, StringPtr destination) {
    if (!destination) return;
    // The cut is by bytes, so it can fall inside a multibyte UTF-8 character.
    size_t n = text.size() > 255 ? 255 : text.size();
    memmove(destination + 1, text.data(), n);
    destination[0] = static_cast<unsigned char>(n);
}
