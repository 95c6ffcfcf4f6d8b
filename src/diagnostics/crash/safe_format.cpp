// The crash path's own formatter and descriptor writer.
#include "diagnostics/crash/safe_format.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Formats printf-style text without stdio or the heap, for use while the process is crashing.
// SafeFormatV parses the format and passes each value to PutNumber, PutText or PutFloat, which
// emit characters through Sink. Sink drops what does not fit but goes on counting, so the end of
// SafeFormatV can tell whether the text was cut. SafeFormat and SafeCopy return the stored length,
// which lets callers append at that offset.
struct Sink {
    char* out;
    size_t size;
    size_t used = 0;
    void Put(char c) {
        // The last byte is kept for the terminator: a size of 4 stores three characters.
        if (size && used + 1 < size) out[used] = c;
        ++used;
    }
    void Repeat(char c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
};

// Digits of v in the base, least significant first; returns the count.
int Digits(uint64_t v, unsigned base, bool upper, char* buf) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    // The loop body runs once even for 0, giving the digit "0". 26 in base 16 yields 'a', then
    // '1'.
    do {
        buf[n++] = set[v % base];
        v /= base;
    } while (v);
    return n;
}

// Spaces go before the sign and zeros after it: -5 with %05d gives "-0005". A precision sets the
// minimum digits and turns the zero flag off, so 7 with %05.3d gives "  007".
void PutNumber(Sink& s, uint64_t magnitude, bool negative, unsigned base, bool upper, int width, int precision,
               bool left, bool zero) {
    // The largest 64-bit value has 20 decimal digits, so this suffices for bases 10 and 16.
    char buf[24];
    int n = Digits(magnitude, base, upper, buf);
    if (precision == 0 && magnitude == 0) n = 0;
    int digits = precision > n ? precision : n;
    int total = digits + (negative ? 1 : 0);
    int pad = width > total ? width - total : 0;
    if (!left && !(zero && precision < 0)) s.Repeat(' ', pad);
    if (negative) s.Put('-');
    if (!left && zero && precision < 0) s.Repeat('0', pad);
    s.Repeat('0', digits - n);
    while (n > 0) s.Put(buf[--n]);
    if (left) s.Repeat(' ', pad);
}

void PutText(Sink& s, const char* text, int width, int precision, bool left) {
    if (!text) text = "(null)";
    // With a precision the text needs no terminator, as no more than that many bytes are examined.
    size_t n = precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : strlen(text);
    int pad = width > static_cast<int>(n) ? width - static_cast<int>(n) : 0;
    if (!left) s.Repeat(' ', pad);
    for (size_t i = 0; i < n; ++i) s.Put(text[i]);
    if (left) s.Repeat(' ', pad);
}

void PutFloat(Sink& s, double v, int precision) {
    if (precision < 0) precision = 6;
    if (precision > 9) precision = 9;
    if (v != v) return PutText(s, "nan", -1, -1, false);
    if (v < 0) {
        s.Put('-');
        v = -v;
    }
    // Just below 2^64, so the cast to uint64_t further down stays in range.
    if (v > 1.8e19) return PutText(s, "inf", -1, -1, false);
    uint64_t scale = 1;
    for (int i = 0; i < precision; ++i) scale *= 10;
    uint64_t whole = static_cast<uint64_t>(v);
    uint64_t fraction = static_cast<uint64_t>((v - static_cast<double>(whole)) * static_cast<double>(scale) + 0.5);
    // Rounding can carry over: 1.999 with two decimals gives a fraction of 100, which becomes 2
    // and 0, printed as "2.00".
    if (fraction >= scale) {
        ++whole;
        fraction -= scale;
    }
    PutNumber(s, whole, false, 10, false, 0, -1, false, false);
    if (precision > 0) {
        s.Put('.');
        // Zero padding keeps leading zeros of the fraction, so 5 with two decimals prints as "05".
        PutNumber(s, fraction, false, 10, false, precision, -1, false, true);
    }
}

}  // namespace

size_t SafeFormatV(char* out, size_t size, const char* format, va_list args) {
    Sink s{out, size};
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') {
            s.Put(*p);
            continue;
        }
        ++p;
        bool left = false, zero = false;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '0') zero = true;
            else if (*p == ' ' || *p == '+' || *p == '#') continue;
            else break;
        }
        int width = 0;
        if (*p == '*') {
            width = va_arg(args, int);
            // As in printf, a negative width argument means left alignment.
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        int longs = 0;  // 0 int, 1 long, 2 long long
        bool shortValue = false, charValue = false;
        for (;;) {
            if (*p == 'h') {
                // A second h marks a char value; one h alone marks a short.
                if (shortValue) charValue = true;
                shortValue = true;
                ++p;
            } else if (*p == 'l') {
                ++longs;
                ++p;
            } else if (*p == 'z' || *p == 'j' || *p == 't') {
                longs = 2;
                ++p;
            } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                longs = 2;
                p += 3;
            } else {
                break;
            }
        }
        char c = *p;
        // A format that ends inside a conversion stops here and prints nothing for it.
        if (!c) break;
        switch (c) {
        case 'd':
        case 'i': {
            int64_t v = longs == 0 ? va_arg(args, int) : longs == 1 ? va_arg(args, long) : va_arg(args, long long);
            // Short and char arguments arrive promoted to int, so they are cut back to their own
            // width here.
            if (charValue) v = static_cast<signed char>(v);
            else if (shortValue) v = static_cast<int16_t>(v);
            // Negating as unsigned gives the right magnitude even for the smallest int64_t, where
            // signed negation would overflow.
            uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            PutNumber(s, m, v < 0, 10, false, width, precision, left, zero);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t v = longs == 0   ? va_arg(args, unsigned)
                         : longs == 1 ? va_arg(args, unsigned long)
                                      : va_arg(args, unsigned long long);
            if (charValue) v = static_cast<uint8_t>(v);
            else if (shortValue) v = static_cast<uint16_t>(v);
            PutNumber(s, v, false, c == 'u' ? 10 : 16, c == 'X', width, precision, left, zero);
            break;
        }
        case 'p': {
            uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            // At least 8 uppercase digits without a prefix: 0x1F prints as "0000001F".
            PutNumber(s, v, false, 16, true, width, precision < 0 ? 8 : precision, left, false);
            break;
        }
        case 'c':
            s.Put(static_cast<char>(va_arg(args, int)));
            break;
        case 's':
            PutText(s, va_arg(args, const char*), width, precision, left);
            break;
        case 'f':
            PutFloat(s, va_arg(args, double), precision);
            break;
        case '%':
            s.Put('%');
            break;
        // An unknown conversion is printed as written and takes no argument.
        default:
            s.Put('%');
            s.Put(c);
            break;
        }
    }
    if (size) out[s.used < size ? s.used : size - 1] = '\0';
    // Unlike snprintf, this returns the length stored: "Signal 11" in 8 bytes is cut to 7
    // characters and returns 7.
    return s.used < size ? s.used : (size ? size - 1 : 0);
}

size_t SafeFormat(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = SafeFormatV(out, size, format, args);
    va_end(args);
    return n;
}

bool WriteAllToDescriptor(int fd, const char* text, size_t length) {
    // write may accept only part of the text, so the loop continues with the rest, and it retries
    // when a signal interrupts the call.
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

size_t SafeCopy(char* out, size_t size, const char* text) {
    if (!out || size == 0) return 0;
    // Longer text is cut to size - 1 characters, and null is copied as an empty string.
    size_t n = text ? strnlen(text, size - 1) : 0;
    memcpy(out, text ? text : "", n);
    out[n] = '\0';
    return n;
}
