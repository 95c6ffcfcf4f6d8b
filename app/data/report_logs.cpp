// The report controller's log-line tables: the log file an analysed file was read from, opened
// read-only and read back at the offsets the readers recorded (a user's lines, a protocol's
// lines, a container's opens, an organisational unit's or an address's lines), the no-data box,
// and the folder walkers of the analysed-data side.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "data/qnl_writer.h"
#include "data/report_controller.h"
#include "data/report_text.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "runtime/debuglog.h"

using report::kAllFiles;

namespace {

NoDataMessageHook gNoDataHook = nullptr;

bool Matches(const UserEvent& e, int32_t mask) { return (e.flags & mask) == mask; }

// The offsets of a user's events in one file: the logins matching a positive mask, else every
// action's events matching it.
std::vector<int32_t> UserOffsets(const AnalysisDataSet& ds, int32_t file, int32_t user, int32_t mask) {
    std::vector<int32_t> offsets;
    auto collect = [&](int32_t action) {
        for (const UserEvent& e : ds.userEvents->Events(file, action, user)) {
            if (Matches(e, mask)) offsets.push_back(e.lineOffset);
        }
    };
    if (mask > 0) {
        const int login = ds.runActions->Find("Login");
        if (login >= 0) collect(login);
    } else {
        for (int32_t action : ds.userEvents->Actions(file)) collect(action);
    }
    return offsets;
}

// The offsets of every event of a file whose OU (or IP) index is the one asked for, in no set
// order. The users' lists of an action lie one after another: they are walked as one span, as a
// user's short list at a time costs a loop's start and end each (most users have a few events).
std::vector<int32_t> OffsetsWhere(const AnalysisDataSet& ds, int32_t file, int32_t index, bool ip) {
    std::vector<int32_t> offsets;
    const UserEvent* span = nullptr;
    size_t spanCount = 0;
    const auto walk = [&] {
        for (size_t i = 0; i < spanCount; ++i) {
            const UserEvent& e = span[i];
            if ((ip ? e.ipIndex : e.ouIndex) == index) offsets.push_back(e.lineOffset);
        }
    };
    ds.userEvents->ForEachList(file, [&](int32_t, int32_t, const UserEvent* events, size_t count) {
        if (events == span + spanCount) {
            spanCount += count;
            return;
        }
        walk();
        span = events;
        spanCount = count;
    });
    walk();
    return offsets;
}

// Splits a line at the delimiter into at most `limit` columns, the last running to the end.
std::vector<std::string_view> SplitColumns(std::string_view line, char delimiter, size_t limit) {
    std::vector<std::string_view> columns;
    size_t start = 0;
    while (columns.size() + 1 < limit) {
        const size_t at = line.find(delimiter, start);
        if (at == std::string_view::npos) break;
        columns.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    columns.push_back(line.substr(start));
    return columns;
}

int HourOf(std::string_view time) {
    if (time.size() < 2 || time[0] < '0' || time[0] > '9' || time[1] < '0' || time[1] > '9') return -1;
    return (time[0] - '0') * 10 + (time[1] - '0');
}

// The block log lines are read into, one per thread, kept from call to call (fresh pages cost
// more than the reading).
constexpr size_t kSpanBlock = 256 * 1024;
char* SpanBlock() {
    thread_local std::unique_ptr<char[]> block(new char[kSpanBlock]);
    return block.get();
}

}  // namespace

void SetNoDataMessageHook(NoDataMessageHook hook) { gNoDataHook = hook; }

int CReportController::ShowNoDataMessage() {
    static const std::string kText = "No Details Available.";
    if (gNoDataHook) {
        gNoDataHook(kText, "Quillane Log Vazozaza");
    } else {
        DebugPrint("%s\n", kText.c_str());
    }
    return 1;
}

// --- Log files

ReportLogFile::~ReportLogFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ReportLogFile> ReportLogFile::Open(const std::string& path) {
    if (path.empty()) return nullptr;
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return nullptr;
    return std::unique_ptr<ReportLogFile>(new ReportLogFile(fd));
}

bool ReportLogFile::ReadLineAt(int64_t offset, std::string* line, size_t maximum) {
    if (offset < 0 || fd_ < 0) return false;
    char buffer[kLineMaximum];
    maximum = std::min(maximum, sizeof buffer);
    ssize_t n;
    do {
        n = ::pread(fd_, buffer, maximum, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    size_t length = 0;
    while (length < static_cast<size_t>(n) && buffer[length] != '\r' && buffer[length] != '\n') ++length;
    line->assign(buffer, length);
    return true;
}

int64_t ReportLogFile::Length() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

void ReportLogFile::AppendLines(std::vector<int32_t>& offsets, std::string& out) {
    // Offsets mostly come sorted already: a check is cheaper than a sort of sorted numbers.
    if (!std::is_sorted(offsets.begin(), offsets.end())) std::sort(offsets.begin(), offsets.end());
    AppendSortedLines(offsets.data(), offsets.size(), out);
}

void ReportLogFile::AppendLines(std::vector<int64_t>& offsets, std::string& out) {
    if (!std::is_sorted(offsets.begin(), offsets.end())) std::sort(offsets.begin(), offsets.end());
    AppendSortedLines(offsets.data(), offsets.size(), out);
}

template <typename Offset>
void ReportLogFile::AppendSortedLines(const Offset* offsets, size_t count, std::string& out) {
    if (fd_ < 0) return;
    // Lines close together are read a span at a time: one system call serves every line the span
    // holds, where a read per line costs more than the copying. A line far from the one before
    // starts a read of its own, so that the bytes between sparse lines are never read: a read
    // costs about as much as copying some 16 kilobytes (measured: a 400-byte read of a cached
    // file costs 2 µs, a 256 KiB one copies 10 bytes a nanosecond). Each line is what ReadLineAt
    // gives for its offset. The block is kept from call to call, as fresh pages cost more than
    // the reading.
    constexpr size_t kBlock = kSpanBlock, kJoinGap = 16 * 1024;
    constexpr int64_t kLineSpan = static_cast<int64_t>(kLineMaximum) + 2;
    char* const block = SpanBlock();
    int64_t blockStart = -1;
    size_t blockLength = 0;
    bool blockEndsFile = false;
    // Room for every line at its longest, reserved once: growing by doubling would copy the text
    // again and again into fresh memory, which costs more here than the reading. Capped, as only
    // what is written is ever touched.
    constexpr size_t kReserveCap = size_t{64} << 20;
    out.reserve(out.size() + std::min(count * (kLineMaximum + 1), kReserveCap));
    for (size_t k = 0; k < count; ++k) {
        const int64_t at = offsets[k];
        if (at < 0) continue;
        const bool inside = blockStart >= 0 && at >= blockStart && at - blockStart < static_cast<int64_t>(blockLength);
        if (!inside || (!blockEndsFile && static_cast<size_t>(at - blockStart) + kLineMaximum > blockLength)) {
            // The span: this line and the ones that follow closely, within one block.
            int64_t last = at;
            for (size_t j = k + 1; j < count; ++j) {
                const int64_t next = offsets[j];
                if (next - last > static_cast<int64_t>(kJoinGap) || next - at + kLineSpan > static_cast<int64_t>(kBlock))
                    break;
                last = next;
            }
            const size_t want = static_cast<size_t>(last - at + kLineSpan);
            ssize_t n;
            do {
                n = ::pread(fd_, block, want, static_cast<off_t>(at));
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                blockStart = -1;
                continue;
            }
            blockStart = at;
            blockLength = static_cast<size_t>(n);
            blockEndsFile = blockLength < want;
        }
        const char* text = block + (at - blockStart);
        const size_t available = std::min(kLineMaximum, blockLength - static_cast<size_t>(at - blockStart));
        size_t length = available;
        if (const void* end = std::memchr(text, '\n', available)) length = static_cast<size_t>(static_cast<const char*>(end) - text);
        if (const void* end = std::memchr(text, '\r', length)) length = static_cast<size_t>(static_cast<const char*>(end) - text);
        out.append(text, length);
        out += '\r';
    }
}

std::unique_ptr<ReportLogFile> CReportController::OpenLogFileByName(const AnalysisDataSet& ds, const std::string& name) {
    if (name.empty() || name == kAllFiles) return nullptr;
    if (report::LoadedFromFile(ds)) {
        // The recorded paths of a saved analysis are outside input: only an existing regular file
        // is opened, and a name that is gone ends the search.
        for (const FileAnalysis& f : *ds.fileAnalyses) {
            if (std::string_view(f.Name, strnlen(f.Name, sizeof f.Name)) != name) continue;
            const std::string path(f.Path, strnlen(f.Path, sizeof f.Path));
            if (path.empty()) continue;
            if (InspectFileName(path) == FileNameKind::kMissing) return nullptr;
            if (auto file = ReportLogFile::Open(path)) return file;
        }
        return nullptr;
    }
    auto it = ds.inputFiles->find(name);
    if (it == ds.inputFiles->end() || !report::FileRecordNamed(ds, it->second.record.Name)) return nullptr;
    return ReportLogFile::Open(it->second.path);
}

std::unique_ptr<ReportLogFile> CReportController::OpenLogFileByIndex(const AnalysisDataSet& ds, int32_t index) {
    return OpenLogFileByName(ds, FileNameOf(ds, index));
}

// --- Log lines of users

TextTable CReportController::BuildUserLoginSessions(AnalysisDataSet& ds, int32_t mask, const std::string& userName,
                                                    const std::string& fileName) {
    if (userName.empty()) return std::nullopt;
    std::string out;
    const int32_t file = FileIndexOf(ds, fileName);
    const int32_t user = ds.userIds->Find(userName);
    if (file < 0 || user < 0) return out;
    std::vector<int32_t> offsets = UserOffsets(ds, file, user, mask);
    if (offsets.empty()) return out;
    std::unique_ptr<ReportLogFile> log = OpenLogFileByIndex(ds, file);
    if (log) log->AppendLines(offsets, out);
    return out;
}

TextTable CReportController::BuildAllFilesUserLoginSessions(AnalysisDataSet& ds, int32_t mask,
                                                            const std::string& userName) {
    std::string out;
    const int32_t user = ds.userIds->Find(userName);
    if (userName.empty() || user < 0) return out;
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        const std::string name(f.Name, strnlen(f.Name, sizeof f.Name));
        const int32_t file = FileIndexOf(ds, name);
        if (file < 0) continue;
        std::vector<int32_t> offsets = UserOffsets(ds, file, user, mask);
        if (offsets.empty()) continue;
        if (std::unique_ptr<ReportLogFile> log = OpenLogFileByIndex(ds, file)) log->AppendLines(offsets, out);
    }
    return out;
}

TextTable CReportController::BuildFileLoginSessions(AnalysisDataSet& ds, int32_t mask, const std::string& fileName) {
    std::string out;
    const int32_t file = FileIndexOf(ds, fileName);
    const int login = ds.runActions->Find("Login");
    if (file < 0 || login < 0) return out;
    std::unique_ptr<ReportLogFile> log = OpenLogFileByIndex(ds, file);
    if (!log) return out;
    // Grouped by user in ascending user index, each user's logins in reading order.
    std::string line;
    for (int32_t user : ds.userEvents->Users(file, login)) {
        for (const UserEvent& e : ds.userEvents->Events(file, login, user)) {
            if (!Matches(e, mask) || !log->ReadLineAt(e.lineOffset, &line)) continue;
            out += line;
            out += '\r';
        }
    }
    return out;
}

// --- Container opens

bool CReportController::BuildContainerOpenLines(AnalysisDataSet& ds, const std::string& fileName,
                                                const std::string& kindText, const std::string& containerName,
                                                ContainerOpenDetail* detail) {
    ContainerOpenDetail result;
    std::unique_ptr<ReportLogFile> log = OpenLogFileByName(ds, fileName);
    if (!log) {
        ShowNoDataMessage();
        if (detail) *detail = std::move(result);
        return false;
    }
    const int32_t file = FileIndexOf(ds, fileName);
    const int open = ds.runActions->Find("Open");
    std::vector<int32_t> offsets;
    if (open >= 0) {
        for (int32_t user : ds.userEvents->Users(file, open)) {
            for (const UserEvent& e : ds.userEvents->Events(file, open, user)) offsets.push_back(e.lineOffset);
        }
    }
    std::sort(offsets.begin(), offsets.end());
    const InputFile* input = report::InputOfFile(ds, file);
    const size_t a = input && input->hasIp() ? 1 : 0, b = input && input->hasOu() ? 1 : 0;
    const char delimiter = input ? input->delimiter() : '\t';
    int32_t* hours = ds.state->DetailHours;
    std::fill(hours, hours + kHours, 0);
    std::string line;
    for (int32_t offset : offsets) {
        if (!log->ReadLineAt(offset, &line) || line.empty()) continue;
        // The name column ends at the next delimiter: the server ends its lines with one, and
        // whatever follows the name is no part of it.
        const std::vector<std::string_view> columns = SplitColumns(line, delimiter, a + b + 8);
        // A line without the container's columns never matches, nor one of an hour outside the day.
        if (columns.size() <= a + b + 6 || columns[a + b + 5] != kindText || columns[a + b + 6] != containerName) continue;
        const int hour = HourOf(columns[1]);
        if (hour < 0 || hour > 23) continue;
        ++result.userCounts[ds.userIds->Find(columns[4])];
        ++hours[hour];
        result.lines += line;
        result.lines += '\r';
    }
    auto& cache = ds.side->FileTextCache;
    if (file >= 0 && cache.size() < ds.inputFileNames->size()) cache.resize(ds.inputFileNames->size());
    if (file >= 0 && static_cast<size_t>(file) < cache.size()) cache[static_cast<size_t>(file)][containerName] = result.lines;
    if (detail) *detail = std::move(result);
    return true;
}

// --- Organisational units and addresses

TextTable CReportController::BuildSpeedtallyUserTable(const AnalysisDataSet& ds, int32_t fileIndex, int32_t ouIndex) {
    std::string out;
    if (ouIndex < 0 || ouIndex >= ds.orgUnits->GetCount()) return out;
    std::vector<int32_t> offsets = OffsetsWhere(ds, fileIndex, ouIndex, false);
    if (offsets.empty()) return out;
    if (std::unique_ptr<ReportLogFile> log = OpenLogFileByIndex(ds, fileIndex)) log->AppendLines(offsets, out);
    return out;
}

// The run's own end step asks for the same lines under the unit's name.
TextTable CReportController::BuildOrgUnitLogLines(const AnalysisDataSet& ds, int32_t fileIndex, int32_t ouIndex) {
    return BuildSpeedtallyUserTable(ds, fileIndex, ouIndex);
}

TextTable CReportController::BuildSpeedtallyDetailTable(const AnalysisDataSet& ds, const std::string& fileName,
                                                        const std::string& ipText) {
    std::string out;
    const int32_t ip = ds.ipAddresses->Find(ipText);
    const int32_t file = FileIndexOf(ds, fileName);
    if (ip < 0 || file < 0) return out;
    std::vector<int32_t> offsets = OffsetsWhere(ds, file, ip, true);
    if (offsets.empty()) return out;
    if (std::unique_ptr<ReportLogFile> log = OpenLogFileByIndex(ds, file)) log->AppendLines(offsets, out);
    return out;
}

std::vector<int32_t> CReportController::AddressLineOffsets(const AnalysisDataSet& ds, int32_t fileIndex,
                                                           int32_t ipIndex) {
    if (fileIndex < 0 || ipIndex < 0) return {};
    std::vector<int32_t> offsets = OffsetsWhere(ds, fileIndex, ipIndex, true);
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// --- Folder walkers

std::FILE* CReportController::OpenDataFolderStream(const AnalysisDataSet& ds, const char* name) {
    static std::FILE* stream = nullptr;
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (!name || !*name) return nullptr;
    const std::string path = AnalysedDataFolderOf(*ds.prefs) + "/" + name;
    std::string target;
    if (!ResolveWriteTarget(path, &target)) return nullptr;
    const int fd = OpenRegularFile(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return nullptr;
    stream = ::fdopen(fd, "w");
    if (!stream) ::close(fd);
    return stream;
}

namespace {

// The names of the folder's regular files that match the pattern, in byte order; false when the
// folder cannot be read.
bool MatchingFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>* names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    std::vector<std::string> all;
    while (const dirent* entry = ::readdir(dir)) all.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : all) {
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        if (InspectFileName(folder + "/" + name) == FileNameKind::kRegular) names->push_back(name);
    }
    std::sort(names->begin(), names->end());
    return true;
}

bool CopyOne(const std::string& source, const std::string& target, mode_t* sourceMode) {
    const int in = OpenRegularFile(source, O_RDONLY);
    if (in < 0) return false;
    struct stat st{};
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    *sourceMode = st.st_mode & 07777;
    std::string resolved;
    int out = -1;
    if (ResolveWriteTarget(target, &resolved)) {
        // A read-only copy of an earlier walk is replaced.
        ::chmod(resolved.c_str(), 0600);
        out = OpenRegularFile(resolved, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (ok) ::chmod(resolved.c_str(), *sourceMode & ~static_cast<mode_t>(0222));
    return ok;
}

}  // namespace

bool CReportController::CopyFolderFiles(const std::string& sourceFolder, const std::string& targetFolder,
                                        const std::string& pattern) {
    if (!MakeFolderPath(targetFolder, 0755)) return false;
    std::vector<std::string> names;
    if (!MatchingFiles(sourceFolder, pattern, &names) || names.empty()) {
        DebugPrint("No text files found.\n");
        return false;
    }
    for (const std::string& name : names) {
        mode_t mode = 0;
        if (!CopyOne(sourceFolder + "/" + name, targetFolder + "/" + name, &mode)) {
            DebugPrint("Could not copy file.\n");
            return false;
        }
    }
    DebugPrint("Copied all text files.\n");
    return true;
}

int32_t CReportController::CountFolderFiles(const std::string& folder, const std::string& pattern) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0) {
        MakeFolderPath(folder, 0755);
        return 0;
    }
    std::vector<std::string> names;
    if (!S_ISDIR(st.st_mode) || !MatchingFiles(folder, pattern, &names)) {
        DebugPrint("Could not find next file.\n");
        return 0;
    }
    if (names.empty()) {
        DebugPrint("No text files found.\n");
        return 0;
    }
    DebugPrint("Copied all text files.\n");
    return static_cast<int32_t>(names.size());
}
