// Mutual exclusion: the lazily initialised re-entrant lock, its object form with a scoped guard,
// a locked 64-bit counter, a mutex with an event, the reader/writer lock and its pool.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

// Re-entrant lock usable as a zero-initialised static: set up on first use from any thread.
struct CriticalLock {
    std::atomic<uint32_t> state{0};  // 0 not set up, 1 being set up, 2 ready
    pthread_mutex_t mutex;
};
void CriticalLockInit(CriticalLock* lock);
void CriticalLockEnter(CriticalLock* lock);
bool CriticalLockTryEnter(CriticalLock* lock);
int CriticalLockLeave(CriticalLock* lock);  // returns 0
void CriticalLockDelete(CriticalLock* lock);

class CMutex {
public:
    CMutex();
    virtual ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;
    void Lock();
    bool TryLock();
    void Unlock();
    CriticalLock* Raw() { return &lock_; }
private:
    CriticalLock lock_;
};

class CMutexGuard {
public:
    CMutexGuard() = default;
    explicit CMutexGuard(CMutex* mutex) { Retarget(mutex); }
    ~CMutexGuard() { Retarget(nullptr); }
    CMutexGuard(const CMutexGuard&) = delete;
    CMutexGuard& operator=(const CMutexGuard&) = delete;
    void Retarget(CMutex* mutex);     // unlocks the held mutex, locks the new one (null allowed)
    bool TryRetarget(CMutex* mutex);  // releases, then holds the new one only when TryLock succeeds
    CMutex* Held() const { return mutex_; }
private:
    CMutex* mutex_ = nullptr;
};

class CLockedCounter64 : public CMutex {
public:
    int64_t Set(int64_t v);
    int64_t Increment();
    int64_t Decrement();
    int64_t Add(int64_t v);
    int64_t Subtract(int64_t v);
    int64_t Multiply(int64_t v);
    uint64_t Divide(uint64_t v);     // a divisor of 0 leaves the value unchanged
    uint64_t Remainder(uint64_t v);  // a divisor of 0 leaves the value unchanged
    int64_t Get();
private:
    int64_t value_ = 0;
};

// A mutex paired with an auto-reset event; the waits are entered with the mutex held.
class CMutexEvent : public CMutex {
public:
    CMutexEvent();
    ~CMutexEvent() override;
    void Wait();
    bool WaitMicros(uint64_t micros);  // false when the time ran out
    void Signal();
private:
    pthread_mutex_t eventMutex_;
    pthread_cond_t eventCond_;
    bool signalled_ = false;
};

struct RWLockStats {
    uint32_t reads = 0, writes = 0, upgrades = 0;
    uint32_t longestReadWait = 0, longestWriteWait = 0, longestUpgradeWait = 0;  // milliseconds
};

class CRWLock {
public:
    CRWLock();
    ~CRWLock();
    CRWLock(const CRWLock&) = delete;
    CRWLock& operator=(const CRWLock&) = delete;
    void AcquireRead();
    bool TryRead();
    bool TryUpgrade();  // caller holds a read; true with write held
    void ReleaseRead();
    void AcquireWrite();
    bool TryWrite();
    void ReleaseWrite();
    void CopyStatistics(RWLockStats* out);
    int32_t ReaderCount() const { return readers_.load(); }
private:
    void DrainReaders();
    CMutexEvent drain_;
    CMutex writer_;
    std::atomic<int32_t> readers_{0};
    CMutex statsMutex_;
    RWLockStats stats_;
};

// Holds a CRWLock for reading or writing; released on destruction.
class CRWLockGuard {
public:
    CRWLockGuard() = default;
    explicit CRWLockGuard(CRWLock* lock) { Retarget(lock); }
    ~CRWLockGuard() { Release(); }
    CRWLockGuard(const CRWLockGuard&) = delete;
    CRWLockGuard& operator=(const CRWLockGuard&) = delete;
    void Release();
    void Retarget(CRWLock* lock);
    bool TryAcquire(CRWLock* lock, bool write);
    // 0 when already exclusive (or empty) or upgraded at once; 1 when the lock had to be let go
    // and taken again exclusively (what was read under it may have changed).
    int Upgrade();
    CRWLock* Held() const { return lock_; }
    bool IsWrite() const { return write_; }
private:
    CRWLock* lock_ = nullptr;
    bool write_ = false;
};
// The shared hold that the sorted-array insert upgrades.
using CLockHolder = CRWLockGuard;

// Hands out reader/writer locks to objects on demand; a client slot is a pointer-sized field of
// the client that names its entry (null when it has none).
class CRWLockPool {
public:
    struct Entry;
    static CRWLockPool* Make();
    CRWLockPool();
    virtual ~CRWLockPool();
    virtual Entry* Acquire(Entry** slot);
    virtual CRWLock* LockOf(Entry* entry);
    virtual void Release(Entry** slot);
private:
    CMutex mutex_;
    Entry* free_ = nullptr;
    Entry* active_ = nullptr;
};
int RunLockPoolSelfTest(void* context, uint32_t iterations = 10000000);
