// File operation requests: codes that are not executed, statistics, and the request results.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "files/fileops.h"
#include "file_test_helpers.h"
#include "files/fserrors.h"
#include "support/test_support.h"

namespace {

// Runs FileOpRequest objects through RunFileRequest, where op picks the operation and the other
// fields carry arguments in and results out. Failures come back as system error numbers, which
// MapFileSystemError turns into file-system codes, or directly as a file-system code. The counters
// per operation belong to the process, not to a test, and count refused requests too.
TEST(FileOps, CodesThatAreNotExecuted) {
    for (int32_t code : {0, 9, 20, 21, 22, 23}) {
        // The count is compared with its value just before the call, so requests run earlier in
        // the process don't disturb the check.
        FileOpStatistics before = GetFileOperationStatistics(code);
        FileOpRequest r;
        r.op = code;
        EXPECT_EQ(static_cast<uint32_t>(kFsUnsupported), RunFileRequest(&r, true)) << code;
        EXPECT_EQ(before.count + 1, GetFileOperationStatistics(code).count) << code;
    }
    FileOpRequest r;
    // 24 lies just past the highest code tried above and is refused in the same way; its name is
    // the same "<Other>" as that of code 0.
    r.op = 24;
    EXPECT_EQ(static_cast<uint32_t>(kFsUnsupported), RunFileRequest(&r, true));
    EXPECT_EQ(0, IsFileOperationSupported(9));
    EXPECT_EQ(1, IsFileOperationSupported(19));
    EXPECT_STREQ("GetAFPInfo", FileOperationName(13));
    EXPECT_STREQ("<Other>", FileOperationName(0));
    EXPECT_STREQ("<Other>", FileOperationName(24));
}

TEST(FileOps, CreateOpenWriteReadSeekClose) {
    qntest::TempDir dir;
    std::string path = dir.file("f");
    FileOpRequest c;
    c.op = kFileOpCreate;
    c.a = path.data();
    EXPECT_EQ(0u, RunFileRequest(&c, true));
    // Creating leaves no descriptor open, so the file has to be opened by a second request.
    EXPECT_EQ(-1, c.fd);
    EXPECT_EQ(80u, RunFileRequest(&c, true));  // exists
    EXPECT_EQ(kFsExists, MapFileSystemError(80));

    FileOpRequest o;
    o.op = kFileOpOpen;
    o.a = path.data();
    o.x = O_RDWR;
    ASSERT_EQ(0u, RunFileRequest(&o, true));
    ASSERT_GE(o.fd, 0);
    FileOpRequest w;
    w.op = kFileOpWrite;
    w.fd = o.fd;
    w.a = const_cast<char*>("hello");
    w.count = 5;
    // The write starts at offset 3, so the five bytes make the file 3 + 5 = 8 bytes long.
    w.x = 3;
    EXPECT_EQ(0u, RunFileRequest(&w, true));
    EXPECT_EQ(5, w.count);
    FileOpRequest s;
    s.op = kFileOpSeek;
    s.fd = o.fd;
    // With y = 2 the seek lands on the end of the file, and the new position, 8, comes back in x.
    s.y = 2;
    EXPECT_EQ(0u, RunFileRequest(&s, true));
    EXPECT_EQ(8, s.x);
    char buffer[16] = {};
    FileOpRequest rd;
    rd.op = kFileOpRead;
    rd.fd = o.fd;
    rd.a = buffer;
    // Asks for more than the file holds: from offset 3 only 5 bytes remain, and count is changed
    // from 16 to 5. The buffer was zeroed, so the text ends correctly for the string comparison.
    rd.count = 16;
    rd.x = 3;
    EXPECT_EQ(0u, RunFileRequest(&rd, true));
    EXPECT_EQ(5, rd.count);
    EXPECT_STREQ("hello", buffer);
    FileOpRequest cl;
    cl.op = kFileOpClose;
    cl.fd = o.fd;
    EXPECT_EQ(0u, RunFileRequest(&cl, true));
    EXPECT_EQ(kFsInvalid, MapFileSystemError(RunFileRequest(&cl, true)));  // closed already: bad handle

    FileOpRequest n;
    n.op = kFileOpFindNext;
    // The listing handle is passed by address in a; -1 stands for no open listing and is refused.
    int32_t none = -1;
    n.a = &none;
    EXPECT_EQ(static_cast<uint32_t>(kFsInvalid), RunFileRequest(&n, true));
    FileOpRequest d;
    d.op = kFileOpIsDir;
    d.a = const_cast<char*>(dir.path().c_str());
    // This operation returns its answer, 1 or 0, where the others return an error number.
    EXPECT_EQ(1u, RunFileRequest(&d, true));
    d.a = path.data();
    EXPECT_EQ(0u, RunFileRequest(&d, true));
}

TEST(FileOps, OpeningAFolderForTransfersIsRefused) {
    qntest::TempDir dir;
    FileOpRequest o;
    o.op = kFileOpOpen;
    o.a = const_cast<char*>(dir.path().c_str());
    o.x = O_RDONLY;
    // Error 5 is access denied. The refusal has to come from the file layer, since the system
    // itself would open a folder read-only.
    EXPECT_EQ(5u, RunFileRequest(&o, true));
    EXPECT_EQ(-1, o.fd);
}

TEST(FileOps, StatisticsReport) {
    FileOpRequest r;
    // One refused request gives FlushVol a nonzero count, so the missing row and the zero at the
    // end really prove something.
    r.op = kFileOpFlushVol;
    RunFileRequest(&r, true);
    filetest::LogCapture log;
    PrintWorkerStatistics(1);
    ASSERT_FALSE(log.lines().empty());
    // The report depends on whether the process has worker threads, so both forms are accepted.
    if (log.lines()[0] == "WORKER STATISTICS:") {
        // A row for each executed operation, none for the codes that never run.
        EXPECT_EQ(2u + 18u, log.lines().size());
        EXPECT_TRUE(log.Contains("      Create:"));
        EXPECT_FALSE(log.Contains("FlushVol"));
    } else {
        EXPECT_EQ("This server has no worker threads.", log.lines()[0]);
    }
    // The argument 1 also resets the counters, and this holds for either form of the report.
    EXPECT_EQ(0, GetFileOperationStatistics(kFileOpFlushVol).count);
}

}  // namespace
