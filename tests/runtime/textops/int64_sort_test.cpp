// 64-bit helpers and the in-place sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/textops/int64_sort.h"

namespace {

// Checks arithmetic on 64-bit values passed as low and high 32-bit halves, and sorts that work on
// raw elements through a three-way compare function with a context pointer. The arithmetic tests
// sit on carries, rounding and quotients that do not fit. The sorting tests use the compare
// function as a probe: what reaches it through the context shows which algorithm ran. This one
// adds to an int counter when its context is not null.
int CompareInts(const void* a, const void* b, void* context) {
    if (context) ++*static_cast<int*>(context);
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(Int64Arith, AddCarryAndNegate) {
    uint16_t carry = 0;
    // The arguments are low, high, low, high. The low words overflow into bit 32, which is still
    // inside the result, so the carry out of bit 63 stays 0.
    EXPECT_EQ(Add64Carry(0xFFFFFFFFu, 0, 1, 0, &carry), 0x100000000ull);
    EXPECT_EQ(carry, 0);
    carry = 0;
    EXPECT_EQ(Add64Carry(0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, &carry), 0ull);
    EXPECT_EQ(carry, 1);
    carry = 1;  // carry in
    // The carry is an input as well as an output: 1 + 1 + 1 = 3. That is why it is set before each
    // call.
    EXPECT_EQ(Add64Carry(1, 0, 1, 0, &carry), 3ull);
    EXPECT_EQ(Neg64(1, 0), 0xFFFFFFFFFFFFFFFFull);
    // The operand is 2^32, so the result is 2^64 - 2^32.
    EXPECT_EQ(Neg64(0, 1), 0xFFFFFFFF00000000ull);
    EXPECT_EQ(Sub64(5, 0, 7, 0), uint64_t(-2));
    EXPECT_EQ(MulU32x64(3, 0, 1), 0x300000000ull);
    EXPECT_EQ(Mul32x32(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFE00000001ull);
}

TEST(Int64Arith, MulHighDividesByTenMillion) {
    // ceil(2^87 / 10,000,000)
    const unsigned __int128 two87 = static_cast<unsigned __int128>(1) << 87;
    // Adding the divisor less one makes the division round up. The result is about 1.55e19, which
    // still fits in 64 bits. Taking the high 64 bits of a product and shifting by 23 more divides
    // by 2^87 in total.
    const uint64_t magic = static_cast<uint64_t>((two87 + 9999999) / 10000000);
    // The second value is one below a multiple of ten million, so a reciprocal that is even
    // slightly too large would give 123456790 instead of 123456789.
    const uint64_t values[] = {0x7FFFFFFFFFFFFFFFull, 10000000ull * 123456789ull + 9999999ull, 9999999ull, 0ull,
                               0x01D2C1A6F0E07800ull};
    for (uint64_t v : values)
        EXPECT_EQ(MulHigh64Shift(uint32_t(v), uint32_t(v >> 32), uint32_t(magic), uint32_t(magic >> 32), 23),
                  v / 10000000ull)
            << v;
}

TEST(Int64Arith, Div64By32) {
    EXPECT_EQ(Div64By32(10, 0, 3), 3u);
    EXPECT_EQ(Div64By32(10, 0, 0), 0xFFFFFFFFu);
    // (5 * 2^32) / 5 is 2^32, one more than 32 bits can hold. With a high word of 4 the quotient
    // is 3435973836 and fits.
    EXPECT_EQ(Div64By32(0, 5, 5), 0xFFFFFFFFu);  // quotient would not fit
    EXPECT_EQ(Div64By32(0, 4, 5), uint32_t((uint64_t(4) << 32) / 5));
}

// Remembers the second value of the first comparison: the pivot when a partition step runs first.
struct FirstCompare {
    int count = 0;
    int firstB = -1;
};
int CompareRecording(const void* a, const void* b, void* context) {
    auto* f = static_cast<FirstCompare*>(context);
    // The post-increment makes only the first call store its value; later calls just count.
    if (f->count++ == 0) f->firstB = *static_cast<const int*>(b);
    return CompareInts(a, b, nullptr);
}

TEST(Sorting, QuickSortSmallRangesUseSelectionOnly) {
    std::vector<int> eight = {5, 3, 8, 1, 7, 2, 6, 4};
    FirstCompare f;
    uint64_t before = SelectionSortCallCount();
    QuickSortWithContext(eight.data(), eight.size(), sizeof(int), CompareRecording, &f);
    // The call counter is global and keeps earlier calls, so only the difference counts.
    EXPECT_EQ(SelectionSortCallCount() - before, 1u);
    EXPECT_TRUE(std::is_sorted(eight.begin(), eight.end()));
    EXPECT_EQ(f.count, 28);  // selection sort of 8 compares 7+6+...+1 times, and nothing else ran
    EXPECT_EQ(f.firstB, 5);

    std::vector<int> nine = {5, 3, 8, 1, 7, 2, 6, 4, 9};
    FirstCompare g;
    QuickSortWithContext(nine.data(), nine.size(), sizeof(int), CompareRecording, &g);
    EXPECT_TRUE(std::is_sorted(nine.begin(), nine.end()));
    // Index 4 of the nine values holds 7. A selection pass would have started by comparing with
    // the first element, 5, as it did for eight values.
    EXPECT_EQ(g.firstB, 7);  // the middle element became the pivot of a partition step
}

TEST(Sorting, AllSortsHandleOrderedReversedEqualAndRandom) {
    using SortFn = void (*)(void*, size_t, size_t, SortCompareProc, void*);
    const SortFn sorts[] = {QuickSortWithContext, HeapSortWithContext, QuickSort3Way};
    // The fixed seed makes a failure repeat with the same data.
    std::mt19937 rng(7);
    for (SortFn sort : sorts) {
        // Kinds are ascending, descending, all equal, and random below 50. At 5000 elements the
        // random kind has about a hundred copies of each value, which exercises the handling of
        // equal keys.
        for (int kind = 0; kind < 4; ++kind) {
            for (size_t n : {0u, 1u, 2u, 3u, 9u, 100u, 5000u}) {
                std::vector<int> v(n);
                for (size_t i = 0; i < n; ++i)
                    v[i] = kind == 0 ? int(i) : kind == 1 ? int(n - i) : kind == 2 ? 42 : int(rng() % 50);
                std::vector<int> expected = v;
                std::sort(expected.begin(), expected.end());
                sort(v.data(), v.size(), sizeof(int), CompareInts, nullptr);
                EXPECT_EQ(v, expected) << "kind " << kind << " n " << n;
            }
        }
    }
}

TEST(Sorting, WideElementsMoveWhole) {
    struct Rec {
        // The key must stay first, because CompareInts reads an int at the start of the element.
        int key;
        char pad[13];
    };
    std::vector<Rec> v(40);
    for (int i = 0; i < 40; ++i) {
        // 17 and 40 share no factor, so the keys are a permutation of 0 to 39 and the sorted key
        // must equal its index.
        v[size_t(i)].key = (i * 17) % 40;
        std::fill(std::begin(v[size_t(i)].pad), std::end(v[size_t(i)].pad), char('a' + v[size_t(i)].key % 26));
    }
    QuickSortWithContext(v.data(), v.size(), sizeof(Rec), CompareInts, nullptr);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(v[size_t(i)].key, i);
        EXPECT_EQ(v[size_t(i)].pad[12], char('a' + i % 26));
    }
}

}  // namespace
