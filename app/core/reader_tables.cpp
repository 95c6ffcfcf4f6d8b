// The readers' run tables, their shared line reading and number helpers, and the installation of
// the readers into the engine's hooks.
#include "core/reader_tables.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/diskuse_reader.h"
#include "core/format8_reader.h"
#include "core/ip_country.h"
#include "core/perf_samples.h"
#include "core/reader_lines_loop.h"
#include "core/live_counters.h"
#include "core/speedtally_search.h"
#include "core/voice_reader.h"
#include "core/vozeveva_app.h"
#include "core/web_reader.h"
#include "files/textfile.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif


void ClearReaderTables() {
    ReaderData& r = Readers();
    r.UserCountsByFile.clear();
    r.ContainerOpenCounts.clear();
    r.DiskUseRecords.clear();
    r.DiskUseByVolume.clear();
    r.DiskUseTotals = DiskUseRecord{};
    ResetFormat8Cache();
    ClearWebTables();
    ClearVoiceTables();
    ClearLiveData();
}

namespace {

// Makes the fields whose ends a splitter placed in out->field.ends from [1] on: each delimiter
// ends a field and becomes a NUL (with kNuls off, the splitter wrote the NULs itself); text after
// the last field a line may have is ignored, and an empty text has no field.
template <bool kNuls = true>
__attribute__((always_inline)) inline void FinishFields(char* text, size_t found, size_t end, SplitLine* out) {
    const size_t fields = std::min<size_t>(found, kMaxRecordFields);
    uint32_t* ends = out->field.ends;
    out->field.text = text;
    ends[0] = UINT32_MAX;
    if constexpr (kNuls) {
        for (size_t k = 1; k <= fields; ++k) text[ends[k]] = '\0';
    }
    out->count = static_cast<int>(fields);
    if (fields < static_cast<size_t>(kMaxRecordFields) && end > 0) ends[++out->count] = static_cast<uint32_t>(end);
}

// The same from the delimiters' positions placed elsewhere.
template <typename Position>
__attribute__((always_inline)) inline void MakeFields(char* text, const Position* at, size_t found, size_t end,
                                                      SplitLine* out) {
    const size_t fields = std::min<size_t>(found, kMaxRecordFields);
    for (size_t k = 0; k < fields; ++k) out->field.ends[k + 1] = static_cast<uint32_t>(at[k]);
    FinishFields(text, found, end, out);
}

}  // namespace

#ifdef __SSE2__
namespace {

// The bits set in a 16-bit mask, without the library call that a processor without its own count
// instruction gets for __builtin_popcount.
size_t BitsSet16(unsigned x) {
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0f0fu;
    return (x + (x >> 8)) & 0x1fu;
}

size_t BitsSet32(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    return (x * 0x01010101u) >> 24;
}

// Writes the positions (i + bit number) of the set bits of a block's mask from at[found] on, four
// at a time without a test: how many delimiters a block holds varies from block to block, and a
// loop with a test per delimiter cost more in mispredicted branches than the rest. Bit 32 keeps the
// count of trailing zeros defined once the mask is used up; those positions lie past the count and
// are never read.
template <bool kCountInstruction, typename Position>
__attribute__((always_inline)) inline size_t PlacePositions(uint32_t mask, size_t i, Position* at, size_t found) {
    const size_t inBlock = kCountInstruction ? static_cast<size_t>(__builtin_popcount(mask)) : BitsSet32(mask);
    uint64_t bits = mask;
    for (size_t k = found; k < found + inBlock; k += 4) {
        at[k] = static_cast<Position>(i + static_cast<size_t>(__builtin_ctzll(bits | (uint64_t{1} << 32))));
        bits &= bits - 1;
        at[k + 1] = static_cast<Position>(i + static_cast<size_t>(__builtin_ctzll(bits | (uint64_t{1} << 32))));
        bits &= bits - 1;
        at[k + 2] = static_cast<Position>(i + static_cast<size_t>(__builtin_ctzll(bits | (uint64_t{1} << 32))));
        bits &= bits - 1;
        at[k + 3] = static_cast<Position>(i + static_cast<size_t>(__builtin_ctzll(bits | (uint64_t{1} << 32))));
        bits &= bits - 1;
    }
    return found + inBlock;
}

// The 32-byte piece of text[0, length) from i on, as two halves: the last piece of a text of 32
// bytes or more is read as the 32 bytes that end it, *seen giving the bytes already looked at (to
// be shifted out of the masks); a shorter text is copied out, padded with NULs.
__attribute__((always_inline)) inline void LoadPieceSse2(const char* text, size_t length, size_t i, __m128i* lo,
                                                         __m128i* hi, unsigned* seen) {
    *seen = 0;
    if (i + 32 <= length) {
        *lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        *hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 16));
    } else if (length >= 32) {
        *lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + length - 32));
        *hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + length - 16));
        *seen = static_cast<unsigned>(i - (length - 32));
    } else {
        alignas(16) char tail[32] = {};
        std::memcpy(tail, text + i, length - i);
        *lo = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
        *hi = _mm_load_si128(reinterpret_cast<const __m128i*>(tail + 16));
    }
}

// The bytes of two halves that equal one of the byte vectors given, as a 32-bit mask.
__attribute__((always_inline)) inline uint32_t MaskOf(__m128i lo, __m128i hi, __m128i a) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, a))) |
           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, a))) << 16;
}

// Taking and splitting a line a piece at a time: the delimiters' positions so far, and where the
// text (its first NUL or line end) and the line end lie once seen. A line lies in a window of
// kLineWindow bytes, so its positions are kept in 32 bits; that their type is not the counts'
// also tells the compiler that storing one never changes a count, which then stays in a register.
struct TakeState {
    uint32_t at[kFieldEndRoom];
    size_t found = 0;
    size_t lineEnd;
    size_t textEnd = SIZE_MAX;
};

// One piece's masks of line ends, NULs and delimiters (the bytes before i shifted out): the
// delimiters before the text's end are placed; true once the line's end is found.
template <bool kCountInstruction>
__attribute__((always_inline)) inline bool TakePiece(uint32_t ends, uint32_t nuls, uint32_t delimiters, size_t i,
                                                     TakeState* t) {
    if (t->textEnd == SIZE_MAX) {
        const uint32_t stops = nuls | ends;
        if (stops != 0) delimiters &= (stops & (0u - stops)) - 1;
        if (t->found < static_cast<size_t>(kMaxRecordFields)) {
            t->found = PlacePositions<kCountInstruction>(delimiters, i, t->at, t->found);
        }
        if (stops != 0) t->textEnd = i + static_cast<size_t>(__builtin_ctz(stops));
    }
    if (ends == 0) return false;
    t->lineEnd = i + static_cast<size_t>(__builtin_ctz(ends));
    return true;
}

// The splitter over sixteen-byte registers, for every x86-64 processor. While 32 whole bytes remain
// they are taken as one block of two loads: a record of some eighty bytes then needs two or three
// blocks, and the count of delimiters (costly without a count instruction) is worked out once per
// 32 bytes instead of once per 16.
void SplitSse2(char* text, size_t length, char delimiter, SplitLine* out) {
    size_t at[kFieldEndRoom];
    size_t found = 0;
    size_t end = length;
    const __m128i delimiters = _mm_set1_epi8(delimiter);
    const __m128i zeros = _mm_setzero_si128();
    size_t i = 0;
    bool ended = false;
    for (; i + 32 <= length && found < kMaxRecordFields; i += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 16));
        const uint32_t nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, zeros))) |
                             static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, zeros))) << 16;
        uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, delimiters))) |
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, delimiters))) << 16;
        if (nul != 0) mask &= (nul & (0u - nul)) - 1;  // only delimiters before the NUL
        found = PlacePositions<false>(mask, i, at, found);
        if (nul != 0) {
            end = i + static_cast<size_t>(__builtin_ctz(nul));
            ended = true;
            break;
        }
    }
    for (; !ended && i < length && found < kMaxRecordFields; i += 16) {
        // The last piece of a text of 16 bytes or more is read as the 16 bytes that end the text,
        // the bytes already seen shifted out; a shorter text is copied out, padded with zeros that
        // read as its end.
        __m128i v;
        unsigned seen = 0;
        if (i + 16 <= length) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        } else if (length >= 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + length - 16));
            seen = static_cast<unsigned>(i - (length - 16));
        } else {
            alignas(16) char tail[16] = {};
            std::memcpy(tail, text + i, length - i);
            v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
        }
        const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zeros))) >> seen;
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, delimiters))) >> seen;
        if (nul != 0) mask &= (nul & (0u - nul)) - 1;
        // A 16-bit count is cheaper than the 32-bit one without the instruction.
        const size_t inBlock = BitsSet16(mask);
        for (size_t k = found; k < found + inBlock; k += 4) {
            at[k] = i + static_cast<size_t>(__builtin_ctz(mask | 0x10000u));
            mask &= mask - 1;
            at[k + 1] = i + static_cast<size_t>(__builtin_ctz(mask | 0x10000u));
            mask &= mask - 1;
            at[k + 2] = i + static_cast<size_t>(__builtin_ctz(mask | 0x10000u));
            mask &= mask - 1;
            at[k + 3] = i + static_cast<size_t>(__builtin_ctz(mask | 0x10000u));
            mask &= mask - 1;
        }
        found += inBlock;
        if (nul != 0) {
            end = i + static_cast<size_t>(__builtin_ctz(nul));
            break;
        }
    }
    MakeFields(text, at, found, end, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The splitter over 32-byte registers with the count instruction, for processors that have them:
// one compare per 32 bytes, the last piece read as the 32 bytes that end the text.
#define QN_SPLIT_AVX2 1
// LoadPieceSse2 in one register.
__attribute__((target("avx2"), always_inline)) inline __m256i LoadPieceAvx2(const char* text, size_t length, size_t i,
                                                                          unsigned* seen) {
    *seen = 0;
    if (i + 32 <= length) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
    if (length >= 32) {
        *seen = static_cast<unsigned>(i - (length - 32));
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + length - 32));
    }
    alignas(32) char tail[32] = {};
    std::memcpy(tail, text + i, length - i);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
}

__attribute__((target("avx2,popcnt,bmi"))) void SplitAvx2(char* text, size_t length, char delimiter,
                                                          SplitLine* out) {
    size_t at[kFieldEndRoom];
    size_t found = 0;
    size_t end = length;
    const __m256i delimiters = _mm256_set1_epi8(delimiter);
    const __m256i zeros = _mm256_setzero_si256();
    for (size_t i = 0; i < length && found < kMaxRecordFields; i += 32) {
        unsigned seen;
        const __m256i v = LoadPieceAvx2(text, length, i, &seen);
        const uint32_t nul = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zeros))) >> seen;
        uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, delimiters))) >> seen;
        if (nul != 0) mask &= (nul & (0u - nul)) - 1;
        found = PlacePositions<true>(mask, i, at, found);
        if (nul != 0) {
            end = i + static_cast<size_t>(__builtin_ctz(nul));
            break;
        }
    }
    MakeFields(text, at, found, end, out);
}
#endif

}  // namespace
#endif

// Finds the delimiters first, then makes the fields; every record pays for this, so the delimiters
// are looked for a register's width at a time, with the widest registers the processor has.
void SplitRecordFields(char* text, size_t length, char delimiter, SplitLine* out) {
#ifdef QN_SPLIT_AVX2
    static const bool wide = SplitterHasWideRegisters();
    if (wide) {
        SplitAvx2(text, length, delimiter, out);
        return;
    }
#endif
    SplitRecordFieldsPortable(text, length, delimiter, out);
}

bool SplitterHasWideRegisters() {
#ifdef QN_SPLIT_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
#else
    return false;
#endif
}

void SplitRecordFieldsWide(char* text, size_t length, char delimiter, SplitLine* out) {
#ifdef QN_SPLIT_AVX2
    if (SplitterHasWideRegisters()) {
        SplitAvx2(text, length, delimiter, out);
        return;
    }
#endif
    SplitRecordFieldsPortable(text, length, delimiter, out);
}

void SplitRecordFieldsPortable(char* text, size_t length, char delimiter, SplitLine* out) {
#ifdef __SSE2__
    SplitSse2(text, length, delimiter, out);
#else
    size_t at[kMaxRecordFields];
    size_t found = 0;
    size_t end = length;
    for (size_t i = 0; i < length && found < kMaxRecordFields; ++i) {
        if (text[i] == '\0') {
            end = i;
            break;
        }
        if (text[i] == delimiter) at[found++] = i;
    }
    MakeFields(text, at, found, end, out);
#endif
}

namespace {

// A line end is one CR or LF, or a CR and an LF in either order: the bytes of the end at `end`,
// which become NULs.
size_t EndLine(char* text, size_t end) {
    const size_t endBytes = text[end + 1] == (text[end] == '\n' ? '\r' : '\n') ? 2 : 1;
    text[end] = '\0';
    if (endBytes == 2) text[end + 1] = '\0';
    return endBytes;
}

#ifdef __SSE2__
// The end of taking and splitting a line: nothing when its end was not found in the window,
// else its end's NULs, its fields and the bytes it takes.
// Inline, so that the wide-register version never calls into code without them with its
// registers' upper halves in use.
// kPlaced: the positions were placed where the fields' ends go (`at` is out->field.ends + 1).
// kNuls: the delimiters that end fields are still to become NULs.
template <bool kPlaced, bool kNuls = true>
__attribute__((always_inline)) inline int32_t FinishTake(char* text, size_t window, const uint32_t* at, size_t found,
                                                         size_t lineEnd, size_t textEnd, SplitLine* out,
                                                         int32_t* textLength) {
    if (lineEnd + 1 >= window) return 0;
    const size_t endBytes = EndLine(text, lineEnd);
    const size_t end = std::min(textEnd, lineEnd);
    if constexpr (kPlaced) {
        FinishFields<kNuls>(text, found, end, out);
    } else {
        MakeFields(text, at, found, end, out);
    }
    if (textLength) *textLength = static_cast<int32_t>(end);
    return static_cast<int32_t>(lineEnd + endBytes);
}
#endif

}  // namespace

std::string_view FieldAhead(const char* p, int32_t n, char delimiter, int k) {
#ifdef __SSE2__
    if (n < 64) return {};
    const __m128i d = _mm_set1_epi8(delimiter), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    uint64_t delimiters = 0, ends = 0;
    for (int piece = 0; piece < 4; ++piece) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * piece));
        delimiters |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, d)))} << (16 * piece);
        ends |= uint64_t{static_cast<uint32_t>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))))}
                << (16 * piece);
    }
    // The delimiters before the line's end, without a branch per delimiter (a record's fields vary
    // in length, and a loop over them cost more in mispredicted branches than the look-up it
    // serves): the k-th starts the field, the next one or the line's end ends it.
    if (ends != 0) delimiters &= (ends & (0 - ends)) - 1;
    int from = 0;
    if (k > 0) {
        for (int i = 1; i < k; ++i) delimiters &= delimiters - 1;
        if (delimiters == 0) return {};
        from = __builtin_ctzll(delimiters) + 1;
        delimiters &= delimiters - 1;
    }
    const uint64_t stop = delimiters != 0 ? delimiters : ends;
    if (stop == 0) return {};
    const int to = __builtin_ctzll(stop);
    return std::string_view(p + from, static_cast<size_t>(to - from));
#else
    (void)p;
    (void)n;
    (void)delimiter;
    (void)k;
    return {};
#endif
}

int32_t TakeLineInPlace(char* text, int32_t n) {
    const size_t window = static_cast<size_t>(std::max(0, std::min(n, kLineWindow)));
    // The line's end is its first CR or LF: both are looked for in one pass, 32 bytes a step.
    size_t end = window;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (size_t i = 0; i < window; i += 32) {
        __m128i lo, hi;
        unsigned seen;
        LoadPieceSse2(text, window, i, &lo, &hi, &seen);
        const uint32_t hits = (MaskOf(lo, hi, cr) | MaskOf(lo, hi, lf)) >> seen;
        if (hits != 0) {
            end = i + static_cast<size_t>(__builtin_ctz(hits));
            break;
        }
    }
#else
    for (size_t i = 0; i < window; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            end = i;
            break;
        }
    }
#endif
    if (end + 1 >= window) return 0;
    return static_cast<int32_t>(end + EndLine(text, end));
}

#if defined(QN_SPLIT_AVX2)
namespace {

// PlacePositions over a 64-bit mask, with the instruction that counts trailing zeros of 0 as 64
// (the positions past the mask's last lie past the count and are never read).
__attribute__((target("avx2,popcnt,bmi"), always_inline)) inline size_t PlacePositions64(uint64_t mask, size_t i,
                                                                                      uint32_t* at, size_t found) {
    const size_t inBlock = static_cast<size_t>(__builtin_popcountll(mask));
    uint64_t bits = mask;
    for (size_t k = found; k < found + inBlock; k += 4) {
        at[k] = static_cast<uint32_t>(i + _tzcnt_u64(bits));
        bits = _blsr_u64(bits);
        at[k + 1] = static_cast<uint32_t>(i + _tzcnt_u64(bits));
        bits = _blsr_u64(bits);
        at[k + 2] = static_cast<uint32_t>(i + _tzcnt_u64(bits));
        bits = _blsr_u64(bits);
        at[k + 3] = static_cast<uint32_t>(i + _tzcnt_u64(bits));
        bits = _blsr_u64(bits);
    }
    return found + inBlock;
}

__attribute__((target("avx2"), always_inline)) inline uint64_t MaskOf64(__m256i lo, __m256i hi, __m256i a) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, a)))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, a)))) << 32;
}

// The bytes of a piece from `seen` on, to text[i]: the last piece of a copied line, whose first
// bytes were written with the piece before (NULs in).
__attribute__((target("avx2"), always_inline)) inline void StorePieceTail(char* text, __m256i lo, __m256i hi,
                                                                        unsigned seen) {
    alignas(32) char piece[64];
    _mm256_store_si256(reinterpret_cast<__m256i*>(piece), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(piece + 32), hi);
    std::memcpy(text, piece + seen, 64 - seen);
}

// TakeAndSplitLine over 32-byte registers with the bit-count instructions, 64 bytes a step: a
// record of some eighty bytes then takes two steps, not three. A window of under 64 bytes (the
// end of a block read) is left to the portable splitter, so that the loop reads the text where it
// lies; the counts are kept in locals, which stay in registers.
// kCopy: the line is read from `source` and written to `text` as it would lie after being taken in
// place, each piece written whole from the registers, the delimiters that end fields as NULs
// (kept delimiters past the last field a line may have are put back after); else `source` is
// `text` and the line is taken in place.
template <bool kCopy>
__attribute__((target("avx2,popcnt,bmi"), always_inline)) inline int32_t TakeAndSplitAvx2(
    const char* source, char* text, int32_t n, char delimiter, SplitLine* out, int32_t* textLength) {
    if (n < 64) {
        if constexpr (kCopy) std::memcpy(text, source, static_cast<size_t>(std::max(n, 0)));
        return TakeAndSplitLinePortable(text, n, delimiter, out, textLength);
    }
    const size_t window = static_cast<size_t>(std::min(n, kLineWindow));
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), zeros = _mm256_setzero_si256(),
                  delimiters = _mm256_set1_epi8(delimiter);
    // Each byte's place in a piece, to tell the bytes before the text's end from those after.
    const __m256i placesLo = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                              20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i placesHi = _mm256_add_epi8(placesLo, _mm256_set1_epi8(32));
    uint32_t* const at = out->field.ends + 1;
    size_t found = 0, textEnd = SIZE_MAX, lineEnd = window;
    if constexpr (kCopy) {
        // The bytes come from memory not yet in the processor's cache (another copy would have
        // brought them): the next lines' are asked for while this one is split.
        _mm_prefetch(source + kLineWindow, _MM_HINT_T0);
        _mm_prefetch(source + kLineWindow + 64, _MM_HINT_T0);
    }
    for (size_t i = 0; i < window; i += 64) {
        // The last piece is read as the 64 bytes that end the window, those already seen shifted
        // out of the masks.
        const size_t from = std::min(i, window - 64);
        const unsigned seen = static_cast<unsigned>(i - from);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + from));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + from + 32));
        const uint64_t ends = (MaskOf64(lo, hi, cr) | MaskOf64(lo, hi, lf)) >> seen;
        __m256i copyLo = lo, copyHi = hi;
        if (textEnd == SIZE_MAX) {
            const uint64_t stops = (MaskOf64(lo, hi, zeros) >> seen) | ends;
            uint64_t marks = MaskOf64(lo, hi, delimiters) >> seen;
            if (stops != 0) marks &= _blsi_u64(stops) - 1;
            if (found < static_cast<size_t>(kMaxRecordFields)) {
                found = PlacePositions64(marks, i, at, found);
                if constexpr (kCopy) {
                    const __m256i stop =
                        _mm256_set1_epi8(static_cast<char>(stops != 0 ? seen + _tzcnt_u64(stops) : 64));
                    copyLo = _mm256_andnot_si256(
                        _mm256_and_si256(_mm256_cmpeq_epi8(lo, delimiters), _mm256_cmpgt_epi8(stop, placesLo)), lo);
                    copyHi = _mm256_andnot_si256(
                        _mm256_and_si256(_mm256_cmpeq_epi8(hi, delimiters), _mm256_cmpgt_epi8(stop, placesHi)), hi);
                }
            }
            if (stops != 0) textEnd = i + static_cast<size_t>(_tzcnt_u64(stops));
        }
        if constexpr (kCopy) {
            if (seen == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(text + from), copyLo);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(text + from + 32), copyHi);
            } else {
                StorePieceTail(text + i, copyLo, copyHi, seen);
            }
        }
        if (ends != 0) {
            lineEnd = i + static_cast<size_t>(_tzcnt_u64(ends));
            break;
        }
    }
    if constexpr (kCopy) {
        for (size_t k = kMaxRecordFields; k < found; ++k) text[at[k]] = delimiter;
        // The byte after the line's end tells a one-byte end from a two-byte one.
        if (lineEnd + 1 < window) text[lineEnd + 1] = source[lineEnd + 1];
    }
    return FinishTake<true, !kCopy>(text, window, at, found, lineEnd, textEnd, out, textLength);
}

__attribute__((target("avx2,popcnt,bmi"))) int32_t TakeAndSplitLineAvx2(char* text, int32_t n, char delimiter,
                                                                        SplitLine* out, int32_t* textLength) {
    return TakeAndSplitAvx2<false>(text, text, n, delimiter, out, textLength);
}

__attribute__((target("avx2,popcnt,bmi"))) int32_t TakeAndSplitLineFromAvx2(const char* source, int32_t n,
                                                                            char* text, char delimiter,
                                                                            SplitLine* out, int32_t* textLength) {
    return TakeAndSplitAvx2<true>(source, text, n, delimiter, out, textLength);
}

}  // namespace
#endif

int32_t TakeAndSplitLine(char* text, int32_t n, char delimiter, SplitLine* out, int32_t* textLength) {
    static const TakeAndSplitFunction take = ChooseTakeAndSplitLine();
    return take(text, n, delimiter, out, textLength);
}

TakeAndSplitFromFunction ChooseTakeAndSplitLineFrom() {
#ifdef QN_SPLIT_AVX2
    if (SplitterHasWideRegisters()) return TakeAndSplitLineFromAvx2;
#endif
    return nullptr;
}

TakeAndSplitFunction ChooseTakeAndSplitLine() {
#ifdef QN_SPLIT_AVX2
    if (SplitterHasWideRegisters()) return TakeAndSplitLineAvx2;
#endif
    return TakeAndSplitLinePortable;
}

int32_t TakeAndSplitLinePortable(char* text, int32_t n, char delimiter, SplitLine* out, int32_t* textLength) {
#ifdef __SSE2__
    const size_t window = static_cast<size_t>(std::max(0, std::min(n, kLineWindow)));
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zeros = _mm_setzero_si128(),
                  delimiters = _mm_set1_epi8(delimiter);
    TakeState t;
    t.lineEnd = window;
    for (size_t i = 0; i < window; i += 32) {
        // A piece past the window reads as NULs there, where no line end is found, so the line
        // is not taken.
        __m128i lo, hi;
        unsigned seen;
        LoadPieceSse2(text, window, i, &lo, &hi, &seen);
        if (TakePiece<false>((MaskOf(lo, hi, cr) | MaskOf(lo, hi, lf)) >> seen, MaskOf(lo, hi, zeros) >> seen,
                             MaskOf(lo, hi, delimiters) >> seen, i, &t)) {
            break;
        }
    }
    return FinishTake<false>(text, window, t.at, t.found, t.lineEnd, t.textEnd, out, textLength);
#else
    const int32_t got = TakeLineInPlace(text, n);
    if (got > 0) {
        if (textLength) *textLength = static_cast<int32_t>(std::strlen(text));
        SplitRecordFields(text, static_cast<size_t>(got), delimiter, out);
    }
    return got;
#endif
}

int KeyOfUserLookUp(CKeyedTable& table, std::vector<int32_t>& lastOfUser, int user, std::string_view key) {
    if (user < 0) return table.AddKey(key);
    const size_t u = static_cast<size_t>(user);
    if (u >= lastOfUser.size()) lastOfUser.resize(u + 1, -1);
    return KeyOfLast(table, lastOfUser[u], key);
}

void CopyCut(char* target, size_t size, std::string_view text) {
    if (size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), n);
    std::memset(target + n, 0, size - n);
}

bool CReaderLines::Open(InputFile& file) {
    if (!file.file) {
        file.file.reset(NewTextFile());
        if (!file.file || file.file->SetPathC(file.path.c_str()) != 0) return false;
    }
    if (file.file->IsOpen()) return true;
    return file.file->Open(1, 0) == 0;
}

bool CReaderLines::Start(CVozevevaApp& app, InputFile& file, bool working) {
    skipping_ = false;
    window_.Unmap();
    const bool opened = Open(file);
    if (working && app.GetRunDisplay()) app.GetRunDisplay()->SetWorking(true);
    return opened;
}

int32_t ReadBytesAt(CTextFile& text, int64_t offset, int64_t end, char* buffer, int32_t capacity) {
    if (text.GetReadLimit() != -1) return 0;
    int64_t count = std::min<int64_t>(end - offset, capacity);
    if (count <= 0 || text.RawReadAt(buffer, &count, offset) != 0 || count <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(count, capacity));
}

int ViewableDescriptor(CTextFile& text) {
    static const bool copiesOut = ChooseTakeAndSplitLineFrom() != nullptr;
    return copiesOut && text.GetReadLimit() == -1 ? text.Descriptor() : -1;
}

bool PieceEndsAtLineEnd(CTextFile& text, int64_t offset, int32_t got) {
    if (got <= 0) return false;
    char last = 0;
    int64_t count = 1;
    if (text.ReadAt(&last, &count, offset + got - 1, kAtAbsoluteKeepPosition) != 0 || count != 1) return false;
    return last == '\n' || last == '\r';
}

int32_t TakeBlockAt(CTextFile& text, CFileWindow& view, int viewable, int64_t offset, int64_t end, char* buffer,
                    const char** viewed) {
    *viewed = nullptr;
    if (viewable >= 0 && offset > 0) {
        const int64_t block = std::min<int64_t>(end - offset, kDirectReadBytes);
        if (block > 0 && (view.Covers(viewable, offset, block) ||
                          view.Map(viewable, offset, std::min<int64_t>(end - offset, kViewBytes)))) {
            *viewed = view.At(offset);
            return static_cast<int32_t>(block);
        }
    }
    return ReadBytesAt(text, offset, end, buffer, kDirectReadBytes);
}

bool CReaderLines::Read(CVozevevaApp& app, InputFile& file, int64_t byteBudget, const Handler& handle) {
    return ReadLines<false>(app, file, byteBudget, handle);
}

bool CReaderLines::ReadSplit(CVozevevaApp& app, InputFile& file, int64_t byteBudget, const FieldsHandler& handle) {
    return ReadLines<true>(app, file, byteBudget, handle);
}

int ContinueReading(CVozevevaApp& app) {
    app.ShowPercentRead();
    app.SetState(kStateReading);
    return 1;
}

int FinishStatisticsFile(CVozevevaApp& app, InputFile& file, int fileIndex, bool showPercent) {
    FileAnalysis& fa = GetCurrentFileAnalysis();
    fa.HasOuColumn = file.hasOu() ? 1 : 0;
    fa.HasIpColumn = file.hasIp() ? 1 : 0;
    fa.Source = 0;
    // A search's record is named too: its double clicks read the user's lines back from the file,
    // which the report side finds by the record's name.
    std::snprintf(fa.Name, sizeof fa.Name, "%s", file.name.c_str());
    std::snprintf(fa.Path, sizeof fa.Path, "%s", file.path.c_str());
    fa.FileIndex = fileIndex;
    GetFileAnalyses().push_back(fa);
    file.Close();
    if (showPercent) app.ShowPercentRead();
    app.CopyProtocolHourCounts();
    file.record.ReaderStatus = 2;
    ++GetAnalysisState().FilesDone;
    return 2;
}

int FinishInputFile(InputFile& file) {
    file.Close();
    file.record.ReaderStatus = 2;
    ++GetAnalysisState().FilesDone;
    return 2;
}

namespace {

void AddReaderSummaryKeys(CVozevevaApp&, std::vector<std::pair<std::string, std::string>>& items) {
    ReaderData& r = Readers();
    int64_t seconds = 0;
    r.UserCountsByFile.ForEach([&](int32_t, int32_t, const UserCounts& counts) { seconds += counts.durations[0]; });
    int64_t samples = 0;
    for (const auto& entry : PerfSamples()) samples += static_cast<int64_t>(entry.second.size());
    int64_t opens = 0;
    for (const auto& file : r.ContainerOpenCounts) {
        for (const auto& kind : file.second) {
            for (const auto& name : kind) opens += name.second;
        }
    }
    auto add = [&](const char* key, int64_t value) { items.emplace_back(key, std::to_string(value)); };
    add("sessions.seconds", seconds);
    add("perf.samples", samples);
    add("containers.opens", opens);
    add("diskuse.records", static_cast<int64_t>(r.DiskUseRecords.size()));
    add("calls.inbound", GetAnalysisState().InboundCalls);
    add("calls.outbound", GetAnalysisState().OutboundCalls);
    const WebData& w = Web();
    int64_t requests = 0;
    for (const auto& site : w.WebRequestsBySite) requests += static_cast<int64_t>(site.second.size());
    add("web.requests", requests);
    add("web.sites", w.WebSites.GetCount());
    add("web.pages", w.WebPages.GetCount());
    add("countries.ranges", static_cast<int64_t>(IpCountryRanges().size()));
}

}  // namespace

void InstallReaderHooks() {
    EngineHooks hooks = GetEngineHooks();
    hooks.readers[kKindDiskUse] = ReadTabbedChunk;
    hooks.readers[kKindStatsFormat8] = ReadFormat8Chunk;
    hooks.readers[kKindWebLog] = ReadWebLogChunk;
    hooks.readers[kKindVoice] = ReadVoiceStatChunk;
    hooks.readers[kKindLiveCounters] = ReadLiveCounters;
    hooks.readers[kKindSpeedtally] = ReadFormat8Search;
    hooks.countryLoaderStep = CountryLoaderStep;
    hooks.countriesLoading = CountriesLoading;
    hooks.addSummaryKeys = AddReaderSummaryKeys;
    SetEngineHooks(hooks);
}
