// The item cache: keys, inline and owned values, renumbered runs and walks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/objects/item_cache.h"

namespace {

// Checks a cache whose items are found by id, index and type together. A value sits inside the
// item when it is small and in a block owned by the item when it is larger, and replacing it can
// move it from one form to the other. Inserting, shifting and removing change indexes or
// positions, so the tests look at order and count as well as at values. Each test builds its own
// cache.
TEST(ItemCache, LongValuesByType) {
    CItemCache cache;
    EXPECT_TRUE(cache.SetItemValue(13315, 2, 7, 14));
    int32_t v = 0;
    EXPECT_TRUE(cache.GetItemValue(13315, 2, &v, 14));
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(cache.GetItemValue(13315, 2, &v, 15));
    EXPECT_TRUE(cache.SetItemValue(13315, 2, 9, 14));
    cache.GetItemValue(13315, 2, &v, 14);
    EXPECT_EQ(v, 9);
    // With this set, storing over an existing item still returns true but leaves the old value, 9,
    // in place.
    cache.SetKeepExisting(true);
    EXPECT_TRUE(cache.SetItemValue(13315, 2, 11, 14));
    cache.GetItemValue(13315, 2, &v, 14);
    EXPECT_EQ(v, 9);
    EXPECT_TRUE(cache.SetItemValue(13315, 3, 1, 99));
    EXPECT_FALSE(cache.GetItemValue(13315, 3, &v, 99));  // 99 does not hold a number
    EXPECT_EQ(cache.Count(), 2);
}

TEST(ItemCache, NumberedRunsFollowOneAnother) {
    CItemCache cache;
    // The second 0, 1 run repeats keys already present; it is renumbered to 2, 3 instead of
    // replacing the first.
    for (int index : {0, 1, 0, 1}) {
        CacheItem e{};
        e.id = 13400;
        e.index = index;
        e.type = 14;
        e.length = 4;
        std::memcpy(e.value.bytes, &index, 4);
        EXPECT_TRUE(cache.Insert(&e));
    }
    ASSERT_EQ(cache.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cache.ItemAt(i)->index, i);
}

TEST(ItemCache, InlineAndOwnedValues) {
    CItemCache cache;
    // 48 bytes is the largest value kept inline; one more byte needs an owned block.
    std::string small(48, 's'), large(49, 'L');
    EXPECT_TRUE(cache.SetItemData(1, 0, small.data(), 48));
    EXPECT_TRUE(cache.SetItemData(1, 1, large.data(), 49));
    EXPECT_EQ(cache.ItemAt(0)->flags & kCacheItemOwnBlock, 0);
    EXPECT_NE(cache.ItemAt(1)->flags & kCacheItemOwnBlock, 0);
    int32_t length = 0;
    const void* p = cache.GetItemData(1, 1, &length);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(p), size_t(length)), large);
    EXPECT_TRUE(cache.SetItemData(1, 1, "x", 1));  // back inline, the block freed
    EXPECT_EQ(cache.ItemAt(1)->flags & kCacheItemOwnBlock, 0);
    // Preset to an unlikely value so that 33 must have been written by the call.
    int16_t type = -5;
    EXPECT_TRUE(cache.SetItemDataOfType(2, 0, 33, "abc", 3));
    EXPECT_NE(cache.GetItemDataAnyType(2, 0, &length, &type), nullptr);
    EXPECT_EQ(type, 33);
    EXPECT_EQ(cache.GetItemData(2, 0, &length), nullptr);  // not of type 0
    EXPECT_EQ(cache.GetItemData(9, 9, &length), nullptr);
}

// Returning true keeps the walk going; user carries the vector that records the order of visits.
bool Collect(CacheItem* item, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(item->index);
    return true;
}

TEST(ItemCache, WalksShiftsAndRemoval) {
    CItemCache cache;
    for (int i = 0; i < 40; ++i) cache.SetItemValue(5, i, i, 14);  // grows past 16 and 32
    cache.SetItemValue(6, 0, 0, 14);
    std::vector<int> seen;
    cache.ForEachItemFrom(Collect, false, 6, 0, 14, &seen);
    EXPECT_EQ(seen, std::vector<int>{0});  // from the last item: one call
    seen.clear();
    // A backward walk leaves out its starting item, so from index 2 it visits 1 and 0; the forward
    // walk above includes it.
    cache.ForEachItemFrom(Collect, true, 5, 2, 14, &seen);
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    // Indexes 38 and 39 become 39 and 40, leaving 38 free. The null value pointers below only ask
    // whether an item exists.
    cache.IncrementIndexesFrom(5, 38, 14);
    EXPECT_TRUE(cache.GetItemValue(5, 40, nullptr, 14));
    EXPECT_FALSE(cache.GetItemValue(5, 38, nullptr, 14));
    EXPECT_TRUE(cache.GetItemValue(6, 0, nullptr, 14));  // another id is left alone
    // Only index 0 goes, and -1 matches its type 14: 41 items become 40.
    cache.RemoveAll(5, 0, -1);
    EXPECT_EQ(cache.Count(), 40);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
}

}  // namespace
