// The busy and in-exception counts of the crash layer and their locked operations.
#include "diagnostics/base/crash_counts.h"

namespace {
// Keeps two process-wide atomic counters and hands out references to them, so other modules change
// them through the Locked functions; acquire-release ordering lets a reader that sees a new count
// also see the writes made before it.
std::atomic<int32_t> gBusy{0};
std::atomic<int32_t> gInException{0};
}  // namespace

int32_t LockedIncrement(std::atomic<int32_t>* value) { return value->fetch_add(1, std::memory_order_acq_rel); }
int32_t LockedDecrement(std::atomic<int32_t>* value) { return value->fetch_sub(1, std::memory_order_acq_rel); }
int32_t LockedExchange(std::atomic<int32_t>* value, int32_t newValue) {
    return value->exchange(newValue, std::memory_order_acq_rel);
}

std::atomic<int32_t>& CrashBusyCount() { return gBusy; }
std::atomic<int32_t>& CrashInExceptionCount() { return gInException; }
bool IsWritingCrashReport() { return gInException.load(std::memory_order_acquire) != 0; }
