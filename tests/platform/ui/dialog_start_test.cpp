// Where the dialogs start, as the start hook hears it: an open or save dialog in the folder it is
// given, else where the last one chose, else the home folder (never the process's working folder);
// a folder that is gone starts in its nearest parent; the folder dialog where its callback asks.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/automation_support.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Records the kind and folder the start hook reports and compares them with the start each case
// expects. The fixture points HOME into a temporary tree and moves the process to /elsewhere, so a
// dialog that fell back on the working folder would report a path no case allows. HOME, the
// working folder, the hook and the remembered folder all outlive a test, so TearDown restores or
// clears them. The file dialog cases depend on their order, since a choice made in one is the
// start of a later one.
struct Start {
    std::string kind, folder;
};

class DialogStartTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        qnui::ClearFileDialogAnswers();
        // Without this a folder chosen in an earlier test would be the start where home is
        // expected.
        qnui::ForgetFileDialogFolder();
        root_ = tmp_.path();
        // Parents stand before their children, because mkdir makes one level at a time: /work has
        // to exist before /work/logs.
        for (const char* f : {"/home", "/work", "/work/logs", "/elsewhere"}) mkdir((root_ + f).c_str(), 0755);
        qntest::WriteFileBytes(root_ + "/work/logs/a.log", "x");
        // Copied into a string before setenv, which may invalidate the pointer from getenv. With
        // HOME unset, savedHome_ stays empty and TearDown unsets it again.
        if (const char* home = getenv("HOME")) savedHome_ = home;
        setenv("HOME", (root_ + "/home").c_str(), 1);
        // The working folder is one no dialog may start in.
        char cwd[4096];
        savedCwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(chdir((root_ + "/elsewhere").c_str()), 0);
        // The hook captures this fixture, so TearDown must remove it before the fixture is
        // destroyed.
        qntest::TellDialogStarts([this](const std::string& kind, const std::string& folder) {
            starts_.push_back({kind, folder});
        });
        top_ = MakeTop(50, 50, 600, 500);
        qnui::PumpMessages();
    }
    void TearDown() override {
        qntest::TellDialogStarts(nullptr);
        qnui::ClearFileDialogAnswers();
        qnui::ForgetFileDialogFolder();
        // Leaves the temporary tree before tmp_ is destroyed, which happens after TearDown.
        // ADD_FAILURE does not return, so the rest of the clean-up still runs.
        if (chdir(savedCwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << savedCwd_;
        if (savedHome_.empty()) unsetenv("HOME");
        else setenv("HOME", savedHome_.c_str(), 1);
        UiTest::TearDown();
    }
    // Opens an open (or save) dialog with the initial folder (none when empty) and answers it.
    bool Run(const std::string& initial, bool save, const std::string& answer) {
        std::u16string file(4096, u'\0');
        // A named local, because the record holds only a pointer to the text, which must stay
        // valid through the call.
        const std::u16string folder = qnui::DialogPathToWide(initial);
        OPENFILENAMEW r;
        r.hwndOwner = top_;
        r.lpstrFile = file.data();
        r.nMaxFile = static_cast<DWORD>(file.size());
        // An empty string becomes a null pointer, so the record carries no folder at all.
        r.lpstrInitialDir = initial.empty() ? nullptr : folder.c_str();
        qnui::AnswerNextFileDialog(answer);
        return save ? GetSaveFileNameW(&r) : GetOpenFileNameW(&r);
    }
    qntest::TempDir tmp_;
    std::string root_, savedHome_, savedCwd_;
    std::vector<Start> starts_;
    HWND top_ = nullptr;
};

// The second case chooses a.log in /work/logs, which is why the third, given no folder, starts
// there. In the fourth, /work/gone/deeper and /work/gone do not exist, so the start climbs to
// /work.
TEST_F(DialogStartTest, FileDialogsStartInTheirFolderElseTheLastChoiceElseHome) {
    const struct Case {
        const char* what;
        std::string initial;
        bool save;
        std::string answer;
        std::string kind, started;
    } cases[] = {
        {"no folder, nothing chosen yet: home", "", false, "nothing.log", "open-file", root_ + "/home"},
        {"its own folder", root_ + "/work/logs", false, "a.log", "open-file", root_ + "/work/logs"},
        {"no folder after a choice: the folder chosen last", "", true, "new.txt", "save-file", root_ + "/work/logs"},
        {"a folder that is gone: its nearest parent", root_ + "/work/gone/deeper", false, "logs/a.log", "open-file",
         root_ + "/work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        starts_.clear();
        // The return value is dropped on purpose: the first case names a file that does not exist,
        // and only the start matters here.
        Run(c.initial, c.save, c.answer);
        ASSERT_EQ(starts_.size(), 1u);
        EXPECT_EQ(starts_[0].kind, c.kind);
        EXPECT_EQ(starts_[0].folder, c.started);
    }
    // The last answer, logs/a.log, was typed in a dialog that started in /work. The folder
    // remembered is therefore that of the chosen file, not the start.
    EXPECT_EQ(qnui::LastFileDialogFolder(), root_ + "/work/logs");
}

TEST_F(DialogStartTest, TheFolderDialogStartsWhereItsCallerAsksOrTheNearestParent) {
    const struct Case {
        std::string asked, started;
    } cases[] = {
        {root_ + "/work/logs", root_ + "/work/logs"},
        {root_ + "/work/gone/deeper", root_ + "/work"},
        {"", root_ + "/home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        starts_.clear();
        // Has to live as long as the dialog may call back, since lParam below carries its bare
        // address.
        const std::u16string start = qnui::DialogPathToWide(c.asked);
        BROWSEINFOW info;
        // A lambda without captures, as it must convert to a plain function pointer; the path
        // reaches it through lParam, which comes back as data.
        info.lpfn = [](HWND dialog, UINT message, LPARAM, LPARAM data) {
            const auto* path = reinterpret_cast<const char16_t*>(data);
            // The selection is sent once the dialog says it is initialized. An empty path sends
            // nothing, which leaves the dialog at its default, home. TRUE marks the argument as a
            // path string and not an item list.
            if (message == BFFM_INITIALIZED && path && *path)
                SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path));
            return 0;
        };
        info.lParam = reinterpret_cast<LPARAM>(start.c_str());
        qnui::FolderDialogRun run;
        run.info = &info;
        HWND dialog = qnui::CreateFolderDialog(top_, &run);
        ASSERT_NE(dialog, nullptr);
        // One report is expected, already made when the create call returns. A dialog that
        // reported home first and the asked folder afterwards would fail here.
        ASSERT_EQ(starts_.size(), 1u);
        EXPECT_EQ(starts_[0].kind, "folder");
        EXPECT_EQ(starts_[0].folder, c.started);
        EXPECT_EQ(qnui::FolderDialogSelection(dialog), c.started);
        DestroyWindow(dialog);
    }
}

}  // namespace
