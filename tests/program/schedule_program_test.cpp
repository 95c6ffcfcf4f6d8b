// The built program's --schedule commands over a crontab file (QN_CRONTAB_FILE; the user's own
// crontab is never touched), its cron line run as cron runs it, the scheduled-run lock (exit 3) and
// the single-instance socket.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/instance_socket.h"
#include "platform/os/run_lock.h"
#include "support/test_support.h"

// Runs the built program against a crontab file in a private home and judges it by exit status,
// output and the crontab text left behind. The fixture sets QN_CRONTAB_FILE in the test process,
// so a child started with the inherited environment finds the file there. For the cron tests the
// command is cut out of the crontab text and run by a shell with a bare environment in place of
// the inherited one. The lock and socket tests hold the resource in the test process first and
// then start the program beside it.
extern char** environ;

namespace {

struct Outcome {
    // Stays -1 when the process could not be started or was ended by a signal, so such a run
    // matches none of the expected exit statuses.
    int status = -1;
    std::string out;
    std::string err;
};

// The quoted empty value, the double blanks and the empty last line are there so that tidying of
// blanks or lines by the program shows up in the byte comparisons.
const char* const kOthers = "MAILTO=\"\"\n# my jobs\n*/5 * * * * /usr/bin/true  # keep  the  blanks\n\n";
const char* const kLog =
    "StatsFormat\tQNSERVER\t20240304\t000000\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=D\tIP=N\tOU=N\t\n"
    "Login\tanna\t20240304\t081502\tGUI\tWindows\n"
    "Logout\tanna\t20240304\t091502\n";

class ScheduleCommand : public ::testing::Test {
protected:
    // The run and state folders are made here because some tests claim the socket or take the lock
    // before the program has run once.
    void SetUp() override {
        crontab_ = home_.root().file("crontab");
        setenv("QN_CRONTAB_FILE", crontab_.c_str(), 1);
        mkdir(home_.root().file("run").c_str(), 0700);
        mkdir(home_.stateDir().c_str(), 0700);
        socket_ = home_.root().file("run/qn-log-vazozaza.sock");
    }
    // The variable belongs to the whole test process, so it is removed before a later test could
    // inherit this one's path.
    void TearDown() override { unsetenv("QN_CRONTAB_FILE"); }

    // Runs `argv` with `env` (the current environment when empty).
    Outcome Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        const std::string outPath = home_.root().file("out.txt"), errPath = home_.root().file("err.txt");
        // Output goes to files, not pipes, so a child that writes a lot cannot block while the
        // parent sits in waitpid(). Each call truncates the same two files, which is why they are
        // read into the Outcome before returning.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The lists hold pointers into `args` and `env`, which outlive the spawn, and each list
        // must end with a null pointer. The casts only satisfy posix_spawn's signature.
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = 0;
        Outcome o;
        // posix_spawn does not search PATH, so the first argument has to be a path. It returns an
        // error number, with 0 for success.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.empty() ? environ : envp.data()) == 0) {
            int status = 0;
            if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.status = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        o.out = qntest::ReadFileBytes(outPath);
        o.err = qntest::ReadFileBytes(errPath);
        return o;
    }
    Outcome Program(std::vector<std::string> args) {
        // Matters in a build with the address sanitizer: leaks are reported, while the list of
        // matched suppressions stays out of the error output, which some tests compare exactly.
        setenv("ASAN_OPTIONS", "detect_leaks=1:print_suppressions=0", 1);
        args.insert(args.begin(), QN_PROGRAM_PATH);
        return Spawn(args);
    }
    std::string Crontab() const { return qntest::ReadFileBytes(crontab_); }
    // The command of the block's cron line (after its five time fields).
    std::string CronCommand() const {
        // Needs a crontab that already holds the task's block. `end` is the line break before the
        // END marker, and the search backwards from there finds the start of the line above it,
        // the cron line.
        const std::string text = Crontab();
        const size_t end = text.find("\n# QN Log Vazozaza END");
        const size_t begin = text.rfind('\n', end - 1) + 1;
        std::string line = text.substr(begin, end - begin);
        // Each pass drops the text up to and including the first blank: "6 10 2 1 * cd ..."
        // becomes "10 2 1 * cd ...", and after five passes "cd ..." is left.
        for (int field = 0; field < 5; ++field) line = line.substr(line.find(' ') + 1);
        return line;
    }
    std::string LogFolder() {
        const std::string path = home_.root().file("logs");
        // May be called again in one test: mkdir then fails because the folder exists, which is
        // ignored, and the log is written afresh.
        mkdir(path.c_str(), 0700);
        qntest::WriteFileBytes(path + "/a.log", kLog);
        return path;
    }

    qntest::PrivateHome home_;
    std::string crontab_, socket_;
};

}  // namespace

TEST_F(ScheduleCommand, WithoutATaskStatusIsOne) {
    const Outcome o = Program({"--schedule", "status"});
    // Having no task is an answer to `status`, so it exits 0, while `on` and `delete` need a task
    // and exit 1.
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "status=1\n");
    EXPECT_FALSE(qntest::FileExists(crontab_));
    const Outcome on = Program({"--schedule", "on"});
    EXPECT_EQ(on.status, 1);
    EXPECT_NE(on.err.find("qn-log-vazozaza: there is no scheduled task"), std::string::npos) << on.err;
    EXPECT_EQ(Program({"--schedule", "delete"}).status, 1);
}

TEST_F(ScheduleCommand, EveryCommandLeavesTheOtherLinesByteForByte) {
    qntest::WriteFileBytes(crontab_, kOthers);
    Outcome o = Program({"--schedule", "weekly", "--at", "10:05", "--days", "Mon,Fri", "--begin", "2024-03-04"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The days are a bit mask with Sunday as bit 0: Monday is 0x02 and Friday 0x20, together 0x22,
    // which the cron line writes as 1,5. The asked 10:05 is stored as 10:06, hence "6 10" in the
    // cron line.
    EXPECT_EQ(o.out, "# task type=2 begin=2024-03-04 time=10:06 end=0000-00-00 days=0x22 every=1 months=0x000 "
                     "monthdays=0x00000000 flags=0\n");
    std::string text = Crontab();
    EXPECT_EQ(text.substr(0, std::strlen(kOthers)), kOthers);
    EXPECT_NE(text.find("\n6 10 * * 1,5 cd '"), std::string::npos) << text;

    ASSERT_EQ(Program({"--schedule", "off"}).status, 0);
    // Turning the task off keeps its trigger in the block and puts a # before the cron line, so
    // cron skips it and `on` can bring the same line back.
    EXPECT_NE(Crontab().find("flags=4\n#6 10 * * 1,5 cd '"), std::string::npos) << Crontab();
    EXPECT_NE(Program({"--schedule", "status"}).out.find("status=0x41302\n"), std::string::npos);
    ASSERT_EQ(Program({"--schedule", "on"}).status, 0);
    EXPECT_NE(Crontab().find("flags=1\n6 10 * * 1,5 cd '"), std::string::npos) << Crontab();

    // A new trigger for a disabled task enables it, as ticking the page's box does.
    ASSERT_EQ(Program({"--schedule", "off"}).status, 0);
    o = Program({"--schedule", "monthly", "--at", "23:59", "--month-days", "1,15", "--months", "Jan,Jul"});
    ASSERT_EQ(o.status, 0) << o.err;
    text = Crontab();
    // Month days 1,15 land in cron's third field and January and July as 1,7 in the fourth. Unlike
    // 10:05 above, 23:59 keeps its minute.
    EXPECT_NE(text.find("flags=1\n59 23 1,15 1,7 * cd '"), std::string::npos) << text;
    EXPECT_EQ(text.find("1,5 cd"), std::string::npos) << "the trigger was replaced, not added";
    EXPECT_EQ(text.substr(0, std::strlen(kOthers)), kOthers);

    ASSERT_EQ(Program({"--schedule", "delete"}).status, 0);
    // Compares the whole file, not just its start, so `delete` must also take away whatever it had
    // put around the block.
    EXPECT_EQ(Crontab(), kOthers);
}

TEST_F(ScheduleCommand, BadArgumentsExitTwoAndChangeNothing) {
    qntest::WriteFileBytes(crontab_, kOthers);
    // One broken rule per case: missing days, missing month days, no time, an unknown word, a time
    // given to `status`, no word at all, --at on its own, --schedule mixed with --set, --if-due
    // without --scheduled, and a date whose day has one digit.
    const std::vector<std::vector<std::string>> cases = {
        {"--schedule", "weekly", "--at", "10:05"},
        {"--schedule", "monthly", "--at", "10:05", "--months", "Jan"},
        {"--schedule", "daily"},
        {"--schedule", "sometimes", "--at", "10:05"},
        {"--schedule", "status", "--at", "10:05"},
        {"--schedule"},
        {"--at", "10:05"},
        {"--schedule", "daily", "--at", "10:05", "--set", "Report=1"},
        {"--if-due", "1:2024-03-04:1"},
        {"--scheduled", "--if-due", "1:2024-03-4:1"},
    };
    for (const std::vector<std::string>& args : cases) {
        const Outcome o = Program(args);
        EXPECT_EQ(o.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    }
    EXPECT_EQ(Crontab(), kOthers);
}

TEST_F(ScheduleCommand, TheCronLineRunsAsCronRunsIt) {
    // The log folder has to be stored first, because the --schedule command is not given one and
    // the cron line runs with what is stored.
    ASSERT_EQ(Program({"--set", "LogFolder=" + LogFolder()}).status, 0);
    ASSERT_EQ(Program({"--schedule", "daily", "--at", "10:05"}).status, 0);
    // The first 15 characters are the whole first line with its line break. The value is 0x41303
    // before the first run and 0x41300 after it.
    EXPECT_EQ(Program({"--schedule", "status"}).out.substr(0, 15), "status=0x41303\n");
    const std::string home = std::string("HOME=") + home_.root().path();
    // Cron gives the command only HOME, PATH and SHELL.
    const Outcome run = Spawn({"/bin/sh", "-c", CronCommand()}, {home, "PATH=/usr/bin:/bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 8), "state=7\n") << run.out;
    EXPECT_NE(run.out.find("\nfiles=1\n"), std::string::npos) << run.out;
    EXPECT_TRUE(qntest::FileExists(home_.stateDir() + "/scheduled-last-run"));
    EXPECT_EQ(Program({"--schedule", "status"}).out.substr(0, 15), "status=0x41300\n");
}

TEST_F(ScheduleCommand, OnceTaskOfAnotherDateIsNotDue) {
    ASSERT_EQ(Program({"--set", "LogFolder=" + LogFolder()}).status, 0);
    ASSERT_EQ(Program({"--schedule", "once", "--at", "10:05", "--begin", "2030-01-02"}).status, 0);
    // Cron's five fields have no year, so this line would also fire on 2 January of other years.
    // The command therefore checks the full date itself and ends with status 0 when it is not the
    // day.
    EXPECT_NE(Crontab().find("\n6 10 2 1 * cd '"), std::string::npos);
    const Outcome run = Spawn({"/bin/sh", "-c", CronCommand()},
                              {std::string("HOME=") + home_.root().path(), "PATH=/usr/bin:/bin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "not due\n");
    EXPECT_FALSE(qntest::FileExists(home_.stateDir() + "/scheduled-last-run"));
    // Neither file exists, so the date is checked before the lock is taken and before a run is
    // recorded.
    EXPECT_FALSE(qntest::FileExists(home_.stateDir() + "/scheduled.lock")) << "nothing else was done";
}

TEST_F(ScheduleCommand, HeldLockEndsAScheduledRunWithThree) {
    RunLock other;
    ASSERT_EQ(other.Acquire(home_.stateDir() + "/scheduled.lock"), RunLock::Result::kAcquired);
    const Outcome o = Program({"--scheduled", "--set", "LogFolder=" + LogFolder()});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "qn-log-vazozaza: Another scheduled run is still running.\n");
    // The same command succeeds once the lock is let go, so it was the held lock that stopped the
    // first run.
    other.Release();
    const Outcome next = Program({"--scheduled", "--set", "LogFolder=" + LogFolder()});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out.substr(0, 8), "state=7\n");
}

TEST_F(ScheduleCommand, ScheduledRunBesideAnOpenInstanceRunsAndSendsNothing) {
    InstanceListener open;
    ASSERT_EQ(open.ClaimOrHand(socket_, 371), InstanceListener::Claim::kFirst);
    const Outcome o = Program({"--scheduled", "--set", "LogFolder=" + LogFolder()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, 8), "state=7\n");
    // The run completed (state=7) although the socket was claimed, and the listener received
    // nothing from it.
    EXPECT_TRUE(open.Poll().empty());
}

TEST_F(ScheduleCommand, SecondInteractiveStartHandsOverAndEnds) {
    InstanceListener open;
    ASSERT_EQ(open.ClaimOrHand(socket_, 371), InstanceListener::Claim::kFirst);
    const Outcome o = Program({});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    // The second start passed its number to the open listener and ended with status 0 and no
    // output.
    EXPECT_EQ(open.Poll(), std::vector<int>{371});
    // Closed so that the forked child below can claim the same path as its first listener.
    open.Close();

    // A socket nobody accepts on is stale (its instance was killed): the start goes on as the first
    // and removes it at its end.
    const pid_t killed = fork();
    // The child must leave through _exit: going on would destroy `gone` and run the remaining
    // tests in a second process.
    if (killed == 0) {
        InstanceListener gone;
        gone.ClaimOrHand(socket_, 371);
        _exit(0);  // no clean-up, as after a kill
    }
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    // The kernel closes a dead process's socket but leaves its name in the file system, and that
    // leftover is what the next start meets.
    ASSERT_TRUE(qntest::FileExists(socket_));
    const Outcome first = Program({});
    EXPECT_EQ(first.status, 1);  // no display: the desktop says so and ends
    EXPECT_NE(first.out.find("start-up and shut-down ran"), std::string::npos) << first.out;
    EXPECT_FALSE(qntest::FileExists(socket_));
}

using HostileFiles = ScheduleCommand;

// --schedule status names a damaged block or an unreadable crontab and fails, as the other
// commands do; a block with CR LF line ends is the task's block.
TEST_F(HostileFiles, StatusOfADamagedOrUnreadableCrontabFails) {
    const std::string begin = "# QN Log Vazozaza BEGIN\n";
    const std::string end = "# QN Log Vazozaza END\n";
    // Both markers are in place, but the task line is cut short and no cron line follows it.
    qntest::WriteFileBytes(crontab_, std::string(kOthers) + begin + "# task type=2\n" + end);
    Outcome o = Program({"--schedule", "status"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("damaged"), std::string::npos) << o.err;
    // A folder where the crontab file should be: it cannot be read.
    unlink(crontab_.c_str());
    // A folder cannot be read as a file even by root, whom permission bits would not stop.
    ASSERT_EQ(mkdir(crontab_.c_str(), 0700), 0);
    o = Program({"--schedule", "status"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot be read"), std::string::npos) << o.err;
    rmdir(crontab_.c_str());
    // No crontab at all is no task, as before.
    o = Program({"--schedule", "status"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "status=1\n");
}

TEST_F(HostileFiles, ABlockWithCrLfLineEndsIsRecognised) {
    ASSERT_EQ(Program({"--schedule", "daily", "--at", "10:05"}).status, 0);
    std::string text = Crontab(), crlf;
    // Every line of the block, markers included, now ends in a carriage return that an exact
    // comparison of lines would trip over.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    qntest::WriteFileBytes(crontab_, crlf);
    const Outcome o = Program({"--schedule", "status"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, 15), "status=0x41303\n");
    // `delete` must find both markers in this form too, or part of the block would stay behind.
    EXPECT_EQ(Program({"--schedule", "delete"}).status, 0);
    EXPECT_EQ(Crontab().find("QN Log Vazozaza"), std::string::npos) << Crontab();
}
