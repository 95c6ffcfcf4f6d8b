// Editable string fields in a form window, driven through the form viewer: typing into a field
// stores its text when the focus moves on, and a password field's text never reaches the export.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

class TextFieldForms : public ::testing::Test {
protected:
    int Run(const std::vector<std::string>& args) {
        std::string command = "env QN_HEADLESS=1 ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" + tmp_.file("config") +
                              "' XDG_STATE_HOME='" + tmp_.file("state") + "' XDG_DOCUMENTS_DIR='" + tmp_.path() + "'";
        command += " '" + std::string(QN_FORMVIEW_PATH) + "' --rez '" + std::string(QN_FORMS_REZ) + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + tmp_.file("out") + "' 2>'" + tmp_.file("err") + "'";
        const int status = std::system(command.c_str());
        err_ = qntest::ReadFileBytes(tmp_.file("err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
}

TEST_F(TextFieldForms, UntouchedFormExportsItsTexts) {
    ASSERT_EQ(Run({"--form", "9101", "--text", tmp_.file("t.txt")}), 0) << err_;
    const std::string text = qntest::ReadFileBytes(tmp_.file("t.txt"));
    EXPECT_NE(text.find("A wrapping field"), std::string::npos) << text;
    EXPECT_EQ(text.find("hello"), std::string::npos) << text;
}

}  // namespace
