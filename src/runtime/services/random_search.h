// Small utilities: three pseudo-random generators that reseed from the clock now and then,
// sorted-array search/insert/remove, ring-buffer index counters, and bounded C-string and
// length-prefixed-string operations.
#pragma once
#include <cstddef>
#include <cstdint>

class CRWLockGuard;

// --- Random numbers (each call advances the state once) ---
uint16_t Random16(uint16_t range);  // 0 or 0xFFFF: full output; else output % (range + 1)
uint32_t Random32(uint32_t range);
uint64_t Random64(uint64_t range);
// The generators' states, for tests that start them from known values.
struct RandomStates {
    uint32_t state16;
    uint64_t state32;
    uint64_t s1, s2;
};
RandomStates GetRandomStates();
void SetRandomStates(const RandomStates& states);

// --- Sorted arrays of fixed-size elements ---
// (key, element, context) -> negative, zero or positive as the key sorts before, equal to or after
// the element. Null compares the element size's bytes as unsigned bytes.
using SortCompareProc = int (*)(const void* key, const void* element, void* context);

bool BinarySearchArray(const void* key, const void* base, uint32_t count, uint32_t elementSize,
                       SortCompareProc compare, void* context, uint32_t* outIndex);
bool RemoveFromSortedArray(const void* key, void* base, uint32_t* count, uint32_t elementSize,
                           SortCompareProc compare, void* context);
// The block is a plain memory block (AllocBlock); it is reallocated when full.
bool InsertArrayElement(void** block, uint32_t index, uint32_t* count, uint32_t elementSize,
                        uint32_t* capacity, uint32_t growthStep);
bool FindOrInsertSorted(const void* key, void** block, uint32_t* count, uint32_t elementSize,
                        SortCompareProc compare, void* context, uint32_t* capacity, uint32_t growthStep,
                        uint32_t* outIndex, bool* outFound, CRWLockGuard* lockHolder);
bool FindOrInsertSorted(const void* key, void** block, uint32_t* count, uint32_t elementSize,
                        SortCompareProc compare, void* context, uint32_t* capacity, uint32_t growthStep,
                        uint32_t* outIndex, bool* outFound);
// Keeps an element when keep(element, last kept) is true; the count becomes the number kept.
using CompactKeepProc = bool (*)(const void* element, const void* lastKept);
void CompactArray(void* base, uint32_t* count, uint32_t elementSize, CompactKeepProc keep);

// --- Ring counters (a ring of n slots holds at most n - 1 items) ---
struct RingCounter {
    uint64_t size;
    uint64_t read;
    uint64_t write;
};
void RingInit(RingCounter* ring, uint64_t size);
bool RingPush(RingCounter* ring, uint64_t* outIndex);
bool RingPeek(const RingCounter* ring, uint64_t* outIndex);
bool RingPop(RingCounter* ring, uint64_t* outIndex);

// --- Strings (length-prefixed strings: byte 0 is the length, at most 255) ---
bool StartsWithText(const char* text, const char* prefix, bool caseSensitive);
// Copies at most max characters, always terminated (the destination needs max + 1 bytes).
char* CopyCStringMax(char* dest, const char* source, size_t max);
// Appends so that the whole holds at most max characters, always terminated.
char* AppendCStringMax(char* dest, const char* source, size_t max);
const char* FindTextNoCase(const char* text, const char* pattern);
bool PStrEqualsCStr(const char* cString, const unsigned char* pString, bool caseSensitive);
bool BytesEqualCStr(const void* bytes, uint32_t length, const char* cString, bool caseSensitive);
int PStrCompareCStr(const unsigned char* pString, const char* cString, bool caseSensitive);
int BytesCompareCStr(const void* bytes, uint32_t length, const char* cString, bool caseSensitive);
int32_t FindPStrInBytes(const void* bytes, uint32_t length, const unsigned char* pattern);
// Frees the block the pointer holds (if any), then copies the source into a new block (AllocBlock).
bool DupCString(char** pointer, const char* source);
