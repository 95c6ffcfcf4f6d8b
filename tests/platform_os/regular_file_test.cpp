// The names a replacing save works with inside an open folder: the folder and last part of a
// path, temporaries with the mark that stale ones are recognised by, and the replacement itself.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <vector>

#include "platform/os/regular_file.h"
#include "support/test_support.h"

TEST(RegularFile, TheFolderOfAPathIsOpenedWithItsLastPart) {
    qntest::TempDir dir;
    std::string name;
    int fd = OpenFolderOf(dir.file("settings.rez"), &name);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(name, "settings.rez");
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    struct stat a {}, b {};
    ASSERT_EQ(fstat(fd, &a), 0);
    ASSERT_EQ(stat(dir.path().c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    close(fd);

    fd = OpenFolderOf("/etc", &name);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(name, "etc");
    ASSERT_EQ(fstat(fd, &a), 0);
    ASSERT_EQ(stat("/", &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    close(fd);

    errno = 0;
    EXPECT_EQ(OpenFolderOf(dir.path() + "/", &name), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(OpenFolderOf(dir.file("missing/settings.rez"), &name), -1);
}

TEST(RegularFile, TemporariesInAFolderCarryTheMark) {
    qntest::TempDir dir;
    std::string name;
    const int folder = OpenFolderOf(dir.file("doc.rez"), &name);
    ASSERT_GE(folder, 0);
    std::set<std::string> made;
    const std::string start = std::string(".doc.rez") + kTempMark;
    for (int i = 0; i < 20; ++i) {
        std::string temp;
        const int fd = CreateSiblingTempFileAt(folder, name, &temp);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(temp.size(), start.size() + 6) << temp;
        EXPECT_EQ(temp.rfind(start, 0), 0u) << temp;
        EXPECT_TRUE(IsSiblingTempName(temp)) << temp;
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
        close(fd);
        EXPECT_TRUE(made.insert(temp).second) << temp;
    }
    // A name as long as a name can be still has room for the mark.
    std::string temp;
    const int fd = CreateSiblingTempFileAt(folder, std::string(255, 'n'), &temp);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    EXPECT_TRUE(IsSiblingTempName(temp));
    made.insert(temp);
    close(folder);
    // Left behind and old, they are what the clean-up of interrupted saves removes.
    const utimbuf old{1000, 1000};
    for (const std::string& t : made) ASSERT_EQ(utime(dir.file(t).c_str(), &old), 0);
    qntest::WriteFileBytes(dir.file("doc.rez"), "x");
    EXPECT_EQ(RemoveStaleSiblingTemps(dir.file("doc.rez")).size(), made.size());
    EXPECT_TRUE(qntest::FileExists(dir.file("doc.rez")));
}

// Files of a user's beside the program's files, hidden or shaped like a temporary but without the
// mark, or not files at all: the sweep leaves every one, however old.
TEST(RegularFile, TheSweepTakesOnlyMarkedTemporaries) {
    qntest::TempDir dir;
    const std::vector<std::string> users = {".logs.qnl.backup", ".index.html.backup", ".lang.rez.backup",
                                            ".logs.qnl.a1B2c3", ".index.html.ZZZZZZ", ".print-a1B2c3",
                                            ".profile-a1B2c3",  ".qnMtly.png.part",   "notes.txt",
                                            std::string(".x") + kTempMark + "a1B2c",  // five letters
                                            std::string("x") + kTempMark + "a1B2c3"};  // no dot first
    for (const std::string& name : users) qntest::WriteFileBytes(dir.file(name), "mine");
    const std::string link = SiblingTempName("logs.qnl", "Link01"), folder = SiblingTempName("logs.qnl", "Fold01");
    ASSERT_EQ(symlink("notes.txt", dir.file(link).c_str()), 0);
    ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0700), 0);
    const std::string ours = SiblingTempName("logs.qnl", "a1B2c3");
    qntest::WriteFileBytes(dir.file(ours), "half a save");
    const utimbuf old{1000, 1000};
    for (const std::string& name : users) ASSERT_EQ(utime(dir.file(name).c_str(), &old), 0);
    ASSERT_EQ(utime(dir.file(ours).c_str(), &old), 0);
    for (int round = 0; round < 3; ++round) {
        const std::vector<std::string> removed = RemoveStaleTemps(dir.path());
        EXPECT_EQ(removed, round == 0 ? std::vector<std::string>{dir.file(ours)} : std::vector<std::string>{});
    }
    for (const std::string& name : users) EXPECT_TRUE(qntest::FileExists(dir.file(name))) << name;
    struct stat st {};
    EXPECT_EQ(lstat(dir.file(link).c_str(), &st), 0);
    EXPECT_EQ(lstat(dir.file(folder).c_str(), &st), 0);
}

// One way to replace a file: the mode of the file replaced is kept, a new file's comes from the
// umask; a link stays a link; a failure leaves the file and no temporary.
TEST(RegularFile, AReplacementKeepsTheModeAndTheLink) {
    qntest::TempDir dir;
    const mode_t mask = umask(027);
    EXPECT_EQ(ReplaceFileContents(dir.file("new.txt"), "new", 3), 0);
    EXPECT_EQ(ReplaceFileContents(dir.file("kept.txt"), "old", 3), 0);
    ASSERT_EQ(chmod(dir.file("kept.txt").c_str(), 0604), 0);
    EXPECT_EQ(ReplaceFileContents(dir.file("kept.txt"), "newer", 5), 0);
    ASSERT_EQ(symlink("kept.txt", dir.file("link.txt").c_str()), 0);
    EXPECT_EQ(ReplaceFileContents(dir.file("link.txt"), "through", 7), 0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(dir.file("new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(dir.file("kept.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(qntest::ReadFileBytes(dir.file("kept.txt")), "through");
    ASSERT_EQ(lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("missing", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const char* name : {"folder", "dangling", "fifo"}) EXPECT_EQ(ReplaceFileContents(dir.file(name), "x", 1), EINVAL) << name;
    {
        FileReplacement replacement;
        ASSERT_EQ(replacement.Begin(dir.file("kept.txt")), 0);
        EXPECT_TRUE(replacement.Write("lost", 4));
        EXPECT_TRUE(IsSiblingTempName(replacement.tempPath().substr(dir.path().size() + 1)));
    }  // dropped without a commit, as a save given up
    EXPECT_EQ(qntest::ReadFileBytes(dir.file("kept.txt")), "through");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"dangling", "fifo", "folder", "kept.txt", "link.txt", "new.txt"}));
}
