// The open, save and folder dialogs drawn headless equal their golden pictures, and the same
// dialogs shown through the X11 backend and read back from the display equal them too.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"
#include "window_golden.h"

namespace {

// A fixed folder, so that the folder shown is the same in every run.
constexpr char kFolder[] = "/tmp/qn-dialog-golden";

// The results of mkdir are ignored, so a folder left by an earlier run is used again. The entries
// are fixed like the folder's path, since the dialogs are drawn over them and compared with stored
// pictures.
void MakeFolder() {
    mkdir(kFolder, 0755);
    for (const char* sub : {"archive", "reports"}) mkdir((std::string(kFolder) + "/" + sub).c_str(), 0755);
    for (const char* name : {"access.log", "error.log", "notes.txt", "Server.log"})
        qntest::WriteFileBytes(std::string(kFolder) + "/" + name, "x");
}

enum class Kind { Open, Save, Folder };

// Holds the storage that the dialog records point into: record uses file and start, run uses
// record, and folderRun uses info. After Build a Scene must therefore stay where it is, neither
// copied nor moved.
struct Scene {
    std::u16string file, start;
    OPENFILENAMEW record;
    qnui::FileDialogRun run;
    BROWSEINFOW info;
    qnui::FolderDialogRun folderRun;
    HWND dialog = nullptr;
};

// Builds the dialog of the kind over the fixed folder and gives its window.
HWND Build(Kind kind, Scene& s) {
    // Pairs of label and pattern, each ended by a null. The literal's own final null supplies the
    // second one that closes the list. It is static because the dialog is still in use after Build
    // returns.
    static const char16_t kFilter[] = u"Log Files (*.log)\0*.log\0All Files\0*\0";
    s.start = qnui::DialogPathToWide(kFolder);
    // Sized before its address is taken below; resizing it later could leave the record with a
    // stale pointer. The zero fill also ends the name copied into it.
    s.file.assign(4096, u'\0');
    if (kind == Kind::Folder) {
        s.info.lpszTitle = u"Choose a Folder Contain Log Files";
        s.folderRun.info = &s.info;
        s.dialog = qnui::CreateFolderDialog(nullptr, &s.folderRun);
        // May be local to Build, because SendMessageW returns only after the message has been
        // handled.
        const std::u16string status = s.start + u"/reports";
        SendMessageW(s.dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
        SendMessageW(s.dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(s.start.c_str()));
    } else {
        // Save starts with a name that has no extension, Open with an empty one.
        const std::u16string name = kind == Kind::Save ? u"report" : u"";
        std::copy(name.begin(), name.end(), s.file.begin());
        s.record.lpstrFilter = kFilter;
        s.record.lpstrFile = s.file.data();
        s.record.nMaxFile = static_cast<DWORD>(s.file.size());
        s.record.lpstrInitialDir = s.start.c_str();
        s.record.lpstrTitle = kind == Kind::Save ? u"Save Report" : nullptr;
        s.run.record = &s.record;
        s.run.save = kind == Kind::Save;
        s.dialog = qnui::CreateFileDialog(nullptr, &s.run);
    }
    // Lets the dialog handle its pending messages, painting among them, before a caller compares
    // the picture.
    qnui::PumpMessages();
    return s.dialog;
}

struct GoldenCase {
    Kind kind;
    const char* golden;
};

// Characters 8 to 11 of each path also name the test: after "dialogs/" these are "open", "save"
// and "fold". A new entry needs four letters there that differ from the others, since test names
// must be unique.
const GoldenCase kCases[] = {
    {Kind::Open, "dialogs/open.png"},
    {Kind::Save, "dialogs/save.png"},
    {Kind::Folder, "dialogs/folder.png"},
};

class FileDialogGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        MakeFolder();
    }
    void TearDown() override { ShutdownWindowSystem(); }
};

TEST_P(FileDialogGolden, HeadlessDrawingEqualsTheGolden) {
    InitWindowSystem(1280, 1024, true);
    // Fixes the time before the dialog is built, so that anything drawn by the clock, such as a
    // blinking caret, is the same in every run.
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    // A true result means that the golden was written, not compared, so the test is reported as
    // skipped.
    if (uigolden::CompareWindowWithGolden(GetComposedScreen(), s.dialog, GetParam().golden, true))
        GTEST_SKIP() << "golden written";
}

TEST_P(FileDialogGolden, TheX11GrabEqualsTheGolden) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    if (!InitWindowSystemX11(1280, 1024)) GTEST_SKIP() << "the display cannot be opened";
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    // Sends the composed picture to the X window; the grab reads it back from there, and the
    // surface it returns is released at the end of the test.
    PresentScreen();
    cairo_surface_t* grabbed = GrabDisplayedScreen();
    ASSERT_NE(grabbed, nullptr);
    uigolden::CompareWindowWithGolden(grabbed, s.dialog, GetParam().golden, false);
    cairo_surface_destroy(grabbed);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FileDialogGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.golden).substr(8, 4); });

}  // namespace
