// Editable string fields in a form window, driven through the form viewer: typing into a field
// stores its text when the focus moves on, and a password field's text never reaches the export;
// the path picker's button opens no editor; the form with its tool bar and status bar matches its
// golden picture headless and read back from the display.
// QN_UPDATE_GOLDENS=1 rewrites 9101-bars.png (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(QN_FIXTURES_DIR) + "/forms/" + name; }

class TextFieldForms : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& args, bool display = false) {
        return qntest::RunFormViewer(QN_FORMVIEW_PATH, QN_FORMS_REZ, args, tmp_, display, &err_);
    }
    qntest::TempDir tmp_;
    std::string err_;
};

TEST_F(TextFieldForms, TypedTextIsStoredAndThePasswordIsNotExported) {
    qntest::WriteFileBytes(tmp_.file("type.input"),
                           "click #1001\ntype hello\nkey Tab\nclick #1002\ntype secret\nkey Tab\n");
    ASSERT_EQ(Run({"--form", "9101", "--input", tmp_.file("type.input"), "--text", tmp_.file("t.txt")}), 0) << err_;
    const std::string text = qntest::ReadFileBytes(tmp_.file("t.txt"));
    EXPECT_NE(text.find("hello"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    // The password field exports one asterisk a byte.
    EXPECT_NE(text.find("hello\r\n******\r\n"), std::string::npos) << text;
}

TEST_F(TextFieldForms, UntouchedFormExportsItsTexts) {
    ASSERT_EQ(Run({"--form", "9101", "--text", tmp_.file("t.txt")}), 0) << err_;
    const std::string text = qntest::ReadFileBytes(tmp_.file("t.txt"));
    EXPECT_NE(text.find("A wrapping field"), std::string::npos) << text;
    EXPECT_EQ(text.find("hello"), std::string::npos) << text;
}

TEST_F(TextFieldForms, PathPickerButtonOpensNoEditorTheTextDoes) {
    // Without a file dialog the button's click counts as cancelled: no editor, the text stays.
    qntest::WriteFileBytes(tmp_.file("button.input"), "click 256 228\nkey Tab\n");
    ASSERT_EQ(Run({"--form", "9101", "--input", tmp_.file("button.input"), "--png", tmp_.file("b.png"), "--text",
                   tmp_.file("b.txt")}),
              0)
        << err_;
    std::string text = qntest::ReadFileBytes(tmp_.file("b.txt"));
    EXPECT_NE(text.find("/tmp\r\n"), std::string::npos) << text;
    // A click on the text opens the editor with the text selected: typing replaces it.
    qntest::WriteFileBytes(tmp_.file("text.input"), "click #1006\ntype zq\nkey Tab\n");
    ASSERT_EQ(Run({"--form", "9101", "--input", tmp_.file("text.input"), "--text", tmp_.file("t.txt")}), 0) << err_;
    text = qntest::ReadFileBytes(tmp_.file("t.txt"));
    EXPECT_NE(text.find("zq\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("/tmp"), std::string::npos) << text;
}

TEST_F(TextFieldForms, FormWithItsBarsMatchesItsGoldenHeadless) {
    const std::string out = tmp_.file("bars.png");
    ASSERT_EQ(Run({"--form", "9101", "--bar", "0:11106", "--bar", "3:758", "--png", out}), 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, Fixture("9101-bars.png"), &first), 0) << first;
    // Without the bars the picture differs.
    ASSERT_EQ(Run({"--form", "9101", "--png", out}), 0) << err_;
    EXPECT_GT(qntest::PngDifferences(out, Fixture("9101-bars.png"), &first), 0);
}

TEST_F(TextFieldForms, FormWithItsBarsGrabbedFromTheDisplayMatchesItsGolden) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("grab.png");
    const int status = Run({"--form", "9101", "--bar", "0:11106", "--bar", "3:758", "--grab", out}, true);
    if (status == 1 && err_.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << err_;
    ASSERT_EQ(status, 0) << err_;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Fixture("9101-bars.png"), &first), 0) << first;
}

TEST_F(TextFieldForms, BadBarArgumentsAreRefused) {
    for (const char* bad : {"4:11106", "0:0", "x:1", "0", "0:-5", "1:99999"})
        EXPECT_EQ(Run({"--form", "9101", "--bar", bad, "--png", tmp_.file("x.png")}), 2) << bad;
    // A template that is not there opens no bar and the form still shows.
    EXPECT_EQ(Run({"--form", "9101", "--bar", "0:655", "--png", tmp_.file("x.png")}), 0) << err_;
}

}  // namespace
