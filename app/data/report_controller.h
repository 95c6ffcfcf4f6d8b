// The report controller: every text table of the report windows and writers, built without
// windows over a data-set bundle (hourly tables, file choosers, per-user logins and durations,
// frequent users, log lines read back at recorded offsets, container opens, performance rows, the
// IP and user lists, the summary categories), the protocol selection, and the small operations
// the windows call. Tables are texts of "\t"-separated columns and "\r"-ended rows; a null result
// is "no table".
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_tables.h"
#include "data/data_set.h"
#include "runtime/memhandle.h"

class CResourceFile;
class CRunDisplay;
class ReportLogFile;

using TextTable = std::optional<std::string>;

// Busiest and quietest of a row of counts (indexes -1 when none was examined).
struct CountExtremes {
    int32_t count;
    int32_t largest;
    int32_t largestIndex;
    int32_t smallest;
    int32_t smallestIndex;
};

// The texts of a protocol window's hits summary: the file, its total, busiest and quietest hour.
struct HitsSummary {
    std::string fileName;
    int32_t total = 0;
    std::string busiest;
    std::string quietest;
};

// What the opens of one container in one file gave: the lines and the opens per user (their hours
// go to AnalysisState.DetailHours).
struct ContainerOpenDetail {
    std::string lines;
    std::map<int32_t, int32_t> userCounts;  // user index (-1 unknown) to opens
};

// The Statistics Control window's action buttons of one file: the action names in byte order,
// the event code of each shown position, and the captions of the group tabs that stay.
constexpr int kActionButtonCount = 42;
struct ControlActionButtons {
    std::vector<std::string> names;
    std::array<int32_t, kActionButtonCount> codes{};
    std::vector<std::string> tabCaptions;
};

// The summary window's 4 by 4 categories, their row sums and the rows with something to show.
struct SummaryCategories {
    int32_t cells[4][4] = {};
    int32_t rowSums[4] = {};
    std::vector<int32_t> rows;
};

// The Live Stats gauges after a fill: the shared maximum and each protocol's value (main, Voice,
// HTTP, POP3, IMAP4, SMTP, NNTP, FTP, Finger, LDAP, Gateway, CIFS), and the total.
struct LiveGauges {
    int32_t maximum = 0;
    std::array<int32_t, 12> values{};
    int32_t total = 0;
};

// The report windows receive a protocol's user-logins table through this hook (protocol index,
// table); without it the table is built and dropped.
using ProtocolTableHook = void (*)(int32_t protocolIndex, const TextTable& table);
void SetProtocolTableHook(ProtocolTableHook hook);
// The "No Details Available." box; without a hook the text goes to the debug log.
using NoDataMessageHook = void (*)(const std::string& text, const std::string& caption);
void SetNoDataMessageHook(NoDataMessageHook hook);
// The Live Stats hourly pane receives its rows through this hook when asked to show them.
using LiveHourlyTableHook = void (*)(const std::string& table);
void SetLiveHourlyTableHook(LiveHourlyTableHook hook);
// Fills the live reader's table operations with the Live Stats fills below.
void InstallLiveStatsFills();

// The IP-to-country look-up the country tables provide: false while no country data are loaded,
// else the code ("Unknown" when no range holds the address) and its display name.
using CountryLookupProc = bool (*)(std::string_view address, std::string* code, std::string* name);
void SetCountryLookup(CountryLookupProc proc);

class CReportController {
public:
    // Frequent users of a protocol (the login events whose flags hold every bit of the mask): the
    // users with the most, at most "FrequentUsers" of them, equal counts by user index.
    static TextTable BuildFileFrequentUsersTable(AnalysisDataSet& ds, int32_t fileIndex, int32_t mask,
                                                 int32_t protocolIndex);
    static TextTable BuildAllFilesFrequentUsersTable(AnalysisDataSet& ds, int32_t mask, int32_t protocolIndex);
    // BuildUserLoginsTable of every file, in name-list order, and with more than one file of "All
    // Files" into `allFilesTable` (cached as there), from one walk of each file's login counts.
    static std::vector<TextTable> BuildFrequentUsersTables(AnalysisDataSet& ds, int32_t mask, int32_t protocolIndex,
                                                           TextTable* allFilesTable);
    // One file by name, or "All Files" (cached under the decimal mask).
    static TextTable BuildUserLoginsTable(AnalysisDataSet& ds, const std::string& fileName, int32_t mask,
                                          int32_t protocolIndex);
    // Action statistics ('Acti'): one file "action\tcount", all files "file\taction\tcount" sorted.
    static TextTable BuildStatisticsTable(AnalysisDataSet& ds, const std::string& fileName);
    // IP activity; fills the file's country counts when country data are loaded.
    static TextTable BuildIpActivityTable(AnalysisDataSet& ds, const std::string& fileName);
    // Every file's country counts of its distinct addresses, as the file IP tables fill them,
    // without their texts.
    static void CountFileCountries(AnalysisDataSet& ds);
    // Choice lists "text=k;" by sorted position.
    static TextTable BuildIpChoiceList(AnalysisDataSet& ds);
    static TextTable BuildOrgUnitChoiceList(AnalysisDataSet& ds);
    static TextTable BuildUserIdChoiceList(AnalysisDataSet& ds);
    // "UserIDClientCount" and "ClientCount" of one file or of "All Files", cached.
    static TextTable BuildUserIdClientCounts(AnalysisDataSet& ds, const std::string& fileName);
    // Every file's "UserIDClientCount" table by file index and, when asked, the All-Files one, in
    // one walk of the client versions, cached nowhere: the save takes them as they are.
    struct UserIdClientCountTables {
        std::vector<std::string> perFile;
        std::string allFiles;
    };
    static UserIdClientCountTables BuildUserIdClientCountTables(AnalysisDataSet& ds, bool withAllFiles);
    static TextTable BuildClientCounts(AnalysisDataSet& ds, const std::string& fileName);
    // The file choice list from the analysed-file index map ("All Files=0;" first for more than
    // one file); with one file its name becomes SingleFileName.
    static std::string BuildFileChoiceListFromIndex(AnalysisDataSet& ds);
    // One resource of the saved analysis at `path` (read-only); null when absent or unreadable.
    static TextTable LoadAnalysedResource(const std::string& path, FourCC type, int32_t id);
    static bool AnalysedDataHasType(const std::string& path, FourCC type);
    static TextTable GetResourceFromFile(CResourceFile* file, FourCC type, int32_t id);

    // The file index of a name (-1 when not an analysed file; "All Files" is -1 too).
    static int32_t FileIndexOf(const AnalysisDataSet& ds, std::string_view name);
    static std::string FileNameOf(const AnalysisDataSet& ds, int32_t index);
    static int32_t GetFileIndex(const AnalysisDataSet& ds, std::string_view name) { return FileIndexOf(ds, name); }
    static std::string GetFileNameByIndex(const AnalysisDataSet& ds, int32_t index) { return FileNameOf(ds, index); }

    // --- Default file, no-data box, notification record, small counting operations
    // "All Files" with two or more statistics files, the last statistics file's name with one.
    static void SelectDefaultFile(AnalysisDataSet& ds);
    static int ShowNoDataMessage();
    // LastNotify becomes c, d, e, f, a, b.
    static void StoreNotifyArgs(AnalysisDataSet& ds, int32_t a, int32_t b, int32_t ignored, int32_t c, int32_t d,
                                int32_t e, int32_t f);
    static int AddHourlyCounts(const int32_t* source, int32_t* target);
    static int ZeroCounts(int32_t* values, int32_t count);
    static int AddCounts(const int32_t* source, int32_t* target, int32_t count);
    static void CopyHourlyCounts(const int32_t* source, int32_t* destination);
    static void CopyCounts(const int32_t* source, int32_t* destination, int32_t count);
    // Session times of a Format 8 user (element 0 to 12; 0 outside).
    static int32_t GetUserDuration(const AnalysisDataSet& ds, int32_t fileIndex, int32_t userIndex, int32_t element);
    static int32_t GetUserTotalDuration(const AnalysisDataSet& ds, int32_t fileIndex, int32_t userIndex);
    static int64_t SumUserTotalDuration(const AnalysisDataSet& ds, int32_t userIndex);

    // --- Protocol index and selection
    static int32_t ProtocolIndexFromFlags(uint32_t flags);
    // Makes the protocol current and hands its user-logins table to its window (index 4 and
    // indexes outside 1 to 13 change nothing and hand nothing).
    static int SelectProtocol(AnalysisDataSet& ds, int32_t protocolIndex);
    static const ProtocolRecord& ProtocolSelection();
    static void ResetProtocolSelection();
    // The user-logins table of a protocol: one file, or "All Files" cached under the key text.
    static TextTable BuildProtocolLoginTable(AnalysisDataSet& ds, const std::string& fileName, const std::string& key,
                                             int32_t mask);
    // Protocol id to a copy of its protocol record row (the end row under 0).
    static std::map<int32_t, ProtocolRecord>& ProtocolMap();
    static void FillProtocolMap();

    // --- Hourly tables, file choosers, hit summaries
    static TextTable BuildHourlyTable(const int32_t* counts);
    // Null when no file was analysed; empty for an unknown name or a protocol without counters.
    static TextTable BuildFileHourlyTable(const AnalysisDataSet& ds, const std::string& fileName, int32_t protocolIndex);
    static TextTable BuildSelectedHourlyTable(const AnalysisDataSet& ds, const int32_t* counts, int32_t protocolIndex);
    // The run-wide hourly block of a protocol (null for one without counters).
    static const int32_t* RunHourlyBlock(const AnalysisDataSet& ds, int32_t protocolIndex);
    static int FindCountExtremes(const int32_t* values, int32_t count, CountExtremes* out);
    static TextTable BuildFileChoiceList(const AnalysisDataSet& ds, const std::string& fileName, int32_t protocolIndex,
                                         int32_t* selection);
    static int32_t FindChoiceListItem(const TextTable& list, const std::string& name);
    static bool GetFileColumnFlags(const AnalysisDataSet& ds, const std::string& name, int32_t* ipFlag, int32_t* ouLayout);
    // The hits summary texts of a protocol window; false for a protocol without counters.
    static bool ProtocolHitsSummary(const AnalysisDataSet& ds, const std::string& fileName, int32_t protocolIndex,
                                    HitsSummary* out);
    // "09:10 - 17 Hits" of the selected file's hour; empty for an hour outside 0 to 23.
    static std::string HourHitsText(const AnalysisDataSet& ds, int32_t hour, int32_t protocolIndex);

    // --- Log files of analysed files: opened read-only, regular files only; null when not open
    static std::unique_ptr<ReportLogFile> OpenLogFileByName(const AnalysisDataSet& ds, const std::string& name);
    static std::unique_ptr<ReportLogFile> OpenLogFileByIndex(const AnalysisDataSet& ds, int32_t index);

    // --- Per-user login tables, log lines of users
    static TextTable BuildAllFilesUserLoginTable(AnalysisDataSet& ds, int32_t mask);
    static TextTable BuildFileUserLoginTable(AnalysisDataSet& ds, int32_t fileIndex, int32_t mask);
    static TextTable BuildUserActivityTable(AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildUserLoginSessions(AnalysisDataSet& ds, int32_t mask, const std::string& userName,
                                            const std::string& fileName);
    static TextTable BuildAllFilesUserLoginSessions(AnalysisDataSet& ds, int32_t mask, const std::string& userName);
    static TextTable BuildFileLoginSessions(AnalysisDataSet& ds, int32_t mask, const std::string& fileName);
    static TextTable BuildUserIdList(const AnalysisDataSet& ds);
    static TextTable BuildUserIdLines(const AnalysisDataSet& ds) { return BuildUserIdList(ds); }

    // --- Containers, performance, action buttons
    static TextTable BuildContainerFileTable(const AnalysisDataSet& ds, int32_t kind);
    static TextTable BuildContainerTableOfFile(const AnalysisDataSet& ds, int32_t fileIndex, int32_t kind);
    static TextTable GetAllFilesCachedTable(const AnalysisDataSet& ds, const std::string& name);
    static TextTable BuildConferenceTable(AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildFolderTable(AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildDocumentTable(AnalysisDataSet& ds, const std::string& fileName);
    // Re-reads the opens of one container; false (with the no-data box) when the log is not there.
    static bool BuildContainerOpenLines(AnalysisDataSet& ds, const std::string& fileName, const std::string& kindText,
                                        const std::string& containerName, ContainerOpenDetail* detail);
    static bool HasContainerOpens(const AnalysisDataSet& ds, int32_t kind);
    static ControlActionButtons BuildControlActionButtons(const AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildPerformanceSeriesTable(const AnalysisDataSet& ds, int32_t fileIndex, int32_t counter);
    // The file analysis whose server version and build a performance view shows: file
    // `fileIndex`'s own; for every file (-1), the last one whose Performance records carry them
    // (the server as it is now). Null when there is none.
    static const FileAnalysis* ServerVersionCarrier(const AnalysisDataSet& ds, int32_t fileIndex);

    // --- Charts window series, input kinds, Live Stats fills
    static std::array<int32_t, 24> HourlyLoginTotal(AnalysisDataSet& ds);
    static std::array<int32_t, 7> WeekdayLoginTotals(const AnalysisDataSet& ds);
    static std::array<int32_t, 12> MonthLoginTotals(const AnalysisDataSet& ds);
    static void CountInputFileKinds(AnalysisDataSet& ds);
    static LiveGauges UpdateLiveStatsFields(const AnalysisDataSet& ds, CRunDisplay* display);
    static TextTable BuildLiveHourlyTable(const AnalysisDataSet& ds, int32_t protocolIndex, bool showInTable);
    static const std::array<int32_t, 24>& LiveHourlyBuffer();
    static void FillLiveStatsEventCounts(const AnalysisDataSet& ds, CRunDisplay* display);
    static void ShowLiveStatsServerCounters(CRunDisplay* display);

    // --- Organisational units, addresses, summary
    static TextTable BuildSpeedtallyOuList(const AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildSpeedtallyIpList(const AnalysisDataSet& ds, const std::string& fileName);
    static TextTable BuildOrgUnitLogLines(const AnalysisDataSet& ds, int32_t fileIndex, int32_t ouIndex);
    // The table of one unit's users in one file: the lines the unit's users logged under it, in
    // file order, each ended by "\r" (empty for an unknown file or unit, or a log gone since the
    // run). The unit windows' double clicks show it.
    static TextTable BuildSpeedtallyUserTable(const AnalysisDataSet& ds, int32_t fileIndex, int32_t ouIndex);
    static TextTable BuildSpeedtallyDetailTable(const AnalysisDataSet& ds, const std::string& fileName,
                                                const std::string& ipText);
    // The offsets of the lines of one address in one file, ascending (the IP window counts them
    // before it reads them).
    static std::vector<int32_t> AddressLineOffsets(const AnalysisDataSet& ds, int32_t fileIndex, int32_t ipIndex);
    // Fills the categories of the selection; true when performance data exist for it.
    static bool ComputeSummaryCategories(AnalysisDataSet& ds);
    static const SummaryCategories& Categories();
    static int ZeroMatrix(int32_t** rows, int32_t rowCount, int32_t columnCount);

    // --- Folder walkers of the analysed-data side
    // A text stream on `name` in the analysed-data folder, or null; one stream serves all calls.
    static std::FILE* OpenDataFolderStream(const AnalysisDataSet& ds, const char* name);
    static bool CopyFolderFiles(const std::string& sourceFolder, const std::string& targetFolder,
                                const std::string& pattern);
    // The number of matching files; a folder that had to be made counts 0.
    static int32_t CountFolderFiles(const std::string& folder, const std::string& pattern);
};

// A log file of an analysed file, read back at recorded offsets.
class ReportLogFile {
public:
    ~ReportLogFile();
    ReportLogFile(const ReportLogFile&) = delete;
    ReportLogFile& operator=(const ReportLogFile&) = delete;
    // Only an existing regular file, read-only; never a FIFO or device. Null otherwise.
    static std::unique_ptr<ReportLogFile> Open(const std::string& path);
    // The line at the offset, at most `maximum` bytes, without its line end; false when nothing
    // can be read there.
    bool ReadLineAt(int64_t offset, std::string* line, size_t maximum = kLineMaximum);
    // Appends each offset's line (in ascending offset order) plus "\r"; the offsets are sorted in
    // place.
    void AppendLines(std::vector<int32_t>& offsets, std::string& out);
    void AppendLines(std::vector<int64_t>& offsets, std::string& out);
    // The file's length now (-1 when it cannot be told).
    int64_t Length() const;
    static constexpr size_t kLineMaximum = 398;

private:
    explicit ReportLogFile(int fd) : fd_(fd) {}
    // The lines of ascending offsets.
    template <typename Offset>
    void AppendSortedLines(const Offset* offsets, size_t count, std::string& out);
    int fd_;
};

// Writes one report file (a page, or a picture by a name such as "Images/x.png" whose folder is
// there) into this run's report folder: the ReportFolder setting (empty: the default under
// Documents, made with its levels), or with "DOWReport" 1 this run's dated folder, made at the
// first call of a run. The bytes go to a temporary file that is renamed over the old one; an empty
// name only makes the folder. 1 when done, 0 with `error` set; `folder` gets the folder used.
int WriteDatedReportFile(const std::string& fileName, std::string_view page, std::string* folder = nullptr,
                         std::string* error = nullptr);
// The same straight into the report folder, whatever "DOWReport" says: no dated folder is made or
// used. 1 when done, 0 with `error` set.
int WriteReportFileUndated(const std::string& fileName, std::string_view page, std::string* error = nullptr);

// The folder this run's report pages went into (the dated one with "DOWReport" 1), without making
// anything; empty when there is none yet.
std::string WrittenReportFolder();

// A text table as a new handle (0 for no table).
MemHandle TextTableToHandle(const TextTable& table);
// The table's rows in a new handle (an empty one for no table); the table is emptied, so that a
// window holds its rows once.
MemHandle TakeTextTableHandle(TextTable* table);
