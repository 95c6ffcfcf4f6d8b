// A queue that hands work items from any thread to one bound thread, where each item runs the
// next time that thread waits alertably.
#pragma once
#include <cstdint>

#include "diagnostics/base/threads.h"

class CThreadMsgQueue {
public:
    CThreadMsgQueue() = default;
    ~CThreadMsgQueue() = default;  // the bound thread's handle stays held until the process ends
    CThreadMsgQueue(const CThreadMsgQueue&) = delete;
    CThreadMsgQueue& operator=(const CThreadMsgQueue&) = delete;

    // Binds the queue to a thread (none or the caller's own handle: the calling thread).
    void Bind(ZWThreadHandle thread, ZWApcRoutine routine);
    bool IsBound() const { return thread_ != nullptr; }
    // False when no routine is bound; else queues the item and returns true.
    bool Post(uintptr_t item);
    // Waits alertably, so that the calling thread's queued items run (0xFFFFFFFF: without end).
    int Wait(uint32_t millis);

private:
    ZWThreadHandle thread_ = nullptr;
    ZWApcRoutine routine_ = nullptr;
};
