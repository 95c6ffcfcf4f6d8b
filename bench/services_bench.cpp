// Throughput of the hash table (insert, look-up, removal on the shapes of the row map and the
// read cache), the one-at-a-time hash, the checksums and the digests.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/services/checksum.h"
#include "runtime/services/digest.h"
#include "runtime/services/hashtable.h"

namespace {

// Read-cache shape: 4-byte records, 3 initial buckets, 500 percent.
void BM_HashInsertSmall(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        // The table is made and destroyed within the pass, so its growth from three buckets and
        // its clean-up are part of the time per insert.
        CHashTable t(4, 3, 500, nullptr, nullptr, nullptr);
        // The keys are distinct, so no insert meets a duplicate.
        for (uint32_t k = 0; k < n; ++k) t.Insert(&k, 4);
        benchmark::DoNotOptimize(t.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashInsertSmall)->Arg(1000)->Arg(100000);

// Row-map shape: 40-byte records inline, default sizes.
void BM_HashInsertRows(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    uint8_t row[40] = {};
    for (auto _ : state) {
        CHashTable t(40, nullptr, nullptr, nullptr);
        for (uint32_t k = 0; k < n; ++k) {
            // Only the first four bytes differ between rows; the other 36 stay zero. That is
            // enough to make every record distinct.
            memcpy(row, &k, 4);
            t.Insert(row, sizeof row);
        }
        benchmark::DoNotOptimize(t.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashInsertRows)->Arg(1000)->Arg(100000);

void BM_HashLookup(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    CHashTable t(4, nullptr, nullptr, nullptr);
    for (uint32_t k = 0; k < n; ++k) t.Insert(&k, 4);
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.Lookup(&k, 4, nullptr, 4));
        // The step shares no factor with 2n (2000 or 200 000), so the walk visits every key below
        // 2n once before it repeats. Keys below n were inserted and the rest were not: with n =
        // 1000 the walk goes 0 (hit), 1919 (miss), 1838 (miss).
        k = (k + 7919) % (2 * n);  // half hits, half misses
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashLookup)->Arg(1000)->Arg(100000);

void BM_HashInsertRemove(benchmark::State& state) {
    CHashTable t(4, nullptr, nullptr, nullptr);
    uint32_t k = 0;
    for (auto _ : state) {
        t.Insert(&k, 4);
        // For the first 5000 passes the subtraction wraps, k = 0 giving 4294962296, a key that is
        // not in the table, so nothing is removed. From k = 5000 on each pass removes the oldest
        // key, and the table stays at 5000 records.
        uint32_t old = k - 5000;
        t.Remove(&old, 4);
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashInsertRemove);

void BM_HashIterate(benchmark::State& state) {
    CHashTable t(4, nullptr, nullptr, nullptr);
    for (uint32_t k = 0; k < 100000; ++k) t.Insert(&k, 4);
    for (auto _ : state) {
        // A new iterator each pass starts again from the beginning; the table is filled once,
        // outside the timing.
        CHashIterator it;
        it.Attach(&t);
        const void* data;
        uint32_t length;
        uint64_t n = 0;
        while (it.NextRef(&data, &length)) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_HashIterate);

// A fixed pattern, so every run works on the same input: 7, 138, 13 and so on. As 131 is odd, all
// 256 byte values occur before it repeats.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
    return v;
}

void BM_HashBytes64(benchmark::State& state) {
    auto data = Bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(HashBytes64(data.data(), static_cast<uint32_t>(data.size()), 0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The short input mostly shows the cost of a call, the long one the cost per byte.
BENCHMARK(BM_HashBytes64)->Arg(16)->Arg(4096);

void BM_Crc32(benchmark::State& state) {
    auto data = Bytes(65536);
    for (auto _ : state) benchmark::DoNotOptimize(Crc32(data.data(), 65536));
    state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_Crc32);

void BM_CrcWide64(benchmark::State& state) {
    auto data = Bytes(65536);
    for (auto _ : state) benchmark::DoNotOptimize(CrcWide(data.data(), 65536, 64));
    state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_CrcWide64);

template <class Digest>
void BM_Digest(benchmark::State& state) {
    auto data = Bytes(65536);
    // One object serves all passes, so each Update after the first follows a Final on the same
    // object. Final runs inside the loop and counts in the byte rate.
    Digest d;
    for (auto _ : state) {
        d.Update(data.data(), 65536);
        benchmark::DoNotOptimize(d.Final());
    }
    state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK_TEMPLATE(BM_Digest, CMd5Digest);
BENCHMARK_TEMPLATE(BM_Digest, CSha1Digest);
BENCHMARK_TEMPLATE(BM_Digest, CMd2Digest);

}  // namespace
