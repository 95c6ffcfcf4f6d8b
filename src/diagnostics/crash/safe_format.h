// A formatter for the crash path: no stdio, no allocation, no locale. Understands the flags '-'
// and '0', a width and precision (also '*'), the lengths h, hh, l, ll, z and I64, and the
// conversions d i u x X c s p f and %. %p prints the address in upper-case hexadecimal, at least
// 8 digits, without "0x".
#pragma once
#include <cstdarg>
#include <cstddef>

// Formats into out (always terminated when size > 0); returns the length written.
size_t SafeFormatV(char* out, size_t size, const char* format, va_list args);
size_t SafeFormat(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Writes all bytes to a descriptor, retrying on interruption; false on failure.
bool WriteAllToDescriptor(int fd, const char* text, size_t length);
// Copies at most size - 1 bytes and terminates; returns the length.
size_t SafeCopy(char* out, size_t size, const char* text);
