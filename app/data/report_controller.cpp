// Table builders of the report side over a data-set bundle.
#include "data/report_controller.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "data/qnl_source.h"
#include "data/report_text.h"
#include "files/resources/resource_file.h"

namespace {
using report::AllFilesRowKind;
using report::AppendFormat;
using report::KeyText;
using report::KindOfFile;
using report::LoginFlagsOf;
using report::kAllFiles;
// Null until SetCountryLookup is called. Both users test it first: without a lookup the IP table
// has no country column and CountFileCountries leaves the files' counts empty.
CountryLookupProc gCountryLookup = nullptr;

// Login events of one file matching the mask, per user of the file, in ascending user order.
template <typename Add>
void CountMatchingLogins(const AnalysisDataSet& ds, int32_t fileIndex, int32_t mask, Add add) {
    // A mask of 0 would match every login, since (flags & 0) == 0 holds for any flags, so it
    // counts nothing instead. Negative masks are turned away here too, before the bit arithmetic
    // below.
    if (mask <= 0) return;
    // True for a single bit: 8 & 7 is 0, and countr_zero(8) gives bit 3. A mask of 12 leaves 12 &
    // 11 = 8 and takes the general path below.
    if ((mask & (mask - 1)) == 0) {
        // One bit (every protocol's mask): its list holds just the users it counts.
        for (const UserBitLogins& u : report::LoginsWithBit(ds, fileIndex, std::countr_zero(static_cast<uint32_t>(mask)))) {
            add(u.user, int64_t{u.logins});
        }
        return;
    }
    const FileLoginFlags& file = LoginFlagsOf(ds, fileIndex);
    for (const UserLoginFlags& entry : file.users) {
        int64_t n = 0;
        for (const auto& [flags, count] : file.CountsOf(entry)) {
            // All bits of the mask must be set, not just one of them: for mask 6, a login with
            // flags 7 counts and one with flags 2 does not.
            if ((flags & mask) == mask) n += count;
        }
        if (n > 0) add(entry.user, n);
    }
}

// Most first, equal counts by user index; at most `limit`.
std::vector<std::pair<int32_t, int64_t>> TopUsers(std::vector<std::pair<int32_t, int64_t>> list, int32_t limit) {
    const size_t take = limit <= 0 ? 0 : std::min(list.size(), static_cast<size_t>(limit));
    // Only the first `take` places are put in order. The user index as second key matters because
    // partial_sort does not keep equal elements in their incoming order: without it, users with
    // equal counts could change places, or drop in and out at the limit.
    std::partial_sort(list.begin(), list.begin() + static_cast<ptrdiff_t>(take), list.end(),
                      [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    list.resize(take);
    return list;
}

// A user's session time of a protocol in one file, or summed over every file (fileIndex -1).
int64_t SessionSeconds(const AnalysisDataSet& ds, int32_t user, int32_t protocolIndex, int32_t fileIndex) {
    // Without counts, or with a protocol index outside 0 to 12, the time is 0; the check also
    // keeps the index into `durations` in range.
    if (!ds.userCounts || protocolIndex < 0 || protocolIndex > 12) return 0;
    int64_t total = 0;
    if (fileIndex >= 0) {
        const UserCounts* counts = ds.userCounts->Find(fileIndex, user);
        return counts ? counts->durations[protocolIndex] : 0;
    }
    for (const auto& entry : *ds.inputFileNames) {
        const UserCounts* counts = ds.userCounts->Find(entry.first, user);
        if (counts) total += counts->durations[protocolIndex];
    }
    return total;
}

// Writes the rows of an already ranked list in the layout the row kind asks for: user ID and count
// for kind 7, the session time as well for kind 8. Any other kind gives no rows, so the table
// comes out empty rather than missing.
void FrequentRows(const AnalysisDataSet& ds, const std::vector<std::pair<int32_t, int64_t>>& top, int32_t kind,
                  int32_t protocolIndex, int32_t fileIndex, std::string& out) {
    for (const auto& [user, count] : top) {
        if (count <= 0) continue;
        const std::string& id = KeyText(ds.userIds, user);
        if (kind == kKindStatsFormat7) {
            AppendFormat(out, "%s\t%lld\r", id.c_str(), static_cast<long long>(count));
        } else if (kind == kKindStatsFormat8) {
            const int64_t t = SessionSeconds(ds, user, protocolIndex, fileIndex);
            // The seconds are split for display: 3725 becomes 1 hour (3725 / 3600), 2 min (the
            // remaining 125 / 60) and 5 sec (3725 % 60).
            AppendFormat(out, "%s\t%lld\t%d hour %d min %d sec\r", id.c_str(), static_cast<long long>(count),
                         static_cast<int>(t / 3600), static_cast<int>(t % 3600 / 60), static_cast<int>(t % 60));
        }
    }
}

// Login counts summed per user index over files, and the users met, in the order met: the
// ranking needs no walk of every user. Made at the user table's size, so it never grows as it fills.
struct UserSums {
    std::vector<int64_t> perUser;
    std::vector<int32_t> met;
    // The max keeps a negative count from turning into a huge size in the cast.
    explicit UserSums(const AnalysisDataSet& ds) : perUser(static_cast<size_t>(std::max(0, ds.userIds->GetCount())), 0) {}
    void Add(int32_t user, int64_t n) {
        if (user < 0 || n == 0) return;
        const size_t u = static_cast<size_t>(user);
        if (u >= perUser.size()) perUser.resize(u + 1, 0);
        // A sum still at 0 means the user has not been met, so each user enters `met` once. This
        // relies on the added counts being positive; a zero count is turned away above, as it
        // would leave the sum at 0 and let the user be listed again.
        if (perUser[u] == 0) met.push_back(user);
        perUser[u] += n;
    }
};

// Ranks one file's counts and writes them in that file's row kind. The number of rows is limited
// by the FrequentUsers preference and by the number of known users, whichever is lower; a
// preference of 0 or less gives an empty table.
std::string FileFrequentRows(const AnalysisDataSet& ds, std::vector<std::pair<int32_t, int64_t>> counts,
                             int32_t fileIndex, int32_t protocolIndex) {
    std::string out;
    FrequentRows(ds, TopUsers(std::move(counts), std::min(ds.userIds->GetCount(), ds.prefs->GetInt(pref::FrequentUsers))),
                 KindOfFile(ds, fileIndex), protocolIndex, fileIndex, out);
    return out;
}

// Only the users with logins are ranked (the ranking orders them whatever order they come in).
std::string AllFilesFrequentRows(const AnalysisDataSet& ds, const UserSums& sums, int32_t protocolIndex) {
    std::vector<std::pair<int32_t, int64_t>> counts;
    counts.reserve(sums.met.size());
    for (int32_t user : sums.met) {
        const int64_t n = sums.perUser[static_cast<size_t>(user)];
        if (n > 0) counts.emplace_back(user, n);
    }
    std::string out;
    // The file index -1 makes SessionSeconds sum a user's time over every file, to match the
    // summed login counts.
    FrequentRows(ds, TopUsers(std::move(counts), std::min(ds.userIds->GetCount(), ds.prefs->GetInt(pref::FrequentUsers))),
                 AllFilesRowKind(ds), protocolIndex, -1, out);
    return out;
}

// The keys in ascending byte order, by reference; each key's first eight bytes are its sort key,
// made once, so that most comparisons never reach the texts.
std::vector<const std::string*> SortedKeys(const CKeyedTable* table) {
    struct Entry {
        uint64_t prefix;
        const std::string* key;
    };
    std::vector<Entry> entries;
    entries.reserve(table->Keys().size());
    for (const std::string& key : table->Keys()) {
        uint64_t prefix = 0;
        // The first byte lands in the highest place, so comparing the numbers gives the same order
        // as comparing the bytes: "AB" becomes 0x4142000000000000. Short keys are filled up with
        // zeros. The cast to uint8_t keeps bytes above 0x7F from being sign-extended over the
        // others.
        for (size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0u);
        entries.push_back({prefix, &key});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Equal prefixes do not mean equal keys: they may differ after the eighth byte, or one may
        // end in zero bytes, so the full texts decide.
        return a.prefix != b.prefix ? a.prefix < b.prefix : *a.key < *b.key;
    });
    std::vector<const std::string*> keys;
    keys.reserve(entries.size());
    for (const Entry& e : entries) keys.push_back(e.key);
    return keys;
}

// Gives "key=number;" for each key, such as "a=0;b=1;". The number is the position in the sorted
// list, not the key's index in the table, so it must not be used to look the key up there.
std::string ChoiceList(const CKeyedTable* table) {
    std::string out;
    int k = 0;
    for (const std::string* key : SortedKeys(table)) {
        out += *key;
        out += '=';
        out += std::to_string(k++);
        out += ';';
    }
    return out;
}

// The per-file text cache is grown on demand to the number of input files, keeping what is already
// held. Null is returned for a negative index, as for All Files, or one past the end; callers then
// work without a cache. Growing may move the slots, so the pointer should not be kept across a
// change of the file list.
std::map<std::string, std::string>* FileCache(AnalysisDataSet& ds, int32_t fileIndex) {
    auto& cache = ds.side->FileTextCache;
    if (fileIndex < 0) return nullptr;
    if (cache.size() < ds.inputFileNames->size()) cache.resize(ds.inputFileNames->size());
    return static_cast<size_t>(fileIndex) < cache.size() ? &cache[static_cast<size_t>(fileIndex)] : nullptr;
}

// A cached table, or null.
const std::string* Cached(const std::map<std::string, std::string>* cache, const std::string& key) {
    if (!cache) return nullptr;
    auto it = cache->find(key);
    // A pointer is returned instead of the text so that a cached empty table still counts as a hit
    // and is not built again. It points into the map, so callers copy the text.
    return it == cache->end() ? nullptr : &it->second;
}

// A file's slot of the per-file country counts (the list grown to the file count), or null.
std::map<std::string, int32_t>* FileCountryCountsOf(AnalysisDataSet& ds, int32_t fileIndex) {
    auto& countryCounts = ds.side->FileCountryCounts;
    if (countryCounts.size() < ds.inputFileNames->size()) countryCounts.resize(ds.inputFileNames->size());
    return fileIndex >= 0 && static_cast<size_t>(fileIndex) < countryCounts.size()
               ? &countryCounts[static_cast<size_t>(fileIndex)]
               : nullptr;
}

// The distinct addresses of a file's events in ascending index order. `marks` (one byte per
// address, left all zero) saves a set; when the file holds a good share of the table, a pass over
// the marks replaces the sort.
std::vector<int32_t> FileAddresses(const AnalysisDataSet& ds, int32_t fileIndex, std::vector<uint8_t>& marks) {
    std::vector<int32_t> seen;
    // Resizing sets only newly added bytes to 0 and keeps the old ones, which is why each call
    // must hand the marks back cleared: a mark left over would hide that address from the next
    // file.
    marks.resize(static_cast<size_t>(ds.ipAddresses->GetCount()), 0);
    // In no set order: the addresses are put in order below.
    ds.userEvents->ForEachBatch(fileIndex, [&](int32_t, const UserEvent* events, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const int32_t ip = events[i].ipIndex;
            // Skips events without a valid address index and addresses already marked, so each
            // address enters `seen` once.
            if (ip >= 0 && static_cast<size_t>(ip) < marks.size() && !marks[static_cast<size_t>(ip)]) {
                marks[static_cast<size_t>(ip)] = 1;
                seen.push_back(ip);
            }
        }
    });
    // With 1600 addresses, 100 or more seen ones take the pass over the marks; 99 give 1584 and
    // are sorted instead. The pass overwrites `seen` in place, which fits exactly because there is
    // one mark for each entry.
    if (seen.size() * 16 >= marks.size()) {
        size_t k = 0;
        for (size_t ip = 0; ip < marks.size(); ++ip) {
            if (!marks[ip]) continue;
            marks[ip] = 0;
            seen[k++] = static_cast<int32_t>(ip);
        }
        return seen;
    }
    // Only the marks that were set are cleared, so a file with few addresses does not pay for the
    // whole table.
    for (int32_t ip : seen) marks[static_cast<size_t>(ip)] = 0;
    std::sort(seen.begin(), seen.end());
    return seen;
}
}  // namespace

void SetCountryLookup(CountryLookupProc proc) { gCountryLookup = proc; }

// Returns 0 both for a missing table and when the handle cannot be made, so a caller that must
// tell them apart has to test the table first.
MemHandle TextTableToHandle(const TextTable& table) {
    if (!table) return 0;
    MemHandle h = 0;
    if (HandleFromBytes(table->data(), &h, static_cast<uint32_t>(table->size())) != 0) return 0;
    return h;
}

// A missing table becomes an empty handle here, where TextTableToHandle would give 0. The table is
// reset in any case, even if making the handle failed, so its text is gone after the call.
MemHandle TakeTextTableHandle(TextTable* table) {
    MemHandle h = table && *table ? TextTableToHandle(*table) : AllocHandle(0);
    if (table) table->reset();
    return h;
}

int32_t CReportController::FileIndexOf(const AnalysisDataSet& ds, std::string_view name) {
    return ds.inputFiles ? FileIndexIn(*ds.inputFiles, name) : -1;
}

std::string CReportController::FileNameOf(const AnalysisDataSet& ds, int32_t index) {
    // The file names are keyed by 16-bit numbers. Without this check the cast would wrap, and
    // index 65536 would return the name of file 0.
    if (index < INT16_MIN || index > INT16_MAX) return std::string();
    auto it = ds.inputFileNames->find(static_cast<int16_t>(index));
    return it == ds.inputFileNames->end() ? std::string() : it->second;
}

// With no events at all the table is missing (nullopt); with events but no matching login it is
// present and empty. The counts are collected per user first and ranked afterwards.
TextTable CReportController::BuildFileFrequentUsersTable(AnalysisDataSet& ds, int32_t fileIndex, int32_t mask,
                                                        int32_t protocolIndex) {
    if (ds.userEvents->Size() == 0) return std::nullopt;
    std::vector<std::pair<int32_t, int64_t>> counts;
    CountMatchingLogins(ds, fileIndex, mask, [&](int32_t user, int64_t n) { counts.emplace_back(user, n); });
    return FileFrequentRows(ds, std::move(counts), fileIndex, protocolIndex);
}

TextTable CReportController::BuildAllFilesFrequentUsersTable(AnalysisDataSet& ds, int32_t mask,
                                                            int32_t protocolIndex) {
    UserSums sums(ds);
    for (const auto& entry : *ds.inputFileNames) {
        CountMatchingLogins(ds, entry.first, mask, [&](int32_t user, int64_t n) { sums.Add(user, n); });
    }
    return AllFilesFrequentRows(ds, sums, protocolIndex);
}

// Builds the tables of all files for one mask, in the order of the file-name map, and the
// All-Files table along the way. The login counts collected for a file's own table are also added
// to the All-Files sum, so that the files need not be walked a second time. With a single file
// there is no All-Files table.
std::vector<TextTable> CReportController::BuildFrequentUsersTables(AnalysisDataSet& ds, int32_t mask,
                                                                   int32_t protocolIndex, TextTable* allFilesTable) {
    std::vector<TextTable> tables;
    tables.reserve(ds.inputFileNames->size());
    const bool withAllFiles = ds.inputFileNames->size() > 1;
    const std::string key = std::to_string(mask);
    const std::string* cached = withAllFiles ? Cached(&ds.side->AllFilesCache, key) : nullptr;
    // The sum is needed only when the All-Files table is wanted for several files and is not
    // cached yet. `sums` is filled exactly in that case, which is what makes the dereference
    // further down valid.
    const bool sum = withAllFiles && !cached;
    const bool events = ds.userEvents->Size() > 0;
    std::optional<UserSums> sums;
    if (sum) sums.emplace(ds);
    for (const auto& [index, name] : *ds.inputFileNames) {
        if (name == kAllFiles) {
            // A file of that name gets what the name asks for, as through BuildUserLoginsTable.
            tables.push_back(BuildUserLoginsTable(ds, name, mask, protocolIndex));
            if (sum) CountMatchingLogins(ds, index, mask, [&](int32_t user, int64_t n) { sums->Add(user, n); });
            continue;
        }
        // The name is looked up again because two files may share it; the table then shows the
        // file the name resolves to, the same one BuildUserLoginsTable would show.
        const int32_t file = FileIndexOf(ds, name);
        std::vector<std::pair<int32_t, int64_t>> counts;
        if (events || sum) {
            CountMatchingLogins(ds, file, mask, [&](int32_t user, int64_t n) { counts.emplace_back(user, n); });
        }
        if (sum) {
            if (file == index) {
                // This must come before the counts are moved into FileFrequentRows below, which
                // leaves nothing dependable in the list.
                for (const auto& [user, n] : counts) sums->Add(user, n);
            } else {
                // A second file of the same name: the All-Files sum still takes this file's own events.
                CountMatchingLogins(ds, index, mask, [&](int32_t user, int64_t n) { sums->Add(user, n); });
            }
        }
        tables.push_back(events ? TextTable(FileFrequentRows(ds, std::move(counts), file, protocolIndex)) : std::nullopt);
    }
    if (allFilesTable) {
        if (!withAllFiles) {
            *allFilesTable = std::nullopt;
        } else if (cached) {
            *allFilesTable = *cached;
        } else {
            *allFilesTable = AllFilesFrequentRows(ds, *sums, protocolIndex);
            ds.side->AllFilesCache[key] = **allFilesTable;
        }
    }
    return tables;
}

// Chooses between one file's table and the All-Files one by name. Only the All-Files table is
// cached, under the mask in decimal, which cannot clash with the word keys such as "IP" or
// "CONTROL" in the same cache.
TextTable CReportController::BuildUserLoginsTable(AnalysisDataSet& ds, const std::string& fileName, int32_t mask,
                                                  int32_t protocolIndex) {
    if (fileName != kAllFiles) {
        return BuildFileFrequentUsersTable(ds, FileIndexOf(ds, fileName), mask, protocolIndex);
    }
    const std::string key = std::to_string(mask);
    if (const std::string* cached = Cached(&ds.side->AllFilesCache, key)) return *cached;
    TextTable table = BuildAllFilesFrequentUsersTable(ds, mask, protocolIndex);
    if (table) ds.side->AllFilesCache[key] = *table;
    return table;
}

TextTable CReportController::BuildStatisticsTable(AnalysisDataSet& ds, const std::string& fileName) {
    if (ds.runActions->GetCount() == 0 && ds.userEvents->Size() == 0) return std::nullopt;
    // Looks up with find on both levels, so a file or action without a count reads as 0 and no
    // empty entry is added to the counts.
    auto countOf = [&](int32_t file, int32_t action) {
        auto f = ds.actionCounts->find(file);
        if (f == ds.actionCounts->end()) return 0;
        auto a = f->second.find(action);
        return a == f->second.end() ? 0 : a->second;
    };
    if (fileName == kAllFiles) {
        if (const std::string* cached = Cached(&ds.side->AllFilesCache, "CONTROL")) return *cached;
        std::vector<std::string> rows;
        for (const auto& [index, name] : *ds.inputFileNames) {
            for (int32_t action : ds.userEvents->Actions(index)) {
                std::string row;
                AppendFormat(row, "%s\t%s\t%d\r", name.c_str(), KeyText(ds.runActions, action).c_str(), countOf(index, action));
                rows.push_back(std::move(row));
            }
        }
        // The rows are sorted as whole texts, file name first, so their order follows the bytes of
        // the names and not the file indexes.
        std::sort(rows.begin(), rows.end());
        std::string out;
        for (const std::string& row : rows) out += row;
        ds.side->AllFilesCache["CONTROL"] = out;
        return out;
    }
    const int32_t file = FileIndexOf(ds, fileName);
    std::string out;
    for (int32_t action : ds.userEvents->Actions(file)) {
        if (action < 0) continue;
        AppendFormat(out, "%s\t%d\r", KeyText(ds.runActions, action).c_str(), countOf(file, action));
    }
    return out;
}

// Lists the distinct addresses of a file, with their country when the lookup knows one, and
// refills that file's country counts as it goes. When the cached All-Files table is returned, the
// counts are not touched.
TextTable CReportController::BuildIpActivityTable(AnalysisDataSet& ds, const std::string& fileName) {
    if (ds.ipAddresses->GetCount() == 0) return std::string();
    const bool allFiles = fileName == kAllFiles;
    if (allFiles) {
        if (const std::string* cached = Cached(&ds.side->AllFilesCache, "IP")) return *cached;
    }
    std::string out;
    std::vector<uint8_t> marks;
    std::string code, country;
    auto fileRows = [&](int32_t n, const std::string& name) {
        std::map<std::string, int32_t>* counts = FileCountryCountsOf(ds, n);
        // Cleared first, so that building the table again does not add the same addresses twice.
        if (counts) counts->clear();
        for (int32_t ip : FileAddresses(ds, n, marks)) {
            const std::string& address = KeyText(ds.ipAddresses, ip);
            code.clear();
            country.clear();
            // Asked per address: when the lookup fails, the row has no country field at all, while
            // a successful lookup with an empty country name shows "Unknown". The count goes by
            // code, not by name.
            const bool haveCountries = gCountryLookup && gCountryLookup(address, &code, &country);
            if (haveCountries && counts) ++(*counts)[code];
            if (allFiles) {
                report::AppendCText(out, name);
                out += '\t';
            }
            report::AppendCText(out, address);
            out += '\t';
            if (haveCountries) {
                report::AppendCText(out, country.empty() ? std::string_view("Unknown") : std::string_view(country));
                out += '\t';
            }
            out += '\r';
        }
    };
    if (allFiles) {
        for (const auto& [index, name] : *ds.inputFileNames) fileRows(index, name);
        ds.side->AllFilesCache["IP"] = out;
    } else {
        const int32_t n = FileIndexOf(ds, fileName);
        // A name that matches no file gives an empty table, not a missing one.
        if (n >= 0) fileRows(n, fileName);
    }
    return out;
}

// Fills the same per-file country counts as BuildIpActivityTable, without making any text. Old
// counts are cleared even when there is no lookup, but with no addresses at all they are left as
// they are.
void CReportController::CountFileCountries(AnalysisDataSet& ds) {
    if (ds.ipAddresses->GetCount() == 0) return;
    for (const auto& entry : *ds.inputFileNames) {
        if (auto* counts = FileCountryCountsOf(ds, entry.first)) counts->clear();
    }
    if (!gCountryLookup) return;
    // Most addresses turn up in many files: each is looked up once, its country code kept as an
    // index into `codes` (-1 none), and the files count by that index. Without a country for any
    // address (no country data) the files' events need no walk.
    const size_t addresses = static_cast<size_t>(ds.ipAddresses->GetCount());
    std::vector<int32_t> codeOf(addresses, -1);
    std::vector<std::string> codes;
    std::map<std::string, int32_t> codeIndex;
    std::string code, country;
    for (size_t ip = 0; ip < addresses; ++ip) {
        code.clear();
        country.clear();
        if (!gCountryLookup(ds.ipAddresses->KeyAt(static_cast<int>(ip)), &code, &country)) continue;
        // The next free place in `codes` is offered as the new index, and emplace keeps the old
        // one when the code is known: DE, FR, DE get 0, 1, 0. The code must be pushed only when it
        // was added, or the indexes would no longer match the list.
        auto [it, added] = codeIndex.emplace(code, static_cast<int32_t>(codes.size()));
        if (added) codes.push_back(code);
        codeOf[ip] = it->second;
    }
    if (codes.empty()) return;
    std::vector<int32_t> perCode;
    std::vector<uint8_t> marks;
    for (const auto& entry : *ds.inputFileNames) {
        std::map<std::string, int32_t>* counts = FileCountryCountsOf(ds, entry.first);
        if (!counts) continue;
        perCode.assign(codes.size(), 0);
        for (int32_t ip : FileAddresses(ds, entry.first, marks)) {
            const int32_t c = codeOf[static_cast<size_t>(ip)];
            if (c >= 0) ++perCode[static_cast<size_t>(c)];
        }
        for (size_t k = 0; k < perCode.size(); ++k) {
            // Codes with no address in this file are skipped, since the assignment would otherwise
            // create entries with a count of 0.
            if (perCode[k] > 0) (*counts)[codes[k]] = perCode[k];
        }
    }
}

TextTable CReportController::BuildIpChoiceList(AnalysisDataSet& ds) { return ChoiceList(ds.ipAddresses); }
TextTable CReportController::BuildOrgUnitChoiceList(AnalysisDataSet& ds) { return ChoiceList(ds.orgUnits); }
TextTable CReportController::BuildUserIdChoiceList(AnalysisDataSet& ds) { return ChoiceList(ds.userIds); }

// Asking for one file's table builds and caches those of all files, because a single walk yields
// them together. Later requests for other files are then answered from the cache.
TextTable CReportController::BuildUserIdClientCounts(AnalysisDataSet& ds, const std::string& fileName) {
    const bool allFiles = fileName == kAllFiles;
    const int32_t file = allFiles ? -1 : FileIndexOf(ds, fileName);
    if (allFiles) {
        if (const std::string* cached = Cached(&ds.side->AllFilesCache, "UserIDClientCount")) return *cached;
    } else if (const std::string* cached = Cached(FileCache(ds, file), "UserIDClientCount")) {
        return *cached;
    }
    const size_t files = ds.inputFileNames->size();
    const bool withAllFiles = allFiles || files > 1;
    UserIdClientCountTables tables = BuildUserIdClientCountTables(ds, withAllFiles);
    // The wanted table is copied out before the loop below moves every table into the cache. An
    // unknown file gives an empty text.
    std::string out = file >= 0 && static_cast<size_t>(file) < files ? tables.perFile[static_cast<size_t>(file)] : std::string();
    for (size_t i = 0; i < files; ++i) {
        if (auto* c = FileCache(ds, static_cast<int32_t>(i))) (*c)["UserIDClientCount"] = std::move(tables.perFile[i]);
    }
    // With a single file the All-Files table is built and cached only when it was asked for by
    // name.
    if (withAllFiles) {
        if (allFiles) out = tables.allFiles;
        ds.side->AllFilesCache["UserIDClientCount"] = std::move(tables.allFiles);
    }
    return out;
}

CReportController::UserIdClientCountTables CReportController::BuildUserIdClientCountTables(AnalysisDataSet& ds,
                                                                                            bool withAllFiles) {
    // One walk of the store in its report order (one entry per user, version and file) fills
    // every file's table and, with more than one file, the All-Files one: a save walks it once,
    // not once per table.
    const AnalysisData& d = Analysis();
    const std::vector<ClientVersionEntry>& versions = d.ClientVersions.Entries();
    const std::vector<uint32_t>& order = d.ClientVersions.KeyOrder(d.UserIdTable);
    const size_t files = ds.inputFileNames->size();
    // The file names as the rows show them, and room for rows of about 24 bytes (a user ID, a
    // version and the separators), so that the large tables are not copied as they grow.
    std::vector<std::string> perFile(files);
    std::vector<std::string> names(files);
    size_t longestName = 0;
    for (size_t i = 0; i < files; ++i) {
        report::AppendCText(names[i], FileNameOf(ds, static_cast<int32_t>(i)));
        longestName = std::max(longestName, names[i].size());
    }
    {
        std::vector<size_t> rows(files, 0);
        for (const ClientVersionEntry& e : versions) {
            if (e.file >= 0 && static_cast<size_t>(e.file) < files) ++rows[static_cast<size_t>(e.file)];
        }
        for (size_t i = 0; i < files; ++i) perFile[i].reserve(rows[i] * 24);
    }
    std::string all;
    // Room per entry is the longest file name, a tab and the 24 bytes assumed for a row: with a
    // longest name of 10 bytes, 35 per entry. It is only an estimate; longer rows still fit, as
    // the string grows.
    if (withAllFiles) all.reserve(versions.size() * (longestName + 25));
    // A row's tail, "<user>\t<version>\r", is made once and goes to the file's table and, after
    // "<file>\t", to the All-Files one.
    int32_t lastUser = -1;
    std::string user;  // "<user>\t"
    std::string tail;
    bool haveUser = false;
    for (size_t k = 0; k < order.size(); ++k) {
        const ClientVersionEntry& e = versions[order[k]];
        // The IDs lie apart in memory: the one a few rows on is asked for early.
        if (k + 8 < order.size()) __builtin_prefetch(&report::KeyText(&d.UserIdTable, versions[order[k + 8]].user));
        // A user's entries mostly come together: one look-up of the ID for them all.
        if (!haveUser || e.user != lastUser) {
            user.clear();
            report::AppendCText(user, report::KeyText(&d.UserIdTable, e.user));
            user += '\t';
            lastUser = e.user;
            haveUser = true;
        }
        tail = user;
        report::AppendDecimal(tail, e.version);
        tail += '\r';
        // An entry whose file index lies outside the list has no table of its own. It still
        // appears in the All-Files table, under whatever name FileNameOf finds, which may be
        // empty.
        const bool known = e.file >= 0 && static_cast<size_t>(e.file) < files;
        if (withAllFiles) {
            if (known) {
                all += names[static_cast<size_t>(e.file)];
            } else {
                report::AppendCText(all, FileNameOf(ds, e.file));
            }
            all += '\t';
            all += tail;
        }
        if (known) perFile[static_cast<size_t>(e.file)] += tail;
    }
    return {std::move(perFile), std::move(all)};
}

// The counts come from the shared analysis data, while the data set supplies the file index and
// the caches. A file without version counts gives an empty table, which is cached like any other.
TextTable CReportController::BuildClientCounts(AnalysisDataSet& ds, const std::string& fileName) {
    AnalysisData& d = Analysis();
    std::string out;
    if (fileName == kAllFiles) {
        if (const std::string* cached = Cached(&ds.side->AllFilesCache, "ClientCount")) return *cached;
        for (const auto& [version, count] : d.ClientVersionCounts) AppendFormat(out, "%s\t%d\r", version.c_str(), count);
        ds.side->AllFilesCache["ClientCount"] = out;
        return out;
    }
    const int32_t file = FileIndexOf(ds, fileName);
    std::map<std::string, std::string>* cache = FileCache(ds, file);
    if (const std::string* cached = Cached(cache, "ClientCount")) return *cached;
    auto counts = d.FileClientVersionCounts.find(file);
    if (counts != d.FileClientVersionCounts.end()) {
        for (const auto& [version, count] : counts->second) AppendFormat(out, "%d\t%d\r", version, count);
    }
    if (cache) (*cache)["ClientCount"] = out;
    return out;
}

// With several files, returns a list such as "a=1;b=2;" led by the All-Files entry with number 0.
// With one file the list stays empty and the name goes to the state's SingleFileName instead, so
// callers must look there.
std::string CReportController::BuildFileChoiceListFromIndex(AnalysisDataSet& ds) {
    std::string out;
    AnalysisState& a = *ds.state;
    if (a.OtherFileCount > 1) {
        AppendFormat(out, "%s%s%d%s", kAllFiles, "=", 0, ";");
        int position = 1;
        for (const auto& entry : *ds.inputFileNames) {
            AppendFormat(out, "%s%s%d%s", entry.second.c_str(), "=", position++, ";");
        }
    } else if (a.OtherFileCount == 1 && !ds.inputFiles->empty()) {
        const std::string& name = ds.inputFiles->begin()->second.name;
        const size_t n = std::min<size_t>(name.size(), 255);
        std::memset(a.SingleFileName, 0, sizeof a.SingleFileName);
        // The name is stored with its length in the first byte, so "log" becomes 3, 'l', 'o', 'g'.
        // One byte can hold no more than 255, hence the cut above; the field needs room for 256
        // bytes. Clearing it first removes the rest of a longer earlier name.
        a.SingleFileName[0] = static_cast<uint8_t>(n);
        std::memcpy(a.SingleFileName + 1, name.data(), n);
    }
    return out;
}

// A file that cannot be opened and a resource that is not in it both give a missing table; the
// caller cannot tell which it was.
TextTable CReportController::LoadAnalysedResource(const std::string& path, FourCC type, int32_t id) {
    QnlSource source;
    if (source.OpenFile(path) != 0) return std::nullopt;
    std::string bytes;
    if (!source.Get(type, id, &bytes)) return std::nullopt;
    return bytes;
}

bool CReportController::AnalysedDataHasType(const std::string& path, FourCC type) {
    QnlSource source;
    // The resource is looked for only once the file has opened; a file that cannot be opened
    // counts as not having the type.
    return source.OpenFile(path) == 0 && source.Has(type, 0);
}

// Copies a resource into a text and frees its handle, which belongs to this method once detached.
// If the handle cannot be locked, the result is an empty text, not a missing one.
TextTable CReportController::GetResourceFromFile(CResourceFile* file, FourCC type, int32_t id) {
    if (!file) return std::nullopt;
    MemHandle h = file->GetDetachedResource(type, id);
    if (!h) return std::nullopt;
    std::string bytes;
    {
        // The inner block ends the lock before the handle is freed below.
        HandleLock lock(h);
        if (lock) bytes.assign(lock.as<char>(), GetHandleLength(h));
    }
    FreeHandle(&h);
    return bytes;
}
