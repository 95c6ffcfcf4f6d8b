// Character readers and writers of every code page, the UTF-7 and ISO-2022 shift states, and the
// byte-order signatures.
#include "runtime/encoding/char_readers.h"

#include <new>

namespace {

// Converts between byte streams and character codes, one character per call, with a reader and a
// writer chosen by code page number. A caller gets them from GetCharReader and GetCharWriter,
// makes a state for the UTF-7 and ISO-2022 pages, calls repeatedly, and finishes with
// EndCharReader or EndCharWriter, which settle an open shift and free the state. Cursors move past
// what was consumed or written. Running out of input or room sets ok to false; these functions
// never set it to true, so the caller must do that beforehand. Double-byte codes are the page's
// own bytes, not Unicode values.
bool Remaining(const uint8_t* cursor, const uint8_t* end, long n) { return end - cursor >= n; }

// Readers of the plain double-byte forms: a lead byte takes the following byte as its trail.
template <bool (*IsLead)(uint8_t)>
uint32_t ReadLeadTrail(const uint8_t** cursor, const uint8_t* end, bool* ok) {
    const uint8_t* p = *cursor;
    if (p >= end) {
        *ok = false;
        return 0;
    }
    if (!IsLead(p[0])) {
        *cursor = p + 1;
        return p[0];
    }
    // A lead byte at the end of the input is not consumed, so the caller can try again once the
    // trail byte has arrived.
    if (end - p < 2) {
        *ok = false;
        return 0;
    }
    *cursor = p + 2;
    // The lead byte goes into the high half: in Shift-JIS 0x83 0x41 gives 0x8341. The trail byte
    // is taken whatever its value.
    return (uint32_t(p[0]) << 8) | p[1];
}

// 0x80 itself still counts as a single byte, which matches the limit in WriteDoubleByteChar.
bool LeadAbove80(uint8_t b) { return b > 0x80; }
bool LeadMac(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }
// 0xA0 to 0xDF are left out because the half-width katakana there are single bytes.
bool LeadShiftJis(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64. The -1 for other bytes is what tells the UTF-7 reader that a run has
// ended.
int Base64Value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Direct mode has to be 0, because EndCharReader takes a non-zero mode to mean a shift is still
// open.
constexpr int8_t kUtf7Direct = 0;
constexpr int8_t kUtf7Base64 = 3;

// With kUnit a unit was stored and the cursor moved; with kEndShift the mode is direct again; with
// kNeedMore neither cursor nor state has changed, so the same call can be repeated with more
// input.
enum class UnitResult { kUnit, kEndShift, kNeedMore };

// Reads one 16-bit unit of a UTF-7 base64 run at the state's phase. kEndShift means the run ended
// (the cursor is already where direct reading resumes); a lone "+-" gives the unit '+'.
UnitResult ReadUtf7Unit(const uint8_t** cursor, const uint8_t* end, CharReaderState* st, uint32_t* unit) {
    const uint8_t* p = *cursor;
    // The phase is the number of bits already used of the character at the cursor: 0, 4 or 2, as
    // three units fill exactly eight characters. The value 8 marks the place right after the
    // opening '+', where nothing has been read yet.
    uint8_t phase = st->finalOrPhase;
    if (phase == 8 || phase == 0) {
        if (p >= end) return UnitResult::kNeedMore;
        if (p[0] == '-') {
            *cursor = p + 1;
            st->mode = kUtf7Direct;
            if (phase == 8) {
                *unit = '+';
                return UnitResult::kUnit;
            }
            return UnitResult::kEndShift;
        }
        // The cursor stays on this character, because it ends the run and is itself text to be
        // read directly.
        if (Base64Value(p[0]) < 0) {
            st->mode = kUtf7Direct;
            return UnitResult::kEndShift;
        }
        // Sixteen bits need two whole characters and four bits of a third.
        if (end - p < 3) return UnitResult::kNeedMore;
        int c0 = Base64Value(p[0]), c1 = Base64Value(p[1]), c2 = Base64Value(p[2]);
        if (c1 < 0 || c2 < 0) {
            // A broken unit: its first character is read again in direct mode.
            st->mode = kUtf7Direct;
            return UnitResult::kEndShift;
        }
        *unit = uint32_t(c0) * 1024 + uint32_t(c1) * 16 + uint32_t(c2 >> 2);
        *cursor = p + 2;
        // The cursor stays on the third character, as its last two bits belong to the next unit.
        // In "+AKM-" the values 0, 10 and 12 give 0 + 160 + 3 = 0xA3.
        st->finalOrPhase = 4;
        return UnitResult::kUnit;
    }
    // Phase 4 or 2: the character at the cursor is partly used.
    if (p >= end) return UnitResult::kNeedMore;
    if (end - p < 2) return UnitResult::kNeedMore;  // the partly used character may go on
    // The bits left in the partly used character are only padding here, so both it and the dash
    // are skipped.
    if (p[1] == '-') {
        *cursor = p + 2;
        st->mode = kUtf7Direct;
        return UnitResult::kEndShift;
    }
    if (Base64Value(p[1]) < 0) {
        *cursor = p + 1;
        st->mode = kUtf7Direct;
        return UnitResult::kEndShift;
    }
    // After phase 4 the unit takes 2 + 6 + 6 + 2 bits from four characters; after phase 2 it takes
    // 4 + 6 + 6 bits from three.
    int need = phase == 4 ? 4 : 3;
    if (end - p < need) return UnitResult::kNeedMore;
    int c[4] = {Base64Value(p[0]), Base64Value(p[1]), Base64Value(p[2]), need == 4 ? Base64Value(p[3]) : 0};
    // The first two characters are already known to be base64, so only the later ones can break
    // the unit. Reading resumes directly after the partly used character.
    if (c[2] < 0 || c[3] < 0) {
        *cursor = p + 1;
        st->mode = kUtf7Direct;
        return UnitResult::kEndShift;
    }
    // In "+AKMAow-" the second unit starts at 'M' with phase 4: the values 12, 0, 40 and 48 give 0
    // + 0 + 160 + 3 = 0xA3 again, and 'w' stays at the cursor with two bits used.
    if (phase == 4) {
        *unit = uint32_t(c[0] & 3) * 16384 + uint32_t(c[1]) * 256 + uint32_t(c[2]) * 4 + uint32_t(c[3] >> 4);
        *cursor = p + 3;
        st->finalOrPhase = 2;
    } else {
        *unit = uint32_t(c[0] & 15) * 4096 + uint32_t(c[1]) * 64 + uint32_t(c[2]);
        *cursor = p + 3;
        st->finalOrPhase = 0;
    }
    return UnitResult::kUnit;
}

// These characters are written as themselves and also close an open shift. '+' is missing because
// it opens one.
bool InDirectSet(uint32_t c) {
    if (c == '\t' || c == '\r' || c == '\n' || c == ' ') return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '\'': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case '?':
            return true;
        default:
            return false;
    }
}

// Written as themselves only while no shift is open; inside a run they stay in base64, which saves
// closing and reopening it. Backslash and tilde are in neither set, so they are always encoded.
bool InOptionalSet(uint32_t c) {
    switch (c) {
        case '!': case '"': case '#': case '$': case '%': case '&': case '*': case ';': case '<': case '=':
        case '>': case '@': case '[': case ']': case '^': case '_': case '`': case '{': case '|': case '}':
            return true;
        default:
            return false;
    }
}

bool IsBase64Char(uint32_t c) { return c < 0x80 && Base64Value(uint8_t(c)) >= 0; }

// Bits of the provisional character at the cursor that the stream already uses.
uint32_t ProvisionalBits(const uint8_t* cursor, uint8_t offset) {
    if (offset == 0) return 0;
    int v = Base64Value(*cursor);
    if (v < 0) v = 0;
    // The writer leaves its last, incomplete character in the buffer at the cursor, and its used
    // bits are the top ones: offset 2 takes the value shifted right by 4. The buffer must
    // therefore stay unchanged between calls.
    return uint32_t(v) >> (6 - offset);
}

// Appends UTF-16 units to the base64 stream; the caller has checked the room.
void EncodeUtf7Units(const uint16_t* units, int count, uint8_t** cursor, CharWriterState* st) {
    uint8_t* p = *cursor;
    uint32_t bits = ProvisionalBits(p, st->finalOrOffset);
    int nbits = st->finalOrOffset;
    // From offset 0 the unit 0x00A3 writes 'A' and 'K' and leaves the four bits 0011. Padded with
    // zeros they make 12, so 'M' is stored at the cursor and the offset becomes 4.
    for (int i = 0; i < count; ++i) {
        bits = (bits << 16) | units[i];
        nbits += 16;
        while (nbits >= 6) {
            nbits -= 6;
            *p++ = uint8_t(kBase64[(bits >> nbits) & 63]);
        }
        // Drops the bits already written. At most four remain, so the next shift by 16 cannot
        // overflow.
        bits &= (1u << nbits) - 1;
    }
    if (nbits > 0) *p = uint8_t(kBase64[(bits << (6 - nbits)) & 63]);  // provisional, not passed
    st->finalOrOffset = uint8_t(nbits);
    *cursor = p;
}

int Utf7EncodedRoom(int units, uint8_t offset) {
    // The offset counts because the provisional character is written again: one unit needs 3
    // characters from offset 0 (16 bits) and 4 from offset 4 (20 bits).
    int total = offset + 16 * units;
    return total / 6 + (total % 6 ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------- readers

uint32_t ReadSingleByteChar(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t*, CharReaderState*) {
    if (*cursor >= end) {
        *ok = false;
        return 0;
    }
    return *(*cursor)++;
}

uint32_t ReadDoubleByteChar(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t*, CharReaderState*) {
    return ReadLeadTrail<LeadAbove80>(cursor, end, ok);
}

uint32_t ReadMacDoubleByteChar(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t*, CharReaderState*) {
    return ReadLeadTrail<LeadMac>(cursor, end, ok);
}

uint32_t ReadShiftJisChar(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t*, CharReaderState*) {
    return ReadLeadTrail<LeadShiftJis>(cursor, end, ok);
}

uint32_t ReadEucChar(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t*, CharReaderState*) {
    const uint8_t* p = *cursor;
    if (p >= end) {
        *ok = false;
        return 0;
    }
    uint8_t b = p[0];
    if (b >= 0x01 && b <= 0x80) {
        *cursor = p + 1;
        return b;
    }
    if (end - p < 2) {
        *ok = false;
        return 0;
    }
    // These bytes act as prefixes: they are dropped and the following byte is returned as the
    // code. WriteEucChar puts 0x8E before codes from 0x80 to 0xFE.
    if (b == 0x00 || b == 0x0E || b == 0x8E) {
        *cursor = p + 2;
        return p[1];
    }
    // Subtracting 0x8080 clears the high bit of both bytes, so 0xB0 0xA1 gives 0x3021. With a low
    // second byte only the first is consumed, and the second is read again as a character of its
    // own.
    if (p[1] >= 0x80) {
        *cursor = p + 2;
        return ((uint32_t(b) << 8) | p[1]) - 0x8080;
    }
    *cursor = p + 1;
    return kReplacementCode;
}

uint32_t ReadIso2022Char(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t* outputMark,
                         CharReaderState* st) {
    if (st == nullptr) {
        *ok = false;
        return 0;
    }
    const uint8_t* p = *cursor;
    // Several escapes may stand before one character. The mode they leave is 0 for single bytes, 1
    // for half-width katakana, 2 for double bytes and 4 for an escape that is not recognised.
    while (p < end && p[0] == 0x1B) {
        if (end - p < 3) {
            *ok = false;
            return 0;
        }
        if (p[1] == '(') {
            uint8_t f = p[2];
            if (f == 'I') {
                // With no byte after the katakana escape, the escape itself is left unread until
                // more input is there.
                if (end - p == 3) {
                    st->mode = 0;
                    *ok = false;
                    return 0;
                }
                st->mode = 1;
                // The marks are the places in output and input that EndCharReader can go back to.
                // Here the input mark lies before the escape, so a repeated read sees the escape
                // again.
                st->outputMark = outputMark;
                st->inputMark = p;
                p += 3;
            } else if (f == 'B' || f == 'J' || f == 'T' || f == 'H') {
                st->mode = 0;
                p += 3;
                st->outputMark = outputMark;
                st->inputMark = p;
            } else {
                // The final byte is not skipped, so it comes out as an ordinary character.
                st->mode = 4;
                p += 2;
            }
        } else if (p[1] == '$' || p[1] == '&') {
            // The final byte stands one place later in the long form: ESC $ B against ESC $ ( C.
            int finalAt = p[2] == '(' ? 3 : 2;
            if (end - p <= finalAt) {
                *ok = false;
                return 0;
            }
            uint8_t f = p[finalAt];
            st->outputMark = outputMark;
            st->inputMark = p;
            // Only the page's own set, given by FinalFor, switches to double bytes; '@' is also
            // accepted where the page uses 'B'.
            if (f == st->finalOrPhase || (f == '@' && st->finalOrPhase == 'B')) {
                st->mode = 2;
                p += finalAt + 1;
            } else {
                st->mode = 4;
                p += finalAt;
            }
        } else {
            st->outputMark = outputMark;
            st->inputMark = p;
            st->mode = 4;
            p += 1;
        }
        *cursor = p;
    }
    // Escapes already taken stay consumed and their mode is kept in the state, so the next call
    // starts at the character.
    if (p >= end) {
        *ok = false;
        return 0;
    }
    switch (st->mode) {
        case 1:
            if (p[0] < 0x80) {
                if (p[0] == 0x0E) {
                    if (end - p < 3) {
                        *ok = false;
                        return 0;
                    }
                    *cursor = p + 3;
                    return p[1];
                }
                *cursor = p + 1;
                // The set is sent in seven bits: 0x31 gives 0xB1, which WriteIso2022Char turns
                // back into 0x31.
                return uint32_t(p[0]) + 0x80;
            }
            // A high byte in the katakana set is taken as its own code so that reading advances.
            *cursor = p + 1;
            return p[0];
        case 2:
            if (end - p < 2) {
                *ok = false;
                return 0;
            }
            *cursor = p + 2;
            // Both bytes stay in seven-bit form, so 0x30 0x21 gives 0x3021, the same form
            // ReadEucChar returns.
            return (uint32_t(p[0]) << 8) | p[1];
        default:
            // Here the marks follow every character. In modes 1 and 2 they stay at the escape that
            // opened the run.
            st->outputMark = outputMark;
            st->inputMark = p;
            *cursor = p + 1;
            return p[0];
    }
}

namespace {
template <bool kBigEndian>
uint32_t ReadUtf16(const uint8_t** cursor, const uint8_t* end, bool* ok) {
    const uint8_t* p = *cursor;
    if (!Remaining(p, end, 2)) {
        *ok = false;
        return 0;
    }
    auto unitAt = [](const uint8_t* q) {
        return kBigEndian ? uint32_t(q[0]) << 8 | q[1] : uint32_t(q[1]) << 8 | q[0];
    };
    uint32_t u = unitAt(p);
    if (u < 0xD800 || u > 0xDFFF) {
        *cursor = p + 2;
        return u;
    }
    // A low surrogate without a high one before it is consumed and replaced.
    if (u >= 0xDC00) {
        *cursor = p + 2;
        return kReplacementCode;
    }
    // The low half may still be on its way, so the high one is left unread.
    if (!Remaining(p, end, 4)) {
        *ok = false;
        return 0;
    }
    uint32_t low = unitAt(p + 2);
    if (low >= 0xDC00 && low <= 0xDFFF) {
        *cursor = p + 4;
        // 0xD83D 0xDE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. Without a valid low half
        // only the first unit is consumed, so the second gets read on its own.
        return 0x10000 + (u - 0xD800) * 0x400 + (low - 0xDC00);
    }
    *cursor = p + 2;
    return kReplacementCode;
}

template <bool kBigEndian>
uint32_t ReadUtf32(const uint8_t** cursor, const uint8_t* end, bool* ok) {
    const uint8_t* p = *cursor;
    if (!Remaining(p, end, 4)) {
        *ok = false;
        return 0;
    }
    *cursor = p + 4;
    if (kBigEndian) return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
}  // namespace

uint32_t ReadUtf16LEChar(const uint8_t** c, const uint8_t* e, bool* ok, uint8_t*, CharReaderState*) {
    return ReadUtf16<false>(c, e, ok);
}
uint32_t ReadUtf16BEChar(const uint8_t** c, const uint8_t* e, bool* ok, uint8_t*, CharReaderState*) {
    return ReadUtf16<true>(c, e, ok);
}
uint32_t ReadUtf32LEChar(const uint8_t** c, const uint8_t* e, bool* ok, uint8_t*, CharReaderState*) {
    return ReadUtf32<false>(c, e, ok);
}
uint32_t ReadUtf32BEChar(const uint8_t** c, const uint8_t* e, bool* ok, uint8_t*, CharReaderState*) {
    return ReadUtf32<true>(c, e, ok);
}

uint32_t ReadUtf8Char(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t*, CharReaderState*) {
    const uint8_t* p = *cursor;
    if (p >= end) {
        *ok = false;
        return 0;
    }
    uint8_t b = p[0];
    if (b < 0x80) {
        *cursor = p + 1;
        return b;
    }
    int len;
    uint32_t value;
    // The number of leading one bits in the first byte is the length of the sequence, and the bits
    // after them begin the value. Stray continuation bytes and 0xFF match no case and are replaced
    // one at a time.
    if ((b & 0xE0) == 0xC0) len = 2, value = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) len = 3, value = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) len = 4, value = b & 0x07;
    else if ((b & 0xFC) == 0xF8) len = 5, value = b & 0x03;
    else if ((b & 0xFE) == 0xFC) len = 6, value = b & 0x01;
    else if (b == 0xFE) len = 7, value = 0;
    else {
        *cursor = p + 1;
        return kReplacementCode;
    }
    // Nothing is consumed until the whole sequence is there, so a character split between two
    // buffers can be read again.
    if (end - p < len) {
        *ok = false;
        return 0;
    }
    for (int i = 1; i < len; ++i) {
        // The cursor stops on the byte that broke the sequence, because it may start a character:
        // 0xE2 0x82 0x41 gives the replacement code and then 'A'.
        if ((p[i] & 0xC0) != 0x80) {
            *cursor = p + i;
            return kReplacementCode;
        }
        // Each continuation byte adds six bits: 0xE2 0x82 0xAC gives 2, then 130, then 8364, which
        // is 0x20AC.
        value = value * 64 + (p[i] & 0x3F);
    }
    *cursor = p + len;
    return value;
}

uint32_t ReadUtf7Char(const uint8_t** cursor, const uint8_t* end, bool* ok, uint8_t* outputMark,
                      CharReaderState* st) {
    if (st == nullptr) {
        *ok = false;
        return 0;
    }
    // Opening or closing a shift yields no character, so reading goes on until there is one or the
    // input runs out.
    for (;;) {
        const uint8_t* p = *cursor;
        if (st->mode != kUtf7Base64) {
            if (p >= end) {
                *ok = false;
                return 0;
            }
            // The marks move only in direct mode, so during a run they stay at its '+', where
            // EndCharReader can return to.
            st->outputMark = outputMark;
            st->inputMark = p;
            if (p[0] != '+') {
                *cursor = p + 1;
                return p[0];
            }
            st->mode = kUtf7Base64;
            st->finalOrPhase = 8;
            *cursor = p + 1;
            continue;
        }
        // Kept so that a high surrogate can be given back when its partner has not arrived yet.
        const uint8_t* before = p;
        uint8_t phaseBefore = st->finalOrPhase;
        uint32_t unit = 0;
        UnitResult r = ReadUtf7Unit(cursor, end, st, &unit);
        if (r == UnitResult::kNeedMore) {
            *ok = false;
            return 0;
        }
        if (r == UnitResult::kEndShift) continue;
        if (unit < 0xD800 || unit > 0xDBFF) return unit;
        // A high surrogate needs its low partner from the next unit.
        const uint8_t* afterHigh = *cursor;
        uint8_t phaseAfterHigh = st->finalOrPhase;
        uint32_t low = 0;
        r = (st->mode == kUtf7Base64) ? ReadUtf7Unit(cursor, end, st, &low) : UnitResult::kEndShift;
        if (r == UnitResult::kNeedMore) {
            *cursor = before;
            // Both cursor and phase go back to before the high surrogate, so the next call reads
            // the pair as a whole.
            st->finalOrPhase = phaseBefore;
            *ok = false;
            return 0;
        }
        if (r == UnitResult::kUnit && low >= 0xDC00 && low <= 0xDFFF)
            return 0x10000 + (unit & 0x3FF) * 0x400 + (low & 0x3FF);
        *cursor = afterHigh;
        st->finalOrPhase = phaseAfterHigh;
        // The failed second read may have left base64 mode, so the mode is restored with the
        // cursor and the phase. The unit after the lone high surrogate is then read by the next
        // call.
        st->mode = kUtf7Base64;
        return kReplacementCode;
    }
}

// ---------------------------------------------------------------- writers

namespace {
// Writers ask for the room before they store anything, so a character that does not fit leaves no
// partial bytes of itself.
bool Room(uint8_t* cursor, uint8_t* end, long n, bool* ok) {
    if (end - cursor >= n) return true;
    *ok = false;
    return false;
}
}  // namespace

void WriteSingleByteChar(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState*) {
    if (Room(*cursor, end, 1, ok)) *(*cursor)++ = uint8_t(code);
}

void WriteDoubleByteChar(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState*) {
    // Larger codes are split into lead and trail: 0x8140 is written as 0x81 0x40.
    if (code <= 0x80) {
        if (Room(*cursor, end, 1, ok)) *(*cursor)++ = uint8_t(code);
    } else if (Room(*cursor, end, 2, ok)) {
        (*cursor)[0] = uint8_t(code >> 8);
        (*cursor)[1] = uint8_t(code);
        *cursor += 2;
    }
}

void WriteShiftJisBig5Char(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState*) {
    // Single-byte codes above 0x80, such as the katakana 0xB1, stay one byte here, where
    // WriteDoubleByteChar would write two.
    if (code <= 0x100) {
        if (Room(*cursor, end, 1, ok)) *(*cursor)++ = uint8_t(code);
    } else if (Room(*cursor, end, 2, ok)) {
        (*cursor)[0] = uint8_t(code >> 8);
        (*cursor)[1] = uint8_t(code);
        *cursor += 2;
    }
}

void WriteEucChar(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState*) {
    if (code < 0x80) {
        if (Room(*cursor, end, 1, ok)) *(*cursor)++ = uint8_t(code);
        return;
    }
    if (!Room(*cursor, end, 2, ok)) return;
    // Codes from 0x80 to 0xFE get the 0x8E prefix. Others get the high bit on both bytes, so
    // 0x3021 becomes 0xB0 0xA1 and ReadEucChar can undo it.
    if (code <= 0xFE) {
        (*cursor)[0] = 0x8E;
        (*cursor)[1] = uint8_t(code);
    } else {
        (*cursor)[0] = uint8_t((code >> 8) | 0x80);
        (*cursor)[1] = uint8_t((code & 0xFF) | 0x80);
    }
    *cursor += 2;
}

void WriteIso2022Char(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState* st) {
    if (st == nullptr) {
        *ok = false;
        return;
    }
    // A reference to the caller's cursor, so each step below moves it directly.
    uint8_t*& p = *cursor;
    uint8_t fin = st->finalOrOffset;
    if (code < 0x80) {
        if (st->mode != 0) {
            if (!Room(p, end, 3, ok)) return;
            p[0] = 0x1B;
            p[1] = '(';
            // The single-byte set to return to depends on the page's final byte: 'C' returns with
            // 'B', 'A' with 'T', and the others with 'J'. EndCharWriter makes the same choice.
            p[2] = fin == 'C' ? 'B' : fin == 'A' ? 'T' : 'J';
            p += 3;
            st->mode = 0;
        }
        // If only the escape fitted, it stays written with the mode already 0, and a retry writes
        // just the character.
        if (Room(p, end, 1, ok)) *p++ = uint8_t(code & 0x7F);
        return;
    }
    if (code <= 0xFE) {
        if (st->mode != 1) {
            // Seven is three bytes for the escape, one for the character and three kept free for
            // the closing escape that EndCharWriter adds. With the set already open, four are
            // enough.
            if (!Room(p, end, 7, ok)) return;
            p[0] = 0x1B;
            p[1] = '(';
            p[2] = 'I';
            p += 3;
            st->mode = 1;
        } else if (!Room(p, end, 4, ok)) {
            return;
        }
        *p++ = uint8_t(code & 0x7F);
        return;
    }
    if (st->mode != 2) {
        // ESC $ B takes three bytes and ESC $ ( with a final byte takes four; two for the
        // character and three for the closing escape make 8 or 9.
        if (!Room(p, end, fin == 'B' ? 8 : 9, ok)) return;
        *p++ = 0x1B;
        *p++ = '$';
        if (fin == 'B') {
            *p++ = 'B';
        } else {
            *p++ = '(';
            *p++ = fin;
        }
        st->mode = 2;
    } else if (!Room(p, end, 5, ok)) {
        return;
    }
    p[0] = uint8_t((code >> 8) & 0x7F);
    p[1] = uint8_t(code & 0x7F);
    p += 2;
}

namespace {
template <bool kBigEndian>
void PutUnit(uint8_t* p, uint32_t u) {
    if (kBigEndian) {
        p[0] = uint8_t(u >> 8);
        p[1] = uint8_t(u);
    } else {
        p[0] = uint8_t(u);
        p[1] = uint8_t(u >> 8);
    }
}

template <bool kBigEndian>
void WriteUtf16(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok) {
    if (code < 0x10000) {
        if (!Room(*cursor, end, 2, ok)) return;
        PutUnit<kBigEndian>(*cursor, code);
        *cursor += 2;
        return;
    }
    if (!Room(*cursor, end, 4, ok)) return;
    // Codes beyond U+10FFFF keep their low 20 bits; there is no way to write them otherwise.
    PutUnit<kBigEndian>(*cursor, 0xD800 | (((code - 0x10000) >> 10) & 0x3FF));
    // Subtracting 0x10000 does not touch the low ten bits, so they are taken from the code itself.
    // 0x1F600 gives 0xD83D and 0xDE00.
    PutUnit<kBigEndian>(*cursor + 2, 0xDC00 | (code & 0x3FF));
    *cursor += 4;
}

template <bool kBigEndian>
void WriteUtf32(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok) {
    if (!Room(*cursor, end, 4, ok)) return;
    uint8_t* p = *cursor;
    // The lowest byte of the code is handled first and goes to the front in little-endian order
    // and to the back in big-endian order.
    for (int i = 0; i < 4; ++i) p[kBigEndian ? 3 - i : i] = uint8_t(code >> (8 * i));
    *cursor += 4;
}
}  // namespace

void WriteUtf16LEChar(uint32_t c, uint8_t** p, uint8_t* e, bool* ok, CharWriterState*) { WriteUtf16<false>(c, p, e, ok); }
void WriteUtf16BEChar(uint32_t c, uint8_t** p, uint8_t* e, bool* ok, CharWriterState*) { WriteUtf16<true>(c, p, e, ok); }
void WriteUtf32LEChar(uint32_t c, uint8_t** p, uint8_t* e, bool* ok, CharWriterState*) { WriteUtf32<false>(c, p, e, ok); }
void WriteUtf32BEChar(uint32_t c, uint8_t** p, uint8_t* e, bool* ok, CharWriterState*) { WriteUtf32<true>(c, p, e, ok); }

void WriteUtf8Char(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState*) {
    uint8_t* p = *cursor;
    if (code < 0x80) {
        if (Room(p, end, 1, ok)) *(*cursor)++ = uint8_t(code);
    } else if (code < 0x800) {
        if (!Room(p, end, 2, ok)) return;
        p[0] = uint8_t(0xC0 | (code >> 6));
        p[1] = uint8_t(0x80 | (code & 0x3F));
        *cursor += 2;
    } else if (code < 0x10000) {
        if (!Room(p, end, 3, ok)) return;
        // The code is cut into groups of six bits from the right: 0x20AC gives 2, 2 and 0x2C,
        // written as 0xE2 0x82 0xAC.
        p[0] = uint8_t(0xE0 | (code >> 12));
        p[1] = uint8_t(0x80 | ((code >> 6) & 0x3F));
        p[2] = uint8_t(0x80 | (code & 0x3F));
        *cursor += 3;
    } else if (code < 0x200000) {
        if (!Room(p, end, 4, ok)) return;
        p[0] = uint8_t(0xF0 | (code >> 18));
        p[1] = uint8_t(0x80 | ((code >> 12) & 0x3F));
        p[2] = uint8_t(0x80 | ((code >> 6) & 0x3F));
        p[3] = uint8_t(0x80 | (code & 0x3F));
        *cursor += 4;
    }
    // Larger codes have no UTF-8 form here and are dropped.
}

void WriteUtf7Char(uint32_t code, uint8_t** cursor, uint8_t* end, bool* ok, CharWriterState* st) {
    if (st == nullptr) {
        *ok = false;
        return;
    }
    uint8_t*& p = *cursor;
    if (st->mode == kUtf7Base64) {
        // Only characters of the direct set end a run; optional ones and '+' are encoded inside
        // it.
        if (code < 0x80 && InDirectSet(code)) {
            // Close the shift, then write the character directly. The dash is needed when the
            // character would otherwise read as part of the base64 run.
            bool dash = IsBase64Char(code) || code == '-';
            // Counts the provisional character, which is already in the buffer but not yet passed,
            // then the dash and the character itself.
            long need = (st->finalOrOffset ? 1 : 0) + (dash ? 1 : 0) + 1;
            if (!Room(p, end, need, ok)) return;
            if (st->finalOrOffset) ++p;
            if (dash) *p++ = '-';
            // Everything before this point is complete without further closing, so EndCharWriter
            // can cut back to here.
            st->commitMark = p;
            st->mode = kUtf7Direct;
            st->finalOrOffset = 0;
            *p++ = uint8_t(code);
            return;
        }
    } else {
        // Outside a run a plus sign would open a shift, so it is written as "+-", which
        // ReadUtf7Unit turns back into '+'.
        if (code == '+') {
            if (Room(p, end, 2, ok)) {
                *p++ = '+';
                *p++ = '-';
            }
            return;
        }
        if (code < 0x80 && (InDirectSet(code) || InOptionalSet(code))) {
            if (Room(p, end, 1, ok)) *p++ = uint8_t(code);
            return;
        }
    }
    uint16_t units[2];
    int count = 1;
    if (code >= 0x10000) {
        units[0] = uint16_t(0xD800 | (((code - 0x10000) >> 10) & 0x3FF));
        units[1] = uint16_t(0xDC00 | (code & 0x3FF));
        count = 2;
    } else {
        units[0] = uint16_t(code);
    }
    // Room for the encoded units and for the closing dash, so that the shift can always be closed.
    if (st->mode != kUtf7Base64) {
        // For one unit this asks for 5 bytes: the '+', three base64 characters and the dash.
        if (!Room(p, end, 1 + Utf7EncodedRoom(count, 0) + 1, ok)) return;
        // Set before the '+', so cutting back removes the whole run and not just its end.
        st->commitMark = p;
        *p++ = '+';
        st->mode = kUtf7Base64;
        st->finalOrOffset = 0;
    } else if (!Room(p, end, Utf7EncodedRoom(count, st->finalOrOffset) + 1, ok)) {
        return;
    }
    EncodeUtf7Units(units, count, cursor, st);
}

// ---------------------------------------------------------------- states

CharReader GetCharReader(uint16_t cp) {
    // A page not listed is read as single bytes. The pages 65000 and 20002 to 20004 need the state
    // from NewCharReaderState, as their readers fail without one.
    switch (cp) {
        case 932: case 10001: return ReadShiftJisChar;
        case 950: case 936: case 949: case 1361: case 20014: return ReadDoubleByteChar;
        case 10002: case 10003: case 10025: return ReadMacDoubleByteChar;
        case 20001: case 20009: case 20013: return ReadEucChar;
        case 20002: case 20003: case 20004: return ReadIso2022Char;
        case 1200: return ReadUtf16LEChar;
        case 1201: return ReadUtf16BEChar;
        case 12000: return ReadUtf32LEChar;
        case 12001: return ReadUtf32BEChar;
        case 65000: return ReadUtf7Char;
        case 65001: return ReadUtf8Char;
        default: return ReadSingleByteChar;
    }
}

CharWriter GetCharWriter(uint16_t cp) {
    switch (cp) {
        // The grouping differs from that of the readers: 950 and 10002 share the Shift-JIS writer,
        // so their single-byte codes above 0x80 stay one byte.
        case 932: case 10001: case 950: case 10002: return WriteShiftJisBig5Char;
        case 936: case 949: case 1361: case 20014: case 10003: case 10025: return WriteDoubleByteChar;
        case 20001: case 20009: case 20013: return WriteEucChar;
        case 20002: case 20003: case 20004: return WriteIso2022Char;
        case 1200: return WriteUtf16LEChar;
        case 1201: return WriteUtf16BEChar;
        case 12000: return WriteUtf32LEChar;
        case 12001: return WriteUtf32BEChar;
        case 65000: return WriteUtf7Char;
        case 65001: return WriteUtf8Char;
        default: return WriteSingleByteChar;
    }
}

namespace {
// For UTF-7 this is 0, which is also the right starting phase and offset, since the same field
// holds them.
uint8_t FinalFor(uint16_t cp) { return cp == 20002 ? 'B' : cp == 20003 ? 'C' : cp == 20004 ? 'A' : 0; }
bool IsShiftCodePage(uint16_t cp) { return cp == 65000 || (cp >= 20002 && cp <= 20004); }
}  // namespace

CharReaderState* NewCharReaderState(uint8_t* outputStart, uint16_t cp) {
    // Null means either that the page needs no state or that memory ran out. The caller owns a
    // state until it passes it to EndCharReader.
    if (!IsShiftCodePage(cp)) return nullptr;
    auto* st = new (std::nothrow) CharReaderState();
    if (st == nullptr) return nullptr;
    st->outputMark = outputStart;
    st->finalOrPhase = FinalFor(cp);
    return st;
}

CharWriterState* NewCharWriterState(uint8_t* outputStart, uint16_t cp) {
    if (!IsShiftCodePage(cp)) return nullptr;
    auto* st = new (std::nothrow) CharWriterState();
    if (st == nullptr) return nullptr;
    // Gives EndCharWriter a place to cut back to before any run has been opened.
    st->commitMark = outputStart;
    st->finalOrOffset = FinalFor(cp);
    return st;
}

void EndCharReader(uint8_t** outputCursor, uint8_t*, const uint8_t** inputCursor, bool keepShift, uint16_t cp,
                   CharReaderState** state) {
    if (state == nullptr || *state == nullptr) return;
    CharReaderState* st = *state;
    // The input ended inside a shift. Unless the shift is to be kept, both cursors go back to the
    // marks, so the caller can convert that part again together with the input that follows.
    if (IsShiftCodePage(cp) && st->mode != 0 && !keepShift) {
        if (outputCursor != nullptr && st->outputMark != nullptr) *outputCursor = st->outputMark;
        if (inputCursor != nullptr && st->inputMark != nullptr) *inputCursor = st->inputMark;
    }
    delete st;
    *state = nullptr;
}

void EndCharWriter(uint8_t** outputCursor, uint8_t* outputEnd, uint16_t cp, CharWriterState** state) {
    if (state == nullptr || *state == nullptr) return;
    CharWriterState* st = *state;
    if (outputCursor != nullptr && *outputCursor != nullptr) {
        uint8_t*& p = *outputCursor;
        if (cp >= 20002 && cp <= 20004 && st->mode != 0) {
            // WriteIso2022Char keeps these three bytes free after each shifted character, so the
            // escape fits when the same buffer end is passed here.
            if (outputEnd - p >= 3) {
                p[0] = 0x1B;
                p[1] = '(';
                p[2] = st->finalOrOffset == 'A' ? 'T' : st->finalOrOffset == 'C' ? 'B' : 'J';
                p += 3;
            } else {
                p = st->commitMark;
            }
        } else if (cp == 65000 && st->mode == kUtf7Base64) {
            // A provisional character needs its own byte besides the dash. If they do not fit, the
            // output is cut back to where it was last complete.
            long need = st->finalOrOffset ? 2 : 1;
            if (outputEnd - p >= need) {
                if (st->finalOrOffset) ++p;
                *p++ = '-';
            } else {
                p = st->commitMark;
            }
        }
    }
    delete st;
    *state = nullptr;
}

int ReadTextSignature(const uint8_t** cursor, int64_t* length, uint16_t* codePage) {
    const uint8_t* p = *cursor;
    int64_t n = *length;
    int size = 0;
    uint16_t cp = 0;
    // The four-byte forms must be tested first: 0xFF 0xFE 0 0 also begins with the UTF-16
    // signature and would otherwise be taken for page 1200. For UTF-8 the encoded form of U+FFFE
    // is accepted as well.
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) size = 4, cp = 12001;
    else if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) size = 4, cp = 12000;
    else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) size = 2, cp = 1201;
    else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) size = 2, cp = 1200;
    else if (n >= 3 && p[0] == 0xEF && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && p[2] == 0xBE)))
        size = 3, cp = 65001;
    // Without a signature the cursor, the length and the code page are left as the caller had
    // them.
    if (size == 0) return 0;
    *cursor = p + size;
    *length = n - size;
    *codePage = cp;
    return size;
}

int WriteTextSignature(uint8_t** cursor, int64_t room, uint16_t cp) {
    static const uint8_t kLE16[] = {0xFF, 0xFE}, kBE16[] = {0xFE, 0xFF}, kLE32[] = {0xFF, 0xFE, 0, 0},
                         kBE32[] = {0, 0, 0xFE, 0xFF}, kUtf8[] = {0xEF, 0xBB, 0xBF};
    const uint8_t* sig = nullptr;
    int size = 0;
    switch (cp) {
        case 1200: sig = kLE16, size = 2; break;
        case 1201: sig = kBE16, size = 2; break;
        case 12000: sig = kLE32, size = 4; break;
        case 12001: sig = kBE32, size = 4; break;
        case 65001: sig = kUtf8, size = 3; break;
        default: return 0;
    }
    // The result is 0 both here and for a page without a signature; in neither case is anything
    // written.
    if (room < size) return 0;
    for (int i = 0; i < size; ++i) (*cursor)[i] = sig[i];
    *cursor += size;
    return size;
}

// ---------------------------------------------------------------- single characters

void EncodeUtf8Char(uint32_t code, uint8_t* buffer, int* length) {
    uint8_t* p = buffer;
    bool ok = true;
    // The buffer must hold four bytes. A code from 0x200000 up writes nothing and gives length 0.
    WriteUtf8Char(code, &p, buffer + 4, &ok, nullptr);
    if (length) *length = int(p - buffer);
}

void EncodeUtf16LEChar(uint32_t code, uint8_t* buffer, int* length) {
    uint8_t* p = buffer;
    bool ok = true;
    // The length is 2, or 4 for codes from 0x10000 up, so the buffer must have room for four
    // bytes.
    WriteUtf16LEChar(code, &p, buffer + 4, &ok, nullptr);
    if (length) *length = int(p - buffer);
}

void EncodeUtf16BEChar(uint32_t code, uint8_t* buffer, int* length) {
    uint8_t* p = buffer;
    bool ok = true;
    WriteUtf16BEChar(code, &p, buffer + 4, &ok, nullptr);
    if (length) *length = int(p - buffer);
}

uint32_t DecodeUtf8Char(const uint8_t* buffer, int* length) {
    const uint8_t* p = buffer;
    bool ok = true;
    // The reader is told that four bytes are there, so the buffer must have that many. A first
    // byte that announces a longer sequence gives code 0 and length 0.
    uint32_t c = ReadUtf8Char(&p, buffer + 4, &ok, nullptr, nullptr);
    if (length) *length = int(p - buffer);
    return c;
}

uint32_t DecodeUtf16LEChar(const uint8_t* buffer) {
    const uint8_t* p = buffer;
    bool ok = true;
    // Four bytes must be readable, because a high surrogate makes the reader look at the second
    // unit.
    return ReadUtf16LEChar(&p, buffer + 4, &ok, nullptr, nullptr);
}

uint32_t DecodeUtf16BEChar(const uint8_t* buffer) {
    const uint8_t* p = buffer;
    bool ok = true;
    // As in the little-endian form, a lone surrogate in the first unit gives the replacement code.
    return ReadUtf16BEChar(&p, buffer + 4, &ok, nullptr, nullptr);
}
