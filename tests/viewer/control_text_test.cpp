// Box texts by id: length-prefixed and string texts, long texts, and the missing window, box or
// text.
#include <string>

#include "controller_fixture.h"
#include "viewer/control_text.h"
#include "windows/form.h"

namespace {

using controllertest::ControllerTest;
using controllertest::TestKindWindow;

// Writes box texts through both forms of SetControlPString and reads them back from the form to
// see what was stored. Each test starts with a freshly opened window of the test kind, whose form
// supplies the boxes, and the window is disposed before the base fixture takes down the
// application.
class ControlText : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        window_ = new TestKindWindow();
        ASSERT_EQ(window_->OpenView("Mon"), 0);
    }
    void TearDown() override {
        window_->Dispose();
        ControllerTest::TearDown();
    }
    // The first byte holds the length, so the text starts at text + 1 and may itself contain zero
    // bytes.
    std::string Text(int16_t id) {
        unsigned char text[256] = {0};
        window_->GetForm()->GetBoxPString(id, text);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }
    TestKindWindow* window_ = nullptr;
};

TEST_F(ControlText, SetsTheTextOfTheBoxById) {
    Str255 path{};
    CToPStr(path, "/logs/stats/20240306.log");
    EXPECT_EQ(SetControlPString(window_, 1009, path), 1);
    EXPECT_EQ(Text(1009), "/logs/stats/20240306.log");
    EXPECT_EQ(SetControlPString(window_, 1009, std::string_view("second")), 1);
    EXPECT_EQ(Text(1009), "second");
    // An empty text empties the box.
    EXPECT_EQ(SetControlPString(window_, 1009, std::string_view()), 1);
    EXPECT_EQ(Text(1009), "");
}

// One length byte counts to 255 at most, so 300 characters keep their first 255 and the call still
// answers 1.
TEST_F(ControlText, CutsAStringAtTheLengthAPrefixedTextHolds) {
    const std::string longText(300, 'x');
    EXPECT_EQ(SetControlPString(window_, 1004, longText), 1);
    EXPECT_EQ(Text(1004), std::string(255, 'x'));
}

// "kept" goes in first, so the last check shows that the refused calls left the box alone.
TEST_F(ControlText, AnswersZeroWithoutWindowBoxOrText) {
    Str255 text{};
    CToPStr(text, "kept");
    ASSERT_EQ(SetControlPString(window_, 1009, text), 1);
    EXPECT_EQ(SetControlPString(nullptr, 1009, text), 0);
    EXPECT_EQ(SetControlPString(window_, 7777, text), 0);
    // The cast selects the length-prefixed overload.
    EXPECT_EQ(SetControlPString(window_, 1009, static_cast<ConstStringPtr>(nullptr)), 0);
    EXPECT_EQ(Text(1009), "kept");
}

}  // namespace
