// The web windows played by qn-script after a web log run: View opens Web Stats with the summary
// counts of the builders, its small charts and its views; the host sites and address panes show
// the builders' tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"

namespace {

std::string WebFolder() { return qntest::FixturePath("voiceweb/web"); }

class WebStatsWindow : public ::testing::Test {
protected:
    qntest::ProgramResult Play(const std::vector<std::string>& lines, std::vector<std::string> extra = {}) {
        std::string text = "click #1002\nidle\nclick #1003\nidle\n";
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args = {"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + WebFolder(),
                                         "--set", "Loadiptocountry=0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    // A builder's table as the table tool prints it over the same folder.
    std::string Builder(const std::vector<std::string>& operation) {
        std::vector<std::string> args = {"--run", WebFolder(), "--set", "Loadiptocountry=0", "--raw"};
        args.insert(args.end(), operation.begin(), operation.end());
        const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, args, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // A pane's export without its byte-order mark, its rows ended by CR as the builders end them
    // and without the trailing tab of each row.
    std::string Exported(const std::string& path) {
        std::string text = qntest::ReadFileBytes(path);
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        std::string out;
        for (size_t from = 0, at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
            std::string row = text.substr(from, at - from);
            if (!row.empty() && row.back() == '\t') row.pop_back();
            out += row + "\r";
        }
        return out;
    }
    static bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }
    qntest::TempDir tmp_;
};

}  // namespace

TEST_F(WebStatsWindow, ViewAfterAWebRunOpensItWithTheBuildersCounts) {
    const std::string day = tmp_.file("day.png");
    const auto r = Play({"windows", "text #1005", "text #1023", "text #1019", "text #1021", "text #1011", "text #1013",
                         "text #1086", "picture #1090 " + day, "picture #1092 " + tmp_.file("week.png"),
                         "picture #1093 " + tmp_.file("month.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Quillane Log Vazozaza - Web Stats")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1005=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1023=4")) << r.out;
    const struct {
        const char* line;
        const char* kind;
    } counts[] = {{"#1019=", "2"}, {"#1021=", "1"}, {"#1011=", "8"}, {"#1013=", "4"}};
    for (const auto& c : counts) {
        std::string count = Builder({"CountWebAgentEntries", "-1", c.kind});
        ASSERT_FALSE(count.empty());
        count.pop_back();
        EXPECT_TRUE(Has(r.out, c.line + count)) << c.line << "\n" << r.out;
    }
    EXPECT_EQ(qntest::ReadFileBytes(day).compare(1, 3, "PNG"), 0);
}

TEST_F(WebStatsWindow, ViewsShowTheBuildersTables) {
    const struct {
        const char* command;
        int box;
        std::vector<std::string> builder;
    } cases[] = {
        {"command 7091", 1065, {"BuildWebHostHitsTable", "-1"}},
        {"command 7093", 1130, {"BuildWebHostItemTable", "-1", "1", "1"}},
        {"command 7097", 1130, {"BuildWebHostItemTable", "-1", "5", "0"}},
        {"command 7098", 1130, {"BuildWebEntryExitTable", "-1", "0"}},
        {"command 7090", 1074, {"BuildWebAgentTable", "-1", "1", "1"}},
    };
    for (const auto& c : cases) {
        const std::string file = tmp_.file("pane.txt");
        const auto r = Play({c.command, "export #" + std::to_string(c.box) + " " + file});
        ASSERT_EQ(r.status, 0) << c.command << ": " << r.err;
        EXPECT_EQ(Exported(file), Builder(c.builder)) << c.command;
    }
}

TEST_F(WebStatsWindow, VisitsShowTheFirstEnabledPeriod) {
    const auto r = Play({"command 7083", "text #1086", "text #1600"}, {"--set", "WebDay=0", "--set", "WebWeek=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "#1086=3")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1600=6007")) << r.out;
}

TEST_F(WebStatsWindow, HostileLogOpensEveryView) {
    const std::string folder = tmp_.file("hostile");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    qntest::WriteFileBytes(folder + "/hostile-web.log", qntest::ReadFileBytes(qntest::FixturePath("readers/hostile-web.log")));
    std::string text = "click #1002\nidle\nclick #1003\nidle\n";
    for (int c : {7082, 7083, 7084, 7085, 7090, 7091, 7092, 7093, 7094, 7095, 7096, 7097, 7098, 7099, 7100, 7101, 7102, 7082})
        text += "command " + std::to_string(c) + "\n";
    text += "windows\n";
    const std::string script = tmp_.file("hostile.txt");
    qntest::WriteFileBytes(script, text);
    const auto r = qntest::RunProgram(QN_SCRIPT_PATH, {"--script", script, "--set", "FolderMode=1", "--set",
                                                       "LogFolder=" + folder}, tmp_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Quillane Log Vazozaza - Web Stats")) << r.out;
}

// ---- The window's picture: headless against its golden, and the same on the X display.
// QN_UPDATE_GOLDENS=1 rewrites it (only on purpose, with the reason in the commit).

namespace {

const std::vector<std::string> kSummaryViews = {"--set", "WebSummary=1", "--set", "WebHostSites=1", "--set", "WebOS=1",
                                                "--set", "WebIP=1", "--set", "WebByLocation=1"};

}  // namespace

TEST_F(WebStatsWindow, GoldenPictureOfTheSummary) {
    const std::string out = tmp_.file("web_stats.png");
    const auto r = Play({"grab-window " + out}, kSummaryViews);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string golden = qntest::FixturePath("desktop/web_stats.png");
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, golden, &first), 0) << first;
}

TEST_F(WebStatsWindow, X11GrabEqualsTheGolden) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("x11-web_stats.png");
    std::vector<std::string> args = kSummaryViews;
    args.push_back("--x11");
    const auto r = Play({"grab-window " + out}, args);
    if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath("desktop/web_stats.png"), &first), 0) << first;
}
