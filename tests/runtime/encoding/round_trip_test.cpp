// Every code page the framework carries: its printable range survives UTF-8 and back wherever the
// page maps one-to-one.
#include <map>

#include "encoding_test_util.h"
#include "runtime/encoding/unicode_converters.h"
#include "runtime/encoding/unicode_tables.h"

namespace {

using RoundTripTest = EncodingTest;

// Codes of a page that map to a character no other code of the page maps to.
std::vector<uint32_t> OneToOneCodes(uint16_t cp, bool doubleByte) {
    std::map<uint32_t, std::vector<uint32_t>> byUnicode;
    uint32_t last = doubleByte ? 0xFFFF : 0xFF;
    for (uint32_t code = 0x20; code <= last; ++code) {
        if (code == 0x7F) continue;
        if (doubleByte && code > 0xFF && (code & 0xFF) < 0x40) continue;
        uint32_t u = MapCharToUnicode(code, cp);
        if (u == 26 || u == 0 || (u >= 0x80 && u < 0xA0) || (u >= 0xE000 && u <= 0xF8FF)) continue;  // controls, private use
        byUnicode[u].push_back(code);
    }
    std::vector<uint32_t> codes;
    for (const auto& [u, list] : byUnicode)
        if (list.size() == 1) codes.push_back(list[0]);
    return codes;
}

void CheckRoundTrip(uint16_t cp, bool doubleByte) {
    std::vector<uint32_t> codes = OneToOneCodes(cp, doubleByte);
    ASSERT_GT(codes.size(), 60u) << cp;
    Bytes text;
    for (uint32_t c : codes) {
        if (c > 0xFF) text.push_back(uint8_t(c >> 8));
        text.push_back(uint8_t(c));
    }
    uint32_t used = 0;
    Bytes utf8 = EncodingTest::Convert(text, cp, 65001, kLineEndNone, 2, uint32_t(text.size() * 3 + 8), &used);
    ASSERT_EQ(used, text.size()) << cp;
    Bytes back = EncodingTest::Convert(utf8, 65001, cp, kLineEndNone, 2, uint32_t(text.size() + 8), &used);
    EXPECT_EQ(used, utf8.size()) << cp;
    size_t i = 0;
    while (i < back.size() && i < text.size() && back[i] == text[i]) ++i;
    EXPECT_EQ(back.size(), text.size()) << cp;
    EXPECT_EQ(i, text.size()) << "code page " << cp << " differs at " << i << ": "
                              << (i < text.size() ? int(text[i]) : -1) << " "
                              << (i + 1 < text.size() ? int(text[i + 1]) : -1) << " got "
                              << (i < back.size() ? int(back[i]) : -1) << " "
                              << (i + 1 < back.size() ? int(back[i + 1]) : -1);
}

TEST_F(RoundTripTest, SingleBytePages) {
    for (size_t i = 0; i < kSingleByteTableCount; ++i) CheckRoundTrip(kSingleByteTables[i].codePage, false);
}

TEST_F(RoundTripTest, DoubleBytePages) {
    for (size_t i = 0; i < kDoubleByteTableCount; ++i) CheckRoundTrip(kDoubleByteTables[i].codePage, true);
}

TEST_F(RoundTripTest, SevenBitForms) {
    // EUC forms of the same character sets: JIS X 0208, GB 2312, KS X 1001.
    for (uint16_t cp : {20001, 20013, 20009}) {
        Bytes euc;
        for (int lead = 0xB0; lead <= 0xB3; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                euc.push_back(uint8_t(lead));
                euc.push_back(uint8_t(trail));
            }
        Bytes utf8 = Convert(euc, cp, 65001, kLineEndNone, 2, 4096);
        EXPECT_EQ(Convert(utf8, 65001, cp, kLineEndNone, 2, 4096), euc) << cp;
    }
    // UTF-8 to ISO-2022 forms and back.
    Bytes jp = Convert(S("\xe3\x81\x82" "A"), 65001, 20002, kLineEndNone, 2);
    EXPECT_EQ(jp, B({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x4A, 0x41}));
    EXPECT_EQ(Convert(jp, 20002, 65001, kLineEndNone, 2), S("\xe3\x81\x82" "A"));
    Bytes kr = Convert(S("\xea\xb0\x80"), 65001, 20003, kLineEndNone, 2);  // Hangul GA
    EXPECT_EQ(kr, B({0x1B, 0x24, 0x28, 0x43, 0x30, 0x21, 0x1B, 0x28, 0x42}));
    // Shift-JIS and EUC-JP agree through Unicode.
    EXPECT_EQ(Convert(Convert(B({0xA4, 0xA2}), 20001, 65001), 65001, 932), B({0x82, 0xA0}));
}

TEST_F(RoundTripTest, SingleBytePagesThroughEachOther) {
    // 1252 to 28591: the Latin-1 letters are common to both.
    EXPECT_EQ(Convert(B({0xE9, 0xFC, 0x41}), 1252, 28591), B({0xE9, 0xFC, 0x41}));
    // 1251 to KOI8-R: Cyrillic Zhe.
    EXPECT_EQ(Convert(B({0xC6}), 1251, 20866), B({0xF6}));
}

}  // namespace
