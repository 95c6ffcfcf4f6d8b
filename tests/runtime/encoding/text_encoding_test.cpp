// Character lengths and C-string operations for text in any code page.
#include "runtime/encoding/text_encoding.h"

#include <cstring>

#include "encoding_test_util.h"

namespace {

// Runs the code-page string routines on hand-built byte strings in UTF-16 (1200), UTF-32 (12001),
// UTF-8 (65001), double-byte 932 and single-byte 1252. The routines are free functions that take
// the page as an argument, so the tests stand alone, apart from the default page, which is shared
// state that its test puts back to 1252. Most cases sit where bytes and characters disagree: zero
// bytes inside a unit, trail bytes that look like ASCII, and limits that fall inside a character.
// U only recasts a literal and copies nothing.
const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

TEST(TextEncodingTest, Lengths) {
    // Lengths are in bytes: in UTF-16 the zero half of 0x41 does not end the text, while in 1252
    // it does, after one byte.
    const uint8_t wide[] = {0x41, 0, 0x42, 0, 0, 0};
    EXPECT_EQ(StrLenCp(wide, 1200), 4);
    EXPECT_EQ(StrLenCp(wide, 1252), 1);
    EXPECT_EQ(StrLenCp(nullptr, 1252), 0);
    EXPECT_EQ(StrLenCp(U("a\xe2\x82\xac"), 65001), 4);
    EXPECT_EQ(UnitSizeCp(12001), 4);
}

TEST(TextEncodingTest, CharacterLengths) {
    EXPECT_EQ(CharLenCp(U("\x82"), 932, 1), 0);
    // 0x1F cannot follow the lead byte 0x82, so there is no valid length; the span is still 1,
    // which lets a scan move on.
    EXPECT_EQ(CharLenCp(U("\x82\x1f"), 932, 2), 0);
    EXPECT_EQ(CharSpanCp(U("\x82\x1f"), 932), 1);
    EXPECT_EQ(CharLenCp(U("\x82\xa0"), 932, 2), 2);
    EXPECT_EQ(Utf8SequenceLength(U("\xf8\x88\x80\x80\x80"), 5), 5);
    EXPECT_EQ(Utf8SequenceLength(U("\xf8\x88\x80\x80\x80"), 4), 0);
    EXPECT_EQ(Utf8SequenceLength(U("\x80"), 1), 0);
}

TEST(TextEncodingTest, Utf8MissingBytes) {
    EXPECT_EQ(Utf8MissingBytes(U("\xe2\x82"), 2, 0), 1);
    EXPECT_EQ(Utf8MissingBytes(U("\xf0\x9f\x98"), 3, 0), 1);
    EXPECT_EQ(Utf8MissingBytes(U("\x80"), 1, 0), -1);
    EXPECT_EQ(Utf8MissingBytes(U("A"), 0, 0), 0);
    // The last argument is the number of bytes still owed from an earlier piece; one owed and one
    // supplied leaves 0.
    EXPECT_EQ(Utf8MissingBytes(U("\xac"), 1, 1), 0);
    EXPECT_EQ(Utf8MissingBytes(nullptr, 1, 0), -1);
}

TEST(TextEncodingTest, Compare) {
    // With a limit of 10, beyond both terminators, equal texts give 1; a limit of 0 compares up to
    // the terminator.
    EXPECT_EQ(CompareCp(U("abc"), U("abc"), 10, 65001, false), 1);
    EXPECT_EQ(CompareCp(U("abc"), U("abc"), 0, 65001, false), 0);
    EXPECT_EQ(StrICmpCp(U("Abc"), U("aBC"), 65001), 0);
    // Case is folded for ASCII letters only in UTF-8, so é and É differ.
    EXPECT_EQ(StrICmpCp(U("\xc3\xa9"), U("\xc3\x89"), 65001), 1);
    EXPECT_EQ(StrICmpCp(U("Abc"), U("aBC"), 1252), 0);
    EXPECT_EQ(CompareCp(nullptr, nullptr, 0, 1252, false), 0);
    EXPECT_EQ(CompareCp(U("a"), nullptr, 0, 1252, false), 1);
}

TEST(TextEncodingTest, SearchOnlyAtCharacterStarts) {
    // In 932 these two bytes are one character whose trail byte equals a backslash; a plain byte
    // search would report a false match.
    const uint8_t* text = U("\x95\x5c");
    EXPECT_EQ(FindTextCp(text, U("\x5c"), 932, false), nullptr);
    EXPECT_EQ(StrChrCp(text, U("\x5c"), 932), nullptr);
    const uint8_t* t2 = U("A\x5c");
    EXPECT_EQ(StrChrCp(t2, U("\x5c"), 932), t2 + 1);
    const uint8_t* t3 = U("xAbcAbc");
    EXPECT_EQ(StrIStrCp(t3, U("aBC"), 65001), t3 + 1);
    EXPECT_EQ(StrRChrCp(t3, U("A"), 65001), t3 + 4);
    // The earliest match in the text wins, not the first in the set: b at 2 comes before c at 3.
    EXPECT_EQ(StrPBrkCp(t3, U("cb"), 65001), t3 + 2);
}

TEST(TextEncodingTest, AppendKeepsWholeCharacters) {
    uint8_t dst[16] = "ab";
    StrNCatCp(dst, U("x\xe2\x82\xac"), 4, 65001);  // room for x and two bytes of the euro sign only
    EXPECT_STREQ(reinterpret_cast<char*>(dst), "abx");
    StrCpyCp(dst, U("\xe2\x82\xac"), 65001);
    EXPECT_STREQ(reinterpret_cast<char*>(dst), "\xe2\x82\xac");
}

TEST(TextEncodingTest, LengthPrefixedCopies) {
    uint8_t src[256];
    src[0] = 255;
    memset(src + 1, 'a', 255);
    uint8_t dst[256];
    // The count byte holds at most 255, so the requested 300 is capped.
    EXPECT_EQ(PStrCopyCp(dst, src, 300, 65001), 255);
    EXPECT_EQ(dst[0], 255);
    uint8_t cut[] = {4, 'a', 0xE2, 0x82, 0xAC};
    // The limit falls inside the euro sign, which is dropped whole: the length goes from 4 to 1.
    EXPECT_EQ(PStrTruncateCp(cut, 3, 65001), 1);
}

TEST(TextEncodingTest, CopyWholeChars) {
    uint8_t dst[8] = {};
    int64_t budget = 3, len = -1;
    EXPECT_EQ(CopyWholeCharsCp(dst, &budget, U("a\xe2\x82\xac"), &len, 65001), 1);
    EXPECT_EQ(budget, 1);
    EXPECT_EQ(len, 1);
}

TEST(TextEncodingTest, Tokenise) {
    char text[] = "a,,b;c";
    uint8_t* pos = nullptr;
    uint8_t* t = reinterpret_cast<uint8_t*>(text);
    EXPECT_STREQ(reinterpret_cast<char*>(StrTokCp(t, U(",;"), 65001, &pos)), "a");
    // A null text resumes from pos, and the empty token between the two commas is skipped.
    EXPECT_STREQ(reinterpret_cast<char*>(StrTokCp(nullptr, U(",;"), 65001, &pos)), "b");
    EXPECT_STREQ(reinterpret_cast<char*>(StrTokCp(nullptr, U(",;"), 65001, &pos)), "c");
    EXPECT_EQ(StrTokCp(nullptr, U(",;"), 65001, &pos), nullptr);
}

TEST(TextEncodingTest, DefaultCodePage) {
    // 20000 is replaced through the pointer by the current default page. As a new default it
    // changes nothing, and the setter returns the previous value, hence 1252 twice.
    uint16_t cp = 20000;
    EXPECT_FALSE(IsMultiByteCp(&cp));
    EXPECT_EQ(cp, 1252);
    EXPECT_EQ(SetDefaultTextCodePage(20000), 1252);
    EXPECT_EQ(SetDefaultTextCodePage(65001), 1252);
    cp = 20000;
    EXPECT_TRUE(IsMultiByteCp(&cp));
    SetDefaultTextCodePage(1252);
}

using StringInPlaceTest = EncodingTest;

TEST_F(StringInPlaceTest, ConvertsThroughUnicode) {
    uint8_t text[32] = "\xc3\xa9t\xc3\xa9";
    // Five UTF-8 bytes become three, and the result of 4 includes the terminator.
    EXPECT_EQ(ConvertStringInPlaceCp(text, 65001, 1252, sizeof text), 4);
    EXPECT_EQ(Bytes(text, text + 4), B({0xE9, 't', 0xE9, 0}));
    EXPECT_EQ(ConvertStringInPlaceCp(text, 1252, 1250, sizeof text), 0);
}

}  // namespace
