// The task switch: the callee-saved registers and the floating-point control words are pushed on
// the running stack, the stack pointers are exchanged and the other context's registers popped.
// The sanitizers are told about every switch so that they follow the stacks.
#include "diagnostics/base/task_context.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define QN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QN_TSAN 1
#endif
#endif

#ifdef QN_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef QN_TSAN
#include <sanitizer/tsan_interface.h>
#endif

#if !defined(__x86_64__)
#error "The task switch is written for x86-64."
#endif

extern "C" {
void qn_swap_stack(void** save, void* next);
void qn_task_start();
[[noreturn]] void qn_task_start_thunk(void (*entry)(void*), void* argument);
}

// qn_swap_stack gets `save` in rdi and `next` in rsi. It pushes six registers and 8 bytes of
// control words, stores the resulting rsp through `save`, then undoes the same layout on the other
// stack, so `ret` continues wherever that context last called it. The push and pop orders must
// mirror each other and match the frame built in TaskContextInitStack. A new context returns into
// qn_task_start instead, which finds its entry in r12 and its argument in rbx.
asm(R"(
    .text
    .globl qn_swap_stack
    .hidden qn_swap_stack
    .type qn_swap_stack, @function
qn_swap_stack:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size qn_swap_stack, .-qn_swap_stack

    .globl qn_task_start
    .hidden qn_task_start
    .type qn_task_start, @function
qn_task_start:
    .cfi_startproc
    .cfi_undefined rip
    xorl %ebp, %ebp
    movq %r12, %rdi
    movq %rbx, %rsi
    andq $-16, %rsp
    call qn_task_start_thunk
    ud2
    .cfi_endproc
    .size qn_task_start, .-qn_task_start
)");

extern "C" [[noreturn]] __attribute__((visibility("hidden"))) void qn_task_start_thunk(void (*entry)(void*), void* argument) {
#ifdef QN_ASAN
    // A first entry has no earlier fake stack to restore, hence the null, but the switch begun in
    // TaskContextSwitch must still be completed here.
    __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
    entry(argument);
    __builtin_trap();  // an entry ends by switching away for good
}

// `sp` stays null until the first switch away from the thread saves it; if the bounds can't be
// read, they stay null and 0.
void TaskContextInitThread(TaskContext* context) {
    *context = TaskContext{};
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0) {
            context->stackLow = low;
            context->stackSize = size;
        }
        pthread_attr_destroy(&attr);
    }
#ifdef QN_TSAN
    context->tsanFiber = __tsan_get_current_fiber();
#endif
}

void TaskContextInitStack(TaskContext* context, void* low, size_t size, void (*entry)(void*), void* argument) {
    *context = TaskContext{};
    context->stackLow = low;
    context->stackSize = size;
    // The frame is nine 8-byte slots below the aligned top. With low + size = 0x20000 it starts at
    // 0x1FFB8; the pops and `ret` use up 64 bytes and leave rsp at 0x1FFF8, which qn_task_start
    // rounds down to 0x1FFF0, the 16-byte alignment a call requires.
    uintptr_t top = (reinterpret_cast<uintptr_t>(low) + size) & ~static_cast<uintptr_t>(15);
    auto* frame = reinterpret_cast<uint64_t*>(top - 72);
    uint32_t controlWords[2] = {0x1F80u, 0x037Fu};  // MXCSR and the x87 control word at reset
    memcpy(&frame[0], controlWords, sizeof controlWords);
    frame[1] = 0;                                         // r15
    frame[2] = 0;                                         // r14
    frame[3] = 0;                                         // r13
    frame[4] = reinterpret_cast<uint64_t>(entry);         // r12
    frame[5] = reinterpret_cast<uint64_t>(argument);      // rbx
    frame[6] = 0;                                         // rbp: the frame-pointer chain ends here
    frame[7] = reinterpret_cast<uint64_t>(&qn_task_start);
    frame[8] = 0;
    context->sp = frame;
#ifdef QN_TSAN
    context->tsanFiber = __tsan_create_fiber(0);
    context->ownsTsanFiber = true;
#endif
}

void TaskContextSwitch(TaskContext* from, TaskContext* to, bool fromEnds) {
#ifdef QN_ASAN
    // A null save slot tells the sanitizer that the leaving context is finished, so its fake stack
    // can be freed.
    __sanitizer_start_switch_fiber(fromEnds ? nullptr : &from->asanFakeStack, to->stackLow, to->stackSize);
#endif
#ifdef QN_TSAN
    // This must come directly before the real switch. Flag 0 makes the switch count as
    // synchronization, so accesses by successive tasks aren't reported as races.
    __tsan_switch_to_fiber(to->tsanFiber, 0);
#endif
    (void)fromEnds;
    // The call returns only once another switch resumes `from`, possibly many switches later, so
    // what follows runs on the stack of `from` again.
    qn_swap_stack(&from->sp, to->sp);
#ifdef QN_ASAN
    __sanitizer_finish_switch_fiber(from->asanFakeStack, nullptr, nullptr);
#endif
}

void TaskContextRelease(TaskContext* context) {
#ifdef QN_TSAN
    // The mainline's fiber belongs to the thread and was only looked up, so only fibers created in
    // TaskContextInitStack are destroyed.
    if (context->ownsTsanFiber && context->tsanFiber) __tsan_destroy_fiber(context->tsanFiber);
#endif
    *context = TaskContext{};
}

namespace {

size_t PageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// The mask works because page sizes are powers of two: with 4096-byte pages, 64000 becomes 65536
// and 0 stays 0.
size_t RoundToPages(size_t size) { return (size + PageSize() - 1) & ~(PageSize() - 1); }

// A stack that held frames leaves poisoned shadow behind; a later mapping at the same address
// must not inherit it.
void ForgetStackShadow(void* low, size_t size) {
#ifdef QN_ASAN
    __asan_unpoison_memory_region(low, size);
#else
    (void)low;
    (void)size;
#endif
}

}  // namespace

void* MapTaskStack(size_t size) {
    size_t total = RoundToPages(size) + PageSize();
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    // Stacks grow downwards, so the guard is the lowest page and an overrun faults instead of
    // reaching a neighbouring mapping.
    if (mprotect(base, PageSize(), PROT_NONE) != 0) {
        munmap(base, total);
        return nullptr;
    }
    // The usable bytes end at the top of the mapping.
    return static_cast<char*>(base) + total - size;
}

void UnmapTaskStack(void* low, size_t size) {
    if (!low) return;
    ForgetStackShadow(low, size);
    size_t total = RoundToPages(size) + PageSize();
    // Reverses the sum in MapTaskStack, so `size` must be the one given there. For 64000 and
    // 4096-byte pages the total is 69632 and `low` lies 5632 bytes above the base.
    char* base = static_cast<char*>(low) + size - total;
    munmap(base, total);
}

void* MapStackArea(size_t size) {
    void* base = mmap(nullptr, RoundToPages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void UnmapStackArea(void* low, size_t size) {
    if (!low) return;
    ForgetStackShadow(low, size);
    munmap(low, RoundToPages(size));
}
