// The formatter's conversions, size classes, caps and string modes.
#include "runtime/formatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Checks the framework formatter by formatting into fixed buffers and comparing the text and the
// returned length. F wraps the va_list entry point and returns a std::string, copied before its
// local buffer goes away; 8000 bytes hold the longest output, 7999 characters, and the terminator.
// Conversions are compared through a table of F results, while the cut, cap and null-destination
// cases call the entry points directly to see what they return.
std::string F(const char* format, ...) {
    char out[8000];
    va_list args;
    va_start(args, format);
    FormatTextVA(out, format, args);
    va_end(args);
    return out;
}

struct Case {
    std::string got;
    const char* expected;
};

TEST(Formatter, ConversionsMatchTheOriginalRunTime) {
    // A counted string: the first byte is the length, and no zero follows the text, so %#s has to
    // stop by the count.
    const unsigned char pabc[] = {3, 'a', 'b', 'c'};
    // Exponents have at least three digits. The sizes h, hh, w and I16 all keep 16 bits, so 70000
    // prints as 70000 - 65536 = 4464. A single l means 32 bits, so %lu of -1 gives 4294967295. A
    // negative star width pads on the right.
    const Case cases[] = {
        {F("%#08lX", 255), "000000FF"},
        {F("%e", 1.0), "1.000000e+000"},
        {F("%E", 12345.678), "1.234568E+004"},
        {F("%g", 1e10), "1e+010"},
        {F("%g", 0.5), "0.5"},
        {F("%G", 1.5e-7), "1.5E-007"},
        {F("%012.2e", -1.5), "-001.50e+000"},
        {F("%-14e|", 2.0), "2.000000e+000 |"},
        {F("%e", 1e100), "1.000000e+100"},
        {F("%.3f", 3.14159), "3.142"},
        {F("%hd", 70000), "4464"},
        {F("%hhd", 70000), "4464"},
        {F("%wd", 70000), "4464"},
        {F("%I16d", 70000), "4464"},
        {F("%hu", -1), "65535"},
        {F("%hx", -1), "ffff"},
        {F("%*d", 6, 42), "    42"},
        {F("%-*s", 4, "ab"), "ab  "},
        {F("%*d", -4, 7), "7   "},
        {F("%.*f", 2, 1.0), "1.00"},
        {F("%5%"), "%"},
        {F("abc%"), "abc"},
        {F("%I64u", static_cast<int64_t>(-1)), "18446744073709551615"},
        {F("%I64d", static_cast<int64_t>(-1)), "-1"},
        {F("%lld", static_cast<long long>(-1)), "-1"},
        {F("%llX", 0x123456789ABCull), "123456789ABC"},
        {F("%ld", -5), "-5"},
        {F("%lu", -1), "4294967295"},
        {F("%I32d", -7), "-7"},
        {F("%zu", static_cast<size_t>(5)), "5"},
        {F("%td", static_cast<ptrdiff_t>(-3)), "-3"},
        {F("%05d", 42), "00042"},
        {F("%+d", 42), "+42"},
        {F("%o", 8), "10"},
        {F("%c%c", 'o', 'k'), "ok"},
        {F("%s", static_cast<const char*>(nullptr)), "(null)"},
        {F("%5s", "ab"), "   ab"},
        {F("%.2s", "abc"), "ab"},
        {F("%#s", pabc), "abc"},
        {F("%#s", static_cast<const unsigned char*>(nullptr)), "(null)"},
        {F("%p", reinterpret_cast<void*>(0x1234)), "00001234"},
        {F("%p", reinterpret_cast<void*>(0xABCDEF0123ull)), "ABCDEF0123"},
        {F("%S", u"wide \u00e9"), "wide \xc3\xa9"},
        {F("%d and %s", 1, "two"), "1 and two"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Formatter, PercentNWritesNothingAndKeepsArgumentsInLine) {
    int stored = 12345;
    EXPECT_EQ(F("x%ny", &stored), "xy");
    EXPECT_EQ(stored, 12345);
    // %n stores nothing but still uses up its pointer argument; otherwise %d would print part of
    // the pointer instead of 7.
    EXPECT_EQ(F("%n%d", &stored, 7), "7");
}

TEST(Formatter, ResultIsCutAtMaxChars) {
    char out[16];
    EXPECT_EQ(FormatTextNArgs(out, 5, "abcdefgh%d", 42), 5);
    EXPECT_STREQ(out, "abcde");
    // A limit of 0 still writes the terminator, or the buffer would keep "abcde" from the call
    // above.
    EXPECT_EQ(FormatTextNArgs(out, 0, "abc"), 0);
    EXPECT_STREQ(out, "");
}

TEST(Formatter, WholeOutputIsCappedAt7999Characters) {
    std::string longText(10000, 'x');
    char out[8000];
    EXPECT_EQ(FormatText(out, "%s", longText.c_str()), 7999);
    // The return value counts what was written, not what was wanted: "ab" leaves room for 7997
    // x's, and the final "c" is lost.
    EXPECT_EQ(FormatText(out, "ab%sc", longText.c_str()), 7999);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(FormatText(out, "%9000d", 1), 7999);
    std::string literal(9000, 'y');
    EXPECT_EQ(FormatText(out, literal.c_str()), 7999);
}

TEST(Formatter, NullDestinationAndOverlongDirective) {
    EXPECT_EQ(FormatTextNArgs(nullptr, 10, "abc"), 0);
    // A directive that runs past 32 characters without a conversion is dropped; the rest of
    // the format is literal text.
    std::string format = "a%" + std::string(40, '-') + "d";
    // The dropped part is the percent sign and 31 dashes, 32 characters in all, so 40 - 31 = 9
    // dashes and the "d" remain as text.
    EXPECT_EQ(F(format.c_str(), 5), "a" + std::string(9, '-') + "d");
}

TEST(Formatter, StringHelpers) {
    EXPECT_EQ(FormatTextString("%d-%s", 3, "x"), "3-x");
}

}  // namespace
