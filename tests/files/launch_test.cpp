// Opening documents and folders with the desktop's handler: only documents and folders, never a
// program or script, and never through a shell. The launcher hook stands in for the process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "files/folderlist.h"
#include "files/pathconv.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// Checks which paths are handed to xdg-open, without starting a process. SetUp installs Record as
// the launch hook with the fixture as its context, and an accepted launch adds its argument list
// to launched, while a refused one adds nothing. TearDown must remove the hook, because the
// fixture it points to is destroyed afterwards.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override { SetLaunchHook(&LaunchTest::Record, this); }
    void TearDown() override { SetLaunchHook(nullptr, nullptr); }
    static StatusCode Record(const std::vector<std::string>& argv, void* context) {
        static_cast<LaunchTest*>(context)->launched.push_back(argv);
        return 0;
    }
    qntest::TempDir dir;
    std::vector<std::vector<std::string>> launched;
};

TEST_F(LaunchTest, DocumentsAndFoldersAreHandedOnAsOneArgument) {
    qntest::WriteFileBytes(dir.file("index.html"), "<html></html>");
    DiskPtr page = DiskAt(dir.file("index.html"));
    // The options text must be dropped: the recorded list below has just the command and the path,
    // so nothing from this string reaches the handler.
    EXPECT_EQ(0, page->Launch("--some-option; rm -rf /"));
    DiskPtr folder = DiskAt(dir.path());
    EXPECT_EQ(0, folder->Launch(nullptr));
    ASSERT_EQ(2u, launched.size());
    EXPECT_EQ((std::vector<std::string>{"xdg-open", dir.file("index.html")}), launched[0]);
    EXPECT_EQ((std::vector<std::string>{"xdg-open", dir.path()}), launched[1]);
}

TEST_F(LaunchTest, ProgramsScriptsAndUnknownTypesAreRefused) {
    qntest::WriteFileBytes(dir.file("run.sh"), "#!/bin/sh\n");
    qntest::WriteFileBytes(dir.file("tool"), "binary");
    chmod(dir.file("tool").c_str(), 0755);
    qntest::WriteFileBytes(dir.file("page.html"), "x");
    // An .html file without execute permission was accepted in the test above, so here it is the
    // permission that leads to the refusal.
    chmod(dir.file("page.html").c_str(), 0755);
    qntest::WriteFileBytes(dir.file("app.desktop"), "[Desktop Entry]\nExec=evil\n");
    LogCapture log;
    // The four names cover separate cases: a script by its extension, a program without one, a
    // document type marked executable, and a desktop entry, which can name a command to run.
    for (const char* name : {"run.sh", "tool", "page.html", "app.desktop"}) {
        EXPECT_EQ(kFsAccessDenied, ShellOpenFile(dir.file(name).c_str(), nullptr)) << name;
    }
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(log.Contains("Refused to open"));
    EXPECT_EQ(kFsNotFound, ShellOpenFile(dir.file("missing.txt").c_str(), nullptr));
    // This wrapper answers in the style of ShellExecute, where values above 32 mean success; 5 is
    // access denied.
    EXPECT_EQ(5, ShellExecuteMb(nullptr, dir.file("run.sh").c_str(), nullptr, nullptr));
}

TEST_F(LaunchTest, RelativeAndLinkedPathsAreResolvedFirst) {
    qntest::WriteFileBytes(dir.file("report.txt"), "r");
    // The link's name begins with a dash, which a command could read as an option if it were
    // passed on as a bare name.
    symlink(dir.file("report.txt").c_str(), dir.file("-link.txt").c_str());
    EXPECT_EQ(0, ShellOpenFile(dir.file("-link.txt").c_str(), nullptr));
    ASSERT_EQ(1u, launched.size());
    EXPECT_EQ(dir.file("report.txt"), launched[0][1]);  // absolute, so never taken for an option
    EXPECT_GT(ShellExecuteMb(nullptr, dir.file("report.txt").c_str(), nullptr, nullptr), 32);
}

}  // namespace
