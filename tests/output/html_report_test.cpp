// The HTML report written by a run in-process: the page set of each switch, the steps and their
// progress, the links of every page, the escaping of outside values, the dated folders and the
// failures that end a run with status 4.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/engine_fixture.h"
#include "core/ip_country.h"
#include "output/html_report.h"
#include "output/html_report_test_files.h"
#include "output/html_templates.h"
#include "platform/os/folders.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "platform/os/regular_file.h"
#include "support/test_support.h"

namespace {

using htmlreporttest::BadReferences;
using htmlreporttest::CountOf;
using htmlreporttest::FilesIn;
using htmlreporttest::IsFile;

// Drives the report writer in-process in two ways: through whole runs with RunFolder, where the
// app reaches the report by itself, and through a writer of the test's own, whose steps or Append
// methods are called directly. Both work on the same global analysis data, preferences and
// processing state, so the fixture sets these up before a test and lets go of them after it. The
// fixed clock keeps the dates in the pages the same at each run. ExpectSoundPages holds the rules
// that the pages of a folder share, and most whole runs end with it.
uint32_t FixedNow() {
    // Sunday 13 December 2026, 16:05:07 local time.
    DateRecord date{2026, 12, 13, 16, 5, 7, 1};
    uint32_t seconds = 0;
    DateRecordToSeconds(&date, &seconds);
    return seconds;
}

// Twelve switches, one for each protocol page. This fixture's SetUp leaves them alone, so a test
// that wants a certain set of protocol pages turns them on or off itself.
const size_t kProtocolSwitches[] = {pref::Quillane, pref::Voice, pref::Web,    pref::Pop,    pref::Imap,
                                    pref::Smtp,     pref::Nntp,  pref::Ftp,    pref::Cifs,   pref::Finger,
                                    pref::Ldap,     pref::GatewayActivity};
// SetUp turns all of these on, so a test names only those it wants off.
const size_t kOtherSwitches[] = {pref::PColOutPut,         pref::Actions,          pref::StatControlOutPut,
                                 pref::ActivityByIp,       pref::IPActivityOutPut, pref::OuActivity,
                                 pref::OUActivityOutPut,   pref::UsersDailyActivity, pref::UserActivityOutPut,
                                 pref::LoginDetails,       pref::HourlyActivityOutPut, pref::CliVer};

// The rows written after the header must match it: with ou false the unit field is left out
// altogether, not left empty, so the client field directly follows the address.
std::string Header(const std::string& date, bool ip = true, bool ou = true) {
    return enginetest::Header7(ip, ou, "\t", "9", date);
}

// A writer that notes the order in which step 17 writes its pages.
class OrderWriter : public CHtmlReportWriter {
public:
    // Names in calling order. The overrides note the call and then pass it on with its result, so
    // the pages are still written and the step behaves as it does without them.
    std::vector<std::string> order;
    int WriteHourlyPage() override { order.push_back("hourly"); return CHtmlReportWriter::WriteHourlyPage(); }
    int WriteMonthlyPage() override { order.push_back("monthly"); return CHtmlReportWriter::WriteMonthlyPage(); }
    int WriteWeeklyPage() override { order.push_back("weekly"); return CHtmlReportWriter::WriteWeeklyPage(); }
};

class HtmlReportTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallHtmlReportHooks();
        SetHtmlReportClock(&FixedNow);
        // GetHtmlReport gives the shared report object; a failure or folder kept from an earlier
        // test would otherwise be read as this one's.
        GetHtmlReport().Reset();
        SetSwitch(pref::CreateReport);
        SetSwitch(pref::Report, 1);
        for (size_t s : kOtherSwitches) SetSwitch(s);
        // Only the path is set; the run has to make the folder. Tests that need something in its
        // place beforehand create it themselves.
        report_ = home_.root().file("R");
        GetPreferences().SetText(pref::ReportFolder, report_);
    }
    // The report object, the country loader and the analysis data outlive the test. The report has
    // to let go of app_, which belongs to the fixture, and the clock and the list of countries go
    // back to their resting state before the engine fixture is taken down.
    void TearDown() override {
        SetHtmlReportClock(nullptr);
        GetHtmlReport().Reset();
        GetHtmlReport().SetApp(nullptr);
        ResetCountryLoader();
        Analysis().CountriesSeen.Clear();
        EngineTest::TearDown();
    }
    void CopyFixture() {
        for (const char* name : {"a.log", "b.log"}) {
            Write(name, qntest::ReadFileBytes(qntest::FixturePath(std::string("report/") + name)));
        }
    }
    // An empty folder stands for report_. The name may hold a path of its own, as in
    // "Images/world/Unknown.png".
    std::string Page(const std::string& name, const std::string& folder = std::string()) {
        return qntest::ReadFileBytes((folder.empty() ? report_ : folder) + "/" + name);
    }
    void AllOff() {
        for (size_t s : kProtocolSwitches) SetSwitch(s, 0);
        for (size_t s : kOtherSwitches) SetSwitch(s, 0);
    }
    // Every page of a folder: no line feed, no broken or external reference.
    void ExpectSoundPages(const std::string& folder) {
        for (const std::string& name : FilesIn(folder)) {
            // The length is tested first because size() - 5 wraps round for a shorter name and
            // substr would then throw.
            if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
            const std::string page = Page(name, folder);
            EXPECT_EQ(page.find('\n'), std::string::npos) << name;
            // ValidUtf8 gives valid text back unchanged, so equality means that nothing in the
            // page needed repair.
            EXPECT_EQ(ValidUtf8(page), page) << name;
            // Every template tag is replaced, an empty value's too.
            EXPECT_EQ(page.find("<str"), std::string::npos) << name;
            for (const std::string& bad : BadReferences(folder, name)) ADD_FAILURE() << bad;
        }
    }

    qntest::PrivateHome home_;
    std::string report_;
};

}  // namespace

TEST_F(HtmlReportTest, FixtureRunWritesTheAskedPagesWithSoundLinks) {
    CopyFixture();
    // These six are the protocols whose pages are missing from the expected set; their charts are
    // still asked for at the end of the test.
    for (size_t s : {pref::Smtp, pref::Nntp, pref::Cifs, pref::Finger, pref::Ldap, pref::GatewayActivity}) SetSwitch(s, 0);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    EXPECT_EQ(Summary("report"), report_ + "/index.html");
    const std::set<std::string> expected{"Images",        "index.html",        "quillane.html",    "voice.html",
                                         "http.html",     "pop3.html",         "imap4.html",       "ftp.html",
                                         "control.html",  "ipactivity.html",   "orgunit.html",     "useractivity.html",
                                         "hourlylogins.html", "weeklylogins.html", "yearlylogins.html"};
    EXPECT_EQ(FilesIn(report_), expected);
    ExpectSoundPages(report_);
    for (const std::string& name : expected) {
        if (name == "Images") continue;
        const std::string page = Page(name);
        // The fixture logs hold a script and an image tag as outside values. The raw forms must be
        // in no page, while the escaped forms are looked for below, which shows that the values
        // did reach the report.
        EXPECT_EQ(page.find("<script>alert(1)</script>"), std::string::npos) << name;
        EXPECT_EQ(page.find("<img src=x"), std::string::npos) << name;
        EXPECT_EQ(page.find("://"), std::string::npos) << name;
        EXPECT_NE(page.find("charset=utf-8"), std::string::npos) << name;
    }
    EXPECT_NE(Page("quillane.html").find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(Page("orgunit.html").find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
    // Pages link only pages this report wrote: no SMTP link, the lower-case protocol pages.
    const std::string index = Page("index.html");
    EXPECT_NE(index.find("<A href=\"quillane.html\"><B>Quillane</B></A>"), std::string::npos);
    EXPECT_NE(index.find("<B>SMTP</B></TD>"), std::string::npos);
    EXPECT_EQ(index.find("smtp.html"), std::string::npos);
    EXPECT_NE(index.find("\"orgunit.html\""), std::string::npos);
    // The period pages show the charts of protocols whose page was not written.
    EXPECT_TRUE(IsFile(report_ + "/Images/smtphly.png"));
    EXPECT_TRUE(IsFile(report_ + "/Images/gatewayMtly.png"));
    EXPECT_TRUE(IsFile(report_ + "/Images/hourly.png"));
}

TEST_F(HtmlReportTest, TheLoginCountsOfEveryPageSortNoEvents) {
    // The user tables' login counts walk the logins as they were appended: a report with every
    // page, nothing saved, sorts no bucket of the event log.
    CopyFixture();
    SetSwitch(pref::SaveData, 0);
    // A running count kept by the class, so only its difference across the run means anything.
    const uint64_t before = CUserEventLog::BucketSorts();
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    EXPECT_TRUE(IsFile(report_ + "/useractivity.html"));
    // Shows that the tables which need the login counts were really built; a count that stood
    // still would prove nothing about pages that were not written.
    EXPECT_NE(Page("quillane.html").find("<!-- UserID Table Start-->"), std::string::npos);
    EXPECT_EQ(CUserEventLog::BucketSorts(), before);
}

TEST_F(HtmlReportTest, EverySwitchOffWritesTheSummaryAndTheIpPage) {
    CopyFixture();
    AllOff();
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    // AllOff also clears both IP switches, and the IP page is written all the same. It and the
    // index are the two pages that do not depend on a switch.
    EXPECT_EQ(FilesIn(report_), (std::set<std::string>{"Images", "index.html", "ipactivity.html"}));
    const std::set<std::string> images = FilesIn(report_ + "/Images");
    // The pictures of the asset table go into Images/ whatever the switches say, since the two
    // remaining pages use the same frame.
    for (const ReportAssetRow& row : ReportAssetTable) EXPECT_TRUE(images.count(row.fileName)) << row.fileName;
    for (const char* name : {"style.css", "leftcolumnbg.jpg", "margin1-bg.png", "access.png", "hourly.png", "Wkly.png",
                             "Mtly.png", "world"}) {
        EXPECT_TRUE(images.count(name)) << name;
    }
    const std::string index = Page("index.html");
    // With the other pages off, the menu is down to one entry, the summary's own.
    EXPECT_EQ(CountOf(index, "class=\"snitem\""), 1u);
    EXPECT_NE(index.find("<A href=\"index.html\">Summary</A>"), std::string::npos);
    // The two pages must open with the same 2000 bytes: what stands before their own contents is
    // shared.
    EXPECT_EQ(Page("ipactivity.html").substr(0, 2000), index.substr(0, 2000));
    ExpectSoundPages(report_);
}

TEST_F(HtmlReportTest, StepsShowProgressAndWriteTheirPagesInOrder) {
    CopyFixture();
    // With CreateReport off the run fills the analysis tables but writes no report. The writer
    // below then does every step itself, on data that is complete.
    SetSwitch(pref::CreateReport, 0);
    ASSERT_TRUE(RunFolder());
    // Forgets the progress and window calls of the run, so that the counts below are those of the
    // nineteen report steps.
    display_.calls.clear();
    OrderWriter writer;
    writer.SetApp(&app_);
    for (int step = 0; step <= 18; ++step) {
        GetProcessingState().ReportStep = step;
        // RunStep gives the number of the step to do next and does not store it, so the loop sets
        // ReportStep before each call.
        EXPECT_EQ(writer.RunStep(app_, RunWindow::Main), step + 1);
    }
    EXPECT_EQ(writer.order, (std::vector<std::string>{"hourly", "monthly", "weekly"}));
    std::vector<std::string> progress;
    for (const std::string& call : display_.CallsStartingWith("progress main")) progress.push_back(call);
    ASSERT_EQ(progress.size(), 19u);
    for (int step = 0; step <= 18; ++step) {
        // Each step shows five hundredths more than the one before: step 0 shows 0, step 3 shows
        // 15 and step 18 shows 90, so the steps themselves do not reach 100.
        EXPECT_EQ(progress[static_cast<size_t>(step)], "progress main " + std::to_string(step * 5) + "/100");
    }
    EXPECT_EQ(display_.CallsStartingWith("shown main 0").size(), 1u);
    EXPECT_EQ(display_.lastStatus, "Creating Html Report...");
    EXPECT_TRUE(writer.FirstFailure().empty()) << writer.FirstFailure();
    // A step beyond the last writes nothing.
    const std::set<std::string> before = FilesIn(report_);
    for (int step : {19, 20, 250}) {
        GetProcessingState().ReportStep = step;
        // Whatever the number, the answer is 19, the value that follows the last step, so a caller
        // that has gone too far is told that the report is done.
        EXPECT_EQ(writer.RunStep(app_, RunWindow::Main), 19);
    }
    EXPECT_EQ(FilesIn(report_), before);
    EXPECT_EQ(writer.order.size(), 3u);
    writer.SetApp(nullptr);
}

// The charts are drawn on other threads while the report goes on, and stand when its last step
// ends. A chart file that cannot be put in place is the report's failure, named by its path; the
// other charts and the pages are still written and no temporary file is left.
TEST_F(HtmlReportTest, AReportsChartsStandWhenItEndsAndAChartNotWrittenFailsTheReport) {
    CopyFixture();
    SetSwitch(pref::CreateReport, 0);
    ASSERT_TRUE(RunFolder());
    CHtmlReportWriter writer;
    writer.SetApp(&app_);
    // A failed ASSERT inside the lambda leaves only the lambda, not the test, so the checks after
    // each call still run.
    auto writeReport = [&] {
        for (int step = 0; step <= 18; ++step) {
            GetProcessingState().ReportStep = step;
            ASSERT_EQ(writer.RunStep(app_, RunWindow::Main), step + 1);
        }
    };
    writeReport();
    // The first report must be without failure, or the message compared after the second could
    // come from something other than the blocked chart.
    ASSERT_TRUE(writer.FirstFailure().empty()) << writer.FirstFailure();
    const std::string images = writer.ImagesFolder();
    const std::set<std::string> charts = {"qnhly.png", "qnWkly.png", "qnMtly.png", "access.png", "Login Hourly Chart.png"};
    struct stat before {};
    ASSERT_EQ(::stat((images + "/qnWkly.png").c_str(), &before), 0);
    // A folder where the main protocol page's hourly chart goes: the next report cannot put it there.
    ASSERT_EQ(::unlink((images + "/qnhly.png").c_str()), 0);
    ASSERT_EQ(::mkdir((images + "/qnhly.png").c_str(), 0755), 0);
    writeReport();
    // The whole text is compared, so the path in the message must be the chart's final place and
    // not that of a temporary file.
    EXPECT_EQ(writer.FirstFailure(), "The chart " + images + "/qnhly.png could not be written.");
    for (const std::string& chart : charts) {
        if (chart == "qnhly.png") continue;
        EXPECT_TRUE(IsFile(images + "/" + chart)) << chart;
    }
    // Written again, not left from the first report.
    struct stat after {};
    ASSERT_EQ(::stat((images + "/qnWkly.png").c_str(), &after), 0);
    // The new chart is written beside the old one before it takes its place, so both exist for a
    // moment and cannot share an inode number. An equal number would mean that the file of the
    // first report was still there. One link means that no second name for the file is left.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_TRUE(IsFile(std::filesystem::path(images).parent_path().string() + "/quillane.html"));
    // No temporary (a name starting with a dot) is left.
    std::set<std::string> leftover;
    for (const std::string& name : FilesIn(images)) {
        if (name[0] == '.') leftover.insert(name);
    }
    // The message is put together only when the check fails. The set then has a first element,
    // which an empty one would not.
    EXPECT_TRUE(leftover.empty()) << *leftover.begin();
    writer.SetApp(nullptr);
}

// Temporaries that killed reports left beside any chart (an action's, a period's, a summary's,
// whether drawn ahead or by the report) are removed once they are a minute old, as the pages' are;
// a fresh one, perhaps another writer's, stays.
TEST_F(HtmlReportTest, StaleTemporariesOfEveryChartAreRemoved) {
    CopyFixture();
    const std::string images = report_ + "/Images";
    std::filesystem::create_directories(images);
    // SiblingTempName puts the program's mark into the name. The mark and the age together decide
    // about removal: these names have the mark and get an old time below.
    const std::vector<std::string> stale = {SiblingTempName("Login Hourly Chart.png", "Ab12Cd"),
                                            SiblingTempName("qnWkly.png", "x9Y8z7"), SiblingTempName("access.png", "QQQQQQ"),
                                            SiblingTempName("qnhly.png", "a1b2c3")};
    // A user's files beside the charts, old as they may be: no mark, so never the report's.
    const std::vector<std::string> users = {".qnMtly.png.part", ".Wkly.png.part.old", ".qnhly.png.a1b2c3",
                                            ".access.png.backup"};
    for (const std::string& name : users) {
        qntest::WriteFileBytes(images + "/" + name, "mine");
        // A time long past, so that it is the missing mark and not their youth that spares these
        // files.
        struct timeval old[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(utimes((images + "/" + name).c_str(), old), 0);
    }
    for (const std::string& name : stale) {
        qntest::WriteFileBytes(images + "/" + name, "half a chart");
        struct timeval old[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(utimes((images + "/" + name).c_str(), old), 0);
    }
    // The opposite case to the user's files: the mark is there, but the file has just been
    // written.
    const std::string fresh = images + "/" + SiblingTempName("access.png", "Fresh1");
    qntest::WriteFileBytes(fresh, "being written");
    // The first pass has the report draw its charts itself; the second saves, so the charts are
    // drawn ahead. The removal must work on both ways.
    for (bool drawnAhead : {false, true}) {
        SCOPED_TRACE(drawnAhead);
        SetSwitch(pref::SaveData, drawnAhead ? 1 : 0);
        for (const std::string& name : stale) {
            // The first pass has removed the stale files, so the second needs them made again. The
            // time is set in both passes, since writing a file makes it new.
            if (!qntest::FileExists(images + "/" + name)) qntest::WriteFileBytes(images + "/" + name, "half a chart");
            struct timeval old[2] = {{1700000000, 0}, {1700000000, 0}};
            ASSERT_EQ(utimes((images + "/" + name).c_str(), old), 0);
        }
        ASSERT_TRUE(RunFolder());
        EXPECT_TRUE(GetHtmlReport().FirstFailure().empty()) << GetHtmlReport().FirstFailure();
        for (const std::string& name : stale) EXPECT_FALSE(qntest::FileExists(images + "/" + name)) << name;
        for (const std::string& name : users) EXPECT_TRUE(qntest::FileExists(images + "/" + name)) << name;
        EXPECT_TRUE(qntest::FileExists(fresh));
        EXPECT_TRUE(IsFile(images + "/Login Hourly Chart.png"));
    }
}

// Pages are written by other threads while the report goes on: one that cannot be put in place is
// the report's failure once it ends, named by its path, and the other pages stand.
TEST_F(HtmlReportTest, APageNotWrittenFailsTheReportWhenItEnds) {
    CopyFixture();
    SetSwitch(pref::CreateReport, 0);
    ASSERT_TRUE(RunFolder());
    // A folder in the place of the voice page: a file cannot be renamed over it. The call also
    // makes report_ itself, which the run with CreateReport off did not need.
    std::filesystem::create_directories(report_ + "/voice.html");
    CHtmlReportWriter writer;
    writer.SetApp(&app_);
    for (int step = 0; step <= 18; ++step) {
        GetProcessingState().ReportStep = step;
        ASSERT_EQ(writer.RunStep(app_, RunWindow::Main), step + 1);
        // Not before the report's last step.
        if (step < 18) {
            EXPECT_TRUE(writer.FirstFailure().empty()) << step;
        }
    }
    // rfind with position 0 asks whether the text begins this way. The reason after the colon
    // comes from the system and is not pinned.
    EXPECT_EQ(writer.FirstFailure().rfind("The report file " + report_ + "/voice.html could not be written: ", 0), 0u)
        << writer.FirstFailure();
    for (const char* page : {"index.html", "quillane.html", "http.html", "control.html", "weeklylogins.html"}) {
        EXPECT_TRUE(IsFile(report_ + "/" + page)) << page;
    }
    // The page that failed is not the index, so the summary still names the report.
    EXPECT_EQ(Summary("report"), report_ + "/index.html");
    for (const std::string& name : FilesIn(report_)) EXPECT_NE(name[0], '.') << name;
    writer.SetApp(nullptr);
}

// The report's own pictures are the same at every run: one already in place as it is stays (the
// folder is spared its replacement), one that differs is written again.
TEST_F(HtmlReportTest, AssetsAlreadyInPlaceStayAndChangedOnesAreWrittenAgain) {
    CopyFixture();
    SetSwitch(pref::CreateReport, 0);
    ASSERT_TRUE(RunFolder());
    CHtmlReportWriter writer;
    writer.SetApp(&app_);
    // Step 0 puts the pictures in place, so running it twice is enough to see which files the
    // second run touches.
    GetProcessingState().ReportStep = 0;
    ASSERT_EQ(writer.RunStep(app_, RunWindow::Main), 1);
    const std::string images = writer.ImagesFolder();
    const std::string kept = images + "/collapse.png", changed = images + "/expand.png";
    const std::string keptBytes = qntest::ReadFileBytes(kept), changedBytes = qntest::ReadFileBytes(changed);
    ASSERT_FALSE(keptBytes.empty());
    ASSERT_FALSE(changedBytes.empty());
    struct stat keptBefore {};
    ASSERT_EQ(::stat(kept.c_str(), &keptBefore), 0);
    // The length stays the same and only the last byte differs, so a comparison by size alone
    // would take this file for the right picture.
    qntest::WriteFileBytes(changed, changedBytes.substr(0, changedBytes.size() - 1) + "x");
    GetProcessingState().ReportStep = 0;
    ASSERT_EQ(writer.RunStep(app_, RunWindow::Main), 1);
    struct stat keptAfter {};
    ASSERT_EQ(::stat(kept.c_str(), &keptAfter), 0);
    // An equal inode number shows that the file was left where it was; the same bytes alone would
    // also hold for a file written anew.
    EXPECT_EQ(keptAfter.st_ino, keptBefore.st_ino);
    EXPECT_EQ(qntest::ReadFileBytes(kept), keptBytes);
    EXPECT_EQ(qntest::ReadFileBytes(changed), changedBytes);
    EXPECT_TRUE(writer.FirstFailure().empty()) << writer.FirstFailure();
    writer.SetApp(nullptr);
}

// The charts drawn while a run saves its analysis are those its report would draw: the same files,
// byte for byte. A chart setting changed after they were drawn has the report draw its own.
TEST_F(HtmlReportTest, ChartsDrawnWhileTheAnalysisIsSavedAreTheReportsOwn) {
    CopyFixture();
    const std::string images = report_ + "/Images";
    // Collects name and bytes of each PNG directly in Images/. Comparing two such maps finds a
    // missing chart and an extra one as well as a changed one.
    auto charts = [&] {
        std::map<std::string, std::string> bytes;
        for (const std::string& name : FilesIn(images)) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
                bytes[name] = qntest::ReadFileBytes(images + "/" + name);
            }
        }
        return bytes;
    };
    // Does one run step by step instead of through RunFolder, so that the title colour can be
    // changed in the middle of it. The report folder is removed first: each result then holds only
    // files of its own run.
    auto runWithChartColour = [&](bool save, uint32_t colour, bool changeWhileSaving) {
        std::filesystem::remove_all(report_);
        SetSwitch(pref::SaveData, save ? 1 : 0);
        GetPreferences().SetInt(pref::ImTitleColor, static_cast<int32_t>(colour));
        app_.StartFolderRun(dir_.path());
        // The limit ends the test if a run never finishes. Normally HasRunWork stops the loop.
        for (int i = 0; i < 100000 && app_.HasRunWork(); ++i) {
            app_.RunStep();
            if (changeWhileSaving && app_.State() == kStateSaving) {
                // Turns over the 00FF0000 bits: 0x20408000 becomes 0x20BF8000. This is the colour
                // that otherColour is drawn with below.
                GetPreferences().SetInt(pref::ImTitleColor, static_cast<int32_t>(colour ^ 0x00FF0000u));
                changeWhileSaving = false;
            }
        }
        EXPECT_TRUE(GetHtmlReport().FirstFailure().empty()) << GetHtmlReport().FirstFailure();
        return charts();
    };
    const auto drawnByTheReport = runWithChartColour(false, 0x20408000u, false);
    ASSERT_TRUE(drawnByTheReport.count("qnhly.png"));
    ASSERT_TRUE(drawnByTheReport.count("Login Hourly Chart.png"));
    EXPECT_EQ(runWithChartColour(true, 0x20408000u, false), drawnByTheReport);
    const auto otherColour = runWithChartColour(false, 0x20408000u ^ 0x00FF0000u, false);
    // Shows that the colour does change the picture; otherwise the last comparison would pass even
    // with charts drawn before the change.
    EXPECT_NE(otherColour.at("Login Hourly Chart.png"), drawnByTheReport.at("Login Hourly Chart.png"));
    // Started in the first colour and switched while saving, the run must end with charts in the
    // second colour, the setting in force when the report is written.
    EXPECT_EQ(runWithChartColour(true, 0x20408000u, true), otherColour);
}

TEST_F(HtmlReportTest, SummaryPercentagesTotalAndDate) {
    CHtmlReportWriter writer;
    AnalysisState& a = GetAnalysisState();
    // Three logins in all: one is 33.33 %, two are 66.67 %, and the other ten of the twelve
    // protocols give the ten rows of 0.00 % counted below.
    a.ProtocolLogins[kCntQuillane] = 1;
    a.ProtocolLogins[kCntPop3] = 2;
    ASSERT_EQ(writer.CreateReportFolders(), 1);
    writer.WriteSummaryPage();
    std::string index = Page("index.html");
    EXPECT_NE(index.find("><B>Quillane</B></A></TD><TD class=\"style5\">1</TD>"
                         "<TD class=\"style5\">33.33 %</TD>"),
              std::string::npos);
    EXPECT_NE(index.find("><B>POP3</B></A></TD><TD class=\"style5\">2</TD>"
                         "<TD class=\"style5\">66.67 %</TD>"),
              std::string::npos);
    EXPECT_EQ(CountOf(index, ">0.00 %<"), 10u);
    EXPECT_NE(index.find(">3</TD><TD height=\"26\" class=\"style5\">100.0 %</TD>"),
              std::string::npos);
    // The time is printed without leading zeros, so 16:05:07 of the fixed clock reads 16:5:7.
    EXPECT_NE(index.find("<SPAN class=\"style4\"> Report generated on Sunday,December 13, 2026-16:5:7</SPAN>"),
              std::string::npos);
    // No login at all: every row 0.00 %, the total row still 100.0 %.
    a.ProtocolLogins[kCntQuillane] = 0;
    a.ProtocolLogins[kCntPop3] = 0;
    writer.Reset();
    ASSERT_EQ(writer.CreateReportFolders(), 1);
    writer.WriteSummaryPage();
    index = Page("index.html");
    EXPECT_EQ(CountOf(index, ">0.00 %<"), 12u);
    // A share of a total of zero is 0/0, which prints as "nan" in floating point. The page must
    // show 0.00 % for it.
    EXPECT_EQ(index.find("nan"), std::string::npos);
    EXPECT_NE(index.find(">100.0 %<"), std::string::npos);
}

TEST_F(HtmlReportTest, TableRowsOfHoursPlatformsAndFiles) {
    CHtmlReportWriter writer;
    ASSERT_EQ(writer.CreateReportFolders(), 1);
    AnalysisState& a = GetAnalysisState();
    a.HourlyLogins[kHbQuillane][7] = 4;
    std::string page;
    writer.AppendHourlyTable(page, 1, "h");
    EXPECT_NE(page.find(">07:00 - 07:59</TD><TD class=\"style5\">4</TD>"), std::string::npos);
    // The text stands once in each hour's row, so the count shows that hours without a login get a
    // row too.
    EXPECT_EQ(CountOf(page, ":00 - "), 24u);
    // The hourly table brings its own chart with it. Called outside the report's steps, the file
    // is already in place when the call returns.
    EXPECT_TRUE(IsFile(report_ + "/Images/qnhly.png"));
    // Platforms: dos 1 and clui 3.
    for (const CountRow* row = PlatformPageTable(); row->name; ++row) {
        // Rows without a counter are passed over, and the counters that are not named are cleared,
        // so the total is exactly 4: dos has 1 of 4, 25.00 %, and clui 3 of 4, 75.00 %.
        if (row->counter) *row->counter = std::string(row->name) == "dos" ? 1 : std::string(row->name) == "clui" ? 3 : 0;
    }
    page.clear();
    writer.AppendTagCountTable(page, "o");
    EXPECT_NE(page.find("dos</FONT></B></TD><TD class=\"style5\">1</TD>"
                        "<TD class=\"style5\">25.00 %</TD>"),
              std::string::npos);
    EXPECT_NE(page.find("clui</FONT></B></TD><TD class=\"style5\">3</TD>"
                        "<TD class=\"style5\">75.00 %</TD>"),
              std::string::npos);
    EXPECT_EQ(CountOf(page, " %</TD>"), 12u);
    // A file of 1,572,864 bytes, another of none.
    InputFile big, empty;
    // 1,572,864 is 1.5 times 1,048,576, so a megabyte on this page is 1024 x 1024 bytes.
    big.size = 1572864;
    big.record.HasIpColumn = 1;
    Analysis().InputFiles.emplace("big.log", std::move(big));
    Analysis().InputFiles.emplace("empty.log", std::move(empty));
    page.clear();
    writer.AppendFileInfoTable(page);
    EXPECT_NE(page.find("<B>big.log</B></TD><TD class=\"style5\"><B>1.5 MB</B></TD>"
                        "<TD class=\"style5\"><B>Disabled</B></TD>"
                        "<TD class=\"style5\"><B>Enabled</B></TD>"),
              std::string::npos);
    EXPECT_NE(page.find("<B>0.0 MB</B>"), std::string::npos);
}

TEST_F(HtmlReportTest, ControlPageSectionsAndChartsOfEachAction) {
    Write("a.log", Header("20261207") +
                       "Login\tanna\t20261207\t071500\t10.0.0.1\tSales\tGUI\tWindows\r\n"
                       "Upload\tanna\t20261207\t101500\t10.0.0.1\t\t\r\n"
                       "Logout\tanna\t20261207\t231500\t10.0.0.1\t\t\r\n");
    ASSERT_TRUE(RunFolder());
    const std::string page = Page("control.html");
    size_t last = 0;
    int i = 0;
    // The sections stand in the order in which the log first names the actions, and are numbered
    // from 0 in that order. Upload is the second, so its link shows the elements a1 and ab1.
    for (const char* action : {"Login", "Upload", "Logout"}) {
        const std::string id = std::to_string(i++);
        const size_t at = page.find("<SPAN class=\"paraheading\">" + std::string(action) + "</SPAN>");
        ASSERT_NE(at, std::string::npos) << action;
        EXPECT_GT(at, last) << action;
        last = at;
        EXPECT_NE(page.find("qnShow('a" + id + "'); qnShow('ab" + id + "');"), std::string::npos) << action;
        EXPECT_NE(page.find("<SPAN id=\"a" + id + "\">"), std::string::npos) << action;
        EXPECT_NE(page.find("<SPAN id=\"ab" + id + "\">"), std::string::npos) << action;
        // In the link the spaces of the action's chart name are written as %20, while the file on
        // disk keeps them.
        EXPECT_NE(page.find("src=\"Images/" + std::string(action) + "%20Hourly%20Chart.png\""), std::string::npos);
        EXPECT_TRUE(IsFile(report_ + "/Images/" + action + " Hourly Chart.png")) << action;
    }
    // The logout at 23:15:00 falls into the last row of the day.
    EXPECT_NE(page.find(">23:00 - 23:59</TD><TD class=\"style5\">1</TD>"), std::string::npos);
    ExpectSoundPages(report_);
}

TEST_F(HtmlReportTest, UserIdRowsAndFrequentUsers) {
    std::string log = Header("20261207");
    for (int u = 0; u < 7; ++u) log += "Login\tgui" + std::to_string(u) + "\t20261207\t081500\t10.0.0.1\tSales\tGUI\tWindows\r\n";
    for (int u = 0; u < 25; ++u) {
        // User u logs in u % 3 + 1 times. Of the 25 users, eight (pop2, pop5 up to pop23) have
        // three logins and eight have two, so a list of ten takes all the threes and two of the
        // twos.
        for (int n = 0; n <= u % 3; ++n) log += "Login\tpop" + std::to_string(u) + "\t20261207\t091500\t10.0.0.2\tSales\tInternet\tPOP\r\n";
    }
    Write("a.log", log);
    SetSwitch(pref::FrequentUsers, 10);
    ASSERT_TRUE(RunFolder());
    const std::string quillane = Page("quillane.html");
    const size_t start = quillane.find("<!-- UserID Table Start-->");
    const size_t end = quillane.find("<!-- UserID Table End -->");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string table = quillane.substr(start, end - start);
    // Three user IDs go into a row. Seven users need three rows, which is nine cells, and the two
    // cells left over are filled with blanks.
    EXPECT_EQ(CountOf(table, "<TR><TD width=\"33%\""), 3u);
    EXPECT_EQ(CountOf(table, "&nbsp;"), 2u);
    EXPECT_NE(table.find(">gui6<"), std::string::npos);
    const std::string activity = Page("useractivity.html");
    const size_t pop = activity.find("POP3 Frequent Users");
    ASSERT_NE(pop, std::string::npos);
    // Cuts out the POP3 list alone. The page can hold such a list for other protocols too, and
    // their rows would spoil the count.
    const std::string top = activity.substr(pop, activity.find("<!--Top10 Table End -->", pop) - pop);
    EXPECT_EQ(CountOf(top, "<TR><TD class=\"style4\">"), 10u);
    // The first listed user has the most logins (3); ties go to the user met first.
    EXPECT_NE(top.find(">pop2</TD><TD class=\"style5\">3<"), std::string::npos);
    EXPECT_LT(top.find(">pop2<"), top.find(">pop5<"));

    // A limit of 0 leaves the lists out altogether, not merely empty.
    SetSwitch(pref::FrequentUsers, 0);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(Page("useractivity.html").find("<!--Top10 Table Start -->"), std::string::npos);
}

TEST_F(HtmlReportTest, OrgUnitTablesNumberOnAcrossFiles) {
    Write("a.log", Header("20261207") +
                       "Login\tanna\t20261207\t081500\t10.0.0.1\tSales\tGUI\tWindows\r\n"
                       "Login\tanna\t20261207\t091500\t10.0.0.1\tSales\tGUI\tWindows\r\n"
                       "Login\tbob\t20261207\t091500\t10.0.0.2\tSupport\tGUI\tWindows\r\n");
    Write("b.log", Header("20261208") + "Login\tcarl\t20261208\t081500\t10.0.0.3\tLab\tGUI\tWindows\r\n");
    ASSERT_TRUE(RunFolder());
    const std::string page = Page("orgunit.html");
    // The numbers are element ids, which must differ within the page. Sales and Support take 1 and
    // 2 under a.log, so Lab, the first unit of b.log, goes on with 3 instead of starting again at
    // 1.
    const size_t first = page.find("<SPAN id=\"1\">"), second = page.find("<SPAN id=\"2\">"),
                 fileB = page.find(">b.log</SPAN>"), third = page.find("<SPAN id=\"3\">");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(fileB, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, fileB);
    EXPECT_LT(fileB, third);
    EXPECT_EQ(CountOf(page, "<B>anna</B>"), 1u);  // two logins through one unit: listed once
    EXPECT_EQ(page.find("<SPAN id=\"4\">"), std::string::npos);
}

TEST_F(HtmlReportTest, IpTableWithoutAndWithCountryData) {
    CopyFixture();
    ASSERT_TRUE(RunFolder());
    std::string page = Page("ipactivity.html");
    EXPECT_EQ(page.find(">Country<"), std::string::npos);
    EXPECT_NE(page.find(">10.0.0.1</TD>"), std::string::npos);
    // Without country data the addresses are listed but no country is noted, so there is no flag
    // to export either.
    EXPECT_EQ(Analysis().CountriesSeen.GetCount(), 0);

    // Country data loaded, no range holding any address: every country "Unknown", with its flag.
    CountryLoader().Phase = 2;
    ASSERT_TRUE(RunFolder());
    page = Page("ipactivity.html");
    EXPECT_NE(page.find(">Country<"), std::string::npos);
    EXPECT_NE(page.find(">Unknown</TD><TD class=\"style5\"><IMG src=\"Images/world/Unknown.png\""),
              std::string::npos);
    const std::string flag = Page("Images/world/Unknown.png");
    ASSERT_GT(flag.size(), 8u);
    // The first byte of a PNG file is not text; the three after it spell the name of the format.
    EXPECT_EQ(flag.substr(1, 3), "PNG");
    // The fixture has more than one address, but they share the one country, so the list gets a
    // single key.
    EXPECT_EQ(Analysis().CountriesSeen.GetCount(), 1);
    ExpectSoundPages(report_);

    // A new run starts without the countries of the last one.
    CountryLoader().Phase = 0;
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(Analysis().CountriesSeen.GetCount(), 0);
}

TEST_F(HtmlReportTest, FlagsOfCodesWithoutAPictureShowUnknown) {
    CHtmlReportWriter writer;
    ASSERT_EQ(writer.CreateReportFolders(), 1);
    Analysis().CountriesSeen.AddKey("AP");
    Analysis().CountriesSeen.AddKey("AD");
    std::string error;
    // The export goes by CountriesSeen, which is why both codes are added by hand first. In a run
    // the IP page fills that list.
    ASSERT_TRUE(ExportCountryFlags(&error)) << error;
    const std::string ap = Page("Images/world/AP.png"), ad = Page("Images/world/AD.png");
    EXPECT_GT(ap.size(), 8u);
    EXPECT_GT(ad.size(), 8u);
    // Both codes get a file, so a page can link either. The pictures must differ, since AD has a
    // flag of its own and AP has none.
    EXPECT_NE(ap, ad);
    // The flag table was loaded for the export: every row of the country list but "UN".
    EXPECT_EQ(Analysis().CountryFlagTable.GetCount(), 244);
    EXPECT_EQ(Analysis().CountryFlagTable.Find("UN"), -1);
}

TEST_F(HtmlReportTest, LongAndBrokenValuesComeOutWholeEscapedAndValid) {
    CHtmlReportWriter writer;
    ASSERT_EQ(writer.CreateReportFolders(), 1);
    AnalysisData& d = Analysis();
    const std::string longUser = std::string(100 * 1024, 'u') + "<&>";
    // None of the three bytes past ASCII is valid here: FF starts no sequence, C3 needs a
    // continuation byte and meets a hyphen, and 80 is a continuation without a start. Each is read
    // as one character of the Windows-1252 code page and comes out as U+00FF, U+00C3 and U+20AC.
    const std::string brokenUnit = "Sales\xFF\xC3-\x80";
    const int login = d.RunActionTable.AddKey("Login");
    const int user = d.UserIdTable.AddKey(longUser);
    const int unit = d.OrgUnitTable.AddKey(brokenUnit);
    d.InputFileNames[0] = "a.log";
    // The event names its action, user and unit by table index, so the three keys have to be added
    // first. Its last field, 0x2, is the mask that AppendUserIdTable is asked for below.
    d.ActionUserEvents.Append(0, login, user, UserEvent{-1, unit, 0, 0x2});
    GetPreferences().SetByte(pref::FolderMode, 1);
    std::string page;
    writer.AppendUserIdTable(page, 0x2, "ui");
    writer.AppendOrgUnitTable(page, "ou");
    EXPECT_EQ(ValidUtf8(page), page);
    EXPECT_NE(page.find(std::string(100 * 1024, 'u') + "&lt;&amp;&gt;"), std::string::npos);
    EXPECT_NE(page.find("Sales\xC3\xBF\xC3\x83-\xE2\x82\xAC"), std::string::npos);
    // FF occurs nowhere in valid UTF-8, so finding one would mean that the unit went out
    // unconverted.
    EXPECT_EQ(page.find('\xFF'), std::string::npos);
}

TEST_F(HtmlReportTest, WhoisLinkIsOffUntilTheSettingsNameASearch) {
    CopyFixture();
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(Page("ipactivity.html").find("://"), std::string::npos);
    EXPECT_EQ(Page("ipactivity.html").find("_blank"), std::string::npos);

    ASSERT_TRUE(EnsureSettingsFolder());
    qntest::WriteFileBytes(GetSettingsFilePath(), "[QNSetup]\r\nWhoisSearch=https://whois.test/?q=\r\n");
    // The address holds a space and an ampersand because it is written twice, under different
    // rules: percent-encoded in the link (%20 and %26) and HTML-escaped as the text.
    Analysis().IpAddressTable.AddKey("10.9.9.9 &x");
    CHtmlReportWriter writer;
    ASSERT_EQ(writer.CreateReportFolders(), 1);
    std::string page;
    writer.AppendIpAddressTable(page, "ip");
    EXPECT_NE(page.find("<A href=\"https://whois.test/?q=10.0.0.1\" target=\"_blank\">10.0.0.1</A>"), std::string::npos);
    EXPECT_NE(page.find("href=\"https://whois.test/?q=10.9.9.9%20%26x\" target=\"_blank\">10.9.9.9 &amp;x</A>"),
              std::string::npos);
    // A prefix that is no web address leaves the addresses as text.
    qntest::WriteFileBytes(GetSettingsFilePath(), "[QNSetup]\r\nWhoisSearch=javascript:alert(1)//\r\n");
    // The settings file is read again at the call: the earlier prefix was in use a moment ago, and
    // the new contents count without another run.
    EXPECT_EQ(WhoisSearchPrefix(), "");
}

TEST_F(HtmlReportTest, DatedFoldersAreSelfContainedAndNumbered) {
    CopyFixture();
    SetSwitch(pref::DOWReport, 1);
    DateRecord today{};
    SecondsToDateRecord(GetNowSeconds(nullptr), &today);
    char base[64];
    // 13 December 2026 would give 20261213QNReport. The precision of two digits keeps month and
    // day at a fixed width, so the folders sort by date.
    std::snprintf(base, sizeof base, "%d%.2d%.2dQNReport", today.year, today.month, today.day);
    ASSERT_TRUE(RunFolder());
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    // The first folder of a day has no number and the second gets 1. The second run must neither
    // write into the first folder nor replace it.
    EXPECT_EQ(FilesIn(report_), (std::set<std::string>{base, std::string(base) + "1"}));
    for (const std::string& dated : {std::string(base), std::string(base) + "1"}) {
        const std::string folder = report_ + "/" + dated;
        EXPECT_TRUE(IsFile(folder + "/index.html")) << dated;
        EXPECT_TRUE(IsFile(folder + "/Images/style.css")) << dated;
        EXPECT_TRUE(IsFile(folder + "/Images/access.png")) << dated;
        EXPECT_TRUE(IsFile(folder + "/Images/qnhly.png")) << dated;
        ExpectSoundPages(folder);
    }
    EXPECT_EQ(Summary("report"), report_ + "/" + base + "1/index.html");
    EXPECT_EQ(GetPreferences().GetText(pref::DatedFolderName), report_ + "/" + base + "1");

    // Every name taken: the run stops at once and ends with status 4.
    for (int i = 2; i < 1000; ++i) ASSERT_TRUE(MakeFolderPath(report_ + "/" + base + std::to_string(i), 0755));
    ASSERT_TRUE(RunFolder(2000));
    EXPECT_EQ(app_.RunExitStatus(), 4);
    EXPECT_EQ(Summary("report"), "none");
    EXPECT_NE(GetHtmlReport().FirstFailure().find(std::string(base) + "999"), std::string::npos)
        << GetHtmlReport().FirstFailure();
    // The plain name and the numbers 1 to 999 make 1000 folders: the refused run has added
    // nothing.
    EXPECT_EQ(FilesIn(report_).size(), 1000u);
}

TEST_F(HtmlReportTest, ReportFolderBelowAFileEndsTheRunWithStatus4) {
    CopyFixture();
    qntest::WriteFileBytes(home_.root().file("plain"), "x");
    const std::string folder = home_.root().file("plain") + "/R";
    GetPreferences().SetText(pref::ReportFolder, folder);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 4);
    EXPECT_EQ(Summary("report"), "none");
    EXPECT_NE(GetHtmlReport().FirstFailure().find(folder), std::string::npos) << GetHtmlReport().FirstFailure();
    // The file that stood in the way is neither replaced nor changed.
    EXPECT_EQ(qntest::ReadFileBytes(home_.root().file("plain")), "x");
}

// A run that saves has the report's charts drawn ahead while it saves; when the report's folder
// then cannot be made (or is refused), those charts are let go: the run ends with the failure and
// none is written where the refused folder points.
TEST_F(HtmlReportTest, ARefusedReportFolderLetsTheChartsDrawnAheadGo) {
    CopyFixture();
    qntest::WriteFileBytes(home_.root().file("plain"), "x");
    const std::string linked = home_.root().file("linked");
    std::filesystem::create_directories(linked);
    std::filesystem::create_directories(home_.root().file("elsewhere"));
    std::filesystem::create_directory_symlink(home_.root().file("elsewhere"), linked + "/Images");
    // Two kinds of refusal: the first folder cannot be made because its parent is a regular file;
    // the second exists, but its Images/ is a link to another folder.
    for (const std::string& folder : {home_.root().file("plain") + "/R", linked}) {
        SCOPED_TRACE(folder);
        GetPreferences().SetText(pref::ReportFolder, folder);
        SetSwitch(pref::SaveData, 1);
        app_.StartFolderRun(dir_.path());
        bool reported = false;
        for (int i = 0; i < 100000 && app_.HasRunWork(); ++i) {
            // The state is read before the step and again after it, so reported means that the run
            // entered the report and left it, not merely that the loop came to an end.
            const bool inReport = app_.State() == kStateReport;
            app_.RunStep();
            if (inReport && app_.State() != kStateReport) reported = true;
        }
        EXPECT_TRUE(reported);
        EXPECT_EQ(app_.RunExitStatus(), 4);
        EXPECT_NE(GetHtmlReport().FirstFailure().find(folder), std::string::npos) << GetHtmlReport().FirstFailure();
        EXPECT_TRUE(FilesIn(home_.root().file("elsewhere")).empty());
    }
}

TEST_F(HtmlReportTest, ListsNoPageUsesAndTheFreeImages) {
    Write("a.log", Header("20261207") +
                       "Login\tanna\t20261207\t081500\t10.0.0.1\tSales\tInternet\tPOP\r\n"
                       "Login\tbob\t20261207\t091500\t10.0.0.2\tSales\tGUI\tWindows\r\n"
                       "Login\tcarl\t20261207\t101500\t10.0.0.3\tSales\tInternet\tPOP\r\n");
    SetSwitch(pref::CreateReport, 0);
    ASSERT_TRUE(RunFolder());
    CHtmlReportWriter writer;
    std::string page;
    // The mask 0x20000 picks the logins through Internet and POP. bob came in through the GUI and
    // stays out, so the single row reads anna, carl and one blank cell.
    writer.AppendUserIdTablePlain(page, 0x20000);
    // Unlike the table on the pages, the plain one has no element with an id around it that a link
    // could show or hide.
    EXPECT_EQ(page.find("<SPAN id="), std::string::npos);
    EXPECT_NE(page.find(">anna</TD><TD width=\"33%\" class=\"style5\">carl</TD><TD width=\"33%\" class=\"style5\">&nbsp;</TD>"),
              std::string::npos);
    page.clear();
    writer.AppendLoginUserList(page, 0, 0x20000);
    EXPECT_EQ(CountOf(page, "<TR><TD nowrap align=\"center\">"), 2u);
    EXPECT_NE(page.find(">Login UserID<"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</table>");
    page.clear();
    // The two helpers write different widths for the same height: 620 here and 600 in
    // AppendImageRow. The space in the name becomes %20 in the link.
    writer.AppendImage(page, "a b.png");
    writer.AppendImageRow(page, "c.png");
    EXPECT_NE(page.find("<IMG src=\"Images/a%20b.png\" width=\"620\" height=\"290\""), std::string::npos);
    EXPECT_NE(page.find("<IMG src=\"Images/c.png\" width=\"600\" height=\"290\""), std::string::npos);
    // Users Daily Activity off: no user list at all.
    SetSwitch(pref::UsersDailyActivity, 0);
    page.clear();
    writer.AppendUserIdTable(page, 0x20000, "ui");
    EXPECT_TRUE(page.empty());
}

TEST_F(HtmlReportTest, LongReportFolderKeepsOneWholeDatedFolder) {
    CopyFixture();
    SetSwitch(pref::DOWReport, 1);
    // A report folder the setting holds whole, whose dated folder's path is longer than 255 bytes.
    std::string folder = report_;
    while (folder.size() < 190) folder += "/" + std::string(60, 'f');
    // Fills the path up to exactly 250 bytes: a path of 200 gets a slash and 49 letters. The long
    // path is made of several names because a single file name may not be longer than 255 bytes on
    // common file systems.
    folder += "/" + std::string(250 - folder.size() - 1, 'g');
    GetPreferences().SetText(pref::ReportFolder, folder);
    ASSERT_EQ(GetPreferences().GetText(pref::ReportFolder), folder);
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    const std::set<std::string> dated = FilesIn(folder);
    // Exactly one folder: a report that lost the end of the path somewhere would leave a second
    // one under a shortened name.
    ASSERT_EQ(dated.size(), 1u);
    const std::string whole = folder + "/" + *dated.begin();
    EXPECT_EQ(Summary("report"), whole + "/index.html");
    EXPECT_GT(whole.size(), 255u);
    EXPECT_GT(FilesIn(whole).size(), 10u);
    // The setting keeps the first 255 bytes. The 250 of the folder, a slash and the 16 of a name
    // like 20261213QNReport make 267, so the report has to carry the whole path itself and cannot
    // read it back from here.
    EXPECT_EQ(GetPreferences().GetText(pref::DatedFolderName), whole.substr(0, 255));
    ExpectSoundPages(whole);
}

TEST_F(HtmlReportTest, NoUnitCollectedMeansNoUnitPageAndNoLinkToIt) {
    // The unit switches are on from SetUp; it is the log that has no unit column. The page depends
    // on both.
    Write("a.log", Header("20261207", true, false) + "Login\tanna\t20261207\t081500\t10.0.0.1\tGUI\tWindows\r\n");
    ASSERT_TRUE(RunFolder());
    EXPECT_EQ(app_.RunExitStatus(), 0);
    EXPECT_FALSE(IsFile(report_ + "/orgunit.html"));
    for (const std::string& name : FilesIn(report_)) {
        if (name.size() > 5 && name.substr(name.size() - 5) == ".html") {
            // A link to a page that was not written would be broken, so the menu of each page has
            // to follow the same rule as the page itself.
            EXPECT_EQ(Page(name).find("orgunit.html"), std::string::npos) << name;
        }
    }
    EXPECT_NE(Page("index.html").find("\"ipactivity.html\""), std::string::npos);
    ExpectSoundPages(report_);
}

// The pages of a whole report keep their bytes: the size and an FNV-1a hash of every page of a run
// over the fixture logs and a generated one (users, units, addresses, client versions), all
// switches on, at the fixed clock; once with pages written whole and once with large pages handed
// to their files in pieces of a few bytes, which must not change a byte.
TEST_F(HtmlReportTest, WholeReportKeepsItsBytes) {
    CopyFixture();
    Write("c.log", qntest::ReadFileBytes(qntest::FixturePath("report_bytes/c.log")));
    for (size_t s : kProtocolSwitches) SetSwitch(s);
    SetSwitch(pref::FrequentUsers, 10);
    struct PageBytes {
        const char* name;
        size_t size;
        uint64_t hash;
    };
    // The numbers hang on the page templates, the fixture logs, the switches and FixedNow. A
    // change to one of these shows up here, and the size tells a text that has grown from one that
    // has only changed.
    const PageBytes expected[] = {
        {"cifs.html", 15142, 0xdcabd9f4221a70b3ull},
        {"control.html", 118429, 0x74258a043097b1c3ull},
        {"finger.html", 15146, 0x16ec7c526a3b8743ull},
        {"ftp.html", 15128, 0xb923954ac52f7b0eull},
        {"gateway.html", 15299, 0x5a3af7d611888113ull},
        {"hourlylogins.html", 25988, 0x1859158ef2bc8ceeull},
        {"http.html", 15138, 0xf8255c2d49803206ull},
        {"imap4.html", 15283, 0x90f973ff37cdc010ull},
        {"index.html", 18415, 0x1e981baabafe3700ull},
        {"ipactivity.html", 9748, 0xa7c0da5b8fe65843ull},
        {"ldap.html", 14998, 0xd29663e8c119850eull},
        {"nntp.html", 14998, 0xfb8ea802845ce738ull},
        {"orgunit.html", 23934, 0xb0fbdf220ab09883ull},
        {"pop3.html", 15137, 0x37e4a4115c008c75ull},
        {"quillane.html", 24408, 0x4feb3ef534284a27ull},
        {"smtp.html", 14998, 0x629829522b06ac0cull},
        {"useractivity.html", 16769, 0x73eabc935163a4efull},
        {"voice.html", 15143, 0xfcf750daf272610eull},
        {"weeklylogins.html", 19645, 0x097ca00ebb7b2144ull},
        {"yearlylogins.html", 21518, 0xfa0328cbdbbbd511ull},
    };
    std::set<std::string> listed;
    for (const PageBytes& e : expected) listed.insert(e.name);
    // Piece sizes 0 and 1 are the two extremes, whole pages and as finely cut as can be; 100 cuts
    // at other places, such as inside a tag or a character.
    for (size_t piece : {size_t{0}, size_t{1}, size_t{100}}) {
        SCOPED_TRACE(piece);
        GetHtmlReport().SetPagePieceBytes(piece);
        ASSERT_TRUE(RunFolder());
        ASSERT_EQ(app_.RunExitStatus(), 0);
        std::set<std::string> pages;
        for (const std::string& name : FilesIn(report_)) {
            if (name.size() > 5 && name.substr(name.size() - 5) == ".html") pages.insert(name);
        }
        EXPECT_EQ(pages, listed);
        for (const PageBytes& e : expected) {
            const std::string page = Page(e.name);
            uint64_t hash = 14695981039346656037ull;
            // The bytes are taken as unsigned: as plain char, one of 0x80 or more could be
            // negative, and its sign would spread over the upper bits of the hash. The
            // multiplication wraps at 64 bits, as the hash wants.
            for (unsigned char c : page) hash = (hash ^ c) * 1099511628211ull;
            EXPECT_EQ(page.size(), e.size) << e.name;
            EXPECT_EQ(hash, e.hash) << e.name;
        }
    }
    // The piece size belongs to the shared report object, so it is set back to whole pages for the
    // tests that follow.
    GetHtmlReport().SetPagePieceBytes(0);
}

// A large client-version table lists every entry once, in the byte order of the texts
// "<user>_<version>_<file>\r", whatever bytes the user IDs hold: versions and files order as
// text ("10" before "9"), and IDs that go on with "_" mix with the entries of the ID they begin.
TEST_F(HtmlReportTest, LargeClientVersionTableKeepsKeyOrder) {
    AnalysisData& d = Analysis();
    d.ClientVersions.Clear();
    d.UserIdTable.Clear();
    // First bytes from both ends of the range, the zero byte included. A comparison of signed
    // characters would put C3 and FF before the letters, and one that stops at a zero byte would
    // lose what follows it.
    const std::string firsts = std::string("\x01 0_azAZ\x7f\xc3\xff", 12) + std::string(1, '\0');
    // The map serves as the expected order: std::string compares its characters as unsigned bytes,
    // independently of how the table sorts.
    std::map<std::string, int> byText;  // text to the entry's version
    auto add = [&](const std::string& user, int32_t version, int32_t file) {
        // Every seventh user of the loop below is a single byte, so the same entry comes round
        // again and again. What Add does not take is left out of the expected rows too.
        if (d.ClientVersions.Add(d.UserIdTable.AddKey(user), version, file)) {
            byText[CClientVersionStore::KeyText(user, version, file)] = version;
        }
    };
    for (int i = 0; i < 6000; ++i) {
        std::string user(1, firsts[static_cast<size_t>(i) % firsts.size()]);
        // 7919 has no factor in common with 6000, so the number is a different one for each i and
        // the users arrive scrambled, not already in order.
        user += (i % 7 == 0) ? "" : "u" + std::to_string(i * 7919 % 6000);
        // The versions are 9, 1101 and 1102. As text 1101 comes before 9, so a table sorted by
        // number would fail.
        add(user, i % 3 == 0 ? 9 : 1100 + i % 3, i % 2 == 0 ? 0 : 1);
    }
    add("", 10, 0);
    add("a_10", 9, 0);
    // The texts of the last two entries are "a_10_9_0" and "a_10_9", each closed by a carriage
    // return. They part after the 9, where the carriage return is lower than the underscore, so
    // the entry of a comes before that of a_10, although a_10 was added first.
    add("a", 10, 9);
    // Equal sizes mean that no two different entries share a text; the map would have merged them
    // and the expected list would be too short.
    ASSERT_EQ(byText.size(), d.ClientVersions.Size());
    // The rows' version cells in the texts' order.
    std::vector<int> expected;
    for (const auto& [text, version] : byText) expected.push_back(version);
    CHtmlReportWriter writer;
    std::string page;
    writer.AppendClientVersionTable(page, "qn");
    std::vector<int> seen;
    const std::string rowEnd = "</B></TD></TR>\r";
    // The version is the last cell of a row. From each row end the search goes back to the nearest
    // opening tag, and the 3 skips the length of that tag, so the number starts right there.
    for (size_t at = page.find(rowEnd); at != std::string::npos; at = page.find(rowEnd, at + 1)) {
        const size_t start = page.rfind("<B>", at) + 3;
        seen.push_back(std::stoi(page.substr(start, at - start)));
    }
    EXPECT_EQ(seen, expected);
    d.ClientVersions.Clear();
    d.UserIdTable.Clear();
}

using OrgUnitPage = HtmlReportTest;

// Logins without a unit (an empty unit field, or a file without the unit column) belong to no
// unit's section: no nameless section lists them, and no page keeps an unreplaced tag.
TEST_F(OrgUnitPage, LoginsWithoutAUnitMakeNoSection) {
    Write("a.log", Header("20261207") +
                       "Login\tanna\t20261207\t081500\t10.0.0.1\tSales\tGUI\tWindows\r\n"
                       "Login\tbob\t20261207\t091500\t10.0.0.2\t\tGUI\tWindows\r\n");
    // The header says that there is no unit column, so carl's row has no field for it. bob's row
    // in a.log has the field but leaves it empty; these are the two ways to have no unit.
    Write("b.log", Header("20261208", true, false) + "Login\tcarl\t20261208\t081500\t10.0.0.3\tGUI\tWindows\r\n");
    ASSERT_TRUE(RunFolder());
    const std::string page = Page("orgunit.html");
    EXPECT_NE(page.find("<SPAN id=\"1\">"), std::string::npos);
    // Sales is section 1. A section 2 could only be a nameless one made for bob or carl.
    EXPECT_EQ(page.find("<SPAN id=\"2\">"), std::string::npos);
    EXPECT_EQ(CountOf(page, "<B>anna</B>"), 1u);
    EXPECT_EQ(page.find("<B>bob</B>"), std::string::npos);
    EXPECT_EQ(page.find("<B>carl</B>"), std::string::npos);
    // The file without unit data shows its sub-title only.
    EXPECT_NE(page.find(">b.log</SPAN>"), std::string::npos);
    ExpectSoundPages(report_);
}

TEST_F(OrgUnitPage, NoPageOfTheFixtureRunsHoldsAnUnreplacedTag) {
    CopyFixture();
    ASSERT_TRUE(RunFolder());
    ExpectSoundPages(report_);
    // A Format 7 file without a unit column beside one with units.
    app_.ClearAnalysisTables();
    ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    GetHtmlReport().Reset();
    Write("c.log", Header("20261209", false, false) + "Login\tdora\t20261209\t081500\tGUI\tWindows\r\n");
    const std::string second = home_.root().file("R2");
    // A folder of its own, so that pages of the first run, such as its unit page, are not checked
    // as if the second had written them.
    GetPreferences().SetText(pref::ReportFolder, second);
    ASSERT_TRUE(RunFolder());
    ExpectSoundPages(second);
}

using HostileFiles = HtmlReportTest;

// A report folder, or its Images/, that is a link to a folder elsewhere is never written through.
TEST_F(HostileFiles, ALinkedReportFolderOrImagesFolderEndsTheReportWithStatus4) {
    // First a real report folder whose Images/ is the link, then the report folder itself as the
    // link.
    for (const bool images : {true, false}) {
        SCOPED_TRACE(images ? "Images/" : "the report folder");
        app_.ClearAnalysisTables();
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        GetHtmlReport().Reset();
        CopyFixture();
        const std::string outside = home_.root().file(images ? "outside-images" : "outside-report");
        // The target has to exist. A write through the link would then succeed, and the empty
        // folder at the end shows that none was tried.
        ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
        const std::string report = home_.root().file(images ? "RI" : "RL");
        if (images) {
            ASSERT_EQ(mkdir(report.c_str(), 0755), 0);
            ASSERT_EQ(symlink(outside.c_str(), (report + "/Images").c_str()), 0);
        } else {
            ASSERT_EQ(symlink(outside.c_str(), report.c_str()), 0);
        }
        GetPreferences().SetText(pref::ReportFolder, report);
        ASSERT_TRUE(RunFolder());
        EXPECT_EQ(app_.RunExitStatus(), 4);
        EXPECT_EQ(Summary("report"), "none");
        // The message has to give the reason, since the folder exists and looks usable to the
        // user.
        EXPECT_NE(GetHtmlReport().FirstFailure().find("symbolic link"), std::string::npos)
            << GetHtmlReport().FirstFailure();
        EXPECT_EQ(FilesIn(outside), std::set<std::string>{});
    }
}

TEST_F(HostileFiles, TheNextReportRemovesStaleTemporariesOfItsFiles) {
    CopyFixture();
    ASSERT_TRUE(RunFolder());
    ASSERT_EQ(app_.RunExitStatus(), 0);
    const std::vector<std::string> stale{report_ + "/" + SiblingTempName("index.html", "a1B2c3"),
                                         report_ + "/" + SiblingTempName("orgunit.html", "ZZZZZZ"),
                                         report_ + "/Images/" + SiblingTempName("hourly.png", "x9y8z7")};
    const std::string fresh = report_ + "/" + SiblingTempName("index.html", "new123");
    const std::string other = report_ + "/.index.html.a1B2c3";  // a user's: no mark
    for (const std::string& path : stale) qntest::WriteFileBytes(path, "partial");
    qntest::WriteFileBytes(fresh, "partial");
    qntest::WriteFileBytes(other, "partial");
    // The user's file gets the same age as the stale ones and even ends in the same letters as the
    // first of them, so the missing mark is the only thing that can keep it.
    for (const std::string& path : {stale[0], stale[1], stale[2], other}) {
        // Two minutes, twice the age at which a temporary counts as left behind.
        const time_t old = time(nullptr) - 120;
        const timeval times[2] = {{old, 0}, {old, 0}};
        ASSERT_EQ(utimes(path.c_str(), times), 0);
    }
    app_.ClearAnalysisTables();
    ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    GetHtmlReport().Reset();
    ASSERT_TRUE(RunFolder());
    ASSERT_EQ(app_.RunExitStatus(), 0);
    for (const std::string& path : stale) EXPECT_FALSE(IsFile(path)) << path;
    EXPECT_TRUE(IsFile(fresh));  // a report being written elsewhere now
    EXPECT_TRUE(IsFile(other));  // no temporary of the program's
}

// The image-folder copy the report does not use: the program image folder's pictures and style
// sheet into Images/, and with the IP page on its flags into Images/world/.
TEST_F(HtmlReportTest, CopyImageFolderCopiesTheProgramPicturesAndFlags) {
    CHtmlReportWriter writer;
    // Has to come before ProgramImageFolder is asked, which gives the path that is set here.
    writer.SetImagePath();
    const std::string program = writer.ProgramImageFolder();
    ASSERT_FALSE(IsFile(program)) << program << " is in the way";
    // The destructor removes the folder on every way out of the test, also when an ASSERT returns
    // early, so no pictures are left for a later run to find.
    struct Cleanup {
        std::string folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } cleanup{program};
    ASSERT_TRUE(std::filesystem::create_directories(program + "/world"));
    for (const char* name : {"a.png", "b.gif", "style.css", "notes.txt", "world/FR.png", "world/DE.png"}) {
        // Each file holds its own name, so that a copy can be traced to its source: FR.png must
        // arrive with "world/FR.png" in it. notes.txt is neither picture nor style sheet and must
        // stay behind.
        qntest::WriteFileBytes(program + "/" + name, name);
    }
    SetSwitch(pref::IPActivityOutPut, 1);
    EXPECT_TRUE(writer.CopyImageFolder());
    EXPECT_EQ(FilesIn(report_ + "/Images"), (std::set<std::string>{"a.png", "b.gif", "style.css", "world"}));
    EXPECT_EQ(FilesIn(report_ + "/Images/world"), (std::set<std::string>{"DE.png", "FR.png"}));
    EXPECT_EQ(qntest::ReadFileBytes(report_ + "/Images/world/FR.png"), "world/FR.png");
    // Copying the flags moves the writer's own path on to world, which is why the second half
    // starts with a new writer.
    EXPECT_EQ(writer.ProgramImageFolder(), program + "/world");
    // Without the IP page, no flags.
    CHtmlReportWriter second;
    second.SetImagePath();
    SetSwitch(pref::IPActivityOutPut, 0);
    // Removes the flags copied by the first half; left in place, they would look like work of the
    // second writer.
    std::filesystem::remove_all(report_);
    EXPECT_TRUE(second.CopyImageFolder());
    EXPECT_EQ(FilesIn(report_ + "/Images"), (std::set<std::string>{"a.png", "b.gif", "style.css"}));
}
