// The debug log file: placement, byte-order mark, line ends, rotation, modes; the log hook.
#include "runtime/debuglog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "log_capture.h"
#include "runtime/resource_hooks.h"
#include "diagnostics/base/tasks.h"
#include "runtime/startup.h"
#include "support/test_support.h"

namespace {

// Checks the debug log by writing through its print calls and comparing the exact bytes on disk.
// The fixture gives each test a private home directory and resets the log state before and after,
// so the path and the once-per-run move of an old log start afresh. DebugLevel is a global: SetUp
// saves and zeroes it, and TearDown puts it back. Tests close the log, or finish a line, before
// reading text back, because unfinished lines stay in the stream's buffer.
class DebugLog : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDebugLogForTest();
        savedLevel_ = DebugLevel;
        DebugLevel = 0;
    }
    void TearDown() override {
        ResetDebugLogForTest();
        DebugLevel = savedLevel_;
    }
    std::string LogPath() const { return home_.stateDir() + "/QN LOG VOZEVEVA.LOG"; }
    // Built before SetUp and destroyed after TearDown, so both resets run while the private home
    // still exists.
    qntest::PrivateHome home_;
    int32_t savedLevel_ = 0;
};

TEST_F(DebugLog, FileStartsWithAByteOrderMarkAndUsesCrLf) {
    OpenDebugLog();
    ASSERT_EQ(IsDebugLogOpen(), 1);
    EXPECT_EQ(GetDebugLogPath(), LogPath());
    EXPECT_GT(DebugPrint("first %d\n", 1), 0);
    LogPrintf("second\n");
    EXPECT_EQ(CloseDebugLog(), 0);
    // The literal is split after the mark because a hex escape swallows every hex digit that
    // follows, and the "f" of "first" is one.
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBF" "first 1\r\nsecond\r\n");
    struct stat st {};
    ASSERT_EQ(stat(LogPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(home_.stateDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DebugLog, PreviousLogIsMovedAsideOncePerRun) {
    qntest::WriteFileBytes(home_.stateDir() + "/QN LOG VOZEVEVA.OLD", "older");
    OpenDebugLog();
    LogPrintf("run one\n");
    CloseDebugLog();
    // Reopening in the same run appends, with another mark.
    OpenDebugLog();
    LogPrintf("again\n");
    CloseDebugLog();
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBFrun one\r\n\xEF\xBB\xBF" "again\r\n");
    EXPECT_EQ(qntest::ReadFileBytes(home_.stateDir() + "/QN LOG VOZEVEVA.OLD"), "older");

    // The next open now finds a log from an earlier run and moves it over the "older" file, so
    // .OLD ends up with both marks and both lines.
    ResetDebugLogForTest();  // a new run
    OpenDebugLog();
    LogPrintf("run two\n");
    CloseDebugLog();
    EXPECT_EQ(qntest::ReadFileBytes(home_.stateDir() + "/QN LOG VOZEVEVA.OLD"),
              "\xEF\xBB\xBFrun one\r\n\xEF\xBB\xBF" "again\r\n");
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBFrun two\r\n");
}

TEST_F(DebugLog, UnfinishedLinesWaitForTheLineEnd) {
    OpenDebugLog();
    LogPrintf("part");
    // Not flushed yet: the text sits in the stream's buffer.
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBF");
    LogPrintf(" done\n");
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBFpart done\r\n");
}

TEST_F(DebugLog, NothingOpenAndNoDebugWritesNothing) {
    EXPECT_EQ(DebugPrint("quiet %s\n", "text"), 0);
    EXPECT_FALSE(qntest::FileExists(LogPath()));
    EXPECT_EQ(CloseDebugLog(), 0);
    // With a nonzero level the call returns the character count, 3 for "abc", even though no log
    // file is open.
    DebugLevel = 1;
    EXPECT_EQ(DebugPrint("abc"), 3);
}

// Answers for one string only, entry 4 of list 161, which is where the log takes its file name
// from.
bool NamedLog(int16_t list, int index, std::string* out) {
    if (list == 161 && index == 4) {
        *out = "OTHER NAME";
        return true;
    }
    return false;
}

TEST_F(DebugLog, NameComesFromTheProgramStrings) {
    ResourceHooks hooks;
    hooks.getListString = &NamedLog;
    ResourceHooks previous = SetResourceHooks(hooks);
    qntest::WriteFileBytes(home_.stateDir() + "/OTHER NAME", "x");
    OpenDebugLog();
    SetResourceHooks(previous);
    EXPECT_EQ(GetDebugLogPath(), home_.stateDir() + "/OTHER NAME");
    // A name without an extension gets ".OLD" appended.
    EXPECT_TRUE(qntest::FileExists(home_.stateDir() + "/OTHER NAME.OLD"));
}

TEST_F(DebugLog, LevelMessagesGoToTheHook) {
    LogCapture capture;
    OpenDebugLog();
    EXPECT_EQ(DebugPrintLine("Error: thing %d", 5), 0);
    EXPECT_EQ(DebugPrintLevel(3, 1, "level %s", "x"), 0);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], "Error: thing 5");
    CloseDebugLog();
    // Only the mark is in the file: with a hook set, neither the message text nor a line end
    // reaches the log.
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBF");
}

TEST_F(DebugLog, LevelMessagesWithoutAHookEndTheLine) {
    OpenDebugLog();
    DebugPrintLine("Error: thing %d", 6);
    CloseDebugLog();
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBF" "Error: thing 6\r\n");
}

TEST_F(DebugLog, OtherThreadsSendTheMessageAwayAndOnlyTheLineEndToTheLog) {
    RecordMainThread();
    OpenDebugLog();
    std::thread worker([] { DebugPrintLine("from a worker"); });
    // The join must come before the close, so that the worker's line end is in the file when it is
    // read.
    worker.join();
    CloseDebugLog();
    EXPECT_EQ(qntest::ReadFileBytes(LogPath()), "\xEF\xBB\xBF\r\n");
}

}  // namespace
