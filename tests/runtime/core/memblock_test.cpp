// Plain blocks: guarded blocks, pointer checks on this platform's addresses, settings reading.
#include "runtime/memblock.h"

#include <gtest/gtest.h>

#include <cstring>

#include "log_capture.h"
#include "runtime/services/settings.h"
#include "support/test_support.h"

namespace {

// Exercises plain blocks under different heap debugging settings. Use installs the settings for a
// test, with checkFree turning on guarded blocks and heapChecks setting how far pointers are
// checked, and TearDown drops them again. FreeBlock's complaints are read from a LogCapture,
// created after the allocation so that it holds only what the free reports. The settings test
// skips Use and reads a file in the private home instead.
class Blocks : public ::testing::Test {
protected:
    void Use(int checkFree, int heapChecks) {
        HeapDebugSettings settings;
        settings.checkFree = checkFree;
        settings.heapChecks = heapChecks;
        settings.heapTracebacks = 0;
        SetHeapDebugSettingsForTest(settings);
    }
    void TearDown() override { ResetHeapDebugSettingsForTest(); }
    qntest::PrivateHome home_;
};

TEST_F(Blocks, HeapBlocksAreFreedOnThisPlatform) {
    // Heap addresses here lie far above the old 32-bit ceiling; they must still be accepted.
    Use(0, 1);
    void* p = AllocBlock(64);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsPlausiblePointer(p, 64));
    LogCapture log;
    FreeBlock(p);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Blocks, PointersNeverHandedOutAreRefused) {
    Use(0, 1);
    void* p = AllocBlock(16);
    int onTheStack = 0;
    LogCapture log;
    // A valid address, but one that no allocation returned, so it has to be refused as firmly as
    // the tiny value 100 below.
    FreeBlock(&onTheStack);
    EXPECT_TRUE(log.Contains("Error: Attempt to free invalid pointer ("));
    log.Clear();
    FreeBlock(reinterpret_cast<void*>(100));
    EXPECT_TRUE(log.Contains("Error: Attempt to free invalid pointer"));
    FreeBlock(p);
}

TEST_F(Blocks, LevelZeroChecksNothing) {
    Use(0, 0);
    // At level 0 even address 16 passes, so a true result says nothing about the pointer.
    EXPECT_TRUE(IsPlausiblePointer(reinterpret_cast<void*>(16), 0));
    void* p = AllocBlock(8);
    LogCapture log;
    FreeBlock(p);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Blocks, ReadableAndWritableLevelsAcceptLiveBlocks) {
    Use(0, 3);
    void* p = AllocBlock(32);
    EXPECT_TRUE(IsPlausiblePointer(p, 32));
    EXPECT_TRUE(IsPlausiblePointer(p, 0));
    EXPECT_FALSE(IsPlausiblePointer(reinterpret_cast<void*>(200), 4));
    FreeBlock(p);
}

TEST_F(Blocks, GuardedBlocksCatchDuplicateFrees) {
    Use(1, 1);
    void* p = AllocBlock(5);
    ASSERT_NE(p, nullptr);
    // The guard data must not cost the caller the 16-byte alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    FreeBlock(p);
    LogCapture log;
    FreeBlock(p);
    EXPECT_TRUE(log.Contains("CheckFreeMem: Duplicate free - ignored."));
}

TEST_F(Blocks, GuardedBlocksCatchOverruns) {
    Use(1, 1);
    unsigned char* p = static_cast<unsigned char*>(AllocBlock(5));
    ASSERT_NE(p, nullptr);
    // A 5-byte request gets 8 bytes; the ninth is the footer's first (lowest) byte.
    p[8] = 0x41;
    LogCapture log;
    FreeBlock(p);
    // The footer is a 32-bit value stored lowest byte first, so overwriting its EF with 41 turns
    // FEEDBEEF into FEEDBE41. The block is not released by this call, which is why it can be
    // repaired and freed below.
    EXPECT_TRUE(log.Contains("CheckFreeMem: Bad footer signature (FEEDBE41) ignored."));
    // Put the footer back so the block can go.
    p[8] = 0xEF;
    log.Clear();
    FreeBlock(p);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Blocks, ReallocKeepsContents) {
    // Runs once with plain and once with guarded blocks. Both p and q are released before the next
    // pass changes the mode, so no block is freed under another setting than the one it was
    // allocated with.
    for (int checkFree : {0, 1}) {
        Use(checkFree, 1);
        char* p = static_cast<char*>(ReallocBlock(nullptr, 0, 4));
        ASSERT_NE(p, nullptr);
        memcpy(p, "abcd", 4);
        char* q = static_cast<char*>(AllocBlock(6));
        memcpy(q, "uvwxyz", 6);
        q = static_cast<char*>(ReallocBlock(q, 6, 100));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(std::string(q, 6), "uvwxyz");
        // An unchanged size gives back the same pointer.
        EXPECT_EQ(ReallocBlock(q, 100, 100), q);
        LogCapture log;
        // A new size of 0 frees the block and returns null, so q must not be used after this.
        EXPECT_EQ(ReallocBlock(q, 100, 0), nullptr);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(ReallocBlock(p, 4, 0), nullptr);
    }
}

TEST_F(Blocks, FirstAllocationThroughReallocCanBeFreed) {
    Use(0, 1);
    // No AllocBlock call comes first in this test, so the realloc path alone must make the pointer
    // acceptable to the checks.
    void* p = ReallocBlock(nullptr, 0, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsPlausiblePointer(p, 32));
    LogCapture log;
    FreeBlock(p);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Blocks, SettingsAreReadFromTheSettingsFile) {
    ResetSettingsFileForTest();
    qntest::WriteFileBytes(GetSettingsFilePath(), "[Debug]\r\nTrackLockers=1\r\nHeapLocks=0\r\n");
    ResetHeapDebugSettingsForTest();
    ReadHeapDebugSettings();
    HeapDebugSettings s = GetHeapDebugSettings();
    EXPECT_EQ(s.heapChecks, 1);
    EXPECT_EQ(s.trackLockers, 1);
    // Comes out as 1 although the file says 0, with TrackLockers on. HeapChecks and the tracebacks
    // are not in the file and also come out as 1.
    EXPECT_EQ(s.heapLocks, 1);
    EXPECT_EQ(s.heapTracebacks, 1);

    qntest::WriteFileBytes(GetSettingsFilePath(), "[Debug]\r\nHeapChecks=-1\r\n");
    ResetSettingsFileForTest();
    ResetHeapDebugSettingsForTest();
    ReadHeapDebugSettings();
    EXPECT_EQ(GetHeapDebugSettings().heapChecks, -1);
    // Still unread: the next operation reads the file again and sees the new value.
    qntest::WriteFileBytes(GetSettingsFilePath(), "[Debug]\r\nHeapChecks=2\r\n");
    ResetSettingsFileForTest();
    // No explicit read here: the allocation itself triggers it, because -1 still counts as unread.
    void* p = AllocBlock(4);
    EXPECT_EQ(GetHeapDebugSettings().heapChecks, 2);
    FreeBlock(p);
    // TearDown resets only the heap settings, so the settings file state has to be dropped here.
    ResetSettingsFileForTest();
}

}  // namespace
