// A data-set bundle: the records, maps and tables of one analysis, as pointers, so that one loader
// serves the live analysis and both sides of a period comparison. The tables that only the saved
// analysis and the report side keep (country shares, per-file country counts, container opens, the
// text-table caches) live here too.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/analysis_data.h"
#include "core/analysis_records.h"
#include "core/perf_samples.h"
#include "core/preferences.h"
#include "core/reader_tables.h"
#include "data/qnl_format.h"

// One user's login events of one file, as counts per distinct flag word: every protocol's count
// comes from these without another walk of the events. The user's counts are a run of its file's
// list, not a list of their own: a file has a small list for each of many users.
struct UserLoginFlags {
    int32_t user;
    uint32_t first;
    uint32_t count;
};
// A user's logins of one file that carry a flag bit.
struct UserBitLogins {
    int32_t user;
    uint32_t logins;  // at most the file's login events, which are fewer than 2^32
};
struct FileLoginFlags {
    std::vector<UserLoginFlags> users;                    // ascending user order
    std::vector<std::pair<int32_t, int32_t>> flagCounts;  // (flag word, login events)
    // Per flag bit (32 lists, made on first use), the users whose logins carry it, ascending: a
    // protocol's count asks for one bit, and its list holds only the users it counts.
    std::vector<std::vector<UserBitLogins>> byBit;
    std::span<const std::pair<int32_t, int32_t>> CountsOf(const UserLoginFlags& u) const {
        return {flagCounts.data() + u.first, u.count};
    }
};

// What the report side keeps of an analysis beside the core's tables.
struct ReportSideTables {
    std::vector<CountryShare> RunCountryShares;
    std::vector<std::vector<CountryShare>> FileCountryShares;
    // Per file: country code (or "Unknown") to distinct addresses; filled by the IP table.
    std::vector<std::map<std::string, int32_t>> FileCountryCounts;
    // Text-table caches: per file, and for "All Files".
    std::vector<std::map<std::string, std::string>> FileTextCache;
    std::map<std::string, std::string> AllFilesCache;
    // Per file, its users' login flag counts in ascending user order (made on first use).
    std::map<int32_t, FileLoginFlags> LoginFlags;
    void Clear();
};

struct AnalysisDataSet {
    Preferences* prefs = nullptr;
    AnalysisState* state = nullptr;
    std::map<std::string, InputFile>* inputFiles = nullptr;
    std::map<int16_t, std::string>* inputFileNames = nullptr;
    std::vector<FileAnalysis>* fileAnalyses = nullptr;
    CKeyedTable* runActions = nullptr;
    CKeyedTable* ipAddresses = nullptr;
    CKeyedTable* orgUnits = nullptr;
    CKeyedTable* userIds = nullptr;
    CKeyedTable* containers[3] = {};
    NestedMap* actionCounts = nullptr;
    CUserEventLog* userEvents = nullptr;
    PerfSampleMap* perfSamples = nullptr;
    // File index, container kind (conference, folder, document), container index: opens.
    std::map<int32_t, std::array<std::map<int32_t, int32_t>, 3>>* containerOpens = nullptr;
    // (file index, user index): the Format 8 session times.
    UserCountsTable* userCounts = nullptr;
    ReportSideTables* side = nullptr;
    // Empties everything but the preferences.
    void ClearAnalysis();
};

// The live analysis of the program.
ReportSideTables& LiveReportTables();
AnalysisDataSet LiveDataSet();

// One side of a period comparison: its own storage.
class ComparisonDataSet {
public:
    ComparisonDataSet();
    ComparisonDataSet(const ComparisonDataSet&) = delete;  // the bundle points into this object
    ComparisonDataSet& operator=(const ComparisonDataSet&) = delete;
    AnalysisDataSet& Bundle() { return bundle_; }
    // A new record: default preferences, an empty analysis block and empty tables.
    void Reset();
    // Exchanges the analysis blocks, file-name maps and file analyses with the other side; the
    // preferences and every other table stay.
    void SwapAnalysisWith(ComparisonDataSet& other);
private:
    Preferences prefs_{};
    AnalysisState state_{};
    std::map<std::string, InputFile> inputFiles_;
    std::map<int16_t, std::string> inputFileNames_;
    std::vector<FileAnalysis> fileAnalyses_;
    CKeyedTable runActions_, ipAddresses_, orgUnits_, userIds_, containers_[3];
    NestedMap actionCounts_;
    CUserEventLog userEvents_;
    PerfSampleMap perfSamples_;
    std::map<int32_t, std::array<std::map<int32_t, int32_t>, 3>> containerOpens_;
    UserCountsTable userCounts_;
    ReportSideTables side_;
    AnalysisDataSet bundle_;
};
// Side 1 is the left data set, 0 the right one.
ComparisonDataSet& GetComparisonDataSet(int side);
