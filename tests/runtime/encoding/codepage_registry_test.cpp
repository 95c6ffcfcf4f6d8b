// The code-page registry: names, families, interchange code pages, detection and the wrappers.
#include "runtime/encoding/codepage_registry.h"

#include <cstring>

#include "encoding_test_util.h"
#include "runtime/resource_hooks.h"

namespace {

using RegistryTest = EncodingTest;

// Checks what the registry knows about code pages and the conversions built on it. The first
// groups query names, families and detection; the later ones convert text through buffers,
// zero-terminated strings, length-prefixed strings and in place. The code-page list is
// process-wide state: FreeCodePageList takes it away and InitCodePageList builds it again, and
// several results depend on whether it is there. Code page 20000 stands for an unspecified page
// and is the answer for names that are not known.
TEST(CodePageNamesTest, CharsetNames) {
    EXPECT_STREQ(CodePageToCharsetName(1252), "ISO-8859-1");
    EXPECT_STREQ(CodePageToCharsetName(1200), "UTF-16LE");
    EXPECT_STREQ(CodePageToCharsetName(1201), "UTF-16");
    EXPECT_STREQ(CodePageToCharsetName(949), "ksc5601");
    EXPECT_EQ(CharsetNameToCodePage("utf-8"), 65001);
    EXPECT_EQ(CharsetNameToCodePage("GB2312"), 936);
    EXPECT_EQ(CharsetNameToCodePage("no-such-charset"), 20000);
    EXPECT_EQ(CharsetNameToCodePage(nullptr), 20000);
}

TEST(CodePageNamesTest, TurkishInterchangeCodePageHasALabel) {
    uint16_t turkish = InternetCodePage(1254);
    // The mapping is not symmetric: 1254 leads to 28599 and its label, but that label leads back
    // to 1254.
    EXPECT_EQ(turkish, 28599);
    ASSERT_NE(CodePageToCharsetName(turkish), nullptr);
    EXPECT_STREQ(CodePageToCharsetName(turkish), "ISO-8859-9");
    // The name still stands for the Windows Turkish page.
    EXPECT_EQ(CharsetNameToCodePage("ISO-8859-9"), 1254);
}

TEST(CodePageNamesTest, ShortNamesAndLocales) {
    EXPECT_STREQ(ShortCharsetName(10001), "Shift-JIS");
    EXPECT_STREQ(ShortCharsetName(28592), "CP1252");
    EXPECT_EQ(ShortCharsetNameToCodePage("eucKR"), 1361);
    // Short names are matched with their case, so "euckr" is unknown although "eucKR" is not.
    EXPECT_EQ(ShortCharsetNameToCodePage("euckr"), 20000);
    char out[64];
    struct Case {
        uint16_t cp;
        const char* name;
    } cases[] = {{1251, ".1251"}, {28595, "russian.ISO8859-5"}, {437, "english"}, {949, "english.ksc5601"},
                 {932, "japanese.SHIFT_JIS"}};
    for (const auto& c : cases) {
        LocaleNameForCodePage(c.cp, out, sizeof out);
        EXPECT_STREQ(out, c.name);
    }
    // The size counts the terminating zero, so five bytes hold "russ".
    LocaleNameForCodePage(28595, out, 5);
    EXPECT_STREQ(out, "russ");
}

TEST(CodePageNamesTest, KnowledgeTables) {
    EXPECT_EQ(GetCurrentCodePage(), 65001);
    EXPECT_TRUE(IsMultiByteCodePage(20014));
    EXPECT_TRUE(IsMultiByteCodePage(65001));
    EXPECT_FALSE(IsMultiByteCodePage(1252));
    EXPECT_EQ(GetDefaultLineEndMode(10000), kLineEndCR);
    EXPECT_EQ(GetDefaultLineEndMode(20000), kLineEndCR);
    EXPECT_EQ(GetDefaultLineEndMode(65000), kLineEndCRLF);
    EXPECT_EQ(CodePageFamilyRank(949), 4);
    EXPECT_EQ(CodePageFamilyRank(28592), 3);
    EXPECT_EQ(ClassifyCodePage(10029), 106);
    EXPECT_EQ(CharSetToCodePage(106), 10029);
    EXPECT_EQ(CharSetToCodePage(1), 20000);
    EXPECT_EQ(MacScriptToCodePage(60000), 10000);
    EXPECT_EQ(CodePageToMacScript(936), 25);
    EXPECT_EQ(WindowsCodePageOf(20009), 949);
    // The language decides before the code page, and its case does not matter: "JA-jp" gives a
    // Japanese font even for 1252.
    EXPECT_STREQ(DefaultFontForCodePage(1252, "JA-jp"), "Osaka");
    EXPECT_EQ(DefaultFontForCodePage(1252, "zh"), nullptr);
}

TEST(CodePageDetectionTest, ByteOrderMarks) {
    uint16_t cp = 0;
    EXPECT_EQ(DetectByteOrderMark(B({0xEF, 0xBB, 0xBF, 0x41}).data(), 4, &cp, false), 3);
    EXPECT_EQ(cp, 65001);
    // One byte is too little to judge and gives -1, unlike 0, which means that no mark was found.
    EXPECT_EQ(DetectByteOrderMark(B({0x41}).data(), 1, &cp, true), -1);
    cp = 0;
    // Without a mark the result is 0, but the last argument allows a guess. Zeros in every second
    // byte suggest 1200; three zeros after the first byte suggest 12000.
    EXPECT_EQ(DetectByteOrderMark(B({0x41, 0, 0x42, 0}).data(), 4, &cp, true), 0);
    EXPECT_EQ(cp, 1200);
    cp = 0;
    EXPECT_EQ(DetectByteOrderMark(B({0x41, 0, 0, 0}).data(), 4, &cp, true), 0);
    EXPECT_EQ(cp, 12000);
    // The 7 shows that well-formed UTF-8 leaves the code page untouched. In the last case C3 41 is
    // not valid UTF-8, and the guess becomes 1201.
    cp = 7;
    EXPECT_EQ(DetectByteOrderMark(B({0xC3, 0xA9}).data(), 2, &cp, true), 0);
    EXPECT_EQ(cp, 7);
    EXPECT_EQ(DetectByteOrderMark(B({0xC3, 0x41}).data(), 2, &cp, true), 0);
    EXPECT_EQ(cp, 1201);
}

TEST(CodePageDetectionTest, Iso2022Escapes) {
    EXPECT_EQ(DetectIso2022CodePage("ab\x1b$Bcd", 0), 20002);
    // 95 5C is one double-byte character of 932, so the suggested page is confirmed. Without a
    // suggestion, or with the lead byte alone, the result is 0.
    EXPECT_EQ(DetectIso2022CodePage("\x95\x5c", 932), 932);
    EXPECT_EQ(DetectIso2022CodePage("\x95\x5c", 0), 0);
    EXPECT_EQ(DetectIso2022CodePage("\x95", 932), 0);
    EXPECT_EQ(DetectIso2022CodePageN("\x1b$(C", 4, 0), 20003);
    // Three of the four escape bytes are not enough to recognise the page.
    EXPECT_EQ(DetectIso2022CodePageN("\x1b$(C", 3, 0), 0);
}

TEST(CodePageListTest, NothingWithoutAList) {
    // With the list gone, a conversion that also changes line ends uses nothing and sets the
    // written count to 0, while one with kLineEndNone still works. GetNativeCodePage then returns
    // 10001 itself, not 932.
    FreeCodePageList();
    Bytes out(8);
    uint32_t n = 8;
    uint16_t s = 65001, t = 1200;
    EXPECT_EQ(ConvertCodePage(S("AB").data(), 2, &s, out.data(), &n, &t, kLineEndCRLF, 3, 0), 0u);
    EXPECT_EQ(n, 0u);
    n = 8;
    EXPECT_EQ(ConvertCodePage(S("AB").data(), 2, &s, out.data(), &n, &t, kLineEndNone, 3, 0), 2u);
    EXPECT_EQ(GetNativeCodePage(10001), 10001);
}

TEST_F(RegistryTest, UnspecifiedCodePagesConvertNothing) {
    EXPECT_EQ(Convert(B({0x41, 0x0D}), 20000, 1252, kLineEndCRLF), Bytes{});
    // Equal pages need no tables, so just the line ends change: CR becomes CR LF.
    EXPECT_EQ(Convert(B({0x41, 0x0D}), 20000, 20000, kLineEndCRLF), B({0x41, 0x0D, 0x0A}));
    // Multi-byte to single-byte has no path.
    EXPECT_EQ(Convert(B({0x82, 0xA0}), 932, 1252, kLineEndCRLF), Bytes{});
    EXPECT_EQ(GetNativeCodePage(10001), 932);
}

TEST_F(RegistryTest, StringWrapperTerminates) {
    uint8_t out[16];
    memset(out, 0xCC, sizeof out);
    // With a capacity of 0 not even the terminator is written, and the 0xCC stays.
    EXPECT_EQ(ConvertCodePageString(S("A").data(), 65001, out, 0, 1200, 0), 0u);
    EXPECT_EQ(out[0], 0xCC);
    // In 1200 the terminator takes two bytes, which fills the whole capacity, so "A" does not fit.
    EXPECT_EQ(ConvertCodePageString(reinterpret_cast<const uint8_t*>("A"), 65001, out, 2, 1200, 0), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(ConvertCodePageString(reinterpret_cast<const uint8_t*>("A\xc3\xa9"), 65001, out, 16, 1252, 0), 2u);
    EXPECT_EQ(Bytes(out, out + 3), B({0x41, 0xE9, 0}));
}

TEST_F(RegistryTest, PStringConversionKeepsCapacity) {
    uint8_t text[256] = {12};
    memcpy(text + 1, "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0", 12);
    // The capacity of 10 includes the length byte, so at most nine bytes of text may remain of the
    // twelve.
    ConvertPStringCodePage(text, 10, 932, 932);
    EXPECT_LE(text[0], 9);
    uint8_t latin[16] = {2, 0xE9, 0x41};
    ConvertPStringCodePage(latin, 16, 1252, 1250);
    EXPECT_EQ(latin[0], 2);
    EXPECT_EQ(latin[1], 0xE9);
}

TEST_F(RegistryTest, InPlaceConversionGrowsThroughSpill) {
    std::vector<uint8_t> buf(1000, 0);
    memset(buf.data(), 0xE9, 300);
    // The return value counts the source bytes used, not the result: each E9 becomes C3 A9, so 300
    // bytes grow to 600 and output would overtake unread input if written straight into the
    // buffer.
    EXPECT_EQ(ConvertCodePageInPlace(buf.data(), int32_t(buf.size()), 1252, 65001), 300u);
    EXPECT_EQ(strlen(reinterpret_cast<char*>(buf.data())), 600u);
    for (int i = 0; i < 600; i += 2) ASSERT_EQ(buf[size_t(i)], 0xC3) << i;
    std::vector<uint8_t> small(1000, 0);
    memset(small.data(), 0xE9, 300);
    // With -1 the text may not grow beyond its present 300 bytes, so 150 characters fit. Offset
    // 298 holds a lead byte, which shows that the last pair is whole.
    ConvertCodePageInPlace(small.data(), -1, 1252, 65001);
    EXPECT_EQ(strlen(reinterpret_cast<char*>(small.data())), 300u);
    EXPECT_EQ(small[298], 0xC3);
}

TEST_F(RegistryTest, InPlaceWithoutTablesOnlyTerminates) {
    UseBuiltInCodePageTables(false);
    // The list is built again so that the change to the tables takes effect. The text cannot be
    // converted then, and the buffer ends up as an empty string.
    InitCodePageList();
    std::vector<uint8_t> buf(64, 0);
    memset(buf.data(), 0xE9, 10);
    ConvertCodePageInPlace(buf.data(), 64, 1252, 65001);
    EXPECT_EQ(buf[0], 0);
}

Bytes gCodePageResource;
// Answers for a single resource, type ZWcs with id 0, and only while gCodePageResource holds
// bytes, so a test can change the stored page between two calls of InitCodePageList.
bool FakeResource(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    if (type == MakeFourCC('Z', 'W', 'c', 's') && id == 0 && !gCodePageResource.empty()) {
        *out = gCodePageResource;
        return true;
    }
    return false;
}

TEST_F(RegistryTest, SystemCodePageFromResource) {
    ResourceHooks hooks;
    hooks.getResource = FakeResource;
    ResourceHooks previous = SetResourceHooks(hooks);
    // The page is stored high byte first: 0x4E20 is 20000, 0x2711 is 10001 and 0x04E4 is 1252. An
    // unspecified page falls back to 1252.
    gCodePageResource = B({0x4E, 0x20});  // 20000: unspecified
    InitCodePageList();
    EXPECT_EQ(GetSystemCodePage(), 1252);
    gCodePageResource = B({0x27, 0x11});  // 10001 resolves to its Windows page
    InitCodePageList();
    EXPECT_EQ(GetSystemCodePage(), 932);
    gCodePageResource = B({0x04, 0xE4});
    InitCodePageList();
    EXPECT_EQ(GetSystemCodePage(), 1252);
    gCodePageResource.clear();
    SetResourceHooks(previous);
}

}  // namespace
