// Start-up and the settings file: one read of a large file for all of start-up's look-ups, and a
// settings file that cannot be used is named and shown once with status text 6006.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <string>
#include <vector>

#include "platform/os/profile.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "runtime/services/settings_notice.h"
#include "runtime/startup.h"
#include "support/test_support.h"

namespace {

// Runs the framework's start-up against a settings file in a private home, counting the reads of
// the file and collecting the alerts. SetUp installs a read hook that raises gReads and an alert
// hook that fills gAlerts, and registers an application main that looks up settings itself. The
// tests prepare the file, call FrameworkMain or the notice functions, and check the two globals.
// TearDown puts the earlier hooks back, since hooks, debug level and cached settings outlive a
// single test.
int gReads = 0;
std::vector<std::string> gAlerts;

class StartupSettings : public ::testing::Test {
protected:
    void SetUp() override {
        gReads = 0;
        gAlerts.clear();
        savedLevel_ = DebugLevel;
        DebugLevel = 0;
        // The settings, log and notice state is cleared before a test and again after it, so
        // nothing from one private home carries over into the next.
        ResetSettingsFileForTest();
        ResetDebugLogForTest();
        ResetPreferencesNoticeForTest();
        previousHooks_ = SetStartupHooks(StartupHooks{});
        SetApplicationMain([] {
            // The application main reads settings too, as the real one does.
            for (int i = 0; i < 5; ++i) GetSettingInt("QNSetup", "Key17", 0);
            return 0;
        });
        SystemServiceHooks services;
        services.showAlert = [](const char* text, const char*, int) {
            gAlerts.push_back(text);
            return 0;
        };
        previousServices_ = SetSystemServiceHooks(services);
        previousRead_ = SetProfileReadHook([](const char*) { ++gReads; });
    }
    void TearDown() override {
        SetProfileReadHook(previousRead_);
        SetSystemServiceHooks(previousServices_);
        SetStartupHooks(previousHooks_);
        SetApplicationMain(nullptr);
        ResetDebugLogForTest();
        ResetSettingsFileForTest();
        ResetPreferencesNoticeForTest();
        DebugLevel = savedLevel_;
    }
    // As a member it exists before SetUp and is destroyed after TearDown, so both run while the
    // private home is in place.
    qntest::PrivateHome home_;
    StartupHooks previousHooks_;
    SystemServiceHooks previousServices_;
    ProfileReadHook previousRead_ = nullptr;
    int32_t savedLevel_ = 0;
};

TEST_F(StartupSettings, LargeSettingsFileIsReadOncePerStartUp) {
    std::string text = "[QNSetup]\r\nDEBUG=0\r\n";
    // Key99999 stands on the last line, so finding it takes the whole file, not just its
    // beginning.
    for (int i = 0; i < 100000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    qntest::WriteFileBytes(GetSettingsFilePath(), text);
    // Written well before this start-up, as a user's settings file is.
    struct timespec times[2] = {{time(nullptr) - 10, 0}, {time(nullptr) - 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, GetSettingsFilePath().c_str(), times, 0), 0);
    EXPECT_EQ(FrameworkMain(nullptr, nullptr, "", 1), 1);
    EXPECT_EQ(GetSettingInt("QNSetup", "Key99999", 0), 99999);
    // The single read has to cover start-up, the five look-ups of the application main and the
    // look-up after FrameworkMain has returned.
    EXPECT_EQ(gReads, 1);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(StartupSettings, FifoSettingsFileIsShownOnceWithItsName) {
    // A plain open of a FIFO for reading waits for a writer. There is none here, so start-up must
    // recognise the file type or this test would hang.
    ASSERT_EQ(mkfifo(GetSettingsFilePath().c_str(), 0600), 0);
    EXPECT_EQ(FrameworkMain(nullptr, nullptr, "", 1), 1);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find(GetSettingsFilePath()), std::string::npos) << gAlerts[0];
    EXPECT_NE(gAlerts[0].find("[6006]"), std::string::npos) << gAlerts[0];
    EXPECT_TRUE(PreferencesResetNoted());
    struct stat st {};
    ASSERT_EQ(lstat(GetSettingsFilePath().c_str(), &st), 0);
    // The unusable file must be left as it is, not replaced by a fresh settings file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(StartupSettings, NoticeNamesTheFirstFileOnlyOnce) {
    NotePreferencesReset("/first/lang.rez");
    NotePreferencesReset("/second/lang.rez");
    // The first call shows the notice and uses it up; the second adds no alert. The first path
    // noted is the one named.
    ShowPreferencesResetNotice();
    ShowPreferencesResetNotice();
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("/first/lang.rez"), std::string::npos);
    EXPECT_EQ(gAlerts[0].find("/second/"), std::string::npos);
}

TEST_F(StartupSettings, NothingNotedShowsNothing) {
    EXPECT_EQ(FrameworkMain(nullptr, nullptr, "", 1), 1);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_FALSE(PreferencesResetNoted());
}

}  // namespace
