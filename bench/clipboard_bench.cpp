// The clipboard under X11 (run under Xvfb): 50 MB of text taken by `xclip -o` from our side
// (served in INCR pieces from the message loop), against the same text served by `xclip -i`.
// The figure held against the target is ours / xclip's, at most 1.2.
// Run: xvfb-run -a qn_bench --benchmark_filter=Clipboard
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = Spawn({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, "/dev/null");
        WaitServing(pid);
        gOursMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
    usleep(300000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = Spawn({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, "/dev/null");
        int status = 0;
        waitpid(pid, &status, 0);
        gTheirsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
