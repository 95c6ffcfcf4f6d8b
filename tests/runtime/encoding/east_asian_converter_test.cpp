// East Asian converter nodes: ISO-2022, EUC and Shift-JIS byte conversions through ConvertCodePage.
#include "runtime/encoding/east_asian_converter.h"

#include "encoding_test_util.h"

namespace {

using EastAsianTest = EncodingTest;

TEST_F(EastAsianTest, ShiftJisToIso2022AndBack) {
    // In the framework's numbering 20002 is ISO-2022-JP.
    EXPECT_STREQ(CodePageToCharsetName(20002), "ISO-2022-JP");
    Bytes iso = Convert(B({0x82, 0xA0}), 932, 20002);
    // The two-byte set is selected with ESC $ B, and the result still ends with ESC ( J although
    // no single-byte character follows, so text appended later does not start in the two-byte set.
    EXPECT_EQ(iso, B({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x4A}));
    EXPECT_EQ(Convert(iso, 20002, 932), B({0x82, 0xA0}));
    EXPECT_EQ(Convert(B({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42}), 20002, 932), B({0x82, 0xA0}));
}

TEST_F(EastAsianTest, EucAndIso2022) {
    EXPECT_EQ(Convert(B({0x1B, 0x24, 0x42, 0x24, 0x22}), 20002, 20001), B({0xA4, 0xA2}));
    EXPECT_EQ(Convert(B({0x1B, 0x28, 0x49, 0x31}), 20002, 20001), B({0x8E, 0xB1}));
    EXPECT_EQ(Convert(B({0xA4, 0xA2, 0x41}), 20001, 20002), B({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x4A, 0x41}));
}

TEST_F(EastAsianTest, TwoStagePairs) {
    uint32_t used = 0;
    EXPECT_EQ(Convert(B({0xA4, 0xA2}), 20001, 932, kLineEndNone, 3, 4096, &used), B({0x82, 0xA0}));
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(Convert(B({0x82, 0xA0, 0x41}), 932, 20001), B({0xA4, 0xA2, 0x41}));
}

TEST_F(EastAsianTest, ShiftJisToItselfWithLineEnds) {
    EXPECT_EQ(Convert(B({0x41, 0x0D, 0x42}), 932, 932, kLineEndCRLF), B({0x41, 0x0D, 0x0A, 0x42}));
    uint32_t used = 0;
    // After the A, one byte of the two is left. The two-byte character does not fit and is not
    // split, so only one source byte counts as used.
    EXPECT_EQ(Convert(B({0x41, 0x82, 0xA0}), 932, 932, kLineEndCRLF, 3, 2, &used), B({0x41}));
    EXPECT_EQ(used, 1u);
}

TEST_F(EastAsianTest, UnsupportedPairCopiesOnlyInRawMode) {
    CEastAsianConverter node;
    ASSERT_EQ(node.Init(936, 10025), 0);
    Bytes out(8);
    uint32_t n = 8;
    // Init accepts the pair, yet the node itself consumes nothing. The copy expected next comes
    // from ConvertCodePage.
    EXPECT_EQ(node.Convert(B({0xB0, 0xA1}).data(), 2, out.data(), &n, kLineEndNone), 0u);
    EXPECT_EQ(Convert(B({0xB0, 0xA1}), 936, 10025, kLineEndNone), B({0xB0, 0xA1}));
    EXPECT_EQ(node.Init(936, 1252), -1);
}

TEST_F(EastAsianTest, ChineseAndKoreanEscapes) {
    // Clearing the high bits of 0xB0 0xA1 gives 0x30 0x21, and ESC ( T returns to single bytes
    // before the A.
    EXPECT_EQ(Convert(B({0xB0, 0xA1, 0x41}), 936, 20004), B({0x1B, 0x24, 0x28, 0x41, 0x30, 0x21, 0x1B, 0x28, 0x54, 0x41}));
    EXPECT_EQ(Convert(B({0x1B, 0x24, 0x28, 0x43, 0x30, 0x21}), 20003, 949), B({0xB0, 0xA1}));
}

TEST_F(EastAsianTest, NeverWritesPastSmallDestinations) {
    // Mixes two-byte characters, a line end, a half-width katakana byte and an escape cut short.
    // The fixture's Convert checks the guard bytes behind each capacity.
    Bytes in = B({0x82, 0xA0, 0x41, 0x0D, 0x0A, 0xB1, 0x82, 0xA2, 0x1B, 0x24});
    const uint16_t pairs[][2] = {{932, 20002}, {20002, 932}, {932, 20001}, {20001, 932}, {20001, 20002}, {20002, 20001}};
    for (const auto& p : pairs)
        for (uint32_t cap = 1; cap < 24; ++cap) Convert(in, p[0], p[1], kLineEndCRLF, 3, cap);
}

}  // namespace
