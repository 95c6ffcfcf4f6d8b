// The framework's text formatter: copies literal text, converts each directive itself (or
// through snprintf for the plain integer and fixed-point forms) and caps the result at 7,999.
#include "runtime/formatter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "diagnostics/base/printbuffer.h"
#include "runtime/debuglog.h"

namespace {

constexpr int kDirectiveMax = 32;        // longest directive kept while looking for its conversion
constexpr int kFieldClamp = 8000;   // widths and precisions beyond this cannot change the capped text

enum class SizeClass { Default, Short, Long, Wide64, Native };

// One directive while it is being read.
struct Directive {
    bool pstring = false;  // '#': the argument of %s is a length-prefixed string
    bool left = false, plus = false, space = false, zero = false;
    int width = -1;        // -1: none
    int precision = -1;    // -1: none
    bool inPrecision = false;
    SizeClass size = SizeClass::Default;
    int length = 0;        // characters collected, the '%' included
};

// Output accumulator with the 7,999-character cap.
struct Accumulator {
    char* text;
    int length = 0;
    void Append(const char* s, int n) {
        int room = kFormatMaxChars - length;
        if (n > room) n = room;
        if (n <= 0) return;
        memcpy(text + length, s, static_cast<size_t>(n));
        length += n;
        text[length] = 0;
    }
    void AppendChar(char c) { Append(&c, 1); }
};

int Clamp(long long v) { return v > kFieldClamp ? kFieldClamp : static_cast<int>(v); }

// Pads `body` (length n) to the width: blanks on the left or right, or zeros after the sign.
int PadField(const Directive& dir, const char* body, int n, bool zeroAllowed, char* out) {
    int width = dir.width > n ? dir.width : n;
    if (width > kFormatMaxChars) width = kFormatMaxChars;
    if (n > width) n = width;
    int pad = width - n;
    int pos = 0;
    if (dir.left) {
        memcpy(out, body, static_cast<size_t>(n));
        pos = n;
        memset(out + pos, ' ', static_cast<size_t>(pad));
        pos += pad;
    } else if (dir.zero && zeroAllowed) {
        int signLen = (n > 0 && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        memcpy(out, body, static_cast<size_t>(signLen));
        memset(out + signLen, '0', static_cast<size_t>(pad));
        memcpy(out + signLen + pad, body + signLen, static_cast<size_t>(n - signLen));
        pos = n + pad;
    } else {
        memset(out, ' ', static_cast<size_t>(pad));
        memcpy(out + pad, body, static_cast<size_t>(n));
        pos = n + pad;
    }
    out[pos] = 0;
    return pos;
}

// The exponent written with at least three digits, as the original platform's run time did
// (1.000000e+000); the C library here writes two.
int WidenExponent(char* text, int n) {
    char* e = nullptr;
    for (int i = 0; i < n; ++i) {
        if (text[i] == 'e' || text[i] == 'E') { e = text + i; break; }
    }
    if (!e || (e[1] != '+' && e[1] != '-')) return n;
    char* digits = e + 2;
    int count = static_cast<int>(strlen(digits));
    if (count >= 3) return n;
    int add = 3 - count;
    memmove(digits + add, digits, static_cast<size_t>(count) + 1);
    memset(digits, '0', static_cast<size_t>(add));
    return n + add;
}

// Floating-point conversions: formatted without a width, the exponent widened, then padded.
int FormatDouble(const Directive& dir, char conv, double value, char* out) {
    char fmt[16];
    int f = 0;
    fmt[f++] = '%';
    if (dir.plus) fmt[f++] = '+';
    if (dir.space) fmt[f++] = ' ';
    fmt[f++] = '.';
    fmt[f++] = '*';
    fmt[f++] = conv;
    fmt[f] = 0;
    int precision = dir.precision >= 0 ? dir.precision : 6;
    char body[kPrintBufferSize + 8];
    // Leave room for the widened exponent.
    int n = snprintf(body, kPrintBufferSize - 4, fmt, precision, value);
    if (n < 0) n = 0;
    if (n > kPrintBufferSize - 5) n = kPrintBufferSize - 5;
    body[n] = 0;
    if (conv != 'f') n = WidenExponent(body, n);
    if (n > kFormatMaxChars) n = kFormatMaxChars;
    return PadField(dir, body, n, std::isfinite(value), out);
}

int FormatString(const Directive& dir, const char* s, int maxLen, char* out) {
    int limit = maxLen;
    if (dir.precision >= 0 && dir.precision < limit) limit = dir.precision;
    int n = static_cast<int>(strnlen(s, static_cast<size_t>(limit)));
    return PadField(dir, s, n, false, out);
}

// UTF-16 text (the 16-bit string of %S) as UTF-8, at most max bytes.
int Utf16ToUtf8(const char16_t* s, char* out, int max) {
    int n = 0;
    for (size_t i = 0; s[i]; ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char buf[4];
        int k;
        if (c < 0x80) { buf[0] = static_cast<char>(c); k = 1; }
        else if (c < 0x800) { buf[0] = static_cast<char>(0xC0 | (c >> 6)); buf[1] = static_cast<char>(0x80 | (c & 0x3F)); k = 2; }
        else if (c < 0x10000) {
            buf[0] = static_cast<char>(0xE0 | (c >> 12)); buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[2] = static_cast<char>(0x80 | (c & 0x3F)); k = 3;
        } else {
            buf[0] = static_cast<char>(0xF0 | (c >> 18)); buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)); buf[3] = static_cast<char>(0x80 | (c & 0x3F)); k = 4;
        }
        if (n + k > max) break;
        memcpy(out + n, buf, static_cast<size_t>(k));
        n += k;
    }
    out[n] = 0;
    return n;
}

// Integer conversions through snprintf with an explicit, normalised directive: the plain
// integer forms of the C library match the original platform's.
int FormatInteger(const Directive& dir, char conv, bool isSigned, int64_t sv, uint64_t uv, char* out) {
    char fmt[24];
    int f = 0;
    fmt[f++] = '%';
    if (dir.left) fmt[f++] = '-';
    if (dir.plus) fmt[f++] = '+';
    if (dir.space) fmt[f++] = ' ';
    if (dir.zero) fmt[f++] = '0';
    fmt[f++] = '*';
    fmt[f++] = '.';
    fmt[f++] = '*';
    fmt[f++] = 'l';
    fmt[f++] = 'l';
    fmt[f++] = conv;
    fmt[f] = 0;
    int width = dir.width < 0 ? 0 : dir.width;
    int n;
    if (isSigned) {
        n = snprintf(out, kPrintBufferSize, fmt, width, dir.precision, static_cast<long long>(sv));
    } else {
        n = snprintf(out, kPrintBufferSize, fmt, width, dir.precision, static_cast<unsigned long long>(uv));
    }
    if (n < 0) { out[0] = 0; return 0; }
    if (n > kFormatMaxChars) n = kFormatMaxChars;
    out[n] = 0;
    return n;
}

// Applies a star value: width (negative means left-justified) or precision (negative means none).
void ApplyStar(Directive& dir, int value) {
    if (dir.inPrecision) {
        dir.precision = value < 0 ? -1 : Clamp(value);
    } else if (value < 0) {
        dir.left = true;
        dir.width = Clamp(-static_cast<long long>(value));
    } else {
        dir.width = Clamp(value);
    }
}

struct Buffers {
    int32_t tokens[3] = {-1, -1, -1};
    char* bufs[3] = {nullptr, nullptr, nullptr};
    Buffers() {
        for (int i = 0; i < 3; ++i) bufs[i] = GetPrintBuffer(&tokens[i]);
    }
    ~Buffers() {
        for (int i = 2; i >= 0; --i) {
            if (bufs[i]) ReleasePrintBuffer(&tokens[i]);
        }
    }
    bool ok() const { return bufs[0] && bufs[1] && bufs[2]; }
};

}  // namespace

char* FormatTextV(char* dest, int maxChars, const char* format, va_list args) {
    if (!dest) return nullptr;
    Buffers buffers;
    if (!buffers.ok() || !format) {
        dest[0] = 0;
        return dest;
    }
    if (maxChars < 0) maxChars = 0;
    Accumulator acc{buffers.bufs[0]};
    acc.text[0] = 0;
    char* conv = buffers.bufs[1];
    char* strBuf = buffers.bufs[2];

    va_list ap;
    va_copy(ap, args);
    bool inDirective = false;
    Directive dir;
    for (const char* p = format; *p; ++p) {
        char c = *p;
        if (!inDirective) {
            if (c == '%') {
                inDirective = true;
                dir = Directive{};
                dir.length = 1;
            } else {
                acc.AppendChar(c);
            }
            continue;
        }
        if (++dir.length > kDirectiveMax) {
            // No conversion character within the directive's room: drop it and go on with
            // the following text as literal text.
            inDirective = false;
            acc.AppendChar(c);
            continue;
        }
        int n = -1;  // length of the conversion's text; -1 while the directive goes on
        switch (c) {
        case '#': dir.pstring = true; break;
        case '-': dir.left = true; break;
        case '+': dir.plus = true; break;
        case ' ': dir.space = true; break;
        case '.': dir.inPrecision = true; dir.precision = 0; break;
        case '*': ApplyStar(dir, va_arg(ap, int)); break;
        case '0':
            if (!dir.inPrecision && dir.width < 0) { dir.zero = true; break; }
            [[fallthrough]];
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
            int& field = dir.inPrecision ? dir.precision : dir.width;
            long long v = (field < 0 ? 0 : field) * 10LL + (c - '0');
            field = Clamp(v);
            break;
        }
        case 'h': case 'w': dir.size = SizeClass::Short; break;
        case 'l':
            dir.size = (dir.size == SizeClass::Long) ? SizeClass::Wide64 : SizeClass::Long;
            break;
        case 'z': case 't': dir.size = SizeClass::Native; break;
        case 'I':
            if (p[1] == '6' && p[2] == '4') { dir.size = SizeClass::Wide64; p += 2; dir.length += 2; }
            else if (p[1] == '3' && p[2] == '2') { dir.size = SizeClass::Long; p += 2; dir.length += 2; }
            else if (p[1] == '1' && p[2] == '6') { dir.size = SizeClass::Short; p += 2; dir.length += 2; }
            else if (p[1] == '8') { dir.size = SizeClass::Short; p += 1; dir.length += 1; }
            else dir.size = SizeClass::Native;
            break;
        case '%':
            conv[0] = '%';
            conv[1] = 0;
            n = 1;
            break;
        case 'c': case 'C': {
            char ch = static_cast<char>(static_cast<signed char>(va_arg(ap, int) & 0xFF));
            n = PadField(dir, &ch, 1, false, conv);
            break;
        }
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': {
            bool isSigned = (c == 'd' || c == 'i');
            int64_t sv = 0;
            uint64_t uv = 0;
            switch (dir.size) {
            case SizeClass::Short: {
                int v = va_arg(ap, int);
                sv = static_cast<int16_t>(v);
                uv = static_cast<uint16_t>(v);
                break;
            }
            case SizeClass::Wide64: {
                uint64_t v = va_arg(ap, unsigned long long);
                sv = static_cast<int64_t>(v);
                uv = v;
                break;
            }
            case SizeClass::Native: {
                size_t v = va_arg(ap, size_t);
                sv = static_cast<int64_t>(static_cast<ptrdiff_t>(v));
                uv = v;
                break;
            }
            default: {
                // Default and long both read one 32-bit slot.
                int v = va_arg(ap, int);
                sv = v;
                uv = static_cast<uint32_t>(v);
                break;
            }
            }
            n = FormatInteger(dir, c, isSigned, sv, uv, conv);
            break;
        }
        case 'e': case 'E': case 'f': case 'g': case 'G':
            n = FormatDouble(dir, c, va_arg(ap, double), conv);
            break;
        case 'p': {
            char body[24];
            uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
            int len = snprintf(body, sizeof body, "%08llX", static_cast<unsigned long long>(v));
            n = PadField(dir, body, len, false, conv);
            break;
        }
        case 's': {
            const void* arg = va_arg(ap, const void*);
            if (!arg) {
                n = FormatString(dir, "(null)", 6, conv);
            } else if (dir.pstring) {
                const unsigned char* ps = static_cast<const unsigned char*>(arg);
                int len = ps[0];
                memcpy(strBuf, ps + 1, static_cast<size_t>(len));
                strBuf[len] = 0;
                n = FormatString(dir, strBuf, len, conv);
            } else {
                n = FormatString(dir, static_cast<const char*>(arg), kFormatMaxChars, conv);
            }
            break;
        }
        case 'S': {
            const char16_t* arg = va_arg(ap, const char16_t*);
            if (!arg) {
                n = FormatString(dir, "(null)", 6, conv);
            } else {
                int len = Utf16ToUtf8(arg, strBuf, kFormatMaxChars);
                n = FormatString(dir, strBuf, len, conv);
            }
            break;
        }
        case 'n':
            // No %n: it would write through an argument, and a format taken from a resource or
            // localisation file could then write anywhere. The pointer is read and ignored so that
            // the arguments after it still line up; nothing is output.
            (void)va_arg(ap, void*);
            n = 0;
            conv[0] = 0;
            break;
        default:
            // Other letters and punctuation stay in the directive without effect.
            break;
        }
        if (n >= 0) {
            acc.Append(conv, n);
            inDirective = false;
        }
    }
    va_end(ap);
    // An open directive at the end of the format is dropped.
    int outLen = acc.length < maxChars ? acc.length : maxChars;
    memcpy(dest, acc.text, static_cast<size_t>(outLen));
    dest[outLen] = 0;
    return dest;
}

int FormatTextN(char* dest, int maxChars, const char* format, va_list args) {
    if (!FormatTextV(dest, maxChars, format, args)) return 0;
    return static_cast<int>(strlen(dest));
}

int FormatTextNArgs(char* dest, int maxChars, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatTextN(dest, maxChars, format, args);
    va_end(args);
    return n;
}

int FormatTextVA(char* dest, const char* format, va_list args) {
    return FormatTextN(dest, kFormatMaxChars, format, args);
}

int FormatText(char* dest, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatTextVA(dest, format, args);
    va_end(args);
    return n;
}

int FilePrintV(FILE* stream, const char* format, va_list args) {
    PrintBufferHolder buffer;
    if (!buffer) return 0;
    FormatTextN(buffer.get(), kFormatMaxChars, format, args);
    return FilePrintfConsole(stream, "%s", buffer.get());
}

int FilePrint(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FilePrintV(stream, format, args);
    va_end(args);
    return n;
}

std::string FormatTextStringV(const char* format, va_list args) {
    PrintBufferHolder buffer;
    if (!buffer) return std::string();
    int n = FormatTextN(buffer.get(), kFormatMaxChars, format, args);
    return std::string(buffer.get(), static_cast<size_t>(n));
}

std::string FormatTextString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatTextStringV(format, args);
    va_end(args);
    return s;
}
