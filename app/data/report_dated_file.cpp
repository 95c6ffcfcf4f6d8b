// The report folder of a run and the writing of one report file (a page, or a picture under
// "Images/") into it: the ReportFolder setting
// (or its default under Documents), or with "DOWReport" 1 this run's dated folder, made once per
// run under a name no earlier report holds. Pages are written to a temporary file and renamed
// over the old page when whole.
#include "data/report_dated_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/preferences.h"
#include "data/report_controller.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"

namespace {

// At most this many dated names are tried (the base, then base1 to base999).
constexpr int kDatedNames = 1000;

// The dated folder of the current run, whole (the stored setting keeps 255 bytes only), and what
// the setting held when it was made: a run that empties the setting or a loaded analysis that
// replaces it makes the next page start a new folder.
std::string gDatedFolder;
std::string gDatedFolderSetting;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name inside the report folder: segments joined by "/", none empty, "." or "..", no control
// characters.
bool IsNameInside(const std::string& name) {
    size_t start = 0;
    while (true) {
        const size_t end = name.find('/', start);
        const std::string segment = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            if (static_cast<unsigned char>(c) < 0x20) return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// The report folder of the settings, or <Documents>/Quillane/ZuzIdavuzor/Report; made with its
// levels. False with the error text when it cannot be made.
bool EnsureBaseFolder(Preferences& prefs, std::string* base, std::string* error) {
    *base = prefs.GetText(pref::ReportFolder);
    if (base->empty()) {
        const std::string documents = GetDocumentsFolder();
        if (!documents.empty()) *base = JoinPath(JoinPath(JoinPath(documents, "Quillane"), "ZuzIdavuzor"), "Report");
    }
    if (base->empty() || !MakeFolderPath(*base, 0755)) {
        prefs.SetByte(pref::ReportFolderReady, 0);
        *error = "The report folder " + (base->empty() ? std::string("(none)") : *base) + " could not be made.";
        return false;
    }
    prefs.SetByte(pref::ReportFolderReady, 1);
    return true;
}

// Makes this run's dated folder under `base`: "YYYYMMDDQNReport", else the first free of
// base1 ... base999. Any error other than an existing name stops at once.
bool MakeDatedFolder(Preferences& prefs, const std::string& base, std::string* folder, std::string* error) {
    DateRecord today{};
    SecondsToDateRecord(GetNowSeconds(nullptr), &today);
    char name[64];
    std::snprintf(name, sizeof name, "%d%.2d%.2d%s", today.year, today.month, today.day, "QNReport");
    for (int i = 0; i < kDatedNames; ++i) {
        const std::string path = JoinPath(base, i == 0 ? std::string(name) : name + std::to_string(i));
        if (::mkdir(path.c_str(), 0755) == 0) {
            *folder = path;
            prefs.SetInt(pref::DatedFolderMade, 1);
            if (path.size() > 255) DebugPrint("Dated report folder name cut to 255 bytes in the settings: %s\n", path.c_str());
            prefs.SetText(pref::DatedFolderName, path);
            gDatedFolderSetting = prefs.GetText(pref::DatedFolderName);
            return true;
        }
        if (errno != EEXIST) {
            *error = "The report folder " + path + " could not be made: " + std::strerror(errno) + ".";
            return false;
        }
    }
    *error = "No dated report folder could be made in " + base + ": " + name + " to " + name + "999 exist.";
    DebugPrint("%s\n", error->c_str());
    return false;
}

// False with the report's message when the report folder, or a folder of the name inside it
// ("Images/"), is a symbolic link: the report would be written to wherever the link points. A
// page that is a link is replaced, never written through; a folder cannot be.
bool LinkedFolderOnTheWay(const std::string& folder, const std::string& fileName, std::string* error) {
    std::string path = folder;
    size_t start = 0;
    for (;;) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            *error = "The report folder " + path + " is a symbolic link; the report is not written through it.";
            return false;
        }
        const size_t slash = fileName.find('/', start);
        if (slash == std::string::npos) return true;
        path = JoinPath(folder, fileName.substr(0, slash));
        start = slash + 1;
    }
}

}  // namespace

CReportFile::CReportFile() : replacement_(std::make_unique<FileReplacement>()) {}

CReportFile::CReportFile(CReportFile&& other) noexcept : CReportFile() { *this = std::move(other); }

CReportFile::~CReportFile() { Drop(); }

CReportFile& CReportFile::operator=(CReportFile&& other) noexcept {
    if (this == &other) return *this;
    Drop();
    path_ = std::move(other.path_);
    std::swap(replacement_, other.replacement_);
    errno_ = other.errno_;
    refused_ = other.refused_;
    other.errno_ = 0;
    other.refused_ = false;
    return *this;
}

bool CReportFile::IsOpen() const { return refused_ || (replacement_ && replacement_->fd() >= 0); }

void CReportFile::Drop() {
    refused_ = false;
    if (replacement_) replacement_->Abandon();
}

bool CReportFile::Open(const std::string& path, std::string* error) {
    Drop();
    path_ = path;
    errno_ = 0;
    // Writes of this file that were killed midway left their temporaries in a folder that may be
    // published; ours is made next.
    for (const std::string& removed : RemoveStaleSiblingTemps(path)) {
        DebugPrint("Removed %s, left by an interrupted report\n", removed.c_str());
    }
    if (const int failure = replacement_->Begin(path)) {
        if (failure == EINVAL) {
            refused_ = true;
            errno_ = IsFolder(path) ? EISDIR : EINVAL;
            return true;
        }
        if (error) *error = "The report file " + path + " could not be written: " + std::strerror(failure) + ".";
        return false;
    }
    return true;
}

void CReportFile::Write(std::string_view bytes) {
    if (!IsOpen() || errno_ != 0) return;
    if (!replacement_->Write(bytes.data(), bytes.size())) errno_ = errno ? errno : EIO;
}

bool CReportFile::Commit(std::string* error) {
    if (!IsOpen()) return false;
    int saved = errno_;
    errno_ = 0;
    refused_ = false;
    if (saved != 0) {
        replacement_->Abandon();
    } else {
        // A report is written again at the next run: it need not reach the disk before the run goes on.
        ReplaceSteps steps;
        steps.sync = false;
        saved = replacement_->Commit(steps);
    }
    if (saved == 0) return true;
    if (error) *error = "The report file " + path_ + " could not be written: " + std::strerror(saved) + ".";
    return false;
}

std::string WrittenReportFolder() {
    Preferences& prefs = GetPreferences();
    if (prefs.GetInt(pref::DOWReport) == 1) {
        // Only the folder this run made: an older dated folder holds another analysis' report.
        if (prefs.GetInt(pref::DatedFolderMade) != 1 || gDatedFolder.empty() ||
            prefs.GetText(pref::DatedFolderName) != gDatedFolderSetting || !IsFolder(gDatedFolder)) {
            return {};
        }
        return gDatedFolder;
    }
    std::string base = prefs.GetText(pref::ReportFolder);
    if (base.empty()) {
        const std::string documents = GetDocumentsFolder();
        if (documents.empty()) return {};
        base = JoinPath(JoinPath(JoinPath(documents, "Quillane"), "ZuzIdavuzor"), "Report");
    }
    return IsFolder(base) ? base : std::string();
}

namespace {

// Opens a report file by a name inside `folder` (an empty name opens nothing); 1, or 0 with the
// error text.
int OpenReportFileIn(const std::string& folder, const std::string& fileName, CReportFile* file, std::string* error) {
    if (fileName.empty()) return LinkedFolderOnTheWay(folder, fileName, error) ? 1 : 0;
    if (!IsNameInside(fileName)) {
        *error = "The report file name \"" + fileName + "\" is not a name inside the report folder.";
        return 0;
    }
    if (!LinkedFolderOnTheWay(folder, fileName, error)) return 0;
    if (!file) return 1;
    return file->Open(JoinPath(folder, fileName), error) ? 1 : 0;
}

// The whole page through the file, committed when whole; 1 or 0 with the error text.
int WritePage(CReportFile& file, const std::string& fileName, std::string_view page, std::string* error) {
    if (fileName.empty()) return 1;
    file.Write(page);
    return file.Commit(error) ? 1 : 0;
}

}  // namespace

int OpenDatedReportFile(const std::string& fileName, CReportFile* file, std::string* folderOut, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    error->clear();
    Preferences& prefs = GetPreferences();
    std::string folder;
    const bool dated = prefs.GetInt(pref::DOWReport) == 1;
    if (dated && prefs.GetInt(pref::DatedFolderMade) == 1 && !gDatedFolder.empty() &&
        prefs.GetText(pref::DatedFolderName) == gDatedFolderSetting && IsFolder(gDatedFolder)) {
        folder = gDatedFolder;
    } else {
        std::string base;
        if (!EnsureBaseFolder(prefs, &base, error)) return 0;
        if (dated) {
            if (!MakeDatedFolder(prefs, base, &folder, error)) return 0;
            gDatedFolder = folder;
        } else {
            folder = base;
        }
    }
    if (folderOut) *folderOut = folder;
    return OpenReportFileIn(folder, fileName, file, error);
}

int WriteDatedReportFile(const std::string& fileName, std::string_view page, std::string* folderOut, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    CReportFile file;
    if (!OpenDatedReportFile(fileName, &file, folderOut, error)) return 0;
    return WritePage(file, fileName, page, error);
}

int WriteReportFileUndated(const std::string& fileName, std::string_view page, std::string* error) {
    std::string ignored, base;
    if (!error) error = &ignored;
    error->clear();
    CReportFile file;
    if (!EnsureBaseFolder(GetPreferences(), &base, error) || !OpenReportFileIn(base, fileName, &file, error)) return 0;
    return WritePage(file, fileName, page, error);
}

namespace {

// True when `path` is a regular file, not a link, of exactly these bytes.
bool FileHoldsBytes(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == bytes.size();
    if (same) {
        std::string held(bytes.size(), '\0');
        size_t got = 0;
        while (got < held.size()) {
            const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        same = got == held.size() && held == bytes;
    }
    ::close(fd);
    return same;
}

}  // namespace

int WriteDatedReportFileUnlessSame(const std::string& fileName, std::string_view bytes, std::string* error) {
    std::string folder, ignored;
    if (!error) error = &ignored;
    if (!fileName.empty() && OpenDatedReportFile(fileName, nullptr, &folder, error) == 1 &&
        FileHoldsBytes(JoinPath(folder, fileName), bytes)) {
        return 1;
    }
    return WriteDatedReportFile(fileName, bytes, nullptr, error);
}
