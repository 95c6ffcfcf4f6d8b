// Report tables on the analysis of the saved-analysis bench (generated Format 7 logs of many files,
// every analysis switched on): each table is built once from nothing, and the rows give its time
// against the read's, its rows/s and MB/s; a cached "All Files" request is timed as the copy it is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "session_bench.h"
#include "data/analysis_session.h"
#include "data/report_controller.h"
#include "loggen/log_generator.h"
#include "platform/os/folders.h"

namespace {

using benchrun::Seconds;

// Writes one set of logs, then in each pass runs a new session over them and times the report
// builders on the live data set through Time(). The builders share the data set and its
// AllFilesCache, so their order decides what is measured: the event log is sorted first, the
// activity table is built, dropped from the cache and built again, and the last activity request
// comes after both. The results are gathered by name in one list, from which the closing loop
// derives the counters. A failed step marks the state as skipped and leaves before any counter
// that depends on it.
const char* const kSwitches[] = {
    "Quillane=1", "Pop=1", "Voice=1", "Imap=1", "Web=1", "Smtp=1", "Nntp=1", "Ftp=1", "Cifs=1", "Ldap=1",
    "Finger=1", "Gateway Activity=1", "Activity by IP Address=1", "OU Activity=1", "Actions=1", "CliVer=1",
    "Users Daily Activity=1", "Conference=1", "Folder\t=1", "Document=1", "Performance=1", "SaveData=0",
    "CreateReport=0", "FrequentUsers=25",
};

// Rows of a table, or items of a choice list.
size_t RowsOf(const std::string& text) {
    // Both marks are counted in one pass, and carriage returns win: "a;b;c\r" has one row and two
    // semicolons and gives 1, while "a;b;" has no row and gives 2. Text with neither gives 0.
    size_t rows = 0, items = 0;
    for (char c : text) {
        rows += c == '\r';
        items += c == ';';
    }
    return rows > 0 ? rows : items;
}

// The zero defaults stand for a builder that returned no table. The same type also serves as a
// running sum for groups of tables.
struct Figures {
    double seconds = 0;
    size_t rows = 0;
    size_t bytes = 0;
};

// The clock is read again as soon as the builder returns, so counting the rows is not charged to
// it. With a null table the time is kept while rows and bytes stay 0.
template <typename Build>
Figures Time(Build build) {
    const auto start = std::chrono::steady_clock::now();
    const TextTable table = build();
    Figures f;
    f.seconds = Seconds(start);
    if (table) {
        f.rows = RowsOf(*table);
        f.bytes = table->size();
    }
    return f;
}

// The logs are written before the timing loop, so all passes read the same files and no time is
// spent generating them there.
void ReportTables(benchmark::State& state, int files, int64_t linesPerFile, int32_t users) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_report_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string logs = home.Root() + "/Week";
    std::filesystem::create_directories(logs);
    if (!benchrun::WriteGeneratedLogs(logs, "stats-%03d.log", files, linesPerFile, users, 100000, 100)) {
        state.SkipWithError("the logs could not be written");
        return;
    }
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    using C = CReportController;
    // The counters are assigned and not summed, so with more than one pass the last pass's figures
    // would remain.
    for (auto _ : state) {
        CVozevevaApp app;
        CHeadlessRunDisplay display;
        PrepareSession(app, display, changes);
        auto start = std::chrono::steady_clock::now();
        if (!RunFolderSession(app, logs)) {
            state.SkipWithError("the run did not end");
            break;
        }
        // The clock started after PrepareSession, so this covers the folder run alone. It is the
        // divisor of every "_per_read" counter.
        const double read = Seconds(start);
        AnalysisDataSet ds = LiveDataSet();
        const std::string all = "All Files";
        // The event log sorts itself for its first look-up: that belongs to the analysis, and is
        // timed on its own.
        start = std::chrono::steady_clock::now();
        for (int32_t file : ds.userEvents->Files()) ds.userEvents->Actions(file);
        state.counters["event_sort_s"] = Seconds(start);
        std::vector<std::pair<std::string, Figures>> tables;
        tables.emplace_back("activity", Time([&] { return C::BuildUserActivityTable(ds, all); }));
        // Without this the next call would be answered from the cache. Only this one entry goes,
        // so whatever else the first build left behind stays in place for the second.
        ds.side->AllFilesCache.erase("USERID");
        tables.emplace_back("activity_warm", Time([&] { return C::BuildUserActivityTable(ds, all); }));
        tables.emplace_back("ip", Time([&] { return C::BuildIpActivityTable(ds, all); }));
        tables.emplace_back("statistics", Time([&] { return C::BuildStatisticsTable(ds, all); }));
        // The twelve masks are summed into one entry, so its rate is total rows over total seconds
        // and not a mean of twelve rates.
        Figures frequent;
        for (int32_t mask : {0x2, 0x4000, 0x400000, 0x10000, 0x20000, 0x40000, 0x100000, 0x200000, 0x80000,
                             0x2000000, 0x4000000, 0x8000000}) {
            const Figures f = Time([&] {
                return C::BuildUserLoginsTable(ds, all, mask, C::ProtocolIndexFromFlags(static_cast<uint32_t>(mask)));
            });
            frequent.seconds += f.seconds;
            frequent.rows += f.rows;
            frequent.bytes += f.bytes;
        }
        tables.emplace_back("frequent12", frequent);
        tables.emplace_back("userchoice", Time([&] { return C::BuildUserIdChoiceList(ds); }));
        Figures hourly;
        // Thirteen values of p with two tables each make the 26 of "hourly26". RunHourlyBlock and
        // the look-up of the file name run inside the timed calls and count towards them.
        for (int32_t p = 1; p <= 13; ++p) {
            const Figures f = Time([&] { return C::BuildHourlyTable(C::RunHourlyBlock(ds, p)); });
            const Figures g = Time([&] { return C::BuildFileHourlyTable(ds, C::FileNameOf(ds, 0), p); });
            hourly.seconds += f.seconds + g.seconds;
            hourly.rows += f.rows + g.rows;
            hourly.bytes += f.bytes + g.bytes;
        }
        tables.emplace_back("hourly26", hourly);
        // The entry left by "activity_warm" answers this request. It is kept out of the list so
        // that it gets no per-read figure and cannot affect the worst one.
        const Figures cached = Time([&] { return C::BuildUserActivityTable(ds, all); });
        double worst = 0;
        for (const auto& [name, f] : tables) {
            state.counters[name + "_s"] = f.seconds;
            state.counters[name + "_per_read"] = f.seconds / read;
            // Guards the divisions: a table without rows gets no rate counters at all. As an
            // example, 2 000 000 rows in 0.5 s give 4 Mrows/s.
            if (f.rows > 0 && f.seconds > 0) {
                state.counters[name + "_Mrows/s"] = static_cast<double>(f.rows) / f.seconds / 1e6;
                state.counters[name + "_MB/s"] = static_cast<double>(f.bytes) / f.seconds / 1e6;
            }
            // The summed entries count as one here, so the worst figure can be that of all twelve
            // login tables or all 26 hourly ones together.
            worst = std::max(worst, f.seconds / read);
        }
        // Read by position: "activity" must stay the first entry added to the list.
        state.counters["activity_rows"] = static_cast<double>(tables[0].second.rows);
        state.counters["cached_activity_s"] = cached.seconds;
        state.counters["cached_per_build"] = cached.seconds / tables[0].second.seconds;
        state.counters["read_s"] = read;
        state.counters["worst_per_read"] = worst;
    }
}

// The saved-analysis bench's run: 100 files of 100 001 lines from 1 000 000 users; and a tenth
// of it from 100 000 users for quick comparisons.
void BM_ReportTables100FilesMillionUsers(benchmark::State& state) { ReportTables(state, 100, 100001, 1000000); }
void BM_ReportTables10Files(benchmark::State& state) { ReportTables(state, 10, 100001, 100000); }

// One pass is fixed because each repeats the whole folder run. The reported time spans that run
// and all the builds, so the separate figures are in the counters.
BENCHMARK(BM_ReportTables10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReportTables100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
