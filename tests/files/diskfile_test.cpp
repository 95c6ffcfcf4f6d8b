// The disk file: creation, transfers and positions, 64-bit lengths, unique names, renaming,
// moving, deleting and folder listings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "diagnostics/base/clock.h"
#include "file_test_helpers.h"
#include "files/readcache.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// Walks a whole listing through ListFirst and ListNext and returns the names in the order they
// arrive. Any nonzero code ends the loop, so an empty folder gives an empty vector. The folder
// object holds the listing state, which ListEnd closes before returning.
std::vector<std::string> ListNames(CDiskFile* folder, uint32_t flags = 0) {
    std::vector<std::string> names;
    FolderEntry entry;
    for (StatusCode e = folder->ListFirst(&entry, flags); e == 0; e = folder->ListNext(&entry)) {
        names.push_back(entry.name);
    }
    folder->ListEnd();
    return names;
}

TEST(DiskFileCreate, ExistingMissingFolderAndEmptyName) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("there"), "x");
    EXPECT_EQ(kFsExists, DiskAt(dir.file("there"))->Create());

    DiskPtr missing(CDiskFile::New());
    // The parent folder nosuch was never made, so Create must report the missing folder, not a
    // missing file.
    missing->SetPathParts(P(dir.path()).data(), P("nosuch").data(), P("f.txt").data(), nullptr);
    EXPECT_EQ(kFsNoFolder, missing->Create());

    // The path stops at the folder itself, leaving no file name to create.
    DiskPtr noName = DiskAt(dir.path());
    EXPECT_TRUE(noName->NamesFolder());
    EXPECT_EQ(kFsInvalid, noName->Create());

    DiskPtr fresh = DiskAt(dir.file("new.txt"));
    EXPECT_FALSE(fresh->Exists());
    EXPECT_EQ(0, fresh->Create());
    EXPECT_TRUE(fresh->Exists());
    EXPECT_EQ("", qntest::ReadFileBytes(dir.file("new.txt")));
}

TEST(DiskFileListing, EmptyFolderGivesEndOfList) {
    qntest::TempDir dir;
    DiskPtr folder = DiskAt(dir.path());
    FolderEntry entry;
    EXPECT_EQ(kFsEndOfFile, folder->ListFirst(&entry, 0));
    // ListFirst already returned end of list, so no listing is in progress and ListNext is refused
    // instead of repeating the end code.
    EXPECT_EQ(kFsInvalid, folder->ListNext(&entry));
}

TEST(DiskFileListing, SortedByteWiseWithoutDotEntries) {
    qntest::TempDir dir;
    // Files are made out of order to show that the listing sorts. Byte order puts C (0x43) before
    // a (0x61), where an order that ignores case would put it last.
    for (const char* n : {"b", "a", "C"}) qntest::WriteFileBytes(dir.file(n), n);
    DiskPtr folder = DiskAt(dir.path());
    EXPECT_EQ((std::vector<std::string>{"C", "a", "b"}), ListNames(folder.get()));
}

TEST(DiskFileListing, FoldersOnlyAndEntryFields) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("file1"), "12345");
    mkdir(dir.file("sub").c_str(), 0755);
    qntest::WriteFileBytes(dir.file(".hidden"), "");
    DiskPtr folder = DiskAt(dir.path());
    EXPECT_EQ((std::vector<std::string>{"sub"}), ListNames(folder.get(), kListFoldersOnly));
    FolderEntry entry;
    ASSERT_EQ(0, folder->ListFirst(&entry, 0));
    // The dot is 0x2E and sorts ahead of the letters, so the expected order is .hidden, file1,
    // sub. A leading dot sets the hidden attribute but does not keep the entry out of the listing.
    EXPECT_STREQ(".hidden", entry.name);
    EXPECT_EQ(kFileAttrHidden, entry.attributes & kFileAttrHidden);
    ASSERT_EQ(0, folder->ListNext(&entry));
    EXPECT_STREQ("file1", entry.name);
    EXPECT_EQ(5, entry.dataLength);
    EXPECT_GT(entry.modificationTime, 3000000000u);  // after 1999 in seconds since 1904
    ASSERT_EQ(0, folder->ListNext(&entry));
    EXPECT_EQ(kFileAttrFolder, entry.attributes & kFileAttrFolder);
    // Stepping past the last entry of a running listing gives end of list, unlike the call on an
    // empty folder, which has no listing to continue.
    EXPECT_EQ(kFsEndOfFile, folder->ListNext(&entry));
    int32_t counts[2];
    EXPECT_EQ(0, folder->CountFolderItems(0, counts));
    // Slot 0 counts folders (sub) and slot 1 counts files (file1 and .hidden), so hidden files are
    // included.
    EXPECT_EQ(1, counts[0]);
    EXPECT_EQ(2, counts[1]);
    EXPECT_EQ(kFsNoFolder, DiskAt(dir.file("file1"))->CountFolderItems(0, counts));
}

TEST(DiskFileListing, LongNamesAndPathsAreKeptWhole) {
    qntest::TempDir dir;
    std::string longName(120, 'n');
    longName += ".log";
    std::string deep = dir.path();
    for (int i = 0; i < 3; ++i) {
        // Each level adds a slash and 90 letters, so three levels add 273 characters and the path
        // passes 255 whatever the temporary folder is called. The 124-character leaf name stays
        // within the usual 255-byte limit for one name.
        deep += "/" + std::string(90, static_cast<char>('a' + i));
        mkdir(deep.c_str(), 0755);
    }
    qntest::WriteFileBytes(deep + "/" + longName, "data");
    DiskPtr folder = DiskAt(deep);
    EXPECT_EQ((std::vector<std::string>{longName}), ListNames(folder.get()));
    DiskPtr file = DiskAt(deep + "/" + longName);
    EXPECT_EQ(longName, file->NameText());
    EXPECT_GT(file->FullPath().size(), 255u);
    EXPECT_EQ(4, file->GetLength());
}

TEST(DiskFileTransfers, ShortReadReportsEndOfFile) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("h"), std::string(100, 'h'));
    DiskPtr f = DiskAt(dir.file("h"));
    ASSERT_EQ(0, f->Open(fsRead, 0));
    std::vector<char> buffer(1000);
    int64_t count = 1000;
    // A short read still delivers data: count goes in as 1000 and comes back as 100 along with the
    // end-of-file code. Callers must look at count even when the code is not 0.
    EXPECT_EQ(kFsEndOfFile, f->ReadAt(buffer.data(), &count, 0, 0));
    EXPECT_EQ(100, count);
    // The read leaves block 0 in the cache, with only the file's 100 bytes marked valid.
    EXPECT_EQ(100, CachedBlockValidLength(f.get(), 0));
    count = 200;
    EXPECT_EQ(kFsEndOfFile, f->ReadAtExact(buffer.data(), &count, 0, 0));
    // Asking for no bytes succeeds and is not treated as reaching the end.
    count = 0;
    EXPECT_EQ(0, f->ReadAt(buffer.data(), &count, 0, 0));
}

TEST(DiskFileTransfers, ReadAndWriteMovePositions) {
    qntest::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>('0' + i));
    qntest::WriteFileBytes(dir.file("p"), bytes);
    DiskPtr f = DiskAt(dir.file("p"));
    ASSERT_EQ(0, f->Open(fsRead | fsWrite, 0));
    char buffer[10];
    int64_t count = 10;
    EXPECT_EQ(0, f->Read(buffer, &count));
    EXPECT_EQ(bytes.substr(0, 10), std::string(buffer, 10));
    count = 10;
    EXPECT_EQ(0, f->Read(buffer, &count));
    EXPECT_EQ(bytes.substr(10, 10), std::string(buffer, 10));
    EXPECT_EQ(20, f->Sense());

    EXPECT_EQ(0, f->Seek(0, kSeekFromStart));
    // The write lands at offset 1000 of a 40-byte file and extends it to 1002. The position still
    // moves from 0 to 2, not to 1002, because mode 0 adds the bytes written to the old position.
    EXPECT_EQ(0, f->WriteAt("XY", 2, 1000, 0));
    EXPECT_EQ(2, f->Sense());  // mode 0 advances by the bytes written
    EXPECT_EQ(0, f->WriteAt("ZZ", 2, 500, kAtAbsoluteKeepPosition));
    EXPECT_EQ(2, f->Sense());
    EXPECT_EQ(1002, f->GetLength());
    f->Close();
    std::string after = qntest::ReadFileBytes(dir.file("p"));
    EXPECT_EQ("XY", after.substr(1000, 2));
    EXPECT_EQ("ZZ", after.substr(500, 2));
}

TEST(DiskFileTransfers, SeekRules) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("s"), "123456");
    DiskPtr f = DiskAt(dir.file("s"));
    // A closed file accepts a seek from the start and remembers it. A seek from the end fails
    // there, and Sense answers -1 until the file is open, though the stored 100 survives.
    EXPECT_EQ(100, f->Seek(100, kSeekFromStart));
    EXPECT_EQ(-1, f->Seek(0, kSeekFromEnd));
    EXPECT_EQ(-1, f->Sense());
    ASSERT_EQ(0, f->Open(fsRead, 0));
    EXPECT_EQ(100, f->Sense());  // opening keeps the position; only Close and a new location clear it
    EXPECT_EQ(3, f->Seek(3, kSeekFromStart));
    // 3 - 5 would be before the start, so the seek fails and the position stays at 3.
    EXPECT_EQ(-1, f->Seek(-5, kSeekFromCurrent));
    EXPECT_EQ(3, f->Sense());
    EXPECT_EQ(6, f->Seek(0, kSeekFromEnd));
    EXPECT_EQ(kFsFileIsOpen, f->Open(fsRead, 0));
    EXPECT_EQ(0, f->Close());
    EXPECT_EQ(kFsNotOpen, f->Close());
}

TEST(DiskFileTransfers, OpenNeedsAnAccessBit) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("o"), "o");
    DiskPtr f = DiskAt(dir.file("o"));
    // The capture must exist before the refused call, since it is the log text that is checked
    // afterwards.
    LogCapture log;
    EXPECT_EQ(kFsInvalid, f->OpenHandle(0, 0));
    EXPECT_TRUE(log.Contains("Assertion failed"));
    EXPECT_EQ(0, f->OpenHandle(3, 7));
    EXPECT_EQ(kFsNotFound, DiskAt(dir.file("absent"))->Open(fsRead, 0));
    int64_t zero = 0;
    DiskPtr closed = DiskAt(dir.file("o"));
    // A write of zero bytes succeeds even on a file that was never opened; one byte is enough to
    // get the not-open error.
    EXPECT_EQ(0, closed->RawWriteAt("x", zero, 0, 0));
    EXPECT_EQ(kFsNotOpen, closed->RawWriteAt("x", 1, 0, 0));
}

// A sparse file beyond 4 GB: listed with its true size and read to its end.
TEST(DiskFileTransfers, FiveGigabyteFile) {
    qntest::TempDir dir;
    // The size is 5368709127, above 2^32. Cut to 32 bits it would be 1073741831, so a narrowed
    // length anywhere on the way shows up as a mismatch.
    const int64_t size = 5LL * 1024 * 1024 * 1024 + 7;
    std::string path = dir.file("big.log");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Extending with ftruncate leaves a hole that reads as zeros, so the test needs little real
    // disk space. The write then adds the last 7 bytes.
    ASSERT_EQ(0, ftruncate(fd, size - 7));
    ASSERT_EQ(7, pwrite(fd, "THE END", 7, size - 7));
    close(fd);

    DiskPtr folder = DiskAt(dir.path());
    FolderEntry entry;
    ASSERT_EQ(0, folder->ListFirst(&entry, 0));
    EXPECT_EQ(size, entry.dataLength);
    // The listing was stopped after its first entry, so it is closed explicitly.
    folder->ListEnd();

    TextPtr f = TextAt(path);
    FileInfo info;
    ASSERT_EQ(0, f->GetFileInfo(&info, 0));
    EXPECT_EQ(size, info.dataLength);
    EXPECT_EQ(size, f->GetLength());
    ASSERT_EQ(0, f->Open(fsRead, 0));
    EXPECT_EQ(size - 20, f->Seek(size - 20, kSeekFromStart));
    char line[64];
    // One byte less than the buffer, leaving room for the terminating zero that the string
    // comparison needs.
    int32_t length = 63;
    EXPECT_EQ(0, f->ReadLine(line, &length));
    EXPECT_EQ(20, length);
    // The last 20 bytes are 13 zeros from the hole followed by the 7 letters, so the text starts
    // at index 13. The final line has no line end, yet it is returned with code 0; only the next
    // call reports end of file.
    EXPECT_STREQ("THE END", line + 13);
    length = 63;
    EXPECT_EQ(kFsEndOfFile, f->ReadLine(line, &length));
    char tail[7];
    int64_t count = 7;
    EXPECT_EQ(0, f->ReadAt(tail, &count, size - 7, 0));
    EXPECT_EQ("THE END", std::string(tail, 7));
}

// The first letter comes from the tick count; a fixed clock makes it known ('I' at 60 ticks).
class FixedClock {
public:
    // One second is 60 ticks. 60 mod 26 is 8, and the letter 8 places after A is I, which agrees
    // with the expected names.
    FixedClock() { SetFakeMicroseconds(1000000); }
    // Runs even when a failed ASSERT leaves the test early, so the fake time does not leak into
    // later tests.
    ~FixedClock() { ClearFakeMicroseconds(); }
};

TEST(DiskFileItems, CreateUniqueFollowsTheLetterSequence) {
    FixedClock clock;
    qntest::TempDir dir;
    DiskPtr folder = DiskAt(dir.path());
    std::vector<std::string> made;
    for (int i = 0; i < 4; ++i) {
        unsigned char name[256];
        // Only the third item, i == 2, is made as a folder. It takes the next name, IB, from the
        // same sequence as the files.
        ASSERT_EQ(0, folder->CreateUnique(i == 2, name));
        made.push_back(FromP(name));
    }
    EXPECT_EQ((std::vector<std::string>{"I", "IA", "IB", "IC"}), made);
    struct stat st;
    ASSERT_EQ(0, stat(dir.file("IB").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(0, stat(dir.file("IC").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    unsigned char name[256];
    // IA is a regular file, and unique items can be created only inside a folder.
    EXPECT_EQ(kFsInvalid, DiskAt(dir.file("IA"))->CreateUnique(false, name));
}

TEST(DiskFileItems, CreateUniqueSkipsTakenNamesAndCarries) {
    FixedClock clock;
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("I"), "");
    qntest::WriteFileBytes(dir.file("IA"), "");
    unsigned char name[256];
    DiskPtr folder = DiskAt(dir.path());
    ASSERT_EQ(0, folder->CreateUnique(false, name));
    EXPECT_EQ("IB", FromP(name));
    // IB exists from the call above, so filling IC to IZ uses up every single-letter suffix. The
    // next name must carry to two letters, IAA.
    for (char c = 'C'; c <= 'Z'; ++c) qntest::WriteFileBytes(dir.file(std::string("I") + c), "");
    ASSERT_EQ(0, folder->CreateUnique(false, name));
    EXPECT_EQ("IAA", FromP(name));
}

TEST(DiskFileItems, RenameIsCaseSensitive) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("report.txt"), "r");
    DiskPtr f = DiskAt(dir.file("report.txt"));
    // Renaming to the current name succeeds and is not reported as a clash with itself.
    EXPECT_EQ(0, f->Rename(P("report.txt").data()));
    EXPECT_EQ(0, f->Rename(P("Report.txt").data()));
    EXPECT_EQ("Report.txt", f->NameText());
    EXPECT_TRUE(qntest::FileExists(dir.file("Report.txt")));
    // This holds only where the file system itself tells upper from lower case.
    EXPECT_FALSE(qntest::FileExists(dir.file("report.txt")));
    EXPECT_EQ(kFsUnexpected, f->Rename(P("").data()));
    qntest::WriteFileBytes(dir.file("taken"), "t");
    EXPECT_EQ(kFsExists, f->Rename(P("taken").data()));
    // A refused rename must leave both files as they were, neither overwritten nor moved.
    EXPECT_EQ("r", qntest::ReadFileBytes(dir.file("Report.txt")));
    EXPECT_EQ("t", qntest::ReadFileBytes(dir.file("taken")));
}

TEST(DiskFileItems, MoveIntoAFolderAndDelete) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("m.txt"), "m");
    mkdir(dir.file("into").c_str(), 0755);
    DiskPtr f = DiskAt(dir.file("m.txt"));
    DiskPtr target = DiskAt(dir.file("into"));
    // With no new name given, the file keeps m.txt, and the object's own path follows it to the
    // new place, so the Delete below acts on the moved file.
    EXPECT_EQ(0, f->MoveFile(target.get(), nullptr));
    EXPECT_EQ(dir.file("into/m.txt"), f->FullPath());
    EXPECT_TRUE(qntest::FileExists(dir.file("into/m.txt")));
    EXPECT_EQ(0, f->Delete());
    EXPECT_FALSE(qntest::FileExists(dir.file("into/m.txt")));
    EXPECT_EQ(kFsNotFound, f->Delete());
    EXPECT_EQ(kFsNoFolder, f->DeleteFolder());
    DiskPtr folder = DiskAt(dir.file("into"));
    // The folder is empty again, since the moved file was deleted above.
    EXPECT_EQ(0, folder->DeleteFolder());
    EXPECT_FALSE(qntest::FileExists(dir.file("into")));
}

TEST(DiskFileItems, GetLengthOfClosedAndMissingFiles) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("len"), std::string(1234, 'l'));
    DiskPtr f = DiskAt(dir.file("len"));
    EXPECT_EQ(1234, f->GetLength());
    EXPECT_FALSE(f->IsOpen());
    // A missing file also gives 0, so the length alone can't tell it from an empty one.
    EXPECT_EQ(0, DiskAt(dir.file("nolen"))->GetLength());
}

TEST(DiskFileItems, FileInfoAndTimes) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("i"), "info");
    DiskPtr f = DiskAt(dir.file("i"));
    FileInfo info;
    ASSERT_EQ(0, f->GetFileInfo(&info, 0));
    EXPECT_EQ("i", FromP(info.name));
    EXPECT_EQ(4, info.dataLength);
    EXPECT_EQ(0u, info.fileType);
    // The value is above the signed 32-bit maximum of 2147483647, so it survives the round trip
    // only if dates stay unsigned.
    info.modificationDate = 3600000000u;  // 2018 in seconds since 1904
    EXPECT_EQ(0, f->SetFileInfo(&info));
    EXPECT_EQ(3600000000u, f->GetModificationDate());
    EXPECT_EQ(0u, DiskAt(dir.file("none"))->GetModificationDate());
}

}  // namespace
