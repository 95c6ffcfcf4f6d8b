// Saved-analysis checks and readers.
#include "data/qnl_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <type_traits>

#include "core/vozeveva_app.h"
#include "runtime/debuglog.h"

namespace {
// LoadSavedAnalysis calls this with the path just before it opens the file; while it is null, that
// call is left out.
SavedPathControlHook gSavedPathHook = nullptr;

// Fields of the loaded settings that belong to this computer and stay as they are here.
struct LocalField {
    // A byte range inside Preferences::bytes. It is copied as raw bytes, so the size has to match
    // the width of the field at that offset.
    size_t offset, size;
};
// A setting left out of this list is replaced by the value in the file being loaded.
// SavedAnalysisPath has to stay listed, because LoadSavedAnalysis opens the file it names.
constexpr LocalField kLocalFields[] = {
    {pref::ResourceId, 4},       {pref::LogFolder, 256},         {pref::ReportFolder, 256},
    {pref::PreviousLogFolder, 256}, {pref::AnalysedDataFolder, 256}, {pref::DatedFolderName, 256},
    {pref::DatedFolderMade, 4},  {pref::ReportFolderReady, 4},   {pref::SavedAnalysisPath, 256},
    {pref::SpeedtallyPath0, 256}, {pref::SpeedtallyPath1, 256},  {pref::LiveStatsPath, 256},
    {pref::TaskScheduler, 4},    {pref::TaskExists, 1},          {pref::StartedByTask, 1},
    {pref::TriggerType, 4},      {pref::TriggerStart, 4},
};

// Works on a copy of the current settings: the stored bytes go over it, then the local fields are
// put back from `prefs`, which stays unchanged until the last assignment.
void LoadPreferencesKeepingLocal(Preferences& prefs, const std::string& bytes) {
    Preferences loaded = prefs;
    // The smaller size bounds the copy both ways: a longer record is cut at kPreferencesSize, and
    // a shorter one, say 100 bytes, leaves the settings from byte 100 on as they are here.
    std::memcpy(loaded.bytes, bytes.data(), std::min(bytes.size(), kPreferencesSize));
    for (const LocalField& f : kLocalFields) std::memcpy(loaded.bytes + f.offset, prefs.bytes + f.offset, f.size);
    prefs = loaded;
}

bool Switch(const Preferences& p, size_t offset) { return p.IsOn(offset); }

// A resource that is not there leaves the table as it was. Names are added to what the table
// holds, not put in its place, so a caller that may read the same list twice first checks that the
// table is empty.
void ReadList(QnlSource& source, FourCC type, CKeyedTable& table) {
    std::string bytes;
    if (source.Get(type, 0, &bytes)) ReadNameList(bytes, table);
}

// Fills two maps that have to agree: index to name, and name to file. Both come from the same
// stored record.
void LoadFiles(QnlSource& source, AnalysisDataSet& ds, int32_t files) {
    std::string bytes;
    if (!source.Get(qnl::kQNfn, 0, &bytes)) return;
    // Only whole records are read. With 250 bytes and three files, the records ending at 108 and
    // 216 fit, the third would need 324, and the loop stops after two.
    for (int32_t i = 0; i < files && static_cast<size_t>(i + 1) * qnl::kInputFileBytes <= bytes.size(); ++i) {
        InputFile file;
        LoadInputFile(file.record, reinterpret_cast<const uint8_t*>(bytes.data()) + static_cast<size_t>(i) * qnl::kInputFileBytes,
                      qnl::kInputFileBytes);
        file.record.File = 0;
        // strnlen keeps the read inside the field even if no zero byte ends the name.
        file.name.assign(file.record.Name, strnlen(file.record.Name, sizeof file.record.Name));
        file.size = file.record.Size;
        // Index and name are copied out first because `file` is moved into the map below.
        const int16_t index = file.record.Index;
        const std::string name = file.name;
        (*ds.inputFileNames)[index] = name;
        (*ds.inputFiles)[name] = std::move(file);
    }
}

// Records are appended in stored order, so the place in fileAnalyses is the record's place in the
// resource. The list has to be empty beforehand, which is why the step that clears the analysis
// comes first.
void LoadFileAnalyses(QnlSource& source, AnalysisDataSet& ds, int32_t files) {
    std::string bytes;
    if (!source.Get(qnl::kQNdt, 0, &bytes)) return;
    for (int32_t i = 0; i < files && static_cast<size_t>(i + 1) * qnl::kFileAnalysisBytes <= bytes.size(); ++i) {
        FileAnalysis record{};
        LoadFileAnalysis(record, reinterpret_cast<const uint8_t*>(bytes.data()) + static_cast<size_t>(i) * qnl::kFileAnalysisBytes,
                         qnl::kFileAnalysisBytes);
        ds.fileAnalyses->push_back(record);
    }
}

// The limit comes from ds.prefs, so the settings have to be loaded before this. For two files and
// 600 bytes there are 60 records in three blocks of 20; with a limit of 10, the first 10 of each
// block are kept.
void LoadShares(QnlSource& source, AnalysisDataSet& ds, int32_t files) {
    std::string bytes;
    if (!source.Get(qnl::kIp2d, 0, &bytes)) return;
    BlobToCountryShares(bytes, files, ds.prefs->GetInt(pref::ShowNumofCountry), ds.side->RunCountryShares,
                        ds.side->FileCountryShares);
}

// Reading replaces the counts, since BlobToNestedMap clears the map first; a second read therefore
// does not double them.
void LoadActionCounts(QnlSource& source, AnalysisDataSet& ds) {
    std::string bytes;
    if (source.Get(qnl::kActc, 0, &bytes)) BlobToNestedMap(bytes, *ds.actionCounts);
}

// Container links with a file and kind inside the loaded analysis; their containers are checked
// once the names are in.
void LoadContainerLinks(QnlSource& source, AnalysisDataSet& ds, int32_t files) {
    auto& opens = *ds.containerOpens;
    opens.clear();
    // Makes an entry for each loaded file, even one without links. The lookup below then drops
    // links to a file that was not loaded, so LoadFiles has to run earlier.
    for (const auto& entry : *ds.inputFileNames) opens[entry.first];
    std::string bytes;
    // This resource is stored under id 1, unlike the lists read with id 0.
    if (!source.Get(qnl::kXcfd, 1, &bytes)) return;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // Each 16-byte record holds file, kind, container and count, four bytes each. A cut record at
    // the end is passed over.
    for (size_t at = 0; at + qnl::kContainerLinkBytes <= bytes.size(); at += qnl::kContainerLinkBytes) {
        const int32_t file = static_cast<int32_t>(GetLE32(p + at)), kind = static_cast<int32_t>(GetLE32(p + at + 4));
        const int32_t container = static_cast<int32_t>(GetLE32(p + at + 8)), count = static_cast<int32_t>(GetLE32(p + at + 12));
        // `kind` picks one of three maps, so a value outside 0 to 2 must not get past this line.
        // The container has no upper limit yet because its name list is read in a later step.
        if (file < 0 || file >= files || kind < 0 || kind > 2 || container < 0) continue;
        auto found = opens.find(file);
        if (found == opens.end()) continue;
        // If a file, kind and container come twice, the later count replaces the earlier one.
        found->second[static_cast<size_t>(kind)][container] = count;
    }
}

// A link is kept only if its container has a name: with three names, indexes 0 to 2 stay and 3
// goes. A kind whose name list was not read has a count of 0 and loses all its links, so this has
// to run after the three lists are in.
void DropUnknownContainers(AnalysisDataSet& ds) {
    for (auto& [file, kinds] : *ds.containerOpens) {
        for (int kind = 0; kind < 3; ++kind) {
            auto& map = kinds[static_cast<size_t>(kind)];
            const int32_t count = ds.containers[kind]->GetCount();
            // erase returns the entry after the removed one, so the loop moves on without using an
            // iterator that is no longer valid.
            for (auto it = map.begin(); it != map.end();) it = it->first >= count ? map.erase(it) : std::next(it);
        }
    }
}

void LoadUserEvents(QnlSource& source, AnalysisDataSet& ds, int32_t files) {
    const size_t n = ds.inputFileNames->size();
    // Both per-file lists are sized before the resource is looked for, so they match the number of
    // files even when no events were saved.
    ds.side->FileCountryCounts.resize(n);
    ds.side->FileTextCache.resize(n);
    std::string bytes;
    if (!source.Get(qnl::kSfmk, 0, &bytes)) return;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // Two bytes, low byte first: 0x2C 0x01 gives 300. The result runs from 0 to 65535, so the
    // checks below need only an upper limit.
    auto u16 = [&](size_t at) { return static_cast<int32_t>(p[at] | (p[at + 1] << 8)); };
    for (size_t at = 0; at + qnl::kUserEventRecordBytes <= bytes.size(); at += qnl::kUserEventRecordBytes) {
        const int32_t file = u16(at), user = u16(at + 2), action = u16(at + 6);
        int32_t ou = u16(at + 4), ip = u16(at + 12);
        // An event means nothing without its file, user and action, so it is dropped if one of
        // them is unknown. If the user or action names were not loaded, their count is 0 and no
        // event passes.
        if (file >= files || user >= ds.userIds->GetCount() || action >= ds.runActions->GetCount()) continue;
        // The organisation unit and the address are optional: an index without a name becomes -1
        // and the event is kept. Those lists may be missing because their own switches were off.
        if (ou >= ds.orgUnits->GetCount()) ou = -1;
        if (ip >= ds.ipAddresses->GetCount()) ip = -1;
        // The two 32-bit values change places here: the one stored at byte 14 comes before the one
        // stored at byte 8.
        UserEvent e{ip, ou, static_cast<int32_t>(GetLE32(p + at + 14)), static_cast<int32_t>(GetLE32(p + at + 8))};
        ds.userEvents->Append(file, action, user, e);
    }
}

// Each file's samples are a resource of their own, whose id is the file's index.
void LoadPerformance(QnlSource& source, AnalysisDataSet& ds, int32_t files) {
    std::string bytes;
    for (int32_t i = 0; i < files; ++i) {
        if (!source.Get(qnl::kQNpr, i, &bytes)) continue;
        std::vector<PerfSample> list;
        for (size_t at = 0; at + qnl::kPerfSampleBytes <= bytes.size(); at += qnl::kPerfSampleBytes) {
            PerfSample s{};
            // The loop makes sure of kPerfSampleBytes, while the copy takes sizeof(PerfSample).
            // The struct must not grow past the stored size, or the last sample would be read
            // beyond the end of the bytes.
            std::memcpy(&s, bytes.data() + at, sizeof s);
            list.push_back(s);
        }
        // Kept under the file's own index, so that a file without samples moves no other file's.
        (*ds.perfSamples)[i] = std::move(list);
    }
}

// One kind being on is enough, because the links of all three kinds share one resource.
bool ContainersOn(const Preferences& p) {
    return p.GetInt(pref::Conference) != 0 || p.GetInt(pref::Folder) != 0 || p.GetInt(pref::Document) != 0;
}

// Accepts a bare file name only: "a/b", "..", an empty field and a field without a closing zero
// byte are all refused.
bool PlainName(const char* name, size_t size) {
    const size_t n = strnlen(name, size);
    if (n == size || n == 0) return false;  // not terminated, or empty
    const std::string_view text(name, n);
    if (text == "." || text == ".." || text.find('/') != std::string_view::npos) return false;
    for (char c : text) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be
        // negative, count as below 0x20 and have the name refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// Whether any of the counts (logins, calls) is below zero: a count is never negative, and one that
// is would show as a change of some two thousand million once compared.
template <typename T>
bool AnyNegative(const T& values) {
    // An array calls this again for each element, so a table of any depth comes down to single
    // numbers and the fields need no loops of their own.
    if constexpr (std::is_array_v<T>) {
        for (const auto& v : values) {
            if (AnyNegative(v)) return true;
        }
        return false;
    } else {
        return values < 0;
    }
}

// The fields are listed by hand: a count added to AnalysisState is checked only once it is named
// here as well.
bool NegativeCounts(const AnalysisState& a) {
    return AnyNegative(a.ProtocolLogins) || AnyNegative(a.TotalLogins) || AnyNegative(a.PlatformLogins) ||
           AnyNegative(a.HourlyLogins) || AnyNegative(a.WeekdayLogins) || AnyNegative(a.MonthlyLogins) ||
           AnyNegative(a.HourlyLoginTotal) || AnyNegative(a.InboundByHour) || AnyNegative(a.OutboundByHour) ||
           AnyNegative(a.CallsByHour) || AnyNegative(a.CallsByWeekday) || AnyNegative(a.CallsByMonth) ||
           AnyNegative(a.InboundCalls) || AnyNegative(a.OutboundCalls);
}

bool NegativeCounts(const FileAnalysis& f) {
    return AnyNegative(f.AccessLogins) || AnyNegative(f.PlatformLogins) || AnyNegative(f.WeekdayTotal) ||
           AnyNegative(f.HourlyLogins) || AnyNegative(f.WeekdayLogins) || AnyNegative(f.MonthlyLogins);
}

// The current load: its source and the file count the checks gave.
struct LoadJob {
    // Stays open between calls, since each step reads its own resources from it; it is closed on
    // refusal or at the last step.
    QnlSource source;
    int32_t files = 0;
};
// One static job serves all calls, so only one load of the live analysis can be under way at a
// time.
LoadJob& CurrentLoad() {
    static LoadJob job;
    return job;
}
}  // namespace

// Gives 0 when there is no signature resource, 1 when the signature or version does not fit, and 2
// when the file can be read. Callers that load go on only with 2.
int CheckVersionHeader(QnlSource& source) {
    std::string verh, vers;
    if (!source.Get(qnl::kVerh, 0, &verh)) return 0;
    char text[51] = {};
    // At most 50 bytes go into 51 zeroed ones, so the text ends in a zero byte whatever its stored
    // length.
    std::memcpy(text, verh.data(), std::min<size_t>(verh.size(), 50));
    if (std::strcmp(text, qnl::kSignature) != 0) return 1;
    if (!source.Get(qnl::kVers, 0, &vers)) return 1;
    char digits[51] = {};
    std::memcpy(digits, vers.data(), std::min<size_t>(vers.size(), 50));
    long version = 0;
    // Reads digits up to the first other character: "1100" gives 1100 and passes, "11.0" gives 11
    // and does not, and an empty text gives 0. Stopping at a million keeps a long row of digits
    // from overflowing.
    for (const char* c = digits; *c >= '0' && *c <= '9' && version < 1000000; ++c) version = version * 10 + (*c - '0');
    return version >= qnl::kVersion ? 2 : 1;
}

// A null path or a file that cannot be opened gives 1, so 0 is left to mean a file that opened but
// has no signature resource.
int CheckAnalysedDataFile(const char* path) {
    if (!path) return 1;
    QnlSource source;
    if (source.OpenFile(path) != 0) return 1;
    return CheckVersionHeader(source);
}

// Checks everything the first load steps rely on without changing a data set, so that a refusal
// costs nothing. `files` is set only on success and `reason` only on failure.
bool CheckAnalysedDataContents(QnlSource& source, int32_t* files, std::string* reason) {
    std::string state, names, records;
    if (!source.Get(qnl::kQNla, 0, &state)) {
        *reason = "no analysis record";
        return false;
    }
    AnalysisState a{};
    LoadAnalysisState(a, reinterpret_cast<const uint8_t*>(state.data()), state.size());
    const int32_t n = a.OtherFileCount;
    // Has to come before the size checks: a negative count turned into size_t would become a huge
    // number there.
    if (n < 0 || n > qnl::kMaxFiles) {
        *reason = "file count " + std::to_string(n) + " out of range";
        return false;
    }
    if (NegativeCounts(a)) {
        *reason = "a negative count in the analysis record";
        return false;
    }
    source.Get(qnl::kQNfn, 0, &names);
    source.Get(qnl::kQNdt, 0, &records);
    // Three files need at least 324 bytes of names and 7908 bytes of records. Longer lists pass,
    // and the loaders read only the first `n` records.
    if (names.size() < static_cast<size_t>(n) * qnl::kInputFileBytes ||
        records.size() < static_cast<size_t>(n) * qnl::kFileAnalysisBytes) {
        *reason = "file records shorter than the file count";
        return false;
    }
    std::set<std::string> seenNames;
    std::set<int16_t> seenIndexes;
    for (int32_t i = 0; i < n; ++i) {
        InputFileRecord r{};
        LoadInputFile(r, reinterpret_cast<const uint8_t*>(names.data()) + static_cast<size_t>(i) * qnl::kInputFileBytes,
                      qnl::kInputFileBytes);
        // PlainName comes first because the std::string built next needs a closing zero byte.
        // Names must differ since inputFiles is keyed by name. `n` different indexes, each from 0
        // to n - 1, use every index exactly once.
        if (!PlainName(r.Name, sizeof r.Name) || !seenNames.insert(std::string(r.Name)).second ||
            r.Index < 0 || r.Index >= n || !seenIndexes.insert(r.Index).second || r.Kind < 1 || r.Kind > 10 ||
            r.Kind == kKindDiskUse) {
            *reason = "file record " + std::to_string(i) + " unusable";
            return false;
        }
        FileAnalysis record{};
        LoadFileAnalysis(record, reinterpret_cast<const uint8_t*>(records.data()) + static_cast<size_t>(i) * qnl::kFileAnalysisBytes,
                         qnl::kFileAnalysisBytes);
        if (NegativeCounts(record)) {
            *reason = "a negative count in file record " + std::to_string(i);
            return false;
        }
    }
    *files = n;
    return true;
}

// Does one piece of the load and returns the step to call next; 28 is the end. The order matters:
// settings come first because their switches decide what is read, files before what refers to
// them, and names before links and events. `step` must not be negative.
int LoadAnalysisStep(QnlSource& source, AnalysisDataSet& ds, int step, int32_t files) {
    const Preferences& p = *ds.prefs;
    std::string bytes;
    if (step > 28) return 28;
    switch (step) {
        case 0:
            ds.ClearAnalysis();
            return 1;
        case 1:
            // `p` refers to these same settings, so from the next step on the switches are those
            // of the loaded file.
            if (source.Get(qnl::kQNgl, 0, &bytes)) LoadPreferencesKeepingLocal(*ds.prefs, bytes);
            return 2;
        case 2:
            if (source.Get(qnl::kQNla, 0, &bytes)) {
                LoadAnalysisState(*ds.state, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            }
            // The count the checks accepted, whatever the record says now.
            ds.state->OtherFileCount = files;
            return 3;
        case 3:
            LoadFiles(source, ds, files);
            return 4;
        case 4:
            LoadFileAnalyses(source, ds, files);
            return 5;
        case 17:
            // With the switch off, the step does the work of 18 in the same call instead of
            // spending a call on nothing.
            if (Switch(p, pref::Actions) && Switch(p, pref::SaveStatControl)) {
                ReadList(source, qnl::kUAct, *ds.runActions);
                LoadActionCounts(source, ds);
                return 18;
            }
            [[fallthrough]];
        case 18:
            if (Switch(p, pref::ActivityByIp) && Switch(p, pref::SaveIPActivity)) {
                ReadList(source, qnl::kQNip, *ds.ipAddresses);
                LoadShares(source, ds, files);
            }
            return 19;
        case 19:
            if (ContainersOn(p)) LoadContainerLinks(source, ds, files);
            return 20;
        case 20:
            if (Switch(p, pref::OuActivity) && Switch(p, pref::SaveOU)) ReadList(source, qnl::kQNou, *ds.orgUnits);
            return 21;
        case 21:
            if (Switch(p, pref::UsersDailyActivity) && Switch(p, pref::SaveUsersActivity)) {
                ReadList(source, qnl::kFUid, *ds.userIds);
                // The users' events need the action names, saved with them when the actions
                // were not saved.
                if (ds.runActions->GetCount() == 0) ReadList(source, qnl::kUAct, *ds.runActions);
            }
            return 22;
        case 22:
            return 23;
        case 23:
            // The place in `containers` is the kind number in the container links, so lists 0, 1
            // and 2 must not change places.
            if (Switch(p, pref::Conference) && Switch(p, pref::SaveConferences)) ReadList(source, qnl::kXcon, *ds.containers[0]);
            return 24;
        case 24:
            if (Switch(p, pref::Folder) && Switch(p, pref::SaveFolders)) ReadList(source, qnl::kXfol, *ds.containers[1]);
            return 25;
        case 25:
            if (Switch(p, pref::Document) && Switch(p, pref::SaveDocument)) ReadList(source, qnl::kXdoc, *ds.containers[2]);
            return 26;
        case 26:
            // Runs after all name lists, since both calls check indexes against the lists' counts.
            DropUnknownContainers(ds);
            LoadUserEvents(source, ds, files);
            return 27;
        case 27:
            if (Switch(p, pref::Performance) && Switch(p, pref::SavePerfomance)) LoadPerformance(source, ds, files);
            return 28;
        case 28:
            return 28;
        default:
            // Steps 5 to 16: the login tables stay in the file; one call per enabled protocol.
            for (int s = step; s <= 16; ++s) {
                // Step 5 is table 0 and step 16 is table 11. With only tables 0 and 3 on, step 5
                // returns 6, and step 6 passes over tables 1 and 2, stops at table 3 and returns
                // 9.
                const qnl::ProtocolTable& t = qnl::kProtocolTables[s - 5];
                if (Switch(p, t.switchOffset) && Switch(p, pref::SaveProtocolsInfo)) return s + 1;
            }
            // No enabled protocol is left, so step 17 is done in this same call.
            return LoadAnalysisStep(source, ds, 17, files);
    }
}

// Has its own numbering, 0 to 16, and leaves out the login tables. Where it borrows a step of
// LoadAnalysisStep it ignores the step returned, which belongs to the other numbering.
int LoadComparisonStep(QnlSource& source, AnalysisDataSet& ds, int step, int32_t files) {
    const Preferences& p = *ds.prefs;
    switch (step) {
        case 0:
            ds.ClearAnalysis();
            return 1;
        case 1: case 2: case 3: case 4:
            return LoadAnalysisStep(source, ds, step, files);
        case 5:
            if (p.GetInt(pref::ActivityByIp) != 0 && p.GetInt(pref::SaveIPActivity) != 0) {
                ReadList(source, qnl::kQNip, *ds.ipAddresses);
                // Step 9 may read these counts again under the action switches; that replaces them
                // with the same values.
                LoadActionCounts(source, ds);
                LoadShares(source, ds, files);
                return 6;
            }
            [[fallthrough]];
        case 6:
            if (ContainersOn(p)) LoadContainerLinks(source, ds, files);
            return 7;
        // From here on steps map to the other numbering: 7 and 8 to 20 and 21, and 10 to 14 to 23
        // to 27.
        case 7: LoadAnalysisStep(source, ds, 20, files); return 8;
        case 8: LoadAnalysisStep(source, ds, 21, files); return 9;
        case 9:
            if (Switch(p, pref::Actions) && Switch(p, pref::SaveStatControl)) {
                // The users' step may have read the action names already.
                if (ds.runActions->GetCount() == 0) ReadList(source, qnl::kUAct, *ds.runActions);
                LoadActionCounts(source, ds);
            }
            return 10;
        case 10: LoadAnalysisStep(source, ds, 23, files); return 11;
        case 11: LoadAnalysisStep(source, ds, 24, files); return 12;
        case 12: LoadAnalysisStep(source, ds, 25, files); return 13;
        case 13: LoadAnalysisStep(source, ds, 26, files); return 14;
        case 14: LoadAnalysisStep(source, ds, 27, files); return 15;
        case 15: return 16;
        default: return 16;
    }
}

// The count is taken from the files actually in the map. The choice list field is reset here,
// before InitAnalysisState has the list built.
void FinishLoadedAnalysis(AnalysisDataSet& ds) {
    ds.state->OtherFileCount = static_cast<int32_t>(ds.inputFiles->size());
    ds.state->FileChoiceList = 0;
}

// Does one step of loading the live analysis per call. It reads LoadStep but does not advance it:
// the caller has to store the returned step for the next call.
int ReadAnalysedDataStep(CVozevevaApp& app) {
    int step = GetProcessingState().LoadStep;
    if (step < 0) step = 0;
    if (step > 28) return 28;
    if (CRunDisplay* display = app.GetRunDisplay()) {
        display->SetStatusText(RunWindow::Main, 2, "Reading Statistics File Infomation.....");
        display->ShowProgress(RunWindow::Main, true);
        // Steps 0 to 28 make 29 parts, so step 14 shows 1400 / 29 = 48 percent.
        display->SetProgress(RunWindow::Main, step * 100 / 29, 100);
    }
    LoadJob& job = CurrentLoad();
    AnalysisDataSet ds = LiveDataSet();
    if (step == 0) {
        std::string reason;
        int32_t files = 0;
        const StatusCode err = job.source.OpenFile(OpenedAnalysisPath);
        // The tests run in this order and stop at the first failure: the header is read only from
        // an opened file, and the contents only under a fitting version.
        if (err || CheckVersionHeader(job.source) != 2 || !CheckAnalysedDataContents(job.source, &files, &reason)) {
            // Refused before anything live changed: the analysis on screen stays.
            LogPrintf("Saved analysis refused: %s: %s\n", OpenedAnalysisPath.c_str(),
                      err ? ("status " + std::to_string(err)).c_str() : reason.c_str());
            job.source.Close();
            if (CRunDisplay* display = app.GetRunDisplay()) display->ShowProgress(RunWindow::Main, false);
            app.ShowStatusString(kInvalidFileFormat);
            // Goes back to the state that fits the analysis still in place.
            app.SetState(ds.state->AnalysisDone ? kStateDone : kStateIdle);
            return 0;
        }
        // Kept for the later steps, which come in separate calls and need the count the checks
        // accepted.
        job.files = files;
        app.ClearAnalysisTables();
    }
    const int next = LoadAnalysisStep(job.source, ds, step, job.files);
    // Tests the step just done, not `next`: both 27 and 28 return 28, so testing `next` would
    // finish the load twice.
    if (step == 28) {
        job.source.Close();
        if (CRunDisplay* display = app.GetRunDisplay()) display->ShowProgress(RunWindow::Main, false);
        app.SetState(kStateLoaded);
        app.ShowStatusString("Done Reading");
    }
    return next;
}

void InitAnalysisState(CVozevevaApp& app) {
    AnalysisDataSet ds = LiveDataSet();
    app.SetState(kStateDone);
    FinishLoadedAnalysis(ds);
    app.BuildFileChoiceList();
    if (GetPreferences().IsOn(pref::PlaySound)) app.PlayRunSound(1);
    app.ShowStatusText(29970, 2);
}

// Does one step of loading a comparison side, 0 or 1, into that side's own data set. As with the
// live load, the caller stores the returned step in CompareStep. `app` may be null; the source
// belongs to the caller and is not closed here.
int ReadComparisonDataStep(CVozevevaApp* app, QnlSource* source, int side) {
    if (!source) return 0;
    ProcessingState& ps = GetProcessingState();
    const int step = ps.CompareStep < 0 ? 0 : ps.CompareStep;
    CRunDisplay* display = app ? app->GetRunDisplay() : nullptr;
    if (display) {
        display->SetStatusText(RunWindow::Main, 2, "Reading Statistics File Infomation.....");
        display->SetProgress(RunWindow::Main, std::min(step, 16) * 100 / 16, 100);
    }
    if (app) app->SetState(kStateCompareLoading);
    // Any other side loads nothing, but its steps still count up to 16, so a caller waiting for
    // the end reaches it.
    if (side != 0 && side != 1) return step >= 16 ? 16 : step + 1;
    // Holds the count accepted at step 0 for the calls that follow, one for each side so that the
    // two loads do not mix.
    static int32_t files[2] = {0, 0};
    AnalysisDataSet& ds = GetComparisonDataSet(side).Bundle();
    if (step == 0) {
        std::string reason;
        if (CheckVersionHeader(*source) != 2 || !CheckAnalysedDataContents(*source, &files[side], &reason)) {
            if (app) {
                app->ShowStatusString(kInvalidFileFormat);
                app->SetState(kStateDone);
            }
            // Ends the load at once by returning the final step; the side's data set has not been
            // touched.
            return 16;
        }
    }
    const int next = LoadComparisonStep(*source, ds, step, files[side]);
    if (step == 15) {
        if (display) display->ShowProgress(RunWindow::Main, false);
        if (app) {
            app->SetState(kStateCompareLoaded);
            app->ShowStatusString("Done Reading");
        }
        if (side == 0) {
            // Side 0 returns 0 instead of 16, so the step count starts over, and its state ends as
            // kStateCompareOpen. Side 1 goes on to return 16 and stays at kStateCompareLoaded.
            GetAnalysisState().SecondSetOpen = 1;
            if (app) app->SetState(kStateCompareOpen);
            return 0;
        }
    }
    return next;
}

void SetSavedPathControlHook(SavedPathControlHook hook) { gSavedPathHook = hook; }

// Reads a single name list from the saved file into the live tables and returns the choice list
// built from it. An empty path, a LoadAnalyzedData other than 1, another type or a file that does
// not open gives no table.
TextTable LoadSavedAnalysis(FourCC type) {
    AnalysisDataSet ds = LiveDataSet();
    const std::string path = ds.prefs->GetText(pref::SavedAnalysisPath);
    if (path.empty() || ds.prefs->GetInt(pref::LoadAnalyzedData) != 1) return std::nullopt;
    // Checked before the hook is called and the file opened, so an unsupported type has no side
    // effect.
    if (type != qnl::kQNip && type != qnl::kQNou && type != qnl::kFUid) return std::nullopt;
    if (gSavedPathHook) gSavedPathHook(path);
    QnlSource source;
    if (source.OpenFile(path) != 0) return std::nullopt;
    if (type == qnl::kQNip) {
        // If the resource is missing, the choice list is built from the names the live table
        // already holds.
        ReadList(source, type, *ds.ipAddresses);
        return CReportController::BuildIpChoiceList(ds);
    }
    if (type == qnl::kQNou) {
        ReadList(source, type, *ds.orgUnits);
        return CReportController::BuildOrgUnitChoiceList(ds);
    }
    // Only the user list is left here, because the check above let just three types through.
    ReadList(source, type, *ds.userIds);
    return CReportController::BuildUserIdChoiceList(ds);
}
