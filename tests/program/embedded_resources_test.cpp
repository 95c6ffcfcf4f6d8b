// The program's own resources, as the build embeds them: its identity list, status texts and
// unit names answer before the resource chain starts.
#include <gtest/gtest.h>

#include <string>

#include "runtime/pstring.h"
#include "runtime/resource_hooks.h"
#include "runtime/status_text.h"

TEST(EmbeddedResources, IdentityListAndStatusTexts) {
    std::string text;
    ASSERT_TRUE(HookedListString(161, 1, &text));
    EXPECT_EQ(text, "Quillane Log Vazozaza");
    ASSERT_TRUE(HookedListString(161, 3, &text));
    EXPECT_EQ(text, "QN LOG VOZEVEVA.INI");
    ASSERT_TRUE(HookedListString(161, 4, &text));
    EXPECT_EQ(text, "QN LOG VOZEVEVA.LOG");

    Str255 status;
    FormatStatusText(6001, status);
    EXPECT_EQ(PStrToString(status), "Out of Memory.");
    FormatStatusText(6006, status);
    EXPECT_EQ(PStrToString(status), "Sorry, your preferences file could not be successfully opened.");
    FormatStatusText(6002, status);
    EXPECT_EQ(PStrToString(status), "");
}
