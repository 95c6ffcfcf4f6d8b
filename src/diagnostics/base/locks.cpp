// Locks over recursive pthread mutexes and condition variables.
#include "diagnostics/base/locks.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <ctime>
#include <new>

#include "diagnostics/base/clock.h"

// Builds mutexes, counters, events, reader-writer locks and a pool of such locks on one
// self-initialising recursive mutex. A CriticalLock goes from state 0 (untouched) through 1 (being
// set up) to 2 (ready), and the entering functions call this one first, so a zeroed lock needs no
// explicit set-up. CMutex wraps it, and guards, counters and events build on CMutex. CRWLock
// combines a writer mutex, an atomic reader count and an event that wakes a writer waiting for
// readers to leave.
void CriticalLockInit(CriticalLock* lock) {
    uint32_t expected = 0;
    if (lock->state.load(std::memory_order_acquire) == 2) return;
    if (lock->state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&lock->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        // The release store pairs with the acquire loads of the state: a thread that reads 2 also
        // sees the finished mutex.
        lock->state.store(2, std::memory_order_release);
        return;
    }
    // Another thread is setting it up: wait until it is ready.
    while (lock->state.load(std::memory_order_acquire) != 2) sched_yield();
}

void CriticalLockEnter(CriticalLock* lock) {
    CriticalLockInit(lock);
    pthread_mutex_lock(&lock->mutex);
}

bool CriticalLockTryEnter(CriticalLock* lock) {
    CriticalLockInit(lock);
    // The mutex is recursive, so this also succeeds for the thread that already holds it; each
    // success needs its own CriticalLockLeave.
    return pthread_mutex_trylock(&lock->mutex) == 0;
}

int CriticalLockLeave(CriticalLock* lock) {
    if (lock->state.load(std::memory_order_acquire) == 2) pthread_mutex_unlock(&lock->mutex);
    return 0;
}

void CriticalLockDelete(CriticalLock* lock) {
    uint32_t expected = 2;
    // Only a ready lock is destroyed, so a second delete does nothing. State 0 lets a later enter
    // set the lock up again. No thread may hold the mutex at this point.
    if (lock->state.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) pthread_mutex_destroy(&lock->mutex);
}

CMutex::CMutex() { CriticalLockInit(&lock_); }
CMutex::~CMutex() { CriticalLockDelete(&lock_); }
void CMutex::Lock() { CriticalLockEnter(&lock_); }
bool CMutex::TryLock() { return CriticalLockTryEnter(&lock_); }
void CMutex::Unlock() { CriticalLockLeave(&lock_); }

void CMutexGuard::Retarget(CMutex* mutex) {
    // The old mutex is released before the new one is taken, so the guard never holds two.
    // Retargeting to the same mutex therefore opens a short gap in which another thread can enter.
    if (mutex_) mutex_->Unlock();
    mutex_ = mutex;
    if (mutex_) mutex_->Lock();
}

bool CMutexGuard::TryRetarget(CMutex* mutex) {
    if (mutex_) mutex_->Unlock();
    // The old mutex is gone even when the try fails; the guard is then empty.
    mutex_ = nullptr;
    if (mutex && mutex->TryLock()) mutex_ = mutex;
    return mutex_ != nullptr;
}

int64_t CLockedCounter64::Set(int64_t v) { CMutexGuard g(this); value_ = v; return v; }
int64_t CLockedCounter64::Increment() { CMutexGuard g(this); return ++value_; }
int64_t CLockedCounter64::Decrement() { CMutexGuard g(this); return --value_; }
int64_t CLockedCounter64::Add(int64_t v) {
    CMutexGuard g(this);
    // Unsigned arithmetic makes an overflow wrap around; in signed arithmetic it would be
    // undefined.
    value_ = static_cast<int64_t>(static_cast<uint64_t>(value_) + static_cast<uint64_t>(v));
    return value_;
}
int64_t CLockedCounter64::Subtract(int64_t v) {
    CMutexGuard g(this);
    value_ = static_cast<int64_t>(static_cast<uint64_t>(value_) - static_cast<uint64_t>(v));
    return value_;
}
int64_t CLockedCounter64::Multiply(int64_t v) {
    CMutexGuard g(this);
    value_ = static_cast<int64_t>(static_cast<uint64_t>(value_) * static_cast<uint64_t>(v));
    return value_;
}
uint64_t CLockedCounter64::Divide(uint64_t v) {
    CMutexGuard g(this);
    // Divides the bits as an unsigned number: a stored -1 divided by 2 gives 9223372036854775807.
    // A zero divisor leaves the value unchanged.
    if (v != 0) value_ = static_cast<int64_t>(static_cast<uint64_t>(value_) / v);
    return static_cast<uint64_t>(value_);
}
uint64_t CLockedCounter64::Remainder(uint64_t v) {
    CMutexGuard g(this);
    if (v != 0) value_ = static_cast<int64_t>(static_cast<uint64_t>(value_) % v);
    return static_cast<uint64_t>(value_);
}
int64_t CLockedCounter64::Get() { CMutexGuard g(this); return value_; }

CMutexEvent::CMutexEvent() {
    pthread_mutex_init(&eventMutex_, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must be the same clock that WaitMicros reads for its end time; being monotonic, it is not
    // moved by changes to the calendar time.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&eventCond_, &attr);
    pthread_condattr_destroy(&attr);
}

CMutexEvent::~CMutexEvent() {
    pthread_cond_destroy(&eventCond_);
    pthread_mutex_destroy(&eventMutex_);
}

void CMutexEvent::Wait() {
    // The caller must hold the mutex exactly once, since one Unlock does not free a recursive
    // mutex that was locked twice. A signal that arrives before the wait begins is not lost,
    // because signalled_ remembers it.
    Unlock();
    pthread_mutex_lock(&eventMutex_);
    while (!signalled_) pthread_cond_wait(&eventCond_, &eventMutex_);
    signalled_ = false;  // auto-reset
    pthread_mutex_unlock(&eventMutex_);
    Lock();
}

bool CMutexEvent::WaitMicros(uint64_t micros) {
    Unlock();
    struct timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    // Only whole milliseconds count: 5000 gives 5 ms, 999 gives no wait.
    uint64_t millis = micros / 1000;
    until.tv_sec += static_cast<time_t>(millis / 1000);
    until.tv_nsec += static_cast<long>((millis % 1000) * 1000000);
    // The nanoseconds must stay below one second. Waiting 1999 ms from a reading of 500,000,000 ns
    // gives 1,499,000,000, which becomes one more second and 499,000,000.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&eventMutex_);
    int rc = 0;
    while (!signalled_ && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&eventCond_, &eventMutex_, &until);
    // Judged by the flag and not by rc, so a signal that arrives together with the timeout still
    // counts.
    bool got = signalled_;
    signalled_ = false;
    pthread_mutex_unlock(&eventMutex_);
    Lock();
    return got;
}

void CMutexEvent::Signal() {
    pthread_mutex_lock(&eventMutex_);
    // A flag and not a count: several signals before a wait release only one waiter.
    signalled_ = true;
    pthread_cond_signal(&eventCond_);
    pthread_mutex_unlock(&eventMutex_);
}

namespace {

// Records one wait in the lock's statistics when it goes out of scope.
class CLockWaitTimer {
public:
    CLockWaitTimer(CMutex* statsMutex, uint32_t* count, uint32_t* longest)
        : mutex_(statsMutex), count_(count), longest_(longest) { deadline_.Restart(); }
    // Runs when the acquiring function returns, with the lock already obtained, so it measures the
    // wait and not the time the lock is held.
    ~CLockWaitTimer() {
        uint32_t elapsed = deadline_.ElapsedMillis32();
        CMutexGuard g(mutex_);
        if (elapsed > *longest_) *longest_ = elapsed;
        ++*count_;
    }
private:
    CMutex* mutex_;
    uint32_t* count_;
    uint32_t* longest_;
    CDeadline deadline_;
};

}  // namespace

CRWLock::CRWLock() = default;
CRWLock::~CRWLock() = default;

void CRWLock::AcquireRead() {
    CLockWaitTimer t(&statsMutex_, &stats_.reads, &stats_.longestReadWait);
    writer_.Lock();
    // Counted while writer_ is held, so a writer that owns writer_ sees the reader count only
    // fall.
    readers_.fetch_add(1);
    writer_.Unlock();
}

bool CRWLock::TryRead() {
    if (!writer_.TryLock()) return false;
    readers_.fetch_add(1);
    writer_.Unlock();
    return true;
}

void CRWLock::ReleaseRead() {
    // fetch_sub returns the old count, so 1 means that the last reader has just left.
    if (readers_.fetch_sub(1) == 1) drain_.Signal();
}

void CRWLock::DrainReaders() {
    for (int i = 0; i < 1024 && readers_.load() != 0; ++i) sched_yield();
    // An old signal may still be stored in drain_ and end the wait early, so the reader count
    // decides and not the result of the wait.
    while (readers_.load() != 0) {
        drain_.Lock();
        drain_.WaitMicros(5000);  // a release between the test and the wait is caught next round
        drain_.Unlock();
    }
}

void CRWLock::AcquireWrite() {
    CLockWaitTimer t(&statsMutex_, &stats_.writes, &stats_.longestWriteWait);
    // Shuts out new readers first, then waits for the present ones. A thread that still has a read
    // lock must not come here: it would wait for its own count.
    writer_.Lock();
    DrainReaders();
}

bool CRWLock::TryWrite() {
    if (!writer_.TryLock()) return false;
    // On success writer_ stays locked; holding it with no readers is the write lock.
    if (readers_.load() == 0) return true;
    writer_.Unlock();
    return false;
}

bool CRWLock::TryUpgrade() {
    // On failure the caller keeps its read lock. On success writer_ is taken before the read count
    // is dropped, so no other writer can slip in between.
    if (!writer_.TryLock()) return false;
    CLockWaitTimer t(&statsMutex_, &stats_.upgrades, &stats_.longestUpgradeWait);
    // The caller's own read must be given up first, or DrainReaders would never reach zero.
    ReleaseRead();
    DrainReaders();
    return true;
}

void CRWLock::ReleaseWrite() { writer_.Unlock(); }

void CRWLock::CopyStatistics(RWLockStats* out) {
    if (!out) return;
    CMutexGuard g(&statsMutex_);
    *out = stats_;
}

void CRWLockGuard::Release() {
    if (lock_) {
        if (write_) lock_->ReleaseWrite();
        else lock_->ReleaseRead();
    }
    lock_ = nullptr;
    write_ = false;
}

void CRWLockGuard::Retarget(CRWLock* lock) {
    // Asking for the same lock changes nothing, so a guard that holds it for writing stays a
    // writer.
    if (lock == lock_ && lock) return;
    Release();
    if (!lock) return;
    lock_ = lock;
    write_ = false;
    lock->AcquireRead();
}

bool CRWLockGuard::TryAcquire(CRWLock* lock, bool write) {
    // False here means "nothing new acquired"; the guard still holds the lock in that mode. In the
    // other cases the old lock is released first, so a failed try leaves the guard empty.
    if (lock && lock == lock_ && write == write_) return false;
    Release();
    if (!lock) return false;
    if (write ? lock->TryWrite() : lock->TryRead()) {
        lock_ = lock;
        write_ = write;
        return true;
    }
    return false;
}

int CRWLockGuard::Upgrade() {
    if (!lock_ || write_) return 0;
    if (lock_->TryUpgrade()) {
        write_ = true;
        return 0;
    }
    CRWLock* lock = lock_;
    // Another thread is ahead in writer_ and may be waiting for this read to end, so holding on to
    // it could block both. The result 1 tells the caller that the lock was given up for a moment
    // and that data read earlier may have changed.
    lock->ReleaseRead();
    lock->AcquireWrite();
    write_ = true;
    return 1;
}

// An entry sits either in the active list or in the free list. The owner field keeps the address
// of the caller's slot variable, so that variable must not move while the entry is active.
struct CRWLockPool::Entry {
    int32_t useCount = 0;
    CRWLock lock;
    Entry* next = nullptr;
    Entry* prev = nullptr;
    Entry** owner = nullptr;
};

CRWLockPool* CRWLockPool::Make() { return new (std::nothrow) CRWLockPool(); }
CRWLockPool::CRWLockPool() = default;

CRWLockPool::~CRWLockPool() {
    mutex_.Lock();
    while (active_) {
        Entry* head = active_;
        // Makes the next Release the last one, however many uses are left. Release writes null
        // through the owner, so the slot variables must still exist when the pool is destroyed.
        head->useCount = 1;
        mutex_.Unlock();
        Release(head->owner);
        mutex_.Lock();
    }
    while (free_) {
        Entry* e = free_;
        free_ = e->next;
        delete e;
    }
    mutex_.Unlock();
}

CRWLockPool::Entry* CRWLockPool::Acquire(Entry** slot) {
    if (!slot) return nullptr;
    CMutexGuard g(&mutex_);
    if (*slot) {
        // Callers that share a slot share one entry: two calls give a count of 2, and the slot is
        // cleared by the second Release.
        ++(*slot)->useCount;
        return *slot;
    }
    Entry* e = free_;
    if (e) free_ = e->next;
    else e = new (std::nothrow) Entry();
    if (!e) return nullptr;
    e->prev = nullptr;
    e->next = active_;
    if (active_) active_->prev = e;
    active_ = e;
    e->owner = slot;
    e->useCount = 1;
    *slot = e;
    return e;
}

CRWLock* CRWLockPool::LockOf(Entry* entry) { return entry ? &entry->lock : nullptr; }

void CRWLockPool::Release(Entry** slot) {
    if (!slot) return;
    CMutexGuard g(&mutex_);
    Entry* e = *slot;
    if (!e) return;
    if (--e->useCount != 0) return;
    if (e->prev) e->prev->next = e->next;
    else active_ = e->next;
    if (e->next) e->next->prev = e->prev;
    e->owner = nullptr;
    *slot = nullptr;
    e->prev = nullptr;
    e->next = free_;
    // The entry is kept for reuse with its lock as it stands, so the lock must have been released
    // before the last use ends.
    free_ = e;
}

int RunLockPoolSelfTest(void* context, uint32_t iterations) {
    (void)context;
    CRWLockPool* pool = CRWLockPool::Make();
    if (!pool) return 0;
    CRWLockPool::Entry* slot = nullptr;
    // After the first round Acquire takes the entry back from the free list, so the rounds
    // exercise its reuse.
    for (uint32_t i = 0; i < iterations; ++i) {
        CRWLockPool::Entry* e = pool->Acquire(&slot);
        pool->LockOf(e);
        pool->Release(&slot);
    }
    delete pool;
    return 0;
}
