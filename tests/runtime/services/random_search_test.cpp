// Random generators, sorted arrays, ring counters and the bounded string helpers.
#include "runtime/services/random_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diagnostics/base/locks.h"
#include "runtime/memblock.h"

namespace {
// Checks the generators, the sorted-array functions, the ring counter and the string helpers with
// small inputs worked out by hand. The array functions treat elements as raw bytes of a given size
// and leave ordering to a callback such as this one. Count, capacity and block pointer belong to
// the caller and are passed by address, so an insert can update them, and the tests free the block
// themselves. The generators keep shared state, which the tests that set it save first and put
// back.
int CompareInts(const void* key, const void* element, void*) {
    int a, b;
    memcpy(&a, key, 4);
    memcpy(&b, element, 4);
    // Compared and not subtracted, since the difference of two distant ints can overflow.
    return a < b ? -1 : a > b ? 1 : 0;
}
// True means that the two elements are different, the opposite sense of an equality test.
// CompactArray relies on this to tell which elements to keep.
bool Differs(const void* a, const void* b) { return memcmp(a, b, 4) != 0; }
}  // namespace

TEST(Random, GeneratorsFollowTheirRecurrencesAndRanges) {
    RandomStates saved = GetRandomStates();
    // Known states make the first outputs predictable. The 16-bit generator steps to 214013 +
    // 2531011 = 2745024, whose upper half is 41. A limit of 0 returns the output without reducing
    // it.
    SetRandomStates({1, 1, 1, 1});
    uint32_t s16 = 1u * 214013u + 2531011u;
    EXPECT_EQ(Random16(0), static_cast<uint16_t>(s16 >> 16));
    uint64_t s32 = 1ull * 0xB4AFDFBC363C2C37ull + 0x9AE66292D8218E4Bull;
    EXPECT_EQ(Random32(0), static_cast<uint32_t>(s32 >> 24));
    uint64_t s1 = 1ull * 0xB738F54C45230D63ull + 0xB434988D3499EDF1ull;
    uint64_t s2 = 1ull * 0xAEEDB933FCA615E0ull + 0xF83BF953F7EF5701ull;
    // The result takes the low four bits of each byte from the first generator and the high four
    // bits from the second.
    EXPECT_EQ(Random64(0), (s1 & 0x0F0F0F0F0F0F0F0Full) | (s2 & 0xF0F0F0F0F0F0F0F0ull));
    // Put back before the range checks, which hold for any state.
    SetRandomStates(saved);
    bool sawNine = false;
    for (int i = 0; i < 2000; ++i) {
        // The limit is inclusive: 9 itself must be able to appear, which sawNine confirms over
        // 2000 draws.
        uint16_t v = Random16(9);
        ASSERT_LE(v, 9);
        sawNine |= v == 9;
        ASSERT_LE(Random32(6), 6u);
        ASSERT_LE(Random64(1000), 1000u);
    }
    EXPECT_TRUE(sawNine);
}

TEST(Random, ReseedPatternStirsTheClockIn) {
    RandomStates saved = GetRandomStates();
    // A 16-bit state showing the reseed pattern is changed before the step.
    SetRandomStates({0x84201028u, saved.state32, saved.s1, saved.s2});
    uint16_t plain = static_cast<uint16_t>((0x84201028u * 214013u + 2531011u) >> 16);
    uint16_t got = Random16(0);
    // Only inequality can be checked. The value of plain is what the bare recurrence would give
    // from this state, and the actual result is not known in advance.
    EXPECT_NE(got, plain);
    SetRandomStates(saved);
}

TEST(SortedArray, BinarySearchTable) {
    // With three equal values the search must give the first of them, index 1, not just one that
    // matches.
    const int values[] = {1, 3, 3, 3, 7};
    struct Case {
        int key;
        bool found;
        uint32_t index;
    } cases[] = {{3, true, 1}, {4, false, 4}, {0, false, 0}, {9, false, 5}, {1, true, 0}, {7, true, 4}};
    for (const Case& c : cases) {
        // The start value 99 shows that the index is written even when the key is not found. It is
        // then the place to insert: 4 goes before the 7 at index 4, and 9 goes to the end, index
        // 5.
        uint32_t index = 99;
        EXPECT_EQ(BinarySearchArray(&c.key, values, 5, 4, CompareInts, nullptr, &index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
    uint32_t index = 99;
    int key = 3;
    // An empty array gives false and index 0, the only place an element could go.
    EXPECT_FALSE(BinarySearchArray(&key, values, 0, 4, CompareInts, nullptr, &index));
    EXPECT_EQ(index, 0u);
    const uint8_t bytes[] = {2, 2, 4};
    uint8_t k = 2;
    EXPECT_TRUE(BinarySearchArray(&k, bytes, 3, 1, nullptr, nullptr, &index));  // default byte compare
    EXPECT_EQ(index, 0u);
}

TEST(SortedArray, FindOrInsertGrowsAndRemoveCloses) {
    void* block = nullptr;
    uint32_t count = 0, capacity = 0;
    int inserted = 0;
    // The array goes through 5; 1 5; 1 3 5; the second 3 is found and changes nothing; then 1 3 5
    // 9.
    for (int v : {5, 1, 3, 3, 9}) {
        uint32_t index;
        bool found;
        ASSERT_TRUE(FindOrInsertSorted(&v, &block, &count, 4, CompareInts, nullptr, &capacity, 0, &index, &found));
        // Despite its name, inserted counts the loop passes so far, so it is 3 when the second 3
        // comes.
        EXPECT_EQ(found, v == 3 && inserted == 3);  // only the second 3 is found
        ++inserted;
    }
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(capacity, 4u);  // growth step 0 is taken as 1
    // Taken after the last insert of the loop, because growing may move the block.
    auto* ints = static_cast<int*>(block);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[3], 9);
    int three = 3;
    // The elements after the 3 close the gap, giving 1 5 9 and a zeroed fourth place.
    EXPECT_TRUE(RemoveFromSortedArray(&three, block, &count, 4, CompareInts, nullptr));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ints[1], 5);
    EXPECT_EQ(ints[3], 0);  // the vacated element is zeroed
    EXPECT_FALSE(RemoveFromSortedArray(&three, block, &count, 4, CompareInts, nullptr));
    // Without a capacity the count stands for it: every insert reallocates.
    uint32_t n = 3;
    // Index 3 equals the count and so appends. The block may move here, and ints must not be used
    // after this.
    EXPECT_TRUE(InsertArrayElement(&block, 3, &n, 4, nullptr, 1));
    EXPECT_EQ(n, 4u);
    EXPECT_FALSE(InsertArrayElement(&block, 9, &n, 4, nullptr, 1));  // index beyond the count
    uint32_t cap = 4;
    EXPECT_FALSE(InsertArrayElement(&block, 0, &n, 4, &cap, 0));     // full and no growth
    // A count of 5 with a capacity of 4 is inconsistent and is refused, even though growth is
    // allowed.
    uint32_t tooMany = 5;
    EXPECT_FALSE(InsertArrayElement(&block, 0, &tooMany, 4, &cap, 1));
    FreeBlock(block);
}

TEST(SortedArray, LockHolderIsUpgradedBeforeInserting) {
    CRWLock lock;
    CRWLockGuard holder(&lock);
    void* block = nullptr;
    uint32_t count = 0, capacity = 0;
    int v = 4;
    // The index and found outputs may be null. The guard passed last must hold the lock for
    // writing once the element is in.
    ASSERT_TRUE(FindOrInsertSorted(&v, &block, &count, 4, CompareInts, nullptr, &capacity, 8, nullptr, nullptr, &holder));
    EXPECT_TRUE(holder.IsWrite());
    holder.Release();
    FreeBlock(block);
}

TEST(SortedArray, CompactRemovesRunsOfDuplicates) {
    // Equal values stand next to each other. Three of the seven go, which leaves 1 2 3 4 in the
    // first four places.
    int values[] = {1, 1, 2, 3, 3, 3, 4};
    uint32_t count = 7;
    CompactArray(values, &count, 4, Differs);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(values[3], 4);
}

TEST(Ring, SizeFourHoldsThree) {
    RingCounter ring;
    // One of the four places stays unused, so that a full ring can be told from an empty one.
    RingInit(&ring, 4);
    uint64_t i;
    EXPECT_FALSE(RingPeek(&ring, &i));
    for (uint64_t want = 0; want < 3; ++want) {
        ASSERT_TRUE(RingPush(&ring, &i));
        EXPECT_EQ(i, want);
    }
    EXPECT_FALSE(RingPush(&ring, &i));
    for (uint64_t want = 0; want < 3; ++want) {
        ASSERT_TRUE(RingPop(&ring, &i));
        EXPECT_EQ(i, want);
    }
    // The index output may be null, and the ring is empty at this point, so the pop fails.
    EXPECT_FALSE(RingPop(&ring, nullptr));
    // The pops have made room, so the push refused earlier now succeeds and gives the next index,
    // 3.
    ASSERT_TRUE(RingPush(&ring, &i));
    EXPECT_EQ(i, 3u);  // wraps round
}

TEST(Strings, BoundedCopyAndAppend) {
    char buf[8];
    // The limit counts characters without the terminator, so 3 characters take 4 bytes of buf.
    EXPECT_STREQ(CopyCStringMax(buf, "abcdef", 3), "abc");
    // For appending, the limit is the length of the whole result: 3 characters are there, so only
    // 2 of "def" are added.
    EXPECT_STREQ(AppendCStringMax(buf, "def", 5), "abcde");
    EXPECT_STREQ(AppendCStringMax(buf, "xyz", 5), "abcde");  // already full
    // A null source is copied as an empty text. StartsWithText likewise treats a null text as
    // empty, so only an empty prefix matches it.
    EXPECT_STREQ(CopyCStringMax(buf, nullptr, 3), "");
    EXPECT_TRUE(StartsWithText("Hello", "he", false));
    EXPECT_FALSE(StartsWithText("Hello", "he", true));
    EXPECT_FALSE(StartsWithText("He", "Hello", false));
    EXPECT_TRUE(StartsWithText(nullptr, "", true));
    EXPECT_FALSE(StartsWithText(nullptr, "a", true));
    const char* text = "Some TEXT here";
    EXPECT_EQ(FindTextNoCase(text, "text"), text + 5);
    // An empty search text is found at the start, whereas FindPStrInBytes gives -1 for an empty
    // one.
    EXPECT_EQ(FindTextNoCase(text, ""), text);
    EXPECT_EQ(FindTextNoCase(text, "missing"), nullptr);
}

TEST(Strings, LengthPrefixedComparisons) {
    // The first byte is the length and no terminator follows, so the comparison must stop after
    // two characters.
    const unsigned char ab[] = {2, 'a', 'b'};
    // When one text is the beginning of the other, the shorter one sorts first.
    EXPECT_EQ(PStrCompareCStr(ab, "abc", true), -1);
    EXPECT_EQ(PStrCompareCStr(ab, "a", true), 1);
    EXPECT_EQ(PStrCompareCStr(ab, "AB", false), 0);
    EXPECT_EQ(PStrCompareCStr(ab, "ac", true), -1);
    EXPECT_TRUE(PStrEqualsCStr("AB", ab, false));
    EXPECT_FALSE(PStrEqualsCStr("AB", ab, true));
    EXPECT_FALSE(PStrEqualsCStr("abc", ab, false));
    const unsigned char abc[] = {3, 'a', 'b', 'c'};
    // The bytes end after "ab", so the search must stop at the given length and not count a
    // partial match.
    EXPECT_EQ(FindPStrInBytes("xab", 3, abc), -1);
    EXPECT_EQ(FindPStrInBytes("xAbC", 4, abc), 1);
    const unsigned char empty[] = {0};
    EXPECT_EQ(FindPStrInBytes("xAbC", 4, empty), -1);
    char* dup = nullptr;
    EXPECT_TRUE(DupCString(&dup, "copy"));
    EXPECT_STREQ(dup, "copy");
    // A null source is a success and leaves a null pointer, not an empty string.
    EXPECT_TRUE(DupCString(&dup, nullptr));
    EXPECT_EQ(dup, nullptr);
}
