// The framework's own text formatter: printf-style conversions with a length-prefixed string flag,
// "(null)" for null strings and a fixed limit of 7,999 characters per call.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/format_check.h"

// Longest text one call produces; a destination for the unbounded forms holds this + 1 bytes.
constexpr int kFormatMaxChars = 7999;

// How arguments are read (this differs from the C library; callers must pass matching types):
//   %d %i %o %u %x %X %c      one int (32-bit); h/hh/w/I8/I16 keep its low 16 bits (sign-extended)
//   %ld ... %lX, %I32d        one 32-bit int (int32_t/uint32_t), as on the original platform
//   %lld, %I64d               one 64-bit integer (int64_t/uint64_t)
//   %zu, %td, %Id             one size_t/ptrdiff_t (64-bit here)
//   %e %E %f %g %G            one double; the exponent has at least three digits (1.000000e+000)
//   %p                        one pointer: upper-case hexadecimal, at least 8 digits, no prefix
//   %s                        a C string ("(null)" for null); %#s takes a length-prefixed string
//   %*d ...                   the star value is read first as an int
//   %%, %5%                   a single '%'
// There is no %n: it would write through an argument, and formats may come from outside texts.
// A directive longer than 32 characters without a conversion character is dropped.

// Formats into dest (at most maxChars characters plus a terminator). Null dest returns null.
char* FormatTextV(char* dest, int maxChars, const char* format, va_list args);
// FormatTextV, returning the length of the result.
int FormatTextN(char* dest, int maxChars, const char* format, va_list args);
int FormatTextNArgs(char* dest, int maxChars, const char* format, ...) QN_FORMAT(3, 4);
// maxChars 7,999: dest must hold 8,000 bytes.
int FormatTextVA(char* dest, const char* format, va_list args);
int FormatText(char* dest, const char* format, ...) QN_FORMAT(2, 3);

// Formats (7,999 at most) and writes the text to the stream through FilePrintfConsole; returns the
// count written, or 0 when no print buffer can be had.
int FilePrintV(FILE* stream, const char* format, va_list args);
int FilePrint(FILE* stream, const char* format, ...) QN_FORMAT(2, 3);

// Convenience for new code: the formatted text (at most 7,999 characters) as a std::string.
std::string FormatTextString(const char* format, ...) QN_FORMAT(1, 2);
std::string FormatTextStringV(const char* format, va_list args);
