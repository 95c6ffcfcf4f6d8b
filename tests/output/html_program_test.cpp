// The built program's HTML report: a scheduled run over the report fixture writes exactly the
// asked pages and names index.html in its summary; a report folder that cannot be made ends the
// run with status 4 and the folder named on stderr.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "output/html_report_test_files.h"
#include "support/test_support.h"

namespace {

// Runs the built program as a child process with a private home and judges it from outside: by
// exit status, summary lines, stderr and the files it leaves. ReportArguments builds one command
// line for both tests, so they differ only in whether the report folder can be made.
std::vector<std::string> ReportArguments(const std::string& reportFolder) {
    std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("report"), "--set",
                                  "ReportFolder=" + reportFolder};
    // The six protocols set to 0 have no page in the set expected below. The pages of the other
    // six (quillane, voice, http, pop3, imap4, ftp) appear without a switch being given here.
    for (const char* s : {"CreateReport=1", "Report=1", "PColOutPut=1", "Actions=1", "StatControlOutPut=1",
                          "Activity by IP Address=1", "IPActivityOutPut=1", "OU Activity=1", "OUActivityOutPut=1",
                          "Users Daily Activity=1", "UserActivityOutPut=1", "Login Details=1",
                          "HourlyActivityOutPut=1", "CliVer=1", "Smtp=0", "Nntp=0", "Cifs=0", "Finger=0", "Ldap=0",
                          "Gateway Activity=0"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    return args;
}

}  // namespace

TEST(HtmlReportProgram, ScheduledRunWritesTheAskedPages) {
    qntest::PrivateHome home;
    const std::string report = home.root().file("R");
    const qntest::ProgramResult r = qntest::RunProgram(QN_PROGRAM_PATH, ReportArguments(report), home.root().path());
    ASSERT_EQ(r.status, 0) << r.err;
    // The line feeds on both sides pin a whole line of the summary, so a longer path or another
    // key ending in "report" does not match.
    EXPECT_NE(r.out.find("\nreport=" + report + "/index.html\n"), std::string::npos) << r.out;
    const std::set<std::string> expected{"Images",        "index.html",        "quillane.html",    "voice.html",
                                         "http.html",     "pop3.html",         "imap4.html",       "ftp.html",
                                         "control.html",  "ipactivity.html",   "orgunit.html",     "useractivity.html",
                                         "hourlylogins.html", "weeklylogins.html", "yearlylogins.html"};
    // The sets must be equal: a page too many fails the test just as a missing one does.
    EXPECT_EQ(htmlreporttest::FilesIn(report), expected);
    for (const std::string& name : expected) {
        if (name == "Images") continue;
        const std::string page = qntest::ReadFileBytes(report + "/" + name);
        EXPECT_EQ(page.find('\n'), std::string::npos) << name;
        EXPECT_EQ(page.find("<script>alert(1)</script>"), std::string::npos) << name;
        for (const std::string& bad : htmlreporttest::BadReferences(report, name)) ADD_FAILURE() << bad;
    }
    // The escaped text must be present: a page that simply dropped the user name would also pass
    // the check for the raw script.
    EXPECT_NE(qntest::ReadFileBytes(report + "/useractivity.html").find("&lt;script&gt;alert(1)&lt;/script&gt;"),
              std::string::npos);
}

TEST(HtmlReportProgram, ReportFolderBelowAFileEndsWithStatus4) {
    qntest::PrivateHome home;
    qntest::WriteFileBytes(home.root().file("plain"), "x");
    const std::string report = home.root().file("plain") + "/R";
    const qntest::ProgramResult r = qntest::RunProgram(QN_PROGRAM_PATH, ReportArguments(report), home.root().path());
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.err.find(report), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\nreport=none\n"), std::string::npos) << r.out;
}
