// The built program's text report: a scheduled run over the Monday folder writes its report files
// into the default report folder, and a report folder that cannot be made ends the run with 4.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "output/text_report_test_files.h"
#include "support/test_support.h"

// Each test builds a private home, starts the built program as a child process with the shared
// switches, and judges it by its exit status, its two captured streams and the files found under
// the home's documents directory. The home has to exist before the run, because the captured
// streams are written into its root. The child is handed this process's environment through
// environ.
extern char** environ;

namespace {

// A status of -1 remains when the program could not be started or waited for, or was ended by a
// signal; no real exit status (0 to 255) equals it.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments, its output and errors into files of the private home.
ProgramRun RunProgram(const qntest::PrivateHome& home, const std::vector<std::string>& args) {
    const std::string outPath = home.root().file("stdout.txt"), errPath = home.root().file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The array holds pointers into args, not copies, so args must stay alive and unchanged until
    // the spawn returns.
    std::vector<char*> argv{const_cast<char*>(QN_PROGRAM_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProgramRun r;
    pid_t pid = 0;
    // posix_spawn returns an error number rather than -1, so only 0 means that pid is valid.
    if (posix_spawn(&pid, QN_PROGRAM_PATH, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read only after waitpid, when the child has finished writing.
    r.out = qntest::ReadFileBytes(outPath);
    r.err = qntest::ReadFileBytes(errPath);
    return r;
}

std::vector<std::string> ReportArguments() {
    // No shell is involved, so a setting whose name has spaces stays one argument.
    std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("qnl/Mon")};
    for (const char* s : {"CreateReport=1", "Report=2", "PColOutPut=1", "Actions=1", "StatControlOutPut=1",
                          "Activity by IP Address=1", "IPActivityOutPut=1", "Users Daily Activity=1",
                          "UserActivityOutPut=1", "Login Details=1", "HourlyActivityOutPut=1", "CliVer=1"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    return args;
}

// An empty file fails here too, so a report that was created but never filled is noticed.
bool AllLinesEndCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    return !bytes.empty() && textreporttest::SplitCrLf(bytes, &lines);
}

TEST(TextReportProgram, MondayFolderFillsTheDefaultReportFolder) {
    qntest::PrivateHome home;
    const ProgramRun r = RunProgram(home, ReportArguments());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string folder = home.documentsDir() + "/Quillane/ZuzIdavuzor/Report";
    // Every protocol switch but CIFS's starts on: each of those protocols has its report.
    const std::set<std::string> expected{"Summary.txt", "Quillane.txt", "Voice.txt", "Web.txt", "Pop3.txt",
                                         "Imap4.txt", "Smtp.txt", "Nntp.txt", "Ftp.txt", "Finger.txt", "Ldap.txt",
                                         "Gateway.txt", "Control.txt", "Ipactivity.txt", "UserActivity.txt",
                                         "Hourlylogins.txt", "Weeklylogins.txt", "Monthlylogins.txt"};
    // Comparing whole sets catches an unexpected extra file as well as a missing one.
    EXPECT_EQ(textreporttest::FilesIn(folder), expected);
    for (const std::string& name : expected) {
        EXPECT_TRUE(AllLinesEndCrLf(qntest::ReadFileBytes(folder + "/" + name))) << name;
    }
    EXPECT_NE(r.out.find("report=" + folder + "/Summary.txt\n"), std::string::npos) << r.out;
    const std::string summary = qntest::ReadFileBytes(folder + "/Summary.txt");
    // The shares are of 5 in total: 3 of 5 gives 60.00 and 1 of 5 gives 20.00. The leading line
    // break ties the first row to a line start.
    EXPECT_NE(summary.find("\r\nQuillane\t3\t60.00\r\nHTTP\t1\t20.00\r\nVoice\t0\t0.00\r\nPOP3\t1\t20.00\r\n"),
              std::string::npos);
}

TEST(TextReportProgram, DocumentsAsARegularFileEndsWithStatusFour) {
    qntest::PrivateHome home;
    const std::string documents = home.documentsDir();
    // The directory must go first, since a regular file cannot be written at its path; creating
    // folders beneath that file then fails.
    rmdir(documents.c_str());
    qntest::WriteFileBytes(documents, "x");
    const ProgramRun r = RunProgram(home, ReportArguments());
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("The report folder " + documents + "/Quillane/ZuzIdavuzor/Report could not be made."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("report=none\n"), std::string::npos);
    // An empty folder name joined with the file name would put the summary in the filesystem root.
    EXPECT_FALSE(qntest::FileExists("/Summary.txt"));
}

}  // namespace
