// A password field exports stars, at most ten, never its text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fields/text_fields.h"

namespace {

TEST(PasswordExport, StarsStandForTheTextAtMostTen) {
    struct Case {
        const char* text;
        const char* exported;
    } cases[] = {{"abc", "***"}, {"a long secret phrase", "**********"}, {"", ""}};
    // Each character gives one star up to the limit: "abc" gives three, the phrase of 20
    // characters ten, and an empty text none, so emptiness does show.
    for (const Case& c : cases) {
        CStringField f;
        f.Init(kBoxPassword, 1, RECT{0, 0, 100, 18});
        f.SetData(c.text, static_cast<int32_t>(std::strlen(c.text)));
        char out[32] = {};
        const int32_t n = f.GetDisplayText(out, sizeof out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.exported) << c.text;
    }
    // Without kBoxPassword the same call returns the text itself, so the stars come from that
    // attribute.
    CStringField plain;
    plain.SetData("shown", 5);
    char out[8] = {};
    EXPECT_EQ(std::string(out, static_cast<size_t>(plain.GetDisplayText(out, sizeof out))), "shown");
}

}  // namespace
