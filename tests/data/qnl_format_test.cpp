// The stored derived forms: name lists, scrambling, map blobs and country shares, against bytes
// spelled out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/qnl_format.h"

namespace {

// Lays the values end to end as 32-bit little-endian words, so that a test can spell out a blob by
// hand.
std::string Ints(std::initializer_list<uint32_t> values) {
    std::string s;
    for (uint32_t v : values) PutLE32(s, v);
    return s;
}

TEST(QnlNameList, ThreeNamesAreSixBytesAndComeBackInOrder) {
    CKeyedTable table;
    table.AddKey("a");
    table.AddKey("bc");
    table.AddKey("");
    const std::string bytes = WriteNameList(table);
    // The length 6 is given because the literal would otherwise end at its first zero byte. The
    // last two zeros are the end of "bc" and the whole of the empty name.
    EXPECT_EQ(bytes, std::string("\x9E\x00\x9D\x9C\x00\x00", 6));  // 'a' ^ 0xFF, 0, 'b' ^ 0xFF, 'c' ^ 0xFF, 0, 0
    CKeyedTable back;
    ReadNameList(bytes, back);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.Find("a"), 0);
    EXPECT_EQ(back.Find("bc"), 1);
    EXPECT_EQ(back.Find(""), 2);
}

TEST(QnlNameList, ANameHoldingTheScrambleByteIsCutAndStaysOneEntry) {
    CKeyedTable table;
    // 0xFF ^ 0xFF is 0, the byte that ends a name, so "cd" must be dropped too or it would come
    // back as a third name. The literal is split because c and d would otherwise be read as hex
    // digits of the escape.
    table.AddKey(std::string("ab\xFF" "cd"));
    table.AddKey("e");
    const std::string bytes = WriteNameList(table);
    CKeyedTable back;
    ReadNameList(bytes, back);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.KeyAt(0), "ab");
    EXPECT_EQ(back.KeyAt(1), "e");
}

TEST(QnlNameList, AListWithoutItsLastZeroEndsAtItsLastByte) {
    CKeyedTable back;
    ReadNameList(std::string("\x9E\x00\x9D", 3), back);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.KeyAt(1), "b");
}

TEST(QnlScramble, TablesUseTheirOwnByteAndTwiceIsTheStart) {
    std::string text = "anna\t2\r";
    ScrambleText(text);
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 'a' ^ 0xFE);
    ScrambleText(text);
    EXPECT_EQ(text, "anna\t2\r");
}

TEST(QnlBlob, NestedMapIsItsIntegers) {
    NestedMap map{{1, {{5, 7}}}, {2, {}}};
    const std::string blob = NestedMapToBlob(map);
    // Two outer keys: key 1 with one pair, 5 and 7, then key 2 with no pairs.
    EXPECT_EQ(blob, Ints({2, 1, 1, 5, 7, 2, 0}));
    NestedMap back;
    ASSERT_TRUE(BlobToNestedMap(blob, back));
    EXPECT_EQ(back, map);
}

TEST(QnlBlob, CountsBeyondTheDataReadOnlyWhatIsThere) {
    // A count is only an upper limit. The first blob claims 0x7FFFFFFF entries twice, yet holds
    // just key 1 with the pair 5, 7. In the second the pair has no value, so key 1 stays empty; in
    // the last, key 4 has no pair count and is dropped itself.
    struct Case {
        std::string blob;
        NestedMap expected;
    } cases[] = {
        {Ints({0x7FFFFFFF, 1, 0x7FFFFFFF, 5, 7}), {{1, {{5, 7}}}}},
        {Ints({2, 1, 1, 5}), {{1, {}}}},
        {std::string("\x01\x00", 2), {}},
        {std::string(), {}},
        {Ints({3, 4}), {}},
    };
    for (const Case& c : cases) {
        // The map starts with an entry, so the comparison also shows that reading replaces what
        // was there, even for an empty blob.
        NestedMap back{{9, {{9, 9}}}};
        EXPECT_TRUE(BlobToNestedMap(c.blob, back));
        EXPECT_EQ(back, c.expected);
    }
    FlatMap flat;
    EXPECT_TRUE(BlobToFlatMap(Ints({1000000, 3, 4}), flat));
    EXPECT_EQ(flat, (FlatMap{{3, 4}}));
    EXPECT_EQ(FlatMapToBlob(flat), Ints({1, 3, 4}));
}

TEST(QnlCountryShares, TwoFilesOneCountryEach) {
    std::vector<CountryShare> run;
    std::vector<std::vector<CountryShare>> perFile;
    // The run's total is 3 + 1 = 4, so "de" has 3 / 4 = 0.75 of it, while each country has the
    // whole of its own file.
    ComputeCountryShares({{{"de", 3}}, {{"fr", 1}}}, run, perFile);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(std::string(run[0].Country, 2), "de");
    EXPECT_FLOAT_EQ(run[0].Share, 0.75f);
    EXPECT_EQ(std::string(run[1].Country, 2), "fr");
    EXPECT_FLOAT_EQ(run[1].Share, 0.25f);
    ASSERT_EQ(perFile.size(), 2u);
    EXPECT_FLOAT_EQ(perFile[0][0].Share, 1.0f);
    EXPECT_FLOAT_EQ(perFile[1][0].Share, 1.0f);
    // Two records per block, three blocks of 10 packed bytes; the second file's block is padded.
    const std::string blob = CountrySharesToBlob(run, perFile, 10);
    ASSERT_EQ(blob.size(), 60u);
    std::string first("de", 2);
    PutLE32(first, 3);
    uint32_t bits;
    const float share = 0.75f;
    std::memcpy(&bits, &share, 4);
    PutLE32(first, bits);
    EXPECT_EQ(blob.substr(0, 10), first);
    EXPECT_EQ(blob.substr(50, 10), std::string(10, '\0'));
}

TEST(QnlCountryShares, BlocksOfThreeFilesAreReadByTheSettingsCount) {
    std::string blob;
    for (int block = 0; block < 4; ++block) {
        for (int i = 0; i < 10; ++i) {
            blob += "c" + std::string(1, static_cast<char>('0' + i));
            PutLE32(blob, static_cast<uint32_t>(block * 100 + i));
            PutLE32(blob, 0);
        }
    }
    ASSERT_EQ(blob.size(), 400u);
    struct Case {
        int32_t show;
        size_t kept;
    } cases[] = {{5, 5}, {10, 10}, {50, 10}, {0, 0}, {-3, 0}};
    for (const Case& c : cases) {
        std::vector<CountryShare> run;
        std::vector<std::vector<CountryShare>> perFile;
        BlobToCountryShares(blob, 3, c.show, run, perFile);
        ASSERT_EQ(run.size(), c.kept) << c.show;
        ASSERT_EQ(perFile.size(), 3u);
        for (const auto& list : perFile) EXPECT_EQ(list.size(), c.kept);
        if (c.kept) {
            EXPECT_EQ(run[0].Count, 0);
            // Blocks are 10 records apart even when 5 are kept: the third file's last one is then
            // 304, whereas steps of 5 would land on record 19, count 109.
            EXPECT_EQ(perFile[2][c.kept - 1].Count, 300 + static_cast<int32_t>(c.kept) - 1);
        }
    }
    std::vector<CountryShare> run;
    std::vector<std::vector<CountryShare>> perFile;
    // 100000 files and the run would need 100001 blocks, more than 40 records can fill.
    BlobToCountryShares(blob, 100000, 5, run, perFile);
    EXPECT_TRUE(run.empty());
    EXPECT_TRUE(perFile.empty());
}

}  // namespace
