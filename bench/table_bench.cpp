// Table data on a million rows of six columns: indexing the text, sorting by a text column,
// grouping by a column of 1,000 values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "fields/mem_data_source.h"
#include "fields/table_row_map.h"

namespace {

constexpr int kRows = 1000000;

// About 60 bytes a row: a sender, a recipient, a size, a group of 1,000 values, a date, a status.
const std::string& TableText() {
    static const std::string text = [] {
        std::string t;
        t.reserve(static_cast<size_t>(kRows) * 64);
        t += "$Sender\tRecipient\tSize\tDomain\tDate\tStatus\r";
        char line[160];
        for (int i = 0; i < kRows; ++i) {
            const unsigned h = static_cast<unsigned>(i) * 2654435761u;
            std::snprintf(line, sizeof line, "user%u@a.example\tbox%u@b.example\t%u\tdomain%03u\t%u\tok\r",
                          h % 99991u, (h >> 7) % 49999u, h % 100000u, (h >> 3) % 1000u, 3600u + h % 86400u);
            t += line;
        }
        return t;
    }();
    return text;
}

void LoadInto(CMemDataSource* source) {
    MemHandle h = 0;
    const std::string& text = TableText();
    HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size()));
    if (source->LoadText(&h, 0) != 0) std::abort();
}

void BM_TableLoadText(benchmark::State& state) {
    TableText();
    for (auto _ : state) {
        state.PauseTiming();
        CMemDataSource source;
        MemHandle h = 0;
        const std::string& text = TableText();
        HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(source.LoadText(&h, 0));
        state.counters["index_bytes_per_row"] = static_cast<double>(source.IndexBytes()) / kRows;
    }
}
BENCHMARK(BM_TableLoadText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableSortTextColumn(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    CTableRowMap map;
    map.SetLinkedObject(&source);
    for (auto _ : state) benchmark::DoNotOptimize(map.Resort(0, -1, true, 0x7FFFFFFF));
}
BENCHMARK(BM_TableSortTextColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TableGroupThousandValues(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    CTableRowMap map;
    map.SetLinkedObject(&source);
    for (auto _ : state) benchmark::DoNotOptimize(map.Resort(kSortByRowId, 3, true, 0x7FFFFFFF));
}
BENCHMARK(BM_TableGroupThousandValues)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

namespace {
void BM_TableRankColumn(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    for (auto _ : state) benchmark::DoNotOptimize(CTableRowMap::RankColumn(&source, 0));
}
BENCHMARK(BM_TableRankColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TableRowIdOrder(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    CTableRowMap map;
    map.SetLinkedObject(&source);
    for (auto _ : state) benchmark::DoNotOptimize(map.Resort(kSortByRowId, -1, true, 0x7FFFFFFF));
}
BENCHMARK(BM_TableRowIdOrder)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace
