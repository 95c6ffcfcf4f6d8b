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
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compare/comparison_values.h"
#include "support/test_support.h"
#include "viewer/activity_detail_table.h"
#include "viewer/performance_stats.h"
#include "viewer/table_export.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The report settings both the program and the tool run with: the protocols and the tables the
// windows read are on (the Summary's navigation is empty without them, and the protocol windows
// hide their Login UserID tab without the users' daily activity).
const std::vector<std::string> kReportSettings = {
    "Charts=1", "Login Details=1", "Actions=1", "OU Activity=1", "Activity by IP Address=1", "CliVer=1",
    "Smtp=1",   "Nntp=1",          "Ldap=1",    "Finger=1",      "Gateway Activity=1", "Users Daily Activity=1",
    "Performance=1", "Conference=1", "Folder=1", "Document=1"};

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells = qntest::TabCells(line);
    // A row's closing tab is an empty cell no pane shows.
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

Rows RowsOf(const std::string& text) {
    Rows rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(Cells(line));
    return rows;
}

std::string Join(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
    return line;
}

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
         {{{}, 1050, {"BuildPerformanceSeriesTable", "-1", "0"}}}},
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
          {{"command 7090", "idle"}, 1074, {"BuildWebAgentTable", "-1", "1", "1"}},
          // The time view (daily, as the settings start it) and the home pages.
          {{"command 7083", "idle"}, 1074, {"BuildWebTimeTable", "-1", "0"}},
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

// A suite of its own beside the key sweep's WindowSweep: GoogleTest lets one suite name have one fixture
// class only.
// The rows of one tool operation, or none when it gave no table.
using ToolRows = std::optional<Rows>;

class WindowSweepTables : public ::testing::Test {
protected:
    // The generated folders, made once for the suite.
    static void SetUpTestSuite() {
        tmp_ = new qntest::TempDir();
        folders_ = new std::map<std::string, std::string>();
        const struct {
            const char* kind;
            const char* file;
            const char* alone;  // the folder it is also run from alone, or none
        } kKinds[] = {{"format7", "stats7.log", nullptr}, {"format8", "stats8.log", "live"},
                      {"diskuse", "diskuse.txt", "diskuse"}, {"voice", "voice.log", "voice"},
                      {"web", "web.log", "web"},             {"combined", "access.log", nullptr}};
        (*folders_)["all"] = tmp_->file("all");
        mkdir((*folders_)["all"].c_str(), 0700);
        for (const auto& k : kKinds) {
            std::vector<std::string> into = {(*folders_)["all"]};
            if (k.alone) {
                (*folders_)[k.alone] = tmp_->file(k.alone);
                mkdir((*folders_)[k.alone].c_str(), 0700);
                into.push_back((*folders_)[k.alone]);
            }
            for (const std::string& folder : into) {
                const auto r = qntest::RunProgram(QN_LOGGEN_PATH,
                                                  {"--kind", k.kind, "--seed", "81", "--lines", "400", "--users", "12",
                                                   "-o", folder + "/" + k.file},
                                                  tmp_->path());
                if (r.status != 0) generationError_ = new std::string(std::string(k.kind) + ": " + r.err);
            }
        }
    }
    static void TearDownTestSuite() {
        delete folders_;
        delete tmp_;
        delete generationError_;
        folders_ = nullptr;
        tmp_ = nullptr;
        generationError_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(generationError_, nullptr) << *generationError_; }

    // The settings, and the sample IP-to-country ranges (the generator's documentation addresses)
    // in place of the program folder's, for the program and the tool alike.
    static std::vector<std::string> Settings() {
        std::vector<std::string> args{"--country-data", QN_SAMPLES_DIR};
        for (const std::string& s : kReportSettings) args.insert(args.end(), {"--set", s});
        return args;
    }

    // The tool's tables of `operations` over one run of `folder` (one analysis for all of them):
    // each operation's rows, or none where it gave no table or no rows.
    std::vector<ToolRows> ToolBatch(const std::string& folder, const std::vector<std::vector<std::string>>& operations) {
        std::string list;
        for (const auto& operation : operations) list += Join(operation) + "\n";
        const std::string file = tmp_->file("batch.txt");
        qntest::WriteFileBytes(file, list);
        std::vector<std::string> args{"--run", folders_->at(folder)};
        const std::vector<std::string> settings = Settings();
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), {"--batch", file});
        const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, args, tmp_->path());
        ++toolRuns_;
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<ToolRows> out(operations.size());
        std::istringstream in(r.out);
        size_t at = 0;
        for (std::string line; std::getline(in, line);) {
            size_t number = 0;
            char kind[8] = {};
            if (line.rfind("== ", 0) == 0 && std::sscanf(line.c_str(), "== %zu %7s", &number, kind) == 2 && number >= 1 &&
                number <= out.size()) {
                at = number;
                if (std::string(kind) == "table") out[at - 1] = Rows{};
                continue;
            }
            if (at >= 1 && out[at - 1] && !line.empty()) out[at - 1]->push_back(Cells(line));
        }
        return out;
    }
    // One operation alone (its own analysis).
    ToolRows Tool(const std::string& folder, const std::vector<std::string>& operation) {
        return ToolBatch(folder, {operation}).front();
    }
    // The raw bytes one operation prints (a chart's PNG), "" when it gave none.
    std::string ToolBytes(const std::string& folder, const std::vector<std::string>& operation) {
        std::vector<std::string> args{"--run", folders_->at(folder), "--raw"};
        const std::vector<std::string> settings = Settings();
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), operation.begin(), operation.end());
        const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, args, tmp_->path());
        ++toolRuns_;
        return r.status == 0 ? r.out : std::string();
    }

    // Plays `lines` after Process on `folder` (or without Process); the script's output, or its error.
    qntest::ProgramResult Play(const std::string& folder, const std::vector<std::string>& lines, bool process = true,
                               const std::vector<std::string>& moreSettings = {}) {
        const std::string script = tmp_->file("tables.txt");
        std::string text = process ? "launches\nclick #1002\nidle\n" : "launches\n";
        for (const std::string& l : lines) text += l + "\n";
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script",     script, "--home", tmp_->file("home"), "--set", "FolderMode=1",
                                      "--set", "LogFolder=" + folders_->at(folder)};
        const std::vector<std::string> settings = Settings();
        args.insert(args.end(), settings.begin(), settings.end());
        for (const std::string& s : moreSettings) args.insert(args.end(), {"--set", s});
        ++programRuns_;
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_->path());
    }

    // One run of `folder` for several windows: after Process, each segment's lines from the main
    // window, then Escapes until the main window alone is left (one more Escape there leaves it
    // open). The program analyses the folder once for all of them. Each segment's output, the
    // lines it printed; a segment after a line that could not be carried out has none.
    struct Segments {
        qntest::ProgramResult run;
        std::vector<std::string> out;
        // Per segment: the windows open after its closing Escapes, when the script got there.
        std::vector<std::string> left;
    };
    static constexpr const char* kMainTitle = "Quillane Log Vazozaza";
    // The windows left open after a segment's Escapes: the main window, and the Quillane Report once
    // it was opened (its form keeps the close command for itself, so Escape leaves it shown; a later
    // "report 237" brings it to the front again). Empty when only those are left.
    static std::string LeftOpen(const std::string& listing) {
        const std::string main = std::string("window=") + kMainTitle;
        std::string others;
        bool mainOpen = false;
        std::istringstream in(listing);
        for (std::string line; std::getline(in, line);) {
            mainOpen = mainOpen || line == main;
            if (line != main && line != "window=Quillane Report - All Files") others += line + "\n";
        }
        return mainOpen ? others : others + "(no main window)\n";
    }
    Segments PlayEach(const std::string& folder, const std::vector<std::vector<std::string>>& segments,
                      const std::vector<std::string>& moreSettings = {}) {
        std::vector<std::string> lines;
        for (const auto& segment : segments) {
            lines.push_back(std::string("front ") + kMainTitle);
            lines.insert(lines.end(), segment.begin(), segment.end());
            for (int k = 0; k < 3; ++k) lines.insert(lines.end(), {"key Escape", "idle"});
            lines.insert(lines.end(), {"status", "windows", "state"});
        }
        Segments s;
        s.run = Play(folder, lines, true, moreSettings);
        s.out.assign(segments.size(), std::string());
        s.left.assign(segments.size(), std::string());
        std::istringstream in(s.run.out);
        size_t at = 0;
        std::vector<std::string> segment;
        for (std::string line; std::getline(in, line) && at < segments.size();) {
            if (line.rfind("state=", 0) != 0) {
                segment.push_back(line);
                continue;
            }
            // The closing listing: the window lines after the closing "status=" line.
            size_t end = segment.size();
            while (end > 0 && segment[end - 1].rfind("window=", 0) == 0) --end;
            for (size_t k = end; k < segment.size(); ++k) s.left[at] += segment[k] + "\n";
            if (end > 0 && segment[end - 1].rfind("status=", 0) == 0) --end;
            for (size_t k = 0; k < end; ++k) s.out[at] += segment[k] + "\n";
            segment.clear();
            ++at;
        }
        if (at < segments.size())
            for (const std::string& line : segment) s.out[at] += line + "\n";
        return s;
    }

    // The rows a pane's export holds; none when the export was not written.
    Rows Exported(const std::string& path) {
        if (!std::filesystem::exists(path)) return {};
        return RowsOf(viewertest::NormaliseTableExport(qntest::ReadFileBytes(path)));
    }

    // The window's rows against the tool's: as many, and each row's shown cells the tool's first
    // cells (a window may show fewer columns than the table holds). Prints one line of the table
    // of windows; false on a difference. The tool giving no table is a failure unless the pane is
    // named as one expected empty (`emptyBecause`), where the window must show none either.
    bool Compare(const std::string& what, Rows shown, const ToolRows& given, bool anyOrder,
                 const char* emptyBecause = nullptr) {
        if (emptyBecause) {
            std::printf("%-28s %-56s %5zu %5s expected empty: %s\n", what.substr(0, what.find(" | ")).c_str(),
                        what.substr(what.find(" | ") + 3).c_str(), shown.size(), "none", emptyBecause);
            EXPECT_FALSE(given) << what << ": expected empty (" << emptyBecause << "), the tool gives "
                                << given->size() << " rows";
            EXPECT_TRUE(shown.empty()) << what << ": expected empty (" << emptyBecause << ")";
            return !given && shown.empty();
        }
        if (!given) {
            ADD_FAILURE() << what << ": the tool gave no table";
            return false;
        }
        Rows tool = *given;
        size_t columns = 0;
        for (const auto& row : shown) columns = std::max(columns, row.size());
        size_t toolColumns = 0;
        for (auto& row : tool) {
            toolColumns = std::max(toolColumns, row.size());
            if (columns > 0 && row.size() > columns) row.resize(columns);
            while (!row.empty() && row.back().empty()) row.pop_back();
        }
        if (anyOrder) {
            std::sort(shown.begin(), shown.end());
            std::sort(tool.begin(), tool.end());
        }
        std::printf("%-28s %-56s %5zu %5zu %4zu/%zu%s\n", what.substr(0, what.find(" | ")).c_str(),
                    what.substr(what.find(" | ") + 3).c_str(), shown.size(), tool.size(), columns, toolColumns,
                    anyOrder ? " any order" : "");
        EXPECT_EQ(shown.size(), tool.size()) << what;
        bool same = shown.size() == tool.size();
        for (size_t i = 0; i < std::min(shown.size(), tool.size()); ++i) {
            if (shown[i] == tool[i]) continue;
            ADD_FAILURE() << what << ": row " << i << " shows \"" << Join(shown[i]) << "\", the tool gives \""
                          << Join(tool[i]) << "\"";
            same = false;
            break;
        }
        return same;
    }

    static inline qntest::TempDir* tmp_ = nullptr;
    static inline std::map<std::string, std::string>* folders_ = nullptr;
    static inline std::string* generationError_ = nullptr;
    int programRuns_ = 0, toolRuns_ = 0;
};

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

// The country lists and charts: the IP Address Activity window's Country tab (flag, name, count
// and percent of each country) and "Top Country" chart, and Web Stats' Location list and chart,
// against the tool's country rows, its chart series and the chart it draws of them at the window's
// size. The percents of a whole list add up to 100.
TEST_F(WindowSweepTables, EveryCountryListAndChartMatchesTheReportTool) {
    struct CountryView {
        std::string name, folder;
        std::vector<std::string> open;
        std::vector<std::string> listOperation;
        size_t firstToolColumn;  // the tool's name column: the list shows it and those after it
        std::vector<std::string> chartTab;
        int chartBox;
        std::vector<std::string> chartOperation;  // "W" and "H" become the box's size
    };
    const std::vector<CountryView> views = {
        {"IP Activity", "all", {"report 234", "idle", "tab #1003 1", "idle"}, {"BuildIpCountryList", "All Files"}, 1,
         {"tab #1003 2", "idle"}, 1012, {"DrawIpCountryChart", "All Files", "W", "H"}},
        {"Web Stats Location", "web", {"click #1003", "idle", "command 7094", "idle"}, {"FillTopCountryList", "-1"}, 1,
         {}, 1099, {"ShowTopCountryChart", "-1"}},
    };
    std::map<std::string, std::vector<std::vector<std::string>>> operations;
    for (const CountryView& v : views) operations[v.folder].push_back(v.listOperation);
    operations["all"].push_back({"IpCountryChartSeries", "All Files"});
    std::map<std::string, std::vector<ToolRows>> tool;
    for (const auto& [folder, list] : operations) tool[folder] = ToolBatch(folder, list);
    std::map<std::string, size_t> next;
    for (const CountryView& v : views) {
        SCOPED_TRACE(v.name);
        const ToolRows& given = tool[v.folder][next[v.folder]++];
        const std::string flag = tmp_->file("flag.png"), chart = tmp_->file("chart.png");
        std::filesystem::remove(flag);
        std::filesystem::remove(chart);
        std::vector<std::string> lines = v.open;
        lines.insert(lines.end(), {"rows #1100", "picture #3000 " + flag});
        lines.insert(lines.end(), v.chartTab.begin(), v.chartTab.end());
        lines.insert(lines.end(), {"frame #" + std::to_string(v.chartBox), "picture #" + std::to_string(v.chartBox) + " " + chart});
        const auto r = Play(v.folder, lines);
        ASSERT_EQ(r.status, 0) << r.err;
        // The list's rows: each row's fields in id order (flag, name, count, percent).
        Rows shown;
        long left = 0, top = 0, right = 0, bottom = 0;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("#" + std::to_string(v.chartBox) + "=box ", 0) == 0) {
                std::sscanf(line.c_str() + line.find("=box ") + 5, "%ld %ld %ld %ld", &left, &top, &right, &bottom);
                continue;
            }
            const std::vector<std::string> cells = Cells(line);
            if (cells.size() == 4) shown.push_back({cells[1], cells[2], cells[3]});
        }
        ASSERT_TRUE(given) << v.name << ": the tool gave no table";
        Rows expected;
        for (const auto& row : *given)
            if (row.size() > v.firstToolColumn) expected.emplace_back(row.begin() + static_cast<long>(v.firstToolColumn), row.end());
        Compare(v.name + " | #1100 " + Join(v.listOperation), shown, expected, false);
        int percents = 0;
        for (const auto& row : expected) percents += std::atoi(row.back().c_str());
        EXPECT_EQ(percents, 100) << v.name;
        // The first country's flag is drawn.
        EXPECT_GT(std::filesystem::exists(flag) ? std::filesystem::file_size(flag) : 0, 24u) << v.name;
        // The chart is the one the tool draws of the same countries at the box's size.
        std::vector<std::string> chartOperation = v.chartOperation;
        for (std::string& a : chartOperation) {
            if (a == "W") a = std::to_string(right - left);
            if (a == "H") a = std::to_string(bottom - top);
        }
        const std::string drawn = ToolBytes(v.folder, chartOperation);
        ASSERT_GT(drawn.size(), 24u) << Join(chartOperation);
        EXPECT_TRUE(std::filesystem::exists(chart) && qntest::ReadFileBytes(chart) == drawn)
            << v.name << ": the chart is not the tool's " << Join(chartOperation);
        std::printf("%-28s %-56s %5zu %5zu chart %s\n", v.name.c_str(), Join(v.listOperation).c_str(), shown.size(),
                    expected.size(), Join(chartOperation).c_str());
    }
    // The IP chart's series are the list's first countries and their counts.
    const ToolRows& series = tool["all"].back();
    ASSERT_TRUE(series && tool["all"].front());
    for (size_t k = 0; k < series->size() && k < tool["all"].front()->size(); ++k) {
        const auto& bar = (*series)[k];
        const auto& row = (*tool["all"].front())[k];
        ASSERT_EQ(bar.size(), 2u);
        ASSERT_GE(row.size(), 3u);
        EXPECT_EQ(bar[0], row[0]);
        EXPECT_EQ(bar[1], row[2]);
    }
}

// The Activity Detail window of a statistics event, of "All Files" (Statistics Control's Detail on
// its first row) and of one file (the file's first event button): who caused the event, its hourly
// table with its column titles, the event's name, and its chart, whose series are the tool's chart
// series (the hourly counts) and whose picture is the one the tool draws of them at the box's size
// with the window's controls as they open (counts, no legend).
TEST_F(WindowSweepTables, EveryActivityDetailMatchesTheReportTool) {
    const struct {
        const char* name;
        std::vector<std::string> open;
    } kViews[] = {
        // A row is chosen first (a second apart from any click before, which would make a double
        // click on the fake clock).
        {"All Files", {"report 232", "idle", "wait 1000", "click #1038", "key Home", "idle", "click #1001", "idle"}},
        {"one file",
         {"report 232", "idle", "click #4444", "key Space", "idle", "key Down", "key Return", "idle", "click #2010", "idle"}},
    };
    std::vector<std::vector<std::string>> segments;
    std::vector<std::array<std::string, 3>> files;
    for (const auto& v : kViews) {
        const std::string at = tmp_->file(std::string("detail-") + (v.name[0] == 'A' ? "all" : "one"));
        files.push_back({at + "-users.txt", at + "-hours.txt", at + "-chart.png"});
        for (const std::string& f : files.back()) std::filesystem::remove(f);
        std::vector<std::string> lines = v.open;
        lines.insert(lines.end(), {"windows", "text #1009", "frame #1100", "export #1100 " + files.back()[0],
                                   "tab #1010 1", "idle", "frame #1200", "export #1200 " + files.back()[1],
                                   "tab #1010 2", "idle", "frame #1001", "picture #1001 " + files.back()[2]});
        segments.push_back(lines);
    }
    const Segments played = PlayEach("all", segments);
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    EXPECT_EQ(played.run.err.find("AddressSanitizer"), std::string::npos) << played.run.err;

    // Each view's event and file from its title ("EVENT Report - FILE"), and its chart box.
    struct Shown {
        std::string event, file, name;
        int32_t number = 0;
        long width = 0, height = 0;
    };
    std::vector<Shown> shown(segments.size());
    std::vector<std::vector<std::string>> operations;
    for (size_t k = 0; k < segments.size(); ++k) {
        SCOPED_TRACE(kViews[k].name);
        EXPECT_EQ(LeftOpen(played.left[k]), "");
        std::istringstream out(played.out[k]);
        for (std::string line; std::getline(out, line);) {
            const size_t dash = line.find(" Report - ");
            if (line.rfind("window=", 0) == 0 && dash != std::string::npos && shown[k].event.empty()) {
                shown[k].event = line.substr(7, dash - 7);
                shown[k].file = line.substr(dash + 10);
            }
            if (line.rfind("#1009=", 0) == 0) shown[k].name = line.substr(6);
            if (line.rfind("#1001=box ", 0) == 0) {
                long left = 0, top = 0, right = 0, bottom = 0;
                std::sscanf(line.c_str() + 10, "%ld %ld %ld %ld", &left, &top, &right, &bottom);
                shown[k].width = right - left;
                shown[k].height = bottom - top;
            }
        }
        shown[k].number = EventNumberOfName(shown[k].event);
        ASSERT_GT(shown[k].number, 0) << played.out[k];
        EXPECT_EQ(shown[k].file == "All Files", k == 0) << shown[k].file;
        // The window names its event.
        EXPECT_EQ(shown[k].name, shown[k].event);
        const std::string number = std::to_string(shown[k].number);
        for (const char* op : {"BuildEventDetailTable", "BuildEventHourlyTable", "EventChartSeries"})
            operations.push_back({op, shown[k].file, number});
    }
    const std::vector<ToolRows> tool = ToolBatch("all", operations);
    for (size_t k = 0; k < segments.size(); ++k) {
        SCOPED_TRACE(kViews[k].name);
        const std::string what = "Activity Detail " + std::string(kViews[k].name);
        const std::string number = std::to_string(shown[k].number);
        Compare(what + " | #1100 BuildEventDetailTable " + shown[k].file + " " + number, Exported(files[k][0]),
                tool[3 * k], false);
        Compare(what + " | #1200 BuildEventHourlyTable " + shown[k].file + " " + number, Exported(files[k][1]),
                tool[3 * k + 1], false);
        // The hourly table has its column titles.
        const std::string hours = qntest::ReadFileBytes(files[k][1]);
        EXPECT_NE(hours.find("Time\tCount\tPercent"), std::string::npos) << hours.substr(0, hours.find('\n'));
        // The chart's series are the hourly table's counts, in its order.
        const ToolRows& series = tool[3 * k + 2];
        const Rows table = Exported(files[k][1]);
        ASSERT_TRUE(series) << what << ": the tool gave no chart series";
        ASSERT_EQ(series->size(), table.size()) << what;
        for (size_t h = 0; h < table.size(); ++h) {
            ASSERT_EQ((*series)[h].size(), 2u);
            ASSERT_GE(table[h].size(), 2u);
            EXPECT_EQ((*series)[h][1], table[h][1]) << what << " hour " << h;
        }
        // The chart is the one the tool draws of those series at the box's size.
        const std::vector<std::string> draw = {"DrawEventChart", shown[k].file, number, "1", "0",
                                               std::to_string(shown[k].width), std::to_string(shown[k].height)};
        const std::string drawn = ToolBytes("all", draw);
        ASSERT_GT(drawn.size(), 24u) << Join(draw);
        EXPECT_TRUE(std::filesystem::exists(files[k][2]) && qntest::ReadFileBytes(files[k][2]) == drawn)
            << what << ": the chart is not the tool's " << Join(draw);
        std::printf("%-28s %-56s %5zu %5zu chart %s\n", what.c_str(), "EventChartSeries", table.size(), series->size(),
                    Join(draw).c_str());
    }
}

// Live Stats following the format-8 log alone (its Browse): the Hourly tab's table is the tool's
// live hourly table of a run of that file, and the Chart tab's chart (the first method's, as the
// window opens) is drawn of the tool's chart series, which are the table's counts.
TEST_F(WindowSweepTables, LiveStatsMatchesTheReportTool) {
    const std::string hours = tmp_->file("live-hours.txt"), chart = tmp_->file("live-chart.png");
    std::filesystem::remove(hours);
    std::filesystem::remove(chart);
    // Tabs by index: 0 Summary, 1 Performance, 2 Statistics Control, 3 Hourly, 4 Chart.
    const auto r = Play("live",
                        {"click #1039", "idle", "choose " + folders_->at("live") + "/stats8.log", "command 7070", "idle",
                         "windows", "tab #1014 3", "idle", "frame #1011", "export #1011 " + hours, "tab #1014 4", "idle",
                         "frame #1012", "picture #1012 " + chart},
                        false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("window=Live Stats\n"), std::string::npos) << r.out;
    const std::vector<ToolRows> tool = ToolBatch("live", {{"BuildLiveHourlyTable", "1"}, {"LiveChartSeries", "1"}});
    const Rows shown = Exported(hours);
    EXPECT_TRUE(Compare("Live Stats | #1011 BuildLiveHourlyTable 1", shown, tool[0], false));
    ASSERT_TRUE(tool[1]) << "the tool gave no chart series";
    ASSERT_EQ(tool[1]->size(), shown.size());
    int32_t logins = 0;
    for (size_t h = 0; h < shown.size(); ++h) {
        ASSERT_EQ((*tool[1])[h].size(), 2u);
        ASSERT_GE(shown[h].size(), 2u);
        EXPECT_EQ((*tool[1])[h][1], shown[h][1]) << "hour " << h;
        logins += std::atoi(shown[h][1].c_str());
    }
    // The file's logins were read.
    EXPECT_GT(logins, 0);
    const std::string drawn = ToolBytes("live", {"DrawLiveChart", "1"});
    ASSERT_GT(drawn.size(), 24u);
    EXPECT_TRUE(std::filesystem::exists(chart) && qntest::ReadFileBytes(chart) == drawn)
        << "the Live Stats chart is not the tool's DrawLiveChart 1";
    std::printf("%-28s %-56s %5zu %5zu chart DrawLiveChart 1\n", "Live Stats", "LiveChartSeries 1", shown.size(),
                tool[1]->size());
}

// The Performance window of the generated folder's run, and the comparison of that run's saved
// analysis (the left side) with one of the sample logs (the right: several files, two of them with
// server statistics): the Performance Comparison window's minimums or averages, maximums and
// differences of both sides, the version and build, and the Data Comparison lists of statistics,
// users and units, each column under its title, against the table tool: ShowPerformanceWindowValues
// of a run of the folder, and ShowPerformanceValues, ShowPerformanceDifferences, ShowServerVersion
// and BuildComparisonListTable of the two saved analyses. The saved analyses keep the statistics,
// users, units and server statistics (their save switches are off in a fresh home).
TEST_F(WindowSweepTables, PerformanceAndComparisonWindowsMatchTheReportTool) {
    const std::string saved = tmp_->file("saved"), samples = tmp_->file("samples");
    std::filesystem::create_directories(samples);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QN_SAMPLES_DIR) + "/logs"))
        std::filesystem::copy_file(entry.path(), samples + "/" + entry.path().filename().string());
    const std::vector<std::string> saving = {"SaveData=1", "SaveStatControl=1", "SaveUsersActivity=1", "SaveOU=1",
                                             "SavePerfomance=1", "AnalysedDataFolder=" + saved};
    {
        // The right side: the samples saved by a scheduled run of the program.
        qntest::PrivateHome home;
        std::vector<std::string> args{"--scheduled", "--set", "LogFolder=" + samples};
        for (const std::string& s : kReportSettings) args.insert(args.end(), {"--set", s});
        for (const std::string& s : saving) args.insert(args.end(), {"--set", s});
        const auto r = qntest::RunProgram(QN_PROGRAM_PATH, args, tmp_->path());
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string left = saved + "/all.qnl", right = saved + "/samples.qnl";
    ASSERT_TRUE(std::filesystem::exists(right));
    // The left side is saved by the run the windows are opened from.
    std::vector<std::string> performance = {"command 7007", "idle", "report 11210", "idle", "windows"};
    for (int k = 0; k < kPerfCounterCount; ++k) {
        performance.push_back("text #" + std::to_string(PerformanceMinimumBox(k)));
        performance.push_back("text #" + std::to_string(PerformanceMaximumBox(k)));
    }
    performance.insert(performance.end(), {"text #1002", "text #1003"});
    std::vector<std::string> comparison = {"click #2000", "idle", "drop #1010 " + left + " " + right, "idle",
                                           "report 23062", "idle", "windows"};
    for (const ComparisonFieldRow& row : ComparisonFieldTable)
        for (int32_t id : {row.leftLow, row.leftHigh, row.rightLow, row.rightHigh, row.diffLow, row.diffHigh})
            comparison.push_back("text #" + std::to_string(id));
    comparison.insert(comparison.end(), {"text #1002", "text #1003", "key Escape", "idle", "front Data Comparison"});
    // Each list under its titles: both sides' names (and counts), each column under its side's.
    const struct {
        int32_t code;
        const char* title;
        std::vector<std::string> titles;
    } kLists[] = {
        {14209, "Statistics", {"Statistics Control", "Counts", "Statistics Control", "Counts"}},
        {13500, "UsersActivity", {"UserID", "UserID"}},
        {14213, "OUActivity", {"Organizational Unit", "Organizational Unit"}},
    };
    std::vector<std::string> exports;
    for (const auto& l : kLists) {
        exports.push_back(tmp_->file("list" + std::to_string(l.code) + ".txt"));
        std::filesystem::remove(exports.back());
        comparison.insert(comparison.end(), {"report " + std::to_string(l.code), "idle", "windows",
                                             "export #1038 " + exports.back(), "key Escape", "idle",
                                             "front Data Comparison"});
    }
    const Segments played = PlayEach("all", {performance, comparison}, saving);
    ASSERT_EQ(played.run.status, 0) << played.run.err;
    EXPECT_EQ(played.run.err.find("AddressSanitizer"), std::string::npos) << played.run.err;
    for (const std::string& l : played.left) EXPECT_EQ(LeftOpen(l), "");
    ASSERT_TRUE(std::filesystem::exists(left));
    EXPECT_NE(played.out[0].find("window=Performance Report - All Files\n"), std::string::npos) << played.out[0];
    EXPECT_NE(played.out[1].find("window=Performance  Comparison\n"), std::string::npos) << played.out[1];

    // The boxes' texts, the later of two lines of one box winning.
    const auto texts = [](const std::string& out) {
        std::map<int, std::string> values;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.size() > 1 && line[0] == '#' && line.find('=') != std::string::npos && line.find("=box ") == std::string::npos)
                values[std::atoi(line.c_str() + 1)] = line.substr(line.find('=') + 1);
        return values;
    };
    std::map<int, std::string> shown = texts(played.out[0]);
    Rows window;
    for (int k = 0; k < kPerfCounterCount; ++k)
        window.push_back({ComparisonFieldTable[k].label, shown[PerformanceMinimumBox(k)], shown[PerformanceMaximumBox(k)]});
    window.push_back({"Version", shown[1002], shown[1003]});
    const std::vector<ToolRows> run =
        ToolBatch("all", {{"ShowPerformanceWindowValues", "All Files"}, {"BuildStatisticsTable", "All Files"}});
    Compare("Performance | #1900-1927 ShowPerformanceWindowValues All Files", window, run[0], false);

    // The comparison's operations, from one load of both sides.
    std::vector<std::string> batch = {"ShowPerformanceValues\tleft\tAll Files", "ShowPerformanceValues\tright\tAll Files",
                                      "ShowPerformanceDifferences\tAll Files\tAll Files",
                                      "ShowServerVersion\tright\tAll Files"};
    for (const auto& l : kLists) batch.push_back("BuildComparisonListTable\t" + std::to_string(l.code));
    std::string list;
    for (const std::string& line : batch) list += line + "\n";
    const std::string file = tmp_->file("comparison-batch.txt");
    qntest::WriteFileBytes(file, list);
    const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, {"--load", left, "--load", right, "--batch", file}, tmp_->path());
    ++toolRuns_;
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<ToolRows> tool(batch.size());
    {
        std::istringstream in(r.out);
        size_t at = 0;
        for (std::string line; std::getline(in, line);) {
            size_t number = 0;
            char kind[8] = {};
            if (std::sscanf(line.c_str(), "== %zu %7s", &number, kind) == 2 && number >= 1 && number <= tool.size()) {
                at = number;
                if (std::string(kind) == "table") tool[at - 1] = Rows{};
            } else if (at >= 1 && tool[at - 1] && !line.empty()) {
                tool[at - 1]->push_back(Cells(line));
            }
        }
    }
    shown = texts(played.out[1]);
    const char* sides[] = {"left", "right", "differences"};
    for (int side = 0; side < 3; ++side) {
        Rows values;
        for (const ComparisonFieldRow& row : ComparisonFieldTable) {
            const int32_t low = side == 0 ? row.leftLow : side == 1 ? row.rightLow : row.diffLow;
            const int32_t high = side == 0 ? row.leftHigh : side == 1 ? row.rightHigh : row.diffHigh;
            values.push_back({row.label, shown[low], shown[high]});
        }
        Compare(std::string("Performance Comparison | ") + sides[side] + " " + batch[static_cast<size_t>(side)], values,
                tool[static_cast<size_t>(side)], false);
    }
    // The server's version and build: the right side's, shown after the left's.
    Compare("Performance Comparison | #1002 #1003 ShowServerVersion right All Files", {{shown[1002], shown[1003]}}, tool[3],
            false);
    // Real figures on both sides: some counter is not zero.
    for (size_t side = 0; side < 2; ++side) {
        ASSERT_TRUE(tool[side]);
        EXPECT_TRUE(std::any_of(tool[side]->begin(), tool[side]->end(),
                                [](const std::vector<std::string>& row) { return row.size() == 3 && row[2] != "0"; }))
            << sides[side];
    }
    for (size_t k = 0; k < std::size(kLists); ++k) {
        const auto& l = kLists[k];
        SCOPED_TRACE(l.title);
        const std::string exported = std::filesystem::exists(exports[k]) ? qntest::ReadFileBytes(exports[k]) : "";
        // The titles' line, each title over its column.
        std::string titles = exported.substr(exported.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        titles = titles.substr(0, titles.find("\r\n"));
        EXPECT_EQ(Cells(titles), l.titles);
        const ToolRows& given = tool[4 + k];
        Compare(std::string("Data Comparison - ") + l.title + " | #1038 BuildComparisonListTable " + std::to_string(l.code),
                Exported(exports[k]), given, true);
        // Both sides hold names: neither column of names is empty.
        ASSERT_TRUE(given);
        if (l.code == 14209) {
            // The left side's counts are those of all its files: each event's counts of the run summed.
            std::map<std::string, long> sums;
            ASSERT_TRUE(run[1]);
            for (const auto& row : *run[1])
                if (row.size() == 3) sums[row[1]] += std::atol(row[2].c_str());
            size_t counted = 0;
            for (const auto& row : *given) {
                if (row.size() < 2 || row[0].empty()) continue;
                EXPECT_EQ(row[1], std::to_string(sums[row[0]])) << row[0];
                ++counted;
            }
            EXPECT_EQ(counted, sums.size());
        }
        for (size_t column : {size_t(0), l.titles.size() / 2}) {
            EXPECT_TRUE(std::any_of(given->begin(), given->end(),
                                    [&](const std::vector<std::string>& row) { return row.size() > column && !row[column].empty(); }))
                << "column " << column;
        }
    }
    EXPECT_EQ(programRuns_, 1);
}

// The Speedtally report of the format-8 log alone: two user IDs typed into the first and the second
// entry of the User Info list (its entries share their boxes' ids), Process, View: the matched
// users are the two typed, and a double click on the second shows that user's lines of the file,
// the tool's BuildUserLoginSessions of a run of the same file.
TEST_F(WindowSweepTables, SpeedtallyReportMatchesTheReportTool) {
    const ToolRows activity = Tool("live", {"BuildUserActivityTable", "All Files"});
    ASSERT_TRUE(activity && activity->size() >= 2) << "the tool gave no users";
    const std::string first = activity->front().at(1), second = activity->back().at(1);
    ASSERT_NE(first, second);
    const std::string users = tmp_->file("speedtally-users.txt"), report = tmp_->file("speedtally-report.txt");
    std::filesystem::remove(users);
    std::filesystem::remove(report);
    // Entry 1 is there once "Add UserID" (21001) added it.
    const auto r = Play("live",
                        {"click #1000", "front Speedtally", "click #21001", "idle", "click #1112:0", "type " + first,
                         "click #1112:1", "type " + second, "choose " + folders_->at("live") + "/stats8.log",
                         "click #1082", "idle", "click #1002", "idle", "status", "click #1005", "idle",
                         "export #11137 " + users, "dclick-row #11137 1", "idle", "windows", "export #0 " + report},
                        false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("status=Done Processing....\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window=" + second + " -stats8.log\n"), std::string::npos) << r.out;
    Rows matched = Exported(users), typed = {{first}, {second}};
    std::sort(matched.begin(), matched.end());
    std::sort(typed.begin(), typed.end());
    EXPECT_EQ(matched, typed);
    Compare("Speedtally Report | #0 BuildUserLoginSessions 0 " + second + " stats8.log", Exported(report),
            Tool("live", {"BuildUserLoginSessions", "0", second, "stats8.log"}), false);
}

}  // namespace
