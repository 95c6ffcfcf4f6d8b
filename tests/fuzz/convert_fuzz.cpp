// Fuzzes the code-page conversions: log lines and resource texts arrive in any code page, and no
// conversion may read or write past its buffers whatever the bytes are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/encoding/codepage_registry.h"

namespace {

const uint16_t kPages[] = {65001, 1200, 1201, 12000, 65000, 1252, 1250, 1251, 437, 850, 874, 932, 936,
                           949, 950, 20002, 20003, 20004, 20009, 20013, 50220, 50221, 50222, 50225,
                           51932, 51936, 51949, 28591, 28599, 20866, 10000, 20000};
constexpr size_t kPageCount = sizeof kPages / sizeof kPages[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        InitCodePageList();
        return true;
    }();
    (void)initialised;
    if (size < 4 || size > 65536) return 0;
    uint16_t source = kPages[data[0] % kPageCount];
    uint16_t target = kPages[data[1] % kPageCount];
    const int lineEnds = data[2] % 8;
    const int normalisation = data[3] % 4;
    data += 4;
    size -= 4;
    // A small destination forces the chunked, partial paths too.
    for (size_t capacity : {size * 4 + 16, size_t{7}}) {
        std::vector<uint8_t> out(capacity);
        uint32_t outLength = static_cast<uint32_t>(capacity);
        uint16_t from = source, to = target;
        ConvertCodePage(data, static_cast<uint32_t>(size), &from, out.data(), &outLength, &to, lineEnds, 0,
                        normalisation);
        if (outLength > capacity) __builtin_trap();
    }
    return 0;
}
