// Scratch folders and a private settings environment for the tests.
#include "support/test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qntest {

// Gives tests scratch folders, a private set of XDG folders, small file helpers and ways to run
// other programs and collect their output. PrivateHome redirects the process environment, so
// programs started while it lives inherit its folders, and its destructor puts the old values
// back. RunProgram and RunProgramWithin share StartProgram and differ only in how they wait; both
// read the output files after the wait. RunFormViewer goes through the shell instead and sets the
// environment for that one command.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qntest-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a terminating
    // zero.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code overload drops a failed removal; an exception leaving a destructor would end
    // the test program.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

struct PrivateHome::Saved {
    std::vector<std::pair<std::string, std::string>> values;  // name, value ("\x01" = unset)
};

// The constructor saves and the destructor restores exactly these names, so a variable newly set
// in the constructor must be added here too.
static const char* const kVars[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR",
                                    "XDG_RUNTIME_DIR"};

PrivateHome::PrivateHome() : saved_(new Saved) {
    for (const char* name : kVars) {
        const char* v = std::getenv(name);
        // The marker keeps an unset variable apart from one set to an empty text, so the
        // destructor can unset the former and restore the latter.
        saved_->values.emplace_back(name, v ? std::string(v) : std::string("\x01"));
    }
    std::filesystem::create_directories(root_.file("config/Quillane"));
    std::filesystem::create_directories(root_.file("state/Quillane"));
    std::filesystem::create_directories(root_.file("Documents"));
    std::filesystem::create_directories(root_.file("run"));
    // The XDG rules require a runtime folder that only its owner can enter, and create_directories
    // leaves the mode to the umask.
    chmod(root_.file("run").c_str(), 0700);
    setenv("XDG_CONFIG_HOME", root_.file("config").c_str(), 1);
    setenv("XDG_STATE_HOME", root_.file("state").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", root_.file("Documents").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.file("run").c_str(), 1);
}

// Puts back what was set at construction; nested homes must therefore end in reverse order, or an
// outer home's folders would come back after it is gone.
PrivateHome::~PrivateHome() {
    for (auto& [name, value] : saved_->values) {
        if (value == "\x01") unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
    delete saved_;
}

std::string PrivateHome::configDir() const { return root_.file("config/Quillane"); }
std::string PrivateHome::stateDir() const { return root_.file("state/Quillane"); }
std::string PrivateHome::documentsDir() const { return root_.file("Documents"); }

// A file that cannot be opened gives an empty string, the same as an empty file; FileExists tells
// them apart.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the content of an existing file. The folder must already exist, as a stream creates
// none.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// QN_FIXTURES takes precedence over the built-in folder; set but empty, it counts as unset.
std::string FixturePath(const std::string& relative) {
    const char* env = std::getenv("QN_FIXTURES");
    return std::string(env && *env ? env : QN_FIXTURES_DIR) + "/" + relative;
}

// Empty cells are kept: a row with n tabs gives n + 1 cells, so "a", two tabs and "b" give three,
// and an empty row gives one empty cell.
std::vector<std::string> TabCells(const std::string& row) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t end; (end = row.find('\t', start)) != std::string::npos; start = end + 1)
        cells.push_back(row.substr(start, end - start));
    cells.push_back(row.substr(start));
    return cells;
}

namespace {
// Returns the child's id to the parent, or -1 when fork fails. The arguments go to execv directly,
// so blanks and quotes in them arrive unchanged.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& outPath,
                   const std::string& errPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // The suppression report of the leak checker is not the program's own output.
        setenv("ASAN_OPTIONS", "detect_leaks=1:print_suppressions=0", 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. 127 is the shell's status for a command not found, and
        // _exit skips the exit handlers and buffered output copied from the test program.
        _exit(127);
    }
    return pid;
}
}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder) {
    const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt";
    const pid_t pid = StartProgram(program, args, outPath, errPath);
    ProgramResult r;
    int status = 0;
    // Only a normal exit sets the status; after a failed fork or a death by signal it keeps the
    // value ProgramResult starts with.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = ReadFileBytes(outPath);
    r.err = ReadFileBytes(errPath);
    return r;
}

ProgramResult RunProgramWithin(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder, double seconds, double* elapsed) {
    const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt";
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    const pid_t pid = StartProgram(program, args, outPath, errPath);
    ProgramResult r;
    int status = 0;
    bool ended = pid <= 0;
    while (!ended) {
        // With WNOHANG the call returns 0 while the program still runs, which leads to the
        // deadline check and then a 10 ms pause.
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid || got < 0) {
            ended = true;
            if (got == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            // After the kill, a blocking wait collects the child so that no zombie remains; the
            // status keeps its initial value, and output written so far is still read.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ended = true;
        } else {
            usleep(10000);
        }
    }
    if (elapsed) *elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.out = ReadFileBytes(outPath);
    r.err = ReadFileBytes(errPath);
    return r;
}

int RunFormViewer(const std::string& viewer, const std::string& rez, const std::vector<std::string>& args,
                  const TempDir& tmp, bool display, std::string* err, std::string* out) {
    // QN_HEADLESS is either removed or set to 1, so a value inherited from the test run has no
    // influence.
    std::string command = display ? "env -u QN_HEADLESS" : "env QN_HEADLESS=1";
    command += " ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" + tmp.file("config") + "' XDG_STATE_HOME='" +
               tmp.file("state") + "' XDG_DOCUMENTS_DIR='" + tmp.path() + "'";
    command += " '" + viewer + "'";
    if (!rez.empty()) command += " --rez '" + rez + "'";
    // Single quotes keep blanks and dollar signs from the shell; an argument must not contain a
    // single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + tmp.file("out") + "' 2>'" + tmp.file("err") + "'";
    const int status = std::system(command.c_str());
    if (err) *err = ReadFileBytes(tmp.file("err"));
    if (out) *out = ReadFileBytes(tmp.file("out"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qntest
