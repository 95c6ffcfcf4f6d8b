// 64-bit arithmetic helpers and the framework's in-place sorts.
#include "runtime/textops/int64_sort.h"

#include <atomic>

namespace {
// Does 64-bit arithmetic on values passed as 32-bit halves, and sorts arrays of fixed-size
// elements in place. The arithmetic joins the halves, works modulo 2^64 and returns a whole value.
// The sorts order elements through the caller's comparison and move them bytewise with
// SwapElements, without keeping equal elements in their old order. QuickSortWithContext leaves
// short ranges to SelectionSortRange, while QuickSort3Way passes its settings to its recursive
// part through process-wide variables.
inline uint64_t Join(uint32_t low, uint32_t high) { return (uint64_t(high) << 32) | low; }
// Atomic, so that sorts on several threads can count without losing a step.
std::atomic<uint64_t> gSelectionSorts{0};
}  // namespace

uint64_t Add64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh) {
    return Join(aLow, aHigh) + Join(bLow, bHigh);
}

uint64_t Add64Carry(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh, uint16_t* carry) {
    uint64_t a = Join(aLow, aHigh), b = Join(bLow, bHigh);
    uint64_t cin = carry ? (*carry ? 1 : 0) : 0;
    uint64_t s = a + b;
    // An unsigned sum smaller than one of its operands has wrapped.
    unsigned out = s < a ? 1 : 0;
    uint64_t r = s + cin;
    // Adding the carry wraps only when s is all ones. The two wraps cannot both happen, since a
    // wrapped a + b is at most 2^64 - 2, so one carry bit is enough.
    if (r < s) out = 1;
    if (carry) *carry = static_cast<uint16_t>(out);
    return r;
}

uint64_t Neg64(uint32_t low, uint32_t high) {
    uint32_t nl = 0u - low;
    // Two's complement by halves: the + 1 reaches the upper half only when the lower half is 0.
    // For 1 both halves become 0xFFFFFFFF, which is -1.
    uint32_t nh = ~high + (low == 0 ? 1u : 0u);
    return Join(nl, nh);
}

uint64_t Sub64(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh) {
    uint64_t n = Neg64(bLow, bHigh);
    return Add64(aLow, aHigh, uint32_t(n), uint32_t(n >> 32));
}

uint64_t Mul32x32(uint32_t a, uint32_t b) { return uint64_t(a) * b; }

uint64_t MulU32x64(uint32_t a, uint32_t bLow, uint32_t bHigh) {
    uint64_t b = Join(bLow, bHigh), r = 0;
    // Shift and add: for a = 5 the loop adds b and 4b. Bits above 63 are lost.
    for (uint32_t bits = a; bits; bits >>= 1, b <<= 1)
        if (bits & 1) r += b;
    return r;
}

uint64_t MulHigh64Shift(uint32_t aLow, uint32_t aHigh, uint32_t bLow, uint32_t bHigh, int s) {
    // Upper half of the 128-bit product from the four partial products and their carries.
    uint64_t ll = uint64_t(aLow) * bLow;
    uint64_t lh = uint64_t(aLow) * bHigh;
    uint64_t hl = uint64_t(aHigh) * bLow;
    uint64_t hh = uint64_t(aHigh) * bHigh;
    // Three values below 2^32 cannot overflow 64 bits; what lies above bit 31 of this sum is the
    // carry into the upper half.
    uint64_t mid = (ll >> 32) + uint32_t(lh) + uint32_t(hl);
    uint64_t high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    // A shift by a negative count or by 64 and more is undefined, so s is held to 0..63.
    if (s < 0) s = 0;
    if (s > 63) s = 63;
    return high >> s;
}

uint32_t Div64By32(uint32_t low, uint32_t high, uint32_t divisor) {
    // When high >= divisor the quotient needs more than 32 bits: high 1, low 0, divisor 1 would
    // give 2^32.
    if (divisor == 0 || high >= divisor) return 0xFFFFFFFFu;
    return uint32_t(Join(low, high) / divisor);
}

void SwapElements(void* a, void* b, size_t width) {
    if (a == b) return;
    auto* pa = static_cast<unsigned char*>(a);
    auto* pb = static_cast<unsigned char*>(b);
    for (size_t i = 0; i < width; ++i) {
        unsigned char t = pa[i];
        pa[i] = pb[i];
        pb[i] = t;
    }
}

// The last argument points at the final element, not past it. A round finds the largest element,
// swaps it to the end and shortens the range by one.
void SelectionSortRange(void* first, void* last, size_t width, SortCompareProc compare, void* context) {
    ++gSelectionSorts;
    auto* lo = static_cast<unsigned char*>(first);
    auto* hi = static_cast<unsigned char*>(last);
    while (hi > lo) {
        unsigned char* best = lo;
        for (unsigned char* p = lo + width; p <= hi; p += width)
            if (compare(p, best, context) > 0) best = p;
        SwapElements(best, hi, width);
        hi -= width;
    }
}

uint64_t SelectionSortCallCount() { return gSelectionSorts.load(); }

void QuickSortWithContext(void* base, size_t count, size_t width, SortCompareProc compare, void* context) {
    if (count < 2 || width == 0 || !base) return;
    struct Range { unsigned char* lo; unsigned char* hi; };
    // Working on the smaller part first bounds the depth by log2(count); 64 covers any size_t.
    Range stack[64];
    int top = 0;
    unsigned char* lo = static_cast<unsigned char*>(base);
    unsigned char* hi = lo + (count - 1) * width;
    for (;;) {
        size_t size = size_t(hi - lo) / width + 1;
        // Up to 8 elements go to the selection sort, so a range that is split has at least 9.
        if (size <= 8) {
            SelectionSortRange(lo, hi, width, compare, context);
        } else {
            // The middle element becomes the pivot and waits at lo, so input that is already
            // sorted splits evenly.
            SwapElements(lo + (size / 2) * width, lo, width);
            unsigned char* left = lo;
            unsigned char* right = hi + width;
            for (;;) {
                // Both scans step before they compare and pass over keys equal to the pivot. The
                // bounds are tested first, so the comparison does not see an address outside the
                // range. If all keys are equal, left runs past hi, right reaches lo, and the range
                // is finished in one pass.
                do { left += width; } while (left <= hi && compare(left, lo, context) <= 0);
                do { right -= width; } while (right > lo && compare(right, lo, context) >= 0);
                if (left >= right) break;
                SwapElements(left, right, width);
            }
            // The element at right is smaller than the pivot, or is the pivot itself, so this swap
            // puts the pivot in its final place. Elements between right and left equal the pivot
            // and belong to neither partition.
            SwapElements(lo, right, width);
            // Partitions: [lo, right - 1] and [left, hi].
            unsigned char* aLo = lo;
            unsigned char* aHi = right - width;
            unsigned char* bLo = left;
            unsigned char* bHi = hi;
            size_t aSize = right > lo ? size_t(right - lo) / width : 0;
            size_t bSize = left <= hi ? size_t(hi - left) / width + 1 : 0;
            if (aSize >= bSize) {
                // The larger part waits on the stack while the smaller is sorted. Parts of one or
                // no element need no work, and control then falls through to the next stacked
                // range.
                if (aSize > 1) stack[top++] = {aLo, aHi};
                if (bSize > 1) { lo = bLo; hi = bHi; continue; }
            } else {
                if (bSize > 1) stack[top++] = {bLo, bHi};
                if (aSize > 1) { lo = aLo; hi = aHi; continue; }
            }
        }
        if (top == 0) break;
        --top;
        lo = stack[top].lo;
        hi = stack[top].hi;
    }
}

void HeapSortWithContext(void* base, size_t count, size_t width, SortCompareProc compare, void* context) {
    if (count < 2 || !base || width == 0) return;
    auto* b = static_cast<unsigned char*>(base);
    auto at = [&](size_t i) { return b + (i - 1) * width; };  // numbered from 1
    auto sift = [&](size_t i, size_t n) {
        for (;;) {
            size_t child = i * 2;
            if (child > n) break;
            // Picks the larger child, as the parent must be compared with that one to keep the
            // heap order.
            if (child + 1 <= n && compare(at(child), at(child + 1), context) < 0) ++child;
            if (!(compare(at(i), at(child), context) < 0)) break;
            SwapElements(at(i), at(child), width);
            i = child;
        }
    };
    // Elements after count / 2 have no children, so building the heap starts there and runs back
    // to the root.
    for (size_t i = count / 2; i >= 1; --i) sift(i, count);
    for (size_t n = count; n > 2; --n) {
        SwapElements(at(1), at(n), width);
        sift(1, n - 1);
    }
    // The loop stops with a heap of two, larger first, so one swap puts them in ascending order; a
    // count of 2 comes straight here.
    SwapElements(at(1), at(2), width);
    if (compare(at(1), at(2), context) > 0) SwapElements(at(1), at(2), width);
}

namespace {
// The comparison and width are kept process-wide while the three-way sort runs.
size_t g3Width = 0;
SortCompareProc g3Compare = nullptr;
void* g3Context = nullptr;

int Cmp3(unsigned char* a, unsigned char* b) { return g3Compare(a, b, g3Context); }

void Sort3(unsigned char* lo, size_t n) {
    const size_t w = g3Width;
    while (n > 2) {
        unsigned char* mid = lo + (n / 2) * w;
        unsigned char* last = lo + (n - 1) * w;
        // These swaps leave the median of the three at lo as pivot, with mid <= lo <= last. For
        // three elements, 3 1 2 becomes 2 1 3, and swapping lo with mid then gives 1 2 3.
        if (Cmp3(mid, last) > 0) SwapElements(mid, last, w);
        if (Cmp3(mid, lo) > 0) SwapElements(mid, lo, w);
        else if (Cmp3(lo, last) > 0) SwapElements(lo, last, w);
        if (n == 3) {
            SwapElements(lo, mid, w);
            return;
        }
        // Bentley-McIlroy style partition: equal keys gathered right after the pivot.
        size_t eqEnd = 1;   // [1, eqEnd) equal to pivot
        size_t i = 1;       // scan cursor
        size_t gt = n;      // [gt, n) greater
        while (i < gt) {
            int c = Cmp3(lo + i * w, lo);
            if (c == 0) {
                // The first smaller element, at eqEnd, trades places with the equal one at i, so
                // both blocks stay unbroken.
                SwapElements(lo + i * w, lo + eqEnd * w, w);
                ++eqEnd;
                ++i;
            } else if (c < 0) {
                ++i;
            } else {
                --gt;
                // The element swapped in from the back has not been compared yet, so i stays where
                // it is.
                SwapElements(lo + i * w, lo + gt * w, w);
            }
        }
        // Now: [0, eqEnd) equal (pivot included), [eqEnd, gt) less, [gt, n) greater.
        size_t lessCount = gt - eqEnd;
        size_t eqCount = eqEnd;
        // Swapping only the shorter block's length is enough: with 3 equal and 2 less, positions 0
        // and 1 trade with 3 and 4.
        size_t moveCount = lessCount < eqCount ? lessCount : eqCount;
        for (size_t k = 0; k < moveCount; ++k)
            SwapElements(lo + k * w, lo + (gt - moveCount + k) * w, w);
        // Less part at [0, lessCount), equal at [lessCount, gt), greater at [gt, n).
        size_t greaterCount = n - gt;
        // Recursing into the smaller side and looping on the larger keeps the recursion depth
        // within log2(n). The equal block is already in place and is left out.
        if (lessCount < greaterCount) {
            Sort3(lo, lessCount);
            lo += gt * w;
            n = greaterCount;
        } else {
            Sort3(lo + gt * w, greaterCount);
            n = lessCount;
        }
    }
    if (n == 2 && Cmp3(lo, lo + g3Width) > 0) SwapElements(lo, lo + g3Width, g3Width);
}
}  // namespace

void QuickSort3Way(void* base, size_t count, size_t width, SortCompareProc compare, void* context) {
    if (!base || count < 2 || width == 0) return;
    // The old values are put back afterwards, so a comparison that itself calls this sort does not
    // disturb the outer one.
    size_t savedW = g3Width;
    SortCompareProc savedC = g3Compare;
    void* savedX = g3Context;
    g3Width = width;
    g3Compare = compare;
    g3Context = context;
    Sort3(static_cast<unsigned char*>(base), count);
    g3Width = savedW;
    g3Compare = savedC;
    g3Context = savedX;
}
