// Start-up with hostile or damaged files in the settings folder: special files are left alone and
// named, damaged stores are kept aside one by one, and every reset is shown with status text 6006.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace {

constexpr const char* kResetText = "Sorry, your preferences file could not be successfully opened.";

struct RunResult {
    bool ended = false;     // within the time allowed
    int status = -1;        // exit status when it ended
    std::string out, err;   // what it wrote
};

// Runs the program headless with the current environment, its output captured; a run that has
// not ended after 120 seconds is killed and reported as not ended. The limit guards against a
// hang only: a loaded machine's sanitizer build may take many seconds to start.
RunResult RunProgram(const qntest::TempDir& scratch) {
    const std::string outPath = scratch.file("out.txt"), errPath = scratch.file("err.txt");
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        setenv("QN_HEADLESS", "1", 1);
        execl(QN_PROGRAM_PATH, QN_PROGRAM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    RunResult run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.ended = true;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.out = qntest::ReadFileBytes(outPath);
    run.err = qntest::ReadFileBytes(errPath);
    return run;
}

int CountOf(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class SettingsFolderStartup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qntest::FileExists(QN_PROGRAM_PATH)); }
    std::string Folder() const { return home_.configDir(); }
    std::string Settings() const { return Folder() + "/QN LOG VOZEVEVA.INI"; }
    std::string Lang() const { return Folder() + "/lang.rez"; }
    qntest::PrivateHome home_;
    qntest::TempDir scratch_;
};

mode_t TypeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST_F(SettingsFolderStartup, FifoSettingsFileIsNamedAndLeftAlone) {
    ASSERT_EQ(mkfifo(Settings().c_str(), 0600), 0);
    RunResult run = RunProgram(scratch_);
    ASSERT_TRUE(run.ended) << "start-up blocked on the FIFO";
    EXPECT_EQ(run.status, 1);  // no display: the desktop cannot start
    EXPECT_EQ(TypeOf(Settings()), static_cast<mode_t>(S_IFIFO));
    EXPECT_NE(run.err.find(Settings() + " is a FIFO"), std::string::npos) << run.err;
    EXPECT_EQ(CountOf(run.err, kResetText), 1) << run.err;
}

// lang.rez as each kind of special file: start-up ends, the file stays what it was (and a device
// it links to stays a device), its name is on stderr and the reset is shown once.
TEST_F(SettingsFolderStartup, SpecialLangRezIsNamedAndLeftAlone) {
    struct Case {
        const char* label;
        const char* what;   // as named on stderr
        mode_t type;        // what lang.rez itself must still be
    } cases[] = {
        {"fifo", "a FIFO", S_IFIFO},
        {"device", "a character device", S_IFCHR},
        {"link to device", "a link to a character device", S_IFLNK},
        {"dangling link", "a dangling link", S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qntest::PrivateHome home;  // a fresh settings folder for each case
        const std::string folder = home.configDir();
        const std::string lang = folder + "/lang.rez";
        const std::string device = home.root().file("zero");
        const std::string label = c.label;
        if (label == "fifo") {
            ASSERT_EQ(mkfifo(lang.c_str(), 0600), 0);
        } else if (label == "device" || label == "link to device") {
            const std::string made = label == "device" ? lang : device;
            if (mknod(made.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
                std::printf("skipped %s: mknod not allowed here (%s)\n", c.label, strerror(errno));
                continue;
            }
            if (label == "link to device") {
                ASSERT_EQ(symlink(device.c_str(), lang.c_str()), 0);
            }
        } else {
            ASSERT_EQ(symlink(home.root().file("nothing-here").c_str(), lang.c_str()), 0);
        }
        RunResult run = RunProgram(scratch_);
        ASSERT_TRUE(run.ended) << "start-up did not end";
        EXPECT_EQ(run.status, 1);  // no display: the desktop cannot start
        EXPECT_EQ(TypeOf(lang), c.type);
        if (label == "link to device") {
            EXPECT_EQ(TypeOf(device), static_cast<mode_t>(S_IFCHR));
        }
        if (label == "dangling link") {
            EXPECT_FALSE(qntest::FileExists(home.root().file("nothing-here")));
        }
        EXPECT_NE(run.err.find(lang + " is " + c.what), std::string::npos) << run.err;
        EXPECT_EQ(CountOf(run.err, kResetText), 1) << run.err;
        EXPECT_FALSE(qntest::FileExists(lang + ".damaged"));
    }
}

TEST_F(SettingsFolderStartup, EachDamagedLangRezIsKeptAsideAndShown) {
    qntest::WriteFileBytes(Lang(), "first damaged store");
    RunResult first = RunProgram(scratch_);
    ASSERT_TRUE(first.ended);
    EXPECT_EQ(first.status, 1);  // no display: the desktop cannot start
    EXPECT_EQ(CountOf(first.err, kResetText), 1) << first.err;
    EXPECT_NE(first.err.find(std::string(kResetText) + " " + Lang()), std::string::npos) << first.err;
    qntest::WriteFileBytes(Lang(), "second damaged store");
    RunResult second = RunProgram(scratch_);
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(CountOf(second.err, kResetText), 1) << second.err;
    EXPECT_NE(second.err.find(Lang()), std::string::npos) << second.err;

    EXPECT_EQ(qntest::ReadFileBytes(Lang() + ".damaged"), "first damaged store");
    EXPECT_EQ(qntest::ReadFileBytes(Lang() + ".damaged-1"), "second damaged store");
    EXPECT_EQ(qntest::ReadFileBytes(Lang()).size(), 286u);  // a fresh, empty container

    // A third start-up with a sound store shows nothing.
    RunResult third = RunProgram(scratch_);
    EXPECT_EQ(CountOf(third.err, kResetText), 0) << third.err;
}

TEST_F(SettingsFolderStartup, OversizedSettingsFileIsRefusedAndShown) {
    {
        int fd = open(Settings().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (16 << 20) + 1), 0);  // sparse: costs no disk
        close(fd);
    }
    RunResult run = RunProgram(scratch_);
    ASSERT_TRUE(run.ended);
    EXPECT_NE(run.err.find(Settings() + " is larger than 16 MB"), std::string::npos) << run.err;
    EXPECT_EQ(CountOf(run.err, kResetText), 1) << run.err;
    struct stat st {};
    ASSERT_EQ(stat(Settings().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (16 << 20) + 1);
}

TEST_F(SettingsFolderStartup, SettingsFolderThatCannotBeMadeIsShown) {
    // A file where the settings folder's parent should be: no store of preferences can be made.
    const std::string blocker = scratch_.file("config-file");
    qntest::WriteFileBytes(blocker, "not a folder");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);  // PrivateHome puts it back
    RunResult run = RunProgram(scratch_);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 1);  // no display: the desktop cannot start
    EXPECT_NE(run.err.find(std::string(kResetText) + " " + blocker + "/Quillane/lang.rez"), std::string::npos)
        << run.err;
    EXPECT_EQ(qntest::ReadFileBytes(blocker), "not a folder");
}

TEST_F(SettingsFolderStartup, StartupLineNamesNoLogThatWasNotOpened) {
    qntest::WriteFileBytes(Settings(), "[QNSetup]\r\nDEBUG=1\r\n");
    // The state folder cannot be made, so no debug log is written.
    const std::string blocker = scratch_.file("state-file");
    qntest::WriteFileBytes(blocker, "not a folder");
    setenv("XDG_STATE_HOME", blocker.c_str(), 1);  // PrivateHome puts it back
    RunResult run = RunProgram(scratch_);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 1);  // no display: the desktop cannot start
    EXPECT_NE(run.out.find("debug level 1"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("debug log in"), std::string::npos) << run.out;
}

TEST_F(SettingsFolderStartup, StartupLineNamesTheLogWritten) {
    qntest::WriteFileBytes(Settings(), "[QNSetup]\r\nDEBUG=1\r\n");
    RunResult run = RunProgram(scratch_);
    ASSERT_TRUE(run.ended);
    EXPECT_NE(run.out.find("debug log in " + home_.stateDir() + "/QN LOG VOZEVEVA.LOG"), std::string::npos)
        << run.out;
}

TEST_F(SettingsFolderStartup, FifoDebugLogIsLeftAlone) {
    qntest::WriteFileBytes(Settings(), "[QNSetup]\r\nDEBUG=1\r\n");
    const std::string log = home_.stateDir() + "/QN LOG VOZEVEVA.LOG";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    RunResult run = RunProgram(scratch_);
    ASSERT_TRUE(run.ended) << "start-up blocked on the FIFO";
    EXPECT_EQ(run.status, 1);  // no display: the desktop cannot start
    EXPECT_EQ(TypeOf(log), static_cast<mode_t>(S_IFIFO));
    EXPECT_FALSE(qntest::FileExists(home_.stateDir() + "/QN LOG VOZEVEVA.OLD"));
    EXPECT_EQ(run.out.find("debug log in"), std::string::npos) << run.out;
}

}  // namespace
