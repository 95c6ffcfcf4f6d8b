// Callers of the file dialogs in the fields layer, answered through the real dialogs: Save as
// text (command 6) of a form window writes the byte-order mark, the text and CR LF to the name
// typed in "Save as Text", and the path picker's "..." puts the chosen full path in the field.
#include <gtest/gtest.h>

#include <string>

#include "box_form_fixture.h"
#include "fields/path_picker.h"
#include "files/resources/module_res_file.h"
#include "graphics/controls/text_writer.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "runtime/resource_hooks.h"
#include "windows/wind.h"
#include "support/test_support.h"
#include "windows/message_box.h"

namespace {

std::string gTitle;

void NoteDialogTitle() {
    if (HWND dialog = CurrentModalDialog(); dialog && gTitle.empty()) gTitle = GetWindowTextUtf8(dialog);
}

class FileDialogCallers : public qnftest::BoxFormTest {
protected:
    void SetUp() override {
        BoxFormTest::SetUp();
        // the dialogs' titles come from the program's own strings
        savedResources_ = GetResourceHooks();
        InstallModuleResourceHooks();
        qnui::ClearFileDialogAnswers();
        gTitle.clear();
    }
    void TearDown() override {
        SetModalLoopIdleHook(nullptr);
        qnui::ClearFileDialogAnswers();
        SetTextWriterHooks(nullptr, nullptr);
        SetResourceHooks(savedResources_);
        BoxFormTest::TearDown();
    }
    ResourceHooks savedResources_;
    qntest::TempDir dir_;
};

TEST_F(FileDialogCallers, SaveAsTextWritesTheFormsTextToTheTypedName) {
    InstallTextWriterHooks();
    auto* wind = new CWind();
    RECT r{100, 100, 500, 400};
    ASSERT_EQ(wind->Create(0x0500, &r, nullptr, 2004, -1, nullptr, nullptr), 0);
    Str255 title;
    CToPStr(title, "Weekly: report");
    wind->SetTitle(title);
    auto* form = new qnftest::RecordingForm();
    ASSERT_EQ(form->Build(wind), 0);
    auto* text = new qnftest::TextBox("Report of the week");
    qnftest::AddBox(form->Root(), text, 10, RECT{10, 10, 200, 30});
    SetModalLoopIdleHook(&NoteDialogTitle);
    const std::string target = dir_.file("week.txt");
    qnui::AnswerNextFileDialog(target);
    EXPECT_EQ(wind->DoCommand(6), 1);
    EXPECT_EQ(qnui::PendingFileDialogAnswers(), 0u);
    EXPECT_EQ(gTitle, "Save as Text");
    const std::string bytes = qntest::ReadFileBytes(target);
    // the form's line, then the line end Save as text puts after each exported view
    EXPECT_EQ(bytes, "\xEF\xBB\xBF" "Report of the week\r\n\r\n");
    // cancelled: nothing is written and nothing is said
    qnui::ClearRecordedMessageBoxes();
    qnui::InjectKeyPress(VK_ESCAPE, 0);
    wind->DoCommand(6);
    EXPECT_TRUE(qnui::RecordedMessageBoxes().empty());
    wind->Dispose();
}

TEST_F(FileDialogCallers, PathPickerButtonPutsTheChosenFullPathInTheField) {
    qntest::WriteFileBytes(dir_.file("server.log"), "x");
    CPathPicker picker;
    picker.Init(0x8800, 1006, RECT{10, 10, 250, 27});
    picker.UpdateAbsoluteRects();
    picker.SetData("old", 3);
    const RECT& b = picker.ButtonRect();
    picker.Click(b.left + 3, (b.top + b.bottom) / 2);
    qnui::AnswerNextFileDialog(dir_.file("server.log"));
    EXPECT_EQ(picker.CreateEditor(), nullptr);
    char text[300] = {};
    EXPECT_EQ(std::string(text, static_cast<size_t>(picker.GetData(text, 299))), dir_.file("server.log"));
}

}  // namespace
