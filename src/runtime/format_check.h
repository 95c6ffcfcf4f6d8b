// The compiler's check of the calls of the framework formatter's entries.
#pragma once

// Lets the compiler check the calls of a formatting entry (format argument f, first value a). The
// checks are the C library's, and they hold here because the code's own formats keep to the
// conversions on which the two agree: %d/%u/%x with 32-bit values, %lld with 64-bit ones, %zu with
// sizes. The single-l size (%ld, 32-bit here but 64-bit in the C library) is kept for texts from
// resources only; a test looks through the code's formats for it.
#define QN_FORMAT(f, a) __attribute__((format(printf, f, a)))
