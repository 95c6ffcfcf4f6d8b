// The names a replacing save works with inside an open folder: the folder and last part of a
// path, and temporaries in the pattern that stale ones are recognised by.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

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

TEST(RegularFile, TemporariesInAFolderFollowTheStalePattern) {
    qntest::TempDir dir;
    std::string name;
    const int folder = OpenFolderOf(dir.file("doc.rez"), &name);
    ASSERT_GE(folder, 0);
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        std::string temp;
        const int fd = CreateSiblingTempFileAt(folder, name, &temp);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(temp.size(), std::string(".doc.rez.").size() + 6) << temp;
        EXPECT_EQ(temp.rfind(".doc.rez.", 0), 0u) << temp;
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
        close(fd);
        EXPECT_TRUE(made.insert(temp).second) << temp;
    }
    close(folder);
    // Left behind and old, they are what the clean-up of interrupted saves removes.
    const utimbuf old{1000, 1000};
    for (const std::string& temp : made) ASSERT_EQ(utime(dir.file(temp).c_str(), &old), 0);
    qntest::WriteFileBytes(dir.file("doc.rez"), "x");
    EXPECT_EQ(RemoveStaleSiblingTemps(dir.file("doc.rez")).size(), made.size());
    EXPECT_TRUE(qntest::FileExists(dir.file("doc.rez")));
}
