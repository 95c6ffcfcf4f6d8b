// The report controller's per-user login tables, user lists, container tables, action buttons,
// performance rows, organisational-unit and address lists and the summary categories.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "core/code_tables.h"
#include "data/report_controller.h"
#include "data/report_text.h"

using report::AppendFormat;
using report::KeyText;
using report::kAllFiles;
using report::RowSet;

namespace {

// Turns the analysed events, container opens and performance samples of a data set into text
// tables with tab-separated columns and a carriage return after each row. Tables over all files
// collect one RowSet per input file and let JoinSortedGroups put the file name in front and order
// the result; tables of a single file are built directly. The user activity table and the three
// container tables keep their all-files text in ds.side->AllFilesCache, so a later request returns
// the stored text. ComputeSummaryCategories fills the shared object below, which Categories()
// hands out, so it has to run before its result is read.
SummaryCategories gCategories;

// Hours are not wrapped at a day: 97205 seconds give h = 27, m = 0, s = 5.
struct Hms {
    int h, m, s;
};
Hms HmsOf(int64_t t) {
    return {static_cast<int>(t / 3600), static_cast<int>(t % 3600 / 60), static_cast<int>(t % 60)};
}

// Whether a user's login events hold one that matches, and how many logins the user has.
bool MatchesAny(const FileLoginFlags& file, const UserLoginFlags& entry, int32_t mask, int64_t* logins) {
    // A match needs all bits of the mask in one flag value, while the login total also takes in
    // the values that do not match. With 2 logins of flags 5 and 3 of flags 1, mask 4 gives true
    // and a total of 5. Mask 0 matches a user with at least one login of whatever flags.
    bool any = false;
    int64_t n = 0;
    for (const auto& [flags, count] : file.CountsOf(entry)) {
        n += count;
        if ((flags & mask) == mask && count > 0) any = true;
    }
    *logins = n;
    return any;
}

// One file's per-user login rows without the file name; `allFiles` picks the All-Files forms.
// The rows of a Format 8 file without any session accounting have no file column: they go to
// `bare`.
void UserLoginRows(const AnalysisDataSet& ds, int32_t file, int32_t mask, bool allFiles, RowSet& rows, RowSet& bare) {
    const int32_t kind = report::KindOfFile(ds, file);
    // Inputs of other kinds add no rows, so a caller may pass each file without looking at its
    // kind first.
    if (kind != kKindStatsFormat7 && kind != kKindStatsFormat8) return;
    const int32_t p = CReportController::ProtocolIndexFromFlags(static_cast<uint32_t>(mask));
    // The test covers the whole data set and not this file, so in one all-files table the Format 8
    // rows go either all to `rows` or all to `bare`.
    const bool sessions = ds.userCounts && !ds.userCounts->empty();
    const FileLoginFlags& flags = report::LoginFlagsOf(ds, file);
    for (const UserLoginFlags& entry : flags.users) {
        int64_t logins = 0;
        if (!MatchesAny(flags, entry, mask, &logins)) continue;
        const std::string& id = KeyText(ds.userIds, entry.user);
        if (kind == kKindStatsFormat7) {
            rows.BeginRow();
            AppendFormat(rows.text(), "%s\t%lld\r", id.c_str(), static_cast<long long>(logins));
            rows.EndRow();
            continue;
        }
        // The duration belongs to the protocol derived from the mask, whereas the mask itself has
        // already decided whether the user gets a row.
        const int64_t seconds = CReportController::GetUserDuration(ds, file, entry.user, p);
        const Hms t = HmsOf(seconds);
        if (!allFiles) {
            rows.BeginRow();
            AppendFormat(rows.text(), "%s\t%d hour %d min %d sec\r", id.c_str(), t.h, t.m, t.s);
            rows.EndRow();
        } else if (sessions) {
            rows.BeginRow();
            AppendFormat(rows.text(), "%s\t%s\r", id.c_str(),
                         report::DurationClockText(seconds).c_str());
            rows.EndRow();
        } else {
            bare.BeginRow();
            // This form shows a fixed zero duration; the seconds worked out above do not enter it.
            AppendFormat(bare.text(), "%s\t%d hour %d min %d sec\r", id.c_str(), 0, 0, 0);
            bare.EndRow();
        }
    }
}

// A container table's name for a kind (null outside 0 to 2).
const CKeyedTable* ContainerTable(const AnalysisDataSet& ds, int32_t kind) {
    return kind >= 0 && kind < 3 ? ds.containers[kind] : nullptr;
}

// Null means that the kind is out of range or the file has no entry. A file with an entry may
// still have an empty map for this kind, so callers that ask whether there are opens test both.
const std::map<int32_t, int32_t>* OpensOf(const AnalysisDataSet& ds, int32_t file, int32_t kind) {
    if (!ds.containerOpens || kind < 0 || kind > 2) return nullptr;
    auto it = ds.containerOpens->find(file);
    return it == ds.containerOpens->end() ? nullptr : &it->second[static_cast<size_t>(kind)];
}

// Only the all-files table is cached; a single file's table is built anew on each call. The key
// must differ between kinds, or one kind's table would be returned for another.
TextTable CachedContainerTable(AnalysisDataSet& ds, const std::string& fileName, int32_t kind, const char* key) {
    if (fileName != kAllFiles) {
        return CReportController::BuildContainerTableOfFile(ds, CReportController::FileIndexOf(ds, fileName), kind);
    }
    // The condition tests whether a text is present, not whether it has rows: an empty table that
    // was cached counts as a hit and is not built again.
    if (TextTable cached = CReportController::GetAllFilesCachedTable(ds, key)) return cached;
    TextTable table = CReportController::BuildContainerFileTable(ds, kind);
    if (table) ds.side->AllFilesCache[key] = *table;
    return table;
}

// The event table's code of an action name (its first row has code 0, so the walk goes to the
// row without a name); 0 when absent.
int32_t EventCodeOf(const std::string& name) {
    for (const NameCodeRow* row = EventNameTable; row->name; ++row) {
        if (name == row->name) return row->code;
    }
    return 0;
}

// Converting a double outside the int32 range is undefined in C++, so such values are held at the
// limits: 2.9 becomes 2, -2.9 becomes -2 and 3e9 becomes 2147483647.
int32_t TruncatedCounter(double v) {
    // NaN compares false with both limits and would reach the cast, so it is sorted out first.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Names of a keyed table, one per line: all of them, or those a file's events carry.
TextTable EventNameList(const AnalysisDataSet& ds, const std::string& fileName, const CKeyedTable* table, bool ip) {
    // The table must exist, since both branches use it. `ip` has to fit the table passed, because
    // it picks the event field whose values are taken as indexes into that table.
    std::string out;
    if (fileName == kAllFiles) {
        for (const std::string& name : table->Keys()) {
            out += name;
            out += '\r';
        }
        return out;
    }
    const int32_t file = CReportController::FileIndexOf(ds, fileName);
    if (file < 0) return out;
    // One mark per table entry lists a name once however many events carry it, and in table order
    // without sorting. Events with the indexes 3, 1, 3 and -1 give the names at 1 and 3.
    std::vector<uint8_t> marks(static_cast<size_t>(table->GetCount()), 0);
    ds.userEvents->ForEachBatch(file, [&](int32_t, const UserEvent* events, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const int32_t index = ip ? events[i].ipIndex : events[i].ouIndex;
            // An event without a valid index is passed over; the bounds test also keeps the write
            // inside the marks.
            if (index >= 0 && static_cast<size_t>(index) < marks.size()) marks[static_cast<size_t>(index)] = 1;
        }
    });
    for (size_t i = 0; i < marks.size(); ++i) {
        if (!marks[i]) continue;
        out += table->KeyAt(static_cast<int>(i));
        out += '\r';
    }
    return out;
}

}  // namespace

// --- Per-user login tables

TextTable CReportController::BuildAllFilesUserLoginTable(AnalysisDataSet& ds, int32_t mask) {
    // Without events there is no table at all, which callers can tell from an empty text;
    // BuildUserActivityTable does not cache this case.
    if (ds.userEvents->Size() == 0) return std::nullopt;
    std::vector<std::pair<std::string, RowSet>> groups;
    RowSet bare;
    for (const auto& [index, name] : *ds.inputFileNames) {
        RowSet rows;
        // `bare` is shared by the whole loop, so a user found in several files can have several
        // rows there, while `rows` starts empty for each file.
        UserLoginRows(ds, index, mask, true, rows, bare);
        if (rows.size() > 0) groups.emplace_back(name + "\t", std::move(rows));
    }
    // The empty prefix leaves these rows without a file column.
    if (bare.size() > 0) groups.emplace_back(std::string(), std::move(bare));
    return report::JoinSortedGroups(groups);
}

// With allFiles false, UserLoginRows writes nothing to `bare`; it is there to fill the parameter.
// Rows are ordered by the bytes of their text, so "Bob" comes before "alice".
TextTable CReportController::BuildFileUserLoginTable(AnalysisDataSet& ds, int32_t fileIndex, int32_t mask) {
    if (ds.userEvents->Size() == 0) return std::nullopt;
    RowSet rows, bare;
    UserLoginRows(ds, fileIndex, mask, false, rows, bare);
    rows.Sort();
    std::string out;
    rows.AppendTo(out);
    return out;
}

// Mask 0 sets no condition on the flags, so users with at least one login are listed.
TextTable CReportController::BuildUserActivityTable(AnalysisDataSet& ds, const std::string& fileName) {
    if (fileName != kAllFiles) return BuildFileUserLoginTable(ds, FileIndexOf(ds, fileName), 0);
    auto& cache = ds.side->AllFilesCache;
    if (auto it = cache.find("USERID"); it != cache.end()) return it->second;
    TextTable table = BuildAllFilesUserLoginTable(ds, 0);
    // A missing table is not stored, so a call made after events have arrived builds it then.
    if (table) cache["USERID"] = *table;
    return table;
}

TextTable CReportController::BuildUserIdList(const AnalysisDataSet& ds) {
    std::string out;
    for (const std::string& id : ds.userIds->Keys()) {
        out += id;
        out += '\r';
    }
    return out;
}

// --- Containers

TextTable CReportController::BuildContainerFileTable(const AnalysisDataSet& ds, int32_t kind) {
    const CKeyedTable* names = ContainerTable(ds, kind);
    // A missing table gives an empty text and not nullopt. This return also guards the index
    // below: ContainerTable is null for a kind outside 0 to 2.
    if (!names || !ds.containerOpens) return std::string();
    std::vector<std::pair<std::string, RowSet>> groups;
    for (const auto& [file, kinds] : *ds.containerOpens) {
        const std::map<int32_t, int32_t>& opens = kinds[static_cast<size_t>(kind)];
        if (opens.empty()) continue;
        RowSet rows;
        for (const auto& [container, count] : opens) {
            rows.BeginRow();
            AppendFormat(rows.text(), "%s\t%d\r", KeyText(names, container).c_str(), count);
            rows.EndRow();
        }
        // Sorting works on the text of the rows, so within a file they follow the container name
        // and not the number of opens, unlike BuildContainerTableOfFile.
        groups.emplace_back(FileNameOf(ds, file) + "\t", std::move(rows));
    }
    return report::JoinSortedGroups(groups);
}

TextTable CReportController::BuildContainerTableOfFile(const AnalysisDataSet& ds, int32_t fileIndex, int32_t kind) {
    std::string out;
    const CKeyedTable* names = ContainerTable(ds, kind);
    const std::map<int32_t, int32_t>* opens = OpensOf(ds, fileIndex, kind);
    if (!names || !opens) return out;
    // Most opens first; equal counts keep ascending container index.
    std::vector<std::pair<int32_t, int32_t>> list(opens->begin(), opens->end());
    // The map delivers ascending indexes and the stable sort keeps them for ties: opens {2: 5, 4:
    // 9, 7: 5} come out as 4, 2, 7.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [container, count] : list) AppendFormat(out, "%s\t%d\r", KeyText(names, container).c_str(), count);
    return out;
}

// Looks up with find, so a miss adds no empty entry that would later pass for a cached table. The
// caller receives a copy of the text.
TextTable CReportController::GetAllFilesCachedTable(const AnalysisDataSet& ds, const std::string& name) {
    const auto& cache = ds.side->AllFilesCache;
    auto it = cache.find(name);
    if (it == cache.end()) return std::nullopt;
    return it->second;
}

// The kinds 0, 1 and 2 passed by this and the next two methods index both ds.containers and the
// maps kept per file, so the two must stay in the same order.
TextTable CReportController::BuildConferenceTable(AnalysisDataSet& ds, const std::string& fileName) {
    return CachedContainerTable(ds, fileName, 0, "CONFERENCE");
}
TextTable CReportController::BuildFolderTable(AnalysisDataSet& ds, const std::string& fileName) {
    return CachedContainerTable(ds, fileName, 1, "FOLDER");
}
TextTable CReportController::BuildDocumentTable(AnalysisDataSet& ds, const std::string& fileName) {
    return CachedContainerTable(ds, fileName, 2, "DOCUMENT");
}

bool CReportController::HasContainerOpens(const AnalysisDataSet& ds, int32_t kind) {
    if (!ds.containerOpens || kind < 0 || kind > 2) return false;
    // A file entry whose map for this kind is empty does not count as having opens.
    return std::any_of(ds.containerOpens->begin(), ds.containerOpens->end(),
                       [kind](const auto& entry) { return !entry.second[static_cast<size_t>(kind)].empty(); });
}

ControlActionButtons CReportController::BuildControlActionButtons(const AnalysisDataSet& ds, const std::string& fileName) {
    ControlActionButtons b;
    const int32_t file = FileIndexOf(ds, fileName);
    if (file >= 0) {
        for (int32_t action : ds.userEvents->Actions(file)) {
            // Actions are indexes into runActions; one outside that table has no name and gets no
            // button.
            if (action >= 0 && action < ds.runActions->GetCount()) b.names.push_back(ds.runActions->KeyAt(action));
        }
    }
    // Sorting comes before the codes and captions: codes[i] belongs to names[i], and a caption is
    // made from the first letters at both ends of a tab's range.
    std::sort(b.names.begin(), b.names.end());
    // Only 42 positions have buttons; names past them are not shown.
    const size_t shown = std::min(b.names.size(), static_cast<size_t>(kActionButtonCount));
    for (size_t i = 0; i < shown; ++i) {
        b.codes[i] = EventCodeOf(b.names[i]);
    }
    // Gives a letter range such as "A-F", or an empty caption when an end lies past the shown
    // names or has an empty name.
    auto caption = [&](size_t first, size_t last) {
        std::string text;
        if (first < shown && last < shown && !b.names[first].empty() && !b.names[last].empty()) {
            text = {b.names[first][0], '-', b.names[last][0]};
        }
        return text;
    };
    const size_t n = b.names.size();
    // The first tab is added even without names, with an empty caption; the test of n keeps the
    // unsigned subtraction from wrapping below 0. With 20 names the tabs cover 0 to 13 and 14 to
    // 19; the third starts with the 29th name and ends at the last shown one.
    b.tabCaptions.push_back(caption(0, std::min<size_t>(n, 14) - (n ? 1 : 0)));
    if (n > 14) b.tabCaptions.push_back(caption(14, std::min<size_t>(n, 28) - 1));
    if (n > 28) b.tabCaptions.push_back(caption(28, shown - 1));
    return b;
}

TextTable CReportController::BuildPerformanceSeriesTable(const AnalysisDataSet& ds, int32_t fileIndex, int32_t counter) {
    std::string out;
    if (counter < 0 || counter >= kPerfCounterCount || !ds.perfSamples) return out;
    auto rowsOf = [&](int32_t file) {
        auto it = ds.perfSamples->find(file);
        if (it == ds.perfSamples->end()) return;
        for (const PerfSample& s : it->second) {
            // The precision pads hours and minutes to two digits: a sample at 9:05 with value 12.7
            // gives "09", "09:05" and "12".
            AppendFormat(out, "%.02d\t%.02d:%.02d\t%d\r", s.hour, s.hour, s.minute,
                         TruncatedCounter(s.counters[counter]));
        }
    };
    // -1 asks for the files one after the other in index order, with no file column; other
    // negative indexes give an empty table.
    if (fileIndex == -1) {
        const int32_t files = static_cast<int32_t>(ds.inputFileNames->size());
        for (int32_t file = 0; file < files; ++file) rowsOf(file);
    } else if (fileIndex >= 0) {
        rowsOf(fileIndex);
    }
    return out;
}

const FileAnalysis* CReportController::ServerVersionCarrier(const AnalysisDataSet& ds, int32_t fileIndex) {
    const FileAnalysis* carrier = nullptr;
    if (!ds.fileAnalyses) return nullptr;
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        // For a given file the first record with its index is taken and the loop ends. For a
        // negative index the loop runs on, so the last record with a nonzero performance value
        // wins; null is returned when none fits.
        if (fileIndex >= 0 ? f.FileIndex == fileIndex : (f.PerfValue1 != 0 || f.PerfValue2 != 0)) carrier = &f;
        if (fileIndex >= 0 && carrier) break;
    }
    return carrier;
}

// --- Organisational units, addresses, summary

TextTable CReportController::BuildSpeedtallyOuList(const AnalysisDataSet& ds, const std::string& fileName) {
    return EventNameList(ds, fileName, ds.orgUnits, false);
}

TextTable CReportController::BuildSpeedtallyIpList(const AnalysisDataSet& ds, const std::string& fileName) {
    return EventNameList(ds, fileName, ds.ipAddresses, true);
}

bool CReportController::ComputeSummaryCategories(AnalysisDataSet& ds) {
    // The sums below are added to and the row list is appended to, so results of an earlier call
    // must be cleared first.
    gCategories = SummaryCategories{};
    const Preferences& p = *ds.prefs;
    const std::string selected = report::SelectedFileOf(ds);
    const bool allFiles = selected == kAllFiles;
    const int32_t file = allFiles ? -1 : FileIndexOf(ds, selected);
    // Both stay false when the selected file has no registered input, which turns off the two
    // categories that need these columns.
    bool hasIp = false, hasOu = false;
    if (allFiles) {
        hasIp = ds.state->HasIpColumn != 0;
        hasOu = ds.state->HasOuColumn != 0;
    } else if (const InputFile* input = report::InputOfFile(ds, file)) {
        hasIp = input->hasIp();
        hasOu = input->hasOu();
    }
    // A file entry with an empty sample list counts as having no samples.
    auto hasSamples = [&]() {
        if (!ds.perfSamples) return false;
        if (!allFiles) {
            auto it = ds.perfSamples->find(file);
            return it != ds.perfSamples->end() && !it->second.empty();
        }
        return std::any_of(ds.perfSamples->begin(), ds.perfSamples->end(),
                           [](const auto& e) { return !e.second.empty(); });
    };
    auto hasOpens = [&](int32_t kind) {
        if (!allFiles) {
            const std::map<int32_t, int32_t>* opens = OpensOf(ds, file, kind);
            return opens && !opens->empty();
        }
        return HasContainerOpens(ds, kind);
    };
    // Each data half is looked for only when its setting is on.
    const bool performance = p.IsOn(pref::Performance) && hasSamples();
    const bool reportWritten = ds.state->ReportWritten != 0;
    // Positions are fixed: a constant false fills a place without a category, so the other cells
    // do not move.
    const bool cells[4][4] = {
        {p.IsOn(pref::Charts), p.IsOn(pref::LoginDetails), reportWritten, false},
        {performance, false, false, false},
        {p.IsOn(pref::UsersDailyActivity), p.IsOn(pref::OuActivity) && hasOu,
         p.IsOn(pref::Actions) && ds.runActions->GetCount() > 0, p.IsOn(pref::ActivityByIp) && hasIp},
        {p.IsOn(pref::Conference) && hasOpens(0), p.IsOn(pref::Folder) && hasOpens(1),
         p.IsOn(pref::Document) && hasOpens(2), false},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            gCategories.cells[r][c] = cells[r][c] ? 1 : 0;
            gCategories.rowSums[r] += gCategories.cells[r][c];
        }
        // `rows` lists the numbers of the rows with something to show. With Charts and a Folder
        // cell as the only ones set, rowSums is {1, 0, 0, 1}, rows is {0, 3} and CategoryCount
        // becomes 2.
        if (gCategories.rowSums[r] > 0) gCategories.rows.push_back(r);
    }
    ds.state->CategoryCount = static_cast<int32_t>(gCategories.rows.size());
    return performance;
}

// The reference is to the shared object, so its contents change with the next
// ComputeSummaryCategories.
const SummaryCategories& CReportController::Categories() { return gCategories; }

int CReportController::ZeroMatrix(int32_t** rows, int32_t rowCount, int32_t columnCount) {
    // A null matrix or a null row is skipped, and the result is 1 in those cases too.
    for (int32_t r = 0; rows && r < rowCount; ++r) {
        if (rows[r] && columnCount > 0) std::fill(rows[r], rows[r] + columnCount, 0);
    }
    return 1;
}
