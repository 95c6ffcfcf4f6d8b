// Byte-level conversions between the ISO-2022, EUC and Shift-JIS forms of Japanese, Chinese and
// Korean text, with line-end conversion.
#include "runtime/encoding/east_asian_converter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/encoding/codepage_registry.h"

namespace {
// Selects the routine that the member function Step runs. Convert uses it to chain two routines
// when EUC-JP and Shift-JIS have to meet through ISO-2022-JP. A value without a case there
// converts nothing and gives 0.
enum Step { kNone, kIsoToEuc, kEucToIso, kSjisToIso, kIsoToSjis, kSjisToSjis, kIdentity };

// The three code page groups below do not overlap, so the pair tests in Convert can match only one
// route.
bool IsSjis(uint16_t cp) { return cp == 932 || cp == 10001; }
bool IsIso(uint16_t cp) { return cp == 20002 || cp == 20003 || cp == 20004; }
bool IsEucLike(uint16_t cp) { return cp == 20001 || cp == 10003 || cp == 949 || cp == 936 || cp == 10025; }

// Stops at 0xEF because the JIS formula in SjisToIso2022 would leave the 7-bit range beyond it:
// 0xEF gives 2 * (0xEF - 0xB0) = 0x7E, while 0xF0 would give 0x80.
bool SjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
// Accepts leads up to 0xFC, which is possible where pairs are copied unchanged and need no JIS
// equivalent.
bool SjisLeadWide(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The gap at 0x7F is why the trail arithmetic in SjisToIso2022 subtracts one more from 0x80
// upwards.
bool SjisTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Output helper: the caller checked the room.
struct Out {
    uint8_t* p;
    uint32_t n = 0;
    // Has no bounds check: the loops below reserve room for the longest single pass before they
    // start it.
    void Put(uint8_t b) { p[n++] = b; }
    void Put3(uint8_t a, uint8_t b, uint8_t c) {
        Put(a);
        Put(b);
        Put(c);
    }
};

// Writes a line end; returns the source bytes it used.
uint32_t LineEnd(const uint8_t* src, uint32_t i, uint32_t len, Out& out, int mode) {
    // CR LF counts as one line end, so it becomes one line end in the target. A CR that is the
    // last source byte counts alone.
    uint32_t used = (src[i] == '\r' && i + 1 < len && src[i + 1] == '\n') ? 2 : 1;
    if (mode == kLineEndCR) out.Put('\r');
    else if (mode == kLineEndLF) out.Put('\n');
    else if (mode == kLineEndCRLF) {
        out.Put('\r');
        out.Put('\n');
    }
    return used;
}

// With kLineEndNone this is false for CR and LF too, and they then go through the ordinary byte
// handling of the calling loop.
bool IsLineEnd(uint8_t b, int mode) { return mode != kLineEndNone && (b == '\r' || b == '\n'); }
}  // namespace

// Returns 0 on success and -1 when either code page is not multi-byte; on failure the previous
// pair stays in place.
int CEastAsianConverter::Init(uint16_t source, uint16_t target) {
    if (!IsMultiByteCodePage(source) || !IsMultiByteCodePage(target)) return -1;
    sourceCodePage = source;
    targetCodePage = target;
    return 0;
}

// Runs one routine under a temporary code page pair. The routines check the member code pages and
// return 0 on a mismatch, so the pair must be set before the call and restored after it.
uint32_t CEastAsianConverter::Step(int step, uint16_t source, uint16_t target, const uint8_t* src, uint32_t srcLen,
                                   uint8_t* dst, uint32_t* dstLen, int mode) {
    uint16_t s = sourceCodePage, t = targetCodePage;
    sourceCodePage = source;
    targetCodePage = target;
    uint32_t r = 0;
    switch (step) {
        case kIsoToEuc: r = Iso2022ToEuc(src, srcLen, dst, dstLen, mode); break;
        case kEucToIso: r = EucToIso2022(src, srcLen, dst, dstLen, mode); break;
        case kSjisToIso: r = SjisToIso2022(src, srcLen, dst, dstLen, mode); break;
        case kIsoToSjis: r = Iso2022ToSjis(src, srcLen, dst, dstLen, mode); break;
        case kSjisToSjis: r = SjisToSjis(src, srcLen, dst, dstLen, mode); break;
        default: break;
    }
    sourceCodePage = s;
    targetCodePage = t;
    return r;
}

// Returns the number of source bytes used. *dstLen holds the capacity on entry and the number of
// bytes written after a conversion.
uint32_t CEastAsianConverter::Convert(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen, int mode) {
    if (src == nullptr || dst == nullptr || dstLen == nullptr || len == 0 || *dstLen == 0) return 0;
    uint16_t s = sourceCodePage, t = targetCodePage;
    // Source and target modes are resolved to a concrete line end here, because LineEnd knows only
    // the concrete ones and would write nothing for the other two.
    if (mode == kLineEndSource) mode = GetDefaultLineEndMode(s);
    else if (mode == kLineEndTarget) mode = GetDefaultLineEndMode(t);
    bool sjisPair = IsSjis(s) && IsSjis(t);
    // Only SjisToSjis handles mode 6, by copying CR and LF as they are. In the other routines
    // IsLineEnd would accept them and LineEnd would write nothing, so the line ends would vanish.
    if (mode == 6 && !sjisPair) mode = kLineEndNone;
    // Equal code pages go to the base class, except Shift-JIS, whose own routine converts line
    // ends while keeping lead and trail bytes together.
    if (s == t && !IsSjis(s)) return CCodePageConverter::Convert(src, len, dst, dstLen, mode);
    if (sjisPair) return SjisToSjis(src, len, dst, dstLen, mode);
    if (IsEucLike(s) && IsIso(t)) return EucToIso2022(src, len, dst, dstLen, mode);
    if (IsIso(s) && IsEucLike(t)) return Iso2022ToEuc(src, len, dst, dstLen, mode);
    if (IsIso(s) && IsSjis(t)) return Iso2022ToSjis(src, len, dst, dstLen, mode);
    if (IsSjis(s) && IsIso(t)) return SjisToIso2022(src, len, dst, dstLen, mode);
    bool eucToSjis = s == 20001 && IsSjis(t);
    bool sjisToEuc = IsSjis(s) && t == 20001;
    if (!eucToSjis && !sjisToEuc) return 0;
    // Two stages through ISO-2022-JP: the first into the destination, the second into a block.
    uint32_t capacity = *dstLen;
    uint32_t firstLen = capacity;
    // Line ends are converted in this stage alone; the second runs with kLineEndNone so that they
    // are not converted twice. For example, EUC A4 A2 becomes 1B 24 42 24 22 here and 82 A0 in the
    // second stage. The count returned to the caller comes from this stage, since only it reads
    // the caller's source.
    uint32_t used = eucToSjis ? Step(kEucToIso, 20001, 20002, src, len, dst, &firstLen, mode)
                              : Step(kSjisToIso, s, 20002, src, len, dst, &firstLen, mode);
    std::unique_ptr<uint8_t[]> temp(new (std::nothrow) uint8_t[capacity]);
    if (!temp) {
        *dstLen = firstLen;
        return used;
    }
    uint32_t secondLen = capacity;
    // With an empty source the second stage would return early and leave secondLen at the full
    // capacity, and the copy below would then take uninitialised bytes from the block. Hence the
    // explicit zero.
    if (firstLen > 0) {
        if (eucToSjis) Step(kIsoToSjis, 20002, t, dst, firstLen, temp.get(), &secondLen, kLineEndNone);
        else Step(kIsoToEuc, 20002, 20001, dst, firstLen, temp.get(), &secondLen, kLineEndNone);
    } else {
        secondLen = 0;
    }
    memmove(dst, temp.get(), secondLen);
    *dstLen = secondLen;
    return used;
}

namespace {

// Reads the ISO-2022 escape sequence that starts at src[i] (an ESC) and moves the shift state:
// 0 ASCII, 1 katakana, 2 double-byte. Returns the position after the sequence, or len when the
// input ends inside it. A "$" designation (double-byte set) is reported through the flag.
uint32_t ReadIso2022Escape(const uint8_t* src, uint32_t i, uint32_t len, int* state, bool* doubleByteDesignation) {
    // An escape cut off by the end of the input is used up without changing the shift state.
    if (i + 1 >= len) return len;
    const uint8_t a = src[i + 1];
    if (a == '$') {
        if (i + 2 >= len) return len;
        const uint8_t f = src[i + 2];
        // Three-byte designations: ESC, "$" and the final byte.
        if (f == '@' || f == 'A' || f == 'B') {
            *state = 2;
            if (doubleByteDesignation) *doubleByteDesignation = true;
            return i + 3;
        }
        if (f == '(') {
            if (i + 3 >= len) return len;
            if (src[i + 3] == 'C') *state = 2;
            if (doubleByteDesignation) *doubleByteDesignation = true;
            return i + 4;
        }
        // Only ESC and "$" are skipped, so the byte after them is read as text in the current
        // state.
        return i + 2;
    }
    if (a == '(') {
        if (i + 2 >= len) return len;
        const uint8_t f = src[i + 2];
        // These finals include the three that EucToIso2022 writes to return to single bytes: J, T
        // and B.
        if (f == 'B' || f == 'H' || f == 'J' || f == 'T') *state = 0;
        else if (f == 'I') *state = 1;
        return i + 3;
    }
    // Takes three bytes, limited to what is left so that the position cannot pass len.
    if (a == '&') return i + std::min<uint32_t>(3, len - i);
    return i + 2;
}

}  // namespace

uint32_t CEastAsianConverter::Iso2022ToEuc(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen,
                                           int mode) {
    if (!IsIso(sourceCodePage) || !IsEucLike(targetCodePage)) return 0;
    if (src == nullptr || dst == nullptr || len == 0 || *dstLen == 0) return 0;
    Out out{dst};
    uint32_t cap = *dstLen;
    // The shift state is local, so a call reads its source as starting in ASCII.
    int state = 0;  // 0 ASCII, 1 katakana, 2 double-byte
    uint32_t i = 0;
    // A pass writes at most two bytes, so the reserve holds and the unsigned subtraction cannot
    // wrap. A destination of five bytes or fewer receives nothing and the result is 0.
    while (i < len && cap - out.n > 5) {
        uint8_t b = src[i];
        if (b == 0x1B) {
            i = ReadIso2022Escape(src, i, len, &state, nullptr);
            continue;
        }
        if (IsLineEnd(b, mode)) {
            i += LineEnd(src, i, len, out, mode);
            continue;
        }
        if (state == 0) {
            if ((b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n') out.Put(b);
            ++i;
        } else if (state == 1) {
            // Katakana in 8-bit form between SO and SI: the byte already has its high bit and
            // needs only the 0x8E prefix.
            if (b == 0x0E && i + 1 < len && src[i + 1] >= 0xA1 && src[i + 1] <= 0xDF) {
                out.Put(0x8E);
                out.Put(src[i + 1]);
                i += 2;
                if (i < len) ++i;  // the SI after it
            } else if (b >= 0x21 && b <= 0x5E) {
                // 7-bit katakana gains the EUC single-shift prefix and the high bit: 0x31 becomes
                // 8E B1.
                out.Put(0x8E);
                out.Put(uint8_t(b + 0x80));
                ++i;
            } else {
                ++i;
            }
        } else {
            // Both halves of a character get the same high bit, so they can be handled one at a
            // time without tracking pairs: 24 22 becomes A4 A2.
            if (b >= 0x21 && b <= 0x7E) out.Put(uint8_t(b + 0x80));
            ++i;
        }
    }
    *dstLen = out.n;
    return i;
}

uint32_t CEastAsianConverter::EucToIso2022(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen,
                                           int mode) {
    if (!IsEucLike(sourceCodePage) || !IsIso(targetCodePage)) return 0;
    if (src == nullptr || dst == nullptr || len == 0 || *dstLen == 0) return 0;
    uint16_t s = sourceCodePage;
    // The final byte of the escape that returns to single bytes depends on the source family.
    uint8_t asciiFinal = s == 20001 ? 'J' : (s == 936 || s == 10025) ? 'T' : 'B';
    Out out{dst};
    uint32_t cap = *dstLen;
    int state = 0;
    // Writes the escape only on a change of state, so a run of ASCII costs one escape at most.
    auto toAscii = [&] {
        if (state != 0) {
            out.Put3(0x1B, '(', asciiFinal);
            state = 0;
        }
    };
    uint32_t i = 0;
    // The longest pass writes five bytes: a three-byte escape with CR LF, or a four-byte escape
    // with one text byte. A destination of ten bytes or fewer receives nothing.
    while (i < len && cap - out.n > 10) {
        uint8_t b = src[i];
        if (b == 0x00 || b == 0x0E || b == 0x8E) {
            // A prefix that ends the input has nothing to shift; it is used up without output.
            if (i + 1 >= len) { ++i; continue; }
            uint8_t c = src[i + 1];
            if (c >= 0xA1 && c <= 0xFE) {
                if (state != 1) {
                    out.Put3(0x1B, '(', 'I');
                    state = 1;
                }
                out.Put(uint8_t(c - 0x80));
                i += 2;
            } else if (c >= 0x20 && c <= 0x7E) {
                // Only the prefix is skipped, so the printable byte after it is read again as
                // ordinary text.
                ++i;
            } else {
                i += 2;
            }
            continue;
        }
        if (IsLineEnd(b, mode)) {
            toAscii();
            i += LineEnd(src, i, len, out, mode);
            continue;
        }
        if ((b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n') {
            toAscii();
            out.Put(b);
        } else if (b >= 0xA1 && b <= 0xFE) {
            // The escape is written before the first half only; the second half finds state 2
            // already set and follows directly.
            if (state != 2) {
                if (s == 20001) out.Put3(0x1B, '$', 'B');
                else {
                    out.Put3(0x1B, '$', '(');
                    out.Put((s == 936 || s == 10025) ? 'A' : 'C');
                }
                state = 2;
            }
            out.Put(uint8_t(b - 0x80));
        }
        ++i;
    }
    *dstLen = out.n;
    return i;
}

uint32_t CEastAsianConverter::SjisToIso2022(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen,
                                            int mode) {
    if (!IsSjis(sourceCodePage) || !IsIso(targetCodePage)) return 0;
    if (src == nullptr || dst == nullptr || len == 0 || *dstLen == 0) return 0;
    Out out{dst};
    uint32_t cap = *dstLen;
    int state = 0;
    uint32_t i = 0;
    // Position of the remembered lead byte, so that the return value can step back to it.
    uint32_t pendingAt = 0;
    bool pending = false;
    uint8_t lead = 0;
    while (i < len && cap - out.n > 10) {
        uint8_t b = src[i];
        if (pending) {
            if (SjisTrail(b)) {
                // Two JIS rows share one lead byte, and the trail selects the row: below 0x9F the
                // odd one, from 0x9F the even one. For 82 A0, j1 = 2 * 0x12 = 0x24 and j2 = 0xA0 -
                // 0x7E = 0x22. For 83 41, j1 = 2 * 0x13 - 1 = 0x25 and j2 = 0x41 - 0x1F = 0x22.
                uint32_t j1 = 2 * (lead < 0xA0 ? lead - 0x70u : lead - 0xB0u) - (b < 0x9F ? 1 : 0);
                uint32_t j2 = b >= 0x9F ? b - 0x7Eu : b >= 0x80 ? b - 0x20u : b - 0x1Fu;
                out.Put(uint8_t(j1));
                out.Put(uint8_t(j2));
                pending = false;
                ++i;
                continue;
            }
            // A lead without its trail is dropped.
            pending = false;
        }
        // Must come before the single-byte tests below, which would otherwise write lead bytes out
        // as single characters. The escape goes out with the lead, so the trail pass writes just
        // the pair.
        if (SjisLead(b)) {
            if (state != 2) {
                out.Put3(0x1B, '$', 'B');
                state = 2;
            }
            lead = b;
            pending = true;
            pendingAt = i;
            ++i;
            continue;
        }
        if (IsLineEnd(b, mode)) {
            if (state != 0) {
                out.Put3(0x1B, '(', 'J');
                state = 0;
            }
            i += LineEnd(src, i, len, out, mode);
            continue;
        }
        if (b <= 0xA0 || b >= 0xE0) {
            if (state != 0) {
                out.Put3(0x1B, '(', 'J');
                state = 0;
            }
            out.Put(b);
        } else {
            // What remains is 0xA1 to 0xDF, half-width katakana, which loses its high bit: 0xB1
            // becomes 0x31.
            if (state != 1) {
                out.Put3(0x1B, '(', 'I');
                state = 1;
            }
            out.Put(uint8_t(b - 0x80));
        }
        ++i;
    }
    // This also applies when the loop stops for lack of room between lead and trail.
    if (pending) i = pendingAt;  // a lead byte that ends the input is not used
    // Returns to single bytes so that text appended after this output is not read as double-byte
    // or katakana.
    if (state != 0 && cap - out.n >= 3) out.Put3(0x1B, '(', 'J');
    *dstLen = out.n;
    return i;
}

uint32_t CEastAsianConverter::Iso2022ToSjis(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen,
                                            int mode) {
    if (!IsIso(sourceCodePage) || !IsSjis(targetCodePage)) return 0;
    if (src == nullptr || dst == nullptr || len == 0 || *dstLen == 0) return 0;
    Out out{dst};
    uint32_t cap = *dstLen;
    int state = 0;
    // Start of the current double-byte run. Whether a byte is the first or second of its pair is
    // judged by its distance from here.
    uint32_t runStart = 0;
    uint32_t i = 0;
    while (i < len && cap - out.n > 5) {
        uint8_t b = src[i];
        if (b == 0x1B) {
            bool doubleByteDesignation = false;
            i = ReadIso2022Escape(src, i, len, &state, &doubleByteDesignation);
            if (doubleByteDesignation) runStart = i;
            continue;
        }
        if (IsLineEnd(b, mode)) {
            i += LineEnd(src, i, len, out, mode);
            // A line end may take an odd number of bytes and would shift the pairing. With a run
            // from 3 and an LF at 5, the next pair starts at 6; measured from 3 that distance is
            // odd, and its first byte would be skipped.
            runStart = i;
            continue;
        }
        if (state == 0) {
            if ((b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n') out.Put(b);
            ++i;
        } else if (state == 1) {
            if (b == 0x0E && i + 1 < len && src[i + 1] >= 0xA1 && src[i + 1] <= 0xDF) {
                // Shift-JIS stores half-width katakana as these single bytes, so no prefix is
                // needed, unlike in Iso2022ToEuc.
                out.Put(src[i + 1]);
                i += 2;
                if (i < len) ++i;
            } else {
                if (b >= 0x21 && b <= 0x5E) out.Put(uint8_t(b + 0x80));
                ++i;
            }
        } else {
            if (b >= 0x21 && b <= 0x7E && ((i - runStart) % 2 == 0)) {
                if (i + 1 >= len) break;  // the second byte of the pair has not arrived
                uint8_t j1 = b, j2 = src[i + 1];
                // If the second byte is out of range, the whole pair is dropped, which keeps the
                // following bytes aligned.
                if (j2 >= 0x21 && j2 <= 0x7E) {
                    uint32_t sj = JisToShiftJis(uint32_t(j1) << 8 | j2);
                    out.Put(uint8_t(sj >> 8));
                    out.Put(uint8_t(sj));
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    *dstLen = out.n;
    return i;
}

uint32_t CEastAsianConverter::SjisToSjis(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t* dstLen, int mode) {
    if (!IsSjis(sourceCodePage) || !IsSjis(targetCodePage)) return 0;
    if (src == nullptr || dst == nullptr || len == 0 || *dstLen == 0) return 0;
    uint32_t cap = *dstLen;
    if (mode == kLineEndNone) {
        uint32_t n = std::min(len, cap);
        // Without line-end work this is a plain copy cut to the capacity; memmove allows the
        // buffers to overlap.
        if (src != dst) memmove(dst, src, n);
        *dstLen = n;
        return n;
    }
    Out out{dst};
    uint32_t i = 0;
    // No reserve is kept here, so the destination can be filled to the last byte; the two-byte
    // writes below check their own room.
    while (i < len && out.n < cap) {
        uint8_t b = src[i];
        if (SjisLeadWide(b)) {
            if (i + 1 >= len) break;  // a lead byte that ends the input is not used
            uint8_t c = src[i + 1];
            if (SjisTrail(c)) {
                // Stops before the pair, so neither half is written or counted as used.
                if (cap - out.n < 2) break;
                out.Put(b);
                out.Put(c);
                i += 2;
                continue;
            }
            // A lead without a valid trail is copied alone, and the next byte is then examined on
            // its own.
            out.Put(b);
            ++i;
            continue;
        }
        if (mode != 6 && (b == '\r' || b == '\n')) {
            // A single CR or LF grows to two bytes in this mode, so the loop condition alone does
            // not guarantee the room.
            if (mode == kLineEndCRLF && cap - out.n < 2) break;
            i += LineEnd(src, i, len, out, mode);
            continue;
        }
        out.Put(b);
        ++i;
    }
    *dstLen = out.n;
    return i;
}
