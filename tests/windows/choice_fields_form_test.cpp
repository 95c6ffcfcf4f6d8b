// Choice fields in a form window, driven through the form viewer: the space bar opens a choice
// list with the keyboard focus, Down and Return choose, Escape leaves the value; check boxes,
// radio buttons, numbers and lists as the text export shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string FormFixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/forms/" + name; }

class ChoiceForms : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& args, bool display = false) {
        return qntest::RunFormViewer(QN_FORMVIEW_PATH, QN_FORMS_REZ, args, tmp_, display, &err_);
    }
    std::string Export(const std::string& script) {
        qntest::WriteFileBytes(tmp_.file("s.input"), script);
        if (Run({"--form", "9301", "--input", tmp_.file("s.input"), "--text", tmp_.file("t.txt")}) != 0) return "failed: " + err_;
        return qntest::ReadFileBytes(tmp_.file("t.txt"));
    }
    qntest::TempDir tmp_;
    std::string err_;
};

TEST_F(ChoiceForms, SpaceOpensTheListDownAndReturnChooseTheNextItem) {
    const std::string chosen = Export("click #1020\nkey Space\nkey Down\nkey Return\n");
    EXPECT_NE(chosen.find("Medium"), std::string::npos) << chosen;
    EXPECT_EQ(chosen.find("Low"), std::string::npos) << chosen;
}

TEST_F(ChoiceForms, EscapeClosesTheListAndKeepsTheValue) {
    const std::string kept = Export("click #1020\nkey Space\nkey Down\nkey Escape\n");
    EXPECT_NE(kept.find("Low"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("Medium"), std::string::npos) << kept;
    // a letter opens nothing in a list that cannot be typed in (the click opens the list, Escape
    // closes it again with the focus kept)
    const std::string typed = Export("click #1020\nkey Escape\ntype m\nkey Return\n");
    EXPECT_NE(typed.find("Low"), std::string::npos) << typed;
}

TEST_F(ChoiceForms, OpenChoiceListMatchesItsGoldenPicture) {
    const std::string out = tmp_.file("9301.png");
    ASSERT_EQ(Run({"--form", "9301", "--input", FormFixture("9301.input"), "--png", out}), 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, FormFixture("9301.png"), &first), 0) << first;
}

TEST_F(ChoiceForms, OpenChoiceListGrabbedUnderX11ShowsTheSamePixels) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("grab.png");
    const int status = Run({"--form", "9301", "--input", FormFixture("9301.input"), "--grab", out}, true);
    if (status == 1 && err_.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << err_;
    ASSERT_EQ(status, 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, FormFixture("9301.png"), &first), 0) << first;
}

TEST_F(ChoiceForms, EveryKindOfChoiceShowsInTheExport) {
    const std::string text = Export(
        "click #1001\nwait 600\nclick #1001\nclick #1012\nclick #1020\nkey Space\nkey Down\nkey Return\n"
        "click #1030\ntype 42\nkey Tab\n");
    for (const char* shown : {"[-] Check", "[x] Two", "[ ] One", "Medium", "42"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    EXPECT_EQ(text.find("[x] One"), std::string::npos) << text;
}

TEST_F(ChoiceForms, UntouchedFormExportsItsStartingChoices) {
    const std::string text = Export("");
    for (const char* shown : {"[ ] Check", "[x] One", "[ ] Two", "Low", "5"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
}

}  // namespace
