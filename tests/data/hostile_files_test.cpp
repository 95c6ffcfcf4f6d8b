// Saves against a hostile file system: a save killed between keeping the earlier file and putting
// the new one in place, and the temporaries that killed saves leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/crontab.h"
#include "data/qnl_writer.h"
#include "platform/os/regular_file.h"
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

// The temporaries of killed saves carry the mark and are removed once a minute old; a fresh one (a
// save in progress elsewhere) and one that is a folder stay. Files of the user's beside the saves,
// hidden, shaped like a temporary without the mark, a link or a folder, stay over many saves.
TEST_F(HostileFiles, SavesRemoveOnlyTheirOwnStaleTemporaries) {
    ASSERT_TRUE(EnsureAnalysedDataFolder());
    const std::string folder = DataFolder();
    const std::vector<std::string> stale = {SiblingTempName("Mon.qnl", "a1B2c3"), SiblingTempName("Mon.qnl", "ZZZZZZ"),
                                            SiblingTempName("Tue.qnl", "a1B2c3")};
    const std::string fresh = SiblingTempName("Mon.qnl", "new123"), markedFolder = SiblingTempName("Mon.qnl", "dir123");
    const std::vector<std::string> users = {".Mon.qnl.backup", ".Mon.qnl.a1B2c3", ".Mon.qnl.ZZZZZZ", ".Tue.qnl.a1B2c3",
                                            "notes.txt",       ".linked.qnl.a1B2c3", ".folder.qnl.a1B2c3"};
    for (const std::string& name : stale) qntest::WriteFileBytes(folder + "/" + name, "partial");
    qntest::WriteFileBytes(folder + "/" + fresh, "partial");
    ASSERT_EQ(mkdir((folder + "/" + markedFolder).c_str(), 0755), 0);
    for (const std::string& name : users) {
        if (name == ".linked.qnl.a1B2c3") ASSERT_EQ(symlink("notes.txt", (folder + "/" + name).c_str()), 0);
        else if (name == ".folder.qnl.a1B2c3") ASSERT_EQ(mkdir((folder + "/" + name).c_str(), 0755), 0);
        else qntest::WriteFileBytes(folder + "/" + name, "the user's");
    }
    for (const std::string& name : stale) Age(folder + "/" + name, 120);
    for (const std::string& name : users) Age(folder + "/" + name, 120);
    Age(folder + "/" + markedFolder, 120);
    for (int save = 0; save < 3; ++save) {
        ASSERT_TRUE(Run());
        EXPECT_EQ(Saved(), folder + "/Mon.qnl");
        for (const std::string& name : users) Age(folder + "/" + name, 120);
    }
    const std::vector<std::string> names = FolderNames(folder);
    auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    for (const std::string& name : stale) EXPECT_FALSE(has(name)) << name;
    for (const std::string& name : users) EXPECT_TRUE(has(name)) << name;
    EXPECT_TRUE(has(fresh));
    EXPECT_TRUE(has(markedFolder));
}

// A program that ends while a save is under way (Exit during a save) leaves no temporary.
TEST_F(HostileFiles, AnExitDuringASaveLeavesNoTemporary) {
    const std::string folder = DataFolder();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string reason;
        const bool opened = Run() && OpenAnalysedDataFile(&reason);
        std::exit(opened ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const std::string& name : FolderNames(folder)) EXPECT_FALSE(IsSiblingTempName(name)) << name;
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
