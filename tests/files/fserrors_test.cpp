// Mapping of system errors to file-system codes, and what is logged at which FSERR level.
#include <gtest/gtest.h>

#include <cerrno>

#include "file_test_helpers.h"
#include "files/fserrors.h"
#include "runtime/services/settings.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// Runs with a private settings file holding the given [Debug] lines.
class FsErrorTest : public ::testing::Test {
protected:
    // The file must be written before the two resets: the first drops the settings already read,
    // the second the error levels taken from them. In the other order a test could run with the
    // levels of the one before.
    void UseSettings(const std::string& debugLines) {
        qntest::WriteFileBytes(home.configDir() + "/QN LOG VOZEVEVA.INI", "[Debug]\n" + debugLines);
        ResetSettingsFileForTest();
        ResetFileSystemErrorSettings();
    }
    // Starts each test with an empty [Debug] section, so levels are at their defaults until a test
    // calls UseSettings again.
    void SetUp() override { UseSettings(""); }
    void TearDown() override {
        ResetSettingsFileForTest();
        ResetFileSystemErrorSettings();
    }
    qntest::PrivateHome home;
};

TEST_F(FsErrorTest, TableOfCodes) {
    // Several system errors share one code: 2 and 3 both give 4105. Numbers that already are
    // file-system codes, such as 4107 and 4128, pass unchanged. 0x80070005 is a system error
    // wrapped in an HRESULT; its low 16 bits are 5, so it maps to 4117 as plain 5 does.
    struct Case {
        uint32_t error;
        StatusCode code;
    } cases[] = {
        {0, 0},       {2, 4105},    {3, 4105},    {5, 4117},    {8, 4108},   {17, 4116},  {18, 4107},
        {19, 4123},   {25, 4128},   {28, 4102},   {32, 4117},   {50, 4110},  {53, 4126},  {80, 4106},
        {82, 4112},   {87, 4125},   {110, 4111},  {112, 4102},  {122, 4103}, {145, 4117}, {183, 4106},
        {206, 4103},  {1455, 4108}, {1816, 4121}, {15, 4119},   {11, 4127},  {4107, 4107}, {4128, 4128},
        {0x80070005u, 4117},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, MapFileSystemError(c.error)) << c.error;
    }
}

TEST_F(FsErrorTest, MissingFileIsNotLoggedAtLevelZero) {
    LogCapture log;
    EXPECT_EQ(kFsNotFound, MapFileSystemError(2));
    EXPECT_EQ(kFsNotFound, MapErrno(ENOENT));
    EXPECT_EQ(kFsAccessDenied, MapErrno(EACCES));
    EXPECT_EQ(kFsExists, MapErrno(EEXIST));
    // Known errors stay silent at the default level, whether they arrive as system codes or as
    // errno values.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FsErrorTest, UnexpectedCodesAreAlwaysLogged) {
    LogCapture log;
    EXPECT_EQ(kFsUnexpected, MapFileSystemError(999));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ("Unexpected file system error code: 999 (000003E7h)", log.lines()[0]);
    log.Clear();
    // 4100 and 4129 are near the file-system codes but are not among them. 0x10000 + 4107 is
    // 69643: its low 16 bits look like a valid code, but without the HRESULT prefix they must not
    // be cut out.
    EXPECT_EQ(kFsUnexpected, MapFileSystemError(4100));
    EXPECT_EQ(kFsUnexpected, MapFileSystemError(4129));
    EXPECT_EQ(kFsUnexpected, MapFileSystemError(0x10000u + 4107));
    // One line for each of the three codes, counted from the Clear above.
    EXPECT_EQ(3u, log.lines().size());
}

TEST_F(FsErrorTest, UnknownErrnoIsUnexpectedWithItsText) {
    LogCapture log;
    EXPECT_EQ(kFsUnexpected, MapErrno(EOVERFLOW));
    // An errno without a mapping logs two lines, first the usual message and then one that quotes
    // the system's text for it.
    ASSERT_EQ(2u, log.lines().size());
    EXPECT_NE(std::string::npos, log.lines()[0].find("Unexpected file system error code: "));
    EXPECT_NE(std::string::npos, log.lines()[1].find(" is \""));
}

TEST_F(FsErrorTest, DamageBanner) {
    LogCapture log;
    EXPECT_EQ(kFsUnexpected, MapFileSystemError(1392));
    ASSERT_GE(log.lines().size(), 2u);
    // The banner comes before the ordinary message, so the order of the lines is checked as well
    // as their text.
    EXPECT_EQ("*** File system damage discovered - run CHKDSK ***", log.lines()[0]);
    EXPECT_EQ("Unexpected file system error code: 1392 (00000570h)", log.lines()[1]);
}

TEST_F(FsErrorTest, LevelsFollowFserr) {
    // FSERR sets how much is logged: an error is written when its level is not above the setting.
    // At 2, access denied (level 2) appears and a missing file (level 3) does not.
    UseSettings("FSERR=2\n");
    LogCapture log;
    EXPECT_EQ(kFsNotFound, MapFileSystemError(2));  // level 3
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(kFsAccessDenied, MapFileSystemError(5));  // level 2
    EXPECT_FALSE(log.lines().empty());
    // Raising the level to 3 makes the missing file appear, while its mapped code stays the same.
    // FSTB=1 adds a traceback to the message.
    UseSettings("FSERR=3\nFSTB=1\n");
    log.Clear();
    EXPECT_EQ(kFsNotFound, MapErrno(ENOENT));
    EXPECT_TRUE(log.Contains("Unexpected file system error code: 2 (00000002h)"));
    EXPECT_TRUE(log.Contains("<traceback>"));
}

}  // namespace
