// The settings file, alerts and cursors through the service hooks, waiting in ticks, and the
// date and time texts.
#include "runtime/services/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/diag_hooks.h"
#include "runtime/resource_hooks.h"
#include "support/test_support.h"

namespace {

// Tests settings, alerts, cursors, waiting and date texts without the real system by putting fake
// functions into hook tables. The fakes take their answers from globals in this namespace and
// record there what they were called with, so a test sets the answer, makes the call and then
// reads the record. Hooks and the settings file state outlive a single test. For this reason the
// tests save the old hooks before installing their own and put them back at the end.
std::string gListText;
// Only list 161 exists, and only while gListText has text. Index 3 gives that text and any other
// index a fixed one, so asking for the wrong index shows up as a wrong name.
bool FakeList(int16_t list, int index, std::string* out) {
    if (list != 161 || gListText.empty()) return false;
    *out = index == 3 ? gListText : "Program Name";
    return true;
}

struct AlertCall {
    std::string text, caption;
    int kind;
};
std::vector<AlertCall> gAlerts;
int gAnswer = 0;
// The texts are copied into strings, so they can be checked after the caller's buffers are gone.
int RecordAlert(const char* text, const char* caption, int kind) {
    gAlerts.push_back({text, caption, kind});
    return gAnswer;
}
// -5 occurs in none of the cursor cases. -1 could not serve as the start value because it is an
// expected result.
int gCursorSystem = -5;
int16_t gCursorResource = 0;
uintptr_t RecordCursor(int system, int16_t resource) {
    gCursorSystem = system;
    gCursorResource = resource;
    return 77;
}
int gTimerRemovals = 0;
bool CountTimerRemoval() {
    ++gTimerRemovals;
    return false;
}

// Seconds since 1904 of a local calendar date (days from the civil calendar).
uint32_t Seconds1904(int y, int m, int d, int hh, int mm, int ss) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. This keeps the month formula below free of leap-year cases.
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long days1970 = era * 146097L + doe - 719468L;
    // 24107 is the number of days from 1 January 1904 to 1 January 1970: 66 x 365 plus 17 leap
    // days. 1 January 1904 at midnight therefore gives 0.
    return static_cast<uint32_t>((days1970 + 24107L) * 86400L + hh * 3600L + mm * 60L + ss);
}

// home_ is a member, so the private home is in place before SetUp runs and stays until after
// TearDown. Both reset the settings file state, so nothing read in one test reaches the next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsFileForTest();
        // Empty hooks mean that no string list is available and the built-in file name is used,
        // unless a test installs its own.
        saved_ = SetResourceHooks(ResourceHooks{});
    }
    void TearDown() override {
        SetResourceHooks(saved_);
        ResetSettingsFileForTest();
    }
    qntest::PrivateHome home_;
    ResourceHooks saved_;
};

}  // namespace

TEST_F(SettingsTest, MissingFileGivesDefaults) {
    EXPECT_EQ(GetSettingInt("QNSetup", "DEBUG", 0), 0);
    EXPECT_EQ(GetSettingInt("QNSetup", "DEBUG", 17), 17);
    char buf[16];
    // The return value is the length of the text without its terminator, 0 for the empty default.
    EXPECT_EQ(GetSettingString("QNSetup", "SkipVol", "", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(GetSettingsFileName(), "QN LOG VOZEVEVA.INI");
    EXPECT_EQ(GetSettingsFilePath(), home_.configDir() + "/QN LOG VOZEVEVA.INI");
}

TEST_F(SettingsTest, ReadsAndWritesTheSettingsFile) {
    ASSERT_TRUE(WriteSettingString("QNSetup", "DEBUG", "2"));
    ASSERT_TRUE(WriteSettingString("Console", "Width", "132"));
    // Section and key are found without regard to case, although the file keeps them as they were
    // written.
    EXPECT_EQ(GetSettingInt("qnsetup", "debug", 0), 2);
    EXPECT_EQ(GetSettingInt("Console", "Width", 0), 132);
    // The whole file is compared, which fixes its layout: sections in the order of writing, with
    // one empty line between them.
    EXPECT_EQ(qntest::ReadFileBytes(home_.configDir() + "/QN LOG VOZEVEVA.INI"),
              "[QNSetup]\nDEBUG=2\n\n[Console]\nWidth=132\n");
    char buf[4];
    EXPECT_EQ(GetSettingString("Console", "Width", "", buf, sizeof buf), 3);
    // With room for 2 bytes the text is cut to one character and its terminator, and the length
    // returned is that of the cut text.
    EXPECT_EQ(GetSettingString("Console", "Width", "", buf, 2), 1);
    EXPECT_STREQ(buf, "1");
}

TEST_F(SettingsTest, NameComesFromTheStringListButStaysInTheSettingsFolder) {
    ResourceHooks hooks;
    hooks.getListString = FakeList;
    SetResourceHooks(hooks);
    gListText = "OTHER.INI";
    EXPECT_STREQ(GetSettingsFileName(), "OTHER.INI");
    // Makes the next call ask the string list again; the name found before would otherwise hide
    // the new text.
    ResetSettingsFileForTest();
    gListText = "../../etc/evil.ini";  // a resource text cannot lead out of the folder
    EXPECT_STREQ(GetSettingsFileName(), "QN LOG VOZEVEVA.INI");
    gListText.clear();
}

TEST(Alerts, KindsAnswersAndBoundedCaption) {
    SystemServiceHooks hooks;
    hooks.showAlert = RecordAlert;
    SystemServiceHooks saved = SetSystemServiceHooks(hooks);
    gAlerts.clear();
    EXPECT_EQ(ShowAlert("text", "caption", 4), 0);  // outside 0-3: nothing shown
    EXPECT_TRUE(gAlerts.empty());
    // ShowAlert does not pass the hook's answer on unchanged: Yes becomes 2 and No becomes 3.
    gAnswer = kAlertResultYes;
    EXPECT_EQ(ShowAlert("Go on?", "Q", kAlertYesNo), 2);
    gAnswer = kAlertResultNo;
    EXPECT_EQ(ShowAlert("Go on?", "Q", kAlertYesNo), 3);
    gAnswer = 42;
    EXPECT_EQ(ShowAlert(nullptr, nullptr, kAlertOk), 0);  // unexpected answers count as OK
    // Three calls reached the hook; the one with kind 4 was turned away before it.
    ASSERT_EQ(gAlerts.size(), 3u);
    EXPECT_EQ(gAlerts[2].text, "");
    EXPECT_EQ(gAlerts[2].caption, "");
    std::string longCaption(300, 'c');
    longCaption[253] = '\xC3';  // a two-byte character across the limit is not split
    longCaption[254] = '\xA9';
    ShowAlert("t", longCaption.c_str(), kAlertOk);
    // 253 single-byte characters come before the two-byte one. Leaving that out whole gives 253
    // bytes, while keeping its first byte would give 254.
    EXPECT_EQ(gAlerts.back().caption.size(), 253u);
    const unsigned char text[] = {2, 'h', 'i'};
    ShowAlertP(text, nullptr, kAlertOkCancel);
    EXPECT_EQ(gAlerts.back().text, "hi");
    // ShowAlertP replaces a null caption with the program's title, whereas ShowAlert passes an
    // empty one.
    EXPECT_EQ(gAlerts.back().caption, "Quillane Log Vazozaza");
    EXPECT_EQ(gAlerts.back().kind, kAlertOkCancel);
    SetSystemServiceHooks(saved);
}

TEST(Alerts, DefaultAnswersTheDefaultButton) {
    // With no alert function installed the call must return at once with an answer: OK where there
    // is an OK button, otherwise Yes.
    SystemServiceHooks saved = SetSystemServiceHooks(SystemServiceHooks{});
    EXPECT_EQ(ShowAlert("t", "c", kAlertOkCancel), kAlertResultOk);
    EXPECT_EQ(ShowAlert("t", "c", kAlertYesNoCancel), kAlertResultYes);
    EXPECT_FALSE(IsKeyDown(1));
    EXPECT_FALSE(RemoveTimerMessage());
    SetSystemServiceHooks(saved);
}

TEST(Cursors, IdTableUsesTheLowSixteenBits) {
    SystemServiceHooks hooks;
    hooks.setCursor = RecordCursor;
    SystemServiceHooks saved = SetSystemServiceHooks(hooks);
    // 0x10001 has the low half 1 and acts like id 1. The value -1 for system means that no system
    // cursor stands for the id, and 0xFFFF becomes -1 as a signed 16-bit resource number.
    struct Case {
        int32_t id;
        int system;
        int16_t resource;
    } cases[] = {{1, kSysCursorIBeam, 1},  {0x10001, kSysCursorIBeam, 1}, {2, kSysCursorCross, 2},
                 {3, kSysCursorCross, 3},  {4, kSysCursorWait, 4},        {137, kSysCursorArrow, 137},
                 {201, -1, 201},           {0xFFFF, -1, -1}};
    for (const Case& c : cases) {
        // The hook's return value is handed back to the caller, so 77 shows that the hook was
        // really used.
        EXPECT_EQ(SetCursorById(c.id), 77u);
        EXPECT_EQ(gCursorSystem, c.system) << c.id;
        EXPECT_EQ(gCursorResource, c.resource) << c.id;
    }
    SetSystemServiceHooks(saved);
}

TEST(WaitTicks, AdvancesTheFakeClockInsteadOfSleeping) {
    SystemServiceHooks hooks;
    hooks.removeTimerMessage = CountTimerRemoval;
    SystemServiceHooks saved = SetSystemServiceHooks(hooks);
    // One second is 60 ticks, so waiting 30 ticks must end at 90. The wait moves the fake clock
    // itself; otherwise it would not end.
    SetFakeMicroseconds(1000000);
    gTimerRemovals = 0;
    EXPECT_EQ(WaitTicks(30), 90u);
    EXPECT_GE(gTimerRemovals, 1);
    // A wait of 0 returns the present tick count and does not move the clock.
    EXPECT_EQ(WaitTicks(0), 90u);
    // The last check needs the real clock, so the fake one has to be switched off first.
    ClearFakeMicroseconds();
    uint32_t before = TickCount();
    EXPECT_GE(WaitTicks(2) - before, 2u);  // the real clock: sleeps about 33 ms
    SetSystemServiceHooks(saved);
}

TEST(MulDivInt, RoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDivInt(10, 3, 4), 8);    // 7.5
    EXPECT_EQ(MulDivInt(-10, 3, 4), -8);
    EXPECT_EQ(MulDivInt(10, 1, 3), 3);
    // -1 reports a zero divisor or a result too large for an int. It is also a possible true
    // result, so the value alone does not prove an error.
    EXPECT_EQ(MulDivInt(1, 1, 0), -1);
    EXPECT_EQ(MulDivInt(0x7FFFFFFF, 2, 1), -1);
    // The product needs more than 32 bits, but the quotient fits again, so this is not an
    // overflow.
    EXPECT_EQ(MulDivInt(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFF);
}

TEST(DateTexts, KindsAndPictures) {
    uint32_t t = Seconds1904(2024, 3, 5, 14, 7, 9);  // a Tuesday
    char buf[64];
    EXPECT_EQ(FormatDateText(t, 0, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "3/5/2024");
    FormatDateText(t, 1, buf, sizeof buf);
    EXPECT_STREQ(buf, "Tuesday, March 5, 2024");
    FormatDateText(t, 2, buf, sizeof buf);
    EXPECT_STREQ(buf, "Tue, Mar 5, 2024");
    // A kind outside 0 to 2 gives the short date, as kind 0 does.
    FormatDateText(t, 9, buf, sizeof buf);
    EXPECT_STREQ(buf, "3/5/2024");
    // Eight bytes hold seven characters and the terminator, which cuts the long date right after
    // "Tuesday".
    EXPECT_EQ(FormatDateText(t, 1, buf, 8), 7);  // cut to the room
    EXPECT_STREQ(buf, "Tuesday");
    FormatTimeText(t, 1, buf, sizeof buf);
    EXPECT_STREQ(buf, "2:07:09 PM");
    FormatTimeText(t, 0, buf, sizeof buf);
    EXPECT_STREQ(buf, "2:07 PM");
    unsigned char p[256];
    DateToPStr(t, 0, p);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "3/5/2024");
    // The time value is 0 here. Midnight must be written as 12 AM, not as 0.
    TimeToPStr(Seconds1904(1904, 1, 1, 0, 0, 0), 1, p);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "12:00:00 AM");
    char abbreviated[32];
    // Runs of more than three picture letters are cut to three, the year's included, while text in
    // quotes is left alone.
    AbbreviateDatePicture("dddd, MMMM d, yyyy 'dddd'", abbreviated, sizeof abbreviated);
    EXPECT_STREQ(abbreviated, "ddd, MMM d, yyy 'dddd'");
    DateTimePictures pictures;
    pictures.shortDate = "dd.MM.yyyy";
    pictures.time = "HH:mm:ss";
    SetDateTimePictures(pictures);
    FormatDateText(t, 0, buf, sizeof buf);
    EXPECT_STREQ(buf, "05.03.2024");
    // Time kind 0 leaves out the seconds even when the picture has them, together with the colon
    // before them.
    FormatTimeText(t, 0, buf, sizeof buf);
    EXPECT_STREQ(buf, "14:07");
    // The pictures are shared by all later calls, so the defaults are put back before other tests
    // format dates.
    SetDateTimePictures(DateTimePictures{});
    struct tm tmv;
    SecondsToTm(t, &tmv);
    // The fields follow the C library: years since 1900, months from 0, so 2 is March, and
    // weekdays from Sunday as 0, so 2 is Tuesday.
    EXPECT_EQ(tmv.tm_year, 124);
    EXPECT_EQ(tmv.tm_mon, 2);
    EXPECT_EQ(tmv.tm_mday, 5);
    EXPECT_EQ(tmv.tm_wday, 2);
    EXPECT_EQ(tmv.tm_yday, 0);
}

TEST(DateTexts, NowAndOffset) {
    uint32_t out = 0;
    uint32_t now = GetNowSeconds(&out);
    EXPECT_EQ(now, out);
    EXPECT_GT(now, Seconds1904(2020, 1, 1, 0, 0, 0));
    int offset = GetUtcOffsetSeconds();
    // Local time zones run from 12 hours behind UTC to 14 hours ahead, so the test holds on a
    // machine in any of them.
    EXPECT_LE(offset, 14 * 3600);
    EXPECT_GE(offset, -12 * 3600);
    EXPECT_GT(GetAvailableMemory(), 0u);
}

TEST(RuntimeDiagHooks, SettingsReachTheBaseLayer) {
    qntest::PrivateHome home;
    ResetSettingsFileForTest();
    DiagHooks saved = GetDiagHooks();
    ASSERT_TRUE(WriteSettingString("QNSetup", "LimitIO", "9"));
    InstallRuntimeDiagHooks();
    // 128 is only the default. Getting 9 proves that the base layer reads the settings file
    // through the installed hooks.
    EXPECT_EQ(DiagSettingInt("QNSetup", "LimitIO", 128), 9);
    char buf[32];
    DiagFormat(buf, sizeof buf, "%d-%s", 5, "x");
    EXPECT_STREQ(buf, "5-x");
    // The hooks are shared by the whole process, so the saved ones go back before the private home
    // disappears.
    SetDiagHooks(saved);
    ResetSettingsFileForTest();
}
