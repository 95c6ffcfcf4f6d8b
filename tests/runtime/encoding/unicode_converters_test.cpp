// Conversions in which Unicode takes part: line ends, signatures, terminators, chunk ends, tables.
#include "runtime/encoding/unicode_converters.h"

#include "encoding_test_util.h"
#include "runtime/encoding/text_encoding.h"

namespace {

using UnicodeConvertersTest = EncodingTest;

TEST_F(UnicodeConvertersTest, LineEndModesFromUtf8ToUtf16) {
    Bytes in = B({0x41, 0x0D, 0x0A, 0x42});
    EXPECT_EQ(Convert(in, 65001, 1200, 2), B({0x41, 0, 0x0D, 0, 0x42, 0}));
    EXPECT_EQ(Convert(in, 65001, 1200, 5), B({0x41, 0, 0x0D, 0, 0x0A, 0, 0x42, 0}));
    EXPECT_EQ(Convert(in, 65001, 1200, 3), B({0x41, 0, 0x0A, 0, 0x42, 0}));
}

TEST_F(UnicodeConvertersTest, SignatureWrittenAndRead) {
    EXPECT_EQ(Convert(B({0x41}), 65001, 1200, 5, 4 | 2), B({0xFF, 0xFE, 0x41, 0}));
    // A leading signature is skipped and counted as used.
    uint32_t used = 0;
    EXPECT_EQ(Convert(B({0xEF, 0xBB, 0xBF, 0x41}), 65001, 1200, 5, 1 | 2, 4096, &used), B({0x41, 0}));
    EXPECT_EQ(used, 4u);
}

TEST_F(UnicodeConvertersTest, TerminatedSourceGetsTerminator) {
    Bytes in = S("AB");
    in.push_back(0);
    Bytes out(16, 0xCC);
    int64_t len = -1;
    int64_t n = ConvertToUnicode(in.data(), &len, 1252, out.data(), 16, 1200, 0, 0, 5);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), B({0x41, 0, 0x42, 0, 0, 0}));
    EXPECT_EQ(len, 2);
}

TEST_F(UnicodeConvertersTest, ChunkEndingInCrKeepsItUntilComplete) {
    uint32_t used = 0;
    EXPECT_EQ(Convert(B({0x41, 0x0D}), 65001, 1200, 4, 0, 64, &used), B({0x41, 0}));
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(Convert(B({0x41, 0x0D}), 65001, 1200, 4, 2, 64, &used), B({0x41, 0, 0x0D, 0, 0x0A, 0}));
    EXPECT_EQ(used, 2u);
}

TEST_F(UnicodeConvertersTest, FullDestinationStopsAtCharacterBoundary) {
    uint32_t used = 0;
    // Euro sign needs three bytes; only two are left after A.
    EXPECT_EQ(Convert(B({0x41, 0, 0xAC, 0x20}), 1200, 65001, 5, 2, 3, &used), B({0x41}));
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(Convert(B({0x41, 0x80}), 1252, 65001, 5, 2, 3, &used), B({0x41}));
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(Convert(B({0x41, 0x80}), 1252, 1250, 5, 2, 1, &used), B({0x41}));
    EXPECT_EQ(used, 1u);
}

TEST_F(UnicodeConvertersTest, OpenShiftsAtTheEnd) {
    uint32_t used = 0;
    // More input may follow: an unfinished shift is given back, escape or '+' included.
    EXPECT_EQ(Convert(S("a+AOk"), 65000, 1200, 5, 0, 64, &used), B({'a', 0}));
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(Convert(B({'a', 0x1B, 0x24, 0x42, 0x24, 0x22}), 20002, 65001, 5, 0, 64, &used), B({'a'}));
    EXPECT_EQ(used, 1u);
    // Complete input keeps what the shift held (the last character's padding bits stay unused).
    EXPECT_EQ(Convert(S("a+AOk"), 65000, 1200, 5, 2, 64, &used), B({'a', 0, 0xE9, 0}));
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(Convert(B({0x1B, 0x24, 0x42, 0x24, 0x22}), 20002, 65001, 5, 2, 64, &used), B({0xE3, 0x81, 0x82}));
    EXPECT_EQ(used, 5u);
    // Writing UTF-7 closes the shift.
    EXPECT_EQ(Convert(B({0xC3, 0xA9}), 65001, 65000, 5, 2), S("+AOk-"));
}

TEST_F(UnicodeConvertersTest, InvalidUtf8BecomesSub) {
    EXPECT_EQ(Convert(B({0xC3, 0x41, 0xFF}), 65001, 1200, 5, 2), B({26, 0, 0x41, 0, 26, 0}));
    // An incomplete sequence at the end of a chunk is left for the next one.
    uint32_t used = 0;
    EXPECT_EQ(Convert(B({0x41, 0xE2, 0x82}), 65001, 1200, 5, 0, 64, &used), B({0x41, 0}));
    EXPECT_EQ(used, 1u);
}

TEST_F(UnicodeConvertersTest, Cp1252ToUtf8AndUnmappedBytes) {
    EXPECT_EQ(Convert(B({0x80, 0xE9, 0x81}), 1252, 65001), B({0xE2, 0x82, 0xAC, 0xC3, 0xA9, 0x1A}));
    // U+4E00 has no byte in 1252.
    EXPECT_EQ(Convert(B({0xE4, 0xB8, 0x80, 0x41}), 65001, 1252, 5, 2), B({0x1A, 0x41}));
}

TEST_F(UnicodeConvertersTest, FromUnicodeDetectsTheCodePage) {
    Bytes in = B({0xD0, 0x96, 0xD0, 0xB8});  // Cyrillic Zhe, i
    Bytes out(32);
    int64_t len = int64_t(in.size());
    uint16_t s = 65001, t = 0;
    int64_t n = ConvertFromUnicode(in.data(), &len, &s, out.data(), 32, &t, 0, 2, 5);
    ASSERT_NE(t, 0);
    EXPECT_TRUE(HasFromUnicodeTable(t));
    out.resize(size_t(n));
    EXPECT_EQ(Convert(out, t, 65001), in);
    // Text no table can hold entirely still picks a code page.
    uint16_t d = 0;
    EXPECT_TRUE(DetectCodePage(in.data(), 4, 65001, &d, 0));
}

TEST_F(UnicodeConvertersTest, DecomposeAndComposeThroughConversions) {
    // U+AC01 decomposed into conjoining jamo.
    Bytes hangul = B({0x01, 0xAC});
    Bytes out(16);
    int64_t len = 2;
    uint16_t s = 1200;
    int64_t n = ConvertUnicodeToUnicode(hangul.data(), &len, &s, out.data(), 16, 1200, 2, 2, 5);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), B({0x00, 0x11, 0x61, 0x11, 0xA8, 0x11}));
    // e + combining acute composes to U+00E9 on the way to 1252.
    Bytes e = B({0x65, 0xCC, 0x81});
    EXPECT_EQ(Convert(e, 65001, 1252, 5, 2, 64, nullptr, 1), B({0xE9}));
    // And 1252 E9 decomposes on the way to UTF-8.
    EXPECT_EQ(Convert(B({0xE9}), 1252, 65001, 5, 2, 64, nullptr, 2), B({0x65, 0xCC, 0x81}));
    // Mode 3 composes with the second composition table: the ligature fi and e + acute.
    Bytes mixed = B({0xEF, 0xAC, 0x81, 0x65, 0xCC, 0x81, 'x'});
    Bytes out8(32);
    len = int64_t(mixed.size());
    s = 65001;
    n = ConvertUnicodeToUnicode(mixed.data(), &len, &s, out8.data(), 32, 65001, 3, 2, 5);
    EXPECT_EQ(Bytes(out8.begin(), out8.begin() + n), B({'f', 'i', 0xC3, 0xA9, 'x'}));
    // Mode 1 leaves the ligature.
    len = int64_t(mixed.size());
    s = 65001;
    n = ConvertUnicodeToUnicode(mixed.data(), &len, &s, out8.data(), 32, 65001, 1, 2, 5);
    EXPECT_EQ(Bytes(out8.begin(), out8.begin() + n), B({0xEF, 0xAC, 0x81, 0xC3, 0xA9, 'x'}));
}

TEST_F(UnicodeConvertersTest, WithoutTablesNothingIsConverted) {
    UseBuiltInCodePageTables(false);
    InitCodePageList();
    EXPECT_FALSE(HasToUnicodeTable(1252));
    EXPECT_EQ(Convert(B({0x41}), 1252, 65001, 4), Bytes{});
    EXPECT_EQ(Convert(B({0x80, 0x41}), 1252, 1250, 5), B({0x80, 0x41}));
    EXPECT_EQ(Convert(B({0x80, 0x41}), 1252, 1250, 0), Bytes{});
    // Unicode forms among themselves need no table.
    EXPECT_EQ(Convert(B({0xC3, 0xA9}), 65001, 1200), B({0xE9, 0}));
    EXPECT_EQ(MapCharFromUnicode(0xE9, 20005), 26u);
}

TEST_F(UnicodeConvertersTest, CompareFirstChars) {
    const uint8_t a[] = {0xE9, 0}, b[] = {0x41, 0};
    EXPECT_EQ(CompareFirstCharsCp(a, b, 1252), 1);
    EXPECT_EQ(CompareFirstCharsCp(b, a, 1252), 2);
    EXPECT_EQ(CompareFirstCharsCp(a, a, 1252), 0);
    EXPECT_EQ(CompareFirstCharsCp(a, b, 65001), -1);
}

}  // namespace
