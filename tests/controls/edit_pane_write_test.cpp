// An edit pane's text export: the whole text in the framework's form through a text writer, and
// nothing at all for an empty control.
#include <gtest/gtest.h>

#include <string>

#include "graphics/controls/edit_pane.h"
#include "graphics/controls/text_writer.h"
#include "windows_fixture.h"
#include "support/string_writer.h"

namespace qnwtest {
namespace {

using qntest::StringWriter;

// Checks that a pane hands its whole text to a writer in one call, and makes no call when it holds
// nothing. SetUp opens the window that Make puts each pane in. TearDown disposes of the panes
// before it closes that window, and the base fixture is set up first and torn down last.
class EditPaneExport : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        RECT r{0, 0, 400, 300};
        frame_ = new RecordingWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
    }
    void TearDown() override {
        frame_->DisposeChildren();
        frame_->Close();
        WindowsTest::TearDown();
    }
    CEditPane* Make() {
        auto* p = new CEditPane();
        p->SetLineMode(CEditPane::kWrapped);
        RECT r{10, 10, 210, 80};
        EXPECT_EQ(p->CreateControl(1, 0, &r, frame_, frame_), 0);
        return p;
    }
    RecordingWin* frame_ = nullptr;
};

TEST_F(EditPaneExport, WritesTheWholeTextWithCrLineEnds) {
    CEditPane* p = Make();
    // The length counts bytes, not characters: four up to and including the carriage return, two
    // for "tw" and two for the last letter.
    p->SetText("one\rtw\xC3\xB6", 8);
    StringWriter writer;
    EXPECT_EQ(p->WriteText(&writer), 0);
    EXPECT_EQ(writer.text, "one\rtw\xC3\xB6");
    EXPECT_EQ(writer.writes, 1);
}

TEST_F(EditPaneExport, EmptyControlWritesNothing) {
    CEditPane* p = Make();
    StringWriter writer;
    EXPECT_EQ(p->WriteText(&writer), 0);
    EXPECT_EQ(writer.writes, 0);
    // An empty pane never needs the writer, so null is accepted here.
    EXPECT_EQ(p->WriteText(nullptr), 0);
}

}  // namespace
}  // namespace qnwtest
