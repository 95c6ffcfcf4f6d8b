// The table tool's report operations on the Monday (Format 7) and Tuesday (Format 8) fixtures:
// hourly tables, choosers, per-user tables and log lines, containers and performance rows, and
// a saved analysis read back with its log files moved, replaced by a FIFO or gone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/program_date_pictures.h"
#include "support/test_support.h"

namespace {

using Result = qntest::ProgramResult;

// Each test drives the table tool as a separate process and compares the bytes it prints. Run
// analyses a log folder afresh on every call, while SaveCopyOfMon has the main program save an
// analysis that tests then read with --load. Both ways end in ExpectPrinted, so a comparison with
// an empty string also checks how the tool reported the empty table.
class ReportTool : public ::testing::Test {
protected:
    // The tool writes dates and times in the locale's pictures: the C locale's here.
    const qntest::ProgramDatePictures pictures_;
    Result Tool(const std::vector<std::string>& args) { return qntest::RunProgram(QN_REPORT_TABLE_PATH, args, home_.root().path()); }
    // The tool on a folder run, rows shown with "\r" as they are built.
    std::string Run(const std::string& folder, std::vector<std::string> args, const std::vector<std::string>& settings = {}) {
        // The command line is built in a fixed order: the run options, one --set pair per setting,
        // then the caller's arguments. Run(Mon(), {"BuildHourlyTable", "1"}, {"Performance=1"})
        // becomes --run folder --raw --set Performance=1 BuildHourlyTable 1. Callers that need
        // --select put it in front of the operation name themselves.
        std::vector<std::string> all{"--run", folder, "--raw"};
        for (const std::string& s : settings) {
            all.push_back("--set");
            all.push_back(s);
        }
        all.insert(all.end(), args.begin(), args.end());
        const Result r = Tool(all);
        // The checks inside are non-fatal, so the output is still returned and the caller's own
        // comparison also reports.
        ExpectPrinted(r);
        return r.out;
    }
    // A table printed, or an empty one said as "no rows" (exit 3).
    static void ExpectPrinted(const Result& r) {
        // An empty output has to come with status 3 and exactly this message, so a tool that dies
        // without printing does not pass for one that found no rows.
        if (r.out.empty()) {
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(r.err, "qn-report-table: no rows\n");
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
    std::string Mon() const { return qntest::FixturePath("qnl/Mon"); }
    std::string Tue() const { return qntest::FixturePath("report_tables/Tue"); }
    std::vector<std::string> TueSettings() const { return {"Performance=1", "Conference=1", "OU Activity=1"}; }
    // The switches under which a saved analysis keeps its user events, addresses and actions.
    std::vector<std::string> SaveSettings() const {
        return {"Actions=1", "SaveStatControl=1", "Activity by IP Address=1", "SaveIPActivity=1", "Users Daily Activity=1",
                "SaveUsersActivity=1"};
    }
    // Copies the Monday fixture into a private folder "Mon" and saves its analysis there.
    std::string SaveCopyOfMon() {
        // The logs are copied because the saved analysis records their paths and a test may delete
        // or replace them afterwards; the fixture itself stays untouched.
        const std::string folder = home_.root().file("logs/Mon");
        EXPECT_EQ(system(("mkdir -p '" + folder + "' && cp '" + Mon() + "'/*.log '" + folder + "'").c_str()), 0);
        std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + folder, "--set", "SaveData=1"};
        for (const std::string& s : SaveSettings()) {
            args.push_back("--set");
            args.push_back(s);
        }
        const Result r = qntest::RunProgram(QN_PROGRAM_PATH, args, home_.root().path());
        EXPECT_EQ(r.status, 0) << r.err;
        // The saved file carries the name of the log folder, so the last part of the folder path
        // above and Mon.qnl have to change together.
        return home_.documentsDir() + "/Quillane/ZuzIdavuzor/AnalyzedData/Mon.qnl";
    }
    // GoogleTest builds a new fixture object for each test, so logs and saved analyses made under
    // this home are not shared between tests.
    qntest::PrivateHome home_;
};

// Treats CR as the end of a row and not as a separator. "a\rb\r" gives two rows and leaves start
// at 4, the text's size; "a\rb" leaves start at 2 of 3 and fails the check. An empty text gives no
// rows and passes.
std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t at; (at = text.find('\r', start)) != std::string::npos; start = at + 1) rows.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "a row without its CR";
    return rows;
}

TEST_F(ReportTool, HourlyTablesOfTheRunAndOfOneFile) {
    const std::vector<std::string> rows = Rows(Run(Mon(), {"--select", "All Files", "BuildSelectedHourlyTable", "1"}));
    // This has to be fatal, because the lines below index up to row 23.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0], "00:01\t0\t0.00%");
    // The percentage is the hour's share of the table's total: the run has three logins, in hours
    // 8, 14 and 23, so each is 33.33%. For a.log alone the total is two and the same hour shows
    // 50.00%.
    EXPECT_EQ(rows[8], "08:09\t1\t33.33%");
    EXPECT_EQ(rows[14], "14:15\t1\t33.33%");
    EXPECT_EQ(rows[23], "23:24\t1\t33.33%");
    EXPECT_EQ(Run(Mon(), {"BuildHourlyTable", "1"}), Run(Mon(), {"--select", "All Files", "BuildSelectedHourlyTable", "1"}));
    const std::vector<std::string> file = Rows(Run(Mon(), {"BuildFileHourlyTable", "a.log", "1"}));
    ASSERT_EQ(file.size(), 24u);
    EXPECT_EQ(file[8], "08:09\t1\t50.00%");
    EXPECT_EQ(file[14], "14:15\t1\t50.00%");
    // The selection of one file takes that file's block.
    EXPECT_EQ(Run(Mon(), {"--select", "a.log", "BuildSelectedHourlyTable", "1"}), Run(Mon(), {"BuildFileHourlyTable", "a.log", "1"}));
    // Unknown names and protocols without counters give empty tables.
    EXPECT_EQ(Run(Mon(), {"BuildFileHourlyTable", "zzz.log", "1"}), "");
    EXPECT_EQ(Run(Mon(), {"BuildFileHourlyTable", "a.log", "4"}), "");
    // Ties go to the earliest hour: hours 8, 14 and 23 all have one hit and 8 AM is named, and
    // midnight is named among the hours with none.
    EXPECT_EQ(Run(Mon(), {"ShowProtocolHitsSummary", "All Files", "1"}),
              "1013\tAll Files\r1007\t3\r1008\t1 Hits - 8 AM to 9 AM\r1014\t0 Hits - MidNight to 1 AM\r");
    EXPECT_EQ(Run(Mon(), {"--select", "a.log", "ShowHourHits", "14", "1"}), "14:15 - 1 Hits\r");
    // Hours count from 0 to 23, so 24 is the first value past the end and gives an empty table,
    // not an error.
    EXPECT_EQ(Run(Mon(), {"--select", "a.log", "ShowHourHits", "24", "1"}), "");
}

TEST_F(ReportTool, FileChoosersListFilesWithLoginsOfTheProtocol) {
    EXPECT_EQ(Run(Mon(), {"BuildFileChoiceList", "All Files", "1"}), "All Files=0;a.log=1;b.log=2;");
    // The number after each name is its position in this filtered list, not in the run. b.log is 2
    // in the list for protocol 1 but 1 in the list for protocol 5, where a.log is left out.
    EXPECT_EQ(Run(Mon(), {"BuildFileChoiceList", "All Files", "6"}), "All Files=0;a.log=1;");
    EXPECT_EQ(Run(Mon(), {"BuildFileChoiceList", "All Files", "5"}), "All Files=0;b.log=1;");
    // With one file selected the list holds that file alone, at position 0, without the "All
    // Files" entry.
    EXPECT_EQ(Run(Tue(), {"BuildFileChoiceList", "c.log", "1"}, TueSettings()), "c.log=0;");
}

TEST_F(ReportTool, UserActivityCountsLoginsInFormat7AndSessionTimesInFormat8) {
    EXPECT_EQ(Run(Mon(), {"BuildUserActivityTable", "All Files"}), "a.log\tanna\t2\ra.log\tbob\t1\rb.log\tanna\t1\rb.log\tcarl\t1\r");
    // Rows for a single file drop the leading file column that the "All Files" table needs to tell
    // the files apart.
    EXPECT_EQ(Run(Mon(), {"BuildUserActivityTable", "a.log"}), "anna\t2\rbob\t1\r");
    EXPECT_EQ(Run(Tue(), {"BuildUserActivityTable", "All Files"}, TueSettings()), "c.log\tdave\t01:02:05\r");
    // This is the same session time as in the row above, 01:02:05, but the single-file table
    // spells it out in words.
    EXPECT_EQ(Run(Tue(), {"BuildUserActivityTable", "c.log"}, TueSettings()), "dave\t1 hour 2 min 5 sec\r");
    // A protocol's user-logins table: users with a matching login, all their logins counted.
    EXPECT_EQ(Run(Mon(), {"BuildProtocolLoginTable", "All Files", "POP3", "0x20000"}), "a.log\tbob\t1\r");
    // carl also logged in to b.log, as the activity table shows, but has no login matching this
    // mask and is left out.
    EXPECT_EQ(Run(Mon(), {"BuildProtocolLoginTable", "b.log", "HTTP", "0x10000"}), "anna\t1\r");
    // anna appears in both logs and is listed once.
    EXPECT_EQ(Run(Mon(), {"BuildUserIdList"}), "anna\rbob\rcarl\r");
}

// A user's lines come back at their offsets, their dates and times as the table windows show
// them: the locale's short date and the time with its seconds (the C locale's here).
TEST_F(ReportTool, LogLinesOfAUserComeBackAtTheirOffsets) {
    EXPECT_EQ(Run(Mon(), {"BuildUserLoginSessions", "2", "anna", "a.log"}),
              "Login\tanna\t03/04/24\t08:15:00\t192.0.2.10\tGUI\tWindows\t\t\t\t1100\r"
              "Login\tanna\t03/04/24\t14:15:00\t192.0.2.10\tGUI\tMac\t\t\t\t1200\r");
    // The mask may be given in decimal or in hexadecimal; this one selects anna's HTTP login,
    // which mask 2 would not.
    EXPECT_EQ(Run(Mon(), {"BuildUserLoginSessions", "0x10000", "anna", "b.log"}),
              "Login\tanna\t03/05/24\t10:10:00\t10.0.0.2\tInternet\tHTTP\r");
    // Mask 0: every action of the user in file order.
    EXPECT_EQ(Rows(Run(Mon(), {"BuildUserLoginSessions", "0", "anna", "a.log"})).size(), 4u);
    // "All Files" titles its columns by the Format 8 layout: its Format 7 lines keep their digits.
    EXPECT_EQ(Run(Mon(), {"BuildAllFilesUserLoginSessions", "0x2", "anna"}),
              "Login\tanna\t20240304\t081500\t192.0.2.10\tGUI\tWindows\t\t\t\t1100\r"
              "Login\tanna\t20240304\t141500\t192.0.2.10\tGUI\tMac\t\t\t\t1200\r");
    // Without a user name the mask alone filters the file: anna's login in b.log is an HTTP one,
    // so only carl's line matches 0x2.
    EXPECT_EQ(Run(Mon(), {"BuildFileLoginSessions", "0x2", "b.log"}),
              "Login\tcarl\t03/05/24\t23:05:00\t10.0.0.10\tGUI\tWindows\t\t\t\t1100\r");
    // Format 8 lines lead with their date and time.
    EXPECT_EQ(Run(Tue(), {"BuildUserLoginSessions", "2", "dave", "c.log"}, TueSettings()).substr(0, 27),
              "03/05/24\t08:15:00\t17\tLogin\t");
    // An unknown user, an unknown file and an address that is not in the log all give an empty
    // table, and Run checks that each is reported as "no rows".
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"BuildUserLoginSessions", "2", "nobody", "a.log"}, {"BuildUserLoginSessions", "2", "anna", "zzz.log"},
             {"BuildSpeedtallyDetailTable", "a.log", "203.0.113.99"}}) {
        EXPECT_EQ(Run(Mon(), args), "") << args[0];
    }
    // The detail of an address keeps the date and time digits as logged, 20240304 and 091000,
    // where the per-user table of the same file reformats them.
    EXPECT_EQ(Run(Mon(), {"BuildSpeedtallyDetailTable", "a.log", "198.51.100.7"}, {"Activity by IP Address=1"}),
              "Login\tbob\t20240304\t091000\t198.51.100.7\tInternet\tPOP\r");
}

TEST_F(ReportTool, ALongLogLineComesBackAsItsFirst398Bytes) {
    const std::string folder = home_.root().file("long");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string header = "StatsFormat\tQNSERV1\t20240304\t000000\t\tFormat=7\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=Y\tOU=N\t\n";
    std::string line = "Login\tzed\t20240304\t081500\t192.0.2.10\tGUI\tWindows\t\t\t\t1100\t";
    // The padding brings the line to exactly 500 bytes, well past the limit, whatever the length
    // of the fields before it.
    line += std::string(500 - line.size(), 'x');
    ASSERT_EQ(line.size(), 500u);
    qntest::WriteFileBytes(folder + "/z.log", header + line + "\n");
    // The limit counts bytes of the line as logged, before the date and time are reformatted. The
    // logged prefix is 25 bytes, so 373 of the bytes after it remain; the shown prefix is 27
    // bytes, which makes the printed row 400 bytes long before its CR.
    const std::string shown = "Login\tzed\t03/04/24\t08:15:00" + line.substr(std::string("Login\tzed\t20240304\t081500").size(), 398 - 25);
    EXPECT_EQ(Run(folder, {"BuildUserLoginSessions", "2", "zed", "z.log"}), shown + "\r");
}

TEST_F(ReportTool, ContainerAndPerformanceTablesOfFormat8) {
    EXPECT_EQ(Run(Tue(), {"BuildConferenceTable", "All Files"}, TueSettings()), "c.log\tGeneral\t1\r");
    EXPECT_EQ(Run(Tue(), {"BuildConferenceTable", "c.log"}, TueSettings()), "General\t1\r");
    EXPECT_EQ(Run(Tue(), {"BuildFolderTable", "All Files"}, TueSettings()), "");
    EXPECT_EQ(Run(Tue(), {"BuildContainerOpenLines", "c.log", "Conference", "General"}, TueSettings()),
              "20240305\t083000\t17\tOpen\tdave\t192.0.2.20\tSales\tConference\tGeneral\t\r");
    // The kind of container has to match as well as its name: General exists as a Conference, so
    // asking for a Folder of that name finds nothing.
    EXPECT_EQ(Run(Tue(), {"BuildContainerOpenLines", "c.log", "Folder", "General"}, TueSettings()), "");
    EXPECT_EQ(Run(Tue(), {"BuildPerformanceSeriesTable", "0", "0"}, TueSettings()), "10\t10:05\t12\r");
    // As the first argument -1 gives the same row as 0 here, while as the second it gives an empty
    // table.
    EXPECT_EQ(Run(Tue(), {"BuildPerformanceSeriesTable", "-1", "0"}, TueSettings()), "10\t10:05\t12\r");
    EXPECT_EQ(Run(Tue(), {"BuildPerformanceSeriesTable", "0", "-1"}, TueSettings()), "");
    EXPECT_EQ(Run(Tue(), {"BuildPerformanceSeriesTable", "0", "14"}, TueSettings()), "");
    EXPECT_EQ(Run(Tue(), {"BuildSpeedtallyOuList", "c.log"}, TueSettings()), "Sales\r");
    // The Monday logs are Format 7 and yield no organizational units, so the list is empty and not
    // an error.
    EXPECT_EQ(Run(Mon(), {"BuildSpeedtallyOuList", "a.log"}), "");
    // Only the first 24 characters are compared, up to the word Login. The date and time stay in
    // their logged digits here, unlike in the per-user table of the same file.
    EXPECT_EQ(Run(Tue(), {"BuildOrgUnitLogLines", "0", "0"}, TueSettings()).substr(0, 24), "20240305\t081500\t17\tLogin");
    EXPECT_EQ(Run(Tue(), {"BuildOrgUnitLogLines", "0", "1"}, TueSettings()), "");
    EXPECT_EQ(Run(Tue(), {"BuildOrgUnitLogLines", "0", "-1"}, TueSettings()), "");
}

TEST_F(ReportTool, ASavedAnalysisGivesTheTablesOfItsRunAndNeverOpensAFifo) {
    const std::string saved = SaveCopyOfMon();
    const std::string folder = home_.root().file("logs/Mon");
    auto load = [&](std::vector<std::string> args) {
        // The load options go in front of the operation, where Run puts its own, so the same
        // argument list serves both and the outputs can be compared directly.
        args.insert(args.begin(), {"--load", saved, "--raw"});
        const Result r = Tool(args);
        ExpectPrinted(r);
        return r.out;
    };
    // The fresh runs need the switches the analysis was saved with, or the two sides would not be
    // comparable.
    const std::vector<std::string> settings = SaveSettings();
    for (const char* protocol : {"1", "5", "6"}) {
        EXPECT_EQ(load({"BuildHourlyTable", protocol}), Run(folder, {"BuildHourlyTable", protocol}, settings));
        EXPECT_EQ(load({"BuildFileHourlyTable", "a.log", protocol}),
                  Run(folder, {"BuildFileHourlyTable", "a.log", protocol}, settings));
    }
    // Two empty tables would also compare equal, so this makes sure that the loop above compared
    // real rows.
    EXPECT_NE(load({"BuildHourlyTable", "1"}), "");
    EXPECT_EQ(load({"BuildIpChoiceList"}), Run(folder, {"BuildIpChoiceList"}, settings));
    EXPECT_EQ(load({"BuildIpChoiceList"}), "10.0.0.10=0;10.0.0.2=1;192.0.2.10=2;198.51.100.7=3;");
    EXPECT_EQ(Run(folder, {"BuildUserActivityTable", "zzz.log"}, settings), "");
    EXPECT_EQ(Run(folder, {"BuildUserLoginSessions", "0", "nobody", "zzz.log"}, settings), "");
    // The recorded log paths now name a FIFO and nothing: the line tables are empty, never an error.
    ASSERT_EQ(unlink((folder + "/a.log").c_str()), 0);
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so a tool
    // that simply opened the recorded path would hang. The fresh runs on this folder have to come
    // before this step, since they read the real logs.
    ASSERT_EQ(mkfifo((folder + "/a.log").c_str(), 0600), 0);
    ASSERT_EQ(unlink((folder + "/b.log").c_str()), 0);
    EXPECT_EQ(load({"BuildUserLoginSessions", "2", "anna", "a.log"}), "");
    EXPECT_EQ(load({"BuildFileLoginSessions", "2", "a.log"}), "");
    EXPECT_EQ(load({"BuildUserLoginSessions", "0x10000", "anna", "b.log"}), "");
    EXPECT_EQ(load({"BuildUserLoginSessions", "2", "nobody", "a.log"}), "");
    // This call bypasses the load helper and leaves out --raw, so the status for an empty table is
    // checked for the ordinary output form too.
    const Result lines = Tool({"--load", saved, "BuildContainerOpenLines", "a.log", "Conference", "General"});
    EXPECT_EQ(lines.status, 3);
}

using SavedUserEvents = ReportTool;

// The per-user events are saved with the user activity: every per-user and log-line table of the
// loaded analysis is its run's.
TEST_F(SavedUserEvents, TheLoadedAnalysisGivesItsRunsPerUserAndLogLineTables) {
    // The copied logs stay in place in this test, so the line tables can be read back from the
    // recorded paths.
    const std::string saved = SaveCopyOfMon();
    const std::string folder = home_.root().file("logs/Mon");
    auto load = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--load", saved, "--raw"});
        const Result r = Tool(args);
        ExpectPrinted(r);
        return r.out;
    };
    // The entries are chosen to have rows in the Monday logs, because the loop rejects an empty
    // result. A new entry must meet that too.
    const std::vector<std::vector<std::string>> tables{
        {"BuildUserActivityTable", "All Files"},
        {"BuildUserActivityTable", "a.log"},
        {"BuildUserActivityTable", "b.log"},
        {"BuildProtocolLoginTable", "All Files", "POP3", "0x20000"},
        {"BuildProtocolLoginTable", "b.log", "HTTP", "0x10000"},
        {"BuildUserIdList"},
        {"BuildUserLoginSessions", "2", "anna", "a.log"},
        {"BuildUserLoginSessions", "0", "anna", "a.log"},
        {"BuildUserLoginSessions", "0x10000", "anna", "b.log"},
        {"BuildAllFilesUserLoginSessions", "0x2", "anna"},
        {"BuildFileLoginSessions", "0x2", "b.log"},
        {"BuildFileLoginSessions", "0", "a.log"},
        {"BuildSpeedtallyDetailTable", "a.log", "198.51.100.7"},
    };
    for (const std::vector<std::string>& args : tables) {
        const std::string ran = Run(folder, args, SaveSettings());
        // An operation that is empty on both sides would pass the comparison below without showing
        // that anything had been saved.
        EXPECT_NE(ran, "") << args[0] << " " << args[1];
        EXPECT_EQ(load(args), ran) << args[0] << " " << args[1];
    }
}

}  // namespace
