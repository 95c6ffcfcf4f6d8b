// Exceptions as the crash layer sees them: a record (code, flags, addresses, parameters) built
// from a signal, with the register context; names of the codes; the exception text of the dumps.
#pragma once
#include <signal.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

constexpr uint32_t kExceptionCtrlC = 0x40010005;
constexpr uint32_t kExceptionMisalignment = 0x80000002;
constexpr uint32_t kExceptionBreakpoint = 0x80000003;
constexpr uint32_t kExceptionSingleStep = 0x80000004;
constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
constexpr uint32_t kExceptionNoncontinuable = 0xC0000025;
constexpr uint32_t kExceptionIntDivide = 0xC0000094;
constexpr uint32_t kExceptionStackOverrun = 0xC0000409;
constexpr uint32_t kExceptionAbort = 0xC0000602;  // an abort() of the program: fatal, no name
constexpr uint32_t kExceptionNotContinuable = 1;  // flag value

struct ExceptionRecord {
    uint32_t code = 0;
    uint32_t flags = 0;
    uint64_t address = 0;          // the faulting instruction
    uint32_t parameterCount = 0;
    uint64_t parameters[2] = {};   // access violation: 0 read / 1 write, accessed address
    int signal = 0;
    int signalCode = 0;
};

struct ExceptionPointers {
    ExceptionRecord* record = nullptr;
    ucontext_t* context = nullptr;
};

// The exception record of a signal.
void TranslateSignal(int signal, const siginfo_t* info, const ucontext_t* context, ExceptionRecord* out);
// The code's name, or null when it has none.
const char* GetExceptionName(uint32_t code);
// The name, or the signal's own description for codes without one (static buffer).
const char* DescribeExceptionCode(uint32_t code, int signal);
// Name plus, for an access violation, " (Write at %p)" or " (Read at %p)"; at most 255 bytes.
size_t FormatExceptionText(char* out, size_t size, const ExceptionPointers* pointers);
// Instruction, stack and frame pointer of a context.
uint64_t ContextInstructionPointer(const ucontext_t* context);
uint64_t ContextStackPointer(const ucontext_t* context);
uint64_t ContextFramePointer(const ucontext_t* context);
