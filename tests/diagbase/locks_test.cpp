// Re-entrant locks, guards, counters, events and reader/writer locks.
#include "diagnostics/base/locks.h"

#include <gtest/gtest.h>

#include <thread>

// Checks the locking types from one thread, with short helper threads where a second owner is
// needed. The locks are re-entrant, so an attempt by the holder would succeed and prove nothing
// about exclusion. Each helper is joined at once, which makes its result safe to read and keeps
// the steps in order. A helper that gets a lock also releases it, because ownership belongs to the
// thread.
TEST(CriticalLock, ZeroInitialisedStaticIsReentrantAndExclusive) {
    static CriticalLock lock;
    CriticalLockEnter(&lock);
    CriticalLockEnter(&lock);  // the holder may enter again
    bool other = true;
    std::thread([&] { other = CriticalLockTryEnter(&lock); }).join();
    EXPECT_FALSE(other);
    // The first leave only undoes the second enter, and the lock is free after the next one.
    EXPECT_EQ(CriticalLockLeave(&lock), 0);
    CriticalLockLeave(&lock);
    std::thread([&] {
        other = CriticalLockTryEnter(&lock);
        if (other) CriticalLockLeave(&lock);
    }).join();
    EXPECT_TRUE(other);
    CriticalLockDelete(&lock);
    CriticalLockDelete(&lock);  // a second delete does nothing
}

TEST(CMutexGuard, RetargetAndTry) {
    CMutex a, b;
    {
        CMutexGuard g(&a);
        bool locked = true;
        std::thread([&] { locked = a.TryLock(); }).join();
        EXPECT_FALSE(locked);
        // Moving the guard releases a before the helper tries it.
        g.Retarget(&b);
        std::thread([&] {
            locked = a.TryLock();
            if (locked) a.Unlock();
        }).join();
        EXPECT_TRUE(locked);
        EXPECT_EQ(g.Held(), &b);
    }
    CMutexGuard t;
    EXPECT_TRUE(t.TryRetarget(&a));
    t.Retarget(nullptr);
    EXPECT_EQ(t.Held(), nullptr);
}

TEST(CLockedCounter64, Operations) {
    CLockedCounter64 c;
    EXPECT_EQ(c.Get(), 0);
    EXPECT_EQ(c.Set(10), 10);
    EXPECT_EQ(c.Increment(), 11);
    EXPECT_EQ(c.Decrement(), 10);
    EXPECT_EQ(c.Add(5), 15);
    // The counter is signed: 15 - 20 = -5, and -5 * -3 = 15 below. Then 15 / 4 gives 3, 3 % 2
    // gives 1, and dividing by 0 leaves that 1 unchanged.
    EXPECT_EQ(c.Subtract(20), -5);
    EXPECT_EQ(c.Multiply(-3), 15);
    EXPECT_EQ(c.Divide(4), 3u);
    EXPECT_EQ(c.Remainder(2), 1u);
    EXPECT_EQ(c.Divide(0), 1u);  // no division by zero
}

TEST(CMutexEvent, SignalWakesWaiter) {
    CMutexEvent e;
    e.Lock();
    // Nobody has signalled yet, so the wait runs into its limit and returns false.
    EXPECT_FALSE(e.WaitMicros(1000));
    std::thread t([&] { e.Signal(); });
    e.Wait();
    e.Unlock();
    t.join();
}

TEST(CRWLock, ReadersExcludeWritersAndUpgrade) {
    CRWLock lock;
    CRWLockGuard reader(&lock);
    EXPECT_FALSE(lock.TryWrite());
    EXPECT_TRUE(lock.TryRead());
    // The extra read has to go first, since the upgrade succeeds at once only for a sole reader.
    lock.ReleaseRead();
    EXPECT_EQ(reader.Upgrade(), 0);  // the only reader: upgraded at once
    EXPECT_TRUE(reader.IsWrite());
    // Upgrading a guard that already writes succeeds and is not counted, so the statistics below
    // show one upgrade.
    EXPECT_EQ(reader.Upgrade(), 0);
    bool read = true;
    std::thread([&] { read = lock.TryRead(); }).join();
    EXPECT_FALSE(read);
    reader.Release();
    EXPECT_TRUE(lock.TryWrite());
    lock.ReleaseWrite();
    RWLockStats stats;
    lock.CopyStatistics(&stats);
    EXPECT_EQ(stats.reads, 1u);
    EXPECT_EQ(stats.upgrades, 1u);
}

TEST(CRWLockGuard, TryAcquireSameModeChangesNothing) {
    CRWLock lock;
    CRWLockGuard g;
    EXPECT_TRUE(g.TryAcquire(&lock, true));
    // Asking for the mode already held returns false but keeps the lock. Asking for the other mode
    // switches it.
    EXPECT_FALSE(g.TryAcquire(&lock, true));
    EXPECT_TRUE(g.IsWrite());
    EXPECT_TRUE(g.TryAcquire(&lock, false));
    EXPECT_FALSE(g.IsWrite());
}

TEST(CRWLockPool, EntriesAreSharedPerSlotAndRecycled) {
    CRWLockPool* pool = CRWLockPool::Make();
    CRWLockPool::Entry* slotA = nullptr;
    CRWLockPool::Entry* slotB = nullptr;
    CRWLockPool::Entry* a = pool->Acquire(&slotA);
    // The second acquire finds the entry through the slot and adds a use, so two releases are
    // needed before the slot is cleared.
    EXPECT_EQ(pool->Acquire(&slotA), a);
    EXPECT_NE(pool->LockOf(a), nullptr);
    pool->Release(&slotA);
    EXPECT_EQ(slotA, a);  // still used once
    pool->Release(&slotA);
    EXPECT_EQ(slotA, nullptr);
    EXPECT_EQ(pool->Acquire(&slotB), a);  // the freed entry is reused
    delete pool;  // releases the active entry and clears its client's slot
    EXPECT_EQ(slotB, nullptr);
    EXPECT_EQ(RunLockPoolSelfTest(nullptr, 1000), 0);
}
