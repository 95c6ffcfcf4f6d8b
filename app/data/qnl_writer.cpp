// The saved-analysis writer.
#include "data/qnl_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/vozeveva_app.h"
#include "data/dated_saves.h"
#include "data/qnl_source.h"
#include "data/report_controller.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "runtime/debuglog.h"
#include "windows/file_dialogs.h"

namespace {
constexpr const char* kAllFiles = "All Files";
constexpr int32_t kSaveAnalysedDataPrompt = 3796;  // "Save Analyzed Data"

void (*gBeforeRenameHook)(const std::string& target, const std::string& kept) = nullptr;

struct SaveJob {
    QnlImage image;
    std::string target;
    FileReplacement file;  // the temporary beside the target, renamed over it at the end
    bool open = false;
    void Reset() {
        image.Clear();
        file.Abandon();
        target.clear();
        open = false;
    }
    // A program that ends during a save (Exit while it runs) leaves no temporary behind.
    ~SaveJob() { file.Abandon(); }
};
SaveJob& Job() {
    static SaveJob job;
    return job;
}

void Progress(CVozevevaApp& app, int step) {
    CRunDisplay* display = app.GetRunDisplay();
    if (!display) return;
    display->SetStatusText(RunWindow::Main, 2, "Saving Statistics File Infomation.....");
    display->ShowProgress(RunWindow::Main, true);
    display->SetProgress(RunWindow::Main, step * 100 / 30, 100);
}

int32_t FileCountOf(const AnalysisDataSet& ds) {
    const int32_t n = ds.state->OtherFileCount;
    return n < 0 ? 0 : (n > qnl::kMaxFiles ? qnl::kMaxFiles : n);
}

std::string Decimal(int64_t v) { return std::to_string(v); }

void AddTable(FourCC type, int32_t id, TextTable table) {
    if (!table) return;
    ScrambleText(*table);
    Job().image.Add(type, id, std::move(*table));
}

// The per-file tables of one protocol step under each file index, then under -1.
void WriteProtocolStep(AnalysisDataSet& ds, const qnl::ProtocolTable& p, bool clientTables) {
    TextTable allFiles;
    std::vector<TextTable> logins = CReportController::BuildFrequentUsersTables(ds, p.mask, p.index, &allFiles);
    // The client-version tables in one walk, each taken by the file as its name finds it (the
    // first file of that name, or All Files for a file of that name); moved unless another file
    // shares the name.
    CReportController::UserIdClientCountTables versions;
    std::map<std::string, int32_t> nameCounts;
    if (clientTables) {
        for (const auto& entry : *ds.inputFileNames) ++nameCounts[entry.second];
        versions = CReportController::BuildUserIdClientCountTables(ds, ds.inputFileNames->size() > 1 || nameCounts.count(kAllFiles) > 0);
    }
    int32_t i = 0;
    for (const auto& entry : *ds.inputFileNames) {
        AddTable(p.type, i, std::move(logins[static_cast<size_t>(i)]));
        if (clientTables) {
            const int32_t file = CReportController::FileIndexOf(ds, entry.second);
            std::string table;
            if (entry.second == kAllFiles) {
                table = versions.allFiles;
            } else if (file >= 0 && static_cast<size_t>(file) < versions.perFile.size()) {
                std::string& built = versions.perFile[static_cast<size_t>(file)];
                if (nameCounts[entry.second] > 1) {
                    table = built;
                } else {
                    table = std::move(built);
                }
            }
            AddTable(qnl::kQnli, i, std::move(table));
            AddTable(qnl::kQnlc, i, CReportController::BuildClientCounts(ds, entry.second));
        }
        ++i;
    }
    if (ds.inputFileNames->size() > 1) {
        AddTable(p.type, -1, std::move(allFiles));
        if (clientTables) {
            AddTable(qnl::kQnli, -1, std::move(versions.allFiles));
            AddTable(qnl::kQnlc, -1, CReportController::BuildClientCounts(ds, kAllFiles));
        }
    }
}

std::string ContainerLinks(const AnalysisDataSet& ds, int32_t files) {
    std::string out;
    for (const auto& [file, kinds] : *ds.containerOpens) {
        if (file < 0 || file >= files) continue;
        for (int kind = 0; kind < 3; ++kind) {
            for (const auto& [container, count] : kinds[static_cast<size_t>(kind)]) {
                PutLE32(out, static_cast<uint32_t>(file));
                PutLE32(out, static_cast<uint32_t>(kind));
                PutLE32(out, static_cast<uint32_t>(container));
                PutLE32(out, static_cast<uint32_t>(count));
            }
        }
    }
    return out;
}

// The run's user events as the loader reads them: 18-byte records {file, user, unit, action,
// flags, address, line offset}, indexes in 16 bits (no unit or address: 0xFFFF), by file, action
// and user, each list in reading order. An event whose file, user or action index does not fit in
// 16 bits cannot be written and is left out.
std::string UserEventRecords(const AnalysisDataSet& ds, int32_t files) {
    std::string out;
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto index16 = [](int32_t v) { return v >= 0 && v < 0xFFFF ? static_cast<uint32_t>(v) : 0xFFFFu; };
    for (int32_t file : ds.userEvents->Files()) {
        if (file < 0 || file >= files || file >= 0xFFFF) continue;
        ds.userEvents->ForEachList(file, [&](int32_t action, int32_t user, const UserEvent* events, size_t count) {
            if (action < 0 || action >= 0xFFFF || user < 0 || user >= 0xFFFF) return;
            for (size_t i = 0; i < count; ++i) {
                const UserEvent& e = events[i];
                put16(static_cast<uint32_t>(file));
                put16(static_cast<uint32_t>(user));
                put16(index16(e.ouIndex));
                put16(static_cast<uint32_t>(action));
                PutLE32(out, static_cast<uint32_t>(e.flags));
                put16(index16(e.ipIndex));
                PutLE32(out, static_cast<uint32_t>(e.lineOffset));
            }
        });
    }
    return out;
}

// Performs one step; false when its condition was off and nothing was done.
bool DoStep(AnalysisDataSet& ds, int step) {
    const Preferences& p = *ds.prefs;
    QnlImage& image = Job().image;
    const int32_t n = FileCountOf(ds);
    switch (step) {
        case 0:
            if (ds.state->OtherFileCount > 1) {
                std::memset(ds.state->SelectedFile, 0, sizeof ds.state->SelectedFile);
                std::memcpy(ds.state->SelectedFile, kAllFiles, std::strlen(kAllFiles));
            }
            return true;
        case 1:
            image.Add(qnl::kVerh, 0, "QNLA");
            image.Add(qnl::kVers, 0, Decimal(qnl::kVersion));
            image.Add(qnl::kQNgl, 0, std::string(reinterpret_cast<const char*>(p.bytes), kPreferencesSize));
            return true;
        case 2: {
            const std::vector<uint8_t> bytes = SerializeAnalysisState(*ds.state);
            image.Add(qnl::kQNla, 0, std::string(bytes.begin(), bytes.end()));
            return true;
        }
        case 3: {
            std::string out;
            int32_t count = 0;
            for (const auto& entry : *ds.inputFiles) {
                if (count++ >= n) break;
                const std::vector<uint8_t> bytes = SerializeInputFile(entry.second.record);
                out.append(bytes.begin(), bytes.end());
            }
            out.resize(static_cast<size_t>(n) * qnl::kInputFileBytes, '\0');
            image.Add(qnl::kQNfn, 0, std::move(out));
            return true;
        }
        case 4: {
            image.Add(qnl::kFNum, 0, Decimal(n));
            std::string out;
            for (int32_t i = 0; i < n && static_cast<size_t>(i) < ds.fileAnalyses->size(); ++i) {
                const std::vector<uint8_t> bytes = SerializeFileAnalysis((*ds.fileAnalyses)[static_cast<size_t>(i)]);
                out.append(bytes.begin(), bytes.end());
            }
            // Fewer finished files than the count: zero records, so that the reader finds n.
            out.resize(static_cast<size_t>(n) * qnl::kFileAnalysisBytes, '\0');
            image.Add(qnl::kQNdt, 0, std::move(out));
            return true;
        }
        case 5:
            return true;
        case 18:
            if (!p.IsOn(pref::Actions) || !p.IsOn(pref::SaveStatControl)) return false;
            image.Add(qnl::kUAct, 0, WriteNameList(*ds.runActions));
            {
                int32_t i = 0;
                for (const auto& entry : *ds.inputFileNames) {
                    AddTable(qnl::kActi, i++, CReportController::BuildStatisticsTable(ds, entry.second));
                }
            }
            image.Add(qnl::kActc, 0, NestedMapToBlob(*ds.actionCounts));
            if (ds.inputFileNames->size() > 1) AddTable(qnl::kActi, -1, CReportController::BuildStatisticsTable(ds, kAllFiles));
            return true;
        case 19: {
            if (!p.IsOn(pref::ActivityByIp) || !p.IsOn(pref::SaveIPActivity) || ds.ipAddresses->GetCount() == 0) {
                return false;
            }
            image.Add(qnl::kQNip, 0, WriteNameList(*ds.ipAddresses));
            // The shares need every file's country counts (the file IP tables' by-product).
            CReportController::CountFileCountries(ds);
            std::vector<std::map<std::string, int32_t>> counts = ds.side->FileCountryCounts;
            counts.resize(ds.inputFileNames->size());
            ComputeCountryShares(counts, ds.side->RunCountryShares, ds.side->FileCountryShares);
            ds.state->NestedMapsBuilt = 1;
            image.Add(qnl::kIp2d, 0,
                      CountrySharesToBlob(ds.side->RunCountryShares, ds.side->FileCountryShares,
                                          p.GetInt(pref::ShowNumofCountry)));
            return true;
        }
        case 20:
            if (p.IsOn(pref::OuActivity) && p.IsOn(pref::SaveOU) && ds.orgUnits->GetCount() > 0) {
                image.Add(qnl::kQNou, 0, WriteNameList(*ds.orgUnits));
            }
            return true;
        case 21:
            if (p.IsOn(pref::UsersDailyActivity) && p.IsOn(pref::SaveUsersActivity)) {
                image.Add(qnl::kFUid, 0, WriteNameList(*ds.userIds));
                // The events name their actions by index: without the statistics' action list
                // (saved with the actions only) they could not be read back, and a compared
                // analysis would show no user at all.
                if (!p.IsOn(pref::Actions) || !p.IsOn(pref::SaveStatControl))
                    image.Add(qnl::kUAct, 0, WriteNameList(*ds.runActions));
                // The per-user and log-line tables of a loaded analysis are built from these.
                image.Add(qnl::kSfmk, 0, UserEventRecords(ds, n));
            }
            return true;
        case 24:
            if (p.IsOn(pref::Conference) && p.IsOn(pref::SaveConferences)) {
                image.Add(qnl::kXcon, 0, WriteNameList(*ds.containers[0]));
            }
            return true;
        case 25:
            if (p.IsOn(pref::Folder) && p.IsOn(pref::SaveFolders)) image.Add(qnl::kXfol, 0, WriteNameList(*ds.containers[1]));
            return true;
        case 26:
            if (p.IsOn(pref::Document) && p.IsOn(pref::SaveDocument)) image.Add(qnl::kXdoc, 0, WriteNameList(*ds.containers[2]));
            image.Add(qnl::kXcfd, 1, ContainerLinks(ds, n));
            return true;
        case 28:
            if (p.IsOn(pref::Performance) && p.IsOn(pref::SavePerfomance)) {
                for (int32_t i = 0; i < n; ++i) {
                    std::string out;
                    auto samples = ds.perfSamples->find(i);
                    if (samples != ds.perfSamples->end()) {
                        for (const PerfSample& s : samples->second) {
                            static_assert(sizeof(PerfSample) == qnl::kPerfSampleBytes);
                            out.append(reinterpret_cast<const char*>(&s), sizeof s);
                        }
                    }
                    image.Add(qnl::kQNpr, i, std::move(out));
                }
            }
            return true;
        default:
            if (step >= 6 && step <= 17) {
                const qnl::ProtocolTable& t = qnl::kProtocolTables[step - 6];
                if (!p.IsOn(t.switchOffset) || !p.IsOn(pref::SaveProtocolsInfo)) return false;
                WriteProtocolStep(ds, t, step == 6);
            }
            return true;
    }
}

void FailSave(CVozevevaApp& app, const std::string& reason) {
    const std::string target = Job().target;
    LogPrintf("Saved analysis not written: %s: %s\n", target.empty() ? "(no file)" : target.c_str(), reason.c_str());
    Job().Reset();
    if (CRunDisplay* display = app.GetRunDisplay()) display->ShowProgress(RunWindow::Main, false);
    app.ShowStatusString("File Not Saved.");
    app.NoteOutputFailed("File Not Saved. " + (target.empty() ? std::string() : target + ": ") + reason);
    app.SetSavedPath(std::string());
    app.SetState(kStateSaved);
}

// The reason a save of too many log files fails: the container lists some 5,440 tables at most,
// up to 16 of them for each log file (one for each protocol and table it has), so that an analysis
// of some 340 busy log files cannot be saved, whatever their size.
std::string TooManyTables(const AnalysisDataSet& ds) {
    return "the analysis of " + std::to_string(FileCountOf(ds)) +
           " log files has more tables than one saved analysis can hold (at most " +
           std::to_string((0xFFFF - kRezMapHeaderSize - 32 * kRezTypeEntrySize) / kRezRefEntrySize) +
           ", up to 16 for each log file) (status 4703)";
}

// Writes the pieces in order, many to a call, from their own bytes.
bool WritePieces(int fd, const std::vector<std::string_view>& pieces) {
    constexpr size_t kBatch = 256;  // well under any system's limit on pieces per call
    std::vector<iovec> batch;
    size_t next = 0, done = 0;  // the first piece not yet written whole, and its bytes written
    while (next < pieces.size()) {
        batch.clear();
        for (size_t i = next; i < pieces.size() && batch.size() < kBatch; ++i) {
            const std::string_view piece = i == next ? pieces[i].substr(done) : pieces[i];
            if (!piece.empty()) batch.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
        }
        if (batch.empty()) break;
        const ssize_t n = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        for (size_t left = static_cast<size_t>(n); next < pieces.size();) {
            const size_t rest = pieces[next].size() - done;
            if (left < rest) {
                done += left;
                break;
            }
            left -= rest;
            ++next;
            done = 0;
        }
    }
    return true;
}

// Keeps an existing saved analysis of the target name under its dated name; false (with the
// reason) when something else holds the name or the rename fails.
bool KeepEarlierSave(const std::string& target, std::string* kept, std::string* reason) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return true;
    QnlSource earlier;
    std::string signature;
    if (!S_ISREG(st.st_mode) || earlier.OpenFile(target) != 0 || !earlier.Get(qnl::kVerh, 0, &signature) ||
        signature != qnl::kSignature) {
        *reason = "a file that is no saved analysis has that name";
        return false;
    }
    earlier.Close();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = ArchiveNameFor(target);
        // link() never replaces an existing file, unlike rename(). The name itself stays: the
        // rename that follows replaces it at once, so that there is never a moment without it.
        if (::link(target.c_str(), name.c_str()) == 0) {
            *kept = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    *reason = std::string("the earlier save could not be kept: ") + std::strerror(errno);
    return false;
}

void Finish(CVozevevaApp& app) {
    SaveJob& job = Job();
    // The name it is saved under: its dated copy, once it is replaced, is known by it as the
    // program's own.
    const size_t slash = job.target.rfind('/');
    job.image.Add(qnl::kSvnm, 0, slash == std::string::npos ? job.target : job.target.substr(slash + 1));
    // Written from the tables' own bytes: no image of the whole file is made.
    std::vector<std::string_view> pieces;
    std::string fixed;
    StatusCode err = job.image.Pieces(&pieces, &fixed);
    if (err) {
        FailSave(app, err == kRezInconsistent ? TooManyTables(LiveDataSet())
                                              : "the analysis is too large for one file (status " + std::to_string(err) + ")");
        return;
    }
    if (!WritePieces(job.file.fd(), pieces)) {
        FailSave(app, std::string("writing failed: ") + std::strerror(errno));
        return;
    }
    std::string kept, reason;
    if (!KeepEarlierSave(job.target, &kept, &reason)) {
        FailSave(app, reason);
        return;
    }
    if (gBeforeRenameHook) gBeforeRenameHook(job.target, kept);
    if (const int error = job.file.Commit()) {
        const std::string why = std::strerror(error);
        // The name still holds the earlier save: its dated link goes.
        if (!kept.empty()) ::unlink(kept.c_str());
        FailSave(app, "the file could not be put in place: " + why);
        return;
    }
    if (!kept.empty()) LogPrintf("Saved analysis: the earlier save is kept as %s\n", kept.c_str());
    // The copies removed are named where the user looks: the debug log, stderr and the status.
    std::string removedNames;
    for (const std::string& removed : PruneDatedSaves(job.target, DatedSavesToKeep(), kept)) {
        LogPrintf("Saved analysis: the older dated copy %s is removed\n", removed.c_str());
        std::fprintf(stderr, "Saved analysis: the older dated copy %s is removed\n", removed.c_str());
        removedNames += (removedNames.empty() ? "" : ", ") + removed.substr(removed.rfind('/') + 1);
    }
    const std::string target = job.target;
    job.Reset();
    if (CRunDisplay* display = app.GetRunDisplay()) display->ShowProgress(RunWindow::Main, false);
    app.SetSavedPath(target);
    app.SetState(kStateSaved);
    app.ShowStatusString(removedNames.empty() ? std::string("File Saved.")
                                              : "File Saved. Older dated copies removed: " + removedNames + ".");
    app.PlayRunSound(1);
}
}  // namespace

void SetSaveBeforeRenameHook(void (*hook)(const std::string& target, const std::string& kept)) {
    gBeforeRenameHook = hook;
}

std::string DefaultAnalysedDataFolder() {
    const std::string documents = GetDocumentsFolder();
    if (documents.empty()) return std::string();
    return documents + "/Quillane/ZuzIdavuzor/AnalyzedData";
}

bool IsDefaultAnalysedDataFolder(const std::string& path) { return path == DefaultAnalysedDataFolder(); }

bool EnsureAnalysedDataFolder() {
    const std::string documents = GetDocumentsFolder();
    if (documents.empty()) return false;
    const std::string first = documents + "/Quillane/ZuzIdavuzor";
    if (!MakeFolderPath(first, 0755)) return false;
    MakeFolderPath(first + "/AnalyzedData", 0755);
    return true;
}

std::string AnalysedDataFolderOf(const Preferences& prefs) {
    const std::string folder = prefs.GetText(pref::AnalysedDataFolder);
    return folder.empty() ? DefaultAnalysedDataFolder() : folder;
}

std::string MakeAnalysedDataFileName(const AnalysisDataSet& ds) {
    auto stemOf = [](const std::string& name) { return name.substr(0, name.find('.')); };
    std::string stem;
    switch (ds.state->RunMode) {
        case 0: {
            std::string folder = ds.prefs->GetText(pref::LogFolder);
            if (ds.prefs->GetByte(pref::FolderMode) != 1) return std::string();
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            const size_t slash = folder.rfind('/');
            stem = slash == std::string::npos ? folder : folder.substr(slash + 1);
            if (stem.empty() || stem == "/" || stem == "." || stem == "..") return std::string();
            return stem + ".qnl";
        }
        case 1:
            if (ds.fileAnalyses->empty()) return std::string();
            stem = stemOf(std::string(ds.fileAnalyses->front().Name, strnlen(ds.fileAnalyses->front().Name, 64)));
            stem += "(+" + std::to_string(ds.inputFiles->size()) + ")";
            break;
        case 2:
            if (ds.fileAnalyses->empty()) return std::string();
            stem = stemOf(std::string(ds.fileAnalyses->back().Name, strnlen(ds.fileAnalyses->back().Name, 64)));
            break;
        default:
            return std::string();
    }
    if (stem.empty() || stem.find('/') != std::string::npos) return std::string();
    return stem + ".qnl";
}

// Opens the temporary the file is written to, beside `target`, after removing the temporaries
// that killed saves of that name left; the finished file is renamed over `target`.
static bool StartSaveBeside(SaveJob& job, const std::string& target, std::string* reason) {
    for (const std::string& removed : RemoveStaleSiblingTemps(target)) {
        LogPrintf("Removed %s, left by an interrupted save\n", removed.c_str());
    }
    if (const int error = job.file.Begin(target)) {
        const size_t slash = target.rfind('/');
        const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
        *reason = error == EINVAL ? "a file that is no saved analysis has that name"
                                  : std::string("no temporary file in ") + folder + ": " + std::strerror(error);
        return false;
    }
    job.target = target;
    job.open = true;
    return true;
}

bool OpenAnalysedDataFile(std::string* reason) {
    SaveJob& job = Job();
    job.Reset();
    AnalysisDataSet ds = LiveDataSet();
    const std::string folder = AnalysedDataFolderOf(*ds.prefs);
    if (folder.empty()) {
        *reason = "no Documents folder";
        return false;
    }
    const std::string name = MakeAnalysedDataFileName(ds);
    if (name.empty()) {
        *reason = "the analysis has no file name";
        return false;
    }
    // A folder of the user's choice that is not there yet is made, with its parents, for the
    // user alone: saved analyses hold user ids and addresses.
    if (IsDefaultAnalysedDataFolder(folder)) EnsureAnalysedDataFolder();
    else if (!MakeFolderPath(folder, 0700))
        LogPrintf("Analysed data folder %s cannot be made: %s\n", folder.c_str(), std::strerror(errno));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        *reason = "the folder " + folder + " cannot be made: " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *reason = "the folder " + folder + " cannot be made: a file of that name is there";
        return false;
    }
    return StartSaveBeside(job, folder + "/" + name, reason);
}

bool SaveAnalysedDataFileAs(std::string* reason) {
    SaveJob& job = Job();
    job.Reset();
    AnalysisDataSet ds = LiveDataSet();
    std::string folder = ds.prefs->GetText(pref::AnalysedDataFolder);
    if (folder.empty()) {
        EnsureAnalysedDataFolder();
        folder = DefaultAnalysedDataFolder();
    }
    ZWFile* file = ZWFile::New();
    if (!file) {
        *reason = "out of memory";
        return false;
    }
    // The dialog starts in the folder with the analysis's name; a folder that cannot be set is
    // left to the dialog, which then starts where it can.
    if (!folder.empty()) file->SetPathC(folder.c_str());
    const std::string name = MakeAnalysedDataFileName(ds);
    StatusCode status = name.empty() ? 0 : file->SetName(name.c_str(), true);
    if (status == 0) {
        const std::string prompt = LoadStringText(kSaveAnalysedDataPrompt);
        unsigned char p[256];
        p[0] = static_cast<unsigned char>(std::min<size_t>(prompt.size(), 255));
        std::memcpy(p + 1, prompt.data(), p[0]);
        status = file->ChooseFile(0, 1, 0, prompt.empty() ? nullptr : p);
    }
    const std::string target = status == 0 ? file->FullPath() : std::string();
    file->Dispose();
    if (status != 0 || target.empty()) {
        *reason = status == 4109 ? "cancelled" : "no file was chosen (status " + std::to_string(status) + ")";
        return false;
    }
    return StartSaveBeside(job, target, reason);
}

int WriteAnalysedDataStep(CVozevevaApp& app, int /*saveMode*/) {
    int step = GetProcessingState().SaveStep;
    if (step < 0) step = 0;
    if (step > 29) return 29;
    Progress(app, step);
    if (step == 0) {
        std::string reason;
        if (!OpenAnalysedDataFile(&reason)) {
            FailSave(app, reason);
            return 29;
        }
    }
    if (!Job().open) {
        FailSave(app, "no save was opened");
        return 29;
    }
    if (step == 29) {
        Finish(app);
        return 29;
    }
    AnalysisDataSet ds = LiveDataSet();
    // In the table steps a switched-off step passes on to the next one within the same call.
    while (!DoStep(ds, step) && step >= 6 && step < 19) ++step;
    if (!Job().image.Fits()) {
        // Resources must start within the container's 16 MiB of data offsets: stop at once
        // rather than build the rest of a file that cannot be written.
        FailSave(app, "the analysis is too large for one file (status 4704)");
        return 29;
    }
    if (!Job().image.MapFits()) {
        // Nor can the container list more tables than its map's 16-bit offsets reach, however
        // small they are: some 13 to 16 tables a log file.
        FailSave(app, TooManyTables(ds));
        return 29;
    }
    return step + 1;
}
