// Normalisation tables and steps: Hangul arithmetic, table parsing and the stream driver.
#include "runtime/encoding/normalisation.h"

#include <vector>

#include "encoding_test_util.h"

namespace {

using Codes = std::vector<uint32_t>;

Codes Step(NormStep step, NormTable* table, Codes in, bool final, int* result) {
    uint32_t buf[10] = {};
    for (size_t i = 0; i < in.size(); ++i) buf[i] = in[i];
    int count = int(in.size()), room = 10;
    *result = step(table, buf, &count, &room, final);
    return Codes(buf, buf + count);
}

TEST(NormalisationTest, HangulDecomposition) {
    int r = 0;
    EXPECT_EQ(Step(DecomposeStep, nullptr, {0xAC00}, true, &r), (Codes{0x1100, 0x1161}));
    EXPECT_EQ(Step(DecomposeStep, nullptr, {0xAC01}, true, &r), (Codes{0x1100, 0x1161, 0x11A8}));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Step(DecomposeStep, nullptr, {0xD7A3}, true, &r), (Codes{0x1112, 0x1175, 0x11C2}));
    uint32_t buf[10] = {0xAC01};
    int count = 1, room = 2;
    EXPECT_EQ(DecomposeStep(nullptr, buf, &count, &room, true), -2);
    EXPECT_EQ(room, 3);
}

TEST(NormalisationTest, HangulComposition) {
    int r = 0;
    Step(ComposeStep, nullptr, {0x1100, 0x1161}, false, &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(Step(ComposeStep, nullptr, {0x1100, 0x1161}, true, &r), (Codes{0xAC00}));
    EXPECT_EQ(Step(ComposeStep, nullptr, {0x1100, 0x1161, 0x11A8}, true, &r), (Codes{0xAC01}));
    EXPECT_EQ(Step(ComposeStep, nullptr, {0xAC00, 0x11A8}, true, &r), (Codes{0xAC01}));
    EXPECT_EQ(r, 1);
    Step(ComposeStep, nullptr, {0xAC01, 0x11A8}, true, &r);
    EXPECT_EQ(r, 0);
}

// Resource bytes: kind, N, then sections (length, key length, lowest, highest, entries).
struct Res {
    Bytes b;
    explicit Res(uint16_t kind, uint8_t n) { b = {uint8_t(kind >> 8), uint8_t(kind), n}; }
    static void Put32(Bytes& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
    }
    Res& Section(uint8_t k, const std::vector<std::pair<Codes, Codes>>& entries, int extraLength = 0) {
        Bytes body;
        uint32_t low = 0xFFFFFFFF, high = 0;
        for (const auto& [key, repl] : entries) {
            body.push_back(uint8_t(repl.size()));
            for (uint32_t c : key) Put32(body, c);
            for (uint32_t c : repl) Put32(body, c);
            low = std::min(low, key[0]);
            high = std::max(high, key[0]);
        }
        Put32(b, uint32_t(int(13 + body.size()) + extraLength));
        b.push_back(k);
        Put32(b, low);
        Put32(b, high);
        b.insert(b.end(), body.begin(), body.end());
        return *this;
    }
};

TEST(NormalisationTest, ParsesResources) {
    NormTable t(0xF001);
    Res res(0xF001, 2);
    res.Section(1, {{{0x212B}, {0xC5}}}).Section(2, {{{'A', 0x30A}, {0xC5}}, {{'e', 0x301}, {0xE9}}});
    ASSERT_TRUE(t.LoadFromBytes(res.b.data(), res.b.size()));
    int r = 0;
    EXPECT_EQ(Step(ComposeStep, &t, {'e', 0x301}, true, &r), (Codes{0xE9}));
    EXPECT_EQ(Step(ComposeStep, &t, {0x212B}, true, &r), (Codes{0xC5}));
    Step(ComposeStep, &t, {'e'}, false, &r);
    EXPECT_EQ(r, -1);
    Step(ComposeStep, &t, {'e', 0x300}, true, &r);
    EXPECT_EQ(r, 0);
}

TEST(NormalisationTest, RejectsMalformedResources) {
    NormTable t(0xF000);
    Res dup(0xF000, 2);
    dup.Section(1, {{{0xC5}, {'A', 0x30A}}, {{0xC5}, {'A'}}});
    EXPECT_FALSE(t.LoadFromBytes(dup.b.data(), dup.b.size()));
    Res one(0xF000, 1);
    one.Section(1, {{{0xC5}, {'A', 0x30A}}});
    EXPECT_FALSE(t.LoadFromBytes(one.b.data(), one.b.size()));
    // A section shorter than the reading rule ends the reading without failing.
    Res shortSection(0xF000, 2);
    shortSection.Section(1, {{{0xC5}, {'A', 0x30A}}}).Section(2, {}, 4);
    EXPECT_TRUE(t.LoadFromBytes(shortSection.b.data(), shortSection.b.size()));
    // A replacement running past its section fails.
    Res overrun(0xF000, 2);
    overrun.Section(1, {{{0xC5}, {'A', 0x30A}}});
    overrun.b[3 + 13] = 40;
    EXPECT_FALSE(t.LoadFromBytes(overrun.b.data(), overrun.b.size()));
}

TEST(NormalisationTest, BuiltInTablesAreReady) {
    UseBuiltInCodePageTables(true);
    ClearNormTables();
    ASSERT_TRUE(DecompositionTable().IsReady());
    ASSERT_TRUE(CompositionTable().IsReady());
    int r = 0;
    EXPECT_EQ(Step(DecomposeStep, &DecompositionTable(), {0x1E69}, true, &r), (Codes{'s', 0x323, 0x307}));
    EXPECT_EQ(Step(ComposeStep, &CompositionTable(), {'s', 0x323, 0x307}, true, &r), (Codes{0x1E69}));
    ASSERT_TRUE(SecondDecompositionTable().IsReady());
    EXPECT_EQ(Step(DecomposeStep, &SecondDecompositionTable(), {0xFB01}, true, &r), (Codes{'f', 'i'}));
    ASSERT_TRUE(SecondCompositionTable().IsReady());
    UseBuiltInCodePageTables(false);
    ClearNormTables();
    EXPECT_FALSE(DecompositionTable().IsReady());
    UseBuiltInCodePageTables(true);
    ClearNormTables();
}

// The second composition table composes towards the compatibility forms: compatibility
// characters are replaced, decomposed sequences compose, and nothing composes into a
// compatibility character.
TEST(NormalisationTest, BuiltInSecondCompositionTable) {
    UseBuiltInCodePageTables(true);
    ClearNormTables();
    ASSERT_TRUE(SecondCompositionTable().IsReady());
    NormTable* t = &SecondCompositionTable();
    struct Case {
        Codes in;
        Codes out;
        int result;
    };
    const Case cases[] = {
        {{0xFB01}, {'f', 'i'}, 1},                     // ligature fi
        {{0x00BD}, {'1', 0x2044, '2'}, 1},             // vulgar fraction one half
        {{0x212B}, {0xC5}, 1},                         // angstrom sign: a canonical singleton
        {{0x01C4}, {'D', 0x17D}, 1},                   // DZ with caron: Z and caron compose again
        {{0x1E9B}, {0x1E61}, 1},                       // long s with dot above
        {{0x017F, 0x307}, {0x1E61}, 1},                // the same, composed from its parts
        {{'e', 0x301}, {0xE9}, 1},                     // as the composition table
        {{'s', 0x323, 0x307}, {0x1E69}, 1},            // a three-code key
        {{0x3131}, {0x1100}, 1},                       // compatibility jamo
        {{0xE9}, {0xE9}, 1},                           // already composed: no entry
        {{0xFDFA}, {0xFDFA}, 1},                       // 18 codes: longer than a step's room
        {{'f', 'i'}, {'f', 'i'}, 0},                   // never composed into the ligature
        {{'e', 0x300, 0x301}, {'e', 0x300, 0x301}, 0}, // no such sequence
    };
    for (const Case& c : cases) {
        int r = 99;
        Codes got = Step(ComposeStep, t, c.in, true, &r);
        EXPECT_EQ(r, c.result) << std::hex << c.in[0];
        if (r == 1) {
            EXPECT_EQ(got, c.out) << std::hex << c.in[0];
        }
    }
    // A compatibility character that begins a longer key waits for more input.
    int r = 0;
    Step(ComposeStep, t, {0x017F}, false, &r);
    EXPECT_EQ(r, -1);
    // The first composition table keeps compatibility characters as they are.
    ASSERT_TRUE(CompositionTable().IsReady());
    EXPECT_EQ(Step(ComposeStep, &CompositionTable(), {0xFB01}, true, &r), (Codes{0xFB01}));
    EXPECT_EQ(Step(ComposeStep, &CompositionTable(), {0x017F, 0x307}, true, &r), (Codes{0x1E9B}));
}

TEST(NormalisationTest, StreamDriverHoldsBackAndGivesBack) {
    UseBuiltInCodePageTables(true);
    ClearNormTables();
    ASSERT_TRUE(CompositionTable().IsReady());
    Bytes in = B({'a', 'e', 0xCC, 0x81, 'b'});
    const uint8_t* p = in.data();
    NormBuffer nb;
    Codes out;
    for (int guard = 0; guard < 20; ++guard) {
        bool ok = true;
        NormalizeStep(ComposeStep, &CompositionTable(), &nb, &p, in.data() + in.size(), GetCharReader(65001), &ok,
                      nullptr, nullptr, false);
        if (!ok) break;
        for (int i = 0; i < nb.front; ++i) out.push_back(nb.codes[i]);
        AdvanceNormBuffer(&nb);
    }
    // The final b may still combine with what follows, so it is given back.
    EXPECT_EQ(out, (Codes{'a', 0xE9}));
    ASSERT_EQ(nb.front, 1);
    EXPECT_EQ(nb.positions[0], in.data() + 4);
}

TEST(NormalisationTest, WriteDecomposedRollsBack) {
    UseBuiltInCodePageTables(true);
    ClearNormTables();
    ASSERT_TRUE(DecompositionTable().IsReady());
    uint8_t out[4];
    uint8_t* p = out;
    bool ok = true;
    EXPECT_FALSE(WriteDecomposed(DecomposeStep, &DecompositionTable(), 0xE9, &p, out + 2, WriteUtf8Char, &ok, nullptr));
    EXPECT_EQ(p, out);
    ok = true;
    EXPECT_TRUE(WriteDecomposed(DecomposeStep, &DecompositionTable(), 0xE9, &p, out + 4, WriteUtf8Char, &ok, nullptr));
    EXPECT_EQ(Bytes(out, p), B({'e', 0xCC, 0x81}));
}

}  // namespace
