// The Performance, Performance Report, Multi Performance chart and Disk Use windows as qn-script
// opens them: the counter values and the hourly and sample panes against the table tool, the
// DiskUse tool bar's commands, the chart settings kept out of the settings document, and one
// golden picture each of forms 1004, 1010, 1026 and 1023, headless and the same script on the X
// display (under xvfb-run) giving the same pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/resources/resource_chain.h"
#include "files/resources/resource_file.h"
#include "runtime/memhandle.h"
#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"

namespace {

// Run the folder, show the reports, open the Performance window.
constexpr const char* kOpenPerformance = "command 7007\nidle\nreport 11210\nidle\n";

struct Golden {
    const char* name;
    const char* folder;
    const char* lines;
};
const Golden kGoldens[] = {
    {"performance_1004.png", "performance/perf", "command 7007\nidle\nreport 11210\nidle\n"},
    {"performance_1010.png", "performance/perf", "command 7007\nidle\nreport 11210\nidle\nclick #2010\nidle\n"},
    {"performance_1026.png", "performance/perf", "command 7007\nidle\nreport 11210\nidle\nclick #1008\nidle\n"},
    {"diskuse_1023.png", "performance/diskuse7", "command 7007\nidle\n"},
};

class PerformanceWindowsProgram : public ::testing::Test {
protected:
    qntest::ProgramResult Play(const std::string& folder, const std::string& lines, bool x11 = false,
                               std::vector<std::string> extra = {}) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, "click #1002\nclick #1015\nidle\n" + lines);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set", "Performance=1",
                                      "--set", "LogFolder=" + qntest::FixturePath(folder)};
        args.insert(args.end(), extra.begin(), extra.end());
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::string Tool(const std::string& folder, const std::vector<std::string>& args) {
        std::vector<std::string> all{"--run", qntest::FixturePath(folder), "--set", "Performance=1"};
        all.insert(all.end(), args.begin(), args.end());
        const qntest::ProgramResult r = qntest::RunProgram(QN_REPORT_TABLE_PATH, all, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    qntest::TempDir tmp_;
};

// The minimum and maximum boxes of the fourteen counters (1900-1927) and the version and build.
std::string ValueLines() {
    std::string lines;
    for (int id = 1900; id <= 1927; ++id) lines += "text #" + std::to_string(id) + "\n";
    return lines + "text #1002\ntext #1003\n";
}

// The "#ID=text" lines of a run's output, the later of two lines of one box winning.
std::map<int, std::string> Values(const std::string& out) {
    std::map<int, std::string> values;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (line.size() > 1 && line[0] == '#' && eq != std::string::npos)
            values[std::atoi(line.c_str() + 1)] = line.substr(eq + 1);
    }
    return values;
}

// The chooser's next file: its list opened from the keyboard, one item down, taken.
constexpr const char* kNextFile = "click #4444\nkey Space\nidle\nkey Down\nkey Return\nidle\n";

TEST_F(PerformanceWindowsProgram, OneFileAndThenAnotherFromTheChooser) {
    // a.log: counter 0 at 5, 12.9 and 7; counter 9 at 1, 3 and 2 Gi bytes; nothing else.
    auto r = Play("performance/perf", std::string(kOpenPerformance) + kNextFile + "text #4444\n" + ValueLines());
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<int, std::string> v = Values(r.out);
    EXPECT_EQ(v[4444], "a.log");
    for (int id = 1900; id <= 1927; ++id) {
        const char* expected = id == 1900 ? "5" : id == 1901 ? "12" : id == 1916 ? "2048" : id == 1917 ? "3072" : "0";
        EXPECT_EQ(v[id], expected) << id;
    }
    EXPECT_EQ(v[1002], "6.0");
    EXPECT_EQ(v[1003], "1234");
    // b.log's one sample holds 1 in every counter: all 28 boxes are written again.
    r = Play("performance/perf",
             std::string(kOpenPerformance) + kNextFile + kNextFile + "text #4444\n" + ValueLines());
    ASSERT_EQ(r.status, 0) << r.err;
    v = Values(r.out);
    EXPECT_EQ(v[4444], "b.log");
    // Memory and space that small are no byte counts: they show as recorded, as every other does.
    for (int id = 1900; id <= 1927; ++id) EXPECT_EQ(v[id], "1") << id;
    EXPECT_EQ(v[1002], "7.0");
}

// The multi chart's record in a preferences store file: its 29 numbers, empty when there is none.
std::vector<int32_t> ChartRecord(const std::string& store, const qntest::TempDir& tmp) {
    const std::string copy = tmp.file("store-copy.rez");
    std::filesystem::copy_file(store, copy, std::filesystem::copy_options::overwrite_existing);
    std::vector<int32_t> values;
    CResourceFile* file = OpenResourceFile(copy.c_str());
    if (!file) return values;
    MemHandle h = file->GetResource(MakeFourCC("QNpf"), 0);
    if (h) {
        values.resize(GetHandleLength(h) / sizeof(int32_t));
        std::memcpy(values.data(), LockHandle(h), values.size() * sizeof(int32_t));
        UnlockHandle(h);
        file->ReleaseResource(&h);
    }
    file->Dispose();
    return values;
}

TEST_F(PerformanceWindowsProgram, ChartSeriesSurviveANewRunOutsideTheSettingsDocument) {
    const std::string home = tmp_.file("home"), config = home + "/config/Quillane";
    const std::vector<std::string> keep{"--home", home};
    const std::string openChart = std::string(kOpenPerformance) + "click #1008\nidle\n";
    // First run: every series off, the window closed and its choice kept.
    auto r = Play("performance/perf", openChart + "command 7073\nidle\ncommand 4\nidle\n", false, keep);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int32_t> first = ChartRecord(config + "/lang.rez", tmp_);
    ASSERT_EQ(first.size(), 29u);
    EXPECT_EQ(std::vector<int32_t>(first.begin(), first.begin() + 14), std::vector<int32_t>(14, 0));
    // A settings document beside the store, as another program of the family may leave: a whole
    // resource container holding a 'QNpf' 0 of its own.
    const std::string document = config + "/QN LOG VOZEVEVA.qnd";
    std::filesystem::copy_file(config + "/lang.rez", document);
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(config))
        if (e.path().filename() != "lang.rez") before[e.path().filename()] = qntest::ReadFileBytes(e.path());
    // A new run: the chart opens with none checked and closing it writes the same record again;
    // then the template's six, kept in the store.
    r = Play("performance/perf", openChart + "command 4\nidle\n", false, keep);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ChartRecord(config + "/lang.rez", tmp_), first);
    r = Play("performance/perf", openChart + "command 7075\nidle\ncommand 4\nidle\n", false, keep);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int32_t> last = ChartRecord(config + "/lang.rez", tmp_);
    ASSERT_EQ(last.size(), 29u);
    for (int s = 0; s < 14; ++s) EXPECT_EQ(last[static_cast<size_t>(s)], s < 6 ? 1 : 0) << s;
    // Nothing but the store changed: the settings document is byte for byte what it was.
    std::map<std::string, std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(config))
        if (e.path().filename() != "lang.rez") after[e.path().filename()] = qntest::ReadFileBytes(e.path());
    EXPECT_EQ(after, before);
}

TEST_F(PerformanceWindowsProgram, AllFilesValuesAndCounterPanes) {
    const std::string hourly = tmp_.file("hourly.txt"), detail = tmp_.file("detail.txt");
    const auto r = Play("performance/perf", std::string(kOpenPerformance) +
                                                "windows\ntext #1900\ntext #1901\ntext #1917\nclick #2010\nidle\n"
                                                "windows\ntab #1039 1\nidle\nexport #1005 " + hourly +
                                                "\ntab #1039 2\nidle\nexport #1050 " + detail + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#1900=1\n#1901=12\n#1917=3072\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window=Number of Network Connections - All Files\n"), std::string::npos) << r.out;
    const std::string rows = viewertest::NormaliseTableExport(qntest::ReadFileBytes(hourly));
    EXPECT_NE(rows.find("09:10\t5\t13\n"), std::string::npos) << rows;
    EXPECT_NE(rows.find("03:04\t1\t1\n"), std::string::npos) << rows;
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(detail)),
              viewertest::NormaliseToolTable(Tool("performance/perf", {"BuildPerformanceSeriesTable", "-1", "0"})));
}

TEST_F(PerformanceWindowsProgram, DiskUsePanesAreTheToolsTables) {
    const std::string main = tmp_.file("main.txt");
    const auto r = Play("performance/diskuse7", "command 7007\nidle\nwindows\ntext #1111\nexport #1038 " + main + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#1111=All Volume\n"), std::string::npos) << r.out;
    const std::string table = Tool("performance/diskuse7", {"BuildDiskUseTable"});
    EXPECT_NE(table.find("VOL7\tgina\tRWC\t3145728\t8"), std::string::npos) << table;
    // The pane groups the rows by volume, which the table already is.
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(main)), viewertest::NormaliseToolTable(table));
    // "admin" is left out by default.
    EXPECT_EQ(viewertest::NormaliseToolTable(Tool("performance/diskuse7", {"BuildTopUsersTable", "VOL1"})),
              "Admin\t2929.69 MB\t7\nanna\t1536.00 MB\t10\n");
    EXPECT_EQ(viewertest::NormaliseToolTable(Tool("performance/diskuse7", {"BuildVolumeTable", "VOL4"})),
              "VOL4\tdora\t\t204800\t2\n");
}

TEST_F(PerformanceWindowsProgram, GoldenPicturesOfTheFourForms) {
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(g.name);
        const std::string out = tmp_.file(g.name);
        const auto r = Play(g.folder, std::string(g.lines) + "grab-window " + out + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string golden = qntest::FixturePath(std::string("desktop/") + g.name);
        if (const char* update = std::getenv("QN_UPDATE_GOLDENS"); update && *update == '1')
            qntest::WriteFileBytes(golden, qntest::ReadFileBytes(out));
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
    }
}

TEST_F(PerformanceWindowsProgram, X11GrabsEqualThePictures) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(g.name);
        const std::string out = tmp_.file(std::string("x11-") + g.name);
        const auto r = Play(g.folder, std::string(g.lines) + "grab-window " + out + "\n", true);
        if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
        ASSERT_EQ(r.status, 0) << r.err;
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath(std::string("desktop/") + g.name), &first), 0)
            << first;
    }
}

}  // namespace
