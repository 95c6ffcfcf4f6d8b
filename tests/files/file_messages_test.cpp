// File messages with 64-bit numbers print them whole, and the file layer never opens a FIFO or a
// device for transfers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "files/fserrors.h"
#include "files/fslog.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

void Collect(const std::string& line, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

TEST(FileMessages, OffsetsBeyondFourGigabytesArePrintedWhole) {
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("f"), "0123456789");
    DiskPtr f = DiskAt(dir.file("f"));
    ASSERT_EQ(0, f->Open(fsRead, 0));
    std::vector<std::string> lines;
    SetFileLogObserver(&Collect, &lines);
    char buffer[4];
    int64_t count = 4;
    // -5 GB: a 32-bit reading would print 1073741824 or -1073741824.
    EXPECT_EQ(kFsInvalid, f->ReadAt(buffer, &count, -(5LL << 30), 0));
    count = -(5LL << 30);
    EXPECT_EQ(kFsInvalid, f->ReadAt(buffer, &count, 0, 0));
    SetFileLogObserver(nullptr, nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Invalid offset (-5368709120) reading file: " + dir.file("f"));
    EXPECT_EQ(lines[1], "Invalid length (-5368709120) reading file: " + dir.file("f"));
}

TEST(FileMessages, SpecialFilesAreNotOpened) {
    qntest::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (int access : {fsRead, fsRead | fsWrite}) {
        DiskPtr f = DiskAt(dir.file("fifo"));
        EXPECT_NE(0, f->Open(access, 0));  // returns at once instead of waiting for a writer
        EXPECT_FALSE(f->IsOpen());
    }
    DiskPtr device = DiskAt("/dev/null");
    EXPECT_NE(0, device->Open(fsRead | fsWrite, 0));
}

}  // namespace
