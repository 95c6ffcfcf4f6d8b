// The print queues: `lpstat -e` and `lp -d` run with posix_spawnp from an argument vector, their
// output read through pipes, each run ended (killed) when it passes its bound.
#include "platform/os/print_queues.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Run does the process work for both public calls: it spawns the command, drains its two pipes,
// reaps it and returns a RunResult. ListPrintQueues turns captured stdout into names, while
// SendToPrintQueue turns the exit status and stderr into a result for the caller.
// IsPlausibleQueueName guards both directions, filtering names read from lpstat and checking the
// one passed to lp. The calls share no state of their own, and each blocks its caller until the
// command ends or its time runs out.
extern char** environ;

namespace qnos {
namespace {

// Checked before each append, so a stream can pass it by up to one read less a byte. Output beyond
// it is still read but dropped, which keeps the child from blocking on a full pipe.
constexpr size_t kMaxOutput = 1 << 20;

// Monotonic, so setting the system clock neither shortens nor extends a deadline.
long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct RunResult {
    bool started = false;
    bool timedOut = false;
    // Stays -1 unless the program exited by itself; death by a signal leaves it at -1 too.
    int status = -1;
    std::string out, err;
};

// Runs argv[0] (looked up on PATH) with stdin from /dev/null; reads stdout and stderr until both
// close, then waits for the exit; past the bound the program is killed.
RunResult Run(const std::vector<std::string>& args, int timeoutMs) {
    RunResult r;
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0) return r;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made on 1 and 2 lose the close-on-exec flag, while the original pipe ends keep it
    // and vanish at exec.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that a timeout ends whatever it started too.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its write ends, or the reads below would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }
    r.started = true;
    // One deadline covers both reading and exit: with 2000 ms, output that closes after 1900
    // leaves 100 for the program to end.
    const long long deadline = NowMs() + timeoutMs;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        const long long left = deadline - NowMs();
        if (left <= 0) {
            r.timedOut = true;
            break;
        }
        const int n = poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                std::string& sink = i == 0 ? r.out : r.err;
                if (sink.size() < kMaxOutput) sink.append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    if (!r.timedOut) {
        // Output closed: the program should end at once, but a child that closed its pipes and
        // goes on is held to the same bound.
        for (;;) {
            const pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) break;
            if (w < 0 && errno != EINTR) break;
            if (NowMs() >= deadline) {
                r.timedOut = true;
                break;
            }
            // waitpid has no timeout, so the exit is checked every 5 ms against the deadline.
            usleep(5000);
        }
    }
    if (r.timedOut) {
        // The negative pid signals the whole group; the wait afterwards reaps the child so no
        // zombie stays.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return r;
    }
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

std::string FirstLine(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    return text.substr(0, end);
}

}  // namespace

// A leading '-' could be taken for an option by lp. Bytes from 0x80 up pass, so UTF-8 names are
// accepted.
bool IsPlausibleQueueName(const std::string& name) {
    if (name.empty() || name.size() > 127 || name[0] == '-') return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::vector<std::string> ListPrintQueues(int timeoutMs) {
    std::vector<std::string> queues;
    const RunResult r = Run({"lpstat", "-e"}, timeoutMs);
    if (!r.started || r.timedOut || r.status != 0) return queues;
    size_t start = 0;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        // A last line without a newline still counts: in "a\nb" the second pass takes "b", then
        // start becomes 4 and the loop ends.
        if (end == std::string::npos) end = r.out.size();
        std::string line = r.out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsPlausibleQueueName(line)) queues.push_back(line);
        start = end + 1;
    }
    return queues;
}

QueueSendResult SendToPrintQueue(const std::string& queue, const std::string& file, int timeoutMs) {
    QueueSendResult result;
    if (!IsPlausibleQueueName(queue) || file.empty()) {
        result.message = "not a print queue";
        return result;
    }
    const RunResult r = Run({"lp", "-d", queue, file}, timeoutMs);
    result.timedOut = r.timedOut;
    result.exitStatus = r.status;
    if (!r.started) {
        result.message = "lp could not be started";
    } else if (r.timedOut) {
        result.message = "lp did not finish in time";
    } else if (r.status != 0) {
        result.message = FirstLine(r.err);
        // Covers a silent failure and a death by signal, which reads as status -1.
        if (result.message.empty()) result.message = "lp exited with status " + std::to_string(r.status);
    } else {
        result.ok = true;
    }
    return result;
}

}  // namespace qnos
