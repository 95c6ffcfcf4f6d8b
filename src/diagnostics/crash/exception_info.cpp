// Signals to exception records, exception names and texts.
#include "diagnostics/crash/exception_info.h"

#include <cstring>

#include "diagnostics/crash/safe_format.h"

namespace {

// Turns a POSIX signal into an exception record with Windows-style codes, and turns such codes
// into readable text. TranslateSignal fills the record from the signal details and saved
// registers; FormatExceptionText later reads that record to build the text stored in dumps. Both
// text functions look the code up through GetExceptionName and handle a null result.
// DescribeExceptionCode composes its fallback in one static buffer, so its result must be used
// before the next such call.
struct NamedCode {
    uint32_t code;
    const char* name;
};

const NamedCode kNames[] = {
    {0x40010005, "Ctrl-C break"},
    {0x80000002, "Data misalignment"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step breakpoint"},
    {0xC0000005, "Access violation"},
    {0xC0000025, "Noncontinuable exception"},
    {0xC000008C, "Array subscript out of range"},
    {0xC000008D, "Floating point denormal operand"},
    {0xC000008E, "Floating point divide by zero"},
    {0xC000008F, "Floating point inexact result"},
    {0xC0000090, "Floating point invalid operation"},
    {0xC0000091, "Floating point overflow"},
    {0xC0000092, "Floating point stack"},
    {0xC0000093, "Floating point underflow"},
    {0xC0000094, "Divide by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC0000409, "Stack buffer overrun"},
};

char gDescription[512];

// Codes without a name of their own carry the signal in their low byte.
constexpr uint32_t kSignalCodeBase = 0xE0000000;

// An error code of 6 has bit 1 set and gives parameter 0 the value 1; 4 gives 0. Without a context
// the access counts as a read, and without signal details the address is 0.
void SetAccessViolation(const siginfo_t* info, const ucontext_t* context, ExceptionRecord* out) {
    out->code = kExceptionAccessViolation;
    out->parameterCount = 2;
    // Bit 1 of the page-fault error code tells a write from a read.
    out->parameters[0] = context && (context->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
    out->parameters[1] = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
}

}  // namespace

uint64_t ContextInstructionPointer(const ucontext_t* c) { return c ? static_cast<uint64_t>(c->uc_mcontext.gregs[REG_RIP]) : 0; }
uint64_t ContextStackPointer(const ucontext_t* c) { return c ? static_cast<uint64_t>(c->uc_mcontext.gregs[REG_RSP]) : 0; }
uint64_t ContextFramePointer(const ucontext_t* c) { return c ? static_cast<uint64_t>(c->uc_mcontext.gregs[REG_RBP]) : 0; }

void TranslateSignal(int signal, const siginfo_t* info, const ucontext_t* context, ExceptionRecord* out) {
    *out = ExceptionRecord{};
    out->signal = signal;
    // Without details the code is 0, which matches none of the si_code values tested below, so the
    // fallback of each case applies.
    out->signalCode = info ? info->si_code : 0;
    out->address = ContextInstructionPointer(context);
    int code = out->signalCode;
    switch (signal) {
    case SIGSEGV:
        SetAccessViolation(info, context, out);
        break;
    case SIGBUS:
        // Other bus errors, such as touching a mapped page beyond the end of its file, are
        // reported as access violations with their address.
        if (code == BUS_ADRALN) out->code = kExceptionMisalignment;
        else SetAccessViolation(info, context, out);
        break;
    case SIGFPE:
        // An si_code outside this list keeps the signal number instead: SIGFPE is 8 on Linux,
        // giving 0xE0000008.
        out->code = code == FPE_INTDIV   ? 0xC0000094
                    : code == FPE_INTOVF ? 0xC0000095
                    : code == FPE_FLTDIV ? 0xC000008E
                    : code == FPE_FLTOVF ? 0xC0000091
                    : code == FPE_FLTUND ? 0xC0000093
                    : code == FPE_FLTRES ? 0xC000008F
                    : code == FPE_FLTINV ? 0xC0000090
                    : code == FPE_FLTSUB ? 0xC000008C
                                         : kSignalCodeBase | SIGFPE;
        break;
    case SIGILL:
        out->code = code == ILL_PRVOPC ? 0xC0000096 : kSignalCodeBase | SIGILL;
        break;
    case SIGTRAP:
        out->code = code == TRAP_TRACE ? kExceptionSingleStep : kExceptionBreakpoint;
        break;
    case SIGINT:
        out->code = kExceptionCtrlC;
        break;
    case SIGABRT:
        // This code is missing from kNames, so FormatExceptionText yields an empty text for it.
        out->code = kExceptionAbort;
        out->flags = kExceptionNotContinuable;
        break;
    default:
        // Signal 15, for example, becomes 0xE000000F.
        out->code = kSignalCodeBase | static_cast<uint32_t>(signal & 0xFF);
        break;
    }
}

const char* GetExceptionName(uint32_t code) {
    for (const NamedCode& n : kNames)
        if (n.code == code) return n.name;
    return nullptr;
}

const char* DescribeExceptionCode(uint32_t code, int signal) {
    if (const char* name = GetExceptionName(code)) return name;
    // sigabbrev_np and strsignal allocate nothing for known signals, but stay off them here:
    // the few signals that arrive without a name get a fixed text.
    const char* text = signal == SIGABRT ? "Aborted"
                       : signal == SIGILL ? "Illegal instruction"
                       : signal == SIGFPE ? "Floating point exception"
                       : signal == SIGBUS ? "Bus error"
                       : signal == SIGSEGV ? "Segmentation fault"
                                           : "";
    // An empty text marks a signal outside the list above; signal 15 becomes "Signal 15".
    if (!*text) {
        SafeFormat(gDescription, sizeof gDescription, "Signal %d", signal);
        return gDescription;
    }
    SafeCopy(gDescription, sizeof gDescription, text);
    return gDescription;
}

size_t FormatExceptionText(char* out, size_t size, const ExceptionPointers* pointers) {
    // The cap leaves 255 characters plus the terminator, however large the caller's buffer is.
    if (size > 256) size = 256;
    if (!out || size == 0) return 0;
    // Terminating first means the caller holds a valid empty string even when there is no record.
    out[0] = '\0';
    if (!pointers || !pointers->record) return 0;
    const ExceptionRecord& r = *pointers->record;
    const char* name = GetExceptionName(r.code);
    size_t n = SafeCopy(out, size, name ? name : "");
    // A write to 0x10 gives "Access violation (Write at 00000010)". SafeCopy returns the stored
    // length, so size - n still has room for the terminator.
    if (r.code == kExceptionAccessViolation) {
        n += SafeFormat(out + n, size - n, "%s%p)", r.parameters[0] ? " (Write at " : " (Read at ",
                        reinterpret_cast<void*>(r.parameters[1]));
    }
    return n;
}
