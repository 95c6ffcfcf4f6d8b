// The pass-through wrappers over the system's file calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "files/drives.h"
#include "files/folderlist.h"
#include "files/pathconv.h"
#include "support/test_support.h"

namespace {

// Runs the thin wrappers over real files and folders in a temporary folder. The steps build on
// each other: file a is created, moved to b, written again to provoke a refused move, and finally
// deleted so that it can serve as a missing path.
TEST(PathWrappers, FilesAndFolders) {
    qntest::TempDir dir;
    std::string a = dir.file("a"), b = dir.file("b"), sub = dir.file("sub");
    int fd = CreateFileMb(a.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(-1, CreateFileMb(nullptr, O_RDONLY, 0));
    EXPECT_TRUE(CreateDirectoryMb(sub.c_str(), 0755));
    EXPECT_EQ(kFileAttrFolder, GetFileAttributesMb(sub.c_str()) & kFileAttrFolder);
    // All bits set is the failure value, so it must be tested before any attribute bit is looked
    // at.
    EXPECT_EQ(0xFFFFFFFFu, GetFileAttributesMb(dir.file("none").c_str()));
    EXPECT_TRUE(MoveFileMb(a.c_str(), b.c_str()));
    qntest::WriteFileBytes(a, "new");
    EXPECT_FALSE(MoveFileMb(a.c_str(), b.c_str()));  // never replaces
    EXPECT_EQ(EEXIST, errno);
    // b is still the empty file moved there first, which proves that the refused move didn't touch
    // it.
    EXPECT_EQ("", qntest::ReadFileBytes(b));
    EXPECT_TRUE(DeleteFileMb(a.c_str()));
    EXPECT_TRUE(RemoveDirectoryMb(sub.c_str()));
    char shortPath[8];
    // The return value is the full length even though the buffer holds only 7 bytes and the
    // terminator. A result not smaller than the buffer size therefore tells the caller that the
    // path was cut.
    EXPECT_EQ(b.size(), GetShortPathNameMb(b.c_str(), shortPath, sizeof(shortPath)));
    EXPECT_EQ(std::string(b, 0, 7), shortPath);
    EXPECT_EQ(0u, GetShortPathNameMb(a.c_str(), shortPath, sizeof(shortPath)));
}

TEST(PathWrappers, ProgramTemporaryFolderAndDriveType) {
    char path[4096];
    ASSERT_GT(GetModuleFileNameMb(path, sizeof(path)), 0u);
    EXPECT_EQ('/', path[0]);
    char temp[4096];
    size_t n = GetTempPathMb(sizeof(temp), temp);
    ASSERT_GT(n, 0u);
    // The folder comes back with a trailing slash, and n doesn't count the terminator, so the
    // slash is at n - 1.
    EXPECT_EQ('/', temp[n - 1]);
    EXPECT_NE(kDriveAbsent, GetDriveTypeMb("/"));
    // The kind is found from the drive that holds the path, and a relative path has none.
    EXPECT_EQ(kDriveAbsent, GetDriveTypeMb("relative"));
}

}  // namespace
