// The text export writer: byte-order mark, separators, replacing a file only on a good close.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/zwfile.h"
#include "graphics/controls/text_writer.h"
#include "support/test_support.h"

namespace {

// Exports text through a CFileTextWriter and compares the exact bytes found on disk before and
// after Close. FileAt prepares the ZWFile with its path, and the writer's constructor reports
// through status whether the export could start. Text, tabs, line ends and page breaks then follow
// in call order, and the target changes only when Close succeeds.
ZWFile* FileAt(const std::string& path) {
    ZWFile* file = ZWFile::New();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(file->SetPathC(path.c_str()), 0);
    return file;
}

}  // namespace

TEST(FileTextWriter, WritesByteOrderMarkCellsTabsAndLineEnds) {
    qntest::TempDir dir;
    const std::string path = dir.file("out.txt");
    StatusCode status = -1;
    {
        CFileTextWriter writer(FileAt(path), nullptr, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(writer.codePage, 65001);
        EXPECT_EQ(writer.Write("a", 1), 0);
        EXPECT_EQ(writer.Tab(), 0);
        EXPECT_EQ(writer.Write("b", 1), 0);
        EXPECT_EQ(writer.NewLine(), 0);
        EXPECT_EQ(writer.PageBreak(), 0);
        EXPECT_EQ(writer.Close(), 0);
    }
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \xBF escape.
    EXPECT_EQ(qntest::ReadFileBytes(path), "\xEF\xBB\xBF" "a\tb\r\n\f");
}

TEST(FileTextWriter, ReplacesALongerFileWithoutTrailingBytes) {
    qntest::TempDir dir;
    const std::string path = dir.file("out.txt");
    // The old content is 100 bytes and the new only 6, a 3-byte mark and "new", so any leftover
    // bytes would show in the comparison.
    qntest::WriteFileBytes(path, std::string(100, 'x'));
    StatusCode status = -1;
    CFileTextWriter writer(FileAt(path), nullptr, &status);
    ASSERT_EQ(status, 0);
    // the old file is whole until the export closes
    EXPECT_EQ(qntest::ReadFileBytes(path), std::string(100, 'x'));
    writer.Write("new", 3);
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_EQ(qntest::ReadFileBytes(path), "\xEF\xBB\xBFnew");
    // nothing is left beside the target
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(FileTextWriter, AnAbandonedExportLeavesTheOldFileWhole) {
    qntest::TempDir dir;
    const std::string path = dir.file("out.txt");
    qntest::WriteFileBytes(path, "old");
    {
        StatusCode status = -1;
        CFileTextWriter writer(FileAt(path), nullptr, &status);
        ASSERT_EQ(status, 0);
        // The writer leaves its scope without Close, so its destructor must not put the partial
        // text in place.
        writer.Write("partial", 7);
    }
    EXPECT_EQ(qntest::ReadFileBytes(path), "old");
}

TEST(FileTextWriter, AMissingFolderFailsAndWritesGive6001) {
    qntest::TempDir dir;
    const std::string folder = dir.file("gone");
    std::filesystem::create_directory(folder);
    // The path is set while the folder still exists, so the failure comes from starting the export
    // and not from FileAt.
    ZWFile* file = FileAt(folder + "/out.txt");
    std::filesystem::remove(folder);  // the folder goes away before the export starts
    StatusCode status = 0;
    CFileTextWriter writer(file, nullptr, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(writer.Write("a", 1), 6001);
    // A writer that never started must also fail on Close, so a caller who checks only the last
    // call still learns of it.
    EXPECT_NE(writer.Close(), 0);
}
