// Every table, list and chart of the report windows, reached as a user reaches them on a folder of
// every log kind the generator writes, against the table tool's operation for the same table of
// the same run: the window shows the tool's rows, its cells (counts among them) are the tool's, and
// a chart is the one the tool draws from its series. A table the tool gives none of is a failure,
// unless the pane is named as one expected empty. Each folder is analysed once by the tool, for all
// its operations (a batch), and once by the program, which then opens each window of the folder in
// turn, closing it before the next (a saved analysis holds none of these tables, so neither side
// can start from one); the web, voice and disk-use windows open only on a run of their own kind,
// so those logs are also run from folders of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "window_sweep_tables.h"

namespace {

using namespace sweeptest;

// One table pane of a window: the lines that bring it up after the window opened (a tab), the
// box it stands over (#0: a table window's own pane) and the tool's operation for its table.
struct Pane {
    std::vector<std::string> before;
    int box;
    std::vector<std::string> operation;
    // The window sorts its rows by its first columns (users, files) where the table does not.
    bool anyOrder = false;
    // Why the window is expected to show no rows here (the tool then gives none); null when it
    // must show rows.
    const char* emptyBecause = nullptr;
};

// One window kind: the folder it is run on, the lines that open it from the main window after
// Process, and its panes.
struct WindowTables {
    std::string name;
    std::string folder;  // "all", or the one log kind run alone
    std::vector<std::string> open;
    std::vector<Pane> panes;
};

struct Protocol {
    int command;
    const char* name;
    int index;
    int mask;
    // Why its user tables are expected empty (the generated logs hold no logins of it), or null.
    const char* noLogins = nullptr;
};

// The protocol windows: their report command, protocol index and login mask.
const Protocol kProtocols[] = {
    {238, "Finger", 11, 0x2000000}, {239, "FTP", 10, 0x80000},   {240, "Voice", 2, 0x4000},
    {241, "HTTP", 5, 0x10000},      {242, "POP3", 6, 0x20000},   {243, "IMAP4", 7, 0x40000},
    {244, "SMTP", 8, 0x100000},     {245, "NNTP", 9, 0x200000},  {246, "Gateway", 3, 0x400000},
    {247, "LDAP", 12, 0x4000000, "the generated logs hold no LDAP logins"},
    {275, "CIFS", 13, 0x8000000, "the generated logs hold no CIFS logins"},
};

std::vector<WindowTables> Windows() {
    const std::string all = "All Files";
    std::vector<WindowTables> list = {
        {"Statistics Control", "all", {"report 232", "idle"}, {{{}, 1038, {"BuildStatisticsTable", all}}}},
        // The duration column shows only when the run's last identified log is of format 8; here
        // it is not, so the window shows the file and the user of each of the table's rows.
        {"User Activity", "all", {"report 233", "idle"}, {{{}, 1038, {"BuildUserActivityTable", all}}}},
        {"IP Activity", "all", {"report 234", "idle"}, {{{}, 1038, {"BuildIpActivityTable", all}}}},
        {"Hourly Logins", "all", {"report 231", "idle"}, {{{}, 1038, {"BuildHourlyLoginsTable", all}}}},
        // Its second tab holds the weekly and the monthly table (their places hidden under them).
        {"Hourly Logins, second tab",
         "all",
         {"report 231", "idle", "tab #1001 1", "idle"},
         {{{}, 1002, {"BuildWeeklyLoginsTable", all}}, {{}, 1003, {"BuildMonthlyLoginsTable", all}}}},
        {"Org Unit", "all", {"click #1003", "idle", "command 7086", "idle", "click #4002", "idle"},
         {{{}, 1038, {"BuildOrgUnitTable", all}}}},
        // The Quillane Report: its Frequent Users (the top users, as many as the settings keep),
        // its Login UserID list and its hourly Activity Table.
        {"Quillane Report",
         "all",
         {"report 237", "idle"},
         {{{}, 3500, {"BuildUserLoginsTable", all, "2", "1"}},
          {{"tab #1010 2", "idle"}, 1100, {"BuildAllFilesUserLoginTable", "2"}},
          {{"tab #1010 3", "idle"}, 1038, {"BuildHourlyTable", "1"}}}},
        // The user list of the Client Versions window groups its rows by file.
        {"Client Versions",
         "all",
         {"report 237", "idle", "command 1507", "idle"},
         {{{}, 1003, {"BuildClientCounts", all}},
          {{"tab #1010 1", "idle"}, 1000, {"BuildUserIdClientCounts", all}, true}}},
        {"Conferences", "all", {"click #1003", "idle", "command 7087", "idle", "click #4000", "idle"},
         {{{}, 1038, {"BuildConferenceTable", all}}}},
        {"Folders", "all", {"click #1003", "idle", "click #1080", "idle", "click #4002", "idle"},
         {{{}, 1038, {"BuildFolderTable", all}}}},
        {"Documents", "all", {"click #1003", "idle", "click #1080", "idle", "click #4004", "idle"},
         {{{}, 1038, {"BuildDocumentTable", all}}}},
        // The first counter's samples of the format-8 log's Performance lines.
        {"Performance detail",
         "all",
         {"click #1003", "idle", "report 11210", "idle", "click #2010", "idle"},
         {{{"tab #1039 2", "idle"}, 1050, {"BuildPerformanceSeriesTable", "-1", "0"}}}},
        {"Disk Use", "diskuse", {"click #1003", "idle"}, {{{}, 1038, {"BuildDiskUseTable"}}}},
        // The details tab: the top users of all volumes.
        {"Disk Use details", "diskuse", {"click #1003", "idle", "tab #1001 1", "idle"},
         {{{}, 1036, {"BuildTopUsersTable", "All Volume"}}}},
        {"Web Stats",
         "web",
         {"click #1003", "idle"},
         {{{"command 7091", "idle"}, 1065, {"BuildWebHostHitsTable", "-1"}},
          {{"command 7093", "idle"}, 1130, {"BuildWebHostItemTable", "-1", "1", "1"}},
          {{"command 7097", "idle"}, 1130, {"BuildWebHostItemTable", "-1", "5", "0"}},
          {{"command 7098", "idle"}, 1130, {"BuildWebEntryExitTable", "-1", "0"}},
          // The agents view opens on its chart: its table tab is brought forward.
          {{"command 7090", "idle", "tab #2001 1", "idle"}, 1074, {"BuildWebAgentTable", "-1", "1", "1"}},
          // The time view (daily, as the settings start it; on its chart, as the agents view) and
          // the home pages.
          {{"command 7083", "idle", "tab #2001 1", "idle"}, 1074, {"BuildWebTimeTable", "-1", "0"}},
          // The home pages pane sorts its rows by user.
          {{"command 7084", "idle"}, 1074, {"BuildWebHomeDirTable", "-1"}, true}}},
        // The voice lists of calls and users are sorted by user.
        {"Voice Inbound Channels",
         "voice",
         {"click #1003", "idle", "click #2111", "idle", "click #2214", "idle"},
         {{{}, 1053, {"BuildVoicePortTable", "-1", "-1", "1"}}}},
        {"Voice User Details",
         "voice",
         {"click #1003", "idle", "click #2112", "idle", "click #2200", "idle"},
         // Its second tab: the outbound calls, with their style.
         {{{}, 1043, {"BuildVoiceCallTable", "0", "-1"}, true},
          {{"tab #1039 1", "idle"}, 1045, {"BuildVoiceCallTable", "1", "-1"}, true}}},
        {"Voice User DN",
         "voice",
         {"click #1003", "idle", "click #2112", "idle", "click #2202", "idle"},
         {{{}, 1038, {"BuildVoiceUserDnTable", "-1"}, true}}},
    };
    // Each protocol window: the Summary tab's frequent users (the top users the settings keep, as
    // the tool's table is), the Login UserID tab's list (file and user; its count or duration
    // column shows only after a format-8 log, as in User Activity) and the Activity Table tab's hours.
    for (const Protocol& p : kProtocols) {
        const std::string mask = std::to_string(p.mask), index = std::to_string(p.index);
        list.push_back({p.name + std::string(" Report"),
                        "all",
                        {"report " + std::to_string(p.command), "idle"},
                        {{{}, 3500, {"BuildUserLoginsTable", all, mask, index}, false, p.noLogins},
                         {{"tab #1010 1", "idle"}, 1100, {"BuildAllFilesUserLoginTable", mask}, false, p.noLogins},
                         {{"tab #1010 2", "idle"}, 1200, {"BuildHourlyTable", index}}}});
    }
    return list;
}

TEST_F(WindowSweepTables, EveryTableMatchesTheReportTool) {
    std::printf("%-28s %-56s %5s %5s %s\n", "window", "table (tool operation)", "shown", "tool", "columns");
    const std::vector<WindowTables> windows = Windows();
    // Each folder's tables from one analysis.
    std::map<std::string, std::vector<std::vector<std::string>>> operations;
    for (const WindowTables& w : windows)
        for (const Pane& p : w.panes) operations[w.folder].push_back(p.operation);
    std::map<std::string, std::vector<ToolRows>> tool;
    for (const auto& [folder, list] : operations) tool[folder] = ToolBatch(folder, list);
    // Each folder's windows in one program run (one analysis), each window closed before the next.
    std::map<std::string, std::vector<size_t>> byFolder;
    for (size_t k = 0; k < windows.size(); ++k) byFolder[windows[k].folder].push_back(k);
    std::vector<std::vector<std::string>> files(windows.size());
    std::vector<std::string> shownOut(windows.size()), left(windows.size());
    std::map<std::string, qntest::ProgramResult> runs;
    for (const auto& [folder, members] : byFolder) {
        std::vector<std::vector<std::string>> segments;
        for (size_t k : members) {
            const WindowTables& w = windows[k];
            std::vector<std::string> lines = w.open;
            for (size_t i = 0; i < w.panes.size(); ++i) {
                lines.insert(lines.end(), w.panes[i].before.begin(), w.panes[i].before.end());
                files[k].push_back(tmp_->file("pane" + std::to_string(k) + "-" + std::to_string(i) + ".txt"));
                std::filesystem::remove(files[k].back());
                // The pane a user sees there: one exported while unseen (its tab not in front) may
                // hold rows the window no longer shows. (Many placeholders are hidden under their
                // panes by design: the pane's own state is what counts.)
                lines.push_back("frame #" + std::to_string(w.panes[i].box));
                lines.push_back("export #" + std::to_string(w.panes[i].box) + " " + files[k].back());
            }
            segments.push_back(lines);
        }
        const Segments played = PlayEach(folder, segments);
        runs[folder] = played.run;
        EXPECT_EQ(played.run.status, 0) << folder << ": " << played.run.err;
        EXPECT_EQ(played.run.err.find("AddressSanitizer"), std::string::npos) << played.run.err;
        for (size_t m = 0; m < members.size(); ++m) {
            shownOut[members[m]] = played.out[m];
            left[members[m]] = played.left[m];
        }
    }
    std::map<std::string, size_t> next;
    int panes = 0, shownWindows = 0;
    for (size_t k = 0; k < windows.size(); ++k) {
        const WindowTables& w = windows[k];
        SCOPED_TRACE(w.name);
        std::vector<std::string> frames;
        std::istringstream out(shownOut[k]);
        for (std::string line; std::getline(out, line);)
            if (line.rfind('#', 0) == 0 && line.find("=box ") != std::string::npos) frames.push_back(line);
        // The window closed again, and the next one started from the main window alone.
        EXPECT_EQ(LeftOpen(left[k]), "") << w.name;
        for (size_t i = 0; i < w.panes.size(); ++i) {
            const Pane& p = w.panes[i];
            const bool onTab = std::any_of(p.before.begin(), p.before.end(),
                                           [](const std::string& l) { return l.rfind("tab ", 0) == 0; });
            if (onTab && i >= frames.size()) {
                ADD_FAILURE() << w.name << ": no frame line for #" << p.box;
            } else if (onTab) {
                EXPECT_NE(frames[i].find(" pane "), std::string::npos) << w.name << ": " << frames[i];
                EXPECT_EQ(frames[i].find(" unseen"), std::string::npos) << w.name << ": " << frames[i];
            }
            const ToolRows& given = tool[w.folder][next[w.folder]++];
            // A pane the window could not show (its export line failed) has no rows.
            if (given && !std::filesystem::exists(files[k][i]))
                ADD_FAILURE() << w.name << " #" << p.box << ": no pane to export where " << Join(p.operation)
                              << " gives " << given->size() << " rows\n" << runs[w.folder].err;
            Compare(w.name + " | #" + std::to_string(p.box) + " " + Join(p.operation), Exported(files[k][i]), given,
                    p.anyOrder, p.emptyBecause);
            ++panes;
        }
        ++shownWindows;
    }
    std::printf("%d windows, %d tables compared with the table tool in %d tool runs and %d program runs\n",
                shownWindows, panes, toolRuns_, programRuns_);
    // One analysis of each folder by the tool and one by the program.
    EXPECT_EQ(toolRuns_, static_cast<int>(operations.size()));
    EXPECT_EQ(programRuns_, static_cast<int>(operations.size()));
}

// The table windows a row's double click opens: a user's login lines from User Activity, Client
// Versions and the protocol windows (the tool's sessions of that user and file), and an event's
// lines from Statistics Control (as many as the count the statistics table gives that event).
TEST_F(WindowSweepTables, EveryRowDoubleClickTableMatchesTheReportTool) {
    // A user's row of the Client Versions window's user list, and of each protocol window's Login
    // UserID list: that user's logins of that protocol (the Quillane logins for the versions).
    struct UserList {
        std::string name;
        std::vector<std::string> open;
        int box;
        std::vector<std::string> operation;
        std::string mask;
    };
    std::vector<UserList> lists = {{"Client Versions",
                                    {"report 237", "idle", "command 1507", "idle", "tab #1010 1", "idle"},
                                    1000,
                                    {"BuildUserIdClientCounts", "All Files"},
                                    "2"},
                                   {"Quillane Report",
                                    {"report 237", "idle", "tab #1010 2", "idle"},
                                    1100,
                                    {"BuildAllFilesUserLoginTable", "2"},
                                    "2"}};
    for (const Protocol& p : kProtocols)
        lists.push_back({p.name + std::string(" Report"),
                         {"report " + std::to_string(p.command), "idle", "tab #1010 1", "idle"},
                         1100,
                         {"BuildAllFilesUserLoginTable", std::to_string(p.mask)},
                         std::to_string(p.mask)});
    // The rows the double clicks land on, from one analysis.
    std::vector<std::vector<std::string>> listOperations = {{"BuildUserActivityTable", "All Files"},
                                                            {"BuildStatisticsTable", "All Files"}};
    for (const UserList& l : lists) listOperations.push_back(l.operation);
    const std::vector<ToolRows> given = ToolBatch("all", listOperations);
    ASSERT_TRUE(given[0] && given[1]) << "the tool gave no table";
    const Rows users = *given[0], events = *given[1];
    ASSERT_GE(users.size(), 13u);
    ASSERT_GE(events.size(), 2u);

    // Each opened table window's rows and the tool's sessions they should be, compared after one
    // more analysis for all the sessions.
    struct Opened {
        std::string what;
        Rows shown;
        std::vector<std::string> operation;
    };
    std::vector<Opened> opened;
    // The segments of one program run: each double click's lines, and the title its table window
    // must have.
    std::vector<std::vector<std::string>> segments;
    std::vector<std::string> titles, exports;
    auto add = [&](std::vector<std::string> lines, int box, size_t row, const std::string& title, bool escape) {
        exports.push_back(tmp_->file("opened" + std::to_string(exports.size()) + ".txt"));
        std::filesystem::remove(exports.back());
        lines.insert(lines.end(), {"dclick-row #" + std::to_string(box) + " " + std::to_string(row), "idle", "windows",
                                   "export #0 " + exports.back()});
        // Escape closes the table window and the program goes on: a listing after it.
        if (escape) lines.insert(lines.end(), {"key Escape", "idle", "windows"});
        segments.push_back(lines);
        titles.push_back("window=" + title + "\n");
    };
    // The first user of the first file and the first of the second (another log format).
    for (size_t row : {size_t(0), size_t(12)}) {
        ASSERT_GE(users[row].size(), 2u);
        const std::string file = users[row][0], user = users[row][1];
        add({"report 233", "idle"}, 1038, row, user + " -" + file, false);
        opened.push_back({"User Activity row | #0 BuildUserLoginSessions 0 " + user + " " + file, {},
                          {"BuildUserLoginSessions", "0", user, file}});
    }
    for (size_t k = 0; k < lists.size(); ++k) {
        const UserList& l = lists[k];
        SCOPED_TRACE(l.name);
        const ToolRows& list = given[k + 2];
        // A protocol the generated logs have no logins of lists nobody (the protocol windows' own
        // tables are compared in the suite's other test).
        if (!list) continue;
        const Rows& rows = *list;
        ASSERT_GE(rows[0].size(), 2u);
        const std::string file = rows[0][0], user = rows[0][1];
        add(l.open, l.box, 0, user + " -" + file, false);
        opened.push_back({l.name + " row | #0 BuildUserLoginSessions " + l.mask + " " + user + " " + file, {},
                          {"BuildUserLoginSessions", l.mask, user, file}});
    }
    // The first event, and the logins of the second file (the issue's own row).
    size_t login = events.size();
    for (size_t i = 0; i < events.size() && login == events.size(); ++i)
        if (events[i].size() == 3 && events[i][0] == "stats8.log" && events[i][1] == "Login") login = i;
    ASSERT_LT(login, events.size());
    const size_t sessionWindows = segments.size();
    for (size_t row : {size_t(0), login}) {
        ASSERT_EQ(events[row].size(), 3u);
        add({"report 232", "idle"}, 1038, row, events[row][1] + " -" + events[row][0], true);
    }
    // Every double click in one program run.
    const Segments played = PlayEach("all", segments);
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    EXPECT_EQ(played.run.err.find("AddressSanitizer"), std::string::npos) << played.run.err;
    for (size_t k = 0; k < segments.size(); ++k) {
        EXPECT_NE(played.out[k].find(titles[k]), std::string::npos) << played.out[k];
        EXPECT_EQ(LeftOpen(played.left[k]), "") << titles[k];
        if (k < sessionWindows) {
            opened[k].shown = Exported(exports[k]);
        }
    }
    std::vector<std::vector<std::string>> sessionOperations;
    for (const Opened& o : opened) sessionOperations.push_back(o.operation);
    const std::vector<ToolRows> sessions = ToolBatch("all", sessionOperations);
    for (size_t k = 0; k < opened.size(); ++k) Compare(opened[k].what, opened[k].shown, sessions[k], false);

    size_t k = sessionWindows;
    for (size_t row : {size_t(0), login}) {
        const std::string& out = played.out[k];
        // Escape closed the table window and the program went on.
        EXPECT_EQ(out.find(titles[k]), out.rfind(titles[k])) << out;
        const Rows shown = Exported(exports[k++]);
        std::printf("%-28s %-56s %5zu %5s\n", "Statistics Control row",
                    (events[row][0] + " " + events[row][1] + " (its count)").c_str(), shown.size(),
                    events[row][2].c_str());
        EXPECT_EQ(std::to_string(shown.size()), events[row][2]) << events[row][0] << " " << events[row][1];
    }
    // Two analyses for every table of the suite's double clicks, one program run for all of them.
    EXPECT_EQ(toolRuns_, 2);
    EXPECT_EQ(programRuns_, 1);
}

}  // namespace
