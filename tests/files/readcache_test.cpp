// The shared block cache: blocks made on demand, reused, updated or dropped by writes, and
// evicted a few at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "files/readcache.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// The sequence is fixed, so any slice of a file can be compared with the same slice of the
// returned string.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // 7 and 26 share no factor, so each run of 26 bytes holds every letter once, and i / 26 shifts
    // the next run by one. Bytes 16384 apart differ by 8 or 9 letters, so a block served for its
    // neighbour cannot pass the comparison.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

class ReadCacheTest : public ::testing::Test {
protected:
    // A helper that returns a value cannot use ASSERT_EQ, so a failed open is recorded and the
    // test goes on. The contents stay in bytes for later comparison.
    DiskPtr Make(size_t size, int access = fsRead) {
        bytes = Pattern(size);
        qntest::WriteFileBytes(dir.file("c"), bytes);
        DiskPtr f = DiskAt(dir.file("c"));
        EXPECT_EQ(0, f->Open(access, 0));
        return f;
    }
    qntest::TempDir dir;
    std::string bytes;
};

TEST_F(ReadCacheTest, ReadAcrossABlockBoundaryMakesBothBlocks) {
    DiskPtr f = Make(40000);
    char buffer[10];
    int64_t count = 10;
    uint64_t reads = GetCacheCounters().diskReads;
    // Bytes 16380 to 16389 take four bytes from the block that ends at 16384 and six from the
    // next, hence two blocks and two disk reads.
    EXPECT_EQ(0, f->ReadAt(buffer, &count, 16380, 0));
    EXPECT_EQ(bytes.substr(16380, 10), std::string(buffer, 10));
    EXPECT_EQ(2u, CachedBlockCount(f.get()));
    EXPECT_EQ(reads + 2, GetCacheCounters().diskReads);
    // ReadAt writes the number of bytes read back into count, so it is set again before each call.
    count = 10;
    EXPECT_EQ(0, f->ReadAt(buffer, &count, 16380, 0));
    EXPECT_EQ(reads + 2, GetCacheCounters().diskReads);  // served from the cache
    EXPECT_EQ(bytes.substr(16380, 10), std::string(buffer, 10));
    f->Close();
    EXPECT_EQ(0u, CachedBlockCount(f.get()));
}

TEST_F(ReadCacheTest, WritesUpdateOrDropCachedBlocks) {
    qntest::WriteFileBytes(dir.file("w"), std::string(50, 'x'));
    DiskPtr f = DiskAt(dir.file("w"));
    ASSERT_EQ(0, f->Open(fsRead | fsWrite, 0));
    char buffer[64];
    int64_t count = 64;
    EXPECT_EQ(kFsEndOfFile, f->ReadAt(buffer, &count, 0, 0));
    EXPECT_EQ(50, CachedBlockValidLength(f.get(), 0));
    // The write starts exactly where the 50 valid bytes end, so the cached block can be extended
    // to 60 without a hole.
    EXPECT_EQ(0, f->WriteAt("0123456789", 10, 50, 0));
    EXPECT_EQ(60, CachedBlockValidLength(f.get(), 0));
    count = 64;
    EXPECT_EQ(kFsEndOfFile, f->ReadAt(buffer, &count, 0, 0));
    EXPECT_EQ(60, count);
    EXPECT_EQ("0123456789", std::string(buffer + 50, 10));
    EXPECT_EQ(0, f->WriteAt("gap", 3, 100, 0));
    EXPECT_EQ(-1, CachedBlockValidLength(f.get(), 0));  // a gap drops the block
    count = 64;
    // This brings a block back into the cache; without it the zero count below would prove
    // nothing.
    f->ReadAt(buffer, &count, 0, 0);
    EXPECT_EQ(0, f->WriteAt("R", 1, 0, kSeekFromCurrent));
    EXPECT_EQ(0u, CachedBlockCount(f.get()));  // other modes drop the file's blocks
}

TEST_F(ReadCacheTest, ReadsBeyondFourGigabyteOffsetsAndBadArguments) {
    DiskPtr f = Make(100);
    char buffer[8];
    int64_t count = -1;
    LogCapture log;
    EXPECT_EQ(kFsInvalid, f->ReadAt(buffer, &count, 0, 0));
    EXPECT_TRUE(log.Contains("Invalid length (-1) reading file: "));
    count = 8;
    EXPECT_EQ(kFsInvalid, f->ReadAt(buffer, &count, -5, 0));
    count = 8;
    EXPECT_EQ(kFsInvalid, f->ReadAt(buffer, &count, 0, 9));
    count = 8;
    // The low 32 bits of 5 << 32 are zero, so an offset cut to 32 bits would read the start of the
    // file and succeed.
    EXPECT_EQ(kFsEndOfFile, f->ReadAt(buffer, &count, 5LL << 32, 0));
    EXPECT_EQ(0, count);
    // The position must be above zero, or adding INT64_MAX to it would not overflow.
    f->Seek(10, kSeekFromStart);
    count = 8;
    EXPECT_EQ(kFsEndOfFile, f->ReadAt(buffer, &count, INT64_MAX, kSeekFromCurrent));  // overflows
}

TEST_F(ReadCacheTest, TrimEvictsAtMostTenBlocksPerCall) {
    // blocksInUse counts the blocks of all files, so leftovers from other tests would spoil the
    // exact numbers below.
    FreeAllCacheBlocks();
    DiskPtr f = Make(40 * 16384);
    char buffer[1];
    for (int64_t block = 0; block < 30; ++block) {
        int64_t count = 1;
        ASSERT_EQ(0, f->ReadAt(buffer, &count, block * 16384, 0));
    }
    EXPECT_EQ(30u, GetCacheCounters().blocksInUse);
    SetCacheBlockLimitForTest(5);
    TrimCache();  // (30 - 5) / 10 + 1 = 3 steps
    EXPECT_EQ(27u, GetCacheCounters().blocksInUse);
    // By the same formula the count goes 24, 22, 20, 18, 16, 14 and then down by one to 5 on the
    // fifteenth call; the other five calls show that it stays at the limit.
    for (int i = 0; i < 20; ++i) TrimCache();
    EXPECT_EQ(5u, GetCacheCounters().blocksInUse);
    // A limit of 0 brings back the default of 1024 blocks. Each block counts as 16432 bytes, 48
    // more than its data.
    SetCacheBlockLimitForTest(0);
    uint64_t used = 0, limit = 0;
    GetCacheSize(&used, &limit);
    EXPECT_EQ(5u * 16432, used);
    EXPECT_EQ(1024u * 16432, limit);
}

TEST_F(ReadCacheTest, LargeReadsAndWholeFileContents) {
    DiskPtr f = Make(3 * 1024 * 1024 + 5);
    std::string all(bytes.size() + 10, '\0');
    int64_t count = static_cast<int64_t>(all.size());
    EXPECT_EQ(kFsEndOfFile, f->ReadAt(all.data(), &count, 0, 0));
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), count);
    EXPECT_EQ(bytes, all.substr(0, bytes.size()));
    std::string pieces;
    char chunk[1000];
    // The ReadAt above left the file position at 0, so these sequential reads start at the first
    // byte.
    for (;;) {
        int64_t n = sizeof(chunk);
        StatusCode e = f->Read(chunk, &n);
        // The piece is kept before the status is looked at, because the last 733 bytes arrive
        // together with kFsEndOfFile.
        pieces.append(chunk, static_cast<size_t>(n));
        if (e) {
            EXPECT_EQ(kFsEndOfFile, e);
            break;
        }
    }
    EXPECT_EQ(bytes, pieces);
}

}  // namespace

namespace {

// A write that fails must not leave its bytes in the cache, where later reads would take them
// for the file's contents.
TEST_F(ReadCacheTest, FailedWriteDoesNotReachTheCache) {
    DiskPtr f = Make(100, fsRead);
    char buffer[100];
    int64_t count = 100;
    // The block has to be cached before the write fails; otherwise the later read would come from
    // disk and show nothing about the cache.
    ASSERT_EQ(0, f->ReadAt(buffer, &count, 0, 0));
    EXPECT_NE(0, f->WriteAt("XXXX", 4, 10, 0));  // opened for reading only
    count = 4;
    ASSERT_EQ(0, f->ReadAt(buffer, &count, 10, 0));
    EXPECT_EQ(bytes.substr(10, 4), std::string(buffer, 4));
}

}  // namespace
