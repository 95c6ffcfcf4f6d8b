// Length-prefixed strings: capping rules, insert and delete, comparisons, words and numbers.
#include "runtime/pstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the length-prefixed string routines, where byte 0 holds the length and the text follows
// it, so a string ends at 255 characters. P builds such a buffer from a std::string through
// StringToPStr and turns it back through PStrToString. The tests hand its buffer b to a routine
// and compare the text afterwards, with most of the interest in what gives way when a result would
// be too long.
struct P {
    Str255 b{};
    explicit P(const std::string& s) { StringToPStr(s, b); }
    std::string str() const { return PStrToString(b); }
};

TEST(PString, AppendKeepsTheWholeSourceAtTheEnd) {
    P d(std::string(250, 'a'));
    P s("0123456789");
    // 250 + 10 characters exceed 255, so the old text gives way: its last five letters are dropped
    // and 245 + 10 remain.
    PStrAppend(d.b, s.b);
    EXPECT_EQ(d.b[0], 255);
    EXPECT_EQ(d.str(), std::string(245, 'a') + "0123456789");
}

TEST(PString, CappedCopiesAndAppends) {
    P d("abcdefgh");
    P any("xyz");
    // The limit is the total length of the result, not the number of characters added. Eight
    // characters with a limit of 5 are even cut to five, while "ab" with a limit of 4 takes just
    // "xy".
    PStrAppendMax(d.b, any.b, 5);
    EXPECT_EQ(d.str(), "abcde");
    P e("ab");
    PStrAppendMax(e.b, any.b, 4);
    EXPECT_EQ(e.str(), "abxy");

    P hello("hello");
    Str255 out{};
    PStrCopyMax(out, hello.b, 3);
    EXPECT_EQ(PStrToString(out), "hel");

    CToPStr(out, std::string(300, 'q').c_str());
    EXPECT_EQ(out[0], 255);
    CToPStrMax(out, "abc", 0);
    EXPECT_EQ(out[0], 0);
    char c[256];
    PToCStrMax(c, hello.b, 2);
    EXPECT_STREQ(c, "he");
    BytesToPStrMax(out, "abc", -4, 10);
    EXPECT_EQ(out[0], 0);
}

TEST(PString, InPlaceConversions) {
    char buffer[8] = "abc";
    StringPtr p = CToPStrInPlace(buffer);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(PStrToString(p), "abc");
    EXPECT_STREQ(PToCStrInPlace(p), "abc");
}

TEST(PString, DeleteClampsItsRange) {
    P s("abcdef");
    // Positions count from 1: deleting from 5 removes "ef" and the rest of the count is ignored.
    // Position 0 acts like 1.
    PStrDelete(s.b, 5, 10);
    EXPECT_EQ(s.str(), "abcd");
    P t("abcdef");
    PStrDelete(t.b, 0, 2);
    EXPECT_EQ(t.str(), "cdef");
    PStrDelete(t.b, 2, 0);
    EXPECT_EQ(t.str(), "cdef");
}

TEST(PString, Inserting) {
    P s("abc");
    EXPECT_FALSE(PStrInsertCharMax(s.b, 1, 'x', 3));
    EXPECT_EQ(s.str(), "abc");
    EXPECT_TRUE(PStrInsertCharMax(s.b, -2, 'x', 10));
    EXPECT_EQ(s.str(), "xabc");

    P t("abcd");
    P src("xyz");
    // Four characters and a limit of 6 leave room for two, so "xy" goes in and false reports the
    // cut. PStrInsertIfFits refuses the whole insertion instead.
    EXPECT_FALSE(PStrInsertPart(t.b, 2, src.b, 6, true));
    EXPECT_EQ(t.str(), "abxycd");
    P u("abcd");
    EXPECT_FALSE(PStrInsertIfFits(u.b, 2, src.b, 6));
    EXPECT_EQ(u.str(), "abcd");
    EXPECT_TRUE(PStrInsertIfFits(u.b, 4, src.b, 7));
    EXPECT_EQ(u.str(), "abcdxyz");
    // Refused for its position: 9 lies beyond the seven characters, although the limit of 20
    // leaves room.
    EXPECT_FALSE(PStrInsertIfFits(u.b, 9, src.b, 20));
}

TEST(PString, InsertCharIntoAFullStringLeavesItAlone) {
    P full(std::string(255, 'z'));
    PStrInsertChar(full.b, 10, 'a');
    EXPECT_EQ(full.b[0], 255);
    EXPECT_EQ(full.str(), std::string(255, 'z'));
    P s("ac");
    PStrInsertChar(s.b, 1, 'b');
    EXPECT_EQ(s.str(), "abc");
}

TEST(PString, Comparisons) {
    EXPECT_EQ(PStrCompareNoCase(P("abc").b, P("ABD").b), -1);
    EXPECT_EQ(PStrCompareNoCase(P("ab").b, P("AB").b), 0);
    EXPECT_EQ(PStrCompareNoCase(P("abc").b, P("ab").b), 1);
    EXPECT_TRUE(PStrEqual(P("x").b, P("x").b));
    EXPECT_FALSE(PStrEqual(P("x").b, nullptr));
    // Case, accents and composition are all ignored: a precomposed accent equals a combining one,
    // and the last E has no accent at all.
    EXPECT_EQ(PStrCompareLocale(P("\xC3\xA9t\xC3\xA9").b, P("E\xCC\x81TE").b), 0);
    EXPECT_EQ(PStrCompareLocale(P("abc").b, P("ABD").b), -1);
    EXPECT_EQ(CompareTextLocale(nullptr, 0, nullptr, 0), 0);
}

TEST(PString, CaseBlanksAndTranslation) {
    P s("a b\xC3\xA9 c");
    PStrUpper(s.b);
    EXPECT_EQ(s.str(), "A B\xC3\xA9 C");
    PStrRemoveBlanks(s.b);
    // The literal is split because \xA9C would be read as one hexadecimal escape.
    EXPECT_EQ(s.str(), "AB\xC3\xA9" "C");
    P t("hello");
    TranslatePStrChars(t.b, P("lo").b, P("LO").b);
    EXPECT_EQ(t.str(), "heLLO");
}

TEST(PString, NthWord) {
    // Words count from 0 and every blank ends one, so the second of two blanks leaves word 1
    // empty.
    EXPECT_STREQ(NthWord(1, "a  b"), "");
    EXPECT_STREQ(NthWord(2, "a  b"), "b");
    EXPECT_STREQ(NthWord(0, "first second"), "first");
    EXPECT_STREQ(NthWord(5, "a b"), "");
    std::string longWord(300, 'w');
    EXPECT_EQ(std::string(NthWord(0, longWord.c_str())), std::string(127, 'w'));
}

TEST(PString, Numbers) {
    Str255 out;
    IntToPStr(-123, out);
    EXPECT_EQ(PStrToString(out), "-123");
    int32_t v = 99;
    PStrToInt(P(" 42x").b, &v);
    EXPECT_EQ(v, 42);
    PStrToInt(P("none").b, &v);
    EXPECT_EQ(v, 0);
    v = 99;
    // A number of 32 digits yields 0 rather than leaving the 99 in place.
    PStrToInt(P(std::string(32, '1')).b, &v);
    EXPECT_EQ(v, 0);
}

TEST(PString, ByteHelpers) {
    char buf[8] = "abcdefg";
    MoveBytes(buf, buf + 1, 5);
    EXPECT_STREQ(buf, "aabcdeg");
    FillBytes(buf, 3, 0x178);
    EXPECT_EQ(std::string(buf, 3), "xxx");
    ZeroBytes(buf, 2);
    EXPECT_EQ(buf[1], 0);
    unsigned char z[6] = {2, 'a', 'b', 'c', 'd', 'e'};
    // The 4 is the last index to clear: bytes 3 and 4 after the two-character text become zero,
    // and byte 5 stays.
    ZeroPStrTail(z, 4);
    EXPECT_EQ(z[3], 0);
    EXPECT_EQ(z[4], 0);
    EXPECT_EQ(z[5], 'e');
}

}  // namespace
