// The user event log alone: appending a run's events as the readers do, then the first look-up's
// sort of every file, with the heap the appended events take.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>

#include "core/user_event_log.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Appends `files` files of `perFile` events by `users` users, shaped like a statistics log: a few
// actions take most records, half the records have an address, logins carry flags, line offsets
// grow by a line's length.
void Fill(CUserEventLog& log, int32_t files, int64_t perFile, uint32_t users) {
    uint64_t x = 88172645463325252ull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int32_t file = 0; file < files; ++file) {
        int32_t offset = 0;
        for (int64_t i = 0; i < perFile; ++i) {
            const uint64_t r = next();
            const uint32_t pick = static_cast<uint32_t>(r & 0xFF);
            const int32_t action = pick < 160 ? static_cast<int32_t>(pick % 3) : 3 + static_cast<int32_t>(pick % 37);
            const int32_t user = static_cast<int32_t>((r >> 8) % users);
            const int32_t ip = (r >> 40 & 1) ? static_cast<int32_t>((r >> 41) % 20000) : -1;
            const int32_t ou = action == 1 && (r >> 60 & 1) ? static_cast<int32_t>((r >> 56) % 40) : -1;
            const int32_t flags = action == 1 ? 3 | static_cast<int32_t>((r >> 20) & 0x4000) : 0;
            offset += 70 + static_cast<int32_t>((r >> 30) % 40);
            log.Append(file, action, user, UserEvent{ip, ou, offset, flags});
        }
    }
}

void RunLog(benchmark::State& state, int32_t files, int64_t perFile, uint32_t users) {
    const double events = static_cast<double>(files) * static_cast<double>(perFile);
    double append = 0, sort = 0, heapBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto start = std::chrono::steady_clock::now();
        CUserEventLog log;
        Fill(log, files, perFile, users);
        append = Seconds(start);
        heapBytes = static_cast<double>(mallinfo2().uordblks - before);
        start = std::chrono::steady_clock::now();
        size_t lists = 0;
        for (int32_t file : log.Files()) log.ForEachList(file, [&lists](int32_t, int32_t, const UserEvent*, size_t) { ++lists; });
        sort = Seconds(start);
        benchmark::DoNotOptimize(lists);
        state.SetIterationTime(append + sort);
    }
    state.counters["append_ns/event"] = append * 1e9 / events;
    state.counters["sort_ns/event"] = sort * 1e9 / events;
    state.counters["heap_B/event"] = heapBytes / events;
}

void BM_UserEventLogOneFile(benchmark::State& state) { RunLog(state, 1, 4000000, 100000); }
void BM_UserEventLog10Files(benchmark::State& state) { RunLog(state, 10, 100000, 100000); }
void BM_UserEventLog100FilesMillionUsers(benchmark::State& state) { RunLog(state, 100, 100000, 1000000); }
BENCHMARK(BM_UserEventLogOneFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UserEventLog10Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UserEventLog100FilesMillionUsers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
