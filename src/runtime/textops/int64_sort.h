// Unsigned 64-bit arithmetic on 32-bit halves, and in-place sorts of fixed-size elements with a
// context-carrying comparison.
#pragma once
#include <cstddef>
#include <cstdint>

uint64_t Add64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh);
// a + b + carry-in; the carry out of bit 63 is stored back when `carry` is given.
uint64_t Add64Carry(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh, uint16_t* carry);
uint64_t Neg64(uint32_t low, uint32_t high);
uint64_t Sub64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh);
uint64_t Mul32x32(uint32_t a, uint32_t b);
uint64_t MulU32x64(uint32_t a, uint32_t bLow, uint32_t bHigh);
// floor(a * b / 2^64) >> s, for s from 1 to 31.
uint64_t MulHigh64Shift(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh, int s);
// Truncated quotient; all bits set when the divisor is 0 or the quotient would not fit 32 bits.
uint32_t Div64By32(uint32_t low, uint32_t high, uint32_t divisor);

using SortCompareProc = int (*)(const void* a, const void* b, void* context);

void QuickSortWithContext(void* base, size_t count, size_t width, SortCompareProc compare, void* context);
void SelectionSortRange(void* first, void* last, size_t width, SortCompareProc compare, void* context);
void SwapElements(void* a, void* b, size_t width);
void HeapSortWithContext(void* base, size_t count, size_t width, SortCompareProc compare, void* context);
void QuickSort3Way(void* base, size_t count, size_t width, SortCompareProc compare, void* context);

// Number of selection-sort passes run since start-up; lets tests see which path a sort took.
uint64_t SelectionSortCallCount();
