// Helpers of the benchmarks that run the analyser as a scheduled run would: the clock, `wc -l`
// (and other tools) timed on the same file, the resident size, and a run in a forked child whose
// figures come back through a pipe and whose peak memory is its own.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "loggen/log_generator.h"

extern char** environ;

namespace benchrun {

inline double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// One run of a program (looked up on the PATH), its stdout to `outPath` (created or emptied) and its
// stderr to /dev/null: its wall-clock seconds and, when `cpu` is given, its processor seconds (user
// and system, from wait4). False when it cannot be started or does not end with status 0.
// A null `outPath` sends stdout into a pipe that is read to its end and dropped: a tool that
// knows its output goes to /dev/null may skip work (grep then stops at its first match).
inline bool RunProgram(const std::vector<std::string>& args, const char* outPath, double* seconds,
                       double* cpu = nullptr) {
    int fds[2] = {-1, -1};
    if (!outPath && pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outPath) {
        posix_spawn_file_actions_addopen(&actions, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (!outPath) {
        close(fds[1]);
        static char drain[65536];
        while (!failed) {
            const ssize_t n = read(fds[0], drain, sizeof drain);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        close(fds[0]);
    }
    if (failed) return false;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *seconds = Seconds(start);
    if (cpu) {
        *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds a program takes (stdout and stderr to /dev/null), the best of `runs`; 0 when it cannot
// be started or fails.
inline double ToolSeconds(const std::vector<std::string>& args, int runs = 3) {
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        double s = 0;
        if (!RunProgram(args, "/dev/null", &s)) return 0;
        if (best == 0 || s < best) best = s;
    }
    return best;
}

// The best clock and the best processor seconds of `runs` runs of a program (each best of its
// own), its stdout as RunProgram's `outPath` says; both 0 when it cannot be started or fails.
struct ToolTimes {
    double clock = 0, cpu = 0;
};
inline ToolTimes BestToolTimes(const std::vector<std::string>& args, int runs = 5, const char* outPath = "/dev/null") {
    ToolTimes best;
    for (int i = 0; i < runs; ++i) {
        double s = 0, c = 0;
        if (!RunProgram(args, outPath, &s, &c)) return ToolTimes{};
        if (best.clock == 0 || s < best.clock) best.clock = s;
        if (best.cpu == 0 || c < best.cpu) best.cpu = c;
    }
    return best;
}

inline int64_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// Runs `run()` in a child process and hands its plain result back; the child's peak resident
// memory comes from wait4.
template <typename Figures, typename Run>
bool RunInChild(Run run, Figures* figures, int64_t* peakBytes) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        const Figures f = run();
        const char* p = reinterpret_cast<const char*>(&f);
        size_t left = sizeof f;
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) _exit(1);
            p += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    char* p = reinterpret_cast<char*>(figures);
    size_t got = 0;
    while (got < sizeof *figures) {
        const ssize_t n = read(fds[0], p + got, sizeof *figures - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *peakBytes = static_cast<int64_t>(usage.ru_maxrss) * 1024;
    return got == sizeof *figures && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A private home for the runs: a temporary folder with the program's settings, state, documents
// and runtime folders, pointed at by the XDG variables, headless; removed at the end.
class PrivateHome {
public:
    PrivateHome(const std::string& temporaryFolder, const char* name) {
        std::string pattern = temporaryFolder + "/" + name + "_XXXXXX";
        if (const char* made = mkdtemp(pattern.data())) root_ = made;
        if (root_.empty()) return;
        for (const char* sub : {"config", "state", "documents", "runtime"}) {
            std::filesystem::create_directories(root_ + "/home/" + sub);
        }
        setenv("XDG_CONFIG_HOME", (root_ + "/home/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root_ + "/home/state").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root_ + "/home/documents").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/home/runtime").c_str(), 1);
        setenv("QN_HEADLESS", "1", 1);
    }
    ~PrivateHome() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
    // Empty when the folder could not be made.
    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

// Writes `files` generated Format 7 logs into `folder`, named by `nameFormat` (a printf format taking
// the file's number), with `lines` lines each drawn from `users` users and `addresses` addresses:
// file i is seeded `seed` + i and starts on 1 + i % 28 December 2026. Adds the bytes written to
// *totalBytes when given; false when a log could not be written.
inline bool WriteGeneratedLogs(const std::string& folder, const char* nameFormat, int files, int64_t lines,
                               int32_t users, int32_t addresses, uint64_t seed, int64_t* totalBytes = nullptr) {
    for (int i = 0; i < files; ++i) {
        LogGenOptions o;
        o.seed = seed + static_cast<uint64_t>(i);
        o.lines = lines;
        o.users = users;
        o.addresses = addresses;
        o.startDate = 20261201 + i % 28;
        char name[64];
        std::snprintf(name, sizeof name, nameFormat, i);
        int64_t size = 0;
        if (WriteGeneratedLog(o, (folder + "/" + name).c_str(), &size) != 0) return false;
        if (totalBytes) *totalBytes += size;
    }
    return true;
}

// Generated logs kept for a whole benchmark program, one folder each under a private home: a
// folder is made by `make` on its first request and reused after.
class GeneratedLogFolders {
public:
    GeneratedLogFolders(const std::string& temporaryFolder, const char* name) : home_(temporaryFolder, name) {}
    const std::string& Root() const { return home_.Root(); }

    // The folder `name` under the home, keyed by `key`; `make` writes its logs and gives their
    // bytes. Empty when the home or the logs could not be made.
    std::string Folder(int64_t key, const std::string& name,
                       const std::function<bool(const std::string& folder, int64_t* bytes)>& make, int64_t* bytes) {
        auto it = made_.find(key);
        if (it == made_.end()) {
            if (Root().empty()) return {};
            const std::string folder = Root() + "/" + name;
            std::filesystem::create_directories(folder);
            int64_t size = 0;
            if (!make(folder, &size)) return {};
            it = made_.emplace(key, std::make_pair(folder, size)).first;
        }
        *bytes = it->second.second;
        return it->second.first;
    }

private:
    PrivateHome home_;
    std::map<int64_t, std::pair<std::string, int64_t>> made_;
};

// Turns the profiler's sampling on or off where QN_PERF_CTL names the control FIFO of a
// `perf record --control=fifo:FIFO -D -1` run and QN_PERF_PART names `part`: only that part of
// a benchmark is then sampled.
inline void ProfileSampling(const char* part, bool on) {
    const char* fifo = std::getenv("QN_PERF_CTL");
    const char* wanted = std::getenv("QN_PERF_PART");
    if (!fifo || !*fifo || !wanted || std::string(wanted) != part) return;
    if (FILE* f = std::fopen(fifo, "w")) {
        std::fputs(on ? "enable\n" : "disable\n", f);
        std::fclose(f);
    }
}

}  // namespace benchrun
