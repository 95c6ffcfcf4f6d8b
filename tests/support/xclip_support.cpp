// xclip as the other program of the clipboard tests.
#include "support/xclip_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "platform/ui/clipboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
// Xlib last: its macros would otherwise rename names used above.
#include <X11/Xlib.h>

extern char** environ;

namespace xcliptest {

// Lets the window system serve the display's requests for a moment.
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

std::string TempFile(const std::string& name, const std::string& bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/qn_clip_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Runs xclip to its end while our side serves the selection; gives what it printed.
std::string RunXclip(const std::vector<std::string>& args, int* status) {
    int out[2];
    if (pipe(out) != 0) return "";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> all{"xclip"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xclip", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return "";
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        Pump();
        pollfd p{out[0], POLLIN, 0};
        poll(&p, 1, 5);
        char buf[65536];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        if (n == 0) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGTERM);
            break;
        }
    }
    close(out[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status) *status = st;
    return text;
}

// xclip serving a file as the clipboard in the foreground, until the test ends it.
XclipOwner::XclipOwner(const std::string& path, const std::string& type) {
    std::vector<std::string> all{"xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", path};
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "xclip", &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    // ready once it owns CLIPBOARD
    auto* d = static_cast<Display*>(GetX11Display());
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ && std::chrono::steady_clock::now() < deadline) {
        Pump();  // our side learns that it lost the clipboard
        ::Window owner = XGetSelectionOwner(d, clipboard);
        if (owner != None && !qnui::ClipboardOwnedHere()) {
            ready_ = true;
            break;
        }
        usleep(10000);
    }
}

XclipOwner::~XclipOwner() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace xcliptest
