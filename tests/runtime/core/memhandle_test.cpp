// Movable handles: values, validation messages, locking, resizing, byte operations, purging.
#include "runtime/memhandle.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "log_capture.h"
#include "runtime/memblock.h"
#include "support/test_support.h"

namespace {

// Exercises movable handles through allocation, locking, resizing, purging and freeing, with error
// reports read from a LogCapture. The fixture sets check level 1 for each test and resets it
// afterwards. The handle table belongs to the whole process, so tests that expect exact handle
// values or a full table need a new one. Those are the HandleChild tests: they skip in a normal
// run, and HandleFresh starts this executable again with an environment variable set and a filter
// naming one of them.
class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        HeapDebugSettings settings;
        settings.checkFree = 0;
        settings.heapChecks = 1;
        settings.heapTracebacks = 1;
        SetHeapDebugSettingsForTest(settings);
    }
    void TearDown() override { ResetHeapDebugSettingsForTest(); }
    qntest::PrivateHome home_;
};

// Runs one test of this executable again in a fresh process and reports whether it passed.
bool RunInChild(const char* filter) {
    pid_t pid = fork();
    if (pid == 0) {
        // Set only in the forked copy, so the parent's own HandleChild tests go on skipping.
        setenv("QN_HANDLE_CHILD", "1", 1);
        std::string arg = std::string("--gtest_filter=") + filter;
        // The exec is what gives an empty handle table; a fork alone would carry over the
        // parent's.
        execl("/proc/self/exe", "child", arg.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stream buffers
        // inherited from the parent, and the nonzero code makes the parent report a failure.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code, so it counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool InChild() { return getenv("QN_HANDLE_CHILD") != nullptr; }

TEST(HandleChild, FirstHandlesOfAFreshTable) {
    if (!InChild()) GTEST_SKIP() << "runs in a fresh process started by HandleFresh";
    HeapDebugSettings settings;
    settings.heapChecks = 1;
    SetHeapDebugSettingsForTest(settings);
    EXPECT_EQ(GetHandleTableCapacity(), 0u);
    EXPECT_EQ(AllocHandle(10), 0x50000000u);
    EXPECT_EQ(GetHandleTableCapacity(), 2340u);
    // The low 20 bits are the table index and the next 8 the sequence byte: this second handle has
    // index 1 and sequence 1, and the first had 0 for both.
    EXPECT_EQ(AllocHandle(0), 0x50100001u);
    LogCapture log;
    // Index 0xFFFFF is 1048575, far past the capacity of 2340.
    EXPECT_FALSE(ValidateHandle(0x500FFFFF));
    EXPECT_TRUE(log.Contains("Error: Attempt to use invalid handle index (500FFFFF)."));
}

TEST(HandleChild, TableStopsShortOfTheIndexLimit) {
    if (!InChild()) GTEST_SKIP() << "runs in a fresh process started by HandleFresh";
    HeapDebugSettings settings;
    settings.heapChecks = 1;
    SetHeapDebugSettingsForTest(settings);
    // Empty handles keep memory use low while the table fills up. 448 growth steps give 448 * 2340
    // = 1048320 entries; one more would make 1050660, over the limit of 1048575, so AllocHandle
    // returns 0.
    uint32_t count = 0;
    while (AllocHandle(0) != 0) ++count;
    // Growth in steps of 2,340 stops before a capacity of 0xFFFFF.
    EXPECT_EQ(count, (0xFFFFFu / 2340u) * 2340u);
    EXPECT_EQ(GetHandleCount(), count);
}

TEST(HandleFresh, FirstHandlesOfAFreshTable) { EXPECT_TRUE(RunInChild("HandleChild.FirstHandlesOfAFreshTable")); }
TEST(HandleFresh, TableStopsShortOfTheIndexLimit) {
    EXPECT_TRUE(RunInChild("HandleChild.TableStopsShortOfTheIndexLimit"));
}

TEST_F(Handles, ValidationMessages) {
    LogCapture log;
    EXPECT_FALSE(ValidateHandle(0x40000001));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back(), "Error: Attempt to use invalid handle value (40000001).");

    MemHandle h = AllocHandle(4);
    // FreeHandle zeroes the variable it is given, so a copy is needed to try the old value.
    MemHandle stale = h;
    FreeHandle(&h);
    EXPECT_EQ(h, 0u);
    log.Clear();
    EXPECT_FALSE(ValidateHandle(stale));
    EXPECT_TRUE(log.Contains("Error: Attempt to use freed handle"));
    // The freed entry is reused first, with another sequence byte.
    MemHandle again = AllocHandle(4);
    EXPECT_EQ(again & 0xFFFFF, stale & 0xFFFFF);
    EXPECT_NE(again, stale);
    log.Clear();
    // The slot is live again, so the old value is now reported as unowned rather than freed; the
    // sequence byte is what tells the two handles apart.
    EXPECT_FALSE(ValidateHandle(stale));
    EXPECT_TRUE(log.Contains("Error: Attempt to use an unowned handle"));
    EXPECT_TRUE(ValidateHandle(again));
    FreeHandle(&again);
}

TEST_F(Handles, LockUnlockAndEmptyBlocks) {
    MemHandle h = AllocHandle(0);
    uint8_t flags = 0xFF;
    void* p = LockHandle(h, &flags);
    // An empty handle still locks to a real pointer, so null can be taken as failure.
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(IsHandleLocked(h));
    LockHandle(h, &flags);
    // The flags give the state before this call: 0 for the first lock, the locked flag for the
    // second. Locks are counted, so two unlocks are needed below.
    EXPECT_EQ(flags, kHandleLockedFlag);
    UnlockHandle(h);
    EXPECT_TRUE(IsHandleLocked(h));
    UnlockHandle(h);
    EXPECT_FALSE(IsHandleLocked(h));
    LogCapture log;
    UnlockHandle(h);
    EXPECT_TRUE(log.Contains("with bad refcount (0)"));
    EXPECT_EQ(LockHandle(0), nullptr);
    FreeHandle(&h);
}

TEST_F(Handles, ResizingALockedHandleIsRefused) {
    MemHandle h = AllocHandleClear(8);
    void* before = LockHandle(h);
    LogCapture log;
    EXPECT_EQ(ResizeHandle(h, 100), 4804);
    EXPECT_EQ(GetHandleLength(h), 8u);
    // The same pointer shows that the refused resize did not move the block. This is a second
    // lock, hence the two unlocks before the resize is tried again.
    EXPECT_EQ(LockHandle(h), before);
    EXPECT_TRUE(log.Contains("Error: Nested attempt by <mainline> to resize a locked (1) handle"));
    UnlockHandle(h);
    UnlockHandle(h);
    EXPECT_EQ(ResizeHandle(h, 100), 0);
    EXPECT_EQ(GetHandleLength(h), 100u);
    FreeHandle(&h);
}

TEST_F(Handles, FreeingALockedHandleFreesItAndSaysSo) {
    MemHandle h = AllocHandle(8);
    ASSERT_NE(LockHandle(h), nullptr);
    uint32_t live = GetHandleCount();
    LogCapture log;
    // Unlike a resize, freeing goes ahead despite the lock, so any pointer from LockHandle is dead
    // afterwards.
    FreeHandle(&h);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(GetHandleCount(), live - 1);
    EXPECT_TRUE(log.Contains("Error:"));
}

TEST_F(Handles, ByteOperations) {
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes("abcdefghij", &h, 10), 0);
    EXPECT_EQ(AppendHandleBytes("XY", h, 2), 0);
    EXPECT_EQ(GetHandleLength(h), 12u);
    char out[16] = {};
    // Goes in as the room in the buffer and comes back as the number of bytes copied, so it must
    // be set again before each copy.
    uint32_t count = sizeof out;
    EXPECT_EQ(CopyHandleBytes(h, out, &count), 0);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(std::string(out, 12), "abcdefghijXY");

    // 8 + 5 = 13 runs past the 12 bytes, so nothing is deleted; a negative count is refused in the
    // same way.
    EXPECT_EQ(DeleteHandleBytes(h, 8, 5), 4800);
    EXPECT_EQ(DeleteHandleBytes(h, 8, -1), 4800);
    // Takes out "cde", the 3 bytes from offset 2, and closes the gap.
    EXPECT_EQ(DeleteHandleBytes(h, 2, 3), 0);
    count = sizeof out;
    CopyHandleBytes(h, out, &count);
    EXPECT_EQ(std::string(out, count), "abfghijXY");

    EXPECT_EQ(SetHandleBytes(nullptr, h, 4), 4800);
    // The call returned an error for the null source, yet the handle now has the new length of 4.
    EXPECT_EQ(GetHandleLength(h), 4u);
    EXPECT_EQ(SetHandleBytes("wxyz", h, 4), 0);

    MemHandle copy = CloneHandle(h);
    ASSERT_NE(copy, 0u);
    count = 4;
    CopyHandleBytes(copy, out, &count);
    EXPECT_EQ(std::string(out, 4), "wxyz");
    FreeHandle(&copy);
    FreeHandle(&h);

    // Adding no bytes succeeds without regard to the handle; the same bad handle gives 4801 once
    // there is a byte to add.
    EXPECT_EQ(AppendHandleBytes("x", 0x40000001, 0), 0);
    LogCapture log;
    EXPECT_EQ(AppendHandleBytes("x", 0x40000001, 1), 4801);
}

TEST_F(Handles, GrowingAndShrinkingKeepTheBytes) {
    OwnedHandle h(AllocHandle(0));
    std::string expected;
    // The pieces are 2 to 4 bytes long and add up to 20 + 270 + 1600 = 1890 bytes, so the handle
    // grows in many small steps.
    for (int i = 0; i < 500; ++i) {
        std::string piece = std::to_string(i) + "\t";
        ASSERT_EQ(AppendHandleBytes(piece.data(), h.get(), static_cast<uint32_t>(piece.size())), 0);
        expected += piece;
    }
    ASSERT_EQ(GetHandleLength(h.get()), expected.size());
    ASSERT_EQ(ResizeHandle(h.get(), 10), 0);
    EXPECT_EQ(GetHandleLength(h.get()), 10u);
    // Declared after the owner, so it is destroyed first and the handle is unlocked before it is
    // freed.
    HandleLock lock(h.get());
    EXPECT_EQ(std::string(lock.as<char>(), 10), expected.substr(0, 10));
}

TEST_F(Handles, DeleteAtTheEndOfTheBlock) {
    MemHandle h = AllocHandle(10);
    EXPECT_EQ(DeleteHandleBytes(h, 8, 3), 4800);
    // 8 + 2 = 10 ends exactly at the block's end, which is allowed; 8 + 3 above is one byte too
    // many.
    EXPECT_EQ(DeleteHandleBytes(h, 8, 2), 0);
    EXPECT_EQ(GetHandleLength(h), 8u);
    FreeHandle(&h);
}

TEST_F(Handles, PurgingAndReloading) {
    MemHandle purgeable = AllocHandle(100);
    MemHandle locked = AllocHandle(100);
    MemHandle plain = AllocHandle(100);
    MarkHandlePurgeable(purgeable);
    MarkHandlePurgeable(locked);
    LockHandle(locked);
    // Only the handle that is marked and unlocked can go, and its 100 bytes just meet the request.
    // The locked one is marked too but passed over, so the next call cannot find even 1 byte.
    EXPECT_TRUE(PurgeHandles(100));
    EXPECT_FALSE(PurgeHandles(1));  // nothing left to purge
    EXPECT_TRUE(IsHandlePurged(purgeable));
    EXPECT_FALSE(IsHandlePurged(locked));
    EXPECT_FALSE(IsHandlePurged(plain));
    {
        LogCapture log;
        EXPECT_EQ(LockHandle(purgeable), nullptr);
        EXPECT_TRUE(log.Contains("Error: Attempt to lock purged handle"));
    }
    // The length outlives the purged data, so a caller can still ask how much to reload.
    EXPECT_EQ(GetHandleLength(purgeable), 100u);
    EXPECT_EQ(ReloadHandle(purgeable, 100), 0);
    EXPECT_FALSE(IsHandlePurged(purgeable));
    EXPECT_NE(LockHandle(purgeable), nullptr);
    UnlockHandle(purgeable);
    UnlockHandle(locked);
    FreeHandle(&purgeable);
    FreeHandle(&locked);
    FreeHandle(&plain);
}

TEST_F(Handles, ScopedHelpers) {
    OwnedHandle owned(AllocHandle(3));
    {
        HandleLock lock(owned.get());
        ASSERT_TRUE(lock);
        memcpy(lock.data(), "abc", 3);
        EXPECT_TRUE(IsHandleLocked(owned.get()));
    }
    EXPECT_FALSE(IsHandleLocked(owned.get()));
    // Taken while the outer handle is live, so an equal count afterwards shows that the inner
    // owner freed its own.
    uint32_t live = GetHandleCount();
    { OwnedHandle gone(AllocHandle(1)); }
    EXPECT_EQ(GetHandleCount(), live);
}

}  // namespace
