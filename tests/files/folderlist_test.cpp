// Listings by pattern, the entry of one path, and the folder and existence tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "file_test_helpers.h"
#include "files/folderlist.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// Checks listings by pattern and lookups of single paths, each in a temporary folder.
// FindFirstEntry fills a handle pair and the first entry, and FindNextEntry continues until
// kFsEndOfFile, which also closes the pair. GetPathFindData takes its path literally and fills the
// same kind of entry without a listing.
TEST(FolderList, PatternsAndSinglePaths) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("a.log"), "1");
    qntest::WriteFileBytes(dir.file("b.txt"), "22");
    qntest::WriteFileBytes(dir.file("odd*name"), "333");
    FindHandlePair pair;
    FolderEntry entry;
    ASSERT_EQ(0, FindFirstEntry((dir.path() + "/*.log").c_str(), true, &pair, &entry, 0));
    EXPECT_STREQ("a.log", entry.name);
    EXPECT_EQ(kFsEndOfFile, FindNextEntry(&pair, &entry, true));
    EXPECT_EQ(-1, pair.handle);  // the end closed the listing
    // The pair is already closed, so ending it again is an error; a caller that read to the end
    // must not rely on FindEnd succeeding.
    EXPECT_EQ(kFsInvalid, FindEnd(&pair, true));

    // A pattern without a match reports the end of the listing, and so does a pattern in a missing
    // folder below. Only the lookup of a single path reports kFsNotFound.
    EXPECT_EQ(kFsEndOfFile, FindFirstEntry((dir.path() + "/*.csv").c_str(), true, &pair, &entry, 0));
    EXPECT_EQ(-1, pair.handle);
    EXPECT_EQ(kFsNotFound, GetPathFindData(dir.file("none.csv").c_str(), &entry, true));
    EXPECT_EQ(kFsEndOfFile, FindFirstEntry(dir.file("nosuchfolder/*").c_str(), true, &pair, &entry, 0));

    // The star is part of the name here, not a wildcard; the length 3 shows that the right file
    // was found.
    ASSERT_EQ(0, GetPathFindData(dir.file("odd*name").c_str(), &entry, true));
    EXPECT_EQ(3, entry.dataLength);
    // A trailing separator is accepted, and "/" works although it has no parent folder or name of
    // its own.
    ASSERT_EQ(0, GetPathFindData((dir.path() + "/").c_str(), &entry, true));
    EXPECT_EQ(kFileAttrFolder, entry.attributes & kFileAttrFolder);
    ASSERT_EQ(0, GetPathFindData("/", &entry, true));
    EXPECT_EQ(kFileAttrFolder, entry.attributes & kFileAttrFolder);
    EXPECT_EQ(1, FileExists(dir.file("b.txt").c_str(), false));
    EXPECT_EQ(0, FileExists(dir.file("c.txt").c_str(), false));
    EXPECT_EQ(1, IsFolder(dir.path().c_str(), true));
    EXPECT_EQ(0, IsFolder(dir.file("b.txt").c_str(), false));
    EXPECT_EQ(0, IsFolderPath(""));
}

TEST(FolderList, FoldersOnlyInAFolderOfFiles) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("f1"), "");
    qntest::WriteFileBytes(dir.file("f2"), "");
    FindHandlePair pair;
    FolderEntry entry;
    // Both files are passed over, so the very first call already reports the end and leaves no
    // handle to close.
    EXPECT_EQ(kFsEndOfFile, FindFirstEntry((dir.path() + "/*").c_str(), true, &pair, &entry, kListFoldersOnly));
    EXPECT_EQ(-1, pair.handle);
}

TEST(FolderList, FileInformationHasNoTypeOrFork) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("doc"), "x");
    FolderEntry entry;
    ASSERT_EQ(0, GetPathFileInfo(dir.file("doc").c_str(), &entry, true));
    EXPECT_EQ(0u, entry.fileType);
    EXPECT_EQ(0u, entry.creator);
    EXPECT_EQ(0u, entry.resourceForkLength);
    std::string path = dir.file("doc");
    // The refused call must leave the path unchanged, which the last comparison checks.
    EXPECT_EQ(kFsUnsupported, AppendResourceForkSuffix(&path, 1));
    EXPECT_EQ(0, AppendResourceForkSuffix(&path, 0));
    EXPECT_EQ(dir.file("doc"), path);
}

TEST(FolderList, TimesRoundTrip) {
    // All three values are above 2147483647, so a signed 32-bit step on the way would make them
    // negative. The 1904 epoch lies 2082844800 seconds before the Unix one, so 3000000000
    // corresponds to 917155200, in January 1999.
    for (uint32_t s : {3000000000u, 3600000000u, 3800000000u}) {
        EXPECT_EQ(s, Seconds1904FromUnix(UnixFromSeconds1904(s)));
    }
}

}  // namespace
