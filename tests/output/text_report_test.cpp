// The text report written by a run in-process: the files of each "Report" setting, their lines
// (every one ending CR LF), the sections' counts and the failures that end a run with status 4.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_fixture.h"
#include "data/report_dated_file.h"
#include "output/text_report.h"
#include "output/text_report_test_files.h"
#include "platform/os/folders.h"
#include "runtime/resource_hooks.h"
#include "runtime/time/dates.h"
#include "support/test_support.h"

namespace {

using textreporttest::FilesIn;
using textreporttest::SplitCrLf;

// Serves as the report's clock, so the date line has a known text. The last field is the weekday
// counted from Sunday as 1, which makes Monday 2.
uint32_t FixedNow() {
    // Monday 5 March 2007, 14:03:09 local time.
    DateRecord date{2007, 3, 5, 14, 3, 9, 2};
    uint32_t seconds = 0;
    DateRecordToSeconds(&date, &seconds);
    return seconds;
}

// Compares whole lines, so a missing or extra tab in a report row fails just as a wrong number
// does.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Index of the first line equal to `line` at or after `from`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) return static_cast<int>(i);
    }
    // Callers check the result with ASSERT_GT(..., 0) before they use it as an index. That refuses
    // -1, and also a match on the very first line, where none of the searched headings belongs.
    return -1;
}

// Three logins on Monday 4 March 2024: two by anna with the main client, versions 1100 and 1200,
// and one by bob over POP. The Download and Logout lines must not raise the login counts.
const char* const kALog =
    "Login\tanna\t20240304\t081500\t192.0.2.10\tGUI\tWindows\t\t\t\t1100\r\n"
    "Login\tbob\t20240304\t091000\t198.51.100.7\tInternet\tPOP\r\n"
    "Download\tanna\t20240304\t093000\t192.0.2.10\t\t\r\n"
    "Login\tanna\t20240304\t141500\t192.0.2.10\tGUI\tMac\t\t\t\t1200\r\n"
    "Logout\tanna\t20240304\t150000\t192.0.2.10\t\t\r\n";
// Two logins on Tuesday 5 March 2024: anna over HTTP and carl with the main client. With the first
// log that makes five logins, three by the main client, one by HTTP and one by POP3, which the
// expected percentages rest on.
const char* const kBLog =
    "Login\tanna\t20240305\t101000\t10.0.0.2\tInternet\tHTTP\r\n"
    "Login\tcarl\t20240305\t230500\t10.0.0.10\tGUI\tWindows\t\t\t\t1100\r\n";

// Prepares an engine run that writes text reports into a known folder with a fixed clock. The
// report object, its clock and the switches are shared state outside the fixture, so SetUp puts
// them into a known condition and TearDown detaches what belongs to the test.
class TextReportTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallTextReportHooks();
        SetTextReportClock(&FixedNow);
        // GetTextReport hands out one shared object, so what an earlier run left in it has to go
        // first. Tests that write a second report call Reset again between their runs.
        GetTextReport().Reset();
        SetSwitch(pref::CreateReport);
        // The value 2 gives names ending in ".txt", and 3 gives the same reports ending in ".doc".
        SetSwitch(pref::Report, 2);
        for (size_t s : {pref::PColOutPut, pref::Actions, pref::StatControlOutPut, pref::ActivityByIp,
                         pref::IPActivityOutPut, pref::UsersDailyActivity, pref::UserActivityOutPut,
                         pref::LoginDetails, pref::HourlyActivityOutPut, pref::CliVer}) {
            SetSwitch(s);
        }
        // Here the path is merely put together. The folder itself comes into being when a run
        // writes its report.
        folder_ = home_.documentsDir() + "/Quillane/ZuzIdavuzor/Report";
    }
    // The shared report must not keep the clock or the app of a finished test, so both are taken
    // away before the base class tears down the engine.
    void TearDown() override {
        SetTextReportClock(nullptr);
        GetTextReport().Reset();
        GetTextReport().SetApp(nullptr);
        EngineTest::TearDown();
    }
    // The two files of the Monday folder (addresses on, as the saved-analysis fixture has them).
    void WriteMonday() {
        // The dates in the two headers match the dates of the rows below them, one day per log.
        Write("a.log", enginetest::Header7(true, false, "\t", "9", "20240304") + kALog);
        Write("b.log", enginetest::Header7(true, false, "\t", "9", "20240305") + kBLog);
    }
    // Also serves as a check, and some tests call it for that alone. The check is an EXPECT, so
    // the lines come back even when it fails, and a caller that indexes them should look at their
    // number first.
    std::vector<std::string> Lines(const std::string& name) {
        std::vector<std::string> lines;
        const std::string bytes = qntest::ReadFileBytes(folder_ + "/" + name);
        EXPECT_TRUE(SplitCrLf(bytes, &lines)) << name << " has a line without CR LF";
        return lines;
    }
    // Switches off the five output groups and leaves the switches for collecting the data alone.
    // What remains is the summary, which depends on none of the five.
    void AllOff() {
        for (size_t s : {pref::PColOutPut, pref::StatControlOutPut, pref::IPActivityOutPut, pref::UserActivityOutPut,
                         pref::HourlyActivityOutPut}) {
            SetSwitch(s, 0);
        }
    }

    // Constructed with the fixture, hence ready when SetUp asks it for the documents folder.
    qntest::PrivateHome home_;
    std::string folder_;
};

// Covers the full set of eighteen files: the summary, eleven protocols, the control, address and
// user reports, and the three login tables by hour, week and month.
TEST_F(TextReportTest, MondayFolderWritesTheAskedReportsWithCrLfLines) {
    WriteMonday();
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    // Every protocol switch starts on, so each protocol has its report (the switches off are
    // in EverySwitchOffWritesTheSummaryAloneAndStepsTheProgress).
    const std::set<std::string> expected{"Summary.txt", "Quillane.txt", "Voice.txt", "Web.txt", "Pop3.txt",
                                         "Imap4.txt", "Smtp.txt", "Nntp.txt", "Ftp.txt", "Finger.txt", "Ldap.txt",
                                         "Gateway.txt", "Control.txt", "Ipactivity.txt", "UserActivity.txt",
                                         "Hourlylogins.txt", "Weeklylogins.txt", "Monthlylogins.txt"};
    EXPECT_EQ(FilesIn(folder_), expected);
    // Called for its check that the lines end with CR LF. The returned lines aren't needed.
    for (const std::string& name : expected) Lines(name);
    EXPECT_EQ(Summary("report"), folder_ + "/Summary.txt");
    // The run notes the finished folder twice, in the analysis state and in the preferences.
    // FolderRemovedAfterAReportIsMadeAgain shows how the two differ.
    EXPECT_EQ(GetAnalysisState().ReportFolderMade, 1);
    EXPECT_EQ(GetPreferences().GetByte(pref::ReportFolderReady), 1);
}

TEST_F(TextReportTest, SummaryLines) {
    WriteMonday();
    ASSERT_TRUE(RunFolder());
    const std::vector<std::string> l = Lines("Summary.txt");
    // Stops the test before the fixed indices 0 to 11 below could reach past the end of a short
    // report.
    ASSERT_GE(l.size(), 12u);
    EXPECT_EQ(l[0], "Quillane Statistics Log Report");
    EXPECT_EQ(l[1], std::string(32, '='));
    EXPECT_EQ(l[2], "");
    // Hour, minute and second are written without leading zeros: 14:03:09 appears as "14:3:9".
    EXPECT_EQ(l[3], "Report generated on Monday,March 5, 2007-14:3:9");
    EXPECT_EQ(l[4], "");
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[6], "File Names");
    EXPECT_EQ(l[7], std::string(32, '-'));
    EXPECT_EQ(l[8], "a.log");
    EXPECT_EQ(l[9], "b.log");
    EXPECT_EQ(l[10], "");
    EXPECT_EQ(l[11], "Access Method\tNumber of Logins\tPercentage of all Logins");
    // Three of the five logins used the main client: 3 * 100 / 5 gives 60.00. The single HTTP and
    // POP3 logins give 20.00 each.
    const int first = Find(l, "Quillane\t3\t60.00");
    ASSERT_GT(first, 0);
    const std::vector<std::string> rows{"Quillane\t3\t60.00", "HTTP\t1\t20.00", "Voice\t0\t0.00",
                                        "POP3\t1\t20.00",     "IMAP4\t0\t0.00", "SMTP\t0\t0.00",
                                        "NNTP\t0\t0.00",      "FTP\t0\t0.00",   "CIFS\t0\t0.00"};
    // The rows must follow each other without a gap, and protocols without logins keep their row
    // with zeros.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(l[static_cast<size_t>(first) + i], rows[i]);
    EXPECT_TRUE(Contains(l, "08:00 - 08:59\t\t\t1"));
    // Anna's two logins and bob's one. Counting all five lines of the Monday log would give 5
    // here.
    EXPECT_TRUE(Contains(l, "Monday\t\t\t\t\t3"));
    EXPECT_TRUE(Contains(l, "Tuesday\t\t\t\t\t2"));
    EXPECT_TRUE(Contains(l, "Wednesday\t\t\t\t0"));
    EXPECT_TRUE(Contains(l, "March\t\t\t\t\t5"));
    // The months are the last section, and no blank line follows December.
    EXPECT_EQ(l.back(), "December\t\t\t\t0");
}

TEST_F(TextReportTest, MainProtocolAndHourlyReports) {
    WriteMonday();
    ASSERT_TRUE(RunFolder());
    const std::vector<std::string> q = Lines("Quillane.txt");
    // The shares refer to the logins of the main client alone. Windows has anna's first login and
    // carl's, so 2 of 3 gives 66.67, and the one Mac login gives 33.33.
    EXPECT_TRUE(Contains(q, "windows\t\t\t2\t\t\t66.67 %"));
    EXPECT_TRUE(Contains(q, "mac\t\t\t1\t\t\t33.33 %"));
    EXPECT_TRUE(Contains(q, "unix\t\t\t0\t\t\t0.00 %"));
    // The version rows follow the logs and the logins within them. Anna appears twice because her
    // two logins came with different versions.
    const int versions = Find(q, "FileName\t\t\tUserID\t\t\tQNClient Version");
    ASSERT_GT(versions, 0);
    EXPECT_EQ(q[static_cast<size_t>(versions) + 1], std::string(72, '-'));
    EXPECT_EQ(q[static_cast<size_t>(versions) + 2], "a.log\t\t\tanna\t\t\t\t1100");
    EXPECT_EQ(q[static_cast<size_t>(versions) + 3], "a.log\t\t\tanna\t\t\t\t1200");
    EXPECT_EQ(q[static_cast<size_t>(versions) + 4], "b.log\t\t\tcarl\t\t\t\t1100");
    // The user section closes the report: anna and carl logged in with the main client.
    const int users = Find(q, "UserID");
    ASSERT_GT(users, 0);
    // Comparing up to the end proves that nothing follows. Anna stands there once despite her two
    // logins, and bob is missing because he came over POP.
    EXPECT_EQ(std::vector<std::string>(q.begin() + users, q.end()),
              (std::vector<std::string>{"UserID", std::string(32, '-'), "", "anna", "carl"}));

    const std::vector<std::string> h = Lines("Hourlylogins.txt");
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 3),
              (std::vector<std::string>{"", "Hourly Report", std::string(32, '-')}));
    EXPECT_EQ(h[3], "Hour of day\t\tQuillane\tVoice\tHTTP\tPOP3\tIMAP4\tSMTP\tNNTP\tFTP\tFinger\tLDAP\tGateway\t");
    // Four head lines come first, so hour h stands at index 4 + h. The single 1 is bob's POP3
    // login at 09:10, in the fourth column. Anna's download at 09:30 isn't counted.
    EXPECT_EQ(h[4 + 9], "09:00 - 09:59\t\t\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t0\t");
    // Four head lines plus 24 hours make 28, so hours without logins have rows too and nothing
    // comes after the last.
    EXPECT_EQ(h.size(), 28u);

    const std::vector<std::string> w = Lines("Weeklylogins.txt");
    EXPECT_TRUE(Contains(w, "Monday\t\t\t2\t0\t0\t1\t0\t0\t0\t0\t0\t0\t0\t"));
    EXPECT_TRUE(Contains(w, "Wednesday\t\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t"));
    const std::vector<std::string> m = Lines("Monthlylogins.txt");
    // Both days fall in March, so its row holds the totals of the run: 3 for the main client, 1
    // for HTTP and 1 for POP3.
    EXPECT_TRUE(Contains(m, "March\t3\t0\t1\t1\t0\t0\t0\t0\t0\t0\t0\t"));
    EXPECT_EQ(m[1], "Monthly   Report");

    // A protocol without logins: the user section's head alone.
    const std::vector<std::string> v = Lines("Voice.txt");
    // Without users, two blank lines separate the head from the hourly statistics. In this report
    // a section follows the users, whereas in Quillane.txt they come last.
    const int voiceUsers = Find(v, "UserID");
    ASSERT_GT(voiceUsers, 0);
    EXPECT_EQ(v[static_cast<size_t>(voiceUsers) + 1], std::string(32, '-'));
    EXPECT_EQ(v[static_cast<size_t>(voiceUsers) + 2], "");
    EXPECT_EQ(v[static_cast<size_t>(voiceUsers) + 3], "");
    EXPECT_EQ(v[static_cast<size_t>(voiceUsers) + 4], "Hourly Statistics");

    const std::vector<std::string> ip = Lines("Ipactivity.txt");
    EXPECT_EQ(ip, (std::vector<std::string>{"", "IP Statistics Report", std::string(21, '='), "", "", "IP Address",
                                            std::string(32, '-'), "", "192.0.2.10", "198.51.100.7", "10.0.0.2",
                                            "10.0.0.10"}));
}

bool CountriesLoaded() { return true; }
const char* FakeCountryOf(std::string_view address) { return address.rfind("192.", 0) == 0 ? "US" : "Unknown"; }

// With the lookup installed and reporting its data as loaded, the address report gains a second
// column. The other tests run without it and see the plain list.
TEST_F(TextReportTest, LoadedCountryDataAddsTheCountryColumn) {
    WriteMonday();
    SetTextReportCountryLookup(&CountriesLoaded, &FakeCountryOf);
    const bool ran = RunFolder();
    // Taken out before the ASSERT below, because a failing ASSERT leaves the test at once and
    // would pass the fake lookup on to later tests.
    SetTextReportCountryLookup(nullptr, nullptr);
    ASSERT_TRUE(ran);
    const std::vector<std::string> ip = Lines("Ipactivity.txt");
    // Besides the added column, the layout changes in one more place: the blank line between the
    // rule and the first address is gone.
    EXPECT_EQ(ip, (std::vector<std::string>{"", "IP Statistics Report", std::string(21, '='), "", "",
                                            "IP Address\tCountry", std::string(32, '-'), "192.0.2.10\tUS",
                                            "198.51.100.7\tUnknown", "10.0.0.2\tUnknown", "10.0.0.10\tUnknown"}));
}

// Runs the same logs twice, first with ".txt" and then with ".doc" names, and compares the files
// pair by pair. The ending changes the name, not the contents.
TEST_F(TextReportTest, DocNamesHoldTheSameTextAsTxtNames) {
    WriteMonday();
    ASSERT_TRUE(RunFolder());
    SetSwitch(pref::Report, 3);
    // Clears what the first run left in the shared report before the second run starts with the
    // new setting.
    GetTextReport().Reset();
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(Summary("report"), folder_ + "/Summary.doc");
    size_t docs = 0;
    for (const std::string& name : FilesIn(folder_)) {
        // The length test has to come first: for a name shorter than four characters the
        // subtraction would wrap round and substr would throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".txt") continue;
        const std::string doc = name.substr(0, name.size() - 4) + ".doc";
        ASSERT_TRUE(qntest::FileExists(folder_ + "/" + doc)) << doc;
        std::vector<std::string> a = Lines(name), b = Lines(doc);
        // Only the date line may differ.
        auto dropDate = [](std::vector<std::string>& lines) {
            // The date line is removed from both sides, so that the comparison covers everything
            // except the time of the run.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const std::string& s) { return s.rfind("Report generated on ", 0) == 0; }),
                        lines.end());
        };
        dropDate(a);
        dropDate(b);
        EXPECT_EQ(a, b) << name;
        ++docs;
    }
    // Guards against a loop that compares nothing: all eighteen pairs must have been visited.
    EXPECT_EQ(docs, 18u);
    // The second run adds its eighteen files and leaves the ".txt" files of the first in place,
    // which makes 36.
    EXPECT_EQ(FilesIn(folder_).size(), 36u);
}

// Even with the optional reports off, the progress display moves on through their steps, so the
// bar advances the same way whichever reports are asked for.
TEST_F(TextReportTest, EverySwitchOffWritesTheSummaryAloneAndStepsTheProgress) {
    WriteMonday();
    AllOff();
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"Summary.txt"}));
    std::vector<std::string> progress;
    for (const std::string& call : display_.CallsStartingWith("progress main ")) progress.push_back(call);
    // The reading phase shows its own progress; the report's are the last twenty.
    std::vector<std::string> expected;
    // The values are step * 100 / 20 in whole numbers: step 1 gives 5, step 11 gives 55, step 18
    // gives 90. Steps 10 and 16 don't occur, so the display jumps from 45 to 55 and from 75 to 85.
    for (int step : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18}) {
        expected.push_back("progress main " + std::to_string(step * 100 / 20) + "/100");
    }
    // Needed before the subtraction from progress.end() below, which would otherwise point before
    // the first element.
    ASSERT_GE(progress.size(), expected.size());
    // Looks at the tail alone, since the calls before it come from reading the logs and their
    // number doesn't matter here.
    EXPECT_EQ(std::vector<std::string>(progress.end() - static_cast<std::ptrdiff_t>(expected.size()), progress.end()),
              expected);
    EXPECT_TRUE(Contains(app_.StatusHistory(), "Creating Text  Report..."));
}

TEST_F(TextReportTest, CompactModeShowsTheReportInItsWindow) {
    WriteMonday();
    AllOff();
    display_.compactExists = true;
    // CompactModeActive is a global and has to go back to 0 before the ASSERT below, as a failing
    // ASSERT would leave it set for the tests that follow.
    CompactModeActive = 1;
    const bool ran = RunFolder();
    CompactModeActive = 0;
    ASSERT_TRUE(ran);
    EXPECT_FALSE(display_.CallsStartingWith("status compact 2 Creating Text  Report...").empty());
    // The reading phase shows its progress there too; the report adds its seventeen steps.
    EXPECT_GE(display_.CallsStartingWith("progress compact ").size(), 17u);
    // The last step is 18, and 18 * 100 / 20 gives 90.
    EXPECT_EQ(display_.CallsStartingWith("progress compact ").back(), "progress compact 90/100");
    EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"Summary.txt"}));
}

// With no logins the total is 0, which is also what the shares are divided by. The rows must then
// show 0.00 and still be written.
TEST_F(TextReportTest, FileWithoutLoginGivesZeroPercentages) {
    Write("a.log", enginetest::Header7(false, false) + "Logout\tanna\t20240304\t091502\n");
    ASSERT_TRUE(RunFolder());
    EXPECT_TRUE(Contains(Lines("Summary.txt"), "Quillane\t0\t0.00"));
    const std::vector<std::string> q = Lines("Quillane.txt");
    EXPECT_TRUE(Contains(q, "windows\t\t\t0\t\t\t0.00 %"));
    // Nobody logged in: the user activity report has its title alone.
    const std::vector<std::string> u = Lines("UserActivity.txt");
    // Title, rule and one blank line, without a section for any protocol.
    EXPECT_EQ(u, (std::vector<std::string>{"", "UserActivity Report", std::string(32, '-'), ""}));
}

TEST_F(TextReportTest, UserIdWithUnderscoreShowsWhole) {
    Write("a.log", enginetest::Header7(false, false) +
                       "Login\tj_doe\t20240304\t081500\tGUI\tWindows\t\t\t\t1100\n"
                       "Login\tlong_user_name\t20240304\t081600\tGUI\tWindows\t\t\t\t1200\n");
    ASSERT_TRUE(RunFolder());
    const std::vector<std::string> q = Lines("Quillane.txt");
    // The id has five characters, so four tabs bring the version to its column. The underscore
    // must neither end the id nor be replaced.
    EXPECT_TRUE(Contains(q, "a.log\t\t\tj_doe\t\t\t\t1100"));
    // An id longer than seven characters gets one tab fewer.
    EXPECT_TRUE(Contains(q, "a.log\t\t\tlong_user_name\t\t\t1200"));
}

// Checks order and limit together. The users are sorted by their number of logins, highest first.
// Users with equal numbers stay in log order, so carl (08:15) comes before bob (08:16) although
// the alphabet would have it the other way.
TEST_F(TextReportTest, LoginsPerUserKeepsTheFrequentUsersInAFixedOrder) {
    SetSwitch(pref::FrequentUsers, 10);
    Write("a.log", enginetest::Header7(false, false) +
                       "Login\tcarl\t20240304\t081500\tGUI\tWindows\n"
                       "Login\tbob\t20240304\t081600\tGUI\tWindows\n"
                       "Login\tanna\t20240304\t081700\tGUI\tWindows\n"
                       "Login\tanna\t20240304\t081800\tGUI\tWindows\n"
                       "Login\tdora\t20240304\t081900\tInternet\tPOP\n");
    ASSERT_TRUE(RunFolder());
    const std::vector<std::string> u = Lines("UserActivity.txt");
    const int q = Find(u, "Quillane Frequent Users");
    ASSERT_GT(q, 0);
    // Three users against a limit of ten: three rows, equal counts in the order the run met them.
    EXPECT_EQ(std::vector<std::string>(u.begin() + q + 3, u.begin() + q + 7),
              (std::vector<std::string>{"UserID\t\tNumber of Logins", "anna\t\t2", "carl\t\t1", "bob\t\t1"}));
    const int pop = Find(u, "POP3 Frequent Users");
    ASSERT_GT(pop, q);
    // Dora logged in over POP, so she appears in that protocol's own section and not among the
    // users of the main client.
    EXPECT_EQ(u[static_cast<size_t>(pop) + 4], "dora\t\t1");
    // A protocol nobody used gets no section at all, not even a title.
    EXPECT_EQ(Find(u, "HTTP Frequent Users"), -1);

    // With a limit of one only the first remains.
    SetSwitch(pref::FrequentUsers, 1);
    GetTextReport().Reset();
    ASSERT_TRUE(RunFolder());
    const std::vector<std::string> one = Lines("UserActivity.txt");
    const int q1 = Find(one, "Quillane Frequent Users");
    ASSERT_GT(q1, 0);
    EXPECT_EQ(one[static_cast<size_t>(q1) + 4], "anna\t\t2");
    // The line after anna is blank, so the limit of one has cut off carl and bob.
    EXPECT_EQ(one[static_cast<size_t>(q1) + 5], "");
}

// The run comes first so that the report has logins to choose from. Then the section is written
// directly into a separate file, with two protocol values that anna's login doesn't match. Neither
// call may add a title or a blank line.
TEST_F(TextReportTest, LoginsPerUserWithoutLoginsWritesNothing) {
    Write("a.log", enginetest::Header7(false, false) + "Login\tanna\t20240304\t081700\tGUI\tWindows\n");
    ASSERT_TRUE(RunFolder());
    CTextReportFile file;
    const std::string path = dir_.file("pop.txt");
    ASSERT_TRUE(file.Open(path));
    GetTextReport().WriteLoginsPerUser(file, 0x20000);
    GetTextReport().WriteLoginsPerUser(file, 0);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(qntest::ReadFileBytes(path), "");
}

// An action in the second half of an hour belongs to the hour it started in. If 23:30 were rounded
// to the nearest hour it would give 24, past the last row.
TEST_F(TextReportTest, ActionAtHalfPastElevenCountsInTheLastHour) {
    Write("a.log", enginetest::Header7(false, false) + "Login\tanna\t20240304\t233000\tGUI\tWindows\n");
    ASSERT_TRUE(RunFolder());
    const std::vector<std::string> c = Lines("Control.txt");
    const int head = Find(c, "Hour of day\t\t\tCount");
    ASSERT_GT(head, 0);
    EXPECT_EQ(c[static_cast<size_t>(head) - 4], "Login");
    EXPECT_EQ(c[static_cast<size_t>(head) + 1], std::string(42, '-'));
    EXPECT_EQ(c[static_cast<size_t>(head) + 2 + 22], "22:00 - 22:59\t\t\t0");
    // The rows start two lines below the head, so hour h is at head + 2 + h, and the last row is
    // hour 23.
    EXPECT_EQ(c[static_cast<size_t>(head) + 2 + 23], "23:00 - 23:59\t\t\t1");
    // After the 24 rows come two more lines and then the end. The log holds a single kind of
    // action, so no second table follows.
    EXPECT_EQ(c.size(), static_cast<size_t>(head) + 2 + 24 + 2);
}

TEST_F(TextReportTest, SecondRunReplacesEveryFileAndLeavesNoTemporaryFile) {
    WriteMonday();
    ASSERT_TRUE(RunFolder());
    // Overwrites the reports with a marker, so a file that the second run fails to replace gives
    // itself away.
    for (const std::string& name : FilesIn(folder_)) qntest::WriteFileBytes(folder_ + "/" + name, "old");
    GetTextReport().Reset();
    ASSERT_TRUE(RunFolder());
    const std::set<std::string> names = FilesIn(folder_);
    EXPECT_EQ(names.size(), 18u);
    for (const std::string& name : names) {
        // A name that starts with a dot would be a temporary file the run left behind.
        EXPECT_NE(name[0], '.') << name;
        EXPECT_NE(qntest::ReadFileBytes(folder_ + "/" + name), "old") << name;
    }
}

// Puts a regular file where the documents folder should be, so that the report folder can't be
// made. The analysis itself still succeeds and RunFolder returns true. The failure shows in the
// exit status, the status text and the missing summary path.
TEST_F(TextReportTest, DocumentsAsARegularFileWritesNothingAndEndsWithStatusFour) {
    WriteMonday();
    const std::string documents = home_.documentsDir();
    // rmdir removes the folder only while it is empty, which it is before the first run has
    // written a report.
    rmdir(documents.c_str());
    qntest::WriteFileBytes(documents, "not a folder");
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 4);
    EXPECT_EQ(Summary("report"), "none");
    EXPECT_TRUE(Contains(app_.StatusHistory(), "The report folder " + folder_ + " could not be made."));
    EXPECT_EQ(qntest::ReadFileBytes(documents), "not a folder");
    // If the failed folder were carried on as an empty path, the summary would end up in the root
    // folder.
    EXPECT_FALSE(qntest::FileExists("/Summary.txt"));
}

TEST_F(TextReportTest, OneUnwritableReportLeavesTheOthersAndEndsWithStatusFour) {
    WriteMonday();
    // A folder where the main protocol report belongs: its file cannot be renamed into place.
    ASSERT_TRUE(MakeFolderPath(folder_ + "/Quillane.txt", 0700));
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 4);
    EXPECT_TRUE(Contains(app_.StatusHistory(), "The report " + folder_ + "/Quillane.txt could not be written."));
    const std::set<std::string> names = FilesIn(folder_);
    // FilesIn lists folders too: seventeen reports and the folder in the way make eighteen.
    EXPECT_EQ(names.size(), 18u);
    // This is the last name in the table, so its presence shows that the run went on after the
    // failure.
    EXPECT_TRUE(names.count("Monthlylogins.txt"));
    EXPECT_EQ(Summary("report"), folder_ + "/Summary.txt");
}

// The preference still says that the folder is ready although it has been deleted. The next run
// must look again instead of relying on it, otherwise there would be no place for its files.
TEST_F(TextReportTest, FolderRemovedAfterAReportIsMadeAgain) {
    WriteMonday();
    AllOff();
    ASSERT_TRUE(RunFolder());
    ASSERT_EQ(GetPreferences().GetByte(pref::ReportFolderReady), 1);
    std::error_code ec;
    std::filesystem::remove_all(home_.documentsDir() + "/Quillane", ec);
    // Clears the mark in the analysis state and leaves the one in the preferences set, which is
    // the situation under test.
    GetAnalysisState().ReportFolderMade = 0;
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    EXPECT_EQ(FilesIn(folder_), (std::set<std::string>{"Summary.txt"}));
    EXPECT_EQ(GetAnalysisState().ReportFolderMade, 1);
}

// A folder set in the preferences takes the place of the default one. Neither "out" nor "reports"
// is made by the test, so the run has to make both levels.
TEST_F(TextReportTest, SettingWithoutReportFolderUsesTheGivenFolder) {
    WriteMonday();
    AllOff();
    const std::string own = dir_.file("out/reports");
    GetPreferences().SetText(pref::ReportFolder, own);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(FilesIn(own), (std::set<std::string>{"Summary.txt"}));
    // The default folder must not appear as a by-product.
    EXPECT_FALSE(qntest::FileExists(folder_));
}

// --- Names

const char* gListedName = nullptr;
bool ListHook(int16_t list, int index, std::string* out) {
    // Answers for a single entry, the one behind the summary's ".doc" name. List entries count
    // from 1, while TextReportFileName counts from 0. For all other entries the hook returns
    // false.
    if (list == 29978 && index == 1 && gListedName) {
        *out = gListedName;
        return true;
    }
    return false;
}

// A listed name replaces the program's own name only if it is a plain file name. One with a
// separator, "..", or nothing in it could lead out of the report folder, so "Summary.doc" is used
// instead. Letters outside ASCII are allowed.
TEST(TextReportNames, ListedNameIsUsedOnlyWhenItIsAPlainFileName) {
    ResourceHooks hooks;
    hooks.getListString = &ListHook;
    // The hooks are global, so the previous ones are kept and put back at the end. The checks in
    // between are all EXPECTs, which don't leave the test early.
    const ResourceHooks previous = SetResourceHooks(hooks);
    gListedName = "Résumé.doc";
    EXPECT_EQ(TextReportFileName(0, 3), "Résumé.doc");
    for (const char* bad : {"../x.txt", "/etc/x.doc", "", "..", "a\\b.doc"}) {
        gListedName = bad;
        EXPECT_EQ(TextReportFileName(0, 3), "Summary.doc") << bad;
    }
    gListedName = nullptr;
    // ".txt" names without a list are the program's own.
    EXPECT_EQ(TextReportFileName(0, 2), "Summary.txt");
    EXPECT_EQ(TextReportFileName(3, 2), "Web.txt");
    EXPECT_EQ(TextReportFileName(17, 3), "Monthlylogins.doc");
    // The table ends at 17, so 18 gives an empty name, as does setting 1, which has no names for
    // text reports.
    EXPECT_EQ(TextReportFileName(18, 2), "");
    EXPECT_EQ(TextReportFileName(0, 1), "");
    SetResourceHooks(previous);
}

// Runs without the hook above, so the names come from the program's own lists. The ".doc" names
// are derived from the ".txt" names by changing the last four characters.
TEST(TextReportNames, EmbeddedListsGiveTheTableNames) {
    const std::vector<std::string> txt{"Summary.txt", "Quillane.txt", "Voice.txt", "Web.txt", "Pop3.txt", "Imap4.txt",
                                       "Smtp.txt", "Nntp.txt", "Ftp.txt", "Finger.txt", "Ldap.txt", "Gateway.txt",
                                       "Control.txt", "Ipactivity.txt", "UserActivity.txt", "Hourlylogins.txt",
                                       "Weeklylogins.txt", "Monthlylogins.txt"};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(TextReportFileName(i, 2), txt[static_cast<size_t>(i)]);
        std::string doc = txt[static_cast<size_t>(i)];
        doc.replace(doc.size() - 4, 4, ".doc");
        EXPECT_EQ(TextReportFileName(i, 3), doc);
    }
    std::string text;
    // Positions in the list aren't simply the table index plus one: entry 11 here is
    // "UserActivity.txt", which has index 14 in the table.
    ASSERT_TRUE(HookedListString(29979, 11, &text));
    EXPECT_EQ(text, "UserActivity.txt");
    ASSERT_TRUE(HookedListString(29970, 12, &text));
    EXPECT_EQ(text, "Creating Text  Report...");
}

// --- The file

TEST(TextReportFile, LinesEndCrLfAndAFailedRenameKeepsTheOldFile) {
    // CTextReportFile collects lines under a temporary name, and Close puts the result in place.
    // The same object is opened several times in a row here, so it must start afresh each time,
    // including after a failed Close.
    qntest::TempDir dir;
    CTextReportFile file;
    ASSERT_TRUE(file.Open(dir.file("r.txt")));
    file.Line("a").Line().Line("b\tc");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(qntest::ReadFileBytes(dir.file("r.txt")), "a\r\n\r\nb\tc\r\n");
    // Large contents are written in pieces and come out whole.
    ASSERT_TRUE(file.Open(dir.file("big.txt")));
    const std::string row(99, 'x');
    for (int i = 0; i < 5000; ++i) file.Line(row);
    ASSERT_TRUE(file.Close());
    // 99 characters and the two bytes of the line end make 101 per line, so a piece lost or
    // written twice would change the size.
    EXPECT_EQ(qntest::ReadFileBytes(dir.file("big.txt")).size(), 5000u * 101u);
    // A folder in the way: the temporary file goes and nothing else changes.
    mkdir(dir.file("d.txt").c_str(), 0700);
    // Opening succeeds even though a folder has the target's name. The conflict shows when Close
    // tries to rename the file.
    ASSERT_TRUE(file.Open(dir.file("d.txt")));
    file.Line("x");
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"r.txt", "big.txt", "d.txt"}));
    // A missing parent folder, on the other hand, is noticed on opening and isn't created.
    EXPECT_FALSE(file.Open(dir.file("missing/r.txt")));
    // A file opened again before it was closed drops what it had.
    ASSERT_TRUE(file.Open(dir.file("r.txt")));
    file.Line("half");
    // Opening the second file gives up the first one: "half" never reaches r.txt, and its
    // temporary file disappears.
    ASSERT_TRUE(file.Open(dir.file("e.txt")));
    // Closing without a single line still makes the file, which is why e.txt is in the list below.
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(qntest::ReadFileBytes(dir.file("r.txt")), "a\r\n\r\nb\tc\r\n");
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"r.txt", "big.txt", "d.txt", "e.txt"}));
}

// Both report writers replace a file the one way: a write that fails midway (no more than 16
// bytes a file) leaves the old report and no temporary beside it, and a replaced report keeps the
// mode its owner gave it.
TEST(TextReportFile, AFailedWriteKeepsTheOldReportAndLeavesNoTemporary) {
    qntest::TempDir dir;
    const std::string path = dir.file("r.txt");
    qntest::WriteFileBytes(path, "old report");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string longText(4096, 'x');
    // Each entry writes the long text with one of the two classes and returns whether the file was
    // put in place. A failed Open returns true as well, so that the EXPECT_FALSE below reports it.
    // Otherwise a file that can't even be opened would pass for the failed write meant here.
    const std::vector<std::function<bool()>> writers = {
        [&] {
            CTextReportFile file;
            if (!file.Open(path)) return true;
            file.Line(longText);
            return file.Close();
        },
        [&] {
            CReportFile file;
            std::string error;
            if (!file.Open(path, &error)) return true;
            file.Write(longText);
            const bool committed = file.Commit(&error);
            // The message has to name the failed write, so the error text must be filled in by the
            // time Commit returns.
            EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
            return committed;
        },
    };
    for (size_t i = 0; i < writers.size(); ++i) {
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns an error instead, and the writer can deal with it.
        const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Lowers the soft limit and leaves the hard one alone, as a process without special rights
        // couldn't raise a lowered hard limit again.
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = writers[i]();
        // Put back before the checks, because the limit applies to the whole process and would
        // also hit a test log written to a file.
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldSignal);
        EXPECT_FALSE(written) << i;
        EXPECT_EQ(qntest::ReadFileBytes(path), "old report") << i;
        EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"r.txt"})) << i;
    }
    CTextReportFile file;
    ASSERT_TRUE(file.Open(path));
    file.Line("new");
    ASSERT_TRUE(file.Close());
    // Without the limit the same path is replaced normally, which shows that the failures above
    // came from the limit.
    EXPECT_EQ(qntest::ReadFileBytes(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits. The new report arrives by way of
    // another file, so the 0640 of the old one has to be carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace

using HostileTextFiles = TextReportTest;

// A log's name with a line end or another control character: shown as a space, every line of the
// report still ending CR LF.
TEST_F(HostileTextFiles, ControlCharactersInNamesBecomeSpaces) {
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the "d" of "d.log" would become part of it.
    Write("a\nb\rc\x01" "d.log", enginetest::Header7(true, false, "\t", "9", "20240304") + kALog);
    ASSERT_TRUE(RunFolder());
    const std::vector<std::string> lines = Lines("Summary.txt");
    std::string all;
    for (const std::string& line : lines) all += line + "|";
    // The line feed, the carriage return and the byte 01 each become one space, so the name stays
    // on one line.
    EXPECT_TRUE(Contains(lines, "a b c d.log")) << all;
    // The log's name also appears in other reports, such as the version rows of Quillane.txt, so
    // the line ends of all files are checked.
    for (const std::string& name : FilesIn(folder_)) Lines(name);
}
