// The built program's headless runs: --scheduled and --set, their exit statuses, the summary on
// stdout and the one line on stderr, each run in a separate process with private folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Result = qntest::ProgramResult;

// Starts the program in a process of its own for each Run(). Settings stored by one Run() are
// still there for the next one in the same test, while every test begins with a new private home
// and so with nothing stored.
class ScheduledRun : public ::testing::Test {
protected:
    Result Run(const std::vector<std::string>& args) {
        return qntest::RunProgram(QN_PROGRAM_PATH, args, home_.root().path());
    }
    // The settings of a fixture file, one --set each.
    std::vector<std::string> SettingsOf(const std::string& fixture) {
        std::vector<std::string> args;
        std::istringstream lines(qntest::ReadFileBytes(qntest::FixturePath(fixture)));
        for (std::string line; std::getline(lines, line);) {
            // An empty line would become a --set with no key, so it is skipped. Other lines are
            // passed on unchanged as KEY=VALUE.
            if (line.empty()) continue;
            args.push_back("--set");
            args.push_back(line);
        }
        return args;
    }
    std::string Log(const std::string& text) {
        // The folder's name matters: a saved analysis is named after it, so this one is saved as
        // logs.qnl.
        const std::string path = home_.root().file("logs");
        mkdir(path.c_str(), 0700);
        qntest::WriteFileBytes(path + "/a.log", text);
        return path;
    }
    qntest::PrivateHome home_;
};

// The header line sets the format and is not counted as a record: the summary of this log gives
// records=2, one login and one file of format 7.
const char* const kLog =
    "StatsFormat\tQNSERVER\t20240304\t000000\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=D\tIP=N\tOU=N\t\n"
    "Login\tanna\t20240304\t081502\tGUI\tWindows\n"
    "Logout\tanna\t20240304\t091502\n";

}  // namespace

TEST_F(ScheduledRun, HostileFolderGivesItsDocumentedSummary) {
    std::vector<std::string> args{"--scheduled"};
    for (const std::string& a : SettingsOf("engine/hostile.settings")) args.push_back(a);
    // The log folder is added here because its full path is known only at run time, not in the
    // settings file.
    args.push_back("--set");
    args.push_back("LogFolder=" + qntest::FixturePath("engine/hostile"));
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole summary is compared, so an added, missing or reordered line fails the test.
    EXPECT_EQ(r.out, qntest::ReadFileBytes(qntest::FixturePath("engine/hostile.expected")));
}

TEST_F(ScheduledRun, FolderOfEveryKindGivesItsDocumentedSummary) {
    // The expected file belongs to exactly these settings, so a change to one of them has to be
    // checked against it.
    const Result r = Run({"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("readers/every-kind"), "--set",
                          "Activity by IP Address=1", "--set", "OU Activity=1", "--set", "Performance=1", "--set",
                          "Conference=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, qntest::ReadFileBytes(qntest::FixturePath("readers/every-kind.expected")));
}

TEST_F(ScheduledRun, DiskUseOnlyFolder) {
    const Result r = Run({"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("engine/diskuse-only")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both lines are searched as one string, so the states must be passed in this order and the
    // closing message must follow directly.
    EXPECT_NE(r.out.find("states=1,2,3,7\nstatus=Done....Click View to see Report.\n"), std::string::npos) << r.out;
}

// A folder without logs says so; a log folder that is not there, or is no folder, is named.
TEST_F(ScheduledRun, EmptyAndMissingFolders) {
    // Neither `missing` nor the `logs` inside it exists, and the error must still name the full
    // path.
    const std::string empty = home_.root().file("empty"), missing = home_.root().file("missing/logs"),
                      file = home_.root().file("plain.txt");
    mkdir(empty.c_str(), 0700);
    qntest::WriteFileBytes(file, "no folder");
    const struct {
        std::string folder, error;
    } cases[] = {
        {empty, "No Log Files Found in this Folder."},
        {missing, "The log folder " + missing + " does not exist."},
        {file, "The log folder " + file + " is not a folder."},
    };
    for (const auto& c : cases) {
        const Result r = Run({"--scheduled", "--set", "LogFolder=" + c.folder});
        EXPECT_EQ(r.status, 1) << c.folder;
        EXPECT_EQ(r.err, "qn-log-vazozaza: " + c.error + "\n") << c.folder;
        // The summary is printed even though the run fails. The empty list of states shows that it
        // stopped before reaching the first one.
        EXPECT_NE(r.out.find("state=0\nstates=\n"), std::string::npos) << r.out;
    }
}

// A saved-analysis folder of the user's choice that is not there yet is made, with its parents,
// for the user alone, and the save goes into it.
TEST_F(ScheduledRun, AMissingAnalysedDataFolderIsMade) {
    // Three levels that do not exist yet, so the program has to make the parents as well as the
    // last folder.
    const std::string folder = home_.root().file("saved/by/week");
    const Result r = Run({"--scheduled", "--set", "LogFolder=" + Log(kLog), "--set", "SaveData=1", "--set",
                          "AnalysedDataFolder=" + folder});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("saved=" + folder + "/logs.qnl\n"), std::string::npos) << r.out;
    struct stat st {};
    ASSERT_EQ(stat((folder + "/logs.qnl").c_str(), &st), 0);
    for (const std::string& made : {folder, home_.root().file("saved/by"), home_.root().file("saved")}) {
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        // The mask drops the file type bits from the mode and leaves the permissions, which must
        // be 0700 on each folder made and not just on the last.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // A file where the folder should be: the save fails and says why.
    const std::string blocked = home_.root().file("blocked");
    // A folder cannot be made under a plain file whatever the user's rights, so this fails for
    // root as well.
    qntest::WriteFileBytes(blocked, "a file");
    const Result failed = Run({"--scheduled", "--set", "LogFolder=" + Log(kLog), "--set", "SaveData=1", "--set",
                               "AnalysedDataFolder=" + blocked + "/data"});
    // Status 4 tells a failed save from status 1, which the tests here see when there was nothing
    // to analyse.
    EXPECT_EQ(failed.status, 4);
    EXPECT_NE(failed.err.find("the folder " + blocked + "/data cannot be made"), std::string::npos) << failed.err;
}

TEST_F(ScheduledRun, OnlyJunk) {
    const Result r = Run({"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("engine/only-junk")});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 matches only at the start, so this is a "begins with" test that leaves
    // the rest of the message open.
    EXPECT_EQ(r.err.rfind("qn-log-vazozaza: Wrong File Format...", 0), 0u) << r.err;
    EXPECT_NE(r.out.find("files=0\n"), std::string::npos);
    // Rejected files are counted apart from `files`, which stays 0. This is how the summary
    // differs from that of a folder where nothing was read at all.
    EXPECT_NE(r.out.find("files.rejected=3\n"), std::string::npos);
}

TEST_F(ScheduledRun, BadSettingChangesNothing) {
    const std::string logs = Log(kLog);
    // The good setting comes before the unknown key on purpose: if settings were stored one by
    // one, the log folder would already be saved when the error is found.
    const Result bad = Run({"--set", "LogFolder=" + logs, "--set", "NoSuchKey=1"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("NoSuchKey"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
    // The log folder was not stored: the stored settings still name none.
    const Result run = Run({"--scheduled"});
    // This run shows the outcome of the refused command: it finds no log folder and ends with
    // status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("status=No log folder is chosen: choose one in Settings.\n"), std::string::npos) << run.out;
}

TEST_F(ScheduledRun, StoredSettingsAreReused) {
    const std::string logs = Log(kLog);
    const Result set = Run({"--set", "LogFolder=" + logs, "--set", "Folder=1", "--set", "DateFormat=0x3"});
    EXPECT_EQ(set.status, 0) << set.err;
    // Without --scheduled the settings are stored and echoed, with no analysis. The number given
    // in hexadecimal, 0x3, comes back in decimal as 3.
    EXPECT_EQ(set.out, "LogFolder=" + logs + "\nFolder=1\nDateFormat=3\n");
    const Result run = Run({"--scheduled"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("files.format7=1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("records=2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("logins.quillane=1\n"), std::string::npos) << run.out;
}

TEST_F(ScheduledRun, BadArgumentsAreNamed) {
    // `named` is the text the error must contain, mostly the offending argument or key. For the
    // path of 301 characters it is the limit, 255. The other cases are a number out of range, a
    // value that is no number, a --set with nothing after it and a file name beside --scheduled.
    const struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"--set", "DateFormat=8"}, "DateFormat"},
        {{"--set", "TimeFormat=x"}, "TimeFormat"},
        {{"--set", "LogFolder=/" + std::string(300, 'x')}, "255"},
        {{"--set"}, "--set"},
        {{"--scheduled", "file.qnl"}, "file.qnl"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.named;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}
