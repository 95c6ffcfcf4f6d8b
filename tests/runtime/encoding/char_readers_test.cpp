// Character readers and writers: UTF-7, UTF-8, UTF-16, EUC and ISO-2022 bytes, signatures.
#include "runtime/encoding/char_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding_test_util.h"

namespace {

// Drives the character readers and writers of many code pages through two helpers. ReadAll calls a
// reader until the input ends or the reader clears ok, collects the codes and can report how many
// bytes were used. WriteAll sends codes through a writer into a buffer of limited room and returns
// the bytes. Both create the state that belongs to a code page and hand it to the matching End
// function, which for writers also closes an open shift or escape run.
std::vector<uint32_t> ReadAll(const Bytes& in, uint16_t cp, size_t* used = nullptr) {
    std::vector<uint32_t> codes;
    CharReader reader = GetCharReader(cp);
    uint8_t mark = 0;
    CharReaderState* st = NewCharReaderState(&mark, cp);
    const uint8_t* p = in.data();
    const uint8_t* end = in.data() + in.size();
    bool ok = true;
    while (ok && p < end) {
        uint32_t c = reader(&p, end, &ok, &mark, st);
        if (ok) codes.push_back(c);
    }
    if (used) *used = size_t(p - in.data());
    EndCharReader(nullptr, nullptr, nullptr, true, cp, &st);
    return codes;
}

// Writes until the first failure or the end of the codes. Eight bytes of 0xCC lie behind the
// allowed room, and they are checked after EndCharWriter because closing a run can write bytes
// too.
Bytes WriteAll(const std::vector<uint32_t>& codes, uint16_t cp, size_t room = 64) {
    Bytes out(room + 8, 0xCC);
    uint8_t* p = out.data();
    uint8_t* end = out.data() + room;
    CharWriterState* st = NewCharWriterState(p, cp);
    CharWriter writer = GetCharWriter(cp);
    bool ok = true;
    for (uint32_t c : codes) {
        writer(c, &p, end, &ok, st);
        if (!ok) break;
    }
    EndCharWriter(&p, end, cp, &st);
    for (size_t i = room; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCC);
    out.resize(size_t(p - out.data()));
    return out;
}

using Codes = std::vector<uint32_t>;

TEST(CharReadersTest, Utf7Reading) {
    EXPECT_EQ(ReadAll(S("+ZeVnLIqe-"), 65000), (Codes{0x65E5, 0x672C, 0x8A9E}));
    // The first hyphen after "Jjo" closes the shift and vanishes; the second is text.
    EXPECT_EQ(ReadAll(S("Hi Mom -+Jjo--!"), 65000), (Codes{'H', 'i', ' ', 'M', 'o', 'm', ' ', '-', 0x263A, '-', '!'}));
    EXPECT_EQ(ReadAll(S("+-"), 65000), (Codes{'+'}));
    // A surrogate pair inside one shift.
    EXPECT_EQ(ReadAll(S("+2D3eAA-"), 65000), (Codes{0x1F600}));
}

TEST(CharReadersTest, Utf7Writing) {
    // The closing hyphen is needed because "a" is itself a base64 character. A full stop is not,
    // so on the next line it ends the shift alone.
    EXPECT_EQ(WriteAll({'A', 0xE9, 'a'}, 65000), S("A+AOk-a"));
    EXPECT_EQ(WriteAll({0xE9, '.'}, 65000), S("+AOk."));
    EXPECT_EQ(WriteAll({0x65E5, 0x672C, 0x8A9E}, 65000), S("+ZeVnLIqe-"));
    EXPECT_EQ(WriteAll({'+', '~'}, 65000), S("+-+AH4-"));
    // A shift is never left open, however small the room.
    for (size_t room = 0; room < 8; ++room) {
        // Both characters need eight bytes, "+AOkA6Q-", so even a room of 7 is too small for them.
        // The writer has to keep a byte in reserve for the hyphen.
        Bytes out = WriteAll({0xE9, 0xE9}, 65000, room);
        if (!out.empty()) {
            EXPECT_EQ(out.back(), '-') << room;
        }
    }
}

TEST(CharReadersTest, Utf8Reading) {
    // The code 26 replaces just the broken lead byte; the 0x41 after it is read again as "A".
    EXPECT_EQ(ReadAll(B({0xC3, 0x41}), 65001), (Codes{26, 'A'}));
    size_t used = 0;
    // A sequence cut off by the end of input is not replaced. The reader clears ok and leaves the
    // pointer before it, so a caller can present those bytes again with the next chunk.
    EXPECT_EQ(ReadAll(B({0x41, 0xE2, 0x82}), 65001, &used), (Codes{'A'}));
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(ReadAll(B({0xF4, 0x90, 0x80, 0x80}), 65001), (Codes{0x110000}));
    EXPECT_EQ(ReadAll(B({0x80, 0xFF}), 65001), (Codes{26, 26}));
}

TEST(CharReadersTest, Utf8Writing) {
    EXPECT_EQ(WriteAll({0x110000}, 65001), B({0xF4, 0x90, 0x80, 0x80}));
    // A code too large for four bytes is skipped without clearing ok, so "A" still follows. Lack
    // of room, as on the next line, does stop the writer.
    EXPECT_EQ(WriteAll({0x200000, 'A'}, 65001), B({'A'}));
    EXPECT_EQ(WriteAll({0x20AC}, 65001, 2), Bytes{});
}

TEST(CharReadersTest, Utf16) {
    EXPECT_EQ(ReadAll(B({0x3D, 0xD8, 0x00, 0xDE}), 1200), (Codes{0x1F600}));
    // A high surrogate without its partner becomes 26, and the unit after it is kept.
    EXPECT_EQ(ReadAll(B({0x3D, 0xD8, 0x41, 0x00}), 1200), (Codes{26, 'A'}));
    EXPECT_EQ(ReadAll(B({0x00, 0xDE}), 1200), (Codes{26}));
    EXPECT_EQ(ReadAll(B({0xD8, 0x3D, 0xDE, 0x00}), 1201), (Codes{0x1F600}));
    EXPECT_EQ(WriteAll({0x1F600}, 1200), B({0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(WriteAll({0x1F600}, 12001), B({0, 1, 0xF6, 0}));
}

TEST(CharReadersTest, Euc) {
    // Clearing the top bit of both bytes gives the code: A4 A2 becomes 24 22. After 0x8E a single
    // byte follows, which keeps its value.
    EXPECT_EQ(ReadAll(B({0xA4, 0xA2}), 20001), (Codes{0x2422}));
    EXPECT_EQ(ReadAll(B({0x8E, 0xB1}), 20001), (Codes{0xB1}));
    EXPECT_EQ(ReadAll(B({0xA4, 0x41}), 20001), (Codes{26, 'A'}));
    EXPECT_EQ(WriteAll({0x2422, 0xB1, 'A'}, 20001), B({0xA4, 0xA2, 0x8E, 0xB1, 'A'}));
}

TEST(CharReadersTest, Iso2022) {
    EXPECT_EQ(ReadAll(B({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x41}), 20002), (Codes{0x2422, 'A'}));
    EXPECT_EQ(ReadAll(B({0x1B, 0x24, 0x40, 0x24, 0x22}), 20002), (Codes{0x2422}));
    // The way back to single bytes differs by page: 20002 writes ESC ( J and 20003 writes ESC ( B,
    // while the reader of 20002 takes ESC ( B as well.
    EXPECT_EQ(WriteAll({0x2422, 'A'}, 20002), B({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x4A, 0x41}));
    EXPECT_EQ(WriteAll({0x2422, 'A'}, 20003), B({0x1B, 0x24, 0x28, 0x43, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x41}));
    // An open double-byte run is closed at the end.
    EXPECT_EQ(WriteAll({0x2422}, 20002), B({0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x4A}));
}

TEST(CharReadersTest, DoubleByteForms) {
    // In this page 0xB1 is a character of its own, while 0x82 needs a second byte.
    EXPECT_EQ(ReadAll(B({0x82, 0xA0, 0xB1, 0x41}), 932), (Codes{0x82A0, 0xB1, 'A'}));
    size_t used = 0;
    EXPECT_EQ(ReadAll(B({0x41, 0x82}), 932, &used), (Codes{'A'}));
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(WriteAll({0x82A0, 0x41}, 932), B({0x82, 0xA0, 0x41}));
}

// FF FE 00 00 also starts with the two-byte mark of 1200, so the longer mark has to win. When no
// mark is found, pointer length and code page stay as they were.
TEST(CharReadersTest, Signatures) {
    struct Case {
        Bytes in;
        uint16_t cp;
        int size;
    } cases[] = {{B({0xFF, 0xFE, 0, 0}), 12000, 4}, {B({0, 0, 0xFE, 0xFF}), 12001, 4}, {B({0xFF, 0xFE, 0x41}), 1200, 2},
                 {B({0xFE, 0xFF}), 1201, 2}, {B({0xEF, 0xBB, 0xBF}), 65001, 3}, {B({0xEF, 0xBF, 0xBE}), 65001, 3},
                 {B({0xEF, 0xBB}), 0, 0}, {B({0x20, 0xBB, 0xBF}), 0, 0}};
    for (const auto& c : cases) {
        const uint8_t* p = c.in.data();
        int64_t len = int64_t(c.in.size());
        uint16_t cp = 0;
        EXPECT_EQ(ReadTextSignature(&p, &len, &cp), c.size);
        EXPECT_EQ(cp, c.cp);
        EXPECT_EQ(len, int64_t(c.in.size()) - c.size);
    }
    uint8_t buf[4];
    uint8_t* p = buf;
    // The mark of 12000 needs four bytes. With room for three nothing is written and the pointer
    // stays, so the next mark starts at buf.
    EXPECT_EQ(WriteTextSignature(&p, 3, 12000), 0);
    EXPECT_EQ(WriteTextSignature(&p, 3, 65001), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), B({0xEF, 0xBB, 0xBF}));
}

TEST(CharReadersTest, SingleCharacterHelpers) {
    uint8_t buf[4];
    int len = 0;
    EncodeUtf8Char(0x20AC, buf, &len);
    EXPECT_EQ(Bytes(buf, buf + len), B({0xE2, 0x82, 0xAC}));
    EXPECT_EQ(DecodeUtf8Char(buf, &len), 0x20ACu);
    EXPECT_EQ(len, 3);
    EncodeUtf16BEChar(0x1F600, buf, &len);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(DecodeUtf16BEChar(buf), 0x1F600u);
}

// Arbitrary input never makes a reader run past its end or stall.
TEST(CharReadersTest, ReadersAlwaysProgressWithinBounds) {
    const uint16_t pages[] = {932, 936, 950, 10002, 20001, 20002, 20003, 1200, 1201, 12000, 65000, 65001, 1252};
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        Bytes in(size_t(round % 17 + 1));
        for (auto& b : in) {
            seed = seed * 1103515245 + 12345;
            b = uint8_t(seed >> 16);
            // Every third round mixes in shift and escape characters, which plain random bytes
            // would seldom line up. The fixed seed makes a failure repeatable.
            if (round % 3 == 0 && (seed & 0x100)) b = "+-/A\x1b$(B"[seed % 8];
        }
        for (uint16_t cp : pages) {
            size_t used = 0;
            // ReadAll loops while ok holds, so a reader that neither advances nor clears ok would
            // hang here.
            ReadAll(in, cp, &used);
            EXPECT_LE(used, in.size());
        }
    }
}

}  // namespace
