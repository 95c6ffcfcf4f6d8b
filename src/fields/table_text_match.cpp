// Text matching of table panes.
#include "fields/table_text_match.h"

#include "runtime/pstring.h"

namespace {

// Upper case of the letters reports hold: ASCII, Latin-1, Greek and Cyrillic; 0 when none.
uint16_t UpperOf(uint16_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 32);
    // 0xF7 is the division sign, inside the range of small letters but without case; shifting it
    // would make it match 0xD7, the multiplication sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    // 0x3C2, the final sigma, is left out because 0x3C2 - 32 is 0x3A2, which is no letter; it
    // matches just itself.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<uint16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<uint16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<uint16_t>(c - 80);
    return 0;
}

uint16_t LowerOf(uint16_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint16_t>(c + 32);
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<uint16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<uint16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<uint16_t>(c + 80);
    return 0;
}

}  // namespace

// The cut counts bytes before decoding, so 200 two-byte characters are read as 127 whole ones and
// one leftover lead byte. The caller's array needs room for kMatchUnits entries.
int Utf8ToUnits(const char* text, int32_t length, uint16_t* units) {
    if (!text || length <= 0) return 0;
    if (length > kMatchUnits) length = kMatchUnits;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int n = 0, i = 0;
    while (i < length && n < kMatchUnits) {
        uint32_t c = DecodeUtf8Lenient(s, length, &i);
        if (c >= 0x10000) {
            if (n + 2 > kMatchUnits) break;
            // Surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and whose
            // low ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            units[n++] = static_cast<uint16_t>(0xD800 | (c >> 10));
            units[n++] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
        } else {
            units[n++] = static_cast<uint16_t>(c);
        }
    }
    return n;
}

bool UnitMatches(uint16_t pattern, uint16_t cell) {
    if (pattern == cell) return true;
    // Case is changed on the pattern's side alone; the lower case is tried just when the pattern
    // unit has no upper case.
    const uint16_t upper = UpperOf(pattern);
    if (upper) return upper == cell;
    const uint16_t lower = LowerOf(pattern);
    return lower && lower == cell;
}

// Tries each start where the whole pattern still fits, so c[at + k] stays inside the cell. An
// empty pattern is found even in an empty cell.
bool UnitsContain(const uint16_t* c, int nc, const uint16_t* f, int nf) {
    if (nf <= 0) return true;
    for (int at = 0; at + nf <= nc; ++at) {
        int k = 0;
        while (k < nf && UnitMatches(f[k], c[at + k])) ++k;
        if (k == nf) return true;
    }
    return false;
}

void PrepareAsciiFilter(const uint16_t* units, int count, AsciiFilter* filter) {
    // Cleared first and set last, so an early return on an empty, overlong or non-ASCII filter
    // leaves it unusable even if it was prepared before.
    filter->usable = false;
    filter->length = 0;
    if (count <= 0 || count > kMatchUnits) return;
    for (int k = 0; k < count; ++k) {
        const uint16_t u = units[k];
        if (u >= 0x80) return;
        uint16_t alt = UpperOf(u);
        if (!alt) alt = LowerOf(u);
        filter->exact[k] = static_cast<uint8_t>(u);
        // A unit without case is stored twice, so the search needs no special case: 'a' gives 0x61
        // and 0x41, '7' gives 0x37 and 0x37.
        filter->other[k] = static_cast<uint8_t>(alt ? alt : u);
    }
    filter->length = count;
    filter->usable = true;
}

bool AsciiContains(const char* cell, int32_t cellLength, const AsciiFilter& filter) {
    const int nf = filter.length;
    if (nf <= 0) return true;
    if (!cell) return false;
    // The same byte limit as Utf8ToUnits, so both searches look at the same part of a long cell.
    const int32_t n = cellLength > kMatchUnits ? kMatchUnits : cellLength;
    const auto* c = reinterpret_cast<const uint8_t*>(cell);
    const uint8_t f0 = filter.exact[0], a0 = filter.other[0];
    for (int32_t at = 0; at + nf <= n; ++at) {
        if (c[at] != f0 && c[at] != a0) continue;
        int k = 1;
        while (k < nf && (c[at + k] == filter.exact[k] || c[at + k] == filter.other[k])) ++k;
        if (k == nf) return true;
    }
    return false;
}

bool CellContainsFilter(const char* cell, int32_t cellLength, const char* filter, int32_t filterLength) {
    uint16_t c[kMatchUnits], f[kMatchUnits];
    const int nc = Utf8ToUnits(cell, cellLength, c);
    const int nf = Utf8ToUnits(filter, filterLength, f);
    return UnitsContain(c, nc, f, nf);
}

int TypeAheadMatch(const char* cell, int32_t cellLength, const uint16_t* buffer, int bufferLength) {
    if (bufferLength <= 0) return 0;
    uint16_t c[kMatchUnits];
    const int nc = Utf8ToUnits(cell, cellLength, c);
    // A cell shorter than the buffer cannot start with it, and the loop below relies on c holding
    // at least bufferLength units.
    if (nc < bufferLength) return 0;
    for (int k = 0; k < bufferLength; ++k)
        if (!UnitMatches(buffer[k], c[k])) return 0;
    // With "to" typed, the cell "Total" gives 1; with "total" typed it gives 2.
    return nc == bufferLength ? 2 : 1;
}

void CTypeAheadBuffer::Add(uint16_t character, uint32_t ticks, uint32_t pauseTicks, bool fresh) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    if (fresh || ticks - lastTicks_ > pauseTicks) length_ = 0;
    lastTicks_ = ticks;
    // Characters beyond the limit are dropped, but their time was recorded above, so continued
    // typing does not count as a pause.
    if (length_ < kTypeAheadUnits) units_[length_++] = character;
}
