// A table pane's long steps beside std::sort of the same keys in a plain vector: sorting by a
// text column, grouping by a column of 1,000 values and filtering, on 100,000 and 1,000,000 rows.
// Each run prints the step's time, std::sort's time and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fields/mem_data_source.h"
#include "fields/table_row_map.h"
#include "fields/zwt_pane.h"
#include "windows/command_handler.h"

namespace {

// Times one table step and one std::sort per pass and reports both with their ratio. MakeTable
// generates the rows as one tab-separated text and keeps the Sender cells apart, Load puts the
// text into a CMemDataSource, and a CTableRowMap or CZwtPane works on that source. All of this is
// set up before the loop, so Millis times the step alone. The time the benchmark library itself
// reports also covers the key copy and std::sort, so read the counters or the printed line.
struct Table {
    std::string text;
    std::vector<std::string> senders;  // the sort column's cells
};

// Keeps one table per row count in a static vector, as the benchmarks ask for the same sizes. The
// returned reference stays valid until a call with a new row count makes the vector grow.
const Table& MakeTable(int rows) {
    static std::vector<std::pair<int, Table>> made;
    for (const auto& m : made)
        if (m.first == rows) return m.second;
    Table t;
    t.text.reserve(static_cast<size_t>(rows) * 64);
    t.text += "$Sender\tRecipient\tSize\tDomain\tDate\tStatus\r";
    char line[160], sender[48];
    for (int i = 0; i < rows; ++i) {
        // The odd multiplier scatters the row number over 32 bits, with wrap-around, and the cells
        // are cut from it: row 1 gives h = 2654435761, so user74675, box38193 and domain470.
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        std::snprintf(sender, sizeof sender, "user%u@a.example", h % 99991u);
        std::snprintf(line, sizeof line, "%s\tbox%u@b.example\t%u\tdomain%03u\t%u\tok\r", sender, (h >> 7) % 49999u,
                      h % 100000u, (h >> 3) % 1000u, 3600u + h % 86400u);
        t.text += line;
        t.senders.emplace_back(sender);
    }
    made.emplace_back(rows, std::move(t));
    return made.back().second;
}

void Load(const Table& t, CMemDataSource* source) {
    MemHandle h = 0;
    HandleFromBytes(t.text.data(), &h, static_cast<uint32_t>(t.text.size()));
    if (source->LoadText(&h, 0) != 0) std::abort();
}

template <typename F>
double Millis(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double StdSortMillis(const Table& t) {
    // A fresh copy each time, made before the clock starts: keys already in order from an earlier
    // pass would be a different measurement.
    std::vector<std::string> keys = t.senders;
    return Millis([&] { std::sort(keys.begin(), keys.end()); });
}

void Report(benchmark::State& state, const char* step, double stepMs, double sortMs) {
    state.counters[std::string(step) + "_ms"] = stepMs;
    state.counters["std_sort_ms"] = sortMs;
    state.counters["ratio"] = sortMs > 0 ? stepMs / sortMs : 0;
    std::printf("%-7s %8d rows: %9.1f ms   std::sort %9.1f ms   ratio %5.2f\n", step,
                static_cast<int>(state.range(0)), stepMs, sortMs, sortMs > 0 ? stepMs / sortMs : 0.0);
}

void BM_TableSortBesideStdSort(benchmark::State& state) {
    const Table& t = MakeTable(static_cast<int>(state.range(0)));
    CMemDataSource source;
    Load(t, &source);
    CTableRowMap map;
    map.SetLinkedObject(&source);
    for (auto _ : state) {
        const double step = Millis([&] { benchmark::DoNotOptimize(map.Resort(0, -1, true, 0x7FFFFFFF)); });
        Report(state, "sort", step, StdSortMillis(t));
    }
}
BENCHMARK(BM_TableSortBesideStdSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableGroupBesideStdSort(benchmark::State& state) {
    const Table& t = MakeTable(static_cast<int>(state.range(0)));
    CMemDataSource source;
    Load(t, &source);
    CTableRowMap map;
    map.SetLinkedObject(&source);
    for (auto _ : state) {
        const double step = Millis([&] { benchmark::DoNotOptimize(map.Resort(kSortByRowId, 3, true, 0x7FFFFFFF)); });
        Report(state, "group", step, StdSortMillis(t));
    }
}
BENCHMARK(BM_TableGroupBesideStdSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableFilterBesideStdSort(benchmark::State& state) {
    const Table& t = MakeTable(static_cast<int>(state.range(0)));
    CMemDataSource source;
    Load(t, &source);
    CZwtPane pane;
    pane.SetDataSource(&source);
    pane.SetColumnCount(6);
    pane.SyncWithSource();
    // A length byte, 9, then the nine characters. The literal is split because D is a hex digit
    // and would otherwise join the \x09 escape.
    static const unsigned char kFilter[] = "\x09" "DOMAIN123";
    for (auto _ : state) {
        pane.DoCommand(621);
        const double step = Millis([&] {
            // The filter text reaches command 620 through the global gEventValue, which goes back
            // to 0 afterwards so that no later command finds the pointer.
            gEventValue = reinterpret_cast<intptr_t>(kFilter);
            pane.DoCommand(620);
            gEventValue = 0;
        });
        Report(state, "filter", step, StdSortMillis(t));
    }
}
BENCHMARK(BM_TableFilterBesideStdSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
