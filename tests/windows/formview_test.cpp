// The form viewer qn-formview: the test form's golden picture headless and read back from the
// display, its text export, a script that leaves the picture as it was, Escape closing the
// window, the template list and the exit statuses.
// QN_UPDATE_GOLDENS=1 rewrites 9001.png (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string FormFixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/forms/" + name; }

class FormViewer : public ::testing::Test {
protected:
    // The viewer's exit status; its standard error is kept in err_. The settings and state
    // folders are the test's own, so that no user setting reaches the pictures.
    int Run(const std::vector<std::string>& args, bool display = false) {
        return qntest::RunFormViewer(QN_FORMVIEW_PATH, QN_FORMS_REZ, args, tmp_, display, &err_, &out_);
    }
    qntest::TempDir tmp_;
    std::string err_, out_;
};

}  // namespace

TEST_F(FormViewer, FormTestMatchesItsGoldenPicture) {
    const std::string out = tmp_.file("9001.png");
    ASSERT_EQ(Run({"--form", "9001", "--png", out}), 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, FormFixture("9001.png"), &first), 0) << first;
}

TEST_F(FormViewer, TabThenShiftTabGivesTheFirstPictureAgain) {
    const std::string out = tmp_.file("script.png");
    ASSERT_EQ(Run({"--form", "9001", "--input", FormFixture("9001.input"), "--png", out}), 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, FormFixture("9001.png"), &first), 0) << first;
    // one Tab alone moves the focus frame: the picture differs
    qntest::WriteFileBytes(tmp_.file("tab.input"), "key Tab\n");
    ASSERT_EQ(Run({"--form", "9001", "--input", tmp_.file("tab.input"), "--png", out}), 0) << err_;
    EXPECT_GT(qntest::PngDifferences(out, FormFixture("9001.png"), &first), 0);
}

TEST_F(FormViewer, GrabUnderXShowsTheSamePixels) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("grab.png");
    const int status = Run({"--form", "9001", "--x11-grab", out}, true);
    if (status == 1 && err_.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << err_;
    ASSERT_EQ(status, 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, FormFixture("9001.png"), &first), 0) << first;
}

TEST_F(FormViewer, TextExportHoldsTheFieldsAndIsEmptyOnceTheWindowClosed) {
    const std::string text = tmp_.file("9001.txt");
    ASSERT_EQ(Run({"--form", "9001", "--text", text}), 0) << err_;
    EXPECT_EQ(qntest::ReadFileBytes(text), "Alpha\r\nBeta\r\nGamma\r\n");
    qntest::WriteFileBytes(tmp_.file("escape.input"), "key Escape\nwait 100\n");
    ASSERT_EQ(Run({"--form", "9001", "--input", tmp_.file("escape.input"), "--text", text}), 0) << err_;
    EXPECT_TRUE(qntest::FileExists(text));
    EXPECT_EQ(qntest::ReadFileBytes(text), "");
}

TEST_F(FormViewer, ListNamesEachTemplateWithItsTitle) {
    ASSERT_EQ(Run({"--list"}), 0) << err_;
    EXPECT_NE(out_.find("9001 Form test\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("153 Color Chooser\n"), std::string::npos) << out_;
}

TEST_F(FormViewer, ExitStatusesNameWhatWentWrong) {
    EXPECT_EQ(Run({"--form", "1", "--png", tmp_.file("none.png")}), 1);
    EXPECT_NE(err_.find("form 1"), std::string::npos) << err_;
    EXPECT_FALSE(qntest::FileExists(tmp_.file("none.png")));
    EXPECT_EQ(Run({"--form"}), 2);
    EXPECT_EQ(Run({"--form", "9001", "--list"}), 2);
    EXPECT_EQ(Run({"--form", "9001", "--png", "a.png", "--grab", "b.png"}), 2);
    qntest::WriteFileBytes(tmp_.file("bad.input"), "key Tab\n# a comment\nclick 10\n");
    EXPECT_EQ(Run({"--form", "9001", "--input", tmp_.file("bad.input"), "--png", tmp_.file("x.png")}), 2);
    EXPECT_NE(err_.find(":3:"), std::string::npos) << err_;
    qntest::WriteFileBytes(tmp_.file("box.input"), "click #4242\n");
    EXPECT_EQ(Run({"--form", "9001", "--input", tmp_.file("box.input"), "--png", tmp_.file("x.png")}), 2);
    EXPECT_NE(err_.find(":1:"), std::string::npos) << err_;
}

TEST_F(FormViewer, ScriptClicksTypeWaitAndCommandsRun) {
    qntest::WriteFileBytes(tmp_.file("all.input"),
                           "click #1003\ndclick #1004\nrclick 5 5\nmove 300 300\ndrag #1001 #1003\n"
                           "key ctrl+F5\ntype ab c\nwait 60\ncommand 15\ncommand 279 15\n");
    EXPECT_EQ(Run({"--form", "9001", "--input", tmp_.file("all.input"), "--text", tmp_.file("t.txt")}), 0) << err_;
    EXPECT_EQ(qntest::ReadFileBytes(tmp_.file("t.txt")), "Alpha\r\nBeta\r\nGamma\r\n");
}
