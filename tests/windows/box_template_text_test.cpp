// Template text: the bytes of template 153 as the stream format fixes them, round trips both ways,
// the explicit and raw forms, code pages, and compile errors.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/encoding/codepage_registry.h"
#include "windows/template_text.h"

namespace {

// Works in two ways. With an error pointer a failure is an expected result, and the string gets
// the message or is emptied on success; without one a failed compile fails the test.
std::vector<uint8_t> Compile(const std::string& text, std::string* error = nullptr) {
    InitCodePageList();
    CompiledTemplate out;
    std::string message;
    const bool ok = CompileTemplateText(text, "t.qnft", &out, &message);
    if (error) *error = ok ? std::string() : message;
    else EXPECT_TRUE(ok) << message;
    return out.bytes;
}

// Both outputs are optional. The text is returned even when the dump stopped at damage, and it
// then holds the records before that point.
std::string Dump(const std::vector<uint8_t>& bytes, bool* whole = nullptr, size_t* at = nullptr) {
    std::string text;
    size_t damaged = 0;
    const bool ok = DumpTemplateText(bytes.data(), bytes.size(), &text, &damaged);
    if (whole) *whole = ok;
    if (at) *at = damaged;
    return text;
}

bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

std::string Source153() {
    std::ifstream in(std::string(QN_FIXTURES_DIR) + "/../../resources/forms/153.qnft", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TemplateText, Template153HoldsTheRecordsTheFormatFixes) {
    const auto bytes = Compile(Source153());
    const std::vector<uint8_t> start = {0x04, 0xFD, 0x02, 0x00, 0x02, 0x04, 0xFA, 0x02, 0x00, 0x0D};
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
    // Length 10 counts the id, the type and eight data bytes. The edges are in the order top,
    // left, bottom, right, so 0x7B is the bottom, 123, and 0x74 the right, 116.
    EXPECT_TRUE(Contains(bytes, {0x0A, 0x02, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7B, 0x00, 0x74}));
    std::vector<uint8_t> title = {0x0F, 0x19, 0x0D};
    for (char c : std::string("Color Chooser")) title.push_back(static_cast<uint8_t>(c));
    EXPECT_TRUE(Contains(bytes, title));
    EXPECT_TRUE(Contains(bytes, {0x06, 0x29, 0x03, 0x55, 0x55, 0x55, 0x00}));
    // A colour can fit 16 bits when sign extension restores it: FF00 reads back as 0xFFFFFF00. The
    // grey 0x55555500 above cannot, so it takes the 32-bit type 3.
    EXPECT_TRUE(Contains(bytes, {0x04, 0x29, 0x02, 0xFF, 0x00}));
    EXPECT_EQ(bytes[bytes.size() - 3], 0x02);  // ends with the terminator 02 FF 00
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
}

TEST(TemplateText, DumpingCompiledTextGivesTheTextBack) {
    const std::string source = Source153();
    // The first line of the file leaves nothing in the dump, so it is cut off before the two texts
    // are compared.
    const std::string body = source.substr(source.find('\n') + 1);
    const auto bytes = Compile(source);
    EXPECT_EQ(Dump(bytes), body);
    EXPECT_EQ(Compile(Dump(bytes)), bytes);
}

TEST(TemplateText, EveryRecordTheWriterWouldNotMakeSurvivesARoundTrip) {
    // Long length and id fields, a 32-bit record of a 16-bit value, odd data, an untyped record,
    // texts with escapes and code page bytes, and bytes after the terminator.
    std::vector<uint8_t> bytes = {0x04, 0xFD, 0x02, 0x00, 0x02, 0x04, 0xFA, 0x02, 0x00, 0x0D};
    // A zero first byte announces a four-byte length, and a zero id byte a four-byte id. In the
    // first row the length 4 counts id, type and two data bytes. In the second the length 8 counts
    // five id bytes, the type and two data bytes. The dump has to keep such forms apart from the
    // short ones, or compiling it would give shorter records.
    const std::vector<uint8_t> odd[] = {
        {0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x02, 0x00, 0x05},              // ID, 5-byte length field
        {0x08, 0x00, 0x00, 0x00, 0x00, 0x03, 0x03, 0x00, 0x07},              // Attrs, 5-byte id field
        {0x06, 0x03, 0x03, 0x00, 0x00, 0x00, 0x07},                          // Attrs:3 7
        {0x05, 0x01, 0x02, 0x01, 0x02, 0x03},                                // ID with 3 data bytes
        {0x04, 0x9A, 0x07, 0x01, 0x41},                                      // @154:7 "A"
        {0x03, 0x9B, 0x09, 0xEE},                                            // @155:9 x"EE"
        {0x06, 0x19, 0x0D, 'a', 0x0D, 0x8A, '"'},                            // title "a\r\xE4\""
        {0x02, 0xFB, 0x00}, {0x02, 0xFC, 0x00}, {0x02, 0xFF, 0x00},
        {0x01, 0x02, 0x03},                                                  // after the end
    };
    for (const auto& r : odd) bytes.insert(bytes.end(), r.begin(), r.end());
    bool whole = false;
    const std::string text = Dump(bytes, &whole);
    EXPECT_TRUE(whole) << text;
    EXPECT_NE(text.find("  Attrs:3 0x7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  title \"a\\rä\\\"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  @155:9 x\"EE\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  ID:2 x\"010203\"\n"), std::string::npos) << text;
    EXPECT_EQ(Compile(text), bytes);
}

TEST(TemplateText, SixteenBitRecordsInHexRowsCompileBackFromTheirDump) {
    // A 16-bit record is shown in hex as the 32-bit value it gives only where the line compiles
    // through that value (the natural line of a 32-bit property); everywhere else as its 16 bits.
    struct Case {
        std::vector<uint8_t> bytes;
        // FFFF under flags stays 0xFFFF, since that row is 16 bits wide. Under BackClr, a 32-bit
        // property, it is shown sign-extended as 0xFFFFFFFF. Type 5 is not the natural type of
        // either, so it is spelled out and the 16 bits are shown as they are.
        const char* line;
    } const cases[] = {
        {{0x04, 0x4D, 0x02, 0xFF, 0xFF}, "flags 0xFFFF\n"},                     // a 16-bit header row
        {{0x04, 0x4D, 0x05, 0xF0, 0x00}, "@77:5 0xF000\n"},                     // another type of it
        {{0x04, 0xFA, 0x02, 0x00, 0x23, 0x04, 0x29, 0x02, 0xFF, 0xFF}, "  BackClr 0xFFFFFFFF\n"},
        {{0x04, 0xFA, 0x02, 0x00, 0x23, 0x04, 0x29, 0x05, 0x80, 0x00}, "  BackClr:5 0x8000\n"},
    };
    for (const Case& c : cases) {
        bool whole = false;
        const std::string text = Dump(c.bytes, &whole);
        EXPECT_TRUE(whole) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(Compile(text), c.bytes) << text;
    }
}

TEST(TemplateText, AnUntypedStreamIsDumpedAsRawRecords) {
    const std::vector<uint8_t> bytes = {0x03, 0xFA, 0x00, 0x0D, 0x03, 0x01, 0x03, 0xE8, 0x01, 0xFB, 0x01, 0xFC};
    const std::string text = Dump(bytes);
    // Without type bytes the properties are not named. A raw line carries the whole record with
    // its length byte, which lets the text compile back unchanged.
    EXPECT_EQ(text, "raw 03FA000D\nraw 030103E8\nraw 01FB\nraw 01FC\n");
    EXPECT_EQ(Compile(text), bytes);
}

TEST(TemplateText, ADamagedRecordEndsTheDumpWithItsOffset) {
    // The version record fills bytes 0 to 4. The next record starts at 5 and promises nine bytes
    // with three left, so the offset reported is the start of the broken record, not the end of
    // the data.
    const std::vector<uint8_t> bytes = {0x04, 0xFD, 0x02, 0x00, 0x02, 0x09, 0x01, 0x02, 0x00};
    bool whole = true;
    size_t at = 0;
    const std::string text = Dump(bytes, &whole, &at);
    EXPECT_FALSE(whole);
    EXPECT_EQ(at, 5u);
    EXPECT_EQ(text, "version 2\n");
    // The leading zero announces a four-byte length, which is itself zero. A record without even
    // an id counts as damage, here at offset 0.
    const std::vector<uint8_t> zeroLength = {0x00, 0x00, 0x00, 0x00, 0x00};
    Dump(zeroLength, &whole, &at);
    EXPECT_FALSE(whole);
    EXPECT_EQ(at, 0u);
}

TEST(TemplateText, ValuesAreWrittenAsTheStreamWriterWritesThem) {
    // Numbers take the short 16-bit form when sign extension gives them back, so 5, -32768 and a
    // colour of -1 do, while 70000 needs 32 bits. Bounds is written left, top, right, bottom but
    // stored top, left, bottom, right: 4, 8, 21, 36. The font line makes two records, the number
    // and then the face.
    const auto bytes = Compile(
        "class CButton\n"
        "  Cmd 5\n"
        "  Cmd 70000\n"
        "  HelpID -32768\n"
        "  BackClr 0xFFFFFFFF\n"
        "  BtnTextPosition 0xFFFF\n"
        "  Bounds 8 4 36 21\n"
        "  h \"\"\n"
        "  @300:2 7\n"
        "  font 2 \"Arial\"\n");
    const std::vector<uint8_t> expected = {
        0x04, 0xFA, 0x02, 0x00, 0x23,                                // class 35
        0x04, 0x0E, 0x02, 0x00, 0x05,                                // Cmd 5 as 16 bits
        0x06, 0x0E, 0x03, 0x00, 0x01, 0x11, 0x70,                    // Cmd 70000
        0x04, 0x5A, 0x02, 0x80, 0x00,                                // HelpID -32768
        0x04, 0x29, 0x02, 0xFF, 0xFF,                                // BackClr -1
        0x04, 0x6A, 0x02, 0xFF, 0xFF,                                // BtnTextPosition
        0x0A, 0x02, 0x0C, 0x00, 0x04, 0x00, 0x08, 0x00, 0x15, 0x00, 0x24,
        0x02, 0x09, 0x0D,                                            // an empty text
        0x08, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x02, 0x00, 0x07,        // id 300
        0x04, 0x12, 0x02, 0x00, 0x02, 0x07, 0x11, 0x0D, 'A', 'r', 'i', 'a', 'l',
    };
    EXPECT_EQ(bytes, expected);
}

TEST(TemplateText, TextsAreStoredInTheStreamsCodePage) {
    const auto mac = Compile("title \"é\"\n");
    EXPECT_EQ(mac, (std::vector<uint8_t>{0x03, 0x19, 0x0D, 0x8E}));  // Mac Roman
    // The codepage line comes before the title and changes how it is stored: the same letter is 8E
    // by default and E9 in 1252.
    const auto latin = Compile("codepage 1252\ntitle \"é\"\n");
    EXPECT_EQ(latin.back(), 0xE9);
    std::string error;
    Compile("title \"\xE2\x82\xAC\xE2\x86\x92\"\n", &error);  // an arrow Mac Roman cannot hold
    EXPECT_NE(error.find("t.qnft:1: "), std::string::npos) << error;
    EXPECT_NE(error.find("cannot hold"), std::string::npos) << error;
}

TEST(TemplateText, CompileErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"class CNoSuch\n", "t.qnft:1: unknown class CNoSuch"},
        {"version 2\nclass CBox\n  ChildType 3\n", "t.qnft:3: no property ChildType here"},
        {"class CBox\n  ID 70000\n", "t.qnft:2: expected a number"},
        {"class CBox\n  Bounds 1 2 3\n", "t.qnft:2: a rectangle takes left top right bottom"},
        {"title \"open\n", "t.qnft:1: unterminated text"},
        {"title \"a\\q\"\n", "t.qnft:1: unknown escape \\q"},
        {"raw 0G\n", "t.qnft:1: expected: raw HEX"},
        {"template QNft\n", "t.qnft:1: expected: template TYPE ID"},
        {"{ x\n", "t.qnft:1: '{' stands alone"},
        {"@5 3\n", "t.qnft:1: expected: @ID:TYPE VALUE"},
        {"class CBox\n  hScript x\"ABC\"\n", "t.qnft:2: "},
    };
    // The message has to begin with the expected text, so anything after it may vary. The last
    // case checks just the file and line, which are part of that beginning.
    for (const Case& c : cases) {
        std::string error;
        Compile(c.text, &error);
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(TemplateText, CommentsBlankLinesAndResourceLines) {
    InitCodePageList();
    CompiledTemplate out;
    std::string error;
    // The resource line gives a type and an id that are returned beside the bytes, not in them:
    // what remains is the five-byte version record. A # after a line's content starts a comment
    // too.
    ASSERT_TRUE(CompileTemplateText("# a form\n\ntemplate QNtb 200   # a bar\n  version 2 # 253\n", "t", &out, &error));
    EXPECT_TRUE(out.hasResourceId);
    EXPECT_EQ(out.id, 200);
    EXPECT_EQ(out.type, MakeFourCC('Q', 'N', 't', 'b'));
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0x04, 0xFD, 0x02, 0x00, 0x02}));
    EXPECT_TRUE(LooksLikeCompiledTemplate(out.bytes.data(), out.bytes.size()));
    const std::string text = "version 2\n";
    EXPECT_FALSE(LooksLikeCompiledTemplate(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace
