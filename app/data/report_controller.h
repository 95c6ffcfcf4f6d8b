// The report side's table builders that the saved analysis stores or needs: frequent users and
// user logins of a protocol, the action statistics, the IP activity with its per-file country
// counts, the sorted choice lists, the client-version tables with their caches, the file choice
// list of a loaded analysis and the look-ups of single resources of the analysis on screen.
// Tables are texts of "\t"-separated columns and "\r"-ended rows; a null result is "no table".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/data_set.h"
#include "runtime/memhandle.h"

class CResourceFile;

using TextTable = std::optional<std::string>;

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
    // One file by name, or "All Files" (cached under the decimal mask).
    static TextTable BuildUserLoginsTable(AnalysisDataSet& ds, const std::string& fileName, int32_t mask,
                                          int32_t protocolIndex);
    // Action statistics ('Acti'): one file "action\tcount", all files "file\taction\tcount" sorted.
    static TextTable BuildStatisticsTable(AnalysisDataSet& ds, const std::string& fileName);
    // IP activity; fills the file's country counts when country data are loaded.
    static TextTable BuildIpActivityTable(AnalysisDataSet& ds, const std::string& fileName);
    // Choice lists "text=k;" by sorted position.
    static TextTable BuildIpChoiceList(AnalysisDataSet& ds);
    static TextTable BuildOrgUnitChoiceList(AnalysisDataSet& ds);
    static TextTable BuildUserIdChoiceList(AnalysisDataSet& ds);
    // "UserIDClientCount" and "ClientCount" of one file or of "All Files", cached.
    static TextTable BuildUserIdClientCounts(AnalysisDataSet& ds, const std::string& fileName);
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
};

// Writes one report file (a page, or a picture by a name such as "Images/x.png" whose folder is
// there) into this run's report folder: the ReportFolder setting (empty: the default under
// Documents, made with its levels), or with "DOWReport" 1 this run's dated folder, made at the
// first call of a run. The bytes go to a temporary file that is renamed over the old one; an empty
// name only makes the folder. 1 when done, 0 with `error` set; `folder` gets the folder used.
int WriteDatedReportFile(const std::string& fileName, std::string_view page, std::string* folder = nullptr,
                         std::string* error = nullptr);

// A text table as a new handle (0 for no table).
MemHandle TextTableToHandle(const TextTable& table);
