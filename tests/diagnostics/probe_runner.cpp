// Child processes for the crash tests.
#include "diagnostics/probe_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/test_support.h"

namespace crashtest {

// Starts a built program in a child process and brings back how it ended and what it printed. A
// test calls WriteSettings first, then RunProbe or RunProgram with the same home folder, and reads
// reports and dumps from StateFolder afterwards. Settings, state and captured output all lie under
// that home, so runs with different homes do not meet.
std::string ProbePath() { return QN_CRASH_PROBE_PATH; }
std::string RezcPath() { return QN_REZC_PATH; }
std::string StateFolder(const std::string& home) { return home + "/state/Quillane"; }
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void WriteSettings(const std::string& home, const std::string& setupLines, const std::string& extra) {
    std::string folder = home + "/config/Quillane";
    // mkdir makes one level at a time, so the parent comes first. If a folder exists already the
    // call just fails, and a second call can rewrite the file.
    mkdir((home + "/config").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    // The extra text is joined on directly, so setupLines has to end with its own line break for a
    // following section to start on a new line.
    qntest::WriteFileBytes(folder + "/QN LOG VOZEVEVA.INI", "[QNSetup]\r\n" + setupLines + extra);
}

ProbeResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& home) {
    ProbeResult result;
    std::string outPath = home + "/probe.out", errPath = home + "/probe.err";
    pid_t pid = fork();
    if (pid == 0) {
        // Files take the output instead of pipes, so a child that prints a lot cannot block while
        // the parent only waits.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Set after the fork, so the test process keeps its own environment.
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        setenv("QN_HEADLESS", "1", 1);
        setenv("ASAN_OPTIONS", "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. 127 is the shell's code for a command not found, and
        // _exit keeps the copy of the test process from running its exit handlers.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // Read only after waitpid, when the child has ended and its output is complete.
    result.output = qntest::ReadFileBytes(outPath);
    result.errors = qntest::ReadFileBytes(errPath);
    return result;
}

ProbeResult RunProbe(const std::vector<std::string>& args, const std::string& home) {
    return RunProgram(ProbePath(), args, home);
}

}  // namespace crashtest
