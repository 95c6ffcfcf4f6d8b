// Cyclic redundancy checks over byte ranges, each a byte at a time through a 256-entry table.
#include "runtime/services/checksum.h"

#include <array>
#include <atomic>

#include "diagnostics/base/locks.h"

namespace {

// Computes 16-bit, 32-bit and selectable-width CRCs, with no running value kept between calls. The
// 16- and 32-bit tables are worked out at compile time and need no setup. The wide tables are
// shared by all threads and built on first use: CrcWide normalises the width, has
// BuildCrcWideTable fill that table under a lock, then reads it without locking. A table is not
// written again once its flag is set.
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 8;
        // Bits shifted past bit 15 stay in r until the cast drops them. For i = 1, seven shifts
        // give 0x8000 and the eighth gives 0x11021, stored as 0x1021.
        for (int b = 0; b < 8; ++b) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1);
        t[i] = static_cast<uint16_t>(r);
    }
    return t;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int b = 0; b < 8; ++b) r = (r & 1) ? ((r >> 1) ^ 0xEDB88320u) : (r >> 1);
        t[i] = r;
    }
    return t;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc32Table = MakeCrc32Table();
static_assert(kCrc16Table[1] == 0x1021);
static_assert(kCrc32Table[1] == 0x77073096);

constexpr uint64_t kWidePoly64 = 0x0060034000F0D50Bull;
constexpr uint64_t kWideInitial = 0xFAC432B10CD5E44Aull;

// One table per width (1-64); only widths 16-64 are ever built.
uint64_t gWideTables[65][256];
std::atomic<uint8_t> gWideBuilt[65];
CriticalLock gWideLock;  // zero-initialised, so usable before any constructor has run

// Keeps the top width bits of the 64-bit constant and forces the lowest to 1: width 16 takes
// 0x0060 and yields 0x0061.
uint64_t WidePolynomial(int width) {
    uint64_t p = kWidePoly64;
    for (int w = 63; w >= width; --w) p = (p >> 1) | 1;
    return p;
}

int NormaliseWidth(int width) { return (width < 16 || width > 64) ? 64 : width; }

uint32_t Crc32Loop(uint32_t crc, const uint8_t* p, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kCrc32Table[(crc ^ p[i]) & 0xFF];
    return crc;
}

}  // namespace

uint16_t Crc16(const void* data, uint32_t length, uint16_t initial) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t crc = initial;
    if (p)
        for (uint32_t i = 0; i < length; ++i)
            crc = static_cast<uint16_t>(kCrc16Table[((crc >> 8) ^ p[i]) & 0xFF] ^ (crc << 8));
    // The swap applies to the result only, so a caller continuing over a second range must swap it
    // back before passing it as initial.
    return static_cast<uint16_t>(((crc & 0xFF) << 8) | (crc >> 8));
}

uint32_t Crc32(const void* data, uint32_t length) {
    if (!data) length = 0;
    return Crc32Loop(0xFFFFFFFFu, static_cast<const uint8_t*>(data), length) ^ 0xFFFFFFFFu;
}

uint32_t Crc32Alt(const void* data, uint32_t length) { return Crc32(data, length); }

uint32_t Crc32Raw(const void* data, uint32_t length) {
    if (!data) length = 0;
    return Crc32Loop(0, static_cast<const uint8_t*>(data), length);
}

// The width is not normalised here: 8 gives false even after BuildCrcWideTable(8), which builds
// the table for 64.
bool IsCrcWideTableBuilt(int width) {
    if (width < 1 || width > 64) return false;
    return gWideBuilt[width].load(std::memory_order_acquire) != 0;
}

void BuildCrcWideTable(int width) {
    width = NormaliseWidth(width);
    if (gWideBuilt[width].load(std::memory_order_acquire)) return;
    CriticalLockEnter(&gWideLock);
    // Tested again because another thread may have built the table while this one waited for the
    // lock.
    if (!gWideBuilt[width].load(std::memory_order_relaxed)) {
        uint64_t poly = WidePolynomial(width);
        // Entries need no reduction or mask: the polynomial's highest set bit is bit width - 10,
        // so its product with an 8-bit index stays inside the width. Width 16 with i = 3 gives
        // 0xC2 ^ 0x61 = 0xA3.
        for (uint32_t i = 0; i < 256; ++i) {
            uint64_t r = 0;
            for (int bit = 7; bit >= 0; --bit) {
                r <<= 1;
                if (i & (1u << bit)) r ^= poly;
            }
            gWideTables[width][i] = r;
        }
        gWideBuilt[width].store(1, std::memory_order_release);
    }
    CriticalLockLeave(&gWideLock);
}

uint64_t CrcWide(const void* data, uint32_t length, int width) {
    width = NormaliseWidth(width);
    BuildCrcWideTable(width);
    const uint64_t* table = gWideTables[width];
    // Width 64 is a separate case because shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = width == 64 ? ~0ull : ((1ull << width) - 1);
    uint64_t reg = (width <= 32 ? (kWideInitial & 0xFFFFFFFFull) : kWideInitial) & mask;
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p) length = 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t top = static_cast<uint32_t>((reg >> (width - 8)) & 0xFF);
        reg = ((reg << 8) & mask) ^ table[top];
        // The byte goes in sign-extended: 0x80-0xFF also invert bits 8 to 31.
        uint32_t extended = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[i])));
        reg ^= extended;
    }
    return reg;
}

uint64_t CrcWideAlt(const void* data, uint32_t length, int width) { return CrcWide(data, length, width); }
