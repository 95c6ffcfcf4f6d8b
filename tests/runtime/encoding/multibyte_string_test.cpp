// Multi-byte string operations: lengths, boundaries, whole-character copies and searches.
#include "runtime/encoding/multibyte_string.h"

#include <cstring>

#include "encoding_test_util.h"
#include "runtime/resource_hooks.h"

namespace {

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
const char* Str(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

TEST(MultiByteTest, CharacterLengths) {
    EXPECT_EQ(CharLenMb(U("\x82\xa0"), 932), 2);
    // 0x0A cannot be a trail byte, so the lead counts alone and the line end is not swallowed.
    EXPECT_EQ(CharLenMb(U("\x82\x0a"), 932), 1);
    EXPECT_EQ(CharLenMb(U("\xa5"), 932), 1);
    EXPECT_EQ(CharLenMb(U("\xe2\x82\xac"), 65001), 3);
    EXPECT_EQ(CharLenMb(U("\xe2\x41"), 65001), 1);
    EXPECT_EQ(CharLenMb(U("\x80"), 65001), 1);
    // Little-endian 0xD83D is a high surrogate. Followed by 0x0041 it counts as one unit of two
    // bytes; followed by 0xDE00 below it forms a pair of four.
    const uint8_t lone[] = {0x3D, 0xD8, 0x41, 0x00, 0, 0};
    EXPECT_EQ(CharLenMb(lone, 1200), 2);
    const uint8_t pair[] = {0x3D, 0xD8, 0x00, 0xDE, 0, 0};
    EXPECT_EQ(CharLenMb(pair, 1200), 4);
    EXPECT_EQ(CharLenMb(U("\xe2\x82\xac"), 1252), 1);
}

TEST(MultiByteTest, Boundaries) {
    const uint8_t* t = U("\x82\xa0\x41");
    EXPECT_EQ(NextCharBoundary(t, t, 932), t + 2);
    // A position inside a character moves to the end of that character. The start of the text is
    // passed too, because a Shift-JIS trail byte cannot be told from a lead by itself.
    EXPECT_EQ(NextCharBoundary(t, t + 1, 932), t + 2);
    EXPECT_EQ(NextCharBoundary(t, t + 2, 932), t + 3);
    // The literal is split because the compiler would otherwise read b and c as further hex digits
    // of the escape.
    const uint8_t* u = U("a\x80" "bc");
    EXPECT_EQ(Utf8NextCharBoundary(u, u + 3), u + 3);
    const uint8_t* e = U("a\xe2\x82\xac" "b");
    EXPECT_EQ(Utf8NextCharBoundary(e, e + 2), e + 4);
    EXPECT_EQ(Utf8PrevCharBoundary(e, e + 4), e + 1);
    EXPECT_EQ(Utf8LeadLength(U("\xfe")), 7);
}

TEST(MultiByteTest, ByteSearches) {
    // The trail byte of this Shift-JIS character equals the backslash, and a plain byte search
    // would wrongly find it.
    EXPECT_EQ(StrChrMb(U("\x95\x5c"), 0x5C, 932), nullptr);
    const uint8_t* t = U("\x41\x5c");
    EXPECT_EQ(StrChrMb(t, 0x5C, 932), t + 1);
    EXPECT_EQ(StrChrMb(U("\xa5"), 0xA5, 932), nullptr);
    const uint8_t* r = U("a/b/c");
    EXPECT_EQ(StrRChrMb(r, '/', 932), r + 3);
    EXPECT_EQ(StrNChrMb(r, 2, '/', 65001), r + 1);
    EXPECT_EQ(StrNChrMb(r, 1, '/', 65001), nullptr);
    EXPECT_EQ(StrNRChrMb(r, 5, '/', 932), r + 3);
    const uint8_t* s = U("\x95\x5c\x5c");
    // The byte at s + 1 also matches but is a trail byte, so the search goes on to the real
    // backslash.
    EXPECT_EQ(StrStrMb(s, U("\x5c"), 932), s + 2);
}

TEST(MultiByteTest, CopiesKeepWholeCharacters) {
    uint8_t dst[16];
    const uint8_t* src = U("\x41\x82");
    // The lead byte without its trail is left out of the copy, yet the returned pointer has moved
    // past it to the terminator.
    EXPECT_EQ(CopyCharsMb(dst, src, 10, 932), src + 2);
    EXPECT_STREQ(Str(dst), "A");
    CopyCharsMb(dst, U("\xe2\x82"), 10, 65001);
    EXPECT_STREQ(Str(dst), "\xe2\x82");
    CopyCharsMb(dst, U("\xe2"), 10, 65001);
    EXPECT_STREQ(Str(dst), "");
    CopyCharsMb(dst, U("\xe2\x82\xac\x41"), 3, 65001);
    EXPECT_STREQ(Str(dst), "\xe2\x82\xac");
    // The character needs three bytes and the limit is two, so nothing of it is copied.
    CopyCharsMb(dst, U("\xe2\x82\xac\x41"), 2, 65001);
    EXPECT_STREQ(Str(dst), "");
    strcpy(reinterpret_cast<char*>(dst), "ab");
    // The two bytes present, the three new ones and the terminator need six, one more than the
    // limit of five, so the text stays as it was.
    AppendCharsNMb(dst, U("\xe2\x82\xac"), 8, 5, 65001);
    EXPECT_STREQ(Str(dst), "ab");
    StrTruncateMb(dst, 1, 65001);
    EXPECT_STREQ(Str(dst), "a");
}

TEST(MultiByteTest, LengthPrefixed) {
    uint8_t p[] = {5, 'a', 0xE2, 0x82, 0xAC, 'b'};
    uint8_t d[300] = {};
    // Three bytes would hold the a and only two thirds of the next character, so the copy stops at
    // length 1.
    PStrCopyMb(d, p, 3, 65001);
    EXPECT_EQ(d[0], 1);
    PStrTruncateMb(p, 4, 65001);
    EXPECT_EQ(p[0], 4);
    uint8_t c[8];
    uint8_t q[] = {2, 'a', 0xE2};
    // The result is the source length of 2, although the cut-off lead byte is not written.
    EXPECT_EQ(PToCStrMb(c, q, 7, 65001), 2);
    EXPECT_STREQ(Str(c), "a");
    uint8_t app[10] = {1, 'x'};
    // The a brings the length to 2. The three-byte character after it would exceed the limit of 3.
    PStrAppendMb(app, p, 3, 65001);
    EXPECT_EQ(app[0], 2);
}

TEST(MultiByteTest, CountsAndContains) {
    EXPECT_FALSE(ContainsMultiByteChar(U("\xe9\xe9"), 0, 1252));
    EXPECT_FALSE(ContainsMultiByteChar(U("abc"), 0, 65001));
    EXPECT_TRUE(ContainsMultiByteChar(U("a\xc3\xa9"), 0, 65001));
    // A length of 0 means up to the terminator. Here one byte is allowed, too few for the whole
    // character.
    EXPECT_FALSE(ContainsMultiByteChar(U("\xc3\xa9"), 1, 65001));
    // Counting stops at the terminator even though five bytes are allowed.
    EXPECT_EQ(CharCountInBytesMb(U("AB"), 5, 1252), 2u);
    EXPECT_EQ(CharCountMb(U("a\xe2\x82\xac"), 65001), 2u);
    EXPECT_EQ(StrLenMb(U("a\xe2\x82\xac"), 65001), 4u);
    EXPECT_EQ(DeclaredCharLenMb(U("\x82\x41"), 932), 2);
    EXPECT_EQ(DeclaredCharLenMb(U("\x80\x80\x80\x80"), 65001), 3);
}

// The resource holds two lists, each a 16-bit count followed by 16-bit codes, with single-byte
// characters padded by a leading zero.
bool CharListResource(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    if (type != MakeFourCC('Q', 'N', 'l', 'b') || id != 932) return false;
    *out = B({0, 2, 0x00, 0x41, 0x82, 0xA0, 0, 1, 0x00, 0x42});
    return true;
}

bool ShortListResource(FourCC, int16_t, std::vector<uint8_t>* out) {
    *out = B({0, 200, 0x00, 0x41});  // claims more codes than it holds
    return true;
}

TEST(MultiByteTest, CharacterLists) {
    EXPECT_FALSE(IsInFirstCharList(U("A"), 1252));
    EXPECT_FALSE(IsInFirstCharList(U("A"), 932));
    ResourceHooks hooks;
    hooks.getResource = CharListResource;
    ResourceHooks previous = SetResourceHooks(hooks);
    EXPECT_TRUE(IsInFirstCharList(U("\x82\xa0"), 932));
    // The fake answers only for id 932, so 10001 has to be looked up under that number.
    EXPECT_TRUE(IsInFirstCharList(U("A"), 10001));
    EXPECT_FALSE(IsInFirstCharList(U("B"), 932));
    EXPECT_TRUE(IsInSecondCharList(U("B"), 932));
    hooks.getResource = ShortListResource;
    SetResourceHooks(hooks);
    // The list is refused as a whole, even for the one code it does hold, and the list read
    // earlier through the other hook is not reused.
    EXPECT_FALSE(IsInFirstCharList(U("A"), 932));
    SetResourceHooks(previous);
    EXPECT_FALSE(FindCode16(1, nullptr, 0));
}

}  // namespace
