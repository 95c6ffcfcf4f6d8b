// Keyed tables on the readers' hot path: a million distinct user IDs, then ten million look-ups.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/keyed_table.h"

namespace {

// Measures building a string-keyed table and looking keys up in it. MakeIds produces the same IDs
// on each run, and both benchmarks call it before their timing loop. Since 1000003 is prime, the
// user numbers differ for all i below it, and i = 1 gives "user427799@org1".
std::vector<std::string> MakeIds(size_t n) {
    std::vector<std::string> ids;
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i) ids.push_back("user" + std::to_string(i * 2654435761u % 1000003u) + "@org" + std::to_string(i % 97));
    return ids;
}

void BM_KeyedTableInsertMillion(benchmark::State& state) {
    const auto ids = MakeIds(1000000);
    for (auto _ : state) {
        CKeyedTable table;
        for (const std::string& id : ids) benchmark::DoNotOptimize(table.AddKey(id));
        benchmark::DoNotOptimize(table.GetCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
BENCHMARK(BM_KeyedTableInsertMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyedTableTenMillionLookUps(benchmark::State& state) {
    const auto ids = MakeIds(1000000);
    CKeyedTable table;
    for (const std::string& id : ids) table.AddKey(id);
    for (auto _ : state) {
        int64_t sum = 0;
        // 7919 shares no factor with the million IDs, so each million steps visit every ID once,
        // in scattered order.
        for (size_t i = 0; i < 10000000; ++i) sum += table.Find(ids[(i * 7919) % ids.size()]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000000);
}
BENCHMARK(BM_KeyedTableTenMillionLookUps)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
