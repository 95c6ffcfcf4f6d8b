// Converter nodes and mapping tables read from 'CHST' and 'CHUC' resources through a fake chain.
#include <map>
#include <utility>

#include "encoding_test_util.h"
#include "runtime/encoding/unicode_converters.h"
#include "runtime/resource_hooks.h"

namespace {

// Shared by both fakes, which are plain functions and cannot carry state of their own. The map
// order makes ListFake report the ids of a type in ascending order.
std::map<std::pair<FourCC, int16_t>, Bytes> gResources;

bool GetFake(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    auto it = gResources.find({type, id});
    if (it == gResources.end()) return false;
    *out = it->second;
    return true;
}

// A type without resources still succeeds and adds no ids.
bool ListFake(FourCC type, std::vector<int16_t>* ids) {
    for (const auto& [key, bytes] : gResources)
        if (key.first == type) ids->push_back(key.second);
    return true;
}

// Resource numbers are big-endian. Only the low 16 bits of the value are kept.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Put32(Bytes& b, uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v);
}

Bytes Header(uint16_t type, uint16_t cp) {
    Bytes b;
    Put16(b, type);
    Put16(b, cp);
    return b;
}

// Hides no overrun check behind it, unlike the helper of EncodingTest: the buffer is exactly cap
// bytes long. The code pages are copied to locals because ConvertCodePage takes them by pointer.
Bytes Convert(const Bytes& in, uint16_t from, uint16_t to, int mode = kLineEndNone, uint32_t cap = 64) {
    Bytes out(cap);
    uint32_t n = cap;
    uint16_t s = from, t = to;
    ConvertCodePage(in.data(), uint32_t(in.size()), &s, out.data(), &n, &t, mode, 3, 0);
    out.resize(n);
    return out;
}

// Resource tables only: the framework's own tables are switched off.
class MapTablesTest : public ::testing::Test {
protected:
    // InitCodePageList is left to the tests, because they must add their resources before the list
    // is built from them. A resource added after that call would not be in the list.
    void SetUp() override {
        gResources.clear();
        ResourceHooks hooks;
        hooks.getResource = GetFake;
        previous_ = SetResourceHooks(hooks);
        previousLister_ = SetEncodingResourceLister(ListFake);
        UseBuiltInCodePageTables(false);
    }
    // Frees the list while the fakes are still installed, then restores the earlier hooks and the
    // built-in tables so that other suites do not see the fakes.
    void TearDown() override {
        FreeCodePageList();
        SetResourceHooks(previous_);
        SetEncodingResourceLister(previousLister_);
        UseBuiltInCodePageTables(true);
        gResources.clear();
    }
    void Add(FourCC type, int16_t id, Bytes bytes) { gResources[{type, id}] = std::move(bytes); }
    ResourceHooks previous_;
    ResourceIdLister previousLister_ = nullptr;
};

TEST_F(MapTablesTest, ByteTableNodes) {
    Bytes chst;
    Put16(chst, 1252);
    Put16(chst, 1250);
    for (int i = 0; i < 256; ++i) chst.push_back(uint8_t(i == 0x41 ? 0x61 : i));
    // A table needs 4 bytes for the two code pages and 256 for the map, 260 in all. The padding to
    // 300 shows that extra bytes at the end do no harm.
    chst.resize(300, 0);
    Add(kCharsetTableType, 1, chst);
    Bytes shortTable(chst.begin(), chst.begin() + 259);
    // 1252 is 0x04E4, so changing the low byte to 0xE5 gives 1253.
    shortTable[1] = 0xE5;  // 1253 to 1250, one byte short of a table
    Add(kCharsetTableType, 2, shortTable);
    InitCodePageList();
    ASSERT_TRUE(HasCodePageList());
    EXPECT_EQ(Convert(B({0x41, 0x0D, 0x42}), 1252, 1250, kLineEndCRLF), B({0x61, 0x0D, 0x0A, 0x42}));
    EXPECT_EQ(Convert(B({0x41, 0x0D}), 1252, 1250, kLineEndNone), B({0x61, 0x0D}));
    // The short table produced no node, so nothing is written. A line-end mode is requested
    // because kLineEndNone can copy an unsupported pair unchanged, which would hide the
    // difference.
    EXPECT_EQ(Convert(B({0x41}), 1253, 1250, kLineEndCRLF), Bytes{});
}

TEST_F(MapTablesTest, IdentityLineEnds) {
    InitCodePageList();
    uint32_t used = 0;
    Bytes in = S("a\rb\nc\r\n");
    Bytes out(16);
    uint32_t n = 16;
    CCodePageConverter node;
    node.Init(1252);
    EXPECT_EQ(node.Convert(in.data(), uint32_t(in.size()), out.data(), &n, kLineEndCRLF), 7u);
    out.resize(n);
    EXPECT_EQ(out, S("a\r\nb\r\nc\r\n"));
    // The a, the CR LF pair and the b fill the four bytes exactly, using three source bytes. The
    // LF that follows needs two more and stays unread.
    n = 4;
    used = node.Convert(in.data(), uint32_t(in.size()), out.data(), &n, kLineEndCRLF);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), S("a\r\nb"));
    n = 16;
    // In mode 6 the line ends are dropped from the output but still count as consumed.
    EXPECT_EQ(node.Convert(in.data(), uint32_t(in.size()), out.data(), &n, 6), 7u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), S("abc"));
    // A CR that ends the source is one line end whatever follows it in memory.
    n = 16;
    EXPECT_EQ(node.Convert(in.data(), 6, out.data(), &n, kLineEndLF), 6u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), S("a\nb\nc\n"));
    n = 0;
    EXPECT_EQ(node.Convert(in.data(), 6, out.data(), &n, kLineEndLF), 0u);
}

TEST_F(MapTablesTest, ArrayAndRunTables) {
    Bytes to = Header(0x0000, 1252);
    // The 128 entries stand for codes 0x80 to 0xFF, so entry 0 maps 0x80 to 0x20AC and entry 1
    // leaves 0x81 at zero. Codes below 0x80 are not stored and map to themselves.
    for (int i = 0; i < 128; ++i) Put16(to, i == 0 ? 0x20AC : i == 1 ? 0 : 0x100 + i);
    Add(kUnicodeTableType, 1, to);
    Bytes from = Header(0x8000, 1252);
    // A record is a row number followed by 16 one-byte results. 0x20AC lies in row 0x20A at index
    // 12, and the zeros beside it mean unmapped, which is why 0x20AD gives 26.
    Put16(from, 0x20AC / 16);
    for (int i = 0; i < 16; ++i) from.push_back(i == (0x20AC % 16) ? 0x80 : 0);
    Add(kUnicodeTableType, 2, from);
    InitCodePageList();
    EXPECT_EQ(MapCharToUnicode(0x80, 1252), 0x20ACu);
    EXPECT_EQ(MapCharToUnicode(0x81, 1252), 0u);  // a zero entry gives 0 in this type
    EXPECT_EQ(MapCharToUnicode(0x41, 1252), 0x41u);
    EXPECT_EQ(MapCharToUnicode(0x100, 1252), 26u);
    EXPECT_EQ(MapCharFromUnicode(0x41, 1252), 0x41u);
    EXPECT_EQ(MapCharFromUnicode(0x20AC, 1252), 0x80u);
    EXPECT_EQ(MapCharFromUnicode(0x20AD, 1252), 26u);
    EXPECT_EQ(MapCharFromUnicode(0x30000, 1252), 26u);
    EXPECT_EQ(Convert(B({0x80, 0x41}), 1252, 65001), B({0xE2, 0x82, 0xAC, 0x41}));
    // With tables on both sides two single-byte pages convert through Unicode.
    EXPECT_FALSE(HasToUnicodeTable(1250));
}

TEST_F(MapTablesTest, PagedTables) {
    Bytes t4 = Header(0x0004, 932);
    for (int i = 0; i < 256; ++i) Put16(t4, i < 0x80 ? i : 0);
    // After the first 256 entries come pages, each a page number and 128 entries. 0x82A0 is 33440,
    // which falls in page 261 at index 32.
    Put16(t4, 0x82A0 / 128);
    for (int i = 0; i < 128; ++i) Put16(t4, i == 0x82A0 % 128 ? 0x3042 : 0);
    Add(kUnicodeTableType, 1, t4);
    Bytes bad = Header(0x0003, 1251);
    // One byte more than the header, a 256-byte first part and one page record of 2 + 256 bytes.
    // The stray byte makes the loader refuse the whole table.
    bad.resize(4 + 256 + 258 + 1, 0);
    Add(kUnicodeTableType, 2, bad);
    Bytes t6 = Header(0x0006, 20014);
    Put32(t6, 2);  // page 2: codes 256-383
    for (int i = 0; i < 128; ++i) Put32(t6, i == 0 ? 0x1F600 : 0);
    Add(kUnicodeTableType, 3, t6);
    Bytes unknown = Header(0x0005, 1253);
    Put16(unknown, 0);
    Add(kUnicodeTableType, 4, unknown);
    InitCodePageList();
    EXPECT_EQ(MapCharToUnicode(0x82A0, 932), 0x3042u);
    EXPECT_EQ(MapCharToUnicode(0x82A1, 932), 26u);
    EXPECT_EQ(MapCharToUnicode(0, 932), 26u);  // a zero entry in the first array
    EXPECT_EQ(MapCharToUnicode(0x41, 932), 0x41u);
    EXPECT_FALSE(HasToUnicodeTable(1251));
    EXPECT_FALSE(HasToUnicodeTable(1253));
    // 20014 is looked up as 936; 0x0006 gives 0 for 0 and falls back to ASCII.
    EXPECT_FALSE(HasToUnicodeTable(936));
    // The table was stored under 20014, but the lookup asks for 936, where nothing is registered,
    // so neither number finds it.
    ASSERT_TRUE(HasToUnicodeTable(20014) == false);
    EXPECT_EQ(Convert(B({0x82, 0xA0}), 932, 65001), B({0xE3, 0x81, 0x82}));
}

TEST_F(MapTablesTest, WideRunTablesAndLookUpRenames) {
    Bytes t6 = Header(0x8006, 936);
    // This type holds four-byte values after a four-byte row number. Code 0x0100 is row 16, index
    // 0.
    Put32(t6, 0x0100 / 16);
    for (int i = 0; i < 16; ++i) Put32(t6, i == 0 ? 0xA8A4 : 0);
    Add(kUnicodeTableType, 1, t6);
    Bytes t3 = Header(0x8003, 20002);
    // Row 15 covers 0xF0 to 0xFF, so 0xF5 gives 0x2405. The table is stored under 20002 and is
    // also found through 20001.
    Put16(t3, 0xF0 / 16);
    for (int i = 0; i < 16; ++i) Put16(t3, 0x2400 + i);
    Add(kUnicodeTableType, 2, t3);
    Bytes bad = Header(0x8001, 1253);
    Put16(bad, 1);
    bad.resize(bad.size() + 15, 0);  // 17 bytes: not a whole record
    Add(kUnicodeTableType, 3, bad);
    InitCodePageList();
    EXPECT_EQ(MapCharFromUnicode(0x0100, 936), 0xA8A4u);
    EXPECT_EQ(MapCharFromUnicode(0, 936), 0u);
    EXPECT_EQ(MapCharFromUnicode(0x41, 936), 0x41u);
    EXPECT_EQ(MapCharFromUnicode(0x0101, 936), 26u);
    EXPECT_EQ(FindFromUnicodeTable(20014), FindFromUnicodeTable(936));
    EXPECT_EQ(MapCharFromUnicode(0xF5, 20001), 0x2405u);
    EXPECT_EQ(FindToUnicodeTable(20001), FindToUnicodeTable(20002));
    EXPECT_FALSE(HasFromUnicodeTable(1253));
    // With no table for 20005, ASCII still maps to itself and other codes give 26.
    EXPECT_EQ(MapCharFromUnicode(0xE9, 20005), 26u);
    EXPECT_EQ(MapCharFromUnicode('z', 20005), uint32_t('z'));
}

TEST_F(MapTablesTest, ChainedTablesFallBackToTheirSecondary) {
    // 10001 borrows what it lacks from 932, converting Shift-JIS codes to JIS first.
    Bytes sec = Header(0x0004, 932);
    for (int i = 0; i < 256; ++i) Put16(sec, i < 0x80 ? i : 0);
    // The page is keyed by the JIS code: 0x2422 is 9250, page 72, index 34. Shift-JIS 0x82A0 is
    // the same character, so it is found here only after the conversion to JIS.
    Put16(sec, 0x2422 / 128);
    for (int i = 0; i < 128; ++i) Put16(sec, i == 0x2422 % 128 ? 0x3042 : 0);
    Add(kUnicodeTableType, 1, sec);
    Bytes chained = Header(0x000A, 10001);
    // In a chained table the secondary code page stands between the header and the first array.
    // This one has no pages, so 0x82A0 has to come from the secondary.
    Put16(chained, 932);
    for (int i = 0; i < 256; ++i) Put16(chained, i < 0x80 ? i : 0);
    Add(kUnicodeTableType, 2, chained);
    // A table that names itself as secondary must not loop.
    Bytes self = Header(0x0008, 10003);
    Put16(self, 10003);
    for (int i = 0; i < 256; ++i) Put16(self, 0);
    Add(kUnicodeTableType, 3, self);
    InitCodePageList();
    EXPECT_EQ(MapCharToUnicode(0x82A0, 10001), 0x3042u);
    EXPECT_EQ(MapCharToUnicode(0x9999, 10003), 26u);
}

TEST_F(MapTablesTest, NormalisationResourcesGoToTheirTables) {
    Bytes norm = {0xF0, 0x00, 2};
    // The section length includes its own 13-byte head (length, key length, lowest and highest
    // key). The single entry adds a count byte, a four-byte key and two four-byte replacement
    // codes, 26 bytes in all.
    Put32(norm, 13 + 1 + 4 + 8);
    norm.push_back(1);
    Put32(norm, 0xE9);
    Put32(norm, 0xE9);
    norm.push_back(2);
    Put32(norm, 0xE9);
    Put32(norm, 'e');
    Put32(norm, 0x301);
    Add(kUnicodeTableType, 7, norm);
    InitCodePageList();
    Bytes in = B({0xC3, 0xA9});
    Bytes out(16);
    int64_t len = 2;
    uint16_t s = 65001;
    // With the built-in tables off, the decomposition of U+00E9 can only come from the resource
    // above, which is recognised by its leading 0xF000 and not by its id.
    int64_t n = ConvertUnicodeToUnicode(in.data(), &len, &s, out.data(), 16, 65001, 2, 2, 5);
    out.resize(size_t(n));
    EXPECT_EQ(out, B({'e', 0xCC, 0x81}));
}

}  // namespace
