// The Settings window played by qn-script: opening on its tabs, OK, Apply and Cancel against what
// --set stores, its commands, the filter lists and the schedule page (every run with a crontab
// file of its own).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/preferences.h"
#include "support/test_support.h"

namespace {

std::string Mon() { return qntest::FixturePath("qnl/Mon"); }

std::string Rezc() {
    const std::string script = QN_SCRIPT_PATH;
    return script.substr(0, script.rfind('/')) + "/qn-rezc";
}

class SettingsTest : public ::testing::Test {
protected:
    std::string Home() const { return tmp_.file("home"); }
    std::string Crontab() const { return tmp_.file("crontab"); }

    // Plays the lines in the test's home (kept between plays), the crontab in a file of its own.
    qntest::ProgramResult Play(const std::vector<std::string>& lines, std::vector<std::string> args = {}) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        setenv("QN_CRONTAB_FILE", Crontab().c_str(), 1);
        args.insert(args.begin(), {"--script", script, "--home", Home()});
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    // A stored resource of the home's preferences store, "" when there is none.
    std::string Stored(const char* type) {
        const std::string out = tmp_.file(std::string("extract-") + type);
        std::filesystem::remove(out);
        const auto r = qntest::RunProgram(
            Rezc(), {"--extract", Home() + "/config/Quillane/lang.rez", type, "0", out}, tmp_.path());
        if (r.status != 0) return std::string();
        return qntest::ReadFileBytes(out);
    }
    int32_t StoredInt(size_t offset) {
        const std::string bytes = Stored("QNgl");
        int32_t v = 0;
        if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }
    std::string StoredText(size_t offset) {
        const std::string bytes = Stored("QNgl");
        if (offset >= bytes.size()) return std::string();
        return bytes.substr(offset + 1, static_cast<unsigned char>(bytes[offset]));
    }
    void FreshHome() { std::filesystem::remove_all(Home()); }
    // The program's --schedule in the test's home.
    qntest::ProgramResult Schedule(std::vector<std::string> args) {
        const char* names[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"};
        const char* folders[] = {"config", "state", "documents", "runtime"};
        std::string saved[4];
        bool had[4] = {};
        std::filesystem::create_directories(Home());
        for (int i = 0; i < 4; ++i) {
            if (const char* v = getenv(names[i])) {
                had[i] = true;
                saved[i] = v;
            }
            const std::string folder = Home() + "/" + folders[i];
            std::filesystem::create_directories(folder);
            setenv(names[i], folder.c_str(), 1);
        }
        setenv("QN_CRONTAB_FILE", Crontab().c_str(), 1);
        setenv("QN_HEADLESS", "1", 1);
        args.insert(args.begin(), "--schedule");
        const auto r = qntest::RunProgram(QN_PROGRAM_PATH, args, tmp_.path());
        for (int i = 0; i < 4; ++i) {
            if (had[i]) setenv(names[i], saved[i].c_str(), 1);
            else unsetenv(names[i]);
        }
        return r;
    }
    static bool Has(const std::string& out, const std::string& line) {
        return out.find(line + "\n") != std::string::npos;
    }
    qntest::TempDir tmp_;
};

class SettingsWindow : public SettingsTest {};
class SettingsFilters : public SettingsTest {};
class SettingsSchedule : public SettingsTest {};

// ---- SettingsWindow: opening

TEST_F(SettingsWindow, OpensFromTheMainWindowOnTheStatisticsPage) {
    const auto r = Play({"click #1001", "windows", "text #1094", "text #1095"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Settings")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1094=MM/dd/yyyy")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1095=hh:mm:ss tt")) << r.out;
}

// On a first start every Login Type box of a protocol the run counts is ticked: SMTP, Gateway,
// NNTP, Finger and LDAP logins are counted and reported like the others. OK stores what the boxes
// showed.
TEST_F(SettingsWindow, AFirstStartTicksTheLoginTypesARunCounts) {
    const auto r = Play({"click #1001", "click #1012"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t offset : {pref::Smtp, pref::GatewayActivity, pref::Nntp, pref::Finger, pref::Ldap})
        EXPECT_EQ(StoredInt(offset), 1) << offset;
}

TEST_F(SettingsWindow, HiddenPagesTakeNoClicks) {
    // The Voice page lies under the Statistics page: its boxes are hidden, so a click on one
    // cannot be made, and the Voice setting stays as it was.
    ASSERT_EQ(Play({}, {"--set", "VoiceInBoundCalls=1"}).status, 0);
    const auto r = Play({"click #1001", "click #1246", "click #1012"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2 cannot be carried out"), std::string::npos) << r.err;
    EXPECT_EQ(StoredInt(pref::VoiceInBoundCalls), 1);
    // Shown, the page takes the click.
    const auto shown = Play({"click #1001", "command 8009", "click #6016", "click #1246", "click #1012"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(StoredInt(pref::VoiceInBoundCalls), 0);
}

TEST_F(SettingsWindow, OpensAgainAfterOkWithItsControlsReloaded) {
    const auto r = Play({"click #1001", "command 8020", "click #1012", "front Quillane Log Vazozaza", "click #1001",
                         "windows", "text #1094"},
                        {"--set", "DateFormat=5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "window=Settings")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1094=MM/dd/yyyy")) << r.out;
    EXPECT_EQ(StoredInt(pref::DateFormat), 3);
}

// ---- SettingsWindow: OK, Apply and Cancel

TEST_F(SettingsWindow, OkWithNothingChangedKeepsTheStoredBytes) {
    ASSERT_EQ(Play({}, {"--set", "SaveData=1", "--set", "FolderMode=0"}).status, 0);
    const std::string before = Stored("QNgl");
    ASSERT_EQ(before.size(), kPreferencesSize);
    const std::string webBefore = Stored("WFil");
    const auto r = Play({"click #1001", "click #1012"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Stored("QNgl"), before);
    EXPECT_EQ(Stored("WFil"), webBefore);
    // A box the form lacks never overwrites its setting.
    EXPECT_EQ(StoredInt(pref::SaveData), 1);
}

TEST_F(SettingsWindow, OkStoresWhatSetStores) {
    const auto a = Play({"click #1001", "click #1078", "command 8012", "click #1017", "click #1082", "choose " + Mon(),
                         "click #1012"});
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string fromWindow = Stored("QNgl");
    ASSERT_EQ(fromWindow.size(), kPreferencesSize);
    EXPECT_EQ(StoredText(pref::LogFolder), Mon());
    FreshHome();
    ASSERT_EQ(Play({}, {"--set", "FolderMode=1", "--set", "CreateReport=1", "--set", "LogFolder=" + Mon()}).status, 0);
    EXPECT_EQ(Stored("QNgl"), fromWindow);
    // The folder chosen in the window is the one Process runs.
    const auto run = Play({"click #1002", "idle", "state"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "state=7")) << run.out;
}

TEST_F(SettingsWindow, CancelAfterChangesStoresNothing) {
    ASSERT_EQ(Play({}, {"--set", "FolderMode=0"}).status, 0);
    const std::string before = Stored("QNgl");
    const auto r = Play({"click #1001", "click #1078", "command 8012", "click #1017", "click #1013"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Stored("QNgl"), before);
}

// ---- SettingsWindow: commands

TEST_F(SettingsWindow, DefaultDateAndTimeLayouts) {
    const auto r = Play({"click #1001", "command 8020", "text #1094", "text #1095", "command 8021", "text #4052",
                         "command 7004"},
                        {"--set", "DateFormat=5", "--set", "WebDateFormat=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "#1094=MM/dd/yyyy")) << r.out;
    EXPECT_TRUE(Has(r.out, "#1095=hh:mm:ss tt")) << r.out;
    EXPECT_TRUE(Has(r.out, "#4052=dd/mm/yyyy")) << r.out;
    EXPECT_EQ(StoredInt(pref::DateFormat), 3);
    EXPECT_EQ(StoredInt(pref::WebDateFormat), 5);
}

TEST_F(SettingsWindow, DefaultColours) {
    const auto r = Play({"click #1001", "command 7016", "command 7004"},
                        {"--set", "ImDataColor=0x11223344", "--set", "ImTitleColor=0x55667788", "--set",
                         "ImTWallsColor=0x01020304"});
    ASSERT_EQ(r.status, 0) << r.err;
    const struct {
        size_t field;
        uint32_t value;
    } cases[] = {{pref::ImDataColor, 0x095BA6FFu},  {pref::ImTDataColor, 0x095BA6FFu},   {pref::ImWallsColor, 0xC0C0C0FFu},
                 {pref::ImTWallsColor, 0xC0C0C0FFu}, {pref::ImTitleColor, 0x000000FFu},   {pref::ImAxisTextColor, 0x000000FFu},
                 {pref::ImLegendColor, 0x000000FFu}, {pref::ImITitleColor, 0x000000FFu}};
    for (const auto& c : cases) EXPECT_EQ(static_cast<uint32_t>(StoredInt(c.field)), c.value) << c.field;
}

TEST_F(SettingsWindow, ChartStyleChosenAndCancelledIsNotKept) {
    // Chosen and then cancelled: the style is the old one again, so the next OK stores that.
    const auto r = Play({"click #1001", "command 8010", "click #1049", "click #1013", "front Quillane Log Vazozaza",
                         "click #1001", "click #1012"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(StoredInt(pref::ImChartType), 1);
    // Chosen and then OK: stored.
    const auto ok = Play({"click #1001", "command 8010", "click #1049", "click #1012"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(StoredInt(pref::ImChartType), 2);
}

TEST_F(SettingsWindow, SelectAllLoginTypesTicksClientVersion) {
    const auto r = Play({"click #1001", "command 7002", "command 7001", "click #1012"},
                        {"--set", "CliVer=0", "--set", "Smtp=0", "--set", "ReportFolder=" + tmp_.file("reports")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(StoredInt(pref::CliVer), 1);
    EXPECT_EQ(StoredInt(pref::Smtp), 1);
    // Clear All leaves the report folder as it was.
    EXPECT_EQ(StoredText(pref::ReportFolder), tmp_.file("reports"));
}

TEST_F(SettingsWindow, HoveringTheScheduleIconShowsItsName) {
    const auto r = Play({"click #1001", "command 8010", "move #6004", "status"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "status=Schedule")) << r.out;
}

// A header button shows its first page, and the status line names that page, or the new
// header's icon now under the pointer, never the icon that was there before: the Report header
// has no icon where DiskUse Log was.
TEST_F(SettingsWindow, TheStatusLineFollowsTheHeaderButtons) {
    const struct {
        const char* command;
        const char* page;
    } cases[] = {{"8012", "Report"}, {"8011", "Speed Tally"}, {"8009", "Voice Log"}, {"8010", "Schedule"},
                 {"8013", "DiskUse Log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto r = Play({"click #1001", "move #6002", "command " + std::string(c.command), "status"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "status=" + std::string(c.page))) << r.out;
    }
}

// ---- SettingsFilters

TEST_F(SettingsFilters, AnEighthEntryHidesAddFilterAndDeletingShowsItAgain) {
    std::vector<std::string> lines = {"click #1001", "command 8011", "click #1038"};
    for (int i = 0; i < 8; ++i) lines.push_back("click #1102");
    std::vector<std::string> full = lines;
    full.push_back("click #1102");
    const auto r = Play(full);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 12 cannot be carried out"), std::string::npos) << r.err;
    lines.insert(lines.end(), {"click #1103", "click #1102", "click #1012"});
    const auto again = Play(lines);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(StoredInt(pref::FilterCount) & 0xFFFF, 8);
    EXPECT_EQ(StoredInt(pref::EnableFiltering), 1);
}

TEST_F(SettingsFilters, StoredEntriesComeBackAfterARestart) {
    std::vector<std::string> lines = {"click #1001", "command 8011", "click #1038", "click #1102", "click #1102",
                                      "click #1102", "click #1012"};
    ASSERT_EQ(Play(lines).status, 0);
    const std::string first = Stored("QNgl");
    // Opened again in a new start, the three entries are loaded; OK stores them unchanged.
    const auto r = Play({"click #1001", "click #1012"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Stored("QNgl"), first);
    EXPECT_EQ(StoredInt(pref::FilterCount) & 0xFFFF, 3);
}

// Typed into the window, a UserID entry is stored and the next run counts none of that user's
// records; the other user's stay.
TEST_F(SettingsFilters, ATypedUserFilterIsStoredAndKeepsTheUserOutOfTheRun) {
    ASSERT_EQ(Play({}, {"--set", "FolderMode=1", "--set", "LogFolder=" + Mon()}).status, 0);
    const std::string before = tmp_.file("before.txt");
    ASSERT_EQ(Play({"click #1002", "idle", "report 233", "idle", "export #1038 " + before}).status, 0);
    ASSERT_NE(qntest::ReadFileBytes(before).find("anna"), std::string::npos);
    const auto r = Play({"click #1001", "command 8011", "click #1038", "click #1102", "click #1112", "type anna",
                         "click #1012"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(StoredText(pref::FilterPatterns), "anna");
    EXPECT_EQ(StoredInt(pref::FilterCriteria), 0);
    EXPECT_EQ(StoredInt(pref::FilterCount) & 0xFFFF, 1);
    const std::string after = tmp_.file("after.txt");
    const auto run = Play({"click #1002", "idle", "report 233", "idle", "export #1038 " + after});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = qntest::ReadFileBytes(after);
    EXPECT_EQ(table.find("anna"), std::string::npos) << table;
    EXPECT_NE(table.find("bob"), std::string::npos) << table;
    // Opened again, the entry shows what was typed, and OK keeps it.
    const auto again = Play({"click #1001", "command 8011", "text #1112", "click #1012"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again.out, "#1112=anna")) << again.out;
    EXPECT_EQ(StoredText(pref::FilterPatterns), "anna");
}

// ---- SettingsSchedule

TEST_F(SettingsSchedule, RefreshThenApplyLeavesTheCrontabAsItWas) {
    const auto made = Schedule({"weekly", "--at", "10:05", "--days", "Mon,Fri", "--begin", "2027-01-04"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string before = qntest::ReadFileBytes(Crontab());
    ASSERT_NE(before.find("QN Log Vazozaza"), std::string::npos) << before;
    const auto r = Play({"click #1001", "command 8010", "click #6004", "command 7004"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(qntest::ReadFileBytes(Crontab()), before);
}

// A fresh page offers a start (the next whole hour), so ticking "Start Scheduler at" and Apply
// makes the task the page shows rather than none.
TEST_F(SettingsSchedule, TheOfferedStartMakesTheTask) {
    const auto r = Play({"click #1001", "command 8010", "click #6004", "text #1107", "click #1105", "command 7004"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The field shows the start's date and its time, a whole hour.
    const size_t shown = r.out.find("#1107=");
    ASSERT_NE(shown, std::string::npos) << r.out;
    const std::string start = r.out.substr(shown + 6, r.out.find('\n', shown) - shown - 6);
    EXPECT_GT(start.size(), 6u) << start;
    EXPECT_EQ(start.substr(start.size() - 3), ":00") << start;
    EXPECT_NE(qntest::ReadFileBytes(Crontab()).find("QN Log Vazozaza"), std::string::npos);
    EXPECT_EQ(StoredInt(pref::TaskScheduler), 1);
}

TEST_F(SettingsSchedule, NoPasswordBoxExists) {
    for (const char* box : {"text #1118", "text #1119"}) {
        const auto r = Play({"click #1001", "command 8010", "click #6004", box});
        EXPECT_EQ(r.status, 2) << box;
    }
}

}  // namespace

namespace {

// Settings opened again after Cancel shows the Statistics Log page, and its status line names that
// page, not the one shown last.
TEST_F(SettingsWindow, ReopenedItNamesThePageItShows) {
    const auto r = Play({"click #1001", "command 8012", "idle", "status", "command 7009", "idle", "click #1001", "idle",
                         "windows", "status"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t first = r.out.find("status=Report\n");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status=Statistics Log\n", first), std::string::npos) << r.out;
}

// A spinner changed and cancelled shows its old value at the next opening, and OK then stores that.
TEST_F(SettingsWindow, CancelledChangesAreGoneAtTheNextOpening) {
    const auto r = Play({"click #1001", "click #6002", "idle", "dclick #1093", "type 25", "key Tab", "idle",
                         "text #1093", "command 7009", "idle", "click #1001", "click #6002", "idle", "text #1093",
                         "command 7008", "idle"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t changed = r.out.find("#1093=25\n");
    ASSERT_NE(changed, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("#1093=10\n", changed), std::string::npos) << r.out;
    EXPECT_EQ(StoredInt(pref::Top10List), 10);
}

}  // namespace
