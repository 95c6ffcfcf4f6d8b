// Choice lists and single-integer formats.
#include "fields/choice_list.h"

#include <cstdarg>
#include <cstring>

#include "runtime/formatter.h"

namespace {

// Turns a choice text into items, answers look-ups by number, name or popup row, and shows a
// number through a format once that format has been checked. ParseChoiceHandle bounds the text and
// passes it to ParseChoiceList; the look-ups walk the resulting vector from the front, so among
// duplicates the first item wins. Rows leave separators out, so a row is not an index into the
// vector. FormatChoiceNumber depends on ScanIntegerFormat to match the conversion's size to the
// one argument passed.
constexpr size_t kLongestName = 255;

// Only A to Z are folded, so bytes above 127 must match exactly and the locale plays no part.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int FormatOne(char* dest, int maxChars, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = FormatTextN(dest, maxChars, format, args);
    va_end(args);
    return n;
}

}  // namespace

// For example "Off;On=5;-;Auto" gives Off 0, On 5, a separator that takes 6, and Auto 7.
std::vector<ChoiceItem> ParseChoiceList(const char* text, size_t length) {
    std::vector<ChoiceItem> items;
    if (!text) return items;
    int32_t previous = -1;
    size_t i = 0;
    while (i < length) {
        ChoiceItem item;
        const size_t nameStart = i;
        while (i < length && text[i] != '=' && text[i] != ';') ++i;
        const size_t nameLength = i - nameStart;
        // A name that is too long stays empty, but its item is still added, so the numbers and
        // rows of later items do not slip.
        if (nameLength <= kLongestName) item.name.assign(text + nameStart, nameLength);
        if (i < length && text[i] == '=') {
            ++i;
            uint32_t magnitude = 0;
            bool negative = false;
            for (; i < length && text[i] != ';'; ++i) {
                const char c = text[i];
                // Unsigned arithmetic wraps on overflow instead of being undefined: "4294967297"
                // gives 1. "1-2" gives -12, as the sign is applied after the last digit.
                if (c >= '0' && c <= '9') magnitude = magnitude * 10u + static_cast<uint32_t>(c - '0');
                else if (c == '-') negative = true;
                else if (c == ' ' || c == '\t') continue;
                else break;
            }
            while (i < length && text[i] != ';') ++i;  // the rest of the item is not read
            item.number = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
        } else {
            item.number = static_cast<int32_t>(static_cast<uint32_t>(previous) + 1u);
        }
        // Stepping over the ";" may end the loop, so a final one adds nothing, while "A;;B" has a
        // nameless item 1 between A 0 and B 2.
        if (i < length) ++i;  // the ";"
        // The test is on the name alone, so "-=7" is also a separator and the next unnumbered item
        // takes 8.
        item.separator = item.name == "-";
        previous = item.number;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<ChoiceItem> ParseChoiceHandle(MemHandle list) {
    if (!list) return {};
    const uint32_t n = GetHandleLength(list);
    HandleLock lock(list);
    if (!lock || n == 0) return {};
    // A list queued with a terminating zero byte ends there.
    const char* text = lock.as<const char>();
    const void* zero = std::memchr(text, 0, n);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : n;
    // The names are copied into the items' own strings, so the result does not point into the
    // handle's block.
    return ParseChoiceList(text, length);
}

bool EqualsIgnoringCase(const char* a, size_t aLength, const char* b, size_t bLength) {
    if (aLength != bLength) return false;
    for (size_t i = 0; i < aLength; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool ChoiceNameForValue(const std::vector<ChoiceItem>& items, int32_t value, std::string* name) {
    for (const ChoiceItem& item : items) {
        if (item.number != value) continue;
        if (name) *name = item.name;
        return true;
    }
    return false;
}

int32_t ChoiceValueForName(const std::vector<ChoiceItem>& items, const char* text, size_t length) {
    // Kept names have at most 255 bytes, so a longer text is compared by its first 255. Separators
    // take part too: the text "-" finds one and gives its number.
    if (length > kLongestName) length = kLongestName;
    for (const ChoiceItem& item : items)
        if (EqualsIgnoringCase(item.name.data(), item.name.size(), text, length)) return item.number;
    return kNoChoice;
}

bool ChoiceValueForRow(const std::vector<ChoiceItem>& items, int32_t row, int32_t* value) {
    if (row < 0) return false;
    int32_t at = 0;
    for (const ChoiceItem& item : items) {
        if (item.separator) continue;
        // In "Off;-;On" row 1 is On, whose number is 2, because the separator uses up a number but
        // no row.
        if (at++ == row) {
            if (value) *value = item.number;
            return true;
        }
    }
    return false;
}

int32_t CountChoices(const std::vector<ChoiceItem>& items) {
    int32_t n = 0;
    for (const ChoiceItem& item : items) n += item.separator ? 0 : 1;
    return n;
}

int32_t ChoiceRowForValue(const std::vector<ChoiceItem>& items, int32_t value) {
    int32_t row = 0;
    for (const ChoiceItem& item : items) {
        // The first item with the number decides: in "A;-=5;B=5" the value 5 gives -1, although B
        // has a row.
        if (item.number == value) return item.separator ? -1 : row;
        if (!item.separator) ++row;
    }
    return -1;
}

namespace {

// Whether the format holds one integer conversion; `wide` tells a 64-bit ("ll") one.
bool ScanIntegerFormat(const char* format, size_t length, bool* wide) {
    if (!format) return false;
    int conversions = 0;
    for (size_t i = 0; i < length; ++i) {
        // A zero byte inside the length is refused, since the formatter would stop there and see
        // less than was checked.
        if (format[i] == 0) return false;
        if (format[i] != '%') continue;
        ++i;
        if (i < length && format[i] == '%') continue;
        while (i < length && std::strchr("-+ #0", format[i]) && format[i] != 0) ++i;
        while (i < length && format[i] >= '0' && format[i] <= '9') ++i;
        if (i < length && format[i] == '.') {
            ++i;
            while (i < length && format[i] >= '0' && format[i] <= '9') ++i;
        }
        if (i < length && format[i] == 'h') ++i;
        else if (i + 1 < length && format[i] == 'l' && format[i + 1] == 'l') {
            i += 2;
            *wide = true;
        }
        else if (i < length && format[i] == 'l') ++i;
        // This also refuses a format that ends inside a conversion, such as "%5". Zero is tested
        // first because strchr would match its own terminator.
        if (i >= length || format[i] == 0 || !std::strchr("diuxXo", format[i])) return false;
        ++conversions;
    }
    // "%d%%" counts one conversion and passes; "%d of %d" counts two and plain text none, so both
    // fail.
    return conversions == 1;
}

}  // namespace

bool IsSingleIntegerFormat(const char* format, size_t length) {
    bool wide = false;
    return ScanIntegerFormat(format, length, &wide);
}

std::string FormatChoiceNumber(const char* format, size_t length, int32_t number) {
    char out[kFormatMaxChars + 1];
    int n = 0;
    // The cut comes before the check, so a conversion split at byte 255 fails the scan and the
    // number is shown in decimal.
    if (length > kLongestName) length = kLongestName;
    bool wide = false;
    if (format && length > 0 && ScanIntegerFormat(format, length, &wide)) {
        // The copy adds the terminating zero that the caller's bytes need not have.
        const std::string f(format, length);
        // "ll" reads 64 bits; every other size reads a 32-bit int.
        if (wide) n = FormatOne(out, kFormatMaxChars, f.c_str(), static_cast<int64_t>(number));
        else n = FormatOne(out, kFormatMaxChars, f.c_str(), static_cast<int>(number));
    } else {
        n = FormatOne(out, kFormatMaxChars, "%d", static_cast<int>(number));
    }
    if (n < 0) n = 0;
    if (n > static_cast<int>(kLongestName)) n = static_cast<int>(kLongestName);
    return std::string(out, static_cast<size_t>(n));
}
