// The window sweep's table comparison, shared by its two files: the generated folders of every log
// kind, the program's and the table tool's runs over them (each folder analysed once by each for
// all its windows and operations), and the comparison of the rows a window shows with the tool's.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "viewer/table_export.h"

namespace sweeptest {

using Rows = std::vector<std::vector<std::string>>;

// The report settings both the program and the tool run with: the protocols and the tables the
// windows read are on (the Summary's navigation is empty without them, and the protocol windows
// hide their Login UserID tab without the users' daily activity).
inline const std::vector<std::string> kReportSettings = {
    "Charts=1", "Login Details=1", "Actions=1", "OU Activity=1", "Activity by IP Address=1", "CliVer=1",
    "Smtp=1",   "Nntp=1",          "Ldap=1",    "Finger=1",      "Gateway Activity=1", "Users Daily Activity=1",
    "Performance=1", "Conference=1", "Folder=1", "Document=1"};

inline std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells = qntest::TabCells(line);
    // A row's closing tab is an empty cell no pane shows.
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

inline Rows RowsOf(const std::string& text) {
    Rows rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(Cells(line));
    return rows;
}

inline std::string Join(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
    return line;
}

// The rows of one tool operation, or none when it gave no table.
using ToolRows = std::optional<Rows>;

// A suite of its own beside the key sweep's WindowSweep: GoogleTest lets one suite name have one
// fixture class only.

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
        return BatchRows(r.out, operations.size());
    }
    // The tables of a batch's output: each operation's rows after its line "== N table", none
    // after "== N none".
    static std::vector<ToolRows> BatchRows(const std::string& printed, size_t count) {
        std::vector<ToolRows> out(count);
        std::istringstream in(printed);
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

}  // namespace sweeptest
