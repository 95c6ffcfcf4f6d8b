// The work-item queue bound to one thread.
#include "diagnostics/base/thread_msg_queue.h"

#include "diagnostics/base/diag_hooks.h"

// Hands each posted item to the bound thread's own work queue, where the routine given to Bind
// runs it during an alertable wait such as Wait; Bind must come first, since Post refuses items
// until then.
void CThreadMsgQueue::Bind(ZWThreadHandle thread, ZWApcRoutine routine) {
    if (!thread) thread = ThreadCurrentHandle();
    if (thread_ == thread) {
        routine_ = routine;
        return;
    }
    if (thread_) DiagPrintLine("thrdmsgq: Overriding existing thread assignment.");
    thread_ = DuplicateThreadHandle(thread);
    routine_ = routine;
}

bool CThreadMsgQueue::Post(uintptr_t item) {
    if (!routine_ || !thread_) return false;
    QueueUserAPC(routine_, thread_, item);
    return true;  // whatever the queueing reports
}

int CThreadMsgQueue::Wait(uint32_t millis) { return SleepEx(millis, true); }
