// The clipboard under X11 (run under Xvfb): 50 MB of text taken by `xclip -o` from our side
// (served in INCR pieces from the message loop), against the same text served by `xclip -i`.
// The figure held against the target is ours / xclip's (the best run of each), at most 1.2.
// Run: xvfb-run -a qn_bench --benchmark_filter=Clipboard
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
// Xlib last: its macros would otherwise rename names used above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

constexpr size_t kBytes = 50u << 20;
double gOursMs = 0, gTheirsMs = 0;

pid_t Spawn(std::vector<std::string> args, const char* out) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits for a child while the window system serves the display.
void WaitServing(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        // as the message loop waits: until the display has something for us
        pollfd p{ConnectionNumber(static_cast<Display*>(GetX11Display())), POLLIN, 0};
        poll(&p, 1, 1);
    }
}

// The size of what `xclip -o` takes of a target (through a file), -1 when it fails.
long XclipOutputSize(const char* target) {
    const std::string path = "/tmp/qn_clip_bench_out_" + std::to_string(getpid());
    std::ofstream(path, std::ios::trunc);
    pid_t pid = Spawn({"xclip", "-o", "-selection", "clipboard", "-t", target}, path.c_str());
    int status = 0;
    if (pid) waitpid(pid, &status, 0);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const long size = pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && in ? static_cast<long>(in.tellg()) : -1;
    unlink(path.c_str());
    return size;
}

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d && std::system("command -v xclip >/dev/null 2>&1") == 0;
}

std::string Text() {
    std::string s(kBytes, 'x');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    return s;
}

void BM_ClipboardServedByUs(benchmark::State& state) {
    if (!HaveDisplay() || !InitWindowSystemX11(320, 240)) {
        state.SkipWithError("no display or no xclip");
        return;
    }
    qnui::SetClipboardOffer(qnui::MakeTextClipboardOffer(Text()));
    // the whole text crosses (checked once, untimed)
    long size = -1;
    {
        const std::string path = "/tmp/qn_clip_bench_ours_" + std::to_string(getpid());
        std::ofstream(path, std::ios::trunc);
        WaitServing(Spawn({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, path.c_str()));
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (in) size = static_cast<long>(in.tellg());
        unlink(path.c_str());
    }
    if (size != static_cast<long>(kBytes)) state.SkipWithError("xclip -o did not take the whole text");
    for (auto _ : state) {
        if (size != static_cast<long>(kBytes)) break;
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = Spawn({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, "/dev/null");
        WaitServing(pid);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        gOursMs = gOursMs > 0 ? std::min(gOursMs, ms) : ms;
    }
    qnui::SetClipboardOffer(nullptr);
    ShutdownWindowSystem();
    state.counters["ms"] = gOursMs;
    state.counters["MB_per_s"] = static_cast<double>(kBytes) / 1048576.0 / (gOursMs / 1000.0);
}
BENCHMARK(BM_ClipboardServedByUs)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ClipboardServedByXclip(benchmark::State& state) {
    if (!HaveDisplay()) {
        state.SkipWithError("no display or no xclip");
        return;
    }
    const std::string path = "/tmp/qn_clip_bench_" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << Text();
    pid_t server = Spawn({"xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", path}, "/dev/null");
    // timed only once xclip serves the whole text (reading a 50 MB file takes it a while)
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        ready = XclipOutputSize("UTF8_STRING") == static_cast<long>(kBytes);
        if (!ready) usleep(100000);
    }
    if (!ready) state.SkipWithError("xclip -i did not serve the text");
    for (auto _ : state) {
        if (!ready) break;
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = Spawn({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, "/dev/null");
        int status = 0;
        waitpid(pid, &status, 0);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        gTheirsMs = gTheirsMs > 0 ? std::min(gTheirsMs, ms) : ms;
    }
    if (server) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    unlink(path.c_str());
    state.counters["ms"] = gTheirsMs;
    state.counters["MB_per_s"] = static_cast<double>(kBytes) / 1048576.0 / (gTheirsMs / 1000.0);
    if (gOursMs > 0) {
        state.counters["ours_over_xclip"] = gOursMs / gTheirsMs;
        state.counters["target"] = 1.2;
    }
}
BENCHMARK(BM_ClipboardServedByXclip)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
