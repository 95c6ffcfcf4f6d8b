// The keyword tokenizer and parser, the link scanner and the URL encoders.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/textops/link_scanner.h"
#include "runtime/textops/tokenizer.h"

namespace {

// Covers three ways of reading and writing text: splitting it into tokens and storing keyword
// values in a struct, picking web and mail addresses out of a character stream, and
// percent-encoding. The keyword parser is driven by a table that maps names to types and offsets.
// The link scanner is fed bytes and answers through virtual methods, which Recorder collects so
// that links and leftover plain text can be compared.
TEST(Tokenizer, TokensQuotesAndComments) {
    char token[256];
    // The slash starts a remark that runs to the end of the line. The quotes delimit the token but
    // are not part of it.
    const char* text = "  / a remark\n'a b' rest";
    const char* after = NextTextToken(text, token, 255);
    EXPECT_STREQ(token, "a b");
    EXPECT_EQ(after, text + std::strlen("  / a remark\n'a b'"));
    // A quote that is never closed takes the rest of the text.
    after = NextTextToken("\"open to the end", token, 255);
    EXPECT_STREQ(token, "open to the end");
    EXPECT_EQ(*after, 0);
    after = NextTextToken("abcdef ghi", token, 3);
    EXPECT_STREQ(token, "abc");
    EXPECT_EQ(*after, ' ');  // the whole token was passed over
    NextTextToken("   ", token, 255);
    EXPECT_STREQ(token, "");
    char out[16];
    // The last backslash has nothing to escape and is dropped.
    UnescapeText(out, "a\\nb\\", 15);
    EXPECT_STREQ(out, "a\nb");
    EscapeText(out, "\r\n", 15);
    EXPECT_STREQ(out, "\\r\\n");
}

struct Settings {
    int16_t width;
    int32_t height;
    unsigned char title[16];
};

TEST(Tokenizer, ParseKeywordsStoresValues) {
    // An entry holds name, type, offset, maximum length and callback id. Type 0 stores 16 bits,
    // type 1 stores 32, and type 2 stores text with a length byte, so a maximum of 15 fills the 16
    // bytes of title. The empty name ends the table.
    const KeywordEntry table[] = {
        {"Width", 0, static_cast<int16_t>(offsetof(Settings, width)), 0, 0},
        {"Height", 1, static_cast<int16_t>(offsetof(Settings, height)), 0, 0},
        {"Title", 2, static_cast<int16_t>(offsetof(Settings, title)), 15, 0},
        {"", 0, 0, 0, 0},
    };
    Settings s{};
    // An unknown keyword is passed over with its value and does not stop the parse.
    EXPECT_EQ(ParseKeywords("Width = 40 Unknown 7 Height 12 Title 'x y'", table, &s, false, nullptr), 0);
    EXPECT_EQ(s.width, 40);
    EXPECT_EQ(s.height, 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.title + 1), s.title[0]), "x y");
    Settings t{};
    // The true flag turns on escapes. The backslash and n become one character before the cut, so
    // 15 characters reach as far as "th".
    ParseKeywords("Title \"a\\nlong title that is cut\"", table, &t, true, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.title + 1), t.title[0]), "a\nlong title th");
    Settings u{};
    ParseKeywords("Width =9", table, &u, false, nullptr);
    EXPECT_EQ(u.width, 9);
}

// The callback is a plain function without a context argument, so its results go to a static list.
// Clear it before use.
std::vector<std::string>& Reported() {
    static std::vector<std::string> values;
    return values;
}
void Report(int16_t id, uint16_t, const unsigned char* value) {
    Reported().push_back(std::to_string(id) + ":" + std::string(reinterpret_cast<const char*>(value + 1), value[0]));
}

TEST(Tokenizer, CallbackGetsMarkedEntries) {
    // A non-zero last field sends the value to the callback with that id. B has 0 there and is not
    // reported.
    const KeywordEntry table[] = {{"A", 1, 0, 0, 5}, {"B", 1, 0, 0, 0}, {"", 0, 0, 0, 0}};
    Reported().clear();
    ParseKeywords("A 1 B 2 A three", table, nullptr, false, Report);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"5:1", "5:three"}));
}

class Recorder : public CLinkScanner {
public:
    explicit Recorder(int mode = 1, bool strict = true) : CLinkScanner(mode, strict) {}
    void PlainChar(uint8_t c) override { plain += static_cast<char>(c); }
    void UrlFound(const char* t) override { urls.push_back(t); }
    void MailFound(const char* t) override { mails.push_back(t); }
    void UrlPosition(int32_t s, int32_t l) override { positions.push_back({s, l}); }
    void Scan(const std::string& text) {
        Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        // An empty feed marks the end of the input. Without it, a link that runs up to the last
        // character would still be pending.
        Feed(nullptr, 0);
    }
    std::string plain;
    std::vector<std::string> urls, mails;
    std::vector<std::pair<int32_t, int32_t>> positions;
};

TEST(LinkScanner, UrlsAndTrailingPunctuation) {
    Recorder r;
    r.Scan("see http://host.example/path, then");
    ASSERT_EQ(r.urls.size(), 1u);
    EXPECT_EQ(r.urls[0], "http://host.example/path");
    EXPECT_EQ(r.plain, "see , then");
    ASSERT_EQ(r.positions.size(), 1u);
    // The link starts at offset 4 and is 7 + 12 + 5 = 24 characters long; the comma after it goes
    // back to the plain text.
    EXPECT_EQ(r.positions[0], std::make_pair(4, 24));
}

TEST(LinkScanner, HostNeedsADotUnlessPrefixed) {
    Recorder a;
    a.Scan("http://localhost now");
    EXPECT_TRUE(a.urls.empty());
    // A rejected candidate is handed back whole as plain text.
    EXPECT_EQ(a.plain, "http://localhost now");
    Recorder b;
    b.Scan("go www.localhost now");
    ASSERT_EQ(b.urls.size(), 1u);
    EXPECT_EQ(b.urls[0], "www.localhost");
}

TEST(LinkScanner, MailAddresses) {
    Recorder a;
    a.Scan("mail john@example.com. Bye");
    ASSERT_EQ(a.mails.size(), 1u);
    EXPECT_EQ(a.mails[0], "john@example.com");
    EXPECT_EQ(a.plain, "mail . Bye");
    Recorder b;
    b.Scan("x a@[10.0.0.1] y");
    ASSERT_EQ(b.mails.size(), 1u);
    EXPECT_EQ(b.mails[0], "a@[10.0.0.1]");
    Recorder c;
    // A bracketed address needs four numbers, and this one has three.
    c.Scan("x a@[10.0.1] y");
    EXPECT_TRUE(c.mails.empty());
}

TEST(LinkScanner, LongRunsAndLeadBytes) {
    Recorder r;
    std::string run(1100, 'a');
    r.Scan(run);
    EXPECT_EQ(r.plain, run);  // split after 1,025 characters, nothing lost
    Recorder j;
    j.SetCodePage(932);
    const uint8_t bytes[] = {0x81, 0x40, 'a', '@', 'b', '.', 'c'};
    // In code page 932 these two bytes form one character, although 0x40 alone is the at sign. The
    // scanner must not take it for part of a mail address, and is back in state 0 after the pair.
    j.Feed(bytes, 2);
    EXPECT_EQ(j.plain, std::string("\x81\x40"));
    EXPECT_EQ(j.State(), 0);
    EXPECT_TRUE(j.IsLeadByte(0x81));
    EXPECT_FALSE(j.IsLeadByte(0x40));
}

TEST(UrlCoding, EncodeAndDecode) {
    char out[64];
    UrlEncode("a b~c", out, sizeof out, nullptr, 65001);
    EXPECT_STREQ(out, "a%20b~c");
    UrlEncode("caf\xC3\xA9", out, sizeof out, nullptr, 65001);
    EXPECT_STREQ(out, "caf%C3%A9");
    // Four bytes leave room for three characters and the terminator. After "a" the three-character
    // escape no longer fits, but "b" does.
    UrlEncode("a b", out, 4, nullptr, 65001);  // the escape does not fit; later bytes still do
    EXPECT_STREQ(out, "ab");
    EXPECT_TRUE(NeedsUrlEscaping("a{b", nullptr));
    EXPECT_FALSE(NeedsUrlEscaping("a~b", nullptr));
    // An escaped slash stays escaped, so it cannot be confused with a real path separator, while
    // %41 becomes A and the plus a blank. The result has 8 characters.
    EXPECT_EQ(UrlDecode("a%2Fb+c%41", out, 63, 65001), 8);
    EXPECT_STREQ(out, "a%2Fb cA");
    // The length of 99 is only an upper limit, since reading stops at the terminator. The
    // incomplete escape at the end is dropped.
    UrlDecodeKeepPlus("a+b%4", 99, out, 63, 65001);
    EXPECT_STREQ(out, "a+b");
    UrlDecodeN("abcdef", 3, out, 63, 65001);
    EXPECT_STREQ(out, "abc");
    UrlDecode("%zz", out, 63, 65001);
    EXPECT_STREQ(out, "zz");
}

}  // namespace
