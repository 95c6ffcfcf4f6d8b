// A re-entrant spin lock on atomics: safe to take inside a signal handler (no futex, no
// allocation). The holder may take it again; a nested fault on the holding thread re-enters.
#pragma once
#include <atomic>
#include <cstdint>

class RecursiveSpinLock {
public:
    void Enter();
    bool TryEnter();
    void Leave();
    bool HeldByCaller() const;

private:
    std::atomic<int32_t> owner_{0};  // thread id of the holder, 0 when free
    int32_t depth_ = 0;
};

class SpinLockHolder {
public:
    explicit SpinLockHolder(RecursiveSpinLock& lock) : lock_(lock) { lock_.Enter(); }
    ~SpinLockHolder() { lock_.Leave(); }
    SpinLockHolder(const SpinLockHolder&) = delete;
    SpinLockHolder& operator=(const SpinLockHolder&) = delete;

private:
    RecursiveSpinLock& lock_;
};

// The calling thread's kernel id (a system call, safe in a signal handler).
int32_t CurrentThreadId();
