// ChooseFile and ChooseFileFromList over the window system's dialogs: what the dialog starts
// from, what the file names afterwards, the modal window and the enabling of the other windows
// while it is up and after, the string list's filter, title, name and extension, and refusals.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/automation_support.h"
#include "files/zwfile.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"
#include "windows/file_dialogs.h"
#include "windows/message_box.h"
#include "windows/windows_setup.h"
#include "windows_fixture.h"

namespace {

using Names = std::vector<std::string>;

// What the modal loop saw while a dialog was up.
struct Seen {
    // Counts calls of the idle hook, with or without a dialog up; 0 means that no modal loop ran.
    int calls = 0;
    HWND dialog = nullptr;
    std::string title, name;
    Names files, filesAfterType;
    bool othersDisabled = false;
    bool typeStepped = false;
    HWND other = nullptr;
};
// The idle hooks are plain functions, so they report through this global, which SetUp resets.
Seen gSeen;

// The current modal window need not be a file dialog; one test makes an edit window modal. Having
// the file name control is what marks a file dialog, and otherwise the answer is null.
HWND DialogUp() {
    HWND modal = CurrentModalDialog();
    return modal && GetDlgItem(modal, qnui::kFileDialogName) ? modal : nullptr;
}

// Works over several turns of the modal loop. The first turn with a dialog notes its title, name
// and list and presses Down in the type box, then returns so that the loop can handle the key. A
// later turn reads the new list, which is kept once it is not empty.
void WatchDialog() {
    ++gSeen.calls;
    HWND dialog = DialogUp();
    if (!dialog) return;
    if (!gSeen.dialog) {
        gSeen.dialog = dialog;
        gSeen.title = GetWindowTextUtf8(dialog);
        gSeen.name = GetWindowTextUtf8(GetDlgItem(dialog, qnui::kFileDialogName));
        gSeen.files = qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList);
        gSeen.othersDisabled = gSeen.other && !IsWindowEnabled(gSeen.other) && IsWindowEnabled(dialog);
        // the user picks the next file type
        SetFocus(GetDlgItem(dialog, qnui::kFileDialogType));
        qnui::InjectKeyPress(VK_DOWN, 0);
        gSeen.typeStepped = true;
        return;
    }
    if (gSeen.typeStepped && gSeen.filesAfterType.empty())
        gSeen.filesAfterType = qnui::FileDialogListNames(dialog, qnui::kFileDialogFileList);
}

void CountIdle() { ++gSeen.calls; }

// The program loses the user's input while the dialog is up, another of its windows comes over
// the dialog, and the program is activated again.
struct Activation {
    HWND dialog = nullptr;
    // covered proves that the setup worked; the other two tell where the dialog stood before and
    // after the activation.
    bool covered = false, frontWhileInactive = false, frontAfter = false;
};
Activation gActivation;

// Whether `a` stands above `b` among the desktop's windows.
bool Above(HWND a, HWND b) {
    // Walks from the topmost window downwards, so whichever handle comes first is the higher one.
    // The answer is false if neither is found.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == a) return true;
        if (h == b) return false;
    }
    return false;
}

void CoverThenActivate() {
    HWND dialog = DialogUp();
    if (!dialog || gActivation.dialog) return;
    // Set before pumping, so that later calls, or one made from inside the pumping, return at the
    // check above.
    gActivation.dialog = dialog;
    SetApplicationActive(false);
    qnui::PumpMessages();
    // the program's other window comes over the dialog while the program is inactive
    HWND other = gSeen.other;
    // Sending the dialog to the bottom puts the other window over it without activating, moving or
    // resizing anything.
    SetWindowPos(dialog, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    gActivation.covered = Above(other, dialog);
    qnui::PumpMessages();
    gActivation.frontWhileInactive = Above(dialog, other);
    SetApplicationActive(true);
    qnui::PumpMessages();
    gActivation.frontAfter = Above(dialog, other);
}

// Gives each test a temporary folder, a second visible top-level window to watch, and a ZWFile.
// Dialog answers left from elsewhere are cleared first, since the next dialog would take them.
class ChooseFileTest : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallWindowLayerHooks();
        gSeen = Seen{};
        qnui::ClearFileDialogAnswers();
        qnui::ClearRecordedMessageBoxes();
        folder_ = tmp_.path();
        // Written out of order and in mixed case, so the listing has to sort and filter; the
        // folder sub must not turn up among the files.
        for (const char* n : {"b.log", "a.log", "B.txt"}) qntest::WriteFileBytes(folder_ + "/" + n, "x");
        mkdir((folder_ + "/sub").c_str(), 0755);
        other_ = CreateWindowUtf8(0, "EDIT", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        gSeen.other = other_;
        file_ = ZWFile::New();
        qnui::PumpMessages();
    }
    void TearDown() override {
        // The hook and the modal window are global, and a failed assertion can leave a test early,
        // so both are reset here.
        SetModalLoopIdleHook(nullptr);
        qnui::ClearFileDialogAnswers();
        if (file_) file_->Dispose();
        SetCurrentModalDialog(nullptr);
        WindowsTest::TearDown();
    }
    qntest::TempDir tmp_;
    std::string folder_;
    HWND other_ = nullptr;
    ZWFile* file_ = nullptr;
};

TEST_F(ChooseFileTest, OpenDialogNamesTheChosenFile) {
    ASSERT_EQ(file_->SetPathC((folder_ + "/a.log").c_str()), 0);
    // The answer is queued first because ChooseFile does not return until the dialog is done. It
    // is a bare name, completed with the folder of a.log.
    qnui::AnswerNextFileDialog("b.log");
    EXPECT_EQ(file_->ChooseFile(0, 0, 9, nullptr), 0);
    EXPECT_EQ(file_->FullPath(), folder_ + "/b.log");
    EXPECT_EQ(file_->NameText(), "b.log");
    EXPECT_EQ(CurrentModalDialog(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(other_));
}

TEST_F(ChooseFileTest, CancelAnswers4109AndKeepsTheLocation) {
    ASSERT_EQ(file_->SetPathC((folder_ + "/a.log").c_str()), 0);
    // The key waits in the input queue until the dialog's loop takes it.
    qnui::InjectKeyPress(VK_ESCAPE, 0);
    EXPECT_EQ(file_->ChooseFile(0, 1, 5, nullptr), 4109);
    EXPECT_EQ(file_->FullPath(), folder_ + "/a.log");
    EXPECT_TRUE(IsWindowEnabled(other_));
}

TEST_F(ChooseFileTest, AnOpenFileAnswers4115WithoutADialog) {
    ASSERT_EQ(file_->SetPathC((folder_ + "/a.log").c_str()), 0);
    ASSERT_EQ(file_->Open(fsRead, 0), 0);
    qnui::AnswerNextFileDialog("b.log");
    SetModalLoopIdleHook(&CountIdle);
    // The refusal comes before a dialog exists: the answer stays pending and the idle hook is not
    // called. It holds for both ways of choosing.
    EXPECT_EQ(file_->ChooseFile(0, 0, 9, nullptr), 4115);
    EXPECT_EQ(file_->ChooseFileFromList(0, 0, 3000), 4115);
    EXPECT_EQ(qnui::PendingFileDialogAnswers(), 1u);  // no dialog took it
    EXPECT_EQ(gSeen.calls, 0);
    file_->Close();
}

TEST_F(ChooseFileTest, HeadlessWithNobodyToAnswerAnswers4109WithoutALoop) {
    ASSERT_EQ(file_->SetPathC(folder_.c_str()), 0);
    SetModalLoopIdleHook(&CountIdle);
    // Neither an answer nor a key is queued, so a dialog would wait for ever; the call returns the
    // cancel code at once instead.
    EXPECT_EQ(file_->ChooseFile(0, 0, 9, nullptr), 4109);
    EXPECT_EQ(gSeen.calls, 0);
    EXPECT_EQ(file_->FullPath(), folder_);
}

TEST_F(ChooseFileTest, APathTooLongIsRefusedNotCut) {
    ASSERT_EQ(file_->SetPathC((folder_ + "/a.log").c_str()), 0);
    // 5,000 bytes in fewer characters (each "\u20ac" is three bytes), so that typing it stays quick
    std::string component;
    // 80 times three bytes make 240, so a component stays below the usual limit of 255 for one
    // name, and it is the whole path that is too long. From a folder of 15 bytes, with 241 added
    // in a round, 21 rounds reach 5076.
    for (int i = 0; i < 80; ++i) component += "\xE2\x82\xAC";
    std::string longPath = folder_;
    while (longPath.size() < 5000) longPath += "/" + component;
    qnui::AnswerNextFileDialog(longPath + "/e.log");
    EXPECT_EQ(file_->ChooseFile(0, 1, 5, nullptr), 4109);
    EXPECT_EQ(file_->FullPath(), folder_ + "/a.log");
    bool logged = false;
    for (const std::string& line : LogLines()) logged |= line.find("File dialog: the chosen path is longer") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ChooseFileTest, SaveFromAStringListUsesItsFilterNameTitleAndExtension) {
    // The filter's last character is its separator: "Log Files" goes with *.log and "All Files"
    // with *. Entries 1, 3, 4 and 5 of the list hold the filter, name, title and extension.
    qnwtest::FakeStrings()[{3000, 1}] = "Log Files!*.log!All Files!*!!";
    qnwtest::FakeStrings()[{3000, 2}] = "";
    qnwtest::FakeStrings()[{3000, 3}] = "report";
    qnwtest::FakeStrings()[{3000, 4}] = "Save Report";
    qnwtest::FakeStrings()[{3000, 5}] = "txt";
    ASSERT_EQ(file_->SetPathC(folder_.c_str()), 0);
    SetModalLoopIdleHook(&WatchDialog);
    qnui::AnswerNextFileDialog("x");
    EXPECT_EQ(file_->ChooseFileFromList(1, 0, 3000), 0);
    // The typed x has no extension, so the list's txt is added, although the first type is *.log.
    EXPECT_EQ(file_->FullPath(), folder_ + "/x.txt");
    EXPECT_EQ(gSeen.title, "Save Report");
    EXPECT_EQ(gSeen.name, "report");
    EXPECT_EQ(gSeen.files, Names({"a.log", "b.log"}));
    // A capital B sorts before a small a here, so B.txt comes first.
    EXPECT_EQ(gSeen.filesAfterType, Names({"B.txt", "a.log", "b.log"}));
    EXPECT_TRUE(gSeen.othersDisabled);
    EXPECT_TRUE(IsWindowEnabled(other_));
    EXPECT_EQ(CurrentModalDialog(), nullptr);
}

TEST_F(ChooseFileTest, ReplacingAsksAndNoKeepsTheDialog) {
    qnwtest::FakeStrings()[{3000, 1}] = "Text!*.txt!!";
    qnwtest::FakeStrings()[{3000, 5}] = "txt";
    qntest::WriteFileBytes(folder_ + "/x.txt", "old");
    ASSERT_EQ(file_->SetPathC(folder_.c_str()), 0);
    int asked = 0;
    // No first, Yes after: the first x is turned down and the dialog stays up for the second,
    // which is why two answers are queued.
    qntest::AnswerBoxes([&](const qnui::BoxRequest&, unsigned*) { return ++asked == 1 ? IDNO : IDYES; });
    qnui::AnswerNextFileDialog("x");
    qnui::AnswerNextFileDialog("x");
    EXPECT_EQ(file_->ChooseFileFromList(1, 0, 3000), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(qnui::PendingFileDialogAnswers(), 0u);
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "x.txt already exists.\nDo you want to replace it?");
    EXPECT_EQ(file_->FullPath(), folder_ + "/x.txt");
    // an open dialog from the same list insists on an existing file
    qnui::ClearRecordedMessageBoxes();
    qnui::AnswerNextFileDialog("y");
    // y does not exist, so one box appears; with no answer left the dialog ends as cancelled.
    EXPECT_EQ(file_->ChooseFileFromList(0, 0, 3000), 4109);
    EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
}

// A save through ChooseFile (Print to PDF, Save as Text) refuses a read-only file before it asks
// whether to replace it, as the save dialog of a list does; an open dialog takes it, to read.
TEST_F(ChooseFileTest, ASaveRefusesAReadOnlyFileBeforeAskingToReplaceIt) {
    const std::string locked = folder_ + "/locked.pdf";
    qntest::WriteFileBytes(locked, "old");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(file_->SetPathC(folder_.c_str()), 0);
    // Yes to whatever is asked: a question about replacing locked.pdf would be accepted, and the
    // path and the box count would show it.
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDYES; });
    qnui::AnswerNextFileDialog("locked.pdf");
    qnui::AnswerNextFileDialog("free.pdf");
    // The second argument chooses saving here, while in ChooseFileFromList the first one does.
    EXPECT_EQ(file_->ChooseFile(0, 1, 0, nullptr), 0);
    EXPECT_EQ(file_->FullPath(), folder_ + "/free.pdf");
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text,
              locked + "\nThis file is set to read-only.\nTry again with a different file name.");
    qnui::ClearRecordedMessageBoxes();
    qnui::AnswerNextFileDialog("locked.pdf");
    EXPECT_EQ(file_->ChooseFile(0, 0, 9, nullptr), 0);
    EXPECT_EQ(file_->FullPath(), locked);
    EXPECT_TRUE(qnui::RecordedMessageBoxes().empty());
    struct stat st {};
    ASSERT_EQ(stat(locked.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(ChooseFileTest, ThePreviousModalWindowIsPutBackWithTheOthersDisabled) {
    HWND previous = CreateWindowUtf8(0, "EDIT", "modal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 100, nullptr,
                                     nullptr, nullptr, nullptr);
    SetCurrentModalDialog(previous);
    // Sets the state under an earlier modal window: previous enabled, the rest disabled. The
    // dialog must return the windows to this and not enable them wholesale.
    EnableTopLevelWindows(previous, false);
    ASSERT_EQ(file_->SetPathC(folder_.c_str()), 0);
    qnui::AnswerNextFileDialog("a.log");
    EXPECT_EQ(file_->ChooseFile(0, 0, 9, nullptr), 0);
    EXPECT_EQ(CurrentModalDialog(), previous);
    EXPECT_TRUE(IsWindowEnabled(previous));
    EXPECT_FALSE(IsWindowEnabled(other_));
    // Cleared before DestroyWindow, so that the global does not keep a handle to a destroyed
    // window.
    SetCurrentModalDialog(nullptr);
    EnableTopLevelWindows(nullptr, true);
    DestroyWindow(previous);
}

TEST_F(ChooseFileTest, TheDialogComesToTheFrontWhenTheProgramIsActivated) {
    // SetUp does not reset this one.
    gActivation = Activation{};
    ASSERT_EQ(file_->SetPathC(folder_.c_str()), 0);
    SetModalLoopIdleHook(&CoverThenActivate);
    qnui::AnswerNextFileDialog("a.log");
    EXPECT_EQ(file_->ChooseFile(0, 0, 9, nullptr), 0);
    // Without this check, a hook that found no dialog would leave frontWhileInactive false and
    // that expectation would pass for nothing.
    ASSERT_NE(gActivation.dialog, nullptr);
    EXPECT_TRUE(gActivation.covered);
    EXPECT_FALSE(gActivation.frontWhileInactive);  // losing the input raises nothing
    EXPECT_TRUE(gActivation.frontAfter);
}

}  // namespace
