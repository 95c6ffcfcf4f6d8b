// Saved analyses on generated Format 7 logs: a folder of many files read by the engine with every
// analysis and every save switch on, the analysis saved as a .qnl file and loaded again. Rows give
// the MB/s of the log bytes for the read, the save and the load, their times against the read's,
// the saved file's size and the peak resident memory of the process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "session_bench.h"
#include "core/client_versions.h"
#include "data/analysis_session.h"
#include "loggen/log_generator.h"
#include "platform/os/folders.h"

namespace {

using benchrun::Seconds;

const char* const kSwitches[] = {
    "Quillane=1", "Pop=1", "Voice=1", "Imap=1", "Web=1", "Smtp=1", "Nntp=1", "Ftp=1", "Cifs=1", "Ldap=1",
    "Finger=1", "Gateway Activity=1", "Activity by IP Address=1", "OU Activity=1", "Actions=1", "CliVer=1",
    "Users Daily Activity=1", "Conference=1", "Folder\t=1", "Document=1", "Performance=1", "SaveData=1",
    "SaveProtocolsInfo=1", "SaveStatControl=1", "SaveIPActivity=1", "SaveOU=1", "SaveUsersActivity=1",
    "SaveConferences=1", "SaveFolders=1", "SaveDocument=1", "SavePerfomance=1", "CreateReport=0",
};

// Reads, saves and loads `files` generated logs of `linesPerFile` lines drawn from `users` users.
void SaveAndLoad(benchmark::State& state, int files, int64_t linesPerFile, int32_t users) {
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_qnl_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string logs = home.Root() + "/Week";
    std::filesystem::create_directories(logs);
    int64_t logBytes = 0;
    if (!benchrun::WriteGeneratedLogs(logs, "stats-%03d.log", files, linesPerFile, users, 100000, 100, &logBytes)) {
        state.SkipWithError("the logs could not be written");
        return;
    }
    const std::vector<SettingChange> changes = benchrun::ParseSwitches(kSwitches);
    double read = 0, save = 0, load = 0;
    int64_t savedBytes = 0;
    for (auto _ : state) {
        CVozevevaApp app;
        CHeadlessRunDisplay display;
        PrepareSession(app, display, changes);
        auto start = std::chrono::steady_clock::now();
        app.StartFolderRun(logs);
        while (app.HasRunWork() && app.State() != kStateSaving) app.RunStep();
        read = Seconds(start);
        start = std::chrono::steady_clock::now();
        while (app.HasRunWork()) app.RunStep();
        save = Seconds(start);
        const std::string saved = app.BuildRunSummary().Value("saved");
        struct stat st {};
        if (::stat(saved.c_str(), &st) == 0) savedBytes = st.st_size;
        // A container's resources must start below 16 MiB: a larger analysis is refused (4704),
        // and there is nothing to load.
        if (saved == "none") continue;
        start = std::chrono::steady_clock::now();
        std::string reason;
        if (!LoadSavedSession(app, saved, &reason)) state.SkipWithError(("load failed: " + reason).c_str());
        load = Seconds(start);
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double mb = static_cast<double>(logBytes) / 1e6;
    state.counters["read_MBps"] = mb / read;
    state.counters["save_MBps"] = mb / save;
    state.counters["load_MBps"] = load > 0 ? mb / load : 0;
    state.counters["save_load_per_read"] = (save + load) / read;
    state.counters["qnl_MB"] = static_cast<double>(savedBytes) / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// 100 files and 10 000 000 records, from 100 000 and from 1 000 000 distinct users (the latter's
// name lists and tables pass the container's 16 MiB limit, so its save is refused: qnl_MB 0).
void BM_QnlSaveLoad100Files(benchmark::State& state) { SaveAndLoad(state, 100, 100001, 100000); }
void BM_QnlSaveLoad100FilesMillionUsers(benchmark::State& state) { SaveAndLoad(state, 100, 100001, 1000000); }
// A tenth of it, for quick comparisons.
void BM_QnlSaveLoad10Files(benchmark::State& state) { SaveAndLoad(state, 10, 100001, 100000); }

// The report order of a client-version store of 100 000 users met in 10 files, mostly one
// version a user and file (the order every client-version table of a save is written in).
void BM_ClientVersionOrder(benchmark::State& state) {
    const char* const firsts[] = {"anna", "bob", "carl", "dina", "emil", "fay", "gus", "hana"};
    const char* const lasts[] = {"adler", "baker", "costa", "dunn", "eliot", "frost", "grant", "hayes"};
    CKeyedTable users;
    CClientVersionStore store;
    uint32_t seed = 12345;
    for (int32_t file = 0; file < 10; ++file) {
        for (int32_t k = 0; k < 11000; ++k) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t user = (seed >> 8) % 100000;
            const std::string name = std::string(firsts[user % 8]) + "." + lasts[user / 8 % 8] + std::to_string(user / 64);
            const int32_t versions[] = {1100, 1200, 900, 80};
            store.Add(users.AddKey(name), versions[(seed >> 28) % 4], file);
        }
    }
    int32_t more = 0;
    for (auto _ : state) {
        store.Add(users.AddKey("one more"), more++, 0);  // a new entry: the order is made again
        benchmark::DoNotOptimize(store.KeyOrder(users).data());
    }
    state.counters["entries"] = static_cast<double>(store.Size());
}

BENCHMARK(BM_ClientVersionOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QnlSaveLoad10Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_QnlSaveLoad100Files)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_QnlSaveLoad100FilesMillionUsers)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
