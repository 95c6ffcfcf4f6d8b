// Character-aware copies, truncations and searches that never split a character, for text in
// any code page.
#include "runtime/encoding/multibyte_string.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/encoding/text_encoding.h"
#include "runtime/resource_hooks.h"

namespace {
// Walks text one character at a time, so that searches, copies and cuts start and end on character
// boundaries. CharLenMb supplies the step for most of the walks, and IsZeroCharCp or a byte limit
// ends them. Single-byte code pages take a shortcut through the C string functions or plain byte
// scans. For multi-byte pages, length-prefixed strings are measured on a copy padded with zeros,
// because CharLenMb may look past the current byte. No state is kept between calls.
const char* C(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

bool IsCont(uint8_t b) { return (b & 0xC0) == 0x80; }

int UnitLength(uint16_t cp) { return UnitSizeCp(cp); }
}  // namespace

// Measures the character that is really there, while DeclaredCharLenMb believes the first byte
// alone. The result is at least 1, even for null or malformed bytes, which is what keeps the loops
// built on it moving forward.
int CharLenMb(const uint8_t* p, uint16_t cp) {
    if (p == nullptr || !IsMultiByteCodePage(cp)) return 1;
    switch (cp) {
        case 1200: case 1201: {
            bool le = cp == 1200;
            uint16_t u = le ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
            // A unit that is not a high surrogate is a whole two-byte character. A high surrogate
            // counts as four bytes when a low surrogate follows and as two when it stands alone.
            if (u < 0xD800 || u > 0xDBFF) return 2;
            uint16_t v = le ? uint16_t(p[2] | p[3] << 8) : uint16_t(p[2] << 8 | p[3]);
            return (v >= 0xDC00 && v <= 0xDFFF) ? 4 : 2;
        }
        case 12000: case 12001: return 4;
        case 65001: {
            uint8_t b = p[0];
            int n = (b >= 0xC0 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF7) ? 4 : 1;
            // The test stops at the first byte that is not a continuation, so it does not read
            // past a terminator. E3 81 00 gives 1: 81 fits, 00 does not.
            for (int i = 1; i < n; ++i)
                if (!IsCont(p[i])) return 1;
            return n;
        }
        default:
            // A second byte below 0x20, the terminator included, cannot complete a pair. Counting
            // the lead byte as 1 then keeps a walk from jumping over the end of the text.
            if (IsLeadByteCp(p[0], cp)) return p[1] >= 0x20 ? 2 : 1;
            return 1;
    }
}

// Has to walk from start, because the bytes at position alone do not tell where a character
// begins. The result lies after position: with two-byte characters at 0 and 2, position 1 gives 2
// and position 2 gives 4.
const uint8_t* NextCharBoundary(const uint8_t* start, const uint8_t* position, uint16_t cp) {
    if (start == nullptr || position == nullptr) return position;
    const uint8_t* p = start;
    while (p <= position) p += CharLenMb(p, cp);
    return p;
}

// Reads the length off the first byte without checking the bytes behind it. 0 means that no
// sequence can start here (a continuation byte or 0xFF). Forms of 5 to 7 bytes are accepted here,
// whereas CharLenMb steps over their first byte as a single byte.
int Utf8LeadLength(const uint8_t* p) {
    if (p == nullptr) return 0;
    uint8_t b = *p;
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    if (b < 0xFC) return 5;
    if (b < 0xFE) return 6;
    if (b == 0xFE) return 7;
    return 0;
}

// Returns the end of the character that contains position or starts there: for C3 A9 62, positions
// 0 and 1 both give 2. A byte that cannot start a character ends the walk, and position comes back
// unchanged.
const uint8_t* Utf8NextCharBoundary(const uint8_t* start, const uint8_t* position) {
    if (start == nullptr || position == nullptr || position < start) return position;
    const uint8_t* p = start;
    for (;;) {
        int n = Utf8LeadLength(p);
        if (n == 0 || p + n > position) break;
        p += n;
    }
    int n = Utf8LeadLength(p);
    const uint8_t* r = p + n;
    return r >= position && n > 0 ? r : position;
}

// Returns the start of the last character that begins before position: for 61 C3 A9, position 3
// gives 1. A byte that cannot start a character has no length to step by, so it is returned as the
// boundary.
const uint8_t* Utf8PrevCharBoundary(const uint8_t* start, const uint8_t* position) {
    if (start == nullptr || position == nullptr || start >= position) return position;
    const uint8_t* p = start;
    const uint8_t* last = start;
    while (p < position) {
        int n = Utf8LeadLength(p);
        if (n == 0) return p;
        last = p;
        p += n;
    }
    return last;
}

// This wrapper and the next take no code page and read the text as UTF-8.
const uint8_t* CharNextMb(const uint8_t* s, const uint8_t* p) { return Utf8NextCharBoundary(s, p); }
const uint8_t* CharPrevMb(const uint8_t* s, const uint8_t* p) { return Utf8PrevCharBoundary(s, p); }

bool IsLeadByteMb(const uint8_t* p, uint16_t cp) {
    if (p == nullptr) return false;
    uint8_t b = *p;
    switch (cp) {
        // For these pages each byte from 0x80 up counts as a lead byte, UTF-8 continuation bytes
        // included.
        case 950: case 10002: case 65001: return b >= 0x80;
        default: return IsLeadByteCp(b, cp);
    }
}

// Gives the length that the first byte promises. The copy functions compare it with CharLenMb: a
// smaller measured length marks a character that was cut off.
int DeclaredCharLenMb(const uint8_t* p, uint16_t cp) {
    if (p == nullptr) return 1;
    switch (cp) {
        case 1200: case 1201: {
            uint16_t u = cp == 1200 ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
            return (u >= 0xD800 && u <= 0xDBFF) ? 4 : 2;
        }
        case 12000: case 12001: return 4;
        case 65001: {
            uint8_t b = p[0];
            if (b >= 0xF0) return 4;
            if (b >= 0xE0) return 3;
            if (b >= 0xC0) return 2;
            if (b < 0x80) return 1;
            // A continuation byte promises nothing, so the run of continuation bytes is measured
            // instead, up to three.
            int n = 1;
            while (n < 3 && IsCont(p[n])) ++n;
            return n;
        }
        default: return IsLeadByteMb(p, cp) ? 2 : 1;
    }
}

// Counts bytes, not characters, and leaves the terminator out.
uint32_t StrLenMb(const uint8_t* text, uint16_t cp) {
    if (text == nullptr) return 0;
    if (!IsMultiByteCodePage(cp)) return uint32_t(strlen(C(text)));
    const uint8_t* p = text;
    while (!IsZeroCharCp(p, cp)) p += CharLenMb(p, cp);
    return uint32_t(p - text);
}

uint32_t CharCountMb(const uint8_t* text, uint16_t cp) {
    if (text == nullptr) return 0;
    if (!IsMultiByteCodePage(cp)) return uint32_t(strlen(C(text)));
    uint32_t n = 0;
    for (const uint8_t* p = text; !IsZeroCharCp(p, cp); p += CharLenMb(p, cp)) ++n;
    return n;
}

uint32_t CharCountInBytesMb(const uint8_t* text, uint32_t count, uint16_t cp) {
    if (text == nullptr) return 0;
    if (!IsMultiByteCodePage(cp)) return std::min<uint32_t>(uint32_t(strlen(C(text))), count);
    uint32_t n = 0;
    // A character is counted when it starts within count bytes, even if it ends beyond them.
    for (const uint8_t* p = text; p < text + count && !IsZeroCharCp(p, cp); p += CharLenMb(p, cp)) ++n;
    return n;
}

bool ContainsMultiByteChar(const uint8_t* text, uint32_t count, uint16_t cp) {
    if (text == nullptr || !IsMultiByteCodePage(cp)) return false;
    uint32_t len = StrLenMb(text, cp);
    // A count of 0 stands for the whole text.
    if (count != 0 && count < len) len = count;
    for (uint32_t i = 0; i + 2 <= len;) {
        int n = CharLenMb(text + i, cp);
        if (n > 1) return true;
        i += uint32_t(n);
    }
    return false;
}

bool PStrContainsMultiByteChar(const uint8_t* text, uint32_t count, uint16_t cp) {
    if (text == nullptr || !IsMultiByteCodePage(cp)) return false;
    uint32_t len = text[0];
    if (count != 0 && count < len) len = count;
    // Work on a terminated copy so that no look-ahead passes the string.
    std::vector<uint8_t> copy(text + 1, text + 1 + len);
    // CharLenMb reads at most four bytes from its position, so four zeros cover it even at the
    // last byte.
    copy.resize(len + 4, 0);
    for (uint32_t i = 0; i + 2 <= len;) {
        int n = CharLenMb(copy.data() + i, cp);
        if (n > 1) return true;
        i += uint32_t(n);
    }
    return false;
}

const uint8_t* StrChrMb(const uint8_t* text, uint8_t byte, uint16_t cp) {
    if (text == nullptr) return nullptr;
    if (!IsMultiByteCodePage(cp)) return reinterpret_cast<const uint8_t*>(strchr(C(text), byte));
    // Searching for 0 finds nothing here, unlike strchr, which returns the terminator. Bytes from
    // 0x80 up are refused because they can belong to a longer character.
    if (byte == 0 || byte >= 0x80) return nullptr;
    // Stepping by characters keeps a second byte from matching, such as the 0x5C that can end a
    // Shift-JIS pair.
    for (const uint8_t* p = text; !IsZeroCharCp(p, cp); p += CharLenMb(p, cp))
        if (*p == byte && CharLenMb(p, cp) == 1) return p;
    return nullptr;
}

const uint8_t* StrRChrMb(const uint8_t* text, uint8_t byte, uint16_t cp) {
    if (text == nullptr) return nullptr;
    if (!IsMultiByteCodePage(cp)) return reinterpret_cast<const uint8_t*>(strrchr(C(text), byte));
    const uint8_t* last = nullptr;
    // A hit is one byte long, so hit + 1 is a character start again and the search can resume
    // there.
    for (const uint8_t* hit = StrChrMb(text, byte, cp); hit; hit = StrChrMb(hit + 1, byte, cp)) last = hit;
    return last;
}

const uint8_t* StrNChrMb(const uint8_t* text, uint32_t count, uint8_t byte, uint16_t cp) {
    if (text == nullptr || byte == 0 || byte >= 0x80) return nullptr;
    // In UTF-8 a byte below 0x80 is a whole character by itself, so a plain byte scan is enough.
    if (!IsMultiByteCodePage(cp) || cp == 65001) {
        for (uint32_t i = 0; i < count && text[i] != 0; ++i)
            if (text[i] == byte) return text + i;
        return nullptr;
    }
    for (const uint8_t* p = text; p < text + count && *p != 0; p += CharLenMb(p, cp))
        if (*p == byte) return p;
    return nullptr;
}

const uint8_t* StrNRChrMb(const uint8_t* text, uint32_t count, uint8_t byte, uint16_t cp) {
    if (text == nullptr || byte == 0 || byte >= 0x80) return nullptr;
    if (!IsMultiByteCodePage(cp) || cp == 65001) {
        for (uint32_t i = count; i > 0; --i)
            if (text[i - 1] == byte) return text + i - 1;
        return nullptr;
    }
    // Character starts cannot be told reliably going backwards, so the walk runs forwards and
    // keeps the latest hit.
    const uint8_t* last = nullptr;
    for (const uint8_t* p = text; p < text + count && *p != 0; p += CharLenMb(p, cp))
        if (*p == byte) last = p;
    return last;
}

const uint8_t* StrStrMb(const uint8_t* text, const uint8_t* pattern, uint16_t cp) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    if (!IsMultiByteCodePage(cp)) return reinterpret_cast<const uint8_t*>(strstr(C(text), C(pattern)));
    uint32_t lt = StrLenMb(text, cp), lp = StrLenMb(pattern, cp);
    if (lp == 0) return text;
    // Also keeps the unsigned lt - lp below from wrapping.
    if (lp > lt) return nullptr;
    for (uint32_t i = 0; i <= lt - lp; i += uint32_t(CharLenMb(text + i, cp)))
        if (memcmp(text + i, pattern, lp) == 0) return text + i;
    return nullptr;
}

// Returns where reading stopped in the source, either the terminator or the first character that
// did not fit, so that a caller can carry on from there.
const uint8_t* CopyCharsMb(uint8_t* dst, const uint8_t* src, uint32_t maximum, uint16_t cp) {
    if (dst == nullptr || src == nullptr) return src;
    if (!IsMultiByteCodePage(cp)) {
        // strnlen looks at no more than maximum bytes, so a longer source needs no terminator. The
        // destination needs n + 1 bytes.
        uint32_t n = uint32_t(strnlen(C(src), maximum));
        memmove(dst, src, n);
        dst[n] = 0;
        return src + n;
    }
    int unit = UnitLength(cp);
    // Reserves a whole terminator within maximum + 1 bytes: with two-byte units and maximum 9 the
    // limit is 8, and 8 + 2 fills the 10 bytes. The signed type lets maximum 0 give -1, so that
    // nothing is copied.
    int64_t limit = int64_t(maximum) + 1 - unit;
    int64_t copied = 0;
    const uint8_t* p = src;
    while (copied < limit) {
        if (IsZeroCharCp(p, cp)) break;
        const uint8_t* next = p + CharLenMb(p, cp);
        int64_t n = next - p;
        // In UTF-8, C3 right before the terminator measures 1 but declares 2. It is left out, yet
        // the returned pointer moves past it to the terminator.
        if (IsZeroCharCp(next, cp) && n < DeclaredCharLenMb(p, cp)) {
            p = next;  // a character cut off by the terminator is dropped
            break;
        }
        if (copied + n > limit) break;
        memmove(dst + copied, p, size_t(n));
        copied += n;
        p = next;
    }
    WriteTerminatorCp(dst + (copied > 0 ? copied : 0), cp);
    return p;
}

// maximum bounds the joined text, not the added part. If dst already reaches it, room is 0 and
// nothing is added.
const uint8_t* AppendCharsMb(uint8_t* dst, const uint8_t* src, uint32_t maximum, uint16_t cp) {
    if (dst == nullptr) return src;
    uint32_t have = StrLenMb(dst, cp);
    uint32_t room = maximum > have ? maximum - have : 0;
    return CopyCharsMb(dst + have, src, room, cp);
}

// bufferSize includes the terminator, n does not. With bufferSize 0 nothing is written, not even a
// terminator.
const uint8_t* CopyCharsNMb(uint8_t* dst, const uint8_t* src, uint32_t n, uint32_t bufferSize, uint16_t cp) {
    if (bufferSize == 0) return src;
    return CopyCharsMb(dst, src, std::min(bufferSize - 1, n), cp);
}

const uint8_t* AppendCharsNMb(uint8_t* dst, const uint8_t* src, uint32_t n, uint32_t bufferSize, uint16_t cp) {
    if (dst == nullptr || bufferSize == 0) return src;
    uint32_t have = StrLenMb(dst, cp);
    // Added in 64 bits so that a large n cannot wrap. With bufferSize 10, 6 bytes present and n 2,
    // this is min(9, 8) = 8, which leaves room for 2.
    uint64_t maximum = std::min<uint64_t>(uint64_t(bufferSize) - 1, uint64_t(have) + n);
    return AppendCharsMb(dst, src, uint32_t(maximum), cp);
}

uint8_t* StrTruncateMb(uint8_t* text, uint32_t count, uint16_t cp) {
    if (text == nullptr) return nullptr;
    if (!IsMultiByteCodePage(cp)) {
        uint32_t len = uint32_t(strlen(C(text)));
        if (count < len) text[count] = 0;
        return text + std::min(count, len);
    }
    uint8_t* p = text;
    while (*p != 0) {
        int n = CharLenMb(p, cp);
        // A character that would cross count is cut as a whole: the UTF-8 bytes 61 C3 A9 with
        // count 2 become 61, and the return value is text + 1, the new end.
        if (p + n > text + count) break;
        p += n;
    }
    *p = 0;
    return p;
}

namespace {
// Whole characters of a length-prefixed string's bytes within `limit`.
uint32_t WholeCharsWithin(const uint8_t* bytes, uint32_t length, uint32_t limit, uint16_t cp) {
    // Characters are measured on all the bytes, not just those within limit, so one that straddles
    // the limit is recognised and left out: 61 C3 A9 with limit 2 gives 1.
    std::vector<uint8_t> copy(bytes, bytes + length);
    copy.resize(length + 4, 0);
    uint32_t taken = 0;
    while (taken < length) {
        uint32_t n = uint32_t(CharLenMb(copy.data() + taken, cp));
        if (taken + n > length || taken + n > limit) break;
        taken += n;
    }
    return taken;
}
}  // namespace

// Changes the length byte alone; the bytes beyond the new end stay as they were.
void PStrTruncateMb(uint8_t* text, uint32_t count, uint16_t cp) {
    if (text == nullptr) return;
    uint32_t len = text[0];
    uint32_t limit = std::min(count, len);
    text[0] = uint8_t(IsMultiByteCodePage(cp) ? WholeCharsWithin(text + 1, len, limit, cp) : limit);
}

void PStrCopyMb(uint8_t* dst, const uint8_t* src, uint32_t maximum, uint16_t cp) {
    if (dst == nullptr || src == nullptr) return;
    uint32_t len = src[0];
    uint32_t limit = std::min<uint32_t>(std::min(maximum, len), 255);
    uint32_t n = IsMultiByteCodePage(cp) ? WholeCharsWithin(src + 1, len, limit, cp) : limit;
    memmove(dst + 1, src + 1, n);
    dst[0] = uint8_t(n);
}

void PStrAppendMb(uint8_t* dst, const uint8_t* src, uint32_t maximum, uint16_t cp) {
    if (dst == nullptr || src == nullptr) return;
    maximum = std::min<uint32_t>(maximum, 255);
    // Cutting dst first ensures have <= maximum; without it maximum - have could wrap.
    PStrTruncateMb(dst, maximum, cp);
    uint32_t have = dst[0];
    uint32_t len = src[0];
    uint32_t room = std::min(maximum - have, len);
    uint32_t n = IsMultiByteCodePage(cp) ? WholeCharsWithin(src + 1, len, room, cp) : room;
    memmove(dst + 1 + have, src + 1, n);
    dst[0] = uint8_t(have + n);
}

// Returns the number of source bytes consumed, which for multi-byte pages can exceed the number
// copied.
uint8_t PToCStrMb(uint8_t* dst, const uint8_t* src, uint32_t maximum, uint16_t cp) {
    if (dst == nullptr || src == nullptr) return 0;
    uint32_t len = src[0];
    if (!IsMultiByteCodePage(cp)) {
        uint32_t n = std::min(len, maximum);
        memmove(dst, src + 1, n);
        dst[n] = 0;
        return uint8_t(n);
    }
    std::vector<uint8_t> copy(src + 1, src + 1 + len);
    copy.resize(len + 4, 0);
    int64_t limit = int64_t(maximum) + 1 - UnitLength(cp);
    uint32_t copied = 0, counted = 0;
    while (counted < len && int64_t(counted) < limit) {
        uint32_t n = uint32_t(CharLenMb(copy.data() + counted, cp));
        // For the UTF-8 string 61 62 C3 and a large enough maximum, C3 measures 1 against the zero
        // padding but declares 2. Two bytes are copied and 3 is returned.
        bool cutOff = counted + n >= len && int(n) < DeclaredCharLenMb(copy.data() + counted, cp);
        if (counted + n > len || cutOff) {
            counted = len;  // cut off by the end of the string: counted, not copied
            break;
        }
        if (int64_t(counted + n) > limit) break;
        memmove(dst + copied, copy.data() + counted, n);
        copied += n;
        counted += n;
    }
    WriteTerminatorCp(dst + copied, cp);
    return uint8_t(counted);
}

// Binary search in the half-open range [lo, hi), where count is in two-byte entries. An empty or
// null list gives false.
bool FindCode16(uint16_t code, const uint8_t* list, uint32_t count) {
    if (list == nullptr) return false;
    // Codes are stored big-endian in ascending order.
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        uint16_t v = uint16_t(list[2 * mid] << 8 | list[2 * mid + 1]);
        if (v == code) return true;
        if (v < code) lo = mid + 1;
        else hi = mid;
    }
    return false;
}

bool IsInCharList(const uint8_t* p, uint16_t cp, int which) {
    if (p == nullptr) return false;
    uint16_t family;
    switch (cp) {
        case 932: case 10001: family = 932; break;
        case 936: case 10025: case 20014: family = 936; break;
        case 949: case 10003: family = 949; break;
        case 950: case 10002: family = 950; break;
        default: return false;
    }
    // A pair is looked up as first byte times 256 plus second (81 41 as 0x8141), a single byte by
    // its own value.
    uint16_t code = CharLenMb(p, cp) == 2 ? uint16_t(p[0] << 8 | p[1]) : p[0];
    std::vector<uint8_t> res;
    if (!HookedResource(MakeFourCC('Q', 'N', 'l', 'b'), int16_t(family), &res)) return false;
    size_t at = 0;
    for (int list = 0; list < 2; ++list) {
        // The resource holds two lists in turn, each a big-endian 16-bit count followed by that
        // many two-byte codes. With 3 codes in the first list, the second count sits at offset 8.
        // Sizes are checked before the bytes are read, and a short resource gives false.
        if (at + 2 > res.size()) return false;
        uint32_t n = uint32_t(res[at] << 8 | res[at + 1]);
        at += 2;
        if (at + 2 * size_t(n) > res.size()) return false;
        if (list == which) return FindCode16(code, res.data() + at, n);
        at += 2 * size_t(n);
    }
    return false;
}

bool IsInFirstCharList(const uint8_t* p, uint16_t cp) { return IsInCharList(p, cp, 0); }
bool IsInSecondCharList(const uint8_t* p, uint16_t cp) { return IsInCharList(p, cp, 1); }
