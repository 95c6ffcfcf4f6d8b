// Window pixel blocks (see pixel_pool.h). Small blocks (up to 1 MiB, in steps of 64 KiB) are cut
// from shared 2 MiB chunks, first fit: windows of every size share the same few chunks, as one
// window's surfaces do while it is sized (the new one is taken before the old one goes). Larger
// blocks are mappings of their own in 2 MiB steps. Every mapping is 2 MiB aligned and advised for
// huge pages: the first touch of such memory costs a small part of what 4 KiB pages cost, but a
// fresh chunk still costs its zeroing by the system, so no request maps one while a chunk held
// has room for it, and a block given back is reused without being touched afresh.
#include "platform/os/pixel_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace qnos {
namespace {

constexpr size_t kChunk = size_t{2} << 20;
constexpr size_t kUnit = size_t{64} << 10;
constexpr size_t kUnitsPerChunk = kChunk / kUnit;  // 32: a chunk's free units are the bits of a word
constexpr size_t kLargestSmall = size_t{1} << 20;
static_assert(kUnitsPerChunk == 32, "a chunk's units are one 32-bit mask");
// Large blocks kept for reuse beyond this are unmapped when given back.
constexpr size_t kKeepLarge = size_t{96} << 20;

struct Pool {
    std::mutex lock;
    // The chunks small blocks are cut from, by address, each with a bit set for every unit in use.
    std::map<uintptr_t, uint32_t> chunks;
    std::multimap<size_t, void*> large;
    size_t cap = 0;
    PixelPoolFigures figures;
};

Pool& ThePool() {
    static auto* pool = new Pool();  // outlives every window, also at exit
    return *pool;
}

size_t RoundUp(size_t v, size_t step) { return (v + step - 1) / step * step; }

// The mask of `units` units from `first` on.
uint32_t UnitMask(size_t first, size_t units) {
    const uint32_t run = units >= 32 ? ~uint32_t{0} : (uint32_t{1} << units) - 1;
    return run << first;
}

// The first unit of the lowest run of `units` free units in a chunk's mask, or -1.
int FreeRun(uint32_t used, size_t units) {
    for (size_t first = 0; first + units <= kUnitsPerChunk; ++first) {
        const uint32_t want = UnitMask(first, units);
        if ((used & want) == 0) return static_cast<int>(first);
    }
    return -1;
}

// A 2 MiB-aligned mapping of `size` (a multiple of 2 MiB), advised for huge pages.
void* MapAligned(Pool& p, size_t size) {
    if (p.cap != 0 && (size > p.cap || p.figures.mapped > p.cap - size)) return nullptr;
    const size_t span = size + kChunk;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = RoundUp(start, kChunk);
    const size_t head = aligned - start, tail = span - head - size;
    if (head != 0) munmap(raw, head);
    if (tail != 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
    auto* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);  // a hint: without it the block still works
    p.figures.mapped += size;
    return block;
}

}  // namespace

size_t PixelBlockSize(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - kChunk) return 0;
    return RoundUp(bytes, bytes <= kLargestSmall ? kUnit : kChunk);
}

void* TakePixelBlock(size_t bytes, size_t* granted) {
    if (granted) *granted = 0;
    const size_t size = PixelBlockSize(bytes);
    Pool& p = ThePool();
    std::lock_guard<std::mutex> hold(p.lock);
    if (size == 0) {
        if (bytes != 0) ++p.figures.refused;
        return nullptr;
    }
    void* block = nullptr;
    bool reused = false;
    size_t got = size;
    if (size <= kLargestSmall) {
        // The lowest room in the chunks held; a new chunk only when none has any.
        const size_t units = size / kUnit;
        for (auto& [base, used] : p.chunks) {
            const int first = FreeRun(used, units);
            if (first < 0) continue;
            used |= UnitMask(static_cast<size_t>(first), units);
            block = reinterpret_cast<void*>(base + static_cast<size_t>(first) * kUnit);
            p.figures.kept -= size;
            reused = true;
            break;
        }
        if (!block) {
            if (void* chunk = MapAligned(p, kChunk)) {
                p.chunks.emplace(reinterpret_cast<uintptr_t>(chunk), UnitMask(0, units));
                p.figures.kept += kChunk - size;
                block = chunk;
            }
        }
    } else {
        // A kept block of the size or up to twice it; otherwise a new mapping.
        auto it = p.large.lower_bound(size);
        if (it != p.large.end() && it->first / 2 <= size) {
            block = it->second;
            got = it->first;
            p.large.erase(it);
            p.figures.kept -= got;
            reused = true;
        } else {
            block = MapAligned(p, size);
        }
    }
    if (!block) {
        ++p.figures.refused;
        return nullptr;
    }
    ++p.figures.taken;
    if (reused) ++p.figures.reused;
    if (granted) *granted = got;
    return block;
}

void GivePixelBlock(void* block, size_t granted) {
    if (!block || granted == 0) return;
    Pool& p = ThePool();
    std::lock_guard<std::mutex> hold(p.lock);
    if (granted <= kLargestSmall) {
        const auto at = reinterpret_cast<uintptr_t>(block);
        const auto chunk = p.chunks.find(at & ~(uintptr_t{kChunk} - 1));
        if (chunk == p.chunks.end()) return;  // not a block of this pool
        chunk->second &= ~UnitMask((at - chunk->first) / kUnit, granted / kUnit);
        p.figures.kept += granted;
        return;
    }
    if (p.figures.kept + granted > kKeepLarge) {
        munmap(block, granted);
        p.figures.mapped -= granted;
        return;
    }
    p.large.emplace(granted, block);
    p.figures.kept += granted;
}

bool ResizePixelBlock(void* block, size_t* granted, size_t bytes) {
    const size_t size = PixelBlockSize(bytes);
    if (!block || !granted || *granted == 0 || size == 0) return false;
    if (*granted > kLargestSmall) return size <= *granted;
    if (size > kLargestSmall) return false;
    Pool& p = ThePool();
    std::lock_guard<std::mutex> hold(p.lock);
    const auto at = reinterpret_cast<uintptr_t>(block);
    const auto chunk = p.chunks.find(at & ~(uintptr_t{kChunk} - 1));
    if (chunk == p.chunks.end()) return false;
    const size_t first = (at - chunk->first) / kUnit, had = *granted / kUnit, want = size / kUnit;
    if (want < had) {
        chunk->second &= ~UnitMask(first + want, had - want);
        p.figures.kept += (had - want) * kUnit;
    } else if (want > had) {
        if (first + want > kUnitsPerChunk) return false;
        const uint32_t more = UnitMask(first + had, want - had);
        if (chunk->second & more) return false;
        chunk->second |= more;
        p.figures.kept -= (want - had) * kUnit;
    }
    *granted = size;
    return true;
}

PixelPoolFigures GetPixelPoolFigures() {
    Pool& p = ThePool();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.figures;
}

void SetPixelPoolCap(size_t bytes) {
    Pool& p = ThePool();
    std::lock_guard<std::mutex> hold(p.lock);
    p.cap = bytes;
}

void TrimPixelPool() {
    Pool& p = ThePool();
    std::lock_guard<std::mutex> hold(p.lock);
    for (const auto& [size, block] : p.large) {
        munmap(block, size);
        p.figures.mapped -= size;
        p.figures.kept -= size;
    }
    p.large.clear();
}

}  // namespace qnos
