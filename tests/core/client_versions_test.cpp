// The client-version store: one entry per (user, version, file) in the order first met, and the
// report order, which must be the byte order of the texts "<user>_<version>_<file>\r".
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/client_versions.h"
#include "core/keyed_table.h"

namespace {

struct Triple {
    std::string user;
    int32_t version;
    int32_t file;
};

// Adds the triples and compares the store's order with the order of their texts in a map.
void ExpectTextOrder(const std::vector<Triple>& triples) {
    CKeyedTable users;
    CClientVersionStore store;
    std::map<std::string, uint32_t> byText;
    for (const Triple& t : triples) {
        if (store.Add(users.AddKey(t.user), t.version, t.file)) {
            byText.emplace(CClientVersionStore::KeyText(t.user, t.version, t.file),
                           static_cast<uint32_t>(store.Size() - 1));
        }
    }
    ASSERT_EQ(byText.size(), store.Size());
    std::vector<uint32_t> expected;
    for (const auto& entry : byText) expected.push_back(entry.second);
    EXPECT_EQ(store.KeyOrder(users), expected);
}

}  // namespace

TEST(ClientVersionStore, KeepsEachTripleOnceInTheOrderFirstMet) {
    CClientVersionStore store;
    EXPECT_TRUE(store.Add(3, 1100, 0));
    EXPECT_TRUE(store.Add(1, 1100, 0));
    EXPECT_FALSE(store.Add(3, 1100, 0));
    EXPECT_TRUE(store.Add(3, 1100, 1));
    EXPECT_TRUE(store.Add(3, 1200, 0));
    EXPECT_FALSE(store.Add(1, 1100, 0));
    EXPECT_EQ(store.Entries(),
              (std::vector<ClientVersionEntry>{{3, 1100, 0}, {1, 1100, 0}, {3, 1100, 1}, {3, 1200, 0}}));
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_TRUE(store.Add(3, 1100, 0));
}

TEST(ClientVersionStore, KeyTextIsUserVersionAndFile) {
    EXPECT_EQ(CClientVersionStore::KeyText("anna", 1100, 0), "anna_1100_0\r");
    EXPECT_EQ(CClientVersionStore::KeyText("a_b", -2147483647 - 1, 32767), "a_b_-2147483648_32767\r");
    EXPECT_EQ(CClientVersionStore::KeyText("", 9, 10), "_9_10\r");
}

// Cases by hand: versions and files as text; IDs that begin others; bytes above 0x7F; the
// interleaving of an ID's entries with those of an ID that goes on with "_".
TEST(ClientVersionStore, OrdersAsTheTexts) {
    const std::vector<std::vector<Triple>> cases = {
        {{"anna", 9, 0}, {"anna", 10, 0}, {"anna", 1100, 2}, {"anna", 1100, 10}, {"anna", 1100, 1}},
        {{"bob", 1, 0}, {"anna", 1, 0}, {"ann", 1, 0}, {"anna0", 1, 0}, {"annaZ", 1, 0}, {"anna`", 1, 0}},
        {{"\xc3\xa9mile", 1, 0}, {"zed", 1, 0}, {"\x7f", 1, 0}, {"", 1, 0}, {" ", 1, 0}},
        {{"a", 1, 5}, {"a_1", 1100, 0}, {"a", 1, 0}, {"a_1", 1, 0}, {"a", 2, 0}, {"a_", 5, 5}},
        {{"quinn", 1100, 3}, {"quinn_1100", 3, 0}, {"quinn_1100", 1100, 3}, {"quinn", 1100, 30}},
        {{"x", -1, 0}, {"x", -10, 0}, {"x", 0, 0}, {"x-", 1, 0}, {"x_-", 1, 0}},
        {{std::string("n\0ul", 4), 1, 0}, {"n", 1, 0}, {std::string("n\0", 2), 1, 0}},
        {{"averyveryverylongname", 1, 0}, {"averyveryverylongnamf", 1, 0}, {"averyveryverylongnam", 1, 0},
         {"averyveryverylong", 1, 0}, {"averyveryverylon_", 1, 0}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectTextOrder(cases[i]);
    }
}

// Many users with names that share long beginnings, with and without IDs that begin others.
TEST(ClientVersionStore, OrdersManyEntriesAsTheTexts) {
    for (const bool underscores : {false, true}) {
        SCOPED_TRACE(underscores);
        std::mt19937 random(underscores ? 7 : 11);
        const char alphabet[] = "ab._0Z";
        const size_t letters = underscores ? 6 : 3;
        std::vector<Triple> triples;
        for (int i = 0; i < 20000; ++i) {
            std::string user = "commonprefix";
            const size_t length = random() % 6;
            for (size_t k = 0; k < length; ++k) user += alphabet[random() % letters];
            const int32_t versions[] = {9, 10, 100, 1100, 1200, -3};
            triples.push_back({user, versions[random() % 6], static_cast<int32_t>(random() % 12)});
        }
        ExpectTextOrder(triples);
    }
}

TEST(ClientVersionStore, OrderFollowsNewEntries) {
    CKeyedTable users;
    CClientVersionStore store;
    store.Add(users.AddKey("bob"), 1, 0);
    EXPECT_EQ(store.KeyOrder(users), (std::vector<uint32_t>{0}));
    store.Add(users.AddKey("anna"), 1, 0);
    EXPECT_EQ(store.KeyOrder(users), (std::vector<uint32_t>{1, 0}));
    store.Clear();
    EXPECT_TRUE(store.KeyOrder(users).empty());
}
