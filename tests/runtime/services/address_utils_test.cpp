// Address normalisation, scanning, number and hex formatting, client URLs and phone numbers.
#include "runtime/services/address_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/memblock.h"

namespace {

struct CleanResult {
    bool ok;
    std::string address, display;
};

CleanResult Clean(const std::string& in, size_t outSize = 256) {
    char text[256];
    strncpy(text, in.c_str(), sizeof text - 1);
    text[255] = '\0';
    char out[256] = "";
    char display[256] = "";
    bool ok = ZWCleanAddress(text, out, outSize, display, sizeof display);
    EXPECT_EQ(std::string(text), in.substr(0, 255));  // a cut '>' is put back
    return {ok, out, display};
}

std::string gCallbackText;
int Capture(const char* text) {
    gCallbackText = text;
    return 7;
}

}  // namespace

TEST(ZWCleanAddress, HeaderForms) {
    struct Case {
        const char* in;
        bool ok;
        const char* address;
        const char* display;
    } cases[] = {
        {"John Doe <jdoe@host>", true, "jdoe@host", "John Doe"},
        {"jdoe@host (John)", true, "jdoe@host", "(John)"},
        {"\"j doe\"@host.example", true, "\"j doe\"@host.example", ""},
        {"\"Doe, John\" <jdoe@mail.example.com>", true, "jdoe@mail.example.com", "Doe, John"},
        {"user@[10.0.0.1]", true, "user@[10.0.0.1]", ""},
        {"user@#123.host", true, "user@#123.host", ""},
        {"user", true, "user", ""},
        {"<jdoe>", true, "jdoe", ""},
        {"<@relay.example:jdoe@host>", true, "jdoe@host", ""},
        {"user@[10.0.0.300]", false, "", ""},
        {"user@host.", false, "", ""},
        {"<user@host", false, "user@host", ""},
        {"a@b@c", false, "", ""},
        {"user@ho$t", false, "user@ho", ""},  // "$" after the domain encloses nothing
    };
    for (const Case& c : cases) {
        CleanResult r = Clean(c.in);
        EXPECT_EQ(r.ok, c.ok) << c.in;
        if (c.ok || c.address[0]) {
            EXPECT_EQ(r.address, c.address) << c.in;
        }
        if (c.ok) {
            EXPECT_EQ(r.display, c.display) << c.in;
        }
    }
}

TEST(ZWCleanAddress, OutputRoomAndSameBuffer) {
    CleanResult r = Clean("jdoe@hostname", 5);
    EXPECT_FALSE(r.ok);
    EXPECT_LE(r.address.size(), 5u);
    EXPECT_EQ(r.address.rfind("jdoe", 0), 0u);
    char text[64] = "Jane <jane@example.org>";
    char display[64] = "unchanged";
    EXPECT_TRUE(ZWCleanAddress(text, text, sizeof text, display, sizeof display));
    EXPECT_STREQ(text, "jane@example.org");
    EXPECT_STREQ(display, "unchanged");  // no display name when working in place
}

TEST(Scanning, QuotesParenthesesAndTrimming) {
    const char* text = "\"a,b\" (c,d) e,f";
    const char* hit = FindUnquoted(text, ',');
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit - text, 13);
    const char* nested = "(a\\),b),c";
    EXPECT_EQ(FindUnquoted(nested, ','), nested + 7);  // the escaped ')' keeps the depth
    EXPECT_EQ(FindLastUnquoted("a,b,c", ',') - "a,b,c", 0 + 3);
    EXPECT_EQ(FindUnquoted(nullptr, ','), nullptr);
    char blanks[] = "   ";
    EXPECT_STREQ(TrimTrailingSpaces(blanks), " ");
    char word[] = "ab \t ";
    EXPECT_STREQ(TrimTrailingSpaces(word), "ab");
    EXPECT_STREQ(SkipSpaces("  x"), "x");
    EXPECT_EQ(SkipSpaces(nullptr), nullptr);
    char quoted[] = "\"q\"";
    EXPECT_STREQ(StripEnclosing(quoted, '"', '"'), "q");
    char single[] = "\"";
    EXPECT_STREQ(StripEnclosing(single, '"', '"'), "\"");
}

TEST(Numbers, ThousandsHexAndSwaps) {
    struct Case {
        uint64_t value;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {105000, "105,000"}, {1234567, "1,234,567"},
                 {18446744073709551615ull, "18,446,744,073,709,551,615"}};
    char buf[32];
    for (const Case& c : cases) {
        FormatThousands(c.value, buf);
        EXPECT_STREQ(buf, c.text);
    }
    FormatThousandsDouble(1234.99, buf);
    EXPECT_STREQ(buf, "1,234");
    FormatThousandsDouble(-1500.7, buf);
    EXPECT_STREQ(buf, "-1,500");
    HexWord(0xBEEF01u, buf);
    EXPECT_STREQ(buf, "00BEEF01");
    EXPECT_EQ(HexPairValue('a', 'F'), 0xAF);
    EXPECT_EQ(HexPairValue('g', '1'), 0);
    EXPECT_EQ(ParseHex32("12345678"), 0x12345678u);
    EXPECT_EQ(ParseHex32("12003456"), 0u);
    EXPECT_EQ(ParseHex32("1234"), 0u);
    EXPECT_EQ(ParseHex32(nullptr), 0u);
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapBytes32Alt(0x11223344u), 0x44332211u);
}

TEST(Numbers, FormatToCallback) {
    EXPECT_EQ(FormatToCallback(Capture, "%N files, %U bytes, %F s, id %P, %S, %q%%", 1234u,
                               uint64_t{5000000000ull}, 2500.5, 0xABCu, "name"),
              7);
    EXPECT_EQ(gCallbackText, "1,234 files, 5,000,000,000 bytes, 2,500 s, id 00000ABC, name, %q%%");
    std::string longText(400, 'x');
    FormatToCallback(Capture, "%S", longText.c_str());
    EXPECT_EQ(gCallbackText.size(), 255u);
}

TEST(ClientUrl, BuildAndParseRoundTrip) {
    unsigned char user[64] = {4, 'j', 'd', 'o', 'e'};
    unsigned char password[64] = {3, 'p', '#', 'w'};
    unsigned char first[64] = {6, 's', 'e', 'r', 'v', 'e', 'r'};
    unsigned char name[64] = {4, 'c', 'o', 'n', 'f'};
    unsigned char value[64] = {5, 'S', 'a', 'l', 'e', 's'};
    unsigned char param[64] = {3, 'r', 'e', 'f'};
    char path[64] = "folder/doc";
    ClientUrl in;
    in.userName = user;
    in.password = password;
    in.firstItem = first;
    in.itemName = name;
    in.itemValue = value;
    in.parameter = param;
    in.path = path;
    in.number = 0;
    char text[256];
    BuildClientUrl(text, sizeof text, in);
    EXPECT_STREQ(text, "qnp://jdoe:p%23w@server,conf:Sales;ref/folder/doc");

    unsigned char u[64], pw[64], f[64], n[64], v[64], pa[64];
    char pt[64], q[64];
    ClientUrl out;
    out.userName = u; out.userNameMax = 64;
    out.password = pw; out.passwordMax = 64;
    out.firstItem = f; out.firstItemMax = 64;
    out.itemName = n; out.itemNameMax = 64;
    out.itemValue = v; out.itemValueMax = 64;
    out.parameter = pa; out.parameterMax = 64;
    out.path = pt; out.pathMax = 64;
    out.query = q; out.queryMax = 64;
    std::string withQuery = std::string(text) + "?x=1";
    ASSERT_TRUE(ParseClientUrl(withQuery.c_str(), &out));
    auto P = [](const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); };
    EXPECT_EQ(P(u), "jdoe");
    EXPECT_EQ(P(pw), "p#w");
    EXPECT_EQ(P(f), "server");
    EXPECT_EQ(P(n), "conf");
    EXPECT_EQ(P(v), "Sales");
    EXPECT_EQ(P(pa), "ref");
    EXPECT_STREQ(pt, "folder/doc");
    EXPECT_STREQ(q, "x=1");
    EXPECT_FALSE(out.noUserPart);

    ASSERT_TRUE(ParseClientUrl("QNP://server,#42", &out));
    EXPECT_EQ(out.number, 42);
    EXPECT_TRUE(out.noUserPart);
    EXPECT_EQ(P(f), "server");
    EXPECT_EQ(P(u), "");
    EXPECT_FALSE(ParseClientUrl("http://server", &out));
    EXPECT_FALSE(ParseClientUrl("qnp://a/b;c", &out));  // ';' after the '/'
    EXPECT_FALSE(ParseClientUrl("qnp://a", nullptr));
}

TEST(ClientUrl, TokensAndEmptyPasswords) {
    char* token = nullptr;
    unsigned char pw[64], u[64];
    ClientUrl out;
    out.token = &token;
    out.password = pw; out.passwordMax = 64;
    out.userName = u; out.userNameMax = 64;
    ASSERT_TRUE(ParseClientUrl("qnp://:qntSECRET@server", &out));
    EXPECT_EQ(out.tokenKind, 1);
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, "SECRET");
    EXPECT_TRUE(out.noUserName);
    EXPECT_EQ(pw[0], 0);
    ClientUrl again;
    again.token = &token;
    ASSERT_TRUE(ParseClientUrl("qnp://jdoe:@server", &again));  // frees the earlier token
    EXPECT_EQ(token, nullptr);
    EXPECT_TRUE(again.emptyPassword);
}

TEST(Misc, PhoneNumbersPointersAndFlags) {
    auto P = [](const char* s) {
        static unsigned char buf[256];
        buf[0] = static_cast<unsigned char>(strlen(s));
        memcpy(buf + 1, s, buf[0]);
        return buf;
    };
    EXPECT_TRUE(IsPhoneNumber(P("+1 (555) 123-4567 x12")));
    EXPECT_FALSE(IsPhoneNumber(P("call 555")));
    EXPECT_FALSE(IsPhoneNumber(P("( )")));
    EXPECT_FALSE(IsPhoneNumber(P("")));
    int values[10];
    EXPECT_EQ(PointerDistance(values + 4, values), 16);
    EXPECT_EQ(ElementDistance(values + 4, values, sizeof(int)), 4);
    EXPECT_EQ(ElementDistance(values + 4, values, 0), 16);
    EXPECT_EQ(GetFrameworkFlag1(), 1);
    EXPECT_EQ(GetFrameworkFlag2(), 1);
    EXPECT_EQ(GetFrameworkFlag3(), 1);
    EXPECT_EQ(GetDefaultCodePage(), 65001);
    EXPECT_EQ(TracePrint(4, "hidden"), 0);
    EXPECT_EQ(TracePrint(3, nullptr), 1);
}

TEST(ZWCleanAddress, ArbitraryTextNeverWritesOutsideItsBuffers) {
    const char alphabet[] = "<>()\"@.[]#:,;\\ ab1-_\r\xC3";
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 20000; ++round) {
        char text[64];
        size_t n = next() % 48;
        for (size_t i = 0; i < n; ++i) text[i] = alphabet[next() % (sizeof alphabet - 1)];
        text[n] = '\0';
        std::string before = text;
        char out[16];
        char display[8];
        size_t outSize = 1 + next() % sizeof out;
        ZWCleanAddress(text, out, outSize, display, 1 + next() % sizeof display);
        ASSERT_EQ(std::string(text), before);
        ASSERT_LT(strlen(out), outSize);
        ASSERT_LT(strlen(display), sizeof display);
        char inPlace[64];
        memcpy(inPlace, before.c_str(), before.size() + 1);
        ZWCleanAddress(inPlace, inPlace, sizeof inPlace, nullptr, 0);
        std::string url = "qnp://" + before;
        unsigned char item[8];
        char path[8];
        char* token = nullptr;
        ClientUrl parsed;
        parsed.firstItem = item;
        parsed.firstItemMax = sizeof item;
        parsed.path = path;
        parsed.pathMax = sizeof path;
        parsed.token = &token;
        ParseClientUrl(url.c_str(), &parsed);
        ASSERT_LT(item[0], sizeof item);
        if (token) FreeBlock(token);
    }
}
