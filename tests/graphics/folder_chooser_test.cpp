// The folder chooser: its status line shows the selection (shortened past 48 characters), OK
// makes the file object name the chosen folder, Cancel changes nothing, and an object without a
// path starts in the folder chosen last in this run.
#include <sys/stat.h>

#include <string>

#include "files/zwfile.h"
#include "graphics/folder_chooser.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"
#include "windows_fixture.h"

namespace {

class FolderDialogTest : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        qnui::ClearFileDialogAnswers();
        SetLastChosenFolder(std::string());
        file_ = ZWFile::New();
    }
    void TearDown() override {
        qnui::ClearFileDialogAnswers();
        SetLastChosenFolder(std::string());
        if (file_) file_->Dispose();
        WindowsTest::TearDown();
    }
    // A folder under the test folder whose whole path has `length` bytes.
    std::string FolderOfLength(size_t length) {
        const std::string base = tmp_.path() + "/";
        EXPECT_LT(base.size() + 1, length);
        const std::string path = base + std::string(length - base.size(), 'f');
        mkdir(path.c_str(), 0755);
        return path;
    }
    qntest::TempDir tmp_;
    ZWFile* file_ = nullptr;
};

TEST_F(FolderDialogTest, TheStatusLineShowsTheSelectionShortenedPast48Characters) {
    struct Case {
        size_t length;
        bool shortened;
    };
    for (const Case c : {Case{48, false}, Case{49, true}}) {
        SCOPED_TRACE(c.length);
        const std::string path = FolderOfLength(c.length);
        const std::u16string start = qnui::DialogPathToWide(path);
        BROWSEINFOW info;
        info.lpszTitle = u"Pick";
        info.lpfn = &BrowseFolderCallback;
        info.lParam = reinterpret_cast<LPARAM>(start.c_str());
        qnui::FolderDialogRun run;
        run.info = &info;
        HWND dialog = qnui::CreateFolderDialog(nullptr, &run);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(qnui::FolderDialogSelection(dialog), path);
        const std::u16string status = qnui::FolderDialogStatus(dialog);
        if (c.shortened) EXPECT_EQ(status, start.substr(0, 45) + u"...");
        else EXPECT_EQ(status, start);
        DestroyWindow(dialog);
    }
    // characters, not bytes: 49 two-byte letters are shortened, 48 are not
    EXPECT_EQ(FolderStatusText(std::u16string(48, u'\u00e9')), std::u16string(48, u'\u00e9'));
    EXPECT_EQ(FolderStatusText(std::u16string(49, u'\u00e9')), std::u16string(45, u'\u00e9') + u"...");
}

TEST_F(FolderDialogTest, OkNamesTheChosenFolderAndCancelChangesNothing) {
    const std::string chosen = tmp_.path() + "/logs";
    mkdir(chosen.c_str(), 0755);
    ASSERT_EQ(file_->SetPathC(tmp_.path().c_str()), 0);
    qnui::AnswerNextFileDialog("logs");
    EXPECT_EQ(BrowseForFolder(file_, "Choose a Folder Contain Log Files"), 1);
    EXPECT_EQ(file_->FullPath(), chosen);
    EXPECT_EQ(LastChosenFolder(), chosen);
    qnui::InjectKeyPress(VK_ESCAPE, 0);
    EXPECT_EQ(BrowseForFolder(file_, "Again"), 0);
    EXPECT_EQ(file_->FullPath(), chosen);
    // a name that is no folder is said and the chooser stays (then nobody answers: cancelled)
    qntest::WriteFileBytes(tmp_.path() + "/plain", "x");
    qnui::ClearRecordedMessageBoxes();
    qnui::AnswerNextFileDialog(tmp_.path() + "/plain");
    EXPECT_EQ(BrowseForFolder(file_, nullptr), 0);
    EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(file_->FullPath(), chosen);
}

TEST_F(FolderDialogTest, AnObjectWithoutAPathStartsInTheFolderChosenLast) {
    const std::string last = tmp_.path() + "/last";
    mkdir(last.c_str(), 0755);
    SetLastChosenFolder(last);
    // Return with nothing typed chooses the selection, which is where the chooser started
    qnui::InjectKeyPress(VK_RETURN, u'\r');
    EXPECT_EQ(BrowseForFolder(file_, "Choose"), 1);
    EXPECT_EQ(file_->FullPath(), last);
}

TEST_F(FolderDialogTest, HeadlessWithNobodyToAnswerGivesZeroAtOnce) {
    ASSERT_EQ(file_->SetPathC(tmp_.path().c_str()), 0);
    EXPECT_EQ(BrowseForFolder(file_, "Choose"), 0);
    EXPECT_EQ(file_->FullPath(), tmp_.path());
}

}  // namespace
