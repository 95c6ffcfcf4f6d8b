// The report controller's tables over hand-made analyses: hourly rows and hit texts, protocol
// selection and its cache, per-user and container tables in byte order, log lines at offsets
// (cut, skipped, never from a FIFO), action buttons, summary categories, input kinds, folder
// walkers, the Charts window series and the Live Stats fills.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/live_counters.h"
#include "core/run_display.h"
#include "data/report_controller.h"
#include "data/report_text.h"
#include "support/test_support.h"

namespace {

using C = CReportController;

// The field is zeroed first and at most size - 1 bytes are copied, so the text stays terminated
// however long it is. An overlong text is cut without notice. The size must be at least 1.
void SetText(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A hand-made analysis in a data set of its own (a saved analysis, as far as log paths go).
class Analysis {
public:
    // The reference points into set_, so it must not outlive this object.
    AnalysisDataSet& ds() { return set_.Bundle(); }
    // Registers an analysed file with its log path; returns its index.
    int32_t AddFile(const std::string& name, int32_t kind, const std::string& path = "", bool ip = true, bool ou = false) {
        // The index is the number of names registered so far, so the first file gets 0 and the
        // second 1. A record is pushed to fileAnalyses in the same call, which keeps a record's
        // position equal to its file index. Record() relies on that.
        const auto index = static_cast<int16_t>(ds().inputFileNames->size());
        InputFile file;
        file.name = name;
        file.path = path;
        file.record.Kind = kind;
        file.record.Index = index;
        file.record.HasIpColumn = ip ? 1 : 0;
        file.record.HasOuColumn = ou ? 1 : 0;
        file.record.Delimiter[0] = '\t';
        SetText(file.record.Name, sizeof file.record.Name, name);
        // The input file is moved away here, so its fields must be filled in before this line. The
        // record below is built from the parameters instead.
        ds().inputFiles->emplace(name, std::move(file));
        (*ds().inputFileNames)[index] = name;
        FileAnalysis record{};
        SetText(record.Name, sizeof record.Name, name);
        SetText(record.Path, sizeof record.Path, path);
        record.FileIndex = index;
        ds().fileAnalyses->push_back(record);
        return index;
    }
    // There is no bounds check: the index must be one that AddFile returned.
    FileAnalysis& Record(int32_t file) { return (*ds().fileAnalyses)[static_cast<size_t>(file)]; }
    // AddKey turns the action and the user into table indexes, registering them on first use, so
    // the order of Event calls settles the user indexes. The offset is the byte position of the
    // line in the log, and -1 for ip or ou means the event has none. The file index is not
    // checked, which lets a test record events for files that were not registered.
    void Event(int32_t file, const std::string& action, const std::string& user, int32_t offset, int32_t flags = 0,
               int32_t ip = -1, int32_t ou = -1) {
        ds().userEvents->Append(file, ds().runActions->AddKey(action), ds().userIds->AddKey(user),
                                UserEvent{ip, ou, offset, flags});
    }
    void Select(const std::string& name) { SetText(ds().state->SelectedFile, sizeof ds().state->SelectedFile, name); }

private:
    // Holds the data behind ds(), so analyses made in one test do not share their tables.
    ComparisonDataSet set_;
};

// Percentages are shares of the sum of the 24 counts. A sum of zero must give 0.00% in each row
// and not a division by zero.
TEST(ReportHourly, RowsPercentagesAndTheHitTexts) {
    int32_t counts[24] = {};
    const std::string zero = *C::BuildHourlyTable(counts);
    size_t rows = 0;
    // The search resumes one character after each match, so a row is counted once. The leading tab
    // and the closing return tie the match to a whole percentage column.
    for (size_t at = 0; (at = zero.find("\t0.00%\r", at)) != std::string::npos; ++at) ++rows;
    EXPECT_EQ(rows, 24u);
    EXPECT_EQ(zero.substr(0, 13), "00:01\t0\t0.00%");
    // The sum becomes 1 + 7 = 8, so hour 3 holds 1/8 = 12.50% and hour 4 holds 7/8 = 87.50%. Both
    // are exact in two decimals, so rounding plays no part.
    counts[3] = 1;
    counts[4] = 7;
    const std::string eighth = *C::BuildHourlyTable(counts);
    EXPECT_NE(eighth.find("\r03:04\t1\t12.50%\r04:05\t7\t87.50%\r"), std::string::npos) << eighth;

    Analysis a;
    a.AddFile("a.log", kKindStatsFormat7);
    a.Select("All Files");
    HitsSummary s;
    ASSERT_TRUE(C::ProtocolHitsSummary(a.ds(), "All Files", 1, &s));
    // All hours are equal at 0, and the first hour wins the tie for busiest as well as for
    // quietest.
    EXPECT_EQ(s.busiest, "0 Hits - MidNight to 1 AM");
    EXPECT_EQ(s.quietest, "0 Hits - MidNight to 1 AM");
    // The hourly row and the login counter live in separate arrays with separate index constants.
    // Both are set to 17 so that the hours and the total agree.
    a.ds().state->HourlyLogins[kHbQuillane][9] = 17;
    a.ds().state->ProtocolLogins[kCntQuillane] = 17;
    ASSERT_TRUE(C::ProtocolHitsSummary(a.ds(), "All Files", 1, &s));
    EXPECT_EQ(s.total, 17);
    EXPECT_EQ(s.busiest, "17 Hits - 9 AM to 10 AM");
    EXPECT_EQ(s.quietest, "0 Hits - MidNight to 1 AM");
    EXPECT_EQ(C::HourHitsText(a.ds(), 9, 1), "09:10 - 17 Hits");
    // Hours outside 0 to 23 give an empty text instead of reading past the row.
    EXPECT_EQ(C::HourHitsText(a.ds(), 24, 1), "");
    EXPECT_EQ(C::HourHitsText(a.ds(), -1, 1), "");
    // Protocol index 4 is refused, as is a file name that was not registered. The caller learns of
    // it from the result alone.
    EXPECT_FALSE(C::ProtocolHitsSummary(a.ds(), "All Files", 4, &s));
    EXPECT_FALSE(C::ProtocolHitsSummary(a.ds(), "zzz.log", 1, &s));

    CountExtremes e{};
    // The value 9 stands at indexes 1 and 2, and the earlier one is reported. The smallest value,
    // 1, is at index 3.
    const int32_t values[4] = {5, 9, 9, 1};
    C::FindCountExtremes(values, 4, &e);
    EXPECT_EQ(e.count, 4);
    EXPECT_EQ(e.largest, 9);
    EXPECT_EQ(e.largestIndex, 1);
    EXPECT_EQ(e.smallestIndex, 3);
    // With no values there is no position to report, so both indexes become -1. Callers must check
    // for that before using them as subscripts.
    C::FindCountExtremes(values, 0, &e);
    EXPECT_EQ(e.largestIndex, -1);
    EXPECT_EQ(e.smallestIndex, -1);
}

TEST(ReportHourly, ChoiceListsNeedFolderModeAndFindItems) {
    Analysis a;
    a.AddFile("a.log", kKindStatsFormat7);
    a.AddFile("b.log", kKindStatsFormat7);
    a.Record(0).AccessLogins[0] = 1;
    a.Record(1).AccessLogins[0] = 2;
    int32_t selection = 0;
    // With folder mode off the list is an empty text, not a missing one, so it can still be
    // dereferenced.
    a.ds().prefs->SetByte(pref::FolderMode, 0);
    EXPECT_EQ(*C::BuildFileChoiceList(a.ds(), "b.log", 1, &selection), "");
    a.ds().prefs->SetByte(pref::FolderMode, 1);
    // Items are written as name=number; with "All Files" as item 0 and the files following from 1.
    // The selection output is the number of the item named in the call, here 2 for b.log.
    const TextTable list = C::BuildFileChoiceList(a.ds(), "b.log", 1, &selection);
    EXPECT_EQ(*list, "All Files=0;a.log=1;b.log=2;");
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(C::FindChoiceListItem(list, "a.log"), 1);
    // A name that is not in the list gives the number of items, 3 here, which is one past the last
    // valid item. Without a list the answer is 0, which is also the number of the first item.
    EXPECT_EQ(C::FindChoiceListItem(list, "zzz"), 3);
    EXPECT_EQ(C::FindChoiceListItem(std::nullopt, "a.log"), 0);
    // The 7 is a marker no flag takes: it shows that a refused call leaves its output as it was.
    // "All Files" and an empty name are refused because neither names a single file.
    int32_t ip = 7, ou = 7;
    EXPECT_FALSE(C::GetFileColumnFlags(a.ds(), "All Files", &ip, &ou));
    EXPECT_FALSE(C::GetFileColumnFlags(a.ds(), "", &ip, &ou));
    EXPECT_EQ(ip, 7);
    EXPECT_TRUE(C::GetFileColumnFlags(a.ds(), "a.log", &ip, &ou));
    EXPECT_EQ(ip, 1);
    EXPECT_EQ(ou, 1);
}

// The hook below is a lambda without captures, so it reaches the map through this function. The
// map lives as long as the process, and a test must clear it before looking at what was handed
// over.
std::map<int32_t, std::string>& HandedTables() {
    static std::map<int32_t, std::string> tables;
    return tables;
}

TEST(ReportProtocol, IndexesSelectionAndTheCachedLoginTable) {
    struct Case {
        uint32_t flags;
        int32_t index;
    } cases[] = {{0x8000 | 0x10000, 5}, {0x2 | 0x4000, 1}, {0x8000000, 0}, {0x8000, 0}, {0x400000, 3}, {0x2000000, 11}, {0, 0}};
    // Index 0 is the answer for a word that fits no protocol. The bit 0x8000 is not enough by
    // itself: it gives 0, while 0x8000 with 0x10000 gives 5. In 0x2 | 0x4000 the 0x2 decides,
    // giving 1.
    for (const Case& c : cases) EXPECT_EQ(C::ProtocolIndexFromFlags(c.flags), c.index) << std::hex << c.flags;

    Analysis a;
    const int32_t f = a.AddFile("a.log", kKindStatsFormat7);
    // Anna's flag word belongs to protocol index 5 and bob's to index 1, so the table for protocol
    // 5 must hold anna alone.
    a.Event(f, "Login", "anna", 0, 0x8000 | 0x10000);
    a.Event(f, "Login", "bob", 10, 0x2);
    a.Select("All Files");
    HandedTables().clear();
    // A missing table is stored as "(null)", which keeps it apart from a table that is present but
    // empty.
    SetProtocolTableHook([](int32_t index, const TextTable& t) { HandedTables()[index] = t.value_or("(null)"); });
    // The selection is shared by the whole process, so it is reset here rather than taken as an
    // earlier test left it.
    C::ResetProtocolSelection();
    C::SelectProtocol(a.ds(), 11);
    // This compares addresses: the selection points at the live hourly row in the data set and
    // holds no copy of it. The pointer is therefore good only while that data set exists. Protocol
    // 11 uses row 9, so a protocol index must not be used as a row number.
    EXPECT_EQ(C::ProtocolSelection().Counters, a.ds().state->HourlyLogins[9]);
    EXPECT_EQ(C::ProtocolSelection().Flag, 0x2000000u);
    EXPECT_STREQ(C::ProtocolSelection().Key, "FINGER");
    // A copy of the whole record, taken so that the two refused selections can be compared with it
    // byte for byte.
    const ProtocolRecord before = C::ProtocolSelection();
    HandedTables().clear();
    // Indexes 4 and 14 name no protocol. Such a call must leave the previous selection as it was
    // and hand no table to the hook.
    C::SelectProtocol(a.ds(), 4);
    C::SelectProtocol(a.ds(), 14);
    EXPECT_EQ(std::memcmp(&before, &C::ProtocolSelection(), sizeof before), 0);
    EXPECT_TRUE(HandedTables().empty());

    C::SelectProtocol(a.ds(), 5);
    EXPECT_EQ(HandedTables()[5], "a.log\tanna\t1\r");
    // The second request is served from the cache: a marked entry comes back unchanged.
    a.ds().side->AllFilesCache["HTTP"] = "cached\r";
    C::SelectProtocol(a.ds(), 5);
    EXPECT_EQ(HandedTables()[5], "cached\r");
    // The hook is set for the whole process. Taking it off keeps later selections in other tests
    // from writing into the map.
    SetProtocolTableHook(nullptr);

    C::FillProtocolMap();
    EXPECT_EQ(C::ProtocolMap().size(), 13u);
    EXPECT_EQ(C::ProtocolMap().count(0), 1u);
}

TEST(ReportUsers, ByteOrderFormat8RowsAndCachedCopies) {
    Analysis a;
    const int32_t f7 = a.AddFile("b.log", kKindStatsFormat7);
    const int32_t f8 = a.AddFile("a.log", kKindStatsFormat8);
    // The names are chosen for byte order: 'Z' (0x5A) comes before 'a' (0x61), and "an" comes
    // before the longer "anna". A sort that ignores case would put Zoe next to zed.
    for (const char* user : {"zed", "Zoe", "anna", "an"}) a.Event(f7, "Login", user, 0, 0x2);
    // Zed's second login carries other flags than the first. With mask 0 both count, which gives
    // zed 2 in the table of all logins.
    a.Event(f7, "Login", "zed", 5, 0x8000 | 0x10000);
    a.Event(f8, "Login", "dave", 0, 0x2);
    // Without any session accounting a Format 8 row has no file column.
    EXPECT_EQ(*C::BuildAllFilesUserLoginTable(a.ds(), 0), "b.log\tZoe\t1\r"
              "b.log\tan\t1\rb.log\tanna\t1\rb.log\tzed\t2\r"
              "dave\t0 hour 0 min 0 sec\r");
    // Writing through this reference changes the data set itself. Slot 0 is the user's total, and
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as 01:02:05. Slot 1 belongs to the
    // protocol of flag 0x2, where 61 seconds show as 0 hour 1 min 1 sec.
    UserCounts& counts = a.ds().userCounts->At(f8, a.ds().userIds->Find("dave"));
    counts.durations[0] = 3725;
    counts.durations[1] = 61;
    a.ds().side->LoginFlags.clear();
    // Now that durations exist, dave's row begins with its file name. It moves from the end of the
    // table to the front because the rows are sorted as whole texts and a.log comes before b.log.
    EXPECT_EQ(*C::BuildAllFilesUserLoginTable(a.ds(), 0), "a.log\tdave\t01:02:05\rb.log\tZoe\t1\rb.log\tan\t1\rb.log\tanna\t1\rb.log\tzed\t2\r");
    EXPECT_EQ(*C::BuildFileUserLoginTable(a.ds(), f8, 2), "dave\t0 hour 1 min 1 sec\r");
    // The mask picks the users, not the logins that are counted. Only one of zed's two logins has
    // the bit 0x10000, yet the row shows 2, zed's whole login count in this file.
    EXPECT_EQ(*C::BuildFileUserLoginTable(a.ds(), f7, 0x10000), "zed\t2\r");
    // Slots 13 and -1 lie outside the durations and give 0 instead of reading past the array.
    EXPECT_EQ(C::GetUserDuration(a.ds(), f8, a.ds().userIds->Find("dave"), 13), 0);
    EXPECT_EQ(C::GetUserDuration(a.ds(), f8, a.ds().userIds->Find("dave"), -1), 0);
    // The total is read from slot 0 alone: the 61 seconds of slot 1 are not added to 3725.
    EXPECT_EQ(C::GetUserTotalDuration(a.ds(), f8, a.ds().userIds->Find("dave")), 3725);
    EXPECT_EQ(C::SumUserTotalDuration(a.ds(), a.ds().userIds->Find("dave")), 3725);

    // The returned table is the caller's own copy. Changing it must not reach the cached "USERID"
    // table, which later calls are served from.
    TextTable first = C::BuildUserActivityTable(a.ds(), "All Files");
    first->assign("changed");
    EXPECT_EQ(*C::GetAllFilesCachedTable(a.ds(), "USERID"), *C::BuildUserActivityTable(a.ds(), "All Files"));
    EXPECT_NE(*C::BuildUserActivityTable(a.ds(), "All Files"), "changed");
    EXPECT_FALSE(C::GetAllFilesCachedTable(a.ds(), "FOLDER").has_value());

    // Without any files the result is a missing table, not an empty text, so callers must test it
    // before dereferencing.
    Analysis empty;
    EXPECT_FALSE(C::BuildAllFilesUserLoginTable(empty.ds(), 0).has_value());
    EXPECT_FALSE(C::BuildFileUserLoginTable(empty.ds(), 0, 0).has_value());
}

// The frequent-users tables against counts made here from the events: a user's logins whose flag
// word holds every bit of the mask, most first and equal counts by user index, at most
// "FrequentUsers" rows; per file and summed over the files. One-bit masks (every protocol's) and a
// mask of two bits are counted on different paths.
TEST(ReportUsers, FrequentUsersCountTheLoginsWhoseFlagsHoldTheMask) {
    Analysis a;
    a.ds().prefs->SetInt(pref::FrequentUsers, 7);
    a.ds().prefs->SetInt(pref::LogFormat, kKindStatsFormat7);
    // A braced list is evaluated from left to right, so a.log gets index 0 and b.log index 1.
    const int32_t files[] = {a.AddFile("a.log", kKindStatsFormat7), a.AddFile("b.log", kKindStatsFormat7)};
    // The words mix protocol bits with the extra bit 0x1, so that a mask can match part of a word.
    // No word holds 0x40000, which makes that mask the case of an empty table.
    const int32_t words[] = {0x2 | 0x1, 0x8000 | 0x20000, 0x8000 | 0x10000 | 0x1, 0x4000, 0x2, 0x8000 | 0x20000 | 0x1};
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> flagsOf;  // (file, user index) -> flag words
    uint32_t seed = 3;
    for (int32_t i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps by definition, so the fixed seed gives the same 3000 events on
        // each run. File, user, action and flags are taken from different shifts of the same
        // number.
        seed = seed * 1664525u + 1013904223u;
        const int32_t file = files[(seed >> 9) % 2];
        const std::string user = "u" + std::to_string((seed >> 12) % 150);
        const int32_t flags = words[(seed >> 24) % 6];
        // About a fifth of the events are logouts with the same kinds of flag words. Code that
        // counted events of any action would therefore differ from the expected table.
        a.Event(file, (seed >> 20) % 5 == 0 ? "Logout" : "Login", user, i, flags);
        // The user must be looked up after Event, which is what registers the name. The model is
        // keyed by user index and not by name because equal counts are ordered by index.
        if ((seed >> 20) % 5 != 0) flagsOf[{file, a.ds().userIds->Find(user)}].push_back(flags);
    }
    // An independent count to compare with: onlyFile is a file index, or -1 for the sum over both
    // files.
    auto expected = [&](int32_t mask, int32_t onlyFile) {
        std::map<int32_t, int64_t> counts;
        for (const auto& [key, list] : flagsOf) {
            if (onlyFile >= 0 && key.first != onlyFile) continue;
            for (int32_t flags : list) {
                // The whole mask must be present. For 0x8000 | 0x20000 a word of 0x8000 | 0x10000
                // | 0x1 shares one bit and does not count.
                if ((flags & mask) == mask) ++counts[key.second];
            }
        }
        std::vector<std::pair<int32_t, int64_t>> ranked(counts.begin(), counts.end());
        // The map yields users by rising index, and the stable sort keeps that order among equal
        // counts. Users 2, 4 and 9 with counts 12, 10 and 12 come out as 2, 9, 4. A plain
        // std::sort could swap 2 and 9.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
        std::string out;
        for (size_t k = 0; k < ranked.size() && k < 7; ++k) {
            out += a.ds().userIds->KeyAt(ranked[k].first) + "\t" + std::to_string(ranked[k].second) + "\r";
        }
        return out;
    };
    for (int32_t mask : {0x1, 0x2, 0x4000, 0x10000, 0x20000, 0x8000, 0x8000 | 0x20000, 0x40000}) {
        SCOPED_TRACE(mask);
        // Finished all-files tables are kept in this cache and served from it, so it is emptied to
        // have the tables for each mask counted from the events.
        a.ds().side->AllFilesCache.clear();
        for (int32_t file : files) EXPECT_EQ(C::BuildFileFrequentUsersTable(a.ds(), file, mask, 1).value(), expected(mask, file));
        EXPECT_EQ(C::BuildAllFilesFrequentUsersTable(a.ds(), mask, 1).value(), expected(mask, -1));
        TextTable all;
        const std::vector<TextTable> tables = C::BuildFrequentUsersTables(a.ds(), mask, 1, &all);
        // Checked with ASSERT because the lines below index the result: one table per file, in the
        // order of the file indexes.
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables[0].value(), expected(mask, files[0]));
        EXPECT_EQ(tables[1].value(), expected(mask, files[1]));
        EXPECT_EQ(all.value(), expected(mask, -1));
    }
    // Logins of a few users far apart among many: counted from their sorted lists.
    Analysis far;
    far.ds().prefs->SetInt(pref::FrequentUsers, 7);
    const int32_t f = far.AddFile("c.log", kKindStatsFormat7);
    // All names are registered before the first event, so "x" with a number N has user index N.
    // The logins then lie at the indexes 3, 150000 and 199999.
    for (int32_t i = 0; i < 200000; ++i) far.ds().userIds->AddKey("x" + std::to_string(i));
    far.Event(f, "Login", "x199999", 0, 0x2 | 0x1);
    far.Event(f, "Login", "x3", 1, 0x2);
    far.Event(f, "Login", "x199999", 2, 0x2);
    far.Event(f, "Login", "x150000", 3, 0x4000);
    far.Event(f, "Login", "x199999", 4, 0x2 | 0x1);
    EXPECT_EQ(C::BuildFileFrequentUsersTable(far.ds(), f, 0x2, 1).value(), "x199999\t3\rx3\t1\r");
    // Mask 0x3 needs both bits. Of the three logins of x199999 two have 0x2 | 0x1 and one only
    // 0x2, so the count is 2, and x3 drops out.
    EXPECT_EQ(C::BuildFileFrequentUsersTable(far.ds(), f, 0x3, 1).value(), "x199999\t2\r");
    EXPECT_EQ(C::BuildFileFrequentUsersTable(far.ds(), f, 0x4000, 1).value(), "x150000\t1\r");
}

// The all-files frequent users are laid out as the statistics log identified last. A run whose
// last identified input was another kind (a web, voice or disk-use log listed after the
// statistics logs) takes its last statistics file instead, never a layout without rows.
TEST(ReportUsers, AllFilesFrequentUsersTakeTheLastStatisticsFilesLayout) {
    const struct {
        int32_t logFormat;
        std::vector<int32_t> kinds;
        const char* rows;
    } cases[] = {
        {kKindWebLog, {kKindStatsFormat7, kKindStatsFormat7, kKindWebLog}, "ann\t3\r"},
        {kKindVoice, {kKindStatsFormat7, kKindStatsFormat8, kKindVoice}, "ann\t3\t0 hour 0 min 0 sec\r"},
        {kKindDiskUse, {kKindStatsFormat8, kKindStatsFormat7}, "ann\t3\r"},
        // The statistics log identified last decides, as it always did.
        {kKindStatsFormat7, {kKindStatsFormat8, kKindStatsFormat8}, "ann\t3\r"},
        {kKindStatsFormat8, {kKindStatsFormat7, kKindWebLog}, "ann\t3\t0 hour 0 min 0 sec\r"},
        // No statistics log: nothing to lay out.
        {kKindWebLog, {kKindWebLog}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logFormat);
        Analysis a;
        a.ds().prefs->SetInt(pref::LogFormat, c.logFormat);
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            const int32_t file = a.AddFile("f" + std::to_string(i) + ".log", c.kinds[i]);
            // Only the first file has logins, so the layout can come from a file without any rows
            // of its own. In the second case f1.log, a Format 8 log with no events, still brings
            // the duration column to ann's row.
            if (i == 0) {
                for (int32_t k = 0; k < 3; ++k) a.Event(file, "Login", "ann", k, 0x2);
            }
        }
        // The expected kind is derived from the rows: a duration column means kind 4, other rows
        // mean kind 1. Without rows there is no statistics file to fall back on, and the last
        // identified kind comes back unchanged.
        EXPECT_EQ(report::AllFilesRowKind(a.ds()),
                  c.rows[0] == 0 ? c.logFormat : std::string(c.rows).find("hour") != std::string::npos ? 4 : 1);
        EXPECT_EQ(C::BuildAllFilesFrequentUsersTable(a.ds(), 0x2, 1).value(), c.rows);
        EXPECT_EQ(C::BuildUserLoginsTable(a.ds(), "All Files", 0x2, 1).value(), c.rows);
    }
}

TEST(ReportContainers, OrdersAcrossFilesAndWithinOne) {
    Analysis a;
    const int32_t f0 = a.AddFile("a", kKindStatsFormat8);
    const int32_t f1 = a.AddFile("a\tb", kKindStatsFormat8);  // a name holding a tab: whole rows decide
    for (const char* name : {"Zulu", "alpha", "beta", "Alpha"}) a.ds().containers[0]->AddKey(std::string(name));
    auto& opens = *a.ds().containerOpens;
    // The outer index is the file and the next one the container kind. Each pair is a name index
    // and its number of opens, so {1, 3} means "alpha" was opened three times.
    opens[f0][0] = {{0, 1}, {1, 3}, {2, 3}, {3, 2}};
    opens[f1][0] = {{1, 1}};
    std::vector<std::string> rows;
    for (const char* r : {"a\tZulu\t1\r", "a\talpha\t3\r", "a\tbeta\t3\r", "a\tAlpha\t2\r", "a\tb\talpha\t1\r"}) rows.push_back(r);
    // Sorting whole rows puts the row of the file "a\tb" between rows of the file "a":
    // "a\tb\talpha" comes before "a\tbeta" because a tab is less than 'e'. Sorting by file name
    // first would place it last.
    std::sort(rows.begin(), rows.end());
    std::string expected;
    for (const std::string& r : rows) expected += r;
    EXPECT_EQ(*C::BuildContainerFileTable(a.ds(), 0), expected);
    // Within one file the most opened come first. Alpha and beta both have 3 opens and stand in
    // name order, which here is also index order.
    EXPECT_EQ(*C::BuildContainerTableOfFile(a.ds(), f0, 0), "alpha\t3\rbeta\t3\rAlpha\t2\rZulu\t1\r");
    // A kind without opens gives an empty text, and so does kind 3 in the next check. Neither is a
    // missing table.
    EXPECT_EQ(*C::BuildContainerTableOfFile(a.ds(), f0, 1), "");
    EXPECT_EQ(*C::BuildContainerFileTable(a.ds(), 3), "");
    EXPECT_TRUE(C::HasContainerOpens(a.ds(), 0));
    EXPECT_FALSE(C::HasContainerOpens(a.ds(), 2));
    EXPECT_EQ(*C::BuildConferenceTable(a.ds(), "All Files"), expected);
    EXPECT_EQ(*C::GetAllFilesCachedTable(a.ds(), "CONFERENCE"), expected);
}

// GoogleTest builds a new fixture for each test, so each one writes its logs into a directory of
// its own.
class ReportLogs : public ::testing::Test {
protected:
    // Returns the full path, which AddFile records as the place to read the log lines from later.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_.file(name);
        qntest::WriteFileBytes(path, text);
        return path;
    }
    qntest::TempDir dir_;
};

TEST_F(ReportLogs, ContainerOpensMatchOnlyWholeColumnsOfADayHour) {
    const std::vector<std::string> lines = {
        "20240305\t083000\t17\tOpen\tdave\t192.0.2.20\tConference\tGeneral\t",
        "20240305\t253000\t17\tOpen\tdave\t192.0.2.20\tConference\tGeneral\t",   // hour 25
        "20240305\t093000\t17\tOpen\tdave\t192.0.2.20\tFolder\tGeneral\t",       // another kind
        "20240305\t103000\t17\tOpen\tdave\t192.0.2.20\tConference",              // no name column
        "20240305\t113000\t18\tOpen\terin\t192.0.2.21\tConference\tGeneral\textra\tcolumns",
    };
    std::string text, kept;
    Analysis a;
    std::vector<int32_t> offsets;
    for (const std::string& l : lines) {
        // The offset is the text's length before the line is added, which is where the line will
        // start in the file.
        offsets.push_back(static_cast<int32_t>(text.size()));
        text += l + "\n";
    }
    const int32_t f = a.AddFile("c.log", kKindStatsFormat8, Write("c.log", text), true, false);
    a.ds().userIds->AddKey(std::string("dave"));
    for (size_t i = 0; i < lines.size(); ++i) a.Event(f, "Open", i == 4 ? "erin" : "dave", offsets[i]);
    ContainerOpenDetail detail;
    ASSERT_TRUE(C::BuildContainerOpenLines(a.ds(), "c.log", "Conference", "General", &detail));
    EXPECT_EQ(detail.lines, lines[0] + "\r" + lines[4] + "\r");
    // The hour is the first two digits of the time column: 083000 counts in slot 8 and 113000 in
    // slot 11. The time 253000 would fall outside the day, so its line is dropped before anything
    // is counted.
    EXPECT_EQ(a.ds().state->DetailHours[8], 1);
    EXPECT_EQ(a.ds().state->DetailHours[11], 1);
    EXPECT_EQ(std::count(std::begin(a.ds().state->DetailHours), std::end(a.ds().state->DetailHours), 0), 22);
    // The keys are user indexes: dave was registered first and is 0, erin is 1.
    EXPECT_EQ(detail.userCounts, (std::map<int32_t, int32_t>{{0, 1}, {1, 1}}));
    EXPECT_EQ(a.ds().side->FileTextCache.at(0).at("General"), detail.lines);
    EXPECT_FALSE(C::BuildContainerOpenLines(a.ds(), "zzz.log", "Conference", "General", &detail));
}

TEST_F(ReportLogs, RecordedPathsOpenOnlyRegularFiles) {
    Analysis a;
    const std::string fifo = dir_.file("fifo.log");
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // check the file type would hang the test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int32_t regular = a.AddFile("r.log", kKindStatsFormat7, Write("r.log", "Login\tanna\n"));
    const int32_t pipe = a.AddFile("p.log", kKindStatsFormat7, fifo);
    const int32_t gone = a.AddFile("g.log", kKindStatsFormat7, dir_.file("gone.log"));
    const int32_t folder = a.AddFile("d.log", kKindStatsFormat7, dir_.path());
    EXPECT_NE(C::OpenLogFileByIndex(a.ds(), regular), nullptr);
    for (int32_t f : {pipe, gone, folder, 99, -1}) {
        EXPECT_EQ(C::OpenLogFileByIndex(a.ds(), f), nullptr) << f;
        // The events exist although their logs cannot be opened, so the empty tables below come
        // from the failed open and not from a lack of events.
        a.Event(f, "Login", "anna", 0, 2, -1, 0);
    }
    a.ds().orgUnits->AddKey(std::string("Sales"));
    EXPECT_EQ(*C::BuildUserLoginSessions(a.ds(), 2, "anna", "p.log"), "");
    EXPECT_EQ(*C::BuildOrgUnitLogLines(a.ds(), pipe, 0), "");
    // An empty user name gives a missing table, whereas a log that cannot be opened gives an empty
    // one.
    EXPECT_FALSE(C::BuildUserLoginSessions(a.ds(), 2, "", "r.log").has_value());
    auto log = C::OpenLogFileByName(a.ds(), "r.log");
    std::string line;
    // Reading starts at the given byte, not at the start of its line: "Login" and the tab take 6
    // bytes, so offset 6 gives "anna". The file is 11 bytes long, so offset 11 is its end and
    // fails like a negative one.
    EXPECT_TRUE(log->ReadLineAt(6, &line));
    EXPECT_EQ(line, "anna");
    EXPECT_FALSE(log->ReadLineAt(11, &line));
    EXPECT_FALSE(log->ReadLineAt(-1, &line));
}

TEST_F(ReportLogs, UnitUserTableHoldsTheUnitsLinesInFileOrder) {
    // Lines of two units from three users, recorded out of file order; one line too long to keep whole.
    const std::string longLine = "Login\tbob\tSales\t" + std::string(500, 'x');
    const std::vector<std::string> lines = {"Login\tbob\tSales", "Login\tcarl\tSupport", "Logout\tanna\tSupport",
                                            "Login\tanna\tSales", "Login\tdora", longLine};
    std::string text;
    std::vector<int32_t> at;
    for (const std::string& line : lines) {
        at.push_back(static_cast<int32_t>(text.size()));
        text += line + "\n";
    }
    Analysis a;
    const std::string path = Write("o.log", text);
    const int32_t f = a.AddFile("o.log", kKindStatsFormat8, path, false, true);
    // The order of these calls fixes the unit indexes used by the events below: Sales 0, Support 1
    // and Empty 2.
    a.ds().orgUnits->AddKey(std::string("Sales"));
    a.ds().orgUnits->AddKey(std::string("Support"));
    a.ds().orgUnits->AddKey(std::string("Empty"));
    a.Event(f, "Login", "anna", at[3], 0, -1, 0);
    a.Event(f, "Login", "bob", at[5], 0, -1, 0);
    a.Event(f, "Login", "bob", at[0], 0, -1, 0);
    a.Event(f, "Logout", "anna", at[2], 0, -1, 1);
    a.Event(f, "Login", "carl", at[1], 0, -1, 1);
    a.Event(f, "Login", "dora", at[4], 0, -1, -1);
    // The long line has 516 bytes and is cut at the reader's maximum. The cut text still forms a
    // row of its own.
    const std::string cut = longLine.substr(0, ReportLogFile::kLineMaximum);
    const struct {
        int32_t file, unit;
        std::string table;
    } cases[] = {
        {f, 0, lines[0] + "\r" + lines[3] + "\r" + cut + "\r"},
        {f, 1, lines[1] + "\r" + lines[2] + "\r"},
        {f, 2, ""},   // a unit no line names
        {f, 3, ""},   // past the unit table
        {f, -1, ""},  // the lines without a unit are no unit's
        {f + 1, 0, ""},
        {-1, 0, ""},
    };
    for (const auto& c : cases) {
        // Unknown files and units must give a table that is present and empty, so the value is
        // checked before it is dereferenced.
        const TextTable table = C::BuildSpeedtallyUserTable(a.ds(), c.file, c.unit);
        ASSERT_TRUE(table.has_value()) << c.file << " " << c.unit;
        EXPECT_EQ(*table, c.table) << c.file << " " << c.unit;
    }
    // A log gone since the run gives nothing rather than stale lines.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(*C::BuildSpeedtallyUserTable(a.ds(), f, 0), "");
}

TEST_F(ReportLogs, UnitAndAddressLinesAreReadInOffsetOrder) {
    Analysis a;
    // The lines start at offsets 0, 4 and 8. The events are recorded in the order 8, 0, 4, so
    // output in recording order would be seen at once.
    const std::string text = "one\ntwo\nthree\n";
    const int32_t f = a.AddFile("u.log", kKindStatsFormat8, Write("u.log", text));
    a.ds().orgUnits->AddKey(std::string("Sales"));
    a.ds().ipAddresses->AddKey(std::string("10.0.0.1"));
    a.Event(f, "Logout", "bob", 8, 0, 0, 0);
    a.Event(f, "Login", "anna", 0, 0, 0, 0);
    // Carl's login has neither address nor unit, so "two" must be missing from the unit and
    // address tables while the login sessions of the file still list it.
    a.Event(f, "Login", "carl", 4, 0, -1, -1);
    EXPECT_EQ(*C::BuildOrgUnitLogLines(a.ds(), f, 0), "one\rthree\r");
    EXPECT_EQ(*C::BuildOrgUnitLogLines(a.ds(), f, 1), "");
    EXPECT_EQ(*C::BuildSpeedtallyDetailTable(a.ds(), "u.log", "10.0.0.1"), "one\rthree\r");
    EXPECT_EQ(*C::BuildSpeedtallyIpList(a.ds(), "u.log"), "10.0.0.1\r");
    EXPECT_EQ(*C::BuildSpeedtallyOuList(a.ds(), "All Files"), "Sales\r");
    EXPECT_EQ(*C::BuildUserLoginSessions(a.ds(), 0, "anna", "u.log"), "one\r");
    EXPECT_EQ(*C::BuildFileLoginSessions(a.ds(), 0, "u.log"), "one\rtwo\r");
    // An event appended after the logins were looked up (and sorted) is found with them.
    a.Event(f, "Open", "dora", 4, 0, 0, 0);
    EXPECT_EQ(*C::BuildSpeedtallyDetailTable(a.ds(), "u.log", "10.0.0.1"), "one\rtwo\rthree\r");
    EXPECT_EQ(*C::BuildOrgUnitLogLines(a.ds(), f, 0), "one\rtwo\rthree\r");
    EXPECT_EQ(C::AddressLineOffsets(a.ds(), f, 0), (std::vector<int32_t>{0, 4, 8}));
}

// Reading many lines at once gives each line as reading it alone does: lines across the edges
// of the blocks read, lines longer than the kept 398 bytes, CR LF ends, a last line without an
// end, repeated offsets and offsets past the end; and lines spaced by some kilobytes to tens of
// kilobytes, some read with the ones before them and some alone.
TEST(ReportLogRead, ManyLinesEqualOneAtATime) {
    qntest::TempDir dir;
    std::string text;
    std::vector<int32_t> offsets;
    for (int i = 0; text.size() < 1000000; ++i) {
        offsets.push_back(static_cast<int32_t>(text.size()));
        // Most lines have 10 to 399 bytes and each 97th has 700, so some pass the kept length by
        // one byte and others by far.
        const size_t length = i % 97 == 0 ? 700 : static_cast<size_t>(10 + (i * 37) % 390);
        text += std::string(length, static_cast<char>('a' + i % 26));
        text += i % 3 == 0 ? "\r\n" : "\n";
    }
    offsets.push_back(static_cast<int32_t>(text.size()));
    text += "last line without an end";
    const std::string path = dir.file("many.log");
    qntest::WriteFileBytes(path, text);
    std::unique_ptr<ReportLogFile> log = ReportLogFile::Open(path);
    ASSERT_NE(log, nullptr);
    // Every line, then every 5th line of a copy given twice and out of order, with two past the end.
    std::vector<std::vector<int32_t>> picks = {offsets, {}};
    for (size_t i = 0; i < offsets.size(); i += 5) picks[1].push_back(offsets[i]);
    picks[1].insert(picks[1].end(), picks[1].begin(), picks[1].end());
    std::reverse(picks[1].begin(), picks[1].end());
    picks[1].push_back(static_cast<int32_t>(text.size()));
    picks[1].push_back(static_cast<int32_t>(text.size()) + 100000);
    // Lines about 200 bytes long: steps of 40 to 120 lines lie some 8 to 25 kilobytes apart.
    for (const size_t step : {size_t{40}, size_t{75}, size_t{120}}) {
        picks.emplace_back();
        for (size_t i = step / 3; i < offsets.size(); i += step + i % 7) picks.back().push_back(offsets[i]);
        picks.back().push_back(offsets.back());
    }
    for (std::vector<int32_t>& pick : picks) {
        // The expected text is built from a sorted copy because AppendLines is given the offsets
        // unsorted and must still write the lines in file order. Repeated offsets stay in, so
        // their lines appear twice in both texts.
        std::vector<int32_t> sorted = pick;
        std::sort(sorted.begin(), sorted.end());
        std::string one, line;
        for (int32_t offset : sorted) {
            // An offset at or past the end adds nothing, not even an empty row.
            if (!log->ReadLineAt(offset, &line)) continue;
            one += line + "\r";
        }
        std::string many;
        log->AppendLines(pick, many);
        // Comparing the sizes first, and the texts as a plain true or false, keeps a failure from
        // printing up to a megabyte of log text.
        EXPECT_EQ(many.size(), one.size());
        EXPECT_TRUE(many == one);
        // The wide offsets give the same, skipping a negative one and one past the end beyond 32 bits.
        std::vector<int64_t> wide(pick.begin(), pick.end());
        // The low 32 bits of 2^33 are all zero. If the offset were narrowed to 32 bits it would
        // become 0 and the first line would appear once too often.
        wide.insert(wide.begin(), int64_t{1} << 33);
        wide.push_back(-1);
        std::string wideText;
        log->AppendLines(wide, wideText);
        EXPECT_TRUE(wideText == one);
    }
}

TEST(ReportButtons, CaptionsOfTheActionGroups) {
    auto buttons = [](int n) {
        Analysis a;
        const int32_t f = a.AddFile("a.log", kKindStatsFormat7);
        for (int i = 0; i < n; ++i) {
            char name[16];
            // The number makes each name unique even when the letter repeats after 26, as in A00
            // and A26.
            std::snprintf(name, sizeof name, "%c%02d", 'A' + i % 26, i);
            a.Event(f, name, "anna", i);
        }
        return C::BuildControlActionButtons(a.ds(), "a.log");
    };
    const ControlActionButtons twenty = buttons(20);
    ASSERT_EQ(twenty.names.size(), 20u);
    // A tab holds 14 buttons, and its caption joins the first letters of its first and last names.
    // Twenty names fill one tab with 0 to 13 and leave 14 to 19 for the second.
    EXPECT_EQ(twenty.tabCaptions, (std::vector<std::string>{std::string{twenty.names[0][0], '-', twenty.names[13][0]},
                                                           std::string{twenty.names[14][0], '-', twenty.names[19][0]}}));
    // Without any actions there is still one tab, with an empty caption.
    EXPECT_EQ(buttons(0).tabCaptions, std::vector<std::string>{""});
    const ControlActionButtons many = buttons(50);
    // Three tabs are the limit. They cover 3 x 14 = 42 of the 50 names, so the last caption ends
    // at name 41.
    EXPECT_EQ(many.tabCaptions.size(), 3u);
    EXPECT_EQ(many.tabCaptions[2], std::string({many.names[28][0], '-', many.names[41][0]}));

    Analysis a;
    const int32_t f = a.AddFile("a.log", kKindStatsFormat7);
    for (const char* name : {"Open", "Login", "Nonsense"}) a.Event(f, name, "anna", 0);
    const ControlActionButtons b = C::BuildControlActionButtons(a.ds(), "a.log");
    // Names are sorted, and codes runs parallel to them. An action that is not a known one keeps
    // its button but has code 0.
    EXPECT_EQ(b.names, (std::vector<std::string>{"Login", "Nonsense", "Open"}));
    EXPECT_GT(b.codes[0], 0);
    EXPECT_EQ(b.codes[1], 0);
    EXPECT_GT(b.codes[2], 0);
    EXPECT_EQ(b.tabCaptions, std::vector<std::string>{"L-O"});
}

TEST(ReportSummary, CategoriesNeedTheSettingAndTheData) {
    Analysis a;
    const int32_t f = a.AddFile("c.log", kKindStatsFormat8, "", true, true);
    (*a.ds().perfSamples)[f].push_back(PerfSample{10, 5, 3, 3, {12.9}});
    (*a.ds().containerOpens)[f][1][0] = 1;
    // This flag belongs to the whole run, while AddFile above sets the columns of the single file.
    // Which of the two counts depends on the selected file.
    a.ds().state->HasIpColumn = 1;
    a.Select("All Files");
    Preferences& p = *a.ds().prefs;
    for (size_t key : {pref::Charts, pref::LoginDetails, pref::UsersDailyActivity, pref::OuActivity, pref::Actions,
                       pref::ActivityByIp, pref::Conference, pref::Folder, pref::Document, pref::Performance}) {
        p.SetInt(key, 0);
    }
    EXPECT_FALSE(C::ComputeSummaryCategories(a.ds()));
    EXPECT_EQ(a.ds().state->CategoryCount, 0);
    p.SetInt(pref::Folder, 1);
    p.SetInt(pref::Conference, 1);
    p.SetInt(pref::ActivityByIp, 1);
    p.SetInt(pref::OuActivity, 1);
    // The result follows the Performance row and not whether there is anything to show: it is
    // false here with rows 2 and 3 present, and true below once Performance is on.
    EXPECT_FALSE(C::ComputeSummaryCategories(a.ds()));
    EXPECT_EQ(C::Categories().rowSums[1], 0);
    EXPECT_EQ(C::Categories().cells[3][0], 0);  // no conference opens
    // The file has an open of container kind 1, so the Folder setting gets its cell. Conference is
    // switched on too but has no opens, so its cell stays 0.
    EXPECT_EQ(C::Categories().cells[3][1], 1);
    EXPECT_EQ(C::Categories().cells[2][3], 1);
    EXPECT_EQ(C::Categories().cells[2][1], 0);  // the run's record has no OU column
    EXPECT_EQ(C::Categories().rows, (std::vector<int32_t>{2, 3}));
    p.SetInt(pref::Performance, 1);
    EXPECT_TRUE(C::ComputeSummaryCategories(a.ds()));
    EXPECT_EQ(C::Categories().rows, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(a.ds().state->CategoryCount, 3);
    // With a single file selected the OU cell comes from that file's own record, which has the
    // column, so it changes from 0 to 1.
    a.Select("c.log");  // one file: its own columns
    C::ComputeSummaryCategories(a.ds());
    EXPECT_EQ(C::Categories().cells[2][1], 1);

    int32_t r0[3] = {1, 2, 3}, r1[3] = {4, 5, 6};
    // The matrix is passed as an array of row pointers, so the rows need not lie next to each
    // other in memory.
    int32_t* matrix[2] = {r0, r1};
    EXPECT_EQ(C::ZeroMatrix(matrix, 2, 3), 1);
    EXPECT_EQ(r0[2] + r1[0] + r1[2], 0);
}

TEST(ReportSmall, KindsDefaultFileNotifyArgsAndSeries) {
    Analysis a;
    const int32_t f = a.AddFile("b.log", kKindStatsFormat7);
    a.AddFile("a.log", kKindSpeedtally);
    a.AddFile("v.txt", kKindVoice);
    a.AddFile("w.log", kKindWebLog);
    a.AddFile("x.log", kKindLiveCounters);
    // The count starts at 1 to show that counting adds to what is there: the two logs of this
    // group bring it to 3. A caller wanting fresh numbers must clear the counts first.
    a.ds().state->FileKindCounts[0] = 1;
    C::CountInputFileKinds(a.ds());
    EXPECT_EQ(a.ds().state->FileKindCounts[0], 3);
    EXPECT_EQ(a.ds().state->FileKindCounts[1], 0);
    EXPECT_EQ(a.ds().state->FileKindCounts[2], 1);
    EXPECT_EQ(a.ds().state->FileKindCounts[3], 1);

    a.Select("before");
    // Slot 0 decides the default: 0 leaves the selection alone, 1 selects the single file and 2
    // selects "All Files".
    a.ds().state->FileKindCounts[0] = 0;
    C::SelectDefaultFile(a.ds());
    EXPECT_STREQ(a.ds().state->SelectedFile, "before");
    a.ds().state->FileKindCounts[0] = 1;
    C::SelectDefaultFile(a.ds());
    EXPECT_STREQ(a.ds().state->SelectedFile, "b.log");
    a.ds().state->FileKindCounts[0] = 2;
    C::SelectDefaultFile(a.ds());
    EXPECT_STREQ(a.ds().state->SelectedFile, "All Files");

    // The last four arguments are stored first and the first two after them. The third argument, 0
    // here, is not stored.
    C::StoreNotifyArgs(a.ds(), 1, 2, 0, 3, 4, 5, 6);
    EXPECT_EQ(std::vector<int32_t>(a.ds().state->LastNotify, a.ds().state->LastNotify + 6),
              (std::vector<int32_t>{3, 4, 5, 6, 1, 2}));

    // The total of an hour is the sum over the protocol rows, here 2 + 3 = 5 from rows 0 and 11.
    // It is both returned and written into the state.
    a.ds().state->HourlyLogins[0][5] = 2;
    a.ds().state->HourlyLogins[11][5] = 3;
    EXPECT_EQ(C::HourlyLoginTotal(a.ds())[5], 5);
    EXPECT_EQ(a.ds().state->HourlyLoginTotal[5], 5);
    // Weekdays are recorded from 1 to 7 and returned from 0 to 6, so slot 1 lands at 0 and slot 7
    // at 6. The totals are summed over the files.
    a.Record(f).WeekdayTotal[1] = 4;
    a.Record(1).WeekdayTotal[7] = 2;
    EXPECT_EQ(C::WeekdayLoginTotals(a.ds()), (std::array<int32_t, 7>{4, 0, 0, 0, 0, 0, 2}));
    // Month 3 goes to position 2 with 2 + 1 = 3 logins. The record with month 13 is left out, so
    // its 9 logins appear nowhere and nothing is written past December.
    a.Record(f).RecordMonth = 3;
    a.Record(f).AccessLogins[0] = 2;
    a.Record(f).AccessLogins[5] = 1;
    a.Record(1).RecordMonth = 13;
    a.Record(1).AccessLogins[0] = 9;
    EXPECT_EQ(C::MonthLoginTotals(a.ds()), (std::array<int32_t, 12>{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    int32_t target[24] = {}, source[24];
    std::fill(std::begin(source), std::end(source), 2);
    // The source comes first and the target second. All 24 slots gain 2, then the first two gain 2
    // more, so slot 0 ends at 4 and slot 23 at 2.
    C::AddHourlyCounts(source, target);
    C::AddCounts(source, target, 2);
    EXPECT_EQ(target[0], 4);
    EXPECT_EQ(target[23], 2);
    C::ZeroCounts(target, 24);
    EXPECT_EQ(std::count(std::begin(target), std::end(target), 0), 24);
    EXPECT_EQ(*C::BuildUserIdList(a.ds()), "");
}

// Stands in for the screen: it keeps the last text of each Live Stats box by box number. Clearing
// open makes that window appear closed while the others still count as present.
class LiveDisplay : public CHeadlessRunDisplay {
public:
    void SetBoxText(RunWindow window, int box, const std::string& text) override {
        if (window == RunWindow::LiveStats) boxes[box] = text;
    }
    bool HasWindow(RunWindow window) const override { return window == RunWindow::LiveStats ? open : true; }
    bool open = true;
    std::map<int, std::string> boxes;
};

TEST(ReportLive, FieldsGaugesCountsAndTheHourlyBuffer) {
    Analysis a;
    LiveDisplay display;
    LiveGauges g = C::UpdateLiveStatsFields(a.ds(), &display);
    EXPECT_EQ(g.maximum, 0);
    EXPECT_EQ(display.boxes.at(1039), "0");
    EXPECT_EQ(display.boxes.at(1077), "0");
    a.ds().state->ProtocolLogins[kCntHttp] = 3;
    a.ds().state->ProtocolLogins[kCntCifs] = 2;
    g = C::UpdateLiveStatsFields(a.ds(), &display);
    // The gauge maximum is the total of the logins, 3 + 2 = 5, and not the largest single value.
    EXPECT_EQ(g.maximum, 5);
    EXPECT_EQ(g.values[2], 3);
    EXPECT_EQ(g.values[11], 2);
    EXPECT_EQ(display.boxes.at(1041), "3");
    EXPECT_EQ(display.boxes.at(1078), "2");
    EXPECT_EQ(display.boxes.at(1077), "5");

    // The live data is shared by the whole process, so it is cleared before use and again at the
    // end of the test.
    ClearLiveData();
    Live().LiveActionCounts[a.ds().runActions->AddKey(std::string("Login"))] = 4;
    Live().LiveActionCounts[a.ds().runActions->AddKey(std::string("Performance"))] = 9;
    // Counters are cut to whole numbers, so 2.9 shows as 2. NaN has no integer value and
    // converting it is undefined in C++, so it must be caught first and shown as 0.
    Live().LiveCounters[0] = 2.9;
    Live().LiveCounters[15] = std::nan("");
    display.boxes.clear();
    C::FillLiveStatsEventCounts(a.ds(), &display);
    // The whole map is compared, so the Performance count of 9 must not reach any box.
    EXPECT_EQ(display.boxes, (std::map<int, std::string>{{6023, "4"}}));
    C::ShowLiveStatsServerCounters(&display);
    EXPECT_EQ(display.boxes.at(1037), "2");
    EXPECT_EQ(display.boxes.at(1116), "0");
    // With the window closed the updates must write no text at all.
    display.open = false;
    display.boxes.clear();
    C::UpdateLiveStatsFields(a.ds(), &display);
    C::FillLiveStatsEventCounts(a.ds(), &display);
    EXPECT_TRUE(display.boxes.empty());
    ClearLiveData();

    a.ds().state->HourlyLogins[kHbHttp][2] = 4;
    const std::string rows = *C::BuildLiveHourlyTable(a.ds(), 5, false);
    EXPECT_NE(rows.find("02:03\t4\t100.00%\r"), std::string::npos);
    EXPECT_EQ(C::LiveHourlyBuffer()[2], 4);
    // Index 4 is no protocol, so the shared hourly buffer keeps the counts of the previous call.
    // The row still shows 4, but its share is 0.00% because there is no total to divide by.
    const std::string kept = *C::BuildLiveHourlyTable(a.ds(), 4, false);
    EXPECT_NE(kept.find("02:03\t4\t0.00%\r"), std::string::npos);
}

TEST(ReportFolders, CountAndCopyMatchingFiles) {
    qntest::TempDir dir;
    const std::string source = dir.file("src");
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    qntest::WriteFileBytes(source + "/a.txt", "a");
    qntest::WriteFileBytes(source + "/b.txt", "bb");
    qntest::WriteFileBytes(source + "/c.png", "c");
    // The folder d.txt and the FIFO e.txt match the pattern by name but are not regular files, so
    // the count is 2. Opening the FIFO to copy it could block.
    ASSERT_EQ(mkdir((source + "/d.txt").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((source + "/e.txt").c_str(), 0600), 0);
    EXPECT_EQ(C::CountFolderFiles(source, "*.txt"), 2);
    EXPECT_EQ(C::CountFolderFiles(source, "*.doc"), 0);
    const std::string made = dir.file("new");
    // Counting in a folder that does not exist gives 0 and creates the folder as a side effect.
    EXPECT_EQ(C::CountFolderFiles(made, "*.txt"), 0);
    EXPECT_TRUE(qntest::FileExists(made));
    const std::string target = dir.file("out");
    EXPECT_TRUE(C::CopyFolderFiles(source, target, "*.txt"));
    EXPECT_EQ(qntest::ReadFileBytes(target + "/b.txt"), "bb");
    struct stat st{};
    ASSERT_EQ(stat((target + "/a.txt").c_str(), &st), 0);
    // The copies have no write permission for anyone, so a second copy cannot simply open them for
    // writing.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_TRUE(C::CopyFolderFiles(source, target, "*.txt"));  // read-only copies are replaced
    // When no file matches, the copy reports failure.
    EXPECT_FALSE(C::CopyFolderFiles(source, target, "*.doc"));

    Analysis a;
    a.ds().prefs->SetText(pref::AnalysedDataFolder, target);
    std::FILE* stream = C::OpenDataFolderStream(a.ds(), "notes.txt");
    ASSERT_NE(stream, nullptr);
    // The text may sit in the stream's buffer until it is closed. The next call closes the stream,
    // so the file can be read back afterwards and this pointer must not be used again.
    std::fputs("first\n", stream);
    EXPECT_EQ(C::OpenDataFolderStream(a.ds(), nullptr), nullptr);  // the one stream is closed first
    EXPECT_EQ(qntest::ReadFileBytes(target + "/notes.txt"), "first\n");
    ASSERT_EQ(mkfifo((target + "/f.txt").c_str(), 0600), 0);
    // A FIFO opened for writing would wait for a reader, so it is refused and no stream is
    // returned.
    EXPECT_EQ(C::OpenDataFolderStream(a.ds(), "f.txt"), nullptr);
}

}  // namespace
