// UTF-16 helpers: the shared scratch buffer, conversions to and from UTF-8, case tables, searching,
// word-break classes and the user's locale name.
#include "runtime/encoding/wide_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "runtime/encoding/codepage_registry.h"
#include "runtime/encoding/multibyte_string.h"
#include "runtime/encoding/unicode_converters.h"
#include "runtime/encoding/unicode_tables.h"

CScratchBlock::CScratchBlock(size_t initialSize, size_t slack) : slack_(slack) {
    if (initialSize != 0) Reserve(initialSize);
}

CScratchBlock::~CScratchBlock() { Free(); }

uint8_t* CScratchBlock::Reserve(size_t size) {
    if (data_ != nullptr && capacity_ >= size) return data_;
    Free();
    data_ = new (std::nothrow) uint8_t[size + slack_];
    if (data_ == nullptr) return nullptr;
    capacity_ = size + slack_;
    return data_;
}

void CScratchBlock::Free() {
    delete[] data_;
    data_ = nullptr;
    capacity_ = 0;
}

CScratchBlock* GetWideScratchBuffer(size_t size) {
    static std::unique_ptr<CScratchBlock> block(new (std::nothrow) CScratchBlock(256, 20));
    if (!block) return nullptr;
    if (size == 0) {
        block->Free();
        return nullptr;
    }
    return block->Reserve(size) ? block.get() : nullptr;
}

int64_t MeasureWideInCodePage(const uint16_t* units, int64_t count, uint16_t cp) {
    if (units == nullptr) return 0;
    if (count < 0) {
        count = 0;
        while (units[count] != 0) ++count;
    }
    if (cp != 65001) return count;
    int64_t total = 0;
    for (int64_t i = 0; i < count; ++i) total += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
    return total;
}

void WideToUtf8(const uint16_t* text, char* destination, size_t size) {
    if (destination == nullptr || size == 0) return;
    memset(destination, 0, size);
    if (text == nullptr) return;
    int64_t count = 0;
    while (text[count] != 0) ++count;
    int64_t length = count * 2;
    uint16_t src = 1200;
    ConvertUnicodeToUnicode(reinterpret_cast<const uint8_t*>(text), &length, &src,
                            reinterpret_cast<uint8_t*>(destination), int64_t(size) - 1, 65001, kNormNone,
                            kConvInputComplete, kLineEndNone);
}

int64_t Utf8ToWideZ(const char* text, uint16_t* destination, size_t size) {
    if (destination == nullptr || size == 0) return 0;
    memset(destination, 0, size);
    if (text == nullptr) return 0;
    return ConvertCodePageString(reinterpret_cast<const uint8_t*>(text), 65001,
                                 reinterpret_cast<uint8_t*>(destination), uint32_t(std::min<size_t>(size, 0x7FFFFFFF)),
                                 1200, kLineEndCRLF);
}

namespace {
uint16_t LookUp(const uint16_t (*pairs)[2], size_t count, int keyColumn, uint16_t unit, bool* found) {
    size_t lo = 0, hi = count;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        uint16_t key = pairs[mid][keyColumn];
        if (key == unit) {
            *found = true;
            return pairs[mid][1 - keyColumn];
        }
        if (key < unit) lo = mid + 1;
        else hi = mid;
    }
    *found = false;
    return unit;
}
}  // namespace

uint16_t ToUpperWideChar(uint16_t u, bool* changed) {
    uint16_t r = u;
    if ((u >= 0x61 && u <= 0x7A) || (u >= 0xE0 && u <= 0xF6) || (u >= 0xF8 && u <= 0xFE)) {
        r = uint16_t(u - 0x20);
    } else if (u >= 0x100) {
        bool found;
        r = LookUp(kUpperCasePairs, kUpperCasePairCount, 0, u, &found);
    }
    if (changed) *changed = r != u;
    return r;
}

uint16_t ToLowerWideChar(uint16_t u, bool* changed) {
    uint16_t r = u;
    if ((u >= 0x41 && u <= 0x5A) || (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xDE)) {
        r = uint16_t(u + 0x20);
    } else if (u >= 0x100) {
        bool found;
        r = LookUp(kLowerCasePairs, kLowerCasePairCount, 1, u, &found);
    }
    if (changed) *changed = r != u;
    return r;
}

int64_t ToUpperWide(uint16_t* units, int64_t count) {
    if (units == nullptr) return 0;
    for (int64_t i = 0; i < count; ++i) units[i] = ToUpperWideChar(units[i]);
    return count;
}

int64_t ToLowerWide(uint16_t* units, int64_t count) {
    if (units == nullptr) return 0;
    for (int64_t i = 0; i < count; ++i) units[i] = ToLowerWideChar(units[i]);
    return count;
}

namespace {
int64_t MapUtf8Case(const char* text, int64_t length, char* destination, int64_t size, bool upper) {
    if (text == nullptr || destination == nullptr || size <= 0 || length <= 0) return 0;
    // Every UTF-8 byte gives at most one UTF-16 unit; line ends may double.
    int64_t wideSize = length * 4;
    CScratchBlock* block = GetWideScratchBuffer(size_t(wideSize));
    if (block == nullptr) return 0;
    uint8_t* wide = block->Data();
    int64_t used = length;
    uint16_t src = 65001;
    int64_t n = ConvertUnicodeToUnicode(reinterpret_cast<const uint8_t*>(text), &used, &src, wide, wideSize, 1200,
                                        kNormNone, kConvInputComplete, kLineEndCRLF);
    for (int64_t i = 0; i + 1 < n; i += 2) {
        uint16_t u = uint16_t(wide[i] | wide[i + 1] << 8);
        u = upper ? ToUpperWideChar(u) : ToLowerWideChar(u);
        wide[i] = uint8_t(u);
        wide[i + 1] = uint8_t(u >> 8);
    }
    int64_t back = n;
    uint16_t mid = 1200;
    return ConvertUnicodeToUnicode(wide, &back, &mid, reinterpret_cast<uint8_t*>(destination), size, 65001, kNormNone,
                                   kConvInputComplete, kLineEndCRLF);
}
}  // namespace

int64_t ToUpperUtf8(const char* t, int64_t l, char* d, int64_t s) { return MapUtf8Case(t, l, d, s, true); }
int64_t ToLowerUtf8(const char* t, int64_t l, char* d, int64_t s) { return MapUtf8Case(t, l, d, s, false); }

int64_t FindWide(const uint16_t* needle, int64_t nc, const uint16_t* hay, int64_t hc) {
    if (nc <= 0) return 0;
    if (hay == nullptr || hc <= 0 || needle == nullptr) return -1;
    for (int64_t i = 0; i + nc <= hc; ++i)
        if (std::equal(needle, needle + nc, hay + i)) return i;
    return -1;
}

int64_t FindWideNoCase(const uint16_t* needle, int64_t nc, const uint16_t* hay, int64_t hc) {
    if (needle == nullptr || hay == nullptr || nc < 0 || hc < nc) return -1;
    for (int64_t i = 0; i + nc <= hc; ++i) {
        int64_t j = 0;
        for (; j < nc; ++j) {
            uint16_t n = needle[j], h = hay[i + j];
            if (n == h) continue;
            bool changed;
            uint16_t up = ToUpperWideChar(n, &changed);
            if (changed) {
                if (up == h) continue;
                break;
            }
            uint16_t low = ToLowerWideChar(n, &changed);
            if (changed && low == h) continue;
            break;
        }
        if (j == nc) return i;
    }
    return -1;
}

uint16_t GetWideCharAtUtf8(const char* text, int64_t position, int64_t length, int* charLength) {
    if (text == nullptr || length <= 0 || position < 0 || position >= length) return 0;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* p = start + position;
    const uint8_t* next = Utf8NextCharBoundary(p, p);
    if (next <= p) next = p + 1;
    int n = int(next - p);
    if (charLength) *charLength = n;
    if (position + n > length) return 0;
    uint8_t out[6] = {};
    uint32_t written = sizeof(out);
    uint16_t s = 65001, t = 1200;
    ConvertCodePage(p, uint32_t(n), &s, out, &written, &t, kLineEndCR, 3, -1);
    if (written < 2) return 0;
    return uint16_t(out[0] | out[1] << 8);
}

int GetWordBreakClass(uint16_t unit) {
    for (size_t i = 0; i < kWordBreakRangeCount; ++i) {
        const WordBreakRange& r = kWordBreakRanges[i];
        if (r.first > unit) break;
        if (unit <= r.last) return r.wordClass;
    }
    return 8;
}

bool IsWordChar(uint16_t unit) {
    int c = GetWordBreakClass(unit);
    return c == 3 || c == 6 || c == 7;
}

bool IsNumberPartChar(uint16_t unit) {
    int c = GetWordBreakClass(unit);
    return c == 5 || c == 6 || c == 7;
}

void GetUserLocaleName(char* destination, size_t size) {
    static std::string name = [] {
        // The user's locale comes from the environment, as ll_CC[.codeset][@modifier].
        const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (const char* v : vars) {
            const char* value = getenv(v);
            if (value == nullptr || *value == 0) continue;
            std::string s(value);
            s = s.substr(0, s.find_first_of(".@"));
            size_t us = s.find('_');
            if (us == 2 || us == 3) {
                std::string lang = s.substr(0, us), country = s.substr(us + 1);
                bool ok = !country.empty() && country.size() <= 3;
                for (char c : lang) ok = ok && c >= 'a' && c <= 'z';
                for (char c : country) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
                if (ok) return lang + "-" + country;
            }
            break;
        }
        return std::string("en-US");
    }();
    if (destination == nullptr || size == 0) return;
    size_t n = std::min(name.size(), size - 1);  // size is the destination's whole size
    memcpy(destination, name.data(), n);
    destination[n] = 0;
}
