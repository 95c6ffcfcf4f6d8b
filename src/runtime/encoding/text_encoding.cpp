// Character lengths and C-string operations for text in any code page.
#include "runtime/encoding/text_encoding.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/encoding/unicode_converters.h"

namespace {
// Stands in wherever a caller passes code page 20000. SetDefaultTextCodePage keeps 20000 itself
// out of this variable, so one lookup in Resolve is enough.
uint16_t gDefaultTextCodePage = 1252;
// Resume point for StrTokCp callers that pass no position of their own. They all share it, so two
// such scans cannot be interleaved.
uint8_t* gTokenPosition = nullptr;

// Chooses the path in the string functions below: pages in this set are walked character by
// character, the others go to the C library's byte functions. 20000 is not listed, so callers
// resolve it first; otherwise a multi-byte default would take the byte path.
bool InLayerMultiByteSet(uint16_t cp) {
    switch (cp) {
        case 932: case 936: case 949: case 950: case 1200: case 1201: case 1361: case 10001: case 10002:
        case 10003: case 10025: case 12000: case 12001: case 20001: case 20002: case 20003: case 20004:
        case 20014: case 65001:
            return true;
        default:
            return false;
    }
}

uint16_t Resolve(uint16_t cp) { return cp == 20000 ? gDefaultTextCodePage : cp; }

const char* C(const uint8_t* p) { return reinterpret_cast<const char*>(p); }
char* C(uint8_t* p) { return reinterpret_cast<char*>(p); }

// Tries the pattern at each byte in turn. FindTextCp has already turned away an empty pattern,
// which would match at the first byte here because n would be 0.
const uint8_t* FindTextNoCaseBytes(const uint8_t* text, const uint8_t* pattern) {
    size_t n = strlen(C(pattern));
    for (const uint8_t* p = text; *p; ++p)
        if (strncasecmp(C(p), C(pattern), n) == 0) return p;
    return nullptr;
}
}  // namespace

// Width in bytes of one code unit, and so also of the string terminator: 2 for 1200 and 1201, 4
// for 12000 and 12001, otherwise 1.
int UnitSizeCp(uint16_t cp) {
    if (cp == 1200 || cp == 1201) return 2;
    if (cp == 12000 || cp == 12001) return 4;
    return 1;
}

void WriteTerminatorCp(uint8_t* position, uint16_t cp) {
    if (position) memset(position, 0, size_t(UnitSizeCp(cp)));
}

// Writes the resolved page back through the pointer, so a caller that passed 20000 goes on with
// the actual default page.
bool IsMultiByteCp(uint16_t* cp) {
    *cp = Resolve(*cp);
    return InLayerMultiByteSet(*cp);
}

// Passing 20000 changes nothing and just returns the current default; storing it would make
// Resolve return 20000 again.
uint16_t SetDefaultTextCodePage(uint16_t cp) {
    uint16_t previous = gDefaultTextCodePage;
    if (cp != 20000) gDefaultTextCodePage = cp;
    return previous;
}

uint16_t GetDefaultTextCodePage() { return gDefaultTextCodePage; }

// Tells only whether b can open a two-byte character. For 932 the gap from 0xA0 to 0xDF is
// deliberate in effect: those bytes stand alone as single-byte characters.
bool IsLeadByteCp(uint8_t b, uint16_t cp) {
    switch (cp) {
        case 932: case 10001: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
        case 936: case 949: case 10003: case 10025: case 20001: return b == 0x8E || (b >= 0xA1 && b <= 0xFE);
        case 950: case 10002: return b >= 0xA1 && b <= 0xFE;
        case 20014: return b >= 0x81 && b <= 0xFE;
        default: return false;
    }
}

// Takes the length from the lead byte's high bits, then checks the trailing bytes. Returns 0 for a
// stray trailing byte or a sequence cut short: E2 82 AC gives 3, but 0 when only 2 bytes are
// available.
int Utf8SequenceLength(const uint8_t* p, int64_t available) {
    if (p == nullptr || available <= 0) return 0;
    uint8_t b = p[0];
    if (b < 0x80) return 1;
    int len;
    if ((b & 0xE0) == 0xC0) len = 2;
    else if ((b & 0xF0) == 0xE0) len = 3;
    else if ((b & 0xF8) == 0xF0) len = 4;
    else if ((b & 0xFC) == 0xF8) len = 5;
    else if ((b & 0xFE) == 0xFC) len = 6;
    else return 0;
    if (available < len) return 0;
    // A zero byte fails this test, so in a terminated string the scan stops at the terminator even
    // when available is larger than what is left.
    for (int i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return len;
}

// 7 exceeds the longest form of 6 bytes, so the length check cannot reject a sequence; the
// trailing-byte test alone bounds the read.
int Utf8SequenceLength7(const uint8_t* p) { return Utf8SequenceLength(p, 7); }

// Returns 0 for a character that is incomplete or malformed, which callers treat as a stop or as
// one raw byte. In 1200 and 1201 the count is per code unit, so a surrogate pair counts as two
// characters.
int CharLenCp(const uint8_t* p, uint16_t cp, int64_t available) {
    if (p == nullptr || available <= 0) return 0;
    switch (cp) {
        case 932: case 936: case 949: case 950: case 10001: case 10002: case 10003: case 10025: case 20001:
        case 20014:
            if (!IsLeadByteCp(p[0], cp)) return 1;
            // A second byte below 0x20 is refused, so a lead byte just before the terminator does
            // not swallow it: in 932, 82 A0 gives 2 and 82 00 gives 0.
            return (available >= 2 && p[1] >= 0x20) ? 2 : 0;
        case 1200: case 1201: return available >= 2 ? 2 : 0;
        case 12000: case 12001: return available >= 4 ? 4 : 0;
        case 65001: return Utf8SequenceLength(p, available);
        default: return 1;
    }
}

// Turns the 0 of CharLenCp into 1, so loops that step by this span always move forward, even over
// malformed bytes.
int CharSpanCp(const uint8_t* p, uint16_t cp) {
    int n = CharLenCp(p, cp, 7);
    return n == 0 ? 1 : n;
}

// The whole character must be zero, not just one byte: in 1200 the letter A is 41 00 and does not
// end the string, while 00 00 does. A null pointer counts as the end.
bool IsZeroCharCp(const uint8_t* p, uint16_t cp) {
    if (p == nullptr) return true;
    int span = CharSpanCp(p, cp);
    for (int i = 0; i < span; ++i)
        if (p[i] != 0) return false;
    return true;
}

// On entry length holds the span of the character at text, on return the span of the one at the
// result. Starting with 0 therefore yields the first character without skipping it.
const uint8_t* NextCharCp(const uint8_t* text, int* length, uint16_t cp) {
    const uint8_t* p = text + *length;
    *length = CharSpanCp(p, cp);
    return p;
}

// Returns how many trailing bytes the last character still needs, or -1 for malformed text.
// Feeding the result back as expected continues across chunks: E2 82 returns 1, then AC with
// expected 1 returns 0. A length of 0 means up to the terminator.
int Utf8MissingBytes(const uint8_t* text, int64_t length, int expected) {
    if (text == nullptr || expected < 0) return -1;
    if (length == 0) length = int64_t(strlen(C(text)));
    for (int64_t i = 0; i < length; ++i) {
        uint8_t b = text[i];
        if (expected > 0) {
            if ((b & 0xC0) != 0x80) return -1;
            --expected;
        } else if ((b & 0xE0) == 0xC0) {
            expected = 1;
        } else if ((b & 0xF0) == 0xE0) {
            expected = 2;
        } else if ((b & 0xF8) == 0xF0) {
            expected = 3;
        } else if (b & 0x80) {
            // Reached by a trailing byte without a lead, and also by the 5- and 6-byte lead bytes
            // that Utf8SequenceLength accepts.
            return -1;
        }
    }
    return expected;
}

// The result is in bytes, not characters, and excludes the terminator: 41 00 42 00 00 00 in 1200
// gives 4.
int64_t StrLenCp(const uint8_t* text, uint16_t cp) {
    if (text == nullptr) return 0;
    cp = Resolve(cp);
    if (UnitSizeCp(cp) == 1 && cp != 65001 && !InLayerMultiByteSet(cp)) return int64_t(strlen(C(text)));
    int64_t total = 0;
    int span = 0;
    const uint8_t* p = text;
    for (;;) {
        p = NextCharCp(p, &span, cp);
        if (span == 0 || span > 6 || IsZeroCharCp(p, cp)) break;
        total += span;
    }
    return total;
}

// dst must already be terminated, since its end is found by scanning, and must have room for the
// added text; its capacity is not known here. A maximum of 0 appends the whole source.
void StrNCatCp(uint8_t* dst, const uint8_t* src, int64_t maximum, uint16_t cp) {
    if (dst == nullptr || src == nullptr) return;
    cp = Resolve(cp);
    int unit = UnitSizeCp(cp);
    int64_t srcLen = StrLenCp(src, cp);
    if (maximum == 0) maximum = srcLen + unit;
    if (!InLayerMultiByteSet(cp)) {
        strncat(C(dst), C(src), size_t(maximum));
        return;
    }
    // On this path maximum includes the terminator. In 1200 with 6 source bytes and maximum 6, the
    // budget is min(6, 8) - 2 = 4, so two characters are copied.
    int64_t budget = (maximum < srcLen + unit ? maximum : srcLen + unit) - unit;
    uint8_t* out = dst + StrLenCp(dst, cp);
    int64_t used = 0;
    while (used < srcLen) {
        int n = CharLenCp(src + used, cp, srcLen - used);
        // Stops before a character that would be split by the budget, and at the first malformed
        // sequence, leaving out whatever follows.
        if (n == 0 || used + n > budget) break;
        memcpy(out, src + used, size_t(n));
        out += n;
        used += n;
    }
    WriteTerminatorCp(out, cp);
}

void StrCatCp(uint8_t* dst, const uint8_t* src, uint16_t cp) { StrNCatCp(dst, src, 0, cp); }

// Empties dst and then appends, so a null src leaves an empty string. src must not be dst, because
// its text would be cut off before it is read.
void StrCpyCp(uint8_t* dst, const uint8_t* src, uint16_t cp) {
    if (dst == nullptr) return;
    WriteTerminatorCp(dst, Resolve(cp));
    StrNCatCp(dst, src, 0, cp);
}

void StrNCpyCp(uint8_t* dst, const uint8_t* src, int64_t maximum, uint16_t cp) {
    if (dst == nullptr) return;
    WriteTerminatorCp(dst, Resolve(cp));
    StrNCatCp(dst, src, maximum, cp);
}

// Copies whole characters without adding a terminator. Both counts are overwritten with the bytes
// copied: the UTF-8 bytes 61 E2 82 AC with a budget of 3 copy 1 byte, as the next character needs
// 3 and 2 are left. A source length of -1 means up to the terminator.
int64_t CopyWholeCharsCp(uint8_t* dst, int64_t* dstBudget, const uint8_t* src, int64_t* srcLength,
                         uint16_t cp) {
    if (dst == nullptr || src == nullptr || dstBudget == nullptr || srcLength == nullptr) return 0;
    if (*srcLength == -1) *srcLength = StrLenCp(src, cp);
    int64_t copied = 0;
    int64_t dstLeft = *dstBudget, srcLeft = *srcLength;
    while (dstLeft > 0 && srcLeft > 0) {
        int n = CharLenCp(src + copied, cp, srcLeft);
        if (n == 0 || n > dstLeft || n > srcLeft) break;
        memmove(dst + copied, src + copied, size_t(n));
        copied += n;
        dstLeft -= n;
        srcLeft -= n;
    }
    *dstBudget = copied;
    *srcLength = copied;
    return copied;
}

int PStrCopyCp(uint8_t* dst, const uint8_t* src, int maximum, uint16_t cp) {
    if (dst == nullptr || src == nullptr) return 0;
    // The length is stored in one byte, so 255 is the most text a length-prefixed string can hold.
    // dst needs one byte more than the text.
    if (maximum >= 256) maximum = 255;
    int srcLen = src[0];
    int taken = 0;
    while (taken < srcLen) {
        int n = CharLenCp(src + 1 + taken, cp, srcLen - taken);
        if (n == 0 || taken + n > maximum) break;
        taken += n;
    }
    // Measuring is finished before anything is written, and memmove allows overlap, so src and dst
    // may be the same string.
    memmove(dst + 1, src + 1, size_t(taken));
    dst[0] = uint8_t(taken);
    return taken;
}

// Only the length byte changes; the cut-off bytes stay in place. In 932, the five bytes 41 82 A0
// 82 A2 with maximum 4 shrink to 3, as the last character would reach 5.
int PStrTruncateCp(uint8_t* text, int maximum, uint16_t cp) {
    if (text == nullptr) return 0;
    if (maximum >= 256) maximum = 255;
    int len = text[0];
    int taken = 0;
    while (taken < len) {
        int n = CharLenCp(text + 1 + taken, cp, len - taken);
        if (n == 0 || taken + n > maximum) break;
        taken += n;
    }
    text[0] = uint8_t(taken);
    return taken;
}

// Matching whole characters keeps a trailing byte from being mistaken for a character: in 932,
// searching 83 5C for 5C finds nothing, because both bytes form one character of span 2.
const uint8_t* FindCharCp(const uint8_t* text, const uint8_t* ch, uint16_t cp, bool first) {
    if (text == nullptr || ch == nullptr) return nullptr;
    cp = Resolve(cp);
    if (!InLayerMultiByteSet(cp))
        return reinterpret_cast<const uint8_t*>(first ? strchr(C(text), ch[0]) : strrchr(C(text), ch[0]));
    int want = CharSpanCp(ch, cp);
    const uint8_t* found = nullptr;
    int span = 0;
    const uint8_t* p = text;
    for (;;) {
        p = NextCharCp(p, &span, cp);
        if (IsZeroCharCp(p, cp)) break;
        if (span == want && memcmp(p, ch, size_t(span)) == 0) {
            found = p;
            if (first) break;
        }
    }
    return found;
}

const uint8_t* StrChrCp(const uint8_t* t, const uint8_t* c, uint16_t cp) { return FindCharCp(t, c, cp, true); }
const uint8_t* StrRChrCp(const uint8_t* t, const uint8_t* c, uint16_t cp) { return FindCharCp(t, c, cp, false); }

// Treat the result as equal or not equal, not as an order: length mismatches and the multi-byte
// path return a plain 1 whichever string is greater. count is in bytes, and 0 compares the whole
// strings.
int CompareCp(const uint8_t* a, const uint8_t* b, int64_t count, uint16_t cp, bool ignoreCase) {
    if (a == nullptr && b == nullptr) return 0;
    if (a == nullptr || b == nullptr) return 1;
    cp = Resolve(cp);
    int64_t la = StrLenCp(a, cp), lb = StrLenCp(b, cp);
    if (count == 0) {
        if (la != lb) return 1;
        count = la;
    }
    // A string shorter than count is unequal even if both are identical, unlike strncmp. This also
    // keeps the loop below within both strings.
    if (la < count || lb < count) return 1;
    if (!InLayerMultiByteSet(cp))
        return ignoreCase ? strncasecmp(C(a), C(b), size_t(count)) : strncmp(C(a), C(b), size_t(count));
    int64_t pos = 0;
    while (pos < count) {
        int na = CharLenCp(a + pos, cp, la - pos), nb = CharLenCp(b + pos, cp, lb - pos);
        if (na == 0) na = 1;
        if (nb == 0) nb = 1;
        if (na != nb) return 1;
        if (na == 1) {
            uint8_t x = a[pos], y = b[pos];
            if (x != y) {
                // Case is ignored only for one-byte ASCII letters; longer characters, including
                // those of 1200 and 12000, must match byte for byte.
                if (!ignoreCase || x >= 0x80 || y >= 0x80 || !isalpha(x) || tolower(x) != tolower(y)) return 1;
            }
        } else if (memcmp(a + pos, b + pos, size_t(na)) != 0) {
            return 1;
        }
        pos += na;
    }
    return 0;
}

int StrNCmpCp(const uint8_t* a, const uint8_t* b, int64_t n, uint16_t cp) { return CompareCp(a, b, n, cp, false); }
int StrNICmpCp(const uint8_t* a, const uint8_t* b, int64_t n, uint16_t cp) { return CompareCp(a, b, n, cp, true); }
int StrCmpCp(const uint8_t* a, const uint8_t* b, uint16_t cp) { return CompareCp(a, b, 0, cp, false); }
int StrICmpCp(const uint8_t* a, const uint8_t* b, uint16_t cp) { return CompareCp(a, b, 0, cp, true); }

const uint8_t* FindTextCp(const uint8_t* text, const uint8_t* pattern, uint16_t cp, bool ignoreCase) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    cp = Resolve(cp);
    int64_t lt = StrLenCp(text, cp), lp = StrLenCp(pattern, cp);
    // An empty pattern finds nothing here, whereas strstr alone would return the start of the
    // text.
    if (lt == 0 || lp == 0 || lp > lt) return nullptr;
    if (!InLayerMultiByteSet(cp))
        return ignoreCase ? FindTextNoCaseBytes(text, pattern)
                          : reinterpret_cast<const uint8_t*>(strstr(C(text), C(pattern)));
    // Compare the pattern only at character starts, over a bounded copy of the candidate.
    std::vector<uint8_t> window(size_t(lp) + 4, 0);
    int64_t pos = 0;
    while (pos <= lt - lp) {
        memcpy(window.data(), text + pos, size_t(lp));
        memset(window.data() + lp, 0, 4);
        if (CompareCp(window.data(), pattern, lp, cp, ignoreCase) == 0) return text + pos;
        // Stepping by characters keeps a match from starting on a trailing byte; a malformed byte
        // is stepped over singly.
        int n = CharLenCp(text + pos, cp, lt - pos);
        pos += n == 0 ? 1 : n;
    }
    return nullptr;
}

const uint8_t* StrStrCp(const uint8_t* t, const uint8_t* p, uint16_t cp) { return FindTextCp(t, p, cp, false); }
const uint8_t* StrIStrCp(const uint8_t* t, const uint8_t* p, uint16_t cp) { return FindTextCp(t, p, cp, true); }

// Searches the text once for each character of the set and keeps the lowest address, which is the
// earliest hit.
const uint8_t* StrPBrkCp(const uint8_t* text, const uint8_t* set, uint16_t cp) {
    if (text == nullptr || set == nullptr) return nullptr;
    cp = Resolve(cp);
    if (!InLayerMultiByteSet(cp)) return reinterpret_cast<const uint8_t*>(strpbrk(C(text), C(set)));
    const uint8_t* best = nullptr;
    int span = 0;
    const uint8_t* p = set;
    for (;;) {
        p = NextCharCp(p, &span, cp);
        if (span == 0 || span > 6 || IsZeroCharCp(p, cp)) break;
        std::vector<uint8_t> one(p, p + span);
        // The four zero bytes keep the look-ahead of CharSpanCp inside this copy when the set
        // holds a lone lead byte.
        one.resize(size_t(span) + 4, 0);
        const uint8_t* hit = FindCharCp(text, one.data(), cp, true);
        if (hit && (best == nullptr || hit < best)) best = hit;
    }
    return best;
}

// Writes zeros into text, so it must be writable. Pass the string first, then null with the same
// position to continue; the end is reported as null, and repeated calls stay there.
uint8_t* StrTokCp(uint8_t* text, const uint8_t* delimiters, uint16_t cp, uint8_t** position) {
    uint8_t** pos = position ? position : &gTokenPosition;
    if (text == nullptr) text = *pos;
    if (text == nullptr || delimiters == nullptr) return nullptr;
    cp = Resolve(cp);
    if (!InLayerMultiByteSet(cp)) {
        char* save = C(text);
        // The resume point was already loaded into text, so every call looks to strtok_r like the
        // first one on a new string.
        char* tok = strtok_r(C(text), C(delimiters), &save);
        *pos = reinterpret_cast<uint8_t*>(save);
        return reinterpret_cast<uint8_t*>(tok);
    }
    int unit = UnitSizeCp(cp);
    uint8_t* p = text;
    // Skip delimiters at the current position.
    for (;;) {
        if (IsZeroCharCp(p, cp)) {
            *pos = p;
            return nullptr;
        }
        const uint8_t* d = StrPBrkCp(p, delimiters, cp);
        // The search starts at p, so the hit equals p only when the current character is itself a
        // delimiter.
        if (d != p) break;
        int n = CharSpanCp(p, cp);
        memset(p, 0, size_t(n));
        p += n;
    }
    uint8_t* token = p;
    uint8_t* d = const_cast<uint8_t*>(StrPBrkCp(token, delimiters, cp));
    if (d == nullptr) {
        // The last token: returned as the C library does, the position left at its end.
        *pos = token + StrLenCp(token, cp);
        (void)unit;
        return token;
    }
    int n = CharSpanCp(d, cp);
    // Clearing the whole delimiter gives a terminator of the right width. In 1200, for a,b the
    // bytes 2C 00 become 00 00 and the next scan starts at b.
    memset(d, 0, size_t(n));
    *pos = d + n;
    return token;
}

// Compares code points rather than raw bytes. Returns 0 when equal, 1 when a is greater, 2 when b
// is greater, and -1 when either is null or yields no output.
int CompareFirstCharsCp(const uint8_t* a, const uint8_t* b, uint16_t cp) {
    if (a == nullptr && b == nullptr) return -1;
    uint8_t ba[4] = {}, bb[4] = {};
    int64_t la = a ? CharSpanCp(a, cp) : 0, lb = b ? CharSpanCp(b, cp) : 0;
    int64_t wa = a ? ConvertToUnicode(a, &la, cp, ba, 4, 12001, 0, kConvInputComplete, 5) : 0;
    int64_t wb = b ? ConvertToUnicode(b, &lb, cp, bb, 4, 12001, 0, kConvInputComplete, 5) : 0;
    if (wa == 0 || wb == 0 || wa != wb) return -1;
    // 12001 puts the high byte first, so the value is built by shifts whatever the host byte
    // order: 00 00 20 AC becomes 0x20AC.
    uint32_t ca = uint32_t(ba[0]) << 24 | uint32_t(ba[1]) << 16 | uint32_t(ba[2]) << 8 | ba[3];
    uint32_t cb = uint32_t(bb[0]) << 24 | uint32_t(bb[1]) << 16 | uint32_t(bb[2]) << 8 | bb[3];
    return ca == cb ? 0 : ca > cb ? 1 : 2;
}

// One of the two pages must be Unicode, otherwise the text is left alone and 0 is returned. A
// scratch buffer is used because output can outgrow input, as when one byte in 1252 becomes two in
// 1200, and would overwrite source bytes still to be read.
int64_t ConvertStringInPlaceCp(uint8_t* text, uint16_t sourceCp, uint16_t targetCp, int64_t bufferSize) {
    if (text == nullptr || bufferSize <= 0) return 0;
    bool srcU = IsUnicodeCodePage(sourceCp), dstU = IsUnicodeCodePage(targetCp);
    if (!srcU && !dstU) return 0;
    std::vector<uint8_t> buffer(size_t(bufferSize > 4096 ? bufferSize : 4096));
    int64_t len = -1;
    int64_t written;
    uint16_t s = sourceCp, t = targetCp;
    if (srcU && dstU)
        written = ConvertUnicodeToUnicode(text, &len, &s, buffer.data(), bufferSize, t, 0, 0, 4);
    else if (srcU)
        written = ConvertFromUnicode(text, &len, &s, buffer.data(), bufferSize, &t, 1, 0, 4);
    else
        written = ConvertToUnicode(text, &len, s, buffer.data(), bufferSize, t, 0, 0, 4);
    // Keeps the copy back within the caller's buffer; the scratch buffer is at least as large.
    if (written > bufferSize) written = bufferSize;
    memcpy(text, buffer.data(), size_t(written));
    return written;
}
