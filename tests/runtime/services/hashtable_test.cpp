// The hash table: growth, inline and heap records, look-up forms and iteration with removal.
#include "runtime/services/hashtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Records whose key is their first 4 bytes (a 32-bit number).
uint64_t KeyHash(const void* key, uint32_t, void*, int) {
    // Copied with memcpy because the key pointer may not be aligned for a 32-bit read. The key
    // length is ignored, so a key with more bytes after the number hashes the same.
    uint32_t k;
    memcpy(&k, key, 4);
    return k;
}
// Only the number is compared, not the tail. Two records with the same number therefore count as
// the same entry, and an insert of the second replaces the first.
bool KeyCompare(const void* key, uint32_t keyLength, const void* record, uint32_t recordLength, void*, int) {
    return keyLength >= 4 && recordLength >= 4 && memcmp(key, record, 4) == 0;
}
// Every record lands in one bucket, so chains are long.
uint64_t OneBucket(const void*, uint32_t, void*, int) { return 7; }

// The number is stored in the machine's own byte order, as KeyHash reads it back. The record
// length is 4 plus the length of the tail.
std::string Record(uint32_t key, const std::string& tail) {
    std::string r(4, '\0');
    memcpy(r.data(), &key, 4);
    return r + tail;
}

// The 4-byte record is its own key, which suits tables with and without the key functions above.
bool InsertKey(CHashTable& t, uint32_t k) { return t.Insert(&k, 4); }

}  // namespace

// The expected hash is worked out again here step by step, so a change in a shift or in the order
// of steps shows up.
TEST(HashBytes64, OneAtATimeWithSignedBytes) {
    EXPECT_EQ(HashBytes64("", 0, 0), 0u);
    uint64_t h = 0;
    for (unsigned char c : std::string("a\xE9")) {
        // Bytes from 0x80 up are added as negative numbers: 0xE9 goes in as -23, which sets all
        // the upper bits of the 64-bit sum. Adding it as 233 would give another hash.
        h += static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(c)));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    EXPECT_EQ(HashBytes64("a\xE9", 2, 0), h);
    // The third argument takes part in the hash, so the same byte gives different results for 1
    // and 0.
    EXPECT_NE(HashBytes64("a", 1, 1), HashBytes64("a", 1, 0));
}

TEST(CHashTable, GrowsTo202BucketsWhenTheArrayHolds102Entries) {
    CHashTable t(4, nullptr, nullptr, nullptr);
    EXPECT_EQ(t.CurrentArray().buckets, 0u);  // nothing allocated before the first insert
    ASSERT_TRUE(InsertKey(t, 0));
    EXPECT_EQ(t.CurrentArray().buckets, 101u);
    // The load is tested before the new record is added. The insert of key 101 still sees 101
    // entries, which is how the array gets to hold 102 without growing.
    for (uint32_t k = 1; k < 102; ++k) ASSERT_TRUE(InsertKey(t, k));
    EXPECT_EQ(t.CurrentArray().count, 102u);
    EXPECT_EQ(t.CurrentArray().buckets, 101u);  // 101 x 100 is not more than 101 x 100
    ASSERT_TRUE(InsertKey(t, 102));             // 102 x 100 > 101 x 100
    EXPECT_EQ(t.CurrentArray().buckets, 202u);
    EXPECT_EQ(t.PreviousArray().buckets, 101u);
    // Growing keeps the old array and leaves entries in it. This count is the base for measuring
    // how many the next insert moves.
    uint64_t waiting = t.PreviousArray().count;
    EXPECT_GT(waiting, 0u);
    ASSERT_TRUE(InsertKey(t, 103));
    EXPECT_LE(waiting - t.PreviousArray().count, 10u);  // at most 10 moves per step
    EXPECT_GT(waiting, t.PreviousArray().count);
    EXPECT_EQ(t.Count(), 104u);
    // Removing a key that is not there still does a step of moving. Twenty steps of up to 10 moves
    // are enough for the 102 old entries, and the bytes of "none" match none of the keys 0 to 103.
    for (int i = 0; i < 20 && t.PreviousArray().buckets; ++i) t.Remove("none", 4);
    EXPECT_EQ(t.PreviousArray().buckets, 0u);  // drained and freed
    // A null buffer makes this a test for presence with a record length of 4. It shows that no
    // entry was lost on the way between the arrays.
    for (uint32_t k = 0; k < 104; ++k) EXPECT_TRUE(t.Lookup(&k, 4, nullptr, 4)) << k;
}

TEST(CHashTable, ReplacingKeepsTheCountAndSwitchesStorage) {
    CHashTable t(8, KeyHash, KeyCompare, nullptr);
    std::string small = Record(1, "abcd");   // 8 bytes: exactly the inline size
    std::string large = Record(1, "abcde");  // 9 bytes: on the heap
    ASSERT_TRUE(t.Insert(small.data(), 8));
    // KeyCompare sees the same number 1, so this replaces the record, and its storage has to
    // change from inline to heap. The later insert of the small record goes the other way.
    ASSERT_TRUE(t.Insert(large.data(), 9));
    EXPECT_EQ(t.Count(), 1u);
    const void* data = nullptr;
    uint32_t length = 0;
    uint32_t key = 1;
    ASSERT_TRUE(t.GetRef(&key, 4, &data, &length));
    EXPECT_EQ(std::string(static_cast<const char*>(data), length), large);
    ASSERT_TRUE(t.Insert(small.data(), 8));
    ASSERT_TRUE(t.GetRef(&key, 4, &data, &length));
    EXPECT_EQ(std::string(static_cast<const char*>(data), length), small);
    // LookupRef takes the wanted length through its last argument and succeeds only on an exact
    // match: the stored record now has 8 bytes, so 9 fails.
    uint32_t want = 9;
    EXPECT_FALSE(t.LookupRef(&key, 4, &data, &want));
    want = 8;
    EXPECT_TRUE(t.LookupRef(&key, 4, &data, &want));
}

TEST(CHashTable, GetAndLookupBufferRules) {
    CHashTable t(4, nullptr, nullptr, nullptr);
    const char rec[4] = {'w', 'x', 'y', 'z'};
    ASSERT_TRUE(t.Insert(rec, 4));
    char buf[8] = {};
    EXPECT_FALSE(t.Lookup(rec, 4, buf, 8));  // shorter record: copied, but false
    EXPECT_EQ(memcmp(buf, rec, 4), 0);
    // For Get, size is the room in the buffer on entry and the record length on return. A shorter
    // record is a success here, unlike in Lookup.
    uint32_t size = 8;
    EXPECT_TRUE(t.Get(rec, 4, buf, &size));
    EXPECT_EQ(size, 4u);
    // The call fails for lack of room but still reports 4, so a caller can learn the size it
    // needs.
    size = 2;
    EXPECT_FALSE(t.Get(rec, 4, buf, &size));
    EXPECT_EQ(size, 4u);
    // With neither buffer nor size, Get only tells whether the key is there. A buffer without a
    // size is refused, as its room is unknown.
    EXPECT_TRUE(t.Get(rec, 4, nullptr, nullptr));
    EXPECT_FALSE(t.Get(rec, 4, buf, nullptr));
    EXPECT_TRUE(t.Lookup(rec, 4, buf, 4));
    EXPECT_FALSE(t.Get("none", 4, buf, &size));
}

TEST(CHashTable, RemovingEverythingWhileIteratingEmptiesBothArrays) {
    CHashTable t(4, nullptr, nullptr, nullptr);
    // The 20-byte records exceed the inline size of 16 and share one bucket, so this table tests
    // removal from a long chain of heap records.
    CHashTable chained(16, OneBucket, nullptr, nullptr);
    // The 103rd insert makes the array grow, and the seven after it are too few to drain the old
    // one. The iteration must then cover two arrays.
    for (uint32_t k = 0; k < 110; ++k) ASSERT_TRUE(InsertKey(t, k));
    for (uint32_t k = 0; k < 20; ++k) ASSERT_TRUE(chained.Insert(Record(k, "0123456789abcdef").data(), 20));
    ASSERT_GT(t.PreviousArray().count, 0u);  // some entries still wait in the old array
    for (CHashTable* table : {&t, &chained}) {
        uint64_t total = table->Count();
        CHashIterator it;
        it.Attach(table);
        std::set<std::string> seen;
        const void* data;
        uint32_t length;
        while (it.NextRef(&data, &length)) {
            // The bytes are copied before Remove, because data refers to the record that is about
            // to go.
            std::string rec(static_cast<const char*>(data), length);
            // The insert into the set fails if a record is offered twice; the comparison with
            // total below finds records that were skipped.
            EXPECT_TRUE(seen.insert(rec).second);
            table->Remove(rec.data(), length);
        }
        EXPECT_EQ(seen.size(), total);
        EXPECT_EQ(table->CurrentArray().count, 0u);
        EXPECT_EQ(table->PreviousArray().count, 0u);
    }
}

TEST(CHashTable, NoMovesWhileAnIteratorIsAttached) {
    CHashTable t(4, nullptr, nullptr, nullptr);
    for (uint32_t k = 0; k < 103; ++k) ASSERT_TRUE(InsertKey(t, k));
    // 103 inserts are just enough to make the table grow, so entries now wait in the old array.
    uint64_t waiting = t.PreviousArray().count;
    ASSERT_GT(waiting, 0u);
    {
        // Lives only to the end of this block. When it is destroyed the table may move entries
        // again, which the insert of 501 shows.
        CHashIterator it;
        it.Attach(&t);
        InsertKey(t, 500);
        // Key 3 is expected to be still in the old array, so removing it lowers that count by
        // exactly one. A move would lower it further.
        uint32_t gone = 3;
        t.Remove(&gone, 4);
        EXPECT_EQ(t.PreviousArray().count, waiting - 1);  // removed, but nothing moved
    }
    InsertKey(t, 501);
    EXPECT_LT(t.PreviousArray().count, waiting - 1);
}

TEST(CHashIterator, CopyFormsAndSkippingLongRecords) {
    CHashTable t(4, KeyHash, KeyCompare, nullptr);
    std::string shortRec = Record(1, "");
    std::string longRec = Record(2, "0123456789");
    t.Insert(shortRec.data(), 4);
    t.Insert(longRec.data(), 14);
    CHashIterator it;
    it.Attach(&t);
    char buf[8];
    uint32_t size = 8;
    // The order of the two records is not fixed, so the test counts outcomes and does not expect a
    // certain one first.
    int copied = 0, skipped = 0;
    for (int i = 0; i < 2; ++i) {
        // Set again before each call, because NextCopy uses size both for the room and for the
        // record length.
        size = 8;
        // False does not mean the end here: a record too long for the buffer also gives false, and
        // the iterator still goes past it. IsDone tells the two apart.
        if (it.NextCopy(buf, &size)) ++copied;
        else ++skipped;
    }
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(skipped, 1);  // the 14-byte record is not offered again
    EXPECT_FALSE(it.NextCopy(buf, &size));
    EXPECT_TRUE(it.IsDone());
    it.Attach(&t);
    uint32_t lengths = 0;
    for (int i = 0; i < 2; ++i) {
        size = 100;
        // Without a buffer only the lengths are reported, 4 and 14, which add up to 18.
        ASSERT_TRUE(it.NextCopy(nullptr, &size));
        lengths += size;
    }
    EXPECT_EQ(lengths, 18u);
    it.Attach(&t);
    // Next wants a record of exactly 4 bytes and gives false for the 14-byte one, so the loop has
    // to end on IsDone and not on the first false.
    int exact = 0;
    while (!it.IsDone()) exact += it.Next(nullptr, 4) ? 1 : 0;
    EXPECT_EQ(exact, 1);
}

TEST(CHashIterator, EmptyTableAndRemoveAllEndIterations) {
    CHashTable t(4, nullptr, nullptr, nullptr);
    CHashIterator it;
    const void* data;
    EXPECT_FALSE(it.NextRef(&data, nullptr));  // not attached
    it.Attach(&t);
    EXPECT_FALSE(it.NextRef(&data, nullptr));
    InsertKey(t, 1);
    it.Attach(&t);
    HashIteratorPosition pos;
    it.GetPosition(&pos);
    // The iterator is still attached here. Removing all records must end its walk, and the next
    // insert allocates a fresh array of 101 buckets.
    t.RemoveAll();
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(t.Count(), 0u);
    InsertKey(t, 2);
    EXPECT_EQ(t.CurrentArray().buckets, 101u);
}

TEST(CHashTable, ReadCacheShapeWithLookupByOtherForm) {
    // Inline size 4, 3 initial buckets, 500 percent: 4 buckets at first.
    CHashTable t(4, 3, 500, KeyHash, KeyCompare, nullptr);
    // The last of these inserts sees 20 entries, and 20 x 100 is not more than 4 x 500, so the
    // table keeps its 4 buckets.
    for (uint32_t k = 0; k < 21; ++k) ASSERT_TRUE(InsertKey(t, k));
    EXPECT_EQ(t.CurrentArray().buckets, 4u);
    ASSERT_TRUE(InsertKey(t, 21));  // 21 x 100 > 4 x 500
    EXPECT_EQ(t.CurrentArray().buckets, 8u);
    // A 37-byte key finds a 4-byte record because KeyHash and KeyCompare read only the first 4
    // bytes. The length passed last is that of the stored record.
    std::string longKey = Record(5, "a longer description of the block");
    EXPECT_TRUE(t.Lookup(longKey.data(), static_cast<uint32_t>(longKey.size()), nullptr, 4));
}

TEST(CHashTable, AgreesWithAMapUnderRandomInsertsAndRemovals) {
    // Keys in a small range so that replacements, chains and both arrays all occur; records of
    // varying length so that some are inline and some on the heap.
    CHashTable t(6, 5, 100, KeyHash, KeyCompare, nullptr);
    std::map<uint32_t, std::string> model;
    // A fixed seed gives the same sequence on every run, so a failing step can be reproduced.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The upper half is used because the low bits of such a generator repeat after short
        // periods, which would show in the small remainders below.
        return seed >> 16;
    };
    for (int step = 0; step < 20000; ++step) {
        uint32_t key = next() % 300;
        if (next() % 3 != 0) {
            // Tails of 0 to 7 characters give records of 4 to 11 bytes. Up to 6 bytes fit inline,
            // so replacing a key often changes its storage as well.
            std::string rec = Record(key, std::string(next() % 8, static_cast<char>('a' + key % 26)));
            ASSERT_TRUE(t.Insert(rec.data(), static_cast<uint32_t>(rec.size())));
            model[key] = rec;
        } else {
            t.Remove(&key, 4);
            model.erase(key);
        }
        // Checked after every step: a replacement must not raise the count, and removing a missing
        // key must not lower it.
        ASSERT_EQ(t.Count(), model.size());
    }
    for (uint32_t key = 0; key < 300; ++key) {
        const void* data = nullptr;
        uint32_t length = 0;
        bool found = t.GetRef(&key, 4, &data, &length);
        auto it = model.find(key);
        // Compared in both directions, so a lost key and a removed key that is still found both
        // fail.
        ASSERT_EQ(found, it != model.end()) << key;
        if (found) {
            EXPECT_EQ(std::string(static_cast<const char*>(data), length), it->second);
        }
    }
    CHashIterator iter;
    iter.Attach(&t);
    size_t walked = 0;
    const void* data;
    uint32_t length;
    while (iter.NextRef(&data, &length)) ++walked;
    // The walk must give the same number of records as the map, whichever array they are in.
    EXPECT_EQ(walked, model.size());
}
