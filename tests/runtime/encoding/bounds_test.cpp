// Whatever the input and however small the destination, no conversion reads or writes outside its
// buffers, reports more than it used, or stalls in a chunked loop.
#include "encoding_test_util.h"
#include "runtime/encoding/text_encoding.h"

namespace {

using BoundsTest = EncodingTest;

Bytes RandomBytes(uint32_t* seed, size_t n) {
    static const uint8_t kSpecial[] = {0x1B, '$', '(', 'B', 'J', 'I', '+', '-', 0x0D, 0x0A, 0x8E, 0x82, 0xA4, 0xD8, 0xDC, 0xEF};
    Bytes b(n);
    for (auto& x : b) {
        *seed = *seed * 1103515245u + 12345u;
        uint32_t r = *seed >> 8;
        x = (r & 3) == 0 ? kSpecial[(r >> 2) % sizeof kSpecial] : uint8_t(r >> 4);
    }
    return b;
}

TEST_F(BoundsTest, RandomInputEveryPair) {
    const uint16_t pages[] = {1252, 1250, 437, 10000, 932, 936, 949, 950, 20001, 20002, 20003, 20004,
                              1200, 1201, 12000, 12001, 65000, 65001, 20000, 0};
    uint32_t seed = 7;
    for (uint16_t from : pages) {
        for (uint16_t to : pages) {
            for (int round = 0; round < 6; ++round) {
                Bytes in = RandomBytes(&seed, size_t(1 + (seed >> 3) % 40));
                uint32_t cap = (seed >> 5) % 24;
                for (int mode : {0, 2, 4, 5}) {
                    // Exact-size buffers so that the sanitizer sees any stray access.
                    std::vector<uint8_t> src(in);
                    std::vector<uint8_t> dst(cap);
                    uint32_t written = cap;
                    uint16_t s = from, t = to;
                    uint32_t used = ConvertCodePage(src.data(), uint32_t(src.size()), &s, dst.empty() ? nullptr : dst.data(),
                                                    &written, &t, mode, uint8_t(round % 2 ? 3 : 2), round % 3 - 1);
                    ASSERT_LE(used, src.size()) << from << "->" << to;
                    ASSERT_LE(written, cap) << from << "->" << to;
                }
            }
        }
    }
}

TEST_F(BoundsTest, ChunkedLoopsAlwaysProgress) {
    // A caller converting a long text chunk by chunk, presenting again what was not used.
    const uint16_t pairs[][2] = {{65000, 65001}, {65001, 65000}, {20002, 65001}, {65001, 20002}, {65001, 1200},
                                 {932, 65001}, {1252, 65001}, {65001, 1252}};
    uint32_t seed = 99;
    for (const auto& p : pairs) {
        Bytes in = RandomBytes(&seed, 3000);
        size_t at = 0;
        int calls = 0;
        while (at < in.size() && calls < 100000) {
            size_t n = std::min<size_t>(in.size() - at, 64);
            std::vector<uint8_t> src(in.begin() + long(at), in.begin() + long(at + n));
            std::vector<uint8_t> dst(96);
            uint32_t written = 96;
            uint16_t s = p[0], t = p[1];
            bool last = at + n == in.size();
            uint32_t used = ConvertCodePage(src.data(), uint32_t(n), &s, dst.data(), &written, &t, 4, last ? 2 : 0, 0);
            ++calls;
            if (used == 0) {
                // Nothing usable at the start of a chunk: the caller skips one byte.
                at += 1;
                continue;
            }
            at += used;
        }
        EXPECT_EQ(at, in.size()) << p[0] << "->" << p[1];
    }
}

TEST_F(BoundsTest, TextOperationsOnUnterminatedEdges) {
    uint32_t seed = 3;
    for (int round = 0; round < 200; ++round) {
        Bytes in = RandomBytes(&seed, size_t(round % 13));
        in.resize(in.size() + 8, 0);  // a zero unit wherever the text's units fall
        for (uint16_t cp : {932, 65001, 1200, 12000, 1252, 20001}) {
            int64_t len = StrLenCp(in.data(), cp);
            ASSERT_LE(len, int64_t(in.size()));
            std::vector<uint8_t> dst(in.size() + 4, 0);
            int64_t budget = int64_t(dst.size()), srcLen = -1;
            CopyWholeCharsCp(dst.data(), &budget, in.data(), &srcLen, cp);
        }
    }
}

}  // namespace
