// UTF-8 to UTF-16 and back: plain and four-byte characters, stray bytes (replaced or kept) and lone
// surrogates.
#include "platform/os/utf16_text.h"

#include <gtest/gtest.h>

namespace {

// Each text with its stray bytes replaced and kept.
TEST(Utf16Text, Utf8ToUtf16Table) {
    const struct {
        const char* name;
        std::string utf8;
        // Replaced gives one U+FFFD for each stray byte, not one for each broken sequence: E2 82
        // at the end gives two. Kept gives 0xDC00 plus the byte, so E9 becomes DCE9. Literals are
        // split after some escapes because \x takes in every hex digit that follows, as the b in
        // "\x80b".
        std::u16string replaced, kept;
    } cases[] = {
        {"empty", "", u"", u""},
        {"ASCII", "a/b.txt", u"a/b.txt", u"a/b.txt"},
        {"two and three bytes", "d\xC3\xA9j\xE2\x82\xAC", u"d\u00E9j\u20AC", u"d\u00E9j\u20AC"},
        {"four bytes: a surrogate pair", "x\xF0\x9F\x98\x80y", u"x\xD83D\xDE00y", u"x\xD83D\xDE00y"},
        {"the last character", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", u"\xDBFF\xDFFF"},
        {"a stray continuation byte", "a\x80" "b", u"a\uFFFDb", u"a\xDC80" "b"},
        {"a Latin-1 byte", "caf\xE9!", u"caf\uFFFD!", u"caf\xDCE9!"},
        {"a sequence cut short at the end", "ab\xE2\x82", u"ab\uFFFD\uFFFD", u"ab\xDCE2\xDC82"},
        {"a sequence cut short by ASCII", "\xF0\x9F" "a", u"\uFFFD\uFFFDa", u"\xDCF0\xDC9F" "a"},
        {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", u"\xDCC0\xDCAF"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\xDCED\xDCA0\xDC80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"a byte no sequence starts with", "\xFF" "a", u"\uFFFDa", u"\xDCFF" "a"},
        {"a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qnos::Utf8ToUtf16(c.utf8), c.replaced) << c.name;
        EXPECT_EQ(qnos::Utf8ToUtf16(c.utf8, qnos::StrayBytes::kKeep), c.kept) << c.name;
        // Kept, every byte comes back as it was.
        EXPECT_EQ(qnos::Utf16ToUtf8(c.kept, qnos::StrayBytes::kKeep), c.utf8) << c.name;
    }
}

TEST(Utf16Text, Utf16ToUtf8Table) {
    const struct {
        const char* name;
        // A surrogate without its partner in the right order becomes U+FFFD, which is EF BF BD in
        // UTF-8; the reversed pair therefore gives two of them.
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {"empty", u"", ""},
        {"two and three bytes", u"d\u00E9j\u20AC", "d\xC3\xA9j\xE2\x82\xAC"},
        {"a surrogate pair: four bytes", u"x\xD83D\xDE00y", "x\xF0\x9F\x98\x80y"},
        {"a high surrogate alone", u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b"},
        {"a high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"a low surrogate alone", u"\xDE00" "a", "\xEF\xBF\xBD" "a"},
        {"the pair reversed", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(qnos::Utf16ToUtf8(c.utf16), c.utf8) << c.name;
    // Only kept, a lone U+DC80 to U+DCFF is the byte it holds.
    EXPECT_EQ(qnos::Utf16ToUtf8(u"a\xDCE9"), "a\xEF\xBF\xBD");
    // 0xDCE9 less 0xDC00 is the byte E9, written alone although that is not valid UTF-8.
    EXPECT_EQ(qnos::Utf16ToUtf8(u"a\xDCE9", qnos::StrayBytes::kKeep), "a\xE9");
    // DC7F lies just below the range for kept bytes. 7F is ASCII and never stray, so this is an
    // ordinary lone surrogate and is replaced in this mode too.
    EXPECT_EQ(qnos::Utf16ToUtf8(u"a\xDC7F", qnos::StrayBytes::kKeep), "a\xEF\xBF\xBD");
}

TEST(Utf16Text, EveryCharacterGoesThereAndBack) {
    std::u16string all;
    // Below U+10000 the step is 1. Above it 97 keeps the string short, yet it is under 1,024, so
    // no high surrogate is passed over.
    for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 97)) {
        // Lone surrogates would come back as U+FFFD and break the comparison.
        if (c >= 0xD800 && c < 0xE000) continue;
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the upper bits 0x3D give D83D, the low ten bits
            // 0x200 give DE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            all.push_back(static_cast<char16_t>(c));
        }
    }
    EXPECT_EQ(qnos::Utf8ToUtf16(qnos::Utf16ToUtf8(all)), all);
}

}  // namespace
