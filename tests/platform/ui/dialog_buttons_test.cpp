// OK and Cancel of every dialog kind answer a pointer click (a press and a release on the button,
// through the input path a user's click takes), and a scripted answer presses OK the same way.
#include <sys/stat.h>

#include <string>

#include "platform/ui/colordlg.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/printdlg.h"
#include "support/test_support.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Clicks OK and Cancel through injected pointer input and reads the answer each dialog leaves. The
// first test creates a dialog without running it as modal, clicks one button, pumps the queue and
// looks at the result field of that dialog's run state. The second queues a scripted answer and
// then makes the call that returns only when the dialog has ended. The fixture supplies a folder
// holding a.log and a top window as owner. Queued answers outlive a test, so they are cleared both
// before and after each one.
class DialogButtonsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        qnui::ClearFileDialogAnswers();
        folder_ = tmp_.path();
        qntest::WriteFileBytes(folder_ + "/a.log", "x");
        top_ = MakeTop(50, 50, 600, 500);
        qnui::PumpMessages();
    }
    void TearDown() override {
        qnui::ClearFileDialogAnswers();
        UiTest::TearDown();
    }
    qntest::TempDir tmp_;
    std::string folder_;
    HWND top_ = nullptr;
};

enum class Kind { Open, Save, Folder, Print, PrintSetup, Colour };

// The button value serves twice: it is the control id to look up in the dialog and the result
// expected after the click.
struct Case {
    Kind kind;
    const char* name;
    int button;
};

TEST_F(DialogButtonsTest, APointerClickOnOkOrCancelEndsEveryDialogKindWithThatAnswer) {
    const Case cases[] = {{Kind::Open, "open", IDOK},          {Kind::Open, "open", IDCANCEL},
                          {Kind::Save, "save", IDOK},          {Kind::Save, "save", IDCANCEL},
                          {Kind::Folder, "folder", IDOK},      {Kind::Folder, "folder", IDCANCEL},
                          {Kind::Print, "print", IDOK},        {Kind::Print, "print", IDCANCEL},
                          {Kind::PrintSetup, "setup", IDOK},   {Kind::PrintSetup, "setup", IDCANCEL},
                          {Kind::Colour, "colour", IDOK},      {Kind::Colour, "colour", IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.button == IDOK ? " OK" : " Cancel"));
        // All the run states are built anew in each round, though one is used, so no result can
        // carry over from the case before.
        std::u16string file(1024, u'\0');
        const std::u16string start = qnui::DialogPathToWide(folder_);
        OPENFILENAMEW rec;
        rec.hwndOwner = top_;
        rec.lpstrFile = file.data();
        rec.nMaxFile = static_cast<DWORD>(file.size());
        rec.lpstrInitialDir = start.c_str();
        qnui::FileDialogRun fileRun{&rec, c.kind == Kind::Save};
        BROWSEINFOW info;
        info.hwndOwner = top_;
        qnui::FolderDialogRun folderRun;
        folderRun.info = &info;
        qnui::PrintDialogState print;
        print.destinations = {"PDF file"};
        print.setupOnly = c.kind == Kind::PrintSetup;
        qnui::ColourDialogState colour;
        HWND dialog = nullptr;
        // Points into the run state instead of copying from it, because the result is set only
        // once the click has been handled.
        const int* result = nullptr;
        switch (c.kind) {
            case Kind::Open:
            case Kind::Save:
                dialog = qnui::CreateFileDialog(top_, &fileRun);
                result = &fileRun.result;
                break;
            case Kind::Folder:
                dialog = qnui::CreateFolderDialog(top_, &folderRun);
                result = &folderRun.result;
                break;
            case Kind::Print:
            case Kind::PrintSetup:
                dialog = qnui::CreatePrintDialog(top_, &print);
                result = &print.result;
                break;
            case Kind::Colour:
                dialog = qnui::CreateColourDialog(top_, &colour);
                result = &colour.result;
                break;
        }
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        SetActiveWindow(dialog);
        // The file dialogs get a name before either button is tried. Open names the a.log that
        // SetUp wrote; Save names new.txt, which is not in the folder.
        if (c.kind == Kind::Open || c.kind == Kind::Save)
            SetWindowTextW(GetDlgItem(dialog, qnui::kFileDialogName), c.kind == Kind::Open ? u"a.log" : u"new.txt");
        qnui::PumpMessages();
        HWND button = GetDlgItem(dialog, c.button);
        ASSERT_NE(button, nullptr);
        // Injecting only queues the input. The pump after it delivers the press and release, so
        // the result must not be read before that.
        qnui::InjectClickOn(button);
        qnui::PumpMessages();
        EXPECT_EQ(*result, c.button);
        // The dialog goes while the run state it was given is still in scope, and the pump clears
        // what is left in the queue before the next case.
        DestroyWindow(dialog);
        qnui::PumpMessages();
    }
}

TEST_F(DialogButtonsTest, AScriptedAnswerPressesOkWithThePointer) {
    // The answer's path is typed and OK clicked: were the click lost, the headless dialog would
    // run out of input and cancel.
    std::u16string file(1024, u'\0');
    const std::u16string start = qnui::DialogPathToWide(folder_);
    OPENFILENAMEW rec;
    rec.hwndOwner = top_;
    rec.lpstrFile = file.data();
    rec.nMaxFile = static_cast<DWORD>(file.size());
    rec.lpstrInitialDir = start.c_str();
    // Must be queued before the call below, which does not return until the dialog is over.
    qnui::AnswerNextFileDialog("a.log");
    ASSERT_TRUE(GetOpenFileNameW(&rec));
    // The buffer is 1024 units long, so c_str() is used to cut it at the first null; comparing the
    // whole buffer would include the padding.
    EXPECT_EQ(qnui::DialogPathFromWide(std::u16string(file.c_str())), folder_ + "/a.log");

    qnui::PrintDialogState print;
    print.destinations = {"PDF file"};
    print.pageCount = 3;
    // The two numbers are the page range: from 2 to 3 of the 3 pages, which also turns off the
    // choice of all pages.
    qnui::AnswerNextPrintDialog("pdf 2 3");
    ASSERT_TRUE(qnui::RunPrintDialog(top_, &print));
    EXPECT_FALSE(print.all);
    EXPECT_EQ(print.from, 2);
    EXPECT_EQ(print.to, 3);
    // The owner has to take input again once the modal dialog has returned.
    EXPECT_TRUE(IsWindowEnabled(top_));
}

}  // namespace
