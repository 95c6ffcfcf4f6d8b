// Counts shared by the crash layer and the task kernel: reports in progress (busy) and filters
// between the start and end of report writing (in-exception), with the locked operations that
// change them. Plain atomics, so that a signal handler may use them.
#pragma once
#include <atomic>
#include <cstdint>

// Each gives the value before the change.
int32_t LockedIncrement(std::atomic<int32_t>* value);
int32_t LockedDecrement(std::atomic<int32_t>* value);
int32_t LockedExchange(std::atomic<int32_t>* value, int32_t newValue);

// Reports in progress; while it is not zero a new fault is not reported.
std::atomic<int32_t>& CrashBusyCount();
// Filters writing a report; while it is not zero the task kernel does not switch tasks.
std::atomic<int32_t>& CrashInExceptionCount();
bool IsWritingCrashReport();
