// The form viewer's --split: template 9271 (a tab group, a wrapping array, a duplication list of
// items from 9272 and two collapsible groups) beside an empty pane, after a script that selects
// the third tab, collapses a group by its icon and drags the split bar, matches its golden
// picture headless and read back from the display.
// QN_UPDATE_GOLDENS=1 rewrites 9271.png (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string FormFixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/forms/" + name; }

class FormViewerSplit : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& args, bool display = false) {
        return qntest::RunFormViewer(QN_FORMVIEW_PATH, QN_FORMS_REZ, args, tmp_, display, &err_);
    }
    qntest::TempDir tmp_;
    std::string err_;
};

}  // namespace

TEST_F(FormViewerSplit, ArrangingFormAfterItsScriptMatchesItsGoldenPicture) {
    const std::string out = tmp_.file("9271.png");
    ASSERT_EQ(Run({"--form", "9271", "--split", "v", "--input", FormFixture("9271.input"), "--png", out}), 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, FormFixture("9271.png"), &first), 0) << first;
    // without the script the picture differs (tab, group and bar as built)
    const std::string plain = tmp_.file("plain.png");
    ASSERT_EQ(Run({"--form", "9271", "--split", "v", "--png", plain}), 0) << err_;
    EXPECT_GT(qntest::PngDifferences(plain, FormFixture("9271.png"), &first), 0);
}

TEST_F(FormViewerSplit, GrabUnderXShowsTheSamePixels) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("grab.png");
    const int status = Run({"--form", "9271", "--split", "v", "--input", FormFixture("9271.input"), "--grab", out}, true);
    if (status == 1 && err_.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << err_;
    ASSERT_EQ(status, 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, FormFixture("9271.png"), &first), 0) << first;
}

TEST_F(FormViewerSplit, SplitTakesOnlyHorV) {
    EXPECT_EQ(Run({"--form", "9271", "--split", "x", "--png", tmp_.file("x.png")}), 2);
    EXPECT_NE(err_.find("usage"), std::string::npos);
    EXPECT_EQ(Run({"--form", "9271", "--split", "h", "--png", tmp_.file("h.png")}), 0) << err_;
}
