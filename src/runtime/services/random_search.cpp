// Pseudo-random generators with clock reseeding, sorted-array helpers, ring counters and bounded
// string operations.
#include "runtime/services/random_search.h"

#include <cctype>
#include <cstring>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/locks.h"
#include "runtime/memblock.h"
#include "runtime/services/checksum.h"
#include "runtime/services/digest.h"

namespace {

// Clock, call count and reseed count, hashed into the state when a generator reseeds.
struct ReseedRecord {
    uint64_t clock = 0;
    uint32_t calls = 0;
    uint32_t reseeds = 0;
    // Writes the fields low byte first whatever the machine's byte order, so equal records hash
    // alike everywhere. A call count of 0x01020304 becomes 04 03 02 01 at offset 8.
    void Bytes(uint8_t out[16]) const {
        for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(clock >> (8 * i));
        for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(calls >> (8 * i));
        for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<uint8_t>(reseeds >> (8 * i));
    }
};

// These states are shared by the whole process: each call advances the sequence for the other
// callers too.
uint32_t gState16 = 0xC7691B3Fu;
uint64_t gState32 = 0xA65FFBA509740BFDull;
uint64_t gS1 = 0x9DBA046BD8751065ull;
uint64_t gS2 = 0xB4E589FD44D78E35ull;
ReseedRecord gRecord16, gRecord32, gRecord64;

uint64_t ReadLE64(const uint8_t* p) {
    uint64_t v = 0;
    // Starts with the highest byte, so p[0] ends up lowest.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// This order is not numeric for little-endian integers: 256 (00 01) sorts before 1 (01 00). Arrays
// sorted by value need their own compare procedure.
int DefaultCompare(const void* key, const void* element, uint32_t size) {
    return memcmp(key, element, size);  // unsigned bytes, first difference decides
}

// The key comes first, so a negative result means that it belongs before the element.
int CompareWith(SortCompareProc compare, const void* key, const void* element, void* context, uint32_t size) {
    return compare ? compare(key, element, context) : DefaultCompare(key, element, size);
}

// Takes an unsigned char because toupper is undefined for negative values other than EOF. The
// result follows the current C locale.
int Upper(unsigned char c) { return std::toupper(c); }

}  // namespace

// The range is inclusive: 9 gives 0 to 9. Both 0 and 0xFFFF ask for the full 16 bits.
uint16_t Random16(uint16_t range) {
    // Seven bits are tested, six for being set and bit 16 for being clear, so one state in 128
    // triggers a reseed.
    if ((gState16 & 0x84211028u) == 0x84201028u) {
        gRecord16.clock = GetMicroseconds();
        ++gRecord16.reseeds;
        uint8_t bytes[16];
        gRecord16.Bytes(bytes);
        gState16 ^= Crc32(bytes, 16);
    }
    ++gRecord16.calls;
    gState16 = gState16 * 214013u + 2531011u;
    // The upper half is used because the low bits of such a generator repeat after short periods.
    uint16_t out = static_cast<uint16_t>(gState16 >> 16);
    if (range == 0 || range == 0xFFFF) return out;
    return static_cast<uint16_t>(out % (static_cast<uint32_t>(range) + 1));
}

uint32_t Random32(uint32_t range) {
    // Six bits must be set, which holds for one state in 64.
    if ((gState32 & 0x8010402001000800ull) == 0x8010402001000800ull) {
        gRecord32.clock = GetMicroseconds();
        ++gRecord32.reseeds;
        uint8_t bytes[16];
        gRecord32.Bytes(bytes);
        gState32 ^= CrcWide(bytes, 16, 64);
    }
    ++gRecord32.calls;
    gState32 = gState32 * 0xB4AFDFBC363C2C37ull + 0x9AE66292D8218E4Bull;
    // Takes bits 24 to 55 of the state and leaves out the low ones, which vary least.
    uint32_t out = static_cast<uint32_t>(gState32 >> 24);
    if (range == 0 || range == 0xFFFFFFFFu) return out;
    // The full range was handled above; otherwise range + 1 would wrap to 0 and the modulo would
    // divide by zero.
    return out % (range + 1);
}

uint64_t Random64(uint64_t range) {
    // The first state alone decides on a reseed, but both are changed by it.
    if ((gS1 & 0x0402040008010020ull) == 0x0402040008010020ull) {
        gRecord64.clock = GetMicroseconds();
        ++gRecord64.reseeds;
        uint8_t bytes[16];
        gRecord64.Bytes(bytes);
        CSha1Digest sha;
        sha.Update(bytes, 16);
        // Final must run before GetDigest, since it completes the digest.
        sha.Final();
        const uint8_t* d = sha.GetDigest();
        // Bytes 1 to 8 and 11 to 18 of the 20-byte digest are used, so the two states get separate
        // parts of it.
        gS1 ^= ReadLE64(d + 1);
        gS2 ^= ReadLE64(d + 11);
    }
    ++gRecord64.calls;
    gS1 = gS1 * 0xB738F54C45230D63ull + 0xB434988D3499EDF1ull;
    gS2 = gS2 * 0xAEEDB933FCA615E0ull + 0xF83BF953F7EF5701ull;
    // Takes the low half of each byte from gS1 and the high half from gS2: bytes 0xAB and 0xCD
    // give 0xCB.
    uint64_t mixed = (gS1 & 0x0F0F0F0F0F0F0F0Full) | (gS2 & 0xF0F0F0F0F0F0F0F0ull);
    if (range == 0 || range == ~0ull) return mixed;
    return mixed % (range + 1);
}

RandomStates GetRandomStates() { return RandomStates{gState16, gState32, gS1, gS2}; }

// Restored states repeat a sequence only up to the next reseed, which mixes in the clock and
// counters that are not part of the saved states.
void SetRandomStates(const RandomStates& states) {
    gState16 = states.state16;
    gState32 = states.state32;
    gS1 = states.s1;
    gS2 = states.s2;
}

// Finds the first of several equal elements, or the index at which the key would have to be
// inserted. The array must be sorted in the order of the same comparison. In {10, 20, 20, 30}, key
// 20 gives index 1, and key 25 gives false with index 3. A null base counts as empty.
bool BinarySearchArray(const void* key, const void* base, uint32_t count, uint32_t elementSize,
                       SortCompareProc compare, void* context, uint32_t* outIndex) {
    const auto* b = static_cast<const uint8_t*>(base);
    const uint8_t* start = b;
    uint32_t n = b ? count : 0;
    bool found = false;
    const uint8_t* result = start;
    for (;;) {
        if (n == 0) {
            result = start;
            break;
        }
        const uint8_t* m = start + static_cast<size_t>(n / 2) * elementSize;
        int c = CompareWith(compare, key, m, context, elementSize);
        if (c < 0) {
            n = n / 2;
            continue;
        }
        if (c > 0) {
            start = m + elementSize;
            // Drops the middle element and those before it: of 4 elements with the middle at 2,
            // one is left.
            n = n - n / 2 - 1;
            continue;
        }
        found = true;
        // With n above 1 the middle lies past start, so the element before it is within the range.
        if (n > 1 && CompareWith(compare, key, m - elementSize, context, elementSize) == 0) {
            if (n > 2) {
                // Keeps the elements from start up to and including m. With n equal to 2 this
                // would stay at 2 and loop forever, which is why that case is settled separately
                // below.
                n = n / 2 + 1;  // the first equal element lies at or before m
                continue;
            }
            result = m - elementSize;
        } else {
            result = m;
        }
        break;
    }
    if (outIndex) *outIndex = elementSize ? static_cast<uint32_t>((result - b) / elementSize) : 0;
    return found;
}

// Removes the first element equal to the key and closes the gap. The slot that becomes free at the
// end is zeroed; the block itself is not shrunk.
bool RemoveFromSortedArray(const void* key, void* base, uint32_t* count, uint32_t elementSize, SortCompareProc compare,
                           void* context) {
    if (!count || !base || elementSize == 0) return false;
    uint32_t index = 0;
    if (!BinarySearchArray(key, base, *count, elementSize, compare, context, &index)) return false;
    auto* b = static_cast<uint8_t*>(base);
    size_t tail = static_cast<size_t>(*count - index - 1) * elementSize;
    memmove(b + static_cast<size_t>(index) * elementSize, b + static_cast<size_t>(index + 1) * elementSize, tail);
    memset(b + static_cast<size_t>(*count - 1) * elementSize, 0, elementSize);
    --*count;
    return true;
}

// Opens a zeroed slot at the index and leaves it to the caller to fill. An index equal to the
// count appends.
bool InsertArrayElement(void** block, uint32_t index, uint32_t* count, uint32_t elementSize, uint32_t* capacity,
                        uint32_t growthStep) {
    if (!block || !count || elementSize == 0) return false;
    // Without a capacity the block is taken to be exactly full, so each insertion has to enlarge
    // it.
    uint32_t cap = capacity ? *capacity : *count;
    if (*count > cap || index > *count) return false;
    if (*count == cap) {
        if (growthStep == 0) return false;
        uint64_t newCap = static_cast<uint64_t>(cap) + growthStep;
        // Keeps the block size within 32 bits: with 16-byte elements at most 268435455 fit. The
        // sum above is 64-bit so that it cannot wrap before this test.
        if (newCap > 0xFFFFFFFFull / elementSize) return false;
        size_t newBytes = static_cast<size_t>(newCap) * elementSize;
        void* grown = *block ? ReallocBlock(*block, static_cast<size_t>(cap) * elementSize, newBytes) : AllocBlock(newBytes);
        if (!grown) return false;
        *block = grown;
        cap = static_cast<uint32_t>(newCap);
        if (capacity) *capacity = cap;
    }
    auto* b = static_cast<uint8_t*>(*block);
    // The source and target ranges overlap, which memmove allows and memcpy does not.
    memmove(b + static_cast<size_t>(index + 1) * elementSize, b + static_cast<size_t>(index) * elementSize,
            static_cast<size_t>(*count - index) * elementSize);
    memset(b + static_cast<size_t>(index) * elementSize, 0, elementSize);
    ++*count;
    return true;
}

bool FindOrInsertSorted(const void* key, void** block, uint32_t* count, uint32_t elementSize, SortCompareProc compare,
                        void* context, uint32_t* capacity, uint32_t growthStep, uint32_t* outIndex, bool* outFound,
                        CRWLockGuard* lockHolder) {
    if (!block || !count || elementSize == 0) return false;
    // A step of 0 would make InsertArrayElement refuse to enlarge a full array.
    if (growthStep == 0) growthStep = 1;
    uint32_t index = 0;
    bool found = BinarySearchArray(key, *block, *count, elementSize, compare, context, &index);
    // After an Upgrade that returns 1 the search is repeated on the current *block and *count,
    // because an index found before it may no longer fit.
    if (!found && lockHolder && lockHolder->Upgrade() == 1)
        found = BinarySearchArray(key, *block, *count, elementSize, compare, context, &index);
    if (!found) {
        if (!InsertArrayElement(block, index, count, elementSize, capacity, growthStep)) return false;
        // The key doubles as the new element, so it must be a complete element of elementSize
        // bytes even if the comparison looks at just a part.
        memcpy(static_cast<uint8_t*>(*block) + static_cast<size_t>(index) * elementSize, key, elementSize);
    }
    if (outIndex) *outIndex = index;
    if (outFound) *outFound = found;
    return true;
}

bool FindOrInsertSorted(const void* key, void** block, uint32_t* count, uint32_t elementSize, SortCompareProc compare,
                        void* context, uint32_t* capacity, uint32_t growthStep, uint32_t* outIndex, bool* outFound) {
    return FindOrInsertSorted(key, block, count, elementSize, compare, context, capacity, growthStep, outIndex, outFound,
                              nullptr);
}

// Keeps the first element and tests each later one against the last one kept, not against its
// direct neighbour. With a test for being different, 1 1 2 2 3 becomes 1 2 3 and the count 3.
// Slots past the new count are not cleared.
void CompactArray(void* base, uint32_t* count, uint32_t elementSize, CompactKeepProc keep) {
    if (!base || !count || *count == 0 || !keep || elementSize == 0) return;
    auto* b = static_cast<uint8_t*>(base);
    uint32_t kept = 1;
    for (uint32_t i = 1; i < *count; ++i) {
        uint8_t* e = b + static_cast<size_t>(i) * elementSize;
        uint8_t* last = b + static_cast<size_t>(kept - 1) * elementSize;
        if (keep(e, last)) {
            if (i != kept) memmove(b + static_cast<size_t>(kept) * elementSize, e, elementSize);
            ++kept;
        }
    }
    *count = kept;
}

// The ring deals in slot indices alone; the storage they refer to belongs to the caller.
void RingInit(RingCounter* ring, uint64_t size) {
    if (!ring) return;
    ring->size = size;
    ring->read = 0;
    ring->write = 0;
}

bool RingPush(RingCounter* ring, uint64_t* outIndex) {
    if (!ring || ring->size == 0) return false;
    uint64_t next = (ring->write + 1) % ring->size;
    // One slot stays unused, because read equal to write means empty. With size 4, read 0 and
    // write 3, the next position is 0 and the push fails, so three entries fit.
    if (next == ring->read) return false;
    if (outIndex) *outIndex = ring->write;
    ring->write = next;
    return true;
}

bool RingPeek(const RingCounter* ring, uint64_t* outIndex) {
    if (!ring || ring->read == ring->write) return false;
    if (outIndex) *outIndex = ring->read;
    return true;
}

bool RingPop(RingCounter* ring, uint64_t* outIndex) {
    // Success here means that the ring is neither null nor empty, so a ring filled by RingPush has
    // a size above zero for the modulo.
    if (!RingPeek(ring, outIndex)) return false;
    ring->read = (ring->read + 1) % ring->size;
    return true;
}

bool StartsWithText(const char* text, const char* prefix, bool caseSensitive) {
    // An empty or null prefix matches, even if the text is null.
    if (!prefix || !*prefix) return true;
    if (!text) return false;
    for (; *prefix; ++prefix, ++text) {
        if (!*text) return false;
        unsigned char a = static_cast<unsigned char>(*text), b = static_cast<unsigned char>(*prefix);
        if (caseSensitive ? a != b : Upper(a) != Upper(b)) return false;
    }
    return true;
}

// The limit does not include the terminator, so dest needs max + 1 bytes. A null source gives an
// empty string.
char* CopyCStringMax(char* dest, const char* source, size_t max) {
    if (!dest) return dest;
    size_t n = 0;
    if (source)
        while (n < max && source[n]) ++n;
    // memmove lets source and dest overlap.
    if (n) memmove(dest, source, n);
    dest[n] = '\0';
    return dest;
}

// The limit applies to the whole result without its terminator: "abcd" plus "xyz" with max 6 gives
// "abcdxy". A dest that already has max characters or more stays as it is.
char* AppendCStringMax(char* dest, const char* source, size_t max) {
    if (!dest) return dest;
    size_t have = strnlen(dest, max);
    if (have >= max || !source) return dest;
    size_t n = 0;
    while (have + n < max && source[n]) ++n;
    memmove(dest + have, source, n);
    dest[have + n] = '\0';
    return dest;
}

const char* FindTextNoCase(const char* text, const char* pattern) {
    if (!text) return nullptr;
    if (!pattern || !*pattern) return text;
    for (const char* t = text; *t; ++t) {
        const char* a = t;
        const char* b = pattern;
        while (*a && *b && Upper(static_cast<unsigned char>(*a)) == Upper(static_cast<unsigned char>(*b))) ++a, ++b;
        if (!*b) return t;
        // The text ended before the pattern did, and later starting points have even fewer
        // characters, so the search can stop.
        if (!*a) return nullptr;
    }
    return nullptr;
}

// Lengths are compared first, so bytes that contain a zero are not cut short there. A null C
// string equals an empty byte range.
bool BytesEqualCStr(const void* bytes, uint32_t length, const char* cString, bool caseSensitive) {
    if (!cString) return length == 0;
    if (strlen(cString) != length) return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (uint32_t i = 0; i < length; ++i) {
        unsigned char a = p[i], b = static_cast<unsigned char>(cString[i]);
        if (caseSensitive ? a != b : Upper(a) != Upper(b)) return false;
    }
    return true;
}

// The first byte of pString is the length and the text follows it without a terminator, so it can
// hold up to 255 characters.
bool PStrEqualsCStr(const char* cString, const unsigned char* pString, bool caseSensitive) {
    if (!pString) return !cString || !*cString;
    return BytesEqualCStr(pString + 1, pString[0], cString, caseSensitive);
}

// Bytes are compared as unsigned, in upper case if case does not matter. If one text is the
// beginning of the other, the shorter sorts first: "ab" against "abc" gives -1.
int BytesCompareCStr(const void* bytes, uint32_t length, const char* cString, bool caseSensitive) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    const char* c = cString ? cString : "";
    uint32_t i = 0;
    for (; i < length && c[i]; ++i) {
        int a = p[i], b = static_cast<unsigned char>(c[i]);
        if (!caseSensitive) {
            a = Upper(static_cast<unsigned char>(a));
            b = Upper(static_cast<unsigned char>(b));
        }
        if (a != b) return a < b ? -1 : 1;
    }
    if (i == length && !c[i]) return 0;
    return i < length ? 1 : -1;
}

int PStrCompareCStr(const unsigned char* pString, const char* cString, bool caseSensitive) {
    // A null pString is compared as an empty text, so it equals a null or empty C string.
    if (!pString) return BytesCompareCStr("", 0, cString, caseSensitive);
    return BytesCompareCStr(pString + 1, pString[0], cString, caseSensitive);
}

// Searches without regard to case and returns the offset of the first match: the pattern "lo" in
// "HELLO" gives 3. An empty pattern gives -1.
int32_t FindPStrInBytes(const void* bytes, uint32_t length, const unsigned char* pattern) {
    if (!bytes || !pattern || pattern[0] == 0) return -1;
    uint32_t n = pattern[0];
    if (n > length) return -1;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (uint32_t at = 0; at + n <= length; ++at) {
        uint32_t i = 0;
        while (i < n && Upper(p[at + i]) == Upper(pattern[1 + i])) ++i;
        if (i == n) return static_cast<int32_t>(at);
    }
    return -1;
}

// Replaces the string that *pointer owns; it must be null or come from AllocBlock. A null source
// just clears it and counts as success.
bool DupCString(char** pointer, const char* source) {
    if (!pointer) return false;
    if (*pointer) {
        // The old string is released before source is read, so source must not point into it. If
        // the allocation below fails, *pointer stays null.
        FreeBlock(*pointer);
        *pointer = nullptr;
    }
    if (!source) return true;
    size_t n = strlen(source);
    auto* copy = static_cast<char*>(AllocBlock(n + 1));
    if (!copy) return false;
    memcpy(copy, source, n + 1);
    *pointer = copy;
    return true;
}
