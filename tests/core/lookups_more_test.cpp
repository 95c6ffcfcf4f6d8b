// The look-ups that select, copy short rows, key on the second column and find statistic pairs:
// a hit, the end row that stops the walk, and an absent code.
#include <gtest/gtest.h>

#include <memory>

#include "core/code_tables.h"
#include "core/preferences.h"
#include "core/table_lookups.h"

TEST(TableLookUpsMore, SelectByEitherCodeSetsTheSpeedtallySelection) {
    // A row past the end row is never read: its code must not select.
    const Row12 rows[] = {{6100, 6200, 3}, {6101, 6201, 4}, {0, 0, 0}, {6102, 6202, 9}};
    auto prefs = std::make_unique<Preferences>();
    prefs->SetInt(pref::SpeedtallySelection, 77);
    EXPECT_TRUE(SelectByEitherCode(6201, rows, *prefs));  // by the second column
    EXPECT_EQ(prefs->GetInt(pref::SpeedtallySelection), 4);
    EXPECT_TRUE(SelectByEitherCode(6100, rows, *prefs));  // by the first
    EXPECT_EQ(prefs->GetInt(pref::SpeedtallySelection), 3);
    EXPECT_FALSE(SelectByEitherCode(6102, rows, *prefs));
    EXPECT_FALSE(SelectByEitherCode(5, rows, *prefs));
    EXPECT_EQ(prefs->GetInt(pref::SpeedtallySelection), 3);
}

TEST(TableLookUpsMore, CopyRow12ByCode) {
    const Row12Short rows[] = {{11, 0, 1001, 21, 31}, {12, 0, 1002, 22, 32}, {0, 0, 0, 0, 0}, {13, 0, 5, 5, 5}};
    Row12Short out{};
    EXPECT_EQ(CopyRow12ByCode(12, rows, &out), 12);
    EXPECT_EQ(out.a, 1002);
    EXPECT_EQ(out.b, 22);
    EXPECT_EQ(out.c, 32);
    for (int32_t absent : {13, 99}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(CopyRow12ByCode(absent, rows, &out), 0);
        EXPECT_EQ(out.a, -1);
        EXPECT_EQ(out.b, -1);
        EXPECT_EQ(out.c, -1);
    }
    // A row with code 0 but other fields set is not the end row.
    const Row12Short zeroCode[] = {{0, 0, 7, 0, 0}, {5, 0, 8, 1, 2}, {0, 0, 0, 0, 0}};
    EXPECT_EQ(CopyRow12ByCode(5, zeroCode, &out), 5);
    EXPECT_EQ(out.a, 8);
}

TEST(TableLookUpsMore, CopyRow16ByCodeReturnsItsSecondField) {
    const Row16Short rows[] = {{7001, 3, 0, 100, 200}, {7002, 4, 0, 101, 201}, {0, 0, 0, 0, 0}, {7003, 5, 0, 1, 1}};
    Row16Short out{};
    EXPECT_EQ(CopyRow16ByCode(7002, rows, &out), 4);
    EXPECT_EQ(out.b, 101);
    EXPECT_EQ(out.c, 201);
    out = Row16Short{1, 1, 0, 1, 1};
    EXPECT_EQ(CopyRow16ByCode(7003, rows, &out), 0);
    EXPECT_EQ(out.a, 0);
    EXPECT_EQ(out.b, 0);
    EXPECT_EQ(out.c, 0);
}

TEST(TableLookUpsMore, CopyRow28BySecondKeysOnTheSecondColumn) {
    const Row28 rows[] = {{1, 40, 400, 4000, {0, 0, 0}}, {2, 41, 401, 4001, {0, 0, 0}},
                          {0, 0, 0, 0, {0, 0, 0}}, {3, 42, 402, 4002, {0, 0, 0}}};
    Row28 out{};
    EXPECT_EQ(CopyRow28BySecond(41, rows, &out), 41);
    EXPECT_EQ(out.code, 41);
    EXPECT_EQ(out.a, 401);
    EXPECT_EQ(out.b, 4001);
    EXPECT_EQ(CopyRow28BySecond(2, rows, &out), 0);  // a first-column value is not a key
    EXPECT_EQ(out.code, -1);
    EXPECT_EQ(out.a, -1);
    EXPECT_EQ(out.b, -1);
    EXPECT_EQ(CopyRow28BySecond(42, rows, &out), 0);  // past the end row
}

TEST(TableLookUpsMore, FindStatPairFlagsOverTheStatisticPairs) {
    const StatIdPairRow* table = StatIdPairTable();
    StatPairFlags out{};
    out.head[1] = 5;
    ASSERT_EQ(FindStatPairFlags(2003, table, &out), 1);
    EXPECT_EQ(out.counter, table[3].counter);
    EXPECT_NE(out.counter, nullptr);
    EXPECT_EQ(out.head[1], 0);  // the rest of the record is zeroed
    ASSERT_EQ(FindStatPairFlags(2012, table, &out), 1);
    EXPECT_EQ(out.counter, table[12].counter);
    for (int32_t absent : {0, 2013, 9999}) {  // 0 is absent at once; 2013 is a second id
        SCOPED_TRACE(absent);
        out.head[0] = 1;
        EXPECT_EQ(FindStatPairFlags(absent, table, &out), 0);
        EXPECT_EQ(out.counter, nullptr);
        EXPECT_EQ(out.head[0], 0);
    }
    const StatIdPairRow local[] = {{5, 6, 1, nullptr}, {0, 0, 0, nullptr}, {7, 8, 2, nullptr}};
    EXPECT_EQ(FindStatPairFlags(7, local, &out), 0);
}
