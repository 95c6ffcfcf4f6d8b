// The web windows played by qn-script after a web log run: View opens Web Stats with the summary
// counts of the builders, its small charts and its views; the host sites and address panes show
// the builders' tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"

namespace {

std::string WebFolder() { return qntest::FixturePath("voiceweb/web"); }

class WebStatsWindow : public ::testing::Test {
protected:
    qntest::ProgramResult Play(const std::vector<std::string>& lines, std::vector<std::string> extra = {}) {
        return PlayIn(WebFolder(), lines, std::move(extra));
    }
    qntest::ProgramResult PlayIn(const std::string& folder, const std::vector<std::string>& lines,
                                 std::vector<std::string> extra = {}) {
        std::string text = "click #1002\nidle\nclick #1003\nidle\n";
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args = {"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + folder,
                                         "--set", "Loadiptocountry=0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    // The window the steps leave in front, grabbed headless and compared with its golden, then
    // grabbed on the X display (when there is one) and compared with the same golden.
    void ExpectGoldenHeadlessAndOnX11(const std::vector<std::string>& steps, const std::vector<std::string>& extra,
                                      const std::string& name) {
        const std::string golden = qntest::FixturePath("desktop/" + name);
        std::vector<std::string> lines = steps;
        lines.push_back("grab-window " + tmp_.file(name));
        const auto r = Play(lines, extra);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string first;
        EXPECT_EQ(qntest::GoldenDifferences(tmp_.file(name), golden, &first), 0) << first;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        std::vector<std::string> args = extra;
        args.push_back("--x11");
        lines.back() = "grab-window " + tmp_.file("x11-" + name);
        const auto x = Play(lines, args);
        if (x.status == 1 && x.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << x.err;
        ASSERT_EQ(x.status, 0) << x.err;
        EXPECT_EQ(qntest::PngDifferences(tmp_.file("x11-" + name), golden, &first), 0) << first;
    }
    // A builder's table as the table tool prints it over the same folder.
    std::string Builder(const std::vector<std::string>& operation, const std::string& folder = WebFolder()) {
        std::vector<std::string> args = {"--run", folder, "--set", "Loadiptocountry=0", "--raw"};
        args.insert(args.end(), operation.begin(), operation.end());
        const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, args, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // A pane's export without its byte-order mark and its line of titles, its rows ended by CR as
    // the builders end them.
    std::string Exported(const std::string& path) {
        std::string out;
        for (char c : viewertest::NormaliseTableExport(qntest::ReadFileBytes(path))) out += c == '\n' ? '\r' : c;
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
    // Each view's table as a user sees it: a view that opens on its chart has its table tab
    // brought forward first.
    const struct {
        const char* command;
        const char* tab;
        int box;
        std::vector<std::string> builder;
    } cases[] = {
        {"command 7091", "idle", 1065, {"BuildWebHostHitsTable", "-1"}},
        {"command 7093", "idle", 1130, {"BuildWebHostItemTable", "-1", "1", "1"}},
        {"command 7097", "idle", 1130, {"BuildWebHostItemTable", "-1", "5", "0"}},
        {"command 7098", "idle", 1130, {"BuildWebEntryExitTable", "-1", "0"}},
        {"command 7090", "tab #2001 1\nidle", 1074, {"BuildWebAgentTable", "-1", "1", "1"}},
    };
    for (const auto& c : cases) {
        const std::string file = tmp_.file("pane.txt");
        const auto r = Play({c.command, c.tab, "export #" + std::to_string(c.box) + " " + file});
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

// A table view of Web Stats (the addresses): the pane inside its tab page, the page's frame whole,
// no caption drawn as a selected field; the --x11 grab equal to the headless picture.
TEST_F(WebStatsWindow, TableViewGoldenHeadlessAndOnTheX11Display) {
    ExpectGoldenHeadlessAndOnX11({"command 7093", "idle"}, kSummaryViews, "web_stats_table.png");
}

// ---- The detail windows, the raw log lines, paging and location, over the fixture and over
// folders made for a case.

namespace {

// One request line of the web log format the fixture uses.
std::string WebLine(const std::string& time, const std::string& address, const std::string& site,
                    const std::string& url, const std::string& agent) {
    return "[12/04/2026 " + time + "] " + address + "\t" + address + "\tGET\t" + site + "\t" + url + "\t" + agent +
           "\t-\n";
}

// The row (from 0, in the builder's order) whose column `column` is `value`; -1 when none.
int RowWith(const std::string& table, int column, const std::string& value) {
    int row = 0;
    for (size_t from = 0, end; (end = table.find('\r', from)) != std::string::npos; from = end + 1, ++row) {
        const std::string line = table.substr(from, end - from);
        size_t at = 0;
        bool found = true;
        for (int c = 0; c < column && found; ++c) {
            const size_t tab = line.find('\t', at);
            found = tab != std::string::npos;
            at = tab + 1;
        }
        if (found && line.substr(at, line.find('\t', at) - at) == value) return row;
    }
    return -1;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The rows a "Detail" table shows of the lines of a log file that hold `part`: each line (its
// CR LF end taken off), ended by CR.
std::string LinesWith(const std::string& log, const std::string& part) {
    std::string out;
    for (size_t from = 0, end; (end = log.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string line = log.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find(part) != std::string::npos) out += line + "\r";
    }
    return out;
}

class WebHostDetailsWindow : public WebStatsWindow {};
class WebIpDetailsWindow : public WebStatsWindow {};
class WebLogLines : public WebStatsWindow {};

}  // namespace

TEST_F(WebHostDetailsWindow, GoldenPictureWithTheWebToolBar) {
    // On the X display too, "Host Name:" and the host's name are drawn as text, not selected.
    ExpectGoldenHeadlessAndOnX11({"command 7091", "dclick-row #1065 0", "idle"}, kSummaryViews, "web_host_details.png");
}

TEST_F(WebHostDetailsWindow, AHostRowOpensOneWindowForThatHostWithTheSameSmallCharts) {
    const auto r = Play({"picture #1090 " + tmp_.file("s1.png"), "picture #1092 " + tmp_.file("s2.png"),
                         "picture #1093 " + tmp_.file("s3.png"), "command 7091", "export #1065 " + tmp_.file("hosts.txt"),
                         "dclick-row #1065 0", "idle", "picture #1090 " + tmp_.file("h1.png"),
                         "picture #1092 " + tmp_.file("h2.png"), "picture #1093 " + tmp_.file("h3.png"),
                         "frame #1090", "front Quillane Log Vazozaza - Web Stats", "dclick-row #1065 0", "idle",
                         "windows"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One host: the pane holds the builder's rows, ungrouped.
    EXPECT_EQ(Exported(tmp_.file("hosts.txt")), Builder({"BuildWebHostHitsTable", "-1"}));
    EXPECT_EQ(Count(r.out, "window=HostName: www.example.org\n"), 1) << r.out;
    // Its small charts are drawn as Web Stats draws its own, at its own boxes' size.
    const size_t frame = r.out.find("#1090=box ");
    ASSERT_NE(frame, std::string::npos) << r.out;
    long left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + frame, "#1090=box %ld %ld %ld %ld", &left, &top, &right, &bottom), 4);
    for (const char* n : {"1", "2", "3"}) {
        const std::string own = qntest::ReadFileBytes(tmp_.file(std::string("h") + n + ".png"));
        const std::string stats = qntest::ReadFileBytes(tmp_.file(std::string("s") + n + ".png"));
        ASSERT_GT(own.size(), 24u) << n;
        ASSERT_GT(stats.size(), 24u) << n;
        EXPECT_EQ(own.compare(1, 3, "PNG"), 0) << n;
    }
    const std::string own = qntest::ReadFileBytes(tmp_.file("h1.png"));
    auto be32 = [&](size_t at) {
        return (static_cast<long>(static_cast<uint8_t>(own[at])) << 24) | (static_cast<uint8_t>(own[at + 1]) << 16) |
               (static_cast<uint8_t>(own[at + 2]) << 8) | static_cast<uint8_t>(own[at + 3]);
    };
    EXPECT_EQ(be32(16), right - left);
    EXPECT_EQ(be32(20), bottom - top);
}

TEST_F(WebIpDetailsWindow, AnAddressRowOpensItsVisitAndDetailItsLogLines) {
    const std::string addresses = Builder({"BuildWebHostItemTable", "-1", "1", "1"});
    const int row = RowWith(addresses, 1, "192.0.2.10");
    ASSERT_GE(row, 0) << addresses;
    // The address is the visit's own, and Detail shows its lines.
    const auto r = Play({"command 7093", "dclick-row #1130 " + std::to_string(row), "idle", "text #1002", "text #1024",
                         "command 7200", "idle", "windows", "export #0 " + tmp_.file("lines.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "#1002=192.0.2.10")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1024=2")) << r.out;
    EXPECT_TRUE(Has(r.out, "window=192.0.2.10")) << r.out;
    const std::string log = qntest::ReadFileBytes(WebFolder() + "/web-20261204.log");
    const std::string expected = LinesWith(log, "] 192.0.2.10\t");
    EXPECT_EQ(Count(expected, "\r"), 2) << expected;
    EXPECT_EQ(Exported(tmp_.file("lines.txt")), expected);
}

TEST_F(WebIpDetailsWindow, GoldenPictureShowsTheHitsAndNoCaptionSelected) {
    // The hits of the visit are drawn in their box and no caption is drawn as a field; the same on
    // the X display.
    const std::string addresses = Builder({"BuildWebHostItemTable", "-1", "1", "1"});
    const int row = RowWith(addresses, 1, "192.0.2.10");
    ASSERT_GE(row, 0) << addresses;
    ExpectGoldenHeadlessAndOnX11({"command 7093", "dclick-row #1130 " + std::to_string(row), "idle"}, kSummaryViews,
                                 "web_ip_details.png");
}

TEST_F(WebIpDetailsWindow, OnlyAPlainEntryHostBecomesALink) {
    const std::string folder = tmp_.file("links");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    qntest::WriteFileBytes(folder + "/links.log", WebLine("09:00:00 AM", "192.0.2.10", "www.example.org", "/index", "qqq/1.0") +
                                                      WebLine("09:01:00 AM", "192.0.2.60", "a b;c", "/index", "qqq/1.0") +
                                                      WebLine("09:02:00 AM", "192.0.2.70", "x/../y", "/index", "qqq/1.0"));
    const std::string addresses = Builder({"BuildWebHostItemTable", "-1", "1", "1"}, folder);
    const struct {
        const char* address;
        const char* launch;  // null: the link is disabled and nothing is handed on
    } cases[] = {
        {"192.0.2.10", "launch=http://www.example.org/"},
        {"192.0.2.60", nullptr},
        {"192.0.2.70", nullptr},
    };
    for (const auto& c : cases) {
        const int row = RowWith(addresses, 1, c.address);
        ASSERT_GE(row, 0) << c.address << "\n" << addresses;
        const auto r = PlayIn(folder, {"launches", "command 7093", "dclick-row #1130 " + std::to_string(row), "idle",
                                       "text #1002", "frame #1026", "click #1026", "idle"});
        ASSERT_EQ(r.status, 0) << c.address << ": " << r.err;
        EXPECT_TRUE(Has(r.out, std::string("#1002=") + c.address)) << r.out;
        const size_t frame = r.out.find("#1026=box");
        ASSERT_NE(frame, std::string::npos) << r.out;
        const std::string frameLine = r.out.substr(frame, r.out.find('\n', frame) - frame);
        if (c.launch) {
            EXPECT_TRUE(Has(r.out, c.launch)) << r.out;
            EXPECT_EQ(frameLine.find("disabled"), std::string::npos) << frameLine;
        } else {
            EXPECT_EQ(r.out.find("launch="), std::string::npos) << c.address << "\n" << r.out;
            EXPECT_NE(frameLine.find("disabled"), std::string::npos) << c.address << " " << frameLine;
        }
    }
}

TEST_F(WebLogLines, AHostWindowsDetailHoldsOnlyThatHostsLines) {
    const std::string folder = tmp_.file("two-hosts");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string log = qntest::ReadFileBytes(WebFolder() + "/web-20261204.log") +
                            WebLine("10:00:00 AM", "192.0.2.10", "www.example.net", "/other", "qqq/1.0");
    qntest::WriteFileBytes(folder + "/web.log", log);
    // Every host's lines from Web Stats, the one host's from its Host Details window.
    const std::string all = Builder({"BuildWebHostItemTable", "-1", "1", "1"}, folder);
    const std::string own = Builder({"BuildWebHostItemTable", "0", "1", "1"}, folder);
    const std::string hosts = Builder({"BuildWebHostHitsTable", "-1"}, folder);
    ASSERT_EQ(RowWith(hosts, 0, "www.example.org"), 0) << hosts;
    const auto r = PlayIn(folder, {"command 7093", "dclick-row #1130 " + std::to_string(RowWith(all, 1, "192.0.2.10")),
                                   "idle", "command 7200", "idle", "export #0 " + tmp_.file("all.txt"),
                                   "front Quillane Log Vazozaza - Web Stats", "command 7091", "dclick-row #1065 0", "idle",
                                   "command 7093", "dclick-row #1130 " + std::to_string(RowWith(own, 1, "192.0.2.10")),
                                   "idle", "command 7200", "idle", "windows", "export #0 " + tmp_.file("own.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string lines = LinesWith(log, "] 192.0.2.10\t");
    EXPECT_EQ(Count(lines, "\r"), 3);
    EXPECT_EQ(Exported(tmp_.file("all.txt")), lines);
    std::string hostLines;
    for (size_t from = 0, end; (end = lines.find('\r', from)) != std::string::npos; from = end + 1)
        if (lines.substr(from, end - from).find("\twww.example.org\t") != std::string::npos)
            hostLines += lines.substr(from, end - from + 1);
    EXPECT_EQ(Count(hostLines, "\r"), 2);
    EXPECT_EQ(Exported(tmp_.file("own.txt")), hostLines) << r.out;
}

TEST_F(WebStatsWindow, AgentPagesShowTheirNextArrowOnlyWhenMoreFollow) {
    static const char* const kBrowsers[] = {"amaya", "avant", "bluefish", "camino", "chimera", "contiki",
                                            "dillo", "elinks", "epiphany", "galeon", "konqueror"};
    for (int browsers : {10, 11}) {
        const std::string folder = tmp_.file("browsers" + std::to_string(browsers));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::string log;
        for (int i = 0; i < browsers; ++i)
            log += WebLine("09:0" + std::to_string(i % 10) + ":00 AM", "192.0.2." + std::to_string(100 + i),
                           "www.example.org", "/index", std::string(kBrowsers[i]) + "/1.0");
        qntest::WriteFileBytes(folder + "/web.log", log);
        ASSERT_EQ(Builder({"CountWebAgentEntries", "-1", "1"}, folder), std::to_string(browsers) + "\r");
        const auto r = PlayIn(folder, {"command 7090", "frame #2504", "frame #2505"},
                              {"--set", "WebNumDataShow=10", "--set", "WebBrowserInfo=1"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<bool> disabled;
        for (size_t at = r.out.find("#250"); at != std::string::npos; at = r.out.find("#250", at + 1)) {
            const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
            disabled.push_back(line.find("disabled") != std::string::npos);
        }
        ASSERT_EQ(disabled.size(), 2u) << r.out;
        // The first page has no previous page; a next one only when more than a page of browsers.
        EXPECT_TRUE(disabled[0]) << browsers;
        EXPECT_EQ(disabled[1], browsers == 10) << browsers << "\n" << r.out;
    }
}

// Each view's table pane stands where its box is, on the window's form below the tool bar, and
// inside its tab page: the tab frame's bottom edge is left free (the pane once covered it, and
// stood a tool bar's height too high).
TEST_F(WebStatsWindow, TablePanesLieInsideTheirTabFrames) {
    const struct {
        const char* command;
        int box, tabs;
    } cases[] = {{"command 7091", 1065, 2000}, {"command 7093", 1130, 2002}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string box = "#" + std::to_string(c.box), tabs = "#" + std::to_string(c.tabs);
        const auto r = Play({c.command, "idle", "frame " + box, "frame " + tabs, "where " + box, "where-row " + box + " 0"},
                            kSummaryViews);
        ASSERT_EQ(r.status, 0) << r.err;
        long b[4], p[4], g[4], x = 0, y = 0, rx = 0, ry = 0;
        const size_t at = r.out.find(box + "=box "), group = r.out.find(tabs + "=box "), where = r.out.find(box + "=at ");
        const size_t row = r.out.find(box + " row 0=at ");
        ASSERT_TRUE(at != std::string::npos && group != std::string::npos && where != std::string::npos &&
                    row != std::string::npos)
            << r.out;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at + box.size(), "=box %ld %ld %ld %ld pane %ld %ld %ld %ld", &b[0], &b[1],
                              &b[2], &b[3], &p[0], &p[1], &p[2], &p[3]),
                  8)
            << r.out;
        ASSERT_EQ(std::sscanf(r.out.c_str() + group + tabs.size(), "=box %ld %ld %ld %ld", &g[0], &g[1], &g[2], &g[3]), 4);
        ASSERT_EQ(std::sscanf(r.out.c_str() + where + box.size(), "=at %ld %ld", &x, &y), 2);
        ASSERT_EQ(std::sscanf(r.out.c_str() + row + box.size(), " row 0=at %ld %ld", &rx, &ry), 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], b[i]) << i;
        // Below the tab headers, and clear of the frame's sides and bottom edge.
        EXPECT_GE(b[1], g[1] + 20);
        EXPECT_GE(b[0], g[0] + 4);
        EXPECT_LE(b[2], g[2] - 4);
        EXPECT_LE(b[3], g[3] - 4);
        // The first row is drawn at the top of the box on the screen: under its column titles.
        const long top = y - (b[3] - b[1]) / 2;
        EXPECT_GT(ry, top) << r.out;
        EXPECT_LT(ry, top + 40) << r.out;
    }
}

TEST_F(WebStatsWindow, LocationWithoutCountryDataShowsTheNotice) {
    const auto r = Play({"frame #3555", "click #6022", "idle", "frame #3555"}, kSummaryViews);
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t first = r.out.find("#3555=box"), second = r.out.find("#3555=box", first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(first, second - first).find("disabled"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("disabled", second), std::string::npos) << r.out;
}
