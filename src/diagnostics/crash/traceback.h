// Tracebacks: lists of return addresses printed one per line ("Traceback is", " called from"),
// from the back-trace capture for caller tracebacks, from a walk of a register context for crash
// reports, from the saved frame-pointer chain, and from a scan of raw stack words.
#pragma once
#include <cstddef>
#include <cstdint>

class ZWSym;
using TraceOutputProc = void (*)(const char* text);

constexpr int kTracebackLimit = 32;

struct TaskTraceback {
    uint32_t task = 0;
    uint32_t count = 0;
    uintptr_t addresses[kTracebackLimit] = {};
};

// One frame of a walk: program counter, frame address and stack address.
struct StackFrame {
    uint64_t pc = 0;
    uint64_t frame = 0;
    uint64_t stack = 0;
};

// Steps through frames: the first Step fills the innermost frame, each further one the caller's.
// False when no frame is left.
class StackWalker {
public:
    virtual ~StackWalker() = default;
    virtual bool Step(StackFrame* frame) = 0;
    // The canonical frame address of the frame last filled (base of its frame-relative
    // variables), 0 when unknown.
    virtual uint64_t FrameBase() { return 0; }
};

// Walks with libunwind from a register context: a signal's (signalFrame true), or one the caller
// took with getcontext, so that the walk starts in the caller's own, still live, frame.
class UnwindWalker : public StackWalker {
public:
    UnwindWalker(const void* context, bool signalFrame);
    ~UnwindWalker() override;
    bool Step(StackFrame* frame) override;
    uint64_t FrameBase() override;

private:
    alignas(16) unsigned char context_[1024];
    alignas(16) unsigned char cursor_[1024];
    bool started_ = false;
    bool ok_ = false;
};

void InitStackFrame(uint64_t pc, uint64_t frame, uint64_t stack, StackFrame* out);

// Back-trace capture of the calling thread; frames to skip count from the caller.
int CaptureReturnAddresses(int framesToSkip, void** destination, int count);
int CaptureTaskTraceback(int framesToSkip, TaskTraceback* out, int wanted);

// Prints the addresses (null output: DefaultTraceOutput).
void PrintTracebackTo(const uintptr_t* addresses, int count, TraceOutputProc output);
void PrintTaskTraceback(const TaskTraceback* traceback, TraceOutputProc output);
// [QNSetup] Tracebacks 0: nothing (0). Otherwise the caller's traceback with its task line.
int PrintTracebackFrom(int framesToSkip);

// Walks and prints; the number of frames printed, 0 when all were skipped.
int WalkStack(StackWalker& walker, int framesToSkip, ZWSym* engine, int limit, bool detailed, bool globals,
              TraceOutputProc output);
bool IsFrameSane(uint64_t pc, uint64_t frame, uint64_t stack);
int ScanStackForCode(uintptr_t start, int mostFinds, size_t mostBytes, ZWSym* engine, TraceOutputProc output);
int WalkFramePointers(uintptr_t pc, uintptr_t framePointer, int framesToSkip, uintptr_t* destination);
bool IsCodeAddress(ZWSym* engine, uintptr_t address);
// On the main thread: its own frames while a task of the kernel runs (else 0). On any other thread:
// the main thread's stack, walked by the main thread itself on a signal along its frame-pointer
// chain (at most 32 addresses; code built without frame pointers ends the walk early).
int CaptureThreadTraceback(TaskTraceback* out);
void PrintTracebacks(bool detailed, bool globals, int limit, int framesToSkip, TraceOutputProc output);

// To the debugger (standard error) and the debug log.
void DefaultTraceOutput(const char* text);
