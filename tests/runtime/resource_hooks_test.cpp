// The runtime's resource hooks: absent until installed, then answered by the installed functions.
#include <gtest/gtest.h>

#include "runtime/resource_hooks.h"

namespace {
bool FakeList(int16_t listId, int index, std::string* out) {
    if (listId != 143 || index != 2) return false;
    *out = "minutes";
    return true;
}
}  // namespace

TEST(ResourceHooks, AbsentUntilInstalledThenAnswered) {
    ResourceHooks previous = SetResourceHooks(ResourceHooks{});
    std::string s = "stale";
    EXPECT_FALSE(HookedListString(143, 2, &s));
    EXPECT_TRUE(s.empty());
    ResourceHooks hooks;
    hooks.getListString = FakeList;
    SetResourceHooks(hooks);
    EXPECT_TRUE(HookedListString(143, 2, &s));
    EXPECT_EQ(s, "minutes");
    EXPECT_FALSE(HookedListString(143, 3, &s));
    std::vector<uint8_t> data{1, 2};
    EXPECT_FALSE(HookedResource(MakeFourCC("ZWtz"), 98, &data));
    EXPECT_TRUE(data.empty());
    SetResourceHooks(previous);
}
