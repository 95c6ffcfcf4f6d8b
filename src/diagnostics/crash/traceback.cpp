// Capturing, walking, scanning and printing tracebacks.
#define UNW_LOCAL_ONLY
#include "diagnostics/crash/traceback.h"

#include <libunwind.h>
#include <sched.h>
#include <time.h>
#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/tasks.h"
#include "diagnostics/base/threads.h"
#include "diagnostics/crash/crash_hooks.h"
#include "diagnostics/crash/hexdump.h"
#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/safe_memory.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/variable_dump.h"
#include "runtime/debuglog.h"

// The header holds libunwind's context and cursor as raw 1024-byte arrays, and UnwindWalker casts
// them to the real types. A larger type would be written past the end of its array, so the build
// stops here instead.
static_assert(sizeof(unw_context_t) <= 1024 && sizeof(unw_cursor_t) <= 1024, "walker buffers too small");

namespace {

// Ends a walk or a listing just as zero does, and IsCodeAddress refuses it as a code address.
constexpr uint64_t kFillValue = 0xBAADF00D;

TraceOutputProc OrDefault(TraceOutputProc output) { return output ? output : DefaultTraceOutput; }

// Without an engine there is just the raw address to print. With one, an address outside
// executable memory is marked invalid and is not handed to FormatAddress.
void PrintOne(const char* label, uint64_t address, ZWSym* engine, TraceOutputProc output) {
    char line[512];
    void* pointer = reinterpret_cast<void*>(address);
    if (!engine) SafeFormat(line, sizeof line, " %s: code at %p\n", label, pointer);
    else if (address == 0 || !IsExecutableAddress(address))
        SafeFormat(line, sizeof line, " %s: code at %p  [Invalid code address]\n", label, pointer);
    else
        SafeFormat(line, sizeof line, " %s: %s\n", label, engine->FormatAddress(address, true));
    output(line);
}

// PrintTracebackTo tests this after printing an address, so the end marker itself appears as the
// last line of the listing.
bool EndsTraceback(uint64_t address) { return address == 0 || address == kFillValue; }

}  // namespace

// The walker takes its own copy of the context, so two walkers can start from the same one, as in
// PrintTracebacks. The cursor goes on referring to that copy, so both buffers must live as long as
// the walk. A null context leaves ok_ false, and Step then reports no frame.
UnwindWalker::UnwindWalker(const void* context, bool signalFrame) {
    auto* own = reinterpret_cast<unw_context_t*>(context_);
    auto* cursor = reinterpret_cast<unw_cursor_t*>(cursor_);
    if (!context) return;
    // On this machine the unwinder's context is a ucontext.
    static_assert(sizeof(ucontext_t) <= sizeof(unw_context_t), "contexts differ");
    memcpy(own, context, sizeof(ucontext_t));
    // In a signal's context the pc is the interrupted instruction, not a return address. The flag
    // tells libunwind so, because for a return address it looks up the instruction before it.
    ok_ = (signalFrame ? unw_init_local2(cursor, own, UNW_INIT_SIGNAL_FRAME) : unw_init_local(cursor, own)) == 0;
}

UnwindWalker::~UnwindWalker() = default;

// The cursor already stands on the innermost frame after construction, so the first call reads it
// without stepping. unw_step gives 0 after the last frame and a negative value on failure; both
// end the walk.
bool UnwindWalker::Step(StackFrame* frame) {
    if (!ok_) return false;
    auto* cursor = reinterpret_cast<unw_cursor_t*>(cursor_);
    if (started_) {
        if (unw_step(cursor) <= 0) return false;
    }
    started_ = true;
    unw_word_t pc = 0, sp = 0;
    if (unw_get_reg(cursor, UNW_REG_IP, &pc) != 0 || unw_get_reg(cursor, UNW_REG_SP, &sp) != 0) return false;
    // The stack pointer serves as both frame and stack address. WalkStack's loop check and sanity
    // check therefore work on stack pointers here, not on a frame-pointer register.
    InitStackFrame(pc, sp, sp, frame);
    return pc != 0;
}

// The canonical frame address is the value the stack pointer has back in the caller, so it is
// found by stepping once more. The step is made on a copy of the cursor; stepping the real one
// would make the walk lose a frame. The outermost frame has no caller and gives 0.
uint64_t UnwindWalker::FrameBase() {
    if (!ok_ || !started_) return 0;
    unw_cursor_t copy;
    memcpy(&copy, cursor_, sizeof copy);
    unw_word_t sp = 0;
    if (unw_step(&copy) <= 0 || unw_get_reg(&copy, UNW_REG_SP, &sp) != 0) return 0;
    return sp;
}

void InitStackFrame(uint64_t pc, uint64_t frame, uint64_t stack, StackFrame* out) {
    *out = StackFrame{};
    out->pc = pc;
    out->frame = frame;
    out->stack = stack;
}

int CaptureReturnAddresses(int framesToSkip, void** destination, int count) {
    if (!destination || count <= 0) return 0;
    void* all[kTracebackLimit + 64];
    // One more entry than asked for, since entry 0 is this function. Skipping 2 frames and wanting
    // 32 captures 35 entries and copies from index 3. The buffer has room for 96, so a larger sum
    // returns fewer addresses.
    int want = framesToSkip + 1 + count;
    if (want > static_cast<int>(sizeof all / sizeof all[0])) want = sizeof all / sizeof all[0];
    int n = unw_backtrace(all, want);
    int first = framesToSkip + 1;  // this function itself
    int stored = 0;
    for (int i = first; i < n && stored < count; ++i) destination[stored++] = all[i];
    return stored;
}

// Each capture layer adds 1 to the skip count for its own frame, so a caller passing 0 gets a list
// that starts with itself. The request is cut to the 32 entries the record can hold. Entries past
// count keep whatever they held before.
int CaptureTaskTraceback(int framesToSkip, TaskTraceback* out, int wanted) {
    if (!out) return 0;
    out->task = static_cast<uint32_t>(ZWTaskGetCurrent());
    if (wanted > kTracebackLimit) wanted = kTracebackLimit;
    void* addresses[kTracebackLimit];
    int n = CaptureReturnAddresses(framesToSkip + 1, addresses, wanted);
    for (int i = 0; i < n; ++i) out->addresses[i] = reinterpret_cast<uintptr_t>(addresses[i]);
    out->count = static_cast<uint32_t>(n);
    return n;
}

// Stops at the count or after the first end marker, whichever comes first, so a record padded with
// zeros prints a single zero line.
void PrintTracebackTo(const uintptr_t* addresses, int count, TraceOutputProc output) {
    output = OrDefault(output);
    ZWSym* engine = GetSymbolEngine();
    for (int i = 0; i < count; ++i) {
        PrintOne(i == 0 ? "Traceback is" : " called from", addresses[i], engine, output);
        if (EndsTraceback(addresses[i])) break;
    }
}

void PrintTaskTraceback(const TaskTraceback* traceback, TraceOutputProc output) {
    if (!traceback) return;
    output = OrDefault(output);
    char name[32];
    GetTaskName(name, traceback->task);
    char line[96];
    SafeFormat(line, sizeof line, " Traceback for task '%s':\n", name);
    output(line);
    PrintTracebackTo(traceback->addresses, static_cast<int>(traceback->count), output);
}

int PrintTracebackFrom(int framesToSkip) {
    // The setting counts as on when it is missing, since the default passed is 1.
    if (DiagSettingInt("QNSetup", "Tracebacks", 1) == 0) return 0;
    TaskTraceback traceback;
    CaptureTaskTraceback(framesToSkip + 1, &traceback, kTracebackLimit);
    PrintTaskTraceback(&traceback, nullptr);
    // This is the number captured; the printed list can be shorter if it holds an end marker.
    return static_cast<int>(traceback.count);
}

// A frame is believed when its pc lies in executable memory and 8 bytes at its frame address are
// writable, as a live stack must be. The stack address takes no part in the decision.
bool IsFrameSane(uint64_t pc, uint64_t frame, uint64_t) {
    return pc != 0 && IsExecutableAddress(pc) && IsWritableRange(frame, 8);
}

// Prints the current frame, then fetches and checks the next one before going round again. A limit
// of -1 leaves just the cap of 32 lines. Skipped frames are still stepped through and checked, so
// damage among them ends the walk too.
int WalkStack(StackWalker& walker, int framesToSkip, ZWSym* engine, int limit, bool detailed, bool globals,
              TraceOutputProc output) {
    if (!engine) engine = GetSymbolEngine();
    output = OrDefault(output);
    StackFrame frame;
    if (!walker.Step(&frame)) return 0;
    // Printing starts once the counter reaches zero: with 2 frames to skip it runs -2, -1, 0, and
    // the third frame is the first one printed.
    int counter = -framesToSkip;
    int printed = 0;
    bool first = true;
    for (;;) {
        uint64_t frameAddress = frame.frame;
        if (counter++ >= 0) {
            ++printed;
            PrintOne(printed == 1 ? "Traceback is" : " called from", frame.pc, engine, output);
            // FrameBase describes the frame the walker stands on, so the locals must be printed
            // before the next Step.
            if (detailed && engine) PrintFrameLocals(engine, frame.pc, walker.FrameBase(), output);
        }
        bool damaged = false;
        // The first frame is checked after it has been printed. Later frames are checked below as
        // soon as they are fetched, so a damaged one gets the warning and no address line.
        if (first && !IsFrameSane(frame.pc, frame.frame, frame.stack)) damaged = true;
        first = false;
        if (!damaged) {
            StackFrame next;
            // The end of the stack becomes a zero frame, which the end test below recognises.
            if (!walker.Step(&next)) InitStackFrame(0, 0, 0, &next);
            // A caller at the same frame address means the walk makes no progress and could repeat
            // itself without end.
            if (next.pc != 0 && next.frame == frameAddress) {
                output("  (Traceback aborted due to frame pointer loop.)");
                break;
            }
            frame = next;
            // This test must come before the sanity check, or the normal end of the stack would be
            // reported as damage.
            if (frame.pc == 0 || frame.pc == kFillValue || frame.frame == kFillValue) break;
            if (!IsFrameSane(frame.pc, frame.frame, frame.stack)) damaged = true;
            else if (printed >= kTracebackLimit || (limit != -1 && printed >= limit)) break;
        }
        if (damaged) {
            output("   * Stack frame looks damaged.  Possible buffer overflow.\n");
            if (!detailed) {
                char line[96];
                SafeFormat(line, sizeof line, "   Dumping stack above ESP (%p):\n", reinterpret_cast<void*>(frame.stack));
                output(line);
                HexDumpAligned(static_cast<uintptr_t>(frame.stack), 1024, output);
            }
            break;
        }
    }
    // The stack ran out among the skipped frames. The callers take 0 as a sign that no traceback
    // could be made.
    if (counter <= 0 && printed == 0) return 0;
    if (globals && engine) {
        output("\n Global variables:\n");
        PrintGlobals(engine, output);
        output("\n");
    }
    return printed;
}

// With a ready engine, the address must also belong to something the engine has symbols for. With
// a null engine the mapping check alone decides, which is how WalkFramePointers can use it inside
// the signal handler.
bool IsCodeAddress(ZWSym* engine, uintptr_t address) {
    if (address == 0xFFFFFFFFu || address == kFillValue) return false;
    if (!IsExecutableAddress(address)) return false;
    return !engine || !engine->IsReady() || engine->LoadSymbolsForAddress(address) != 0;
}

// Lists each stack value that looks like a code address, including leftovers of finished calls, so
// the result is a set of hints and not a call chain. Unreadable words are passed over and the scan
// goes on to the end of the range.
int ScanStackForCode(uintptr_t start, int mostFinds, size_t mostBytes, ZWSym* engine, TraceOutputProc output) {
    if (!engine) engine = GetSymbolEngine();
    output = OrDefault(output);
    output("\n Other addresses on the stack:\n");
    int found = 0;
    uintptr_t origin = start;
    // Word by word from the start taken down to a multiple of 4; code addresses are 8 bytes, so
    // each word's 8 bytes are read.
    for (uintptr_t at = start & ~static_cast<uintptr_t>(3); found < mostFinds && at < origin + mostBytes; at += 4) {
        uint64_t value = 0;
        if (at == 0 || !SafeRead(at, &value, sizeof value)) continue;
        if (!IsCodeAddress(engine, static_cast<uintptr_t>(value))) continue;
        char line[1100];
        if (engine) SafeFormat(line, sizeof line, "    %s\n", engine->FormatAddress(value, true));
        else SafeFormat(line, sizeof line, "    %p\n", reinterpret_cast<void*>(value));
        output(line);
        ++found;
    }
    if (found == 0) output("    <None>\n");
    return found;
}

// Relies on the x86-64 frame layout: the word at the frame pointer is the caller's frame pointer
// and the word above it is the return address. The destination needs room for 32 addresses. That
// cap also ends a chain that loops through several frames; one that points to itself is caught
// directly.
int WalkFramePointers(uintptr_t pc, uintptr_t framePointer, int framesToSkip, uintptr_t* destination) {
    int counter = -framesToSkip;
    int stored = 0;
    for (;;) {
        if (stored >= kTracebackLimit) break;
        if (counter++ >= 0) destination[stored++] = pc;
        if (framePointer == 0 || framePointer == kFillValue || framePointer < 4095) break;
        uintptr_t words[2];
        if (!SafeRead(framePointer, words, sizeof words)) break;
        uintptr_t nextFrame = words[0];
        uintptr_t nextPc = words[1];
        if (!IsCodeAddress(nullptr, nextPc) || nextFrame == framePointer) break;
        framePointer = nextFrame;
        pc = nextPc;
    }
    return stored;
}

namespace {

// The capture of the main thread's stack from another thread: a signal makes the main thread walk
// its own frame-pointer chain into this preallocated record. The handler allocates nothing and
// takes no lock: it reads through process_vm_readv and checks each return address against the
// snapshot of executable mappings, refreshed with open and read only. The unwinder is not used
// here: its look-up of the loaded objects takes the loader's lock, which the interrupted thread
// holds while it loads a library on first use, and the handler would wait for itself. The targets
// that sample keep their frame pointers.
struct ThreadCapture {
    // The number of the latest request. The handler copies the number carried by its signal into
    // answered, and the waiting thread accepts the record when the two match.
    std::atomic<uint32_t> requested{0};
    std::atomic<uint32_t> answered{0};
    TaskTraceback record;
};
ThreadCapture gCapture;
// Lets one thread at a time use the shared record. A second caller gets 0 at once instead of
// waiting.
std::atomic<bool> gCaptureBusy{false};
std::atomic<bool> gCaptureInstalled{false};

// A function because SIGRTMIN is not a compile-time constant in glibc.
int CaptureSignal() { return SIGRTMIN + 4; }

void CaptureSignalHandler(int, siginfo_t* info, void* context) {
    // The handler can interrupt the main thread between a failed call and its look at errno, so
    // the value is put back at the end.
    int savedErrno = errno;
    const auto* uc = static_cast<const ucontext_t*>(context);
    const auto pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    const auto fp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
    // The record must be complete before answered is stored below, since that store is what lets
    // the waiting thread read it.
    gCapture.record.count = static_cast<uint32_t>(WalkFramePointers(pc, fp, 0, gCapture.record.addresses));
    // The request's own number: a signal that arrives late answers no later request.
    gCapture.answered.store(static_cast<uint32_t>(info->si_value.sival_int));
    errno = savedErrno;
}

}  // namespace

int CaptureThreadTraceback(TaskTraceback* out) {
    if (!out) return 0;
    if (IsMainThread()) {
        // On the kernel's own thread: its own frames, and only while a task runs.
        if (ZWTaskGetCurrent() == 0) return 0;
        // Walked by the unwinder from the caller's frame on (frame pointers may not be kept); not a
        // tail call, which would take this function's frame and so skip the caller's instead.
        const int n = CaptureTaskTraceback(1, out, kTracebackLimit);
        asm volatile("" ::: "memory");
        return n;
    }
    ZWThreadHandle main = MainThreadHandle();
    // The flag is taken after the handle is known to exist, so this early return cannot leave it
    // set.
    if (!main || gCaptureBusy.exchange(true)) return 0;
    if (!gCaptureInstalled.exchange(true)) {
        struct sigaction action{};
        action.sa_sigaction = CaptureSignalHandler;
        // SA_SIGINFO delivers the request number and the registers. SA_RESTART lets many
        // interrupted system calls of the main thread resume instead of failing with EINTR.
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(CaptureSignal(), &action, nullptr);
    }
    // The mask keeps the number non-negative, because it travels as an int: 0x7FFFFFFF is followed
    // by 0. The first request is 1, which differs from the initial value of answered.
    uint32_t ticket = (gCapture.requested.load() + 1) & 0x7FFFFFFF;
    gCapture.requested.store(ticket);
    int count = 0;
    if (SignalThread(main, CaptureSignal(), static_cast<int>(ticket))) {
        // The main thread answers at once unless it has signals masked; give up after 50 ms.
        for (int i = 0; i < 5000 && gCapture.answered.load() != ticket; ++i) {
            struct timespec pause{0, 10000};
            nanosleep(&pause, nullptr);
        }
        // The loop also ends on timeout, so the answer is tested again. Without one, the caller's
        // record stays untouched and the result is 0.
        if (gCapture.answered.load() == ticket) {
            *out = gCapture.record;
            out->task = 0;
            count = static_cast<int>(out->count);
        }
    }
    // Released after the copy, so the next request cannot overwrite the record while it is being
    // read.
    gCaptureBusy = false;
    return count;
}

// A null output means the full report: summary, optional detailed walk, stack scan if few frames
// were found, globals and task context. With an output given, one walk is made, summary or
// detailed, and the scan and task section are left out.
void PrintTracebacks(bool detailed, bool globals, int limit, int framesToSkip, TraceOutputProc output) {
    if (DiagSettingInt("QNSetup", "Tracebacks", 1) == 0) return;
    ZWSym* engine = GetSymbolEngine();
    uintptr_t framePointer = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    ucontext_t here;
    // Both walkers start from this context. It describes this function's own frame, which stays
    // live during the walks; the extra skipped frame below hides it.
    getcontext(&here);
    int summary = 0;
    if (!output || !detailed) {
        if (!output) DebugPrint("\nSummary Traceback:\n");
        UnwindWalker walker(&here, false);
        summary = WalkStack(walker, framesToSkip + 1, engine, limit, false, false, output);
        if (summary == 0) DebugPrint("  Could not generate summary traceback with symbols.\n\n");
    }
    bool skipToTask = false;
    if (engine && detailed) {
        if (!output) DebugPrint("\nDetailed Traceback:\n");
        UnwindWalker walker(&here, false);
        if (WalkStack(walker, framesToSkip + 1, engine, limit, true, false, output) == 0) {
            DebugPrint("  Could not generate detailed traceback with symbols.\n\n");
            skipToTask = true;
        }
    }
    if (!skipToTask) {
        // Fewer than 6 frames suggests that the walk broke off early, so the raw stack is searched
        // for addresses it may have missed.
        if (!output && summary < 6) {
            DebugPrint("\nToo few addresses reported, possible stack buffer overflow.\n");
            if (ScanStackForCode(framePointer, 32, 32768, engine, nullptr) < 6) {
                DebugPrint(" Too few addresses found using EBP - retrying using ESP...\n");
                // The address of a local lies below the frame address, so the second scan also
                // covers this function's own part of the stack.
                uintptr_t sp = reinterpret_cast<uintptr_t>(&framePointer);
                ScanStackForCode(sp, 32, 32768, engine, nullptr);
            }
        }
        // Both walks are called with globals off, so the variables are printed once, here.
        if (globals && engine) {
            if (output) PrintGlobals(engine, output);
            else {
                DebugPrint("\nGlobal variables:\n");
                PrintGlobals(engine, DefaultTraceOutput);
                DebugPrint("\n");
            }
        }
    }
    if (!output) {
        DebugPrint("Task context:\n");
        DebugPrint("    Task 0 (mainline)\n");
        CallReportExtensionHooks(0, DefaultTraceOutput);
    }
}

void DefaultTraceOutput(const char* text) {
    if (!text) return;
    // The text goes through "%s" because symbol names and values may contain percent signs.
    DebuggerPrint("%s", text);
    DebugPrint("%s", text);
}
