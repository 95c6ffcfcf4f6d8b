// Fixed-size record arrays: growth and shrinking by 10, bounds, search and sort.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/controls/record_array.h"

// Pins down how an untyped array copies records in and out by address, and when its capacity moves
// in steps of ten. The record size is given at construction, and the status must be 0 before the
// array is used. Insertions and reads return 1 on success and 0 for a bad index, while Find
// returns a position or -1. CPointerArray follows the same scheme with the pointer itself as the
// record.
TEST(FixedRecordArray, GrowsByTenOnTheEleventhInsertAndShrinksBelowCapacityLessTen) {
    StatusCode status = -1;
    CFixedRecordArray array(4, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(array.GetCapacity(), 10);
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(array.InsertAt(i, &i), 1);
    EXPECT_EQ(array.GetCapacity(), 10);
    int32_t v = 10;
    ASSERT_EQ(array.InsertAt(10, &v), 1);
    EXPECT_EQ(array.GetCapacity(), 20);
    EXPECT_EQ(array.GetCount(), 11);
    array.RemoveAt(0);
    array.RemoveAt(0);
    EXPECT_EQ(array.GetCount(), 9);
    EXPECT_EQ(array.GetCapacity(), 20);  // 10 records held were not below 20 - 10
    array.RemoveAt(0);                   // 9 < 10: shrink to 10 first, then remove
    EXPECT_EQ(array.GetCapacity(), 10);
    EXPECT_EQ(array.GetCount(), 8);
    int32_t out = -1;
    ASSERT_EQ(array.GetAt(0, &out), 1);
    // The values 0 to 10 went in and three were removed from the front, so index 0 now holds 3 and
    // index 7, the last, holds 10.
    EXPECT_EQ(out, 3);
    ASSERT_EQ(array.GetAt(7, &out), 1);
    EXPECT_EQ(out, 10);
}

TEST(FixedRecordArray, IndexesOutsideTheRecordsDoNothing) {
    StatusCode status = -1;
    CFixedRecordArray array(4, &status);
    int32_t v = 7, out = 0;
    EXPECT_EQ(array.InsertAt(1, &v), 0);  // past the count
    EXPECT_EQ(array.InsertAt(-1, &v), 0);
    // An index equal to the count is valid for insertion and appends, but the same index is out of
    // range for GetAt and SetAt below.
    ASSERT_EQ(array.InsertAt(0, &v), 1);
    EXPECT_EQ(array.GetAt(1, &out), 0);
    EXPECT_EQ(array.SetAt(1, &v), 0);
    EXPECT_EQ(array.GetAt(-1, &out), 0);
    array.RemoveAt(5);
    array.RemoveAt(-1);
    EXPECT_EQ(array.GetCount(), 1);
    int32_t w = 9;
    EXPECT_EQ(array.SetAt(0, &w), 1);
    ASSERT_EQ(array.GetAt(0, &out), 1);
    EXPECT_EQ(out, 9);
}

TEST(FixedRecordArray, FindSortAndRemoveAll) {
    StatusCode status = -1;
    CFixedRecordArray array(4, &status);
    int32_t probe = 3;
    EXPECT_EQ(array.Find(&probe), -1);
    for (int32_t v : {5, 3, 9, 3}) array.InsertAt(array.GetCount(), &v);
    EXPECT_EQ(array.Find(&probe), 1);  // the first equal record
    array.Sort([](const void* a, const void* b) {
        return *static_cast<const int32_t*>(a) - *static_cast<const int32_t*>(b);
    });
    int32_t out = 0;
    array.GetAt(0, &out);
    // Sorted, the records are 3, 3, 5, 9: both equal records survive, and index 3 holds the
    // largest.
    EXPECT_EQ(out, 3);
    array.GetAt(3, &out);
    EXPECT_EQ(out, 9);
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.Find(&probe), -1);
    ASSERT_EQ(array.InsertAt(0, &probe), 1);  // grows again from nothing
    EXPECT_EQ(array.GetCapacity(), 10);
}

TEST(PointerArray, HoldsPointerSizedRecords) {
    StatusCode status = -1;
    CPointerArray array(&status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(array.GetRecordSize(), static_cast<int32_t>(sizeof(void*)));
    int a = 0, b = 0;
    void* pa = &a;
    void* pb = &b;
    // The address of the pointer variable is passed, because the array copies the record found
    // there, and that record is the pointer.
    array.InsertAt(0, &pa);
    array.InsertAt(1, &pb);
    EXPECT_EQ(array.PointerAt(1), &b);
    EXPECT_EQ(array.Find(&pb), 1);
    EXPECT_EQ(array.PointerAt(2), nullptr);
}
