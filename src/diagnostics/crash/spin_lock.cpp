// The re-entrant spin lock of the crash path.
#include "diagnostics/crash/spin_lock.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// Takes the lock by swapping the caller's kernel thread id into owner_ while that is 0, and counts
// nested entries in depth_, so each successful entry needs its own Leave.
int32_t CurrentThreadId() { return static_cast<int32_t>(syscall(SYS_gettid)); }

bool RecursiveSpinLock::TryEnter() {
    int32_t self = CurrentThreadId();
    if (owner_.load(std::memory_order_acquire) == self) {
        ++depth_;
        return true;
    }
    int32_t expected = 0;
    if (!owner_.compare_exchange_strong(expected, self, std::memory_order_acq_rel)) return false;
    depth_ = 1;
    return true;
}

void RecursiveSpinLock::Enter() {
    while (!TryEnter()) sched_yield();
}

void RecursiveSpinLock::Leave() {
    if (owner_.load(std::memory_order_acquire) != CurrentThreadId()) return;
    // Only the owning thread changes depth_, so it need not be atomic.
    if (--depth_ == 0) owner_.store(0, std::memory_order_release);
}

bool RecursiveSpinLock::HeldByCaller() const { return owner_.load(std::memory_order_acquire) == CurrentThreadId(); }
