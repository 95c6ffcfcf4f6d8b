// The start-up sequence in this process: previous instance, debug level, order of the steps.
#include "runtime/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "support/test_support.h"

namespace {

// Records the order of the start-up steps. The fixture replaces the start-up hooks and the
// application main with functions that append a word to gSteps, so a test can run FrameworkWinMain
// or FrameworkMain in this process and compare the whole sequence. The private home keeps the
// settings file and the log apart from the user's own. SetUp clears the list and TearDown restores
// the earlier hooks and debug level.
std::vector<std::string> gSteps;

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        gSteps.clear();
        savedLevel_ = DebugLevel;
        DebugLevel = 0;
        ResetSettingsFileForTest();
        ResetDebugLogForTest();
        StartupHooks hooks;
        hooks.startResources = [](void*) { gSteps.push_back("resources"); };
        hooks.freeCodePageList = [] { gSteps.push_back("code pages"); };
        hooks.postQuitMessage = [](int) { gSteps.push_back("quit"); };
        hooks.focusPreviousInstance = [] { gSteps.push_back("focus"); };
        previous_ = SetStartupHooks(hooks);
        SetApplicationMain([] {
            // Notes whether the log is open while the application runs, which could not be told
            // once start-up has returned.
            gSteps.push_back(IsDebugLogOpen() ? "app with log" : "app");
            return 0;
        });
    }
    void TearDown() override {
        SetStartupHooks(previous_);
        SetApplicationMain(nullptr);
        ResetDebugLogForTest();
        ResetSettingsFileForTest();
        DebugLevel = savedLevel_;
    }
    void WriteSettings(const std::string& text) {
        // Settings already held are dropped before the file is written, so that the next look-up
        // sees the new text.
        ResetSettingsFileForTest();
        qntest::WriteFileBytes(GetSettingsFilePath(), text);
    }
    qntest::PrivateHome home_;
    StartupHooks previous_;
    int32_t savedLevel_ = 0;
};

TEST_F(Startup, PreviousInstanceStandsDownBeforeReadingSettings) {
    WriteSettings("[QNSetup]\nDEBUG=1\n");
    int marker = 0;
    // A non-null second argument stands for a running previous instance. Although the file says
    // DEBUG=1, the level stays 0 and no log appears.
    EXPECT_EQ(FrameworkWinMain(nullptr, &marker, "", 1), 0);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"focus"}));
    EXPECT_EQ(DebugLevel, 0);
    EXPECT_FALSE(qntest::FileExists(home_.stateDir() + "/QN LOG VOZEVEVA.LOG"));
}

TEST_F(Startup, NormalRunWithoutSettings) {
    EXPECT_EQ(FrameworkWinMain(nullptr, nullptr, "a b", 1), 1);
    // FrameworkWinMain ends by posting the quit message; the FrameworkMain run in the next test
    // has no such step.
    EXPECT_EQ(gSteps, (std::vector<std::string>{"resources", "app", "code pages", "quit"}));
    EXPECT_EQ(DebugLevel, 0);
    EXPECT_EQ(FrameworkStarted, 1);
    EXPECT_STREQ(GetStartupRecord().commandLine, "a b");
    char line[8];
    GetStartupCommandLine(line);
    EXPECT_STREQ(line, "a b");
    EXPECT_FALSE(qntest::FileExists(home_.stateDir() + "/QN LOG VOZEVEVA.LOG"));
}

TEST_F(Startup, DebugSettingOpensTheLogAroundTheApplication) {
    WriteSettings("[QNSetup]\nDEBUG=-5\n");
    EXPECT_EQ(FrameworkMain(nullptr, nullptr, "", 1), 1);
    // A negative setting is brought to 1: the file holds -5.
    EXPECT_EQ(DebugLevel, 1);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"resources", "app with log", "code pages"}));
    EXPECT_EQ(IsDebugLogOpen(), 0);
    EXPECT_TRUE(qntest::FileExists(home_.stateDir() + "/QN LOG VOZEVEVA.LOG"));
}

TEST(StartupArguments, CommandLineQuotesWhereNeeded) {
    const char* argv[] = {"prog", "--scheduled", "my file.qnl", "say \"hi\""};
    // The program name is left out here, whereas SetStartupArguments keeps all four entries.
    // Blanks bring quotes around an argument, and inner quotes get a backslash.
    EXPECT_EQ(BuildCommandLine(4, argv), "--scheduled \"my file.qnl\" \"say \\\"hi\\\"\"");
    SetStartupArguments(4, argv);
    ASSERT_EQ(GetStartupArguments().size(), 4u);
    EXPECT_EQ(GetStartupArguments()[2], "my file.qnl");
}

}  // namespace
