// What the processor's wider instructions the program may run, as the C library found them when it
// started: asking the processor again costs a trip out of a virtual machine for every question.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define QN_PROCESSOR_FEATURES_KNOWN 1
#endif

// The 32-byte registers (the processor has them and the system saves them).
inline bool ProcessorRunsAvx2() {
#ifdef QN_PROCESSOR_FEATURES_KNOWN
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    return false;
#endif
}

// The 32-byte registers with the bit-count and bit-manipulation instructions.
inline bool ProcessorRunsAvx2WithBitCounts() {
#ifdef QN_PROCESSOR_FEATURES_KNOWN
    return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT) && CPU_FEATURE_ACTIVE(BMI1);
#else
    return false;
#endif
}
