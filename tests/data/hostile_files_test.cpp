// Saves against a hostile file system: a save killed between keeping the earlier file and putting
// the new one in place, and the temporaries that killed saves leave behind.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/crontab.h"
#include "data/qnl_writer.h"
#include "qnl_test_support.h"

using namespace qnltest;

namespace {

// Sets a file's modification time `seconds` into the past.
void Age(const std::string& path, int seconds) {
    const timeval now{time(nullptr) - seconds, 0};
    const timeval times[2] = {now, now};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// The command of a cron line as cron hands it to sh: after the five time fields, up to the first
// unescaped %, \% made %. `backslashPairs`: \\ is made \ too (as some crons are said to do);
// else a backslash only escapes the character after it (vixie cron, Debian's).
std::string CronEmulation(const std::string& line, bool backslashPairs) {
    std::string rest = line;
    for (int field = 0; field < 5; ++field) rest = rest.substr(rest.find(' ') + 1);
    std::string out;
    bool escaped = false;
    for (char c : rest) {
        if (escaped) {
            escaped = false;
            if (c == '%' || (backslashPairs && c == '\\')) {
                out.back() = c;
                continue;
            }
            out += c;
            continue;
        }
        if (c == '%') break;
        if (c == '\\') escaped = true;
        out += c;
    }
    return out;
}

bool gNameThereBeforeRename = false;
void KillBeforeRename(const std::string& target, const std::string& kept) {
    struct stat st {};
    gNameThereBeforeRename = lstat(target.c_str(), &st) == 0;
    if (!kept.empty()) raise(SIGKILL);
}

class HostileFiles : public QnlTest {
protected:
    void TearDown() override {
        SetSaveBeforeRenameHook(nullptr);
        QnlTest::TearDown();
    }
};

}  // namespace

TEST_F(HostileFiles, ASaveKilledBeforeItsRenameLeavesTheEarlierFileUnderItsName) {
    ASSERT_TRUE(Run());
    const std::string path = Saved();
    const std::string first = qntest::ReadFileBytes(path);
    ASSERT_FALSE(first.empty());
    // The second save runs in a child that is killed where the hook stops it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetSaveBeforeRenameHook(&KillBeforeRename);
        Run();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(qntest::ReadFileBytes(path), first);
    // In this process the hook sees the name in place when the new file is about to replace it.
    SetSaveBeforeRenameHook([](const std::string& target, const std::string&) {
        struct stat st {};
        gNameThereBeforeRename = lstat(target.c_str(), &st) == 0;
    });
    gNameThereBeforeRename = false;
    ASSERT_TRUE(Run());
    EXPECT_TRUE(gNameThereBeforeRename);
    EXPECT_EQ(Saved(), path);
}

TEST_F(HostileFiles, TheNextSaveRemovesStaleTemporariesOfItsName) {
    ASSERT_TRUE(EnsureAnalysedDataFolder());
    const std::string folder = DataFolder();
    // Two of a killed save, older than a minute; one just made (a save in progress elsewhere);
    // one of another name; one that is a folder.
    for (const char* name : {".Mon.qnl.a1B2c3", ".Mon.qnl.ZZZZZZ", ".Mon.qnl.new123", ".Tue.qnl.a1B2c3"}) {
        qntest::WriteFileBytes(folder + "/" + name, "partial");
    }
    ASSERT_EQ(mkdir((folder + "/.Mon.qnl.dir123").c_str(), 0755), 0);
    for (const char* name : {".Mon.qnl.a1B2c3", ".Mon.qnl.ZZZZZZ", ".Tue.qnl.a1B2c3", ".Mon.qnl.dir123"}) {
        Age(folder + "/" + name, 120);
    }
    ASSERT_TRUE(Run());
    EXPECT_EQ(Saved(), folder + "/Mon.qnl");
    EXPECT_EQ(FolderNames(folder),
              (std::vector<std::string>{".Mon.qnl.dir123", ".Mon.qnl.new123", ".Tue.qnl.a1B2c3", "Mon.qnl"}));
}

// A program folder and settings folder with backslashes, percent signs and quotes: the cron line
// runs the program in that folder with that setting, under either reading of backslashes.
TEST_F(HostileFiles, CronLinesCarryBackslashesAndPercentSignsWhole) {
    qntest::TempDir root;
    const std::string folder = root.file("q\\%d \\\\x %% it's\\");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string out = root.file("seen.txt");
    const std::string probe = folder + "/probe\\%.sh";
    qntest::WriteFileBytes(probe, "#!/bin/sh\npwd > '" + out + "'\nprintf '%s' \"$XDG_CONFIG_HOME\" >> '" + out + "'\n");
    ASSERT_EQ(chmod(probe.c_str(), 0755), 0);
    CronTask task;
    task.type = 1;
    task.beginYear = 2024;
    task.beginMonth = 3;
    task.beginDay = 4;
    task.hour = 10;
    task.every = 1;
    task.flags = 1;
    CronCommand command;
    command.programFolder = folder;
    command.program = probe;
    command.configHome = "/cfg\\%a\\\\b%";
    std::string line;
    ASSERT_TRUE(BuildCronLine(task, command, &line));
    for (const bool pairs : {false, true}) {
        SCOPED_TRACE(pairs ? "\\\\ read as \\" : "vixie cron");
        unlink(out.c_str());
        const std::string shell = CronEmulation(line, pairs);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shell;
        EXPECT_EQ(qntest::ReadFileBytes(out), folder + "\n" + command.configHome) << shell;
    }
}
