// Line reading of a large log: the text file's ReadLine over the read cache against the C library's
// getline, a plain buffered read and `wc -l` on the same file. The 200 MB file is generated once
// in a temporary folder.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "files/textfile.h"
#include "platform/os/folders.h"

namespace {

// Times several ways of reading one generated log line by line. The first benchmark to call Log
// creates the file, the others share it, and it is removed at program exit. Two benchmarks measure
// ReadLine and fgets separately; the third runs ReadLine, getline and wc in turn, compares their
// counts and reports the time ratios.
constexpr int64_t kFileBytes = 200LL * 1024 * 1024;

// A server-statistics-like log: CR LF lines of 40 to 240 bytes.
class GeneratedLog {
public:
    // A failure leaves the object without a readable file and with a byte count of zero. Nothing
    // is reported here; the benchmarks notice it when they open path().
    GeneratedLog() {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string.
        std::string pattern = GetTemporaryFolder() + "/qn_line_bench_XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (!made) return;
        folder_ = made;
        path_ = folder_ + "/server.log";
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f) return;
        // The fixed seed makes the filler lengths, and so the whole file, the same on each run.
        std::mt19937 random(7);
        std::string line;
        int64_t written = 0;
        uint64_t n = 0;
        while (written < kFileBytes) {
            line = "2026-12-14 08:" + std::to_string(10 + n % 50) + ":00\tLogin\tuser" + std::to_string(n % 9973) +
                   "\t10.0." + std::to_string(n % 250) + "." + std::to_string(n % 199) + "\t";
            line.append(random() % 200, static_cast<char>('a' + n % 26));
            line += "\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
            written += static_cast<int64_t>(line.size());
            ++lines_;
            ++n;
        }
        std::fclose(f);
        bytes_ = written;
    }
    // The folder is removed even if creating the file inside it failed. The error_code overload
    // keeps a failed removal from throwing out of the destructor.
    ~GeneratedLog() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    const std::string& path() const { return path_; }
    int64_t bytes() const { return bytes_; }

private:
    std::string folder_, path_;
    int64_t bytes_ = 0;
    int64_t lines_ = 0;
};

// The log is generated on the first call. Benchmarks therefore call this before their timing loop,
// so that writing 200 MB is not counted.
const GeneratedLog& Log() {
    static GeneratedLog log;
    return log;
}

void BM_TextFileReadLine(benchmark::State& state) {
    const GeneratedLog& log = Log();
    const int32_t capacity = static_cast<int32_t>(state.range(0));
    std::string buffer(static_cast<size_t>(capacity) + 1, '\0');
    int64_t lines = 0;
    for (auto _ : state) {
        CTextFile* f = NewTextFile();
        f->SetPathC(log.path().c_str());
        // The object has to be disposed of on this path too, and the loop must be left explicitly
        // after SkipWithError.
        if (f->Open(fsRead, 0) != 0) {
            state.SkipWithError("cannot open the generated log");
            f->Dispose();
            break;
        }
        for (;;) {
            // The length is passed by address, so it is set to the full capacity again before each
            // call.
            int32_t length = capacity;
            if (f->ReadLine(buffer.data(), &length) != 0) break;
            ++lines;
        }
        f->Close();
        f->Dispose();
    }
    state.SetBytesProcessed(state.iterations() * log.bytes());
    // The count covers all iterations; kIsRate divides it by the elapsed time and shows lines per
    // second.
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
// The argument is the line capacity. The longest generated line has 249 bytes, so it fits in both.
BENCHMARK(BM_TextFileReadLine)->Arg(1024)->Arg(65535)->Unit(benchmark::kMillisecond);

// The baseline: the C library's buffered line reading of the same file.
void BM_PlainBufferedRead(benchmark::State& state) {
    const GeneratedLog& log = Log();
    std::string buffer(65536, '\0');
    int64_t lines = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(log.path().c_str(), "rb");
        if (!f) {
            state.SkipWithError("cannot open the generated log");
            break;
        }
        // setvbuf has to come before the first read. With a null buffer the library allocates the
        // 64 KB itself.
        std::setvbuf(f, nullptr, _IOFBF, 65536);
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), f)) ++lines;
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * log.bytes());
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainBufferedRead)->Unit(benchmark::kMillisecond);

// ReadLine, getline and `wc -l` over the same file in one run; the counters give the seconds of
// each and ReadLine's time as a multiple of the other two.
double SecondsOf(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns 0 if the file cannot be opened, while the other two counters return -1, so a file that
// none can open still shows up as a mismatch.
int64_t CountWithReadLine(const std::string& path) {
    std::string buffer(65536, '\0');
    CTextFile* f = NewTextFile();
    f->SetPathC(path.c_str());
    int64_t lines = 0;
    if (f->Open(fsRead, 0) == 0) {
        for (;;) {
            int32_t length = 65535;
            if (f->ReadLine(buffer.data(), &length) != 0) break;
            ++lines;
        }
        f->Close();
    }
    f->Dispose();
    return lines;
}

int64_t CountWithGetline(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    // A null pointer with size 0 makes getline allocate the buffer, which it then reuses and
    // enlarges; the caller frees it once at the end.
    char* line = nullptr;
    size_t size = 0;
    int64_t lines = 0;
    while (getline(&line, &size, f) >= 0) ++lines;
    std::free(line);
    std::fclose(f);
    return lines;
}

int64_t CountWithWc(const std::string& path) {
    // Reading from standard input makes wc print the number without a file name.
    const std::string command = "wc -l < '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    long long lines = -1;
    if (std::fscanf(p, "%lld", &lines) != 1) lines = -1;
    pclose(p);
    return lines;
}

void BM_LineReadRatios(benchmark::State& state) {
    const GeneratedLog& log = Log();
    double readLine = 0, getLine = 0, wc = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const int64_t a = CountWithReadLine(log.path());
        readLine += SecondsOf(start);
        start = std::chrono::steady_clock::now();
        const int64_t b = CountWithGetline(log.path());
        getLine += SecondsOf(start);
        start = std::chrono::steady_clock::now();
        // This time includes starting the shell and wc, not just the counting.
        const int64_t c = CountWithWc(log.path());
        wc += SecondsOf(start);
        // CR LF lines: every reader must count the same lines.
        if (a != b || b != c) {
            state.SkipWithError("the readers counted different lines");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ReadLine_s"] = readLine / n;
    state.counters["getline_s"] = getLine / n;
    state.counters["wc_s"] = wc / n;
    // A ratio above 1 means ReadLine was slower: 0.3 s against 0.2 s gives 1.5.
    state.counters["ReadLine_per_getline"] = getLine > 0 ? readLine / getLine : 0;
    state.counters["ReadLine_per_wc"] = wc > 0 ? readLine / wc : 0;
}
BENCHMARK(BM_LineReadRatios)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
