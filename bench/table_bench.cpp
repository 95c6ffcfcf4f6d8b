// Table data on a million rows of six columns: indexing the text, sorting by a text column,
// grouping by a column of 1,000 values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "fields/mem_data_source.h"
#include "fields/table_row_map.h"

namespace {

// Also the divisor of the per-row figures, and the value by which DrawScreens knows that the whole
// text is wanted.
constexpr int kRows = 1000000;

// About 60 bytes a row: a sender, a recipient, a size, a group of 1,000 values, a date, a status.
const std::string& TableText() {
    // Built on the first call and shared by all later ones, so every benchmark reads the same
    // bytes.
    static const std::string text = [] {
        std::string t;
        // The longest row the format can give is 64 bytes, so the string doesn't have to grow and
        // copy itself while it is filled.
        t.reserve(static_cast<size_t>(kRows) * 64);
        t += "$Sender\tRecipient\tSize\tDomain\tDate\tStatus\r";
        char line[160];
        for (int i = 0; i < kRows; ++i) {
            // The unsigned product wraps at 32 bits, which scatters the values yet gives the same
            // table on every run. Row 1 has h = 2654435761 and so becomes user74675, box38193,
            // size 35761, domain470, date 58561. The shifts keep the recipient and the group from
            // simply following the sender.
            const unsigned h = static_cast<unsigned>(i) * 2654435761u;
            std::snprintf(line, sizeof line, "user%u@a.example\tbox%u@b.example\t%u\tdomain%03u\t%u\tok\r",
                          h % 99991u, (h >> 7) % 49999u, h % 100000u, (h >> 3) % 1000u, 3600u + h % 86400u);
            t += line;
        }
        return t;
    }();
    return text;
}

// Loads the shared text for benchmarks that don't time loading. A failed load aborts, since timing
// an empty table would give a meaninglessly good figure.
void LoadInto(CMemDataSource* source) {
    MemHandle h = 0;
    const std::string& text = TableText();
    HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size()));
    if (source->LoadText(&h, 0) != 0) std::abort();
}

void BM_TableLoadText(benchmark::State& state) {
    // Makes the shared text before the loop, so that no iteration has to.
    TableText();
    for (auto _ : state) {
        state.PauseTiming();
        CMemDataSource source;
        MemHandle h = 0;
        const std::string& text = TableText();
        HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size()));
        state.ResumeTiming();
        // Only the load and, at the end of the pass, the destruction of the source are timed;
        // making the handle is not.
        benchmark::DoNotOptimize(source.LoadText(&h, 0));
        state.counters["index_bytes_per_row"] = static_cast<double>(source.IndexBytes()) / kRows;
    }
}
BENCHMARK(BM_TableLoadText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableSortTextColumn(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    // Declared after the source, so it is destroyed first and is never linked to a source that is
    // gone.
    CTableRowMap map;
    map.SetLinkedObject(&source);
    // Column 0 is the sender, and -1 asks for no grouping. The map is kept between iterations, so
    // the second one sorts rows that were already sorted.
    for (auto _ : state) benchmark::DoNotOptimize(map.Resort(0, -1, true, 0x7FFFFFFF));
}
BENCHMARK(BM_TableSortTextColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TableGroupThousandValues(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    CTableRowMap map;
    map.SetLinkedObject(&source);
    // Columns count from 0, so 3 is the Domain column with its 1,000 values. Sorting by row id
    // leaves the grouping as the main cost.
    for (auto _ : state) benchmark::DoNotOptimize(map.Resort(kSortByRowId, 3, true, 0x7FFFFFFF));
}
BENCHMARK(BM_TableGroupThousandValues)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

namespace {
void BM_TableRankColumn(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    // Ranks the same sender column that BM_TableSortTextColumn sorts, but without a row map, so
    // the two figures can be compared.
    for (auto _ : state) benchmark::DoNotOptimize(CTableRowMap::RankColumn(&source, 0));
}
BENCHMARK(BM_TableRankColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TableRowIdOrder(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    CTableRowMap map;
    map.SetLinkedObject(&source);
    // Neither a sort column nor a group: the base cost of a Resort, to set against the sorted and
    // grouped runs.
    for (auto _ : state) benchmark::DoNotOptimize(map.Resort(kSortByRowId, -1, true, 0x7FFFFFFF));
}
BENCHMARK(BM_TableRowIdOrder)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace

// The table pane over the same million rows: the filter (command 620) and one screen drawn.
#include "fields/zwt_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/screen.h"
#include "windows/command_handler.h"

namespace {

void BM_TableFilter(benchmark::State& state) {
    CMemDataSource source;
    LoadInto(&source);
    CZwtPane pane;
    pane.SetDataSource(&source);
    pane.SetColumnCount(6);
    pane.SyncWithSource();
    // Matches one domain in a thousand: every cell of nearly every row is searched.
    static const unsigned char kFilter[] = "\x09" "DOMAIN123";
    for (auto _ : state) {
        state.PauseTiming();
        // Run with the timing paused before each filter, so that a pass doesn't begin with the
        // rows the last one left.
        pane.DoCommand(621);
        state.ResumeTiming();
        // Command 620 takes its filter through this global, as the address of a length byte, 9,
        // and nine characters. The literal is in two pieces because the D of DOMAIN is a hex digit
        // and would be read into the \x09 escape.
        gEventValue = reinterpret_cast<intptr_t>(kFilter);
        pane.DoCommand(620);
        // Cleared so that a later command doesn't take the filter's address for its own value.
        gEventValue = 0;
    }
    state.counters["rows_shown"] = pane.RowCount();
}
BENCHMARK(BM_TableFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

// One screen of 40 rows and the six columns of a pane scrolled to `first`, in a headless window.
void DrawScreens(benchmark::State& state, int32_t rows, int32_t first) {
    // Closes whatever an earlier benchmark left open, so that the screen has the size given here.
    ShutdownWindowSystem();
    InitWindowSystem(1280, 1024, true);
    StartDrawingWithDefaults();
    CMemDataSource source;
    if (rows == kRows) {
        LoadInto(&source);
    } else {
        const std::string& all = TableText();
        size_t end = 0;
        // Runs rows + 1 times to take in the title line: 1,000 rows end after the 1,001st return.
        // `end` is then the length in bytes. `rows` must not exceed kRows, or the search runs out
        // of returns.
        for (int32_t n = 0; n <= rows; n++) end = all.find('\r', end) + 1;
        MemHandle h = 0;
        HandleFromBytes(all.data(), &h, static_cast<uint32_t>(end));
        if (source.LoadText(&h, 0) != 0) std::abort();
    }
    auto* parent = new CWin();
    const RECT frame{0, 0, 1000, 1000};
    if (parent->Create(&frame, 1, 0, nullptr, nullptr, false) != 0) std::abort();
    auto* pane = new CZwtPane();
    if (pane->CreateWithDataSource(RECT{0, 0, 600, 800}, parent, nullptr, &source, 11) != 0) std::abort();
    pane->SetColumnCount(6);
    pane->SyncWithSource();
    // 40 rows below the titles.
    pane->SetFrame(RECT{0, 0, 600, pane->xTitleHeight_ + 40 * pane->xRowHeight_ + 20});
    pane->ScrollTo(0, first);
    RECT view{};
    pane->GetViewRect(&view);
    for (auto _ : state) {
        pane->BeginDraw();
        pane->Draw(view);
        pane->EndDraw();
    }
    // Printed to show where the pane really stands, in case the scroll stopped short of `first`.
    state.counters["first_row"] = pane->FirstVisibleRow();
    // Counts the row headers by capacity, not by rows in use, so spare room is included.
    state.counters["bytes_per_row"] =
        static_cast<double>(source.IndexBytes() + uint64_t(pane->RowIndex()->CapacityRows()) * sizeof(RowHeader)) / rows;
    // Disposed while the local source that the pane reads still exists.
    parent->Dispose();
    ShutdownWindowSystem();
}

// The first two differ only in scroll position and the third only in table size, so a draw whose
// cost depends on either shows up between them.
void BM_TableDrawScreenAtRow0(benchmark::State& state) { DrawScreens(state, kRows, 0); }
void BM_TableDrawScreenAtRow500000(benchmark::State& state) { DrawScreens(state, kRows, 500000); }
void BM_TableDrawScreenOfThousandRows(benchmark::State& state) { DrawScreens(state, 1000, 0); }
BENCHMARK(BM_TableDrawScreenAtRow0)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TableDrawScreenAtRow500000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TableDrawScreenOfThousandRows)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
