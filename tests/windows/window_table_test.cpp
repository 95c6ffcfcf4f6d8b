// The window table: growth, duplicates and removal inside probe chains.
#include <gtest/gtest.h>

#include "windows/window_table.h"

namespace {

// Exercises an open-addressing table from window handles to objects: growth, a repeated key,
// removal within a chain, and a failed enlargement. Obj makes distinct non-null pointers out of
// small numbers. They are only compared, as no object stands behind them.
CWin* Obj(uintptr_t n) { return reinterpret_cast<CWin*>(n * 16); }

TEST(WindowTableTest, FifteenFitThenTheSixteenthDoublesAndEveryHandleIsStillFound) {
    CWindowTable table;
    for (uint32_t k = 1; k <= 15; ++k) ASSERT_EQ(table.Insert(k * 7, Obj(k)), 1);
    EXPECT_EQ(table.Capacity(), 16);
    EXPECT_EQ(table.Limit(), 15);
    EXPECT_EQ(table.Count(), 15);
    // The limit of 15 is reached, so this insert doubles the table first; handles must still be
    // found at their new slots.
    ASSERT_EQ(table.Insert(16 * 7, Obj(16)), 1);
    EXPECT_EQ(table.Capacity(), 32);
    EXPECT_EQ(table.Limit(), 29);
    EXPECT_EQ(table.Count(), 16);
    for (uint32_t k = 1; k <= 16; ++k) EXPECT_EQ(table.Find(k * 7), Obj(k)) << k;
}

TEST(WindowTableTest, InsertingAHandleTwiceLeavesOneEntryForTheSecondObject) {
    CWindowTable table;
    table.Insert(0x10010, Obj(1));
    table.Insert(0x10010, Obj(2));
    EXPECT_EQ(table.CountKey(0x10010), 1);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Find(0x10010), Obj(2));
}

TEST(WindowTableTest, RemovingASlotThatBrokeAProbeChainHidesNothing) {
    CWindowTable table;
    // 16, 32 and 48 all start their probe at slot 0 of a 16-slot table
    table.Insert(16, Obj(1));
    table.Insert(32, Obj(2));
    table.Insert(48, Obj(3));
    // Opens a gap in the middle of the chain; 48 sits behind it and must stay reachable.
    table.Remove(32);
    EXPECT_EQ(table.Find(32), nullptr);
    EXPECT_EQ(table.Find(16), Obj(1));
    EXPECT_EQ(table.Find(48), Obj(3));
    table.Remove(16);
    EXPECT_EQ(table.Find(48), Obj(3));
    EXPECT_EQ(table.Count(), 1);
}

TEST(WindowTableTest, ReplaceAndUnknownKeys) {
    CWindowTable table;
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_FALSE(table.Replace(5, Obj(1)));
    table.Insert(5, Obj(1));
    EXPECT_TRUE(table.Replace(5, Obj(2)));
    EXPECT_EQ(table.Find(5), Obj(2));
    EXPECT_EQ(table.Insert(0, Obj(3)), 0);  // 0 marks an empty slot
}

TEST(WindowTableTest, FailedEnlargementKeepsWorkingUntilNoSlotIsLeft) {
    CWindowTable table;
    table.Insert(1, Obj(1));
    table.SetGrowthFailsForTest(true);
    // With growth failing, the table goes past its limit of 15 and fills all 16 slots; only the
    // 17th key is refused.
    for (uint32_t k = 2; k <= 16; ++k) EXPECT_EQ(table.Insert(k, Obj(k)), 1) << k;
    EXPECT_EQ(table.Capacity(), 16);
    EXPECT_EQ(table.Insert(17, Obj(17)), 0);
    for (uint32_t k = 1; k <= 16; ++k) EXPECT_EQ(table.Find(k), Obj(k));
}

}  // namespace
