// The built program's start-up and shutdown, run as a separate process with private folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/test_support.h"

namespace {

// Runs the program with the current environment (headless: no display to open windows on); true
// when it ran its start-up and shut-down and ended with status 1, the desktop's answer without a
// display.
bool RunProgram() {
    pid_t pid = fork();
    if (pid == 0) {
        execl(QN_PROGRAM_PATH, QN_PROGRAM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

class ProgramStartup : public ::testing::Test {
protected:
    std::string Settings() const { return home_.configDir() + "/QN LOG VOZEVEVA.INI"; }
    std::string Log() const { return home_.stateDir() + "/QN LOG VOZEVEVA.LOG"; }
    std::string OldLog() const { return home_.stateDir() + "/QN LOG VOZEVEVA.OLD"; }
    qntest::PrivateHome home_;
};

TEST_F(ProgramStartup, NoSettingsFileMeansNoLog) {
    ASSERT_TRUE(RunProgram());
    ASSERT_TRUE(RunProgram());
    EXPECT_FALSE(qntest::FileExists(Log()));
    EXPECT_FALSE(qntest::FileExists(OldLog()));
}

TEST_F(ProgramStartup, DebugZeroMeansNoLog) {
    qntest::WriteFileBytes(Settings(), "[QNSetup]\r\nDEBUG=0\r\n");
    ASSERT_TRUE(RunProgram());
    EXPECT_FALSE(qntest::FileExists(Log()));
}

TEST_F(ProgramStartup, DebugRunsWriteTheLogAndKeepThePreviousOne) {
    qntest::WriteFileBytes(Settings(), "[QNSetup]\r\nDEBUG=1\r\n");
    ASSERT_TRUE(RunProgram());
    std::string first = qntest::ReadFileBytes(Log());
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(first.find("DebugLevel 1"), std::string::npos);
    EXPECT_FALSE(qntest::FileExists(OldLog()));

    ASSERT_TRUE(RunProgram());
    EXPECT_EQ(qntest::ReadFileBytes(OldLog()), first);
    EXPECT_EQ(qntest::ReadFileBytes(Log()).substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(ProgramStartup, NegativeDebugGivesLevelOne) {
    qntest::WriteFileBytes(Settings(), "[QNSetup]\r\nDEBUG=-5\r\n");
    ASSERT_TRUE(RunProgram());
    std::string log = qntest::ReadFileBytes(Log());
    EXPECT_NE(log.find("(DebugLevel 1)"), std::string::npos) << log;
}

}  // namespace
