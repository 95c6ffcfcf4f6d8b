// Window pixel blocks (see pixel_pool.h). Small blocks (up to 1 MiB, power-of-two classes) are
// cut from 2 MiB chunks; larger ones are mappings of their own in 2 MiB steps. Every mapping is
// 2 MiB aligned and advised for huge pages: the first touch of such memory costs a small part of
// what 4 KiB pages cost, and a block given back is reused without being touched afresh.
#include "platform/os/pixel_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace qnos {
namespace {

constexpr size_t kChunk = size_t{2} << 20;
constexpr size_t kSmallest = size_t{64} << 10;
constexpr int kSmallClasses = 5;  // 64 KiB .. 1 MiB
// Large blocks kept for reuse beyond this are unmapped when given back.
constexpr size_t kKeepLarge = size_t{96} << 20;

struct Pool {
    std::mutex lock;
    std::vector<void*> small[kSmallClasses];
    std::multimap<size_t, void*> large;
    size_t cap = 0;
    PixelPoolFigures figures;
};

Pool& ThePool() {
    static auto* pool = new Pool();  // outlives every window, also at exit
    return *pool;
}

// -1 for a large request.
int SmallClass(size_t bytes) {
    size_t size = kSmallest;
    for (int c = 0; c < kSmallClasses; ++c, size <<= 1)
        if (bytes <= size) return c;
    return -1;
}

size_t RoundUp(size_t v, size_t step) { return (v + step - 1) / step * step; }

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
    const int c = SmallClass(bytes);
    return c >= 0 ? kSmallest << c : RoundUp(bytes, kChunk);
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
    const int c = SmallClass(bytes);
    if (c >= 0) {
        std::vector<void*>& free = p.small[c];
        if (free.empty()) {
            // A new chunk cut into blocks of the class; the first is handed out.
            void* chunk = MapAligned(p, kChunk);
            if (chunk) {
                auto* base = static_cast<unsigned char*>(chunk);
                for (size_t off = kChunk - size; off > 0; off -= size) free.push_back(base + off);
                p.figures.kept += kChunk - size;
                block = chunk;
            }
        } else {
            block = free.back();
            free.pop_back();
            p.figures.kept -= size;
            reused = true;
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
    const int c = SmallClass(granted);
    if (c >= 0) {
        p.small[c].push_back(block);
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
