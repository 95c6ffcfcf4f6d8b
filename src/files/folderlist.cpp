// Folder listings (read whole, sorted byte-wise by name), file information from stat, folder
// tests, the file pointer, and opening documents and folders with the desktop's handler.
#include "files/folderlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/fileops.h"
#include "files/fs_internal.h"
#include "files/fserrors.h"
#include "files/fslog.h"
#include "files/pathutil.h"

// Lists folders, reads file information and starts the desktop's handler. The caller-facing
// functions pack their arguments into a FileOpRequest, pass it to RunFileRequest and turn the
// resulting number into a status code; the Listing functions work on the store of open listings
// behind the find requests. A listing is a sorted snapshot of names, and each entry is read from
// disk only when it is delivered. FindFirstEntry fills a pair that FindNextEntry advances and
// FindEnd closes. Opening a document resolves its path, checks the result and then launches the
// handler.
extern char** environ;

namespace {

constexpr int64_t kSeconds1904To1970 = 2082844800;

// Holds names only. `next` is the index of the first name not yet examined, so it also moves past
// entries that were filtered out.
struct Listing {
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
    uint32_t flags = 0;
};

std::map<int32_t, Listing>& Listings() {
    static std::map<int32_t, Listing> listings;
    return listings;
}
// Handles start at 1, clear of the -1 that stands for no open listing.
int32_t gNextListing = 1;

// Offset from UTC, in seconds, in force at that moment, daylight saving included; 0 when the time
// cannot be converted.
int64_t LocalOffset(int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tmv;
    if (!localtime_r(&t, &tmv)) return 0;
    return tmv.tm_gmtoff;
}

void FillEntry(const struct stat& st, const struct statx* sx, const char* name, const char* path,
               FolderEntry* entry) {
    *entry = FolderEntry{};
    if (S_ISDIR(st.st_mode)) entry->attributes |= kFileAttrFolder;
    // Only EACCES sets the bit. Other failures, such as a dangling link's missing target, say
    // nothing about permission.
    if (access(path, W_OK) != 0 && errno == EACCES) entry->attributes |= kFileAttrReadOnly;
    if (name[0] == '.') entry->attributes |= kFileAttrHidden;
    entry->modificationTime = Seconds1904FromUnix(st.st_mtim.tv_sec);
    // The mask tells whether the file system really supplied a birth time; a successful statx
    // alone does not promise one.
    if (sx && (sx->stx_mask & STATX_BTIME)) {
        entry->creationTime = Seconds1904FromUnix(sx->stx_btime.tv_sec);
    } else {
        entry->creationTime = entry->modificationTime;
    }
    entry->dataLength = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    size_t n = std::min(std::strlen(name), sizeof(entry->name) - 1);
    std::memcpy(entry->name, name, n);
    entry->name[n] = 0;
}

// Follows links, so a link to a folder is reported as a folder. `name` is passed apart from `path`
// because it alone decides the hidden bit and the stored name.
uint32_t StatInto(const char* path, const char* name, FolderEntry* entry) {
    struct stat st;
    if (stat(path, &st) != 0) {
        // A dangling link is still an entry of its folder.
        if (lstat(path, &st) != 0) return SystemErrorFromErrno(errno);
    }
    struct statx sx;
    // This follows links too, so for a dangling link it fails and the creation time falls back to
    // the modification time.
    bool haveStatx = statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0;
    FillEntry(st, haveStatx ? &sx : nullptr, name, path, entry);
    return 0;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

bool MatchesPattern(const std::string& pattern, const char* name) {
    // "*.*" needs its own case, since fnmatch would demand a dot and miss a name like "README".
    // With flags 0 below, wildcards also match a leading dot, so hidden names are listed.
    if (pattern == "*" || pattern == "*.*") return true;
    return fnmatch(pattern.c_str(), name, 0) == 0;
}

// Delivers the next entry of the listing that passes its filter; 18 at the end.
uint32_t NextOf(Listing& listing, FolderEntry* entry) {
    while (listing.next < listing.names.size()) {
        // Advancing before the checks means that a skipped entry is never tried again.
        const std::string& name = listing.names[listing.next++];
        std::string path = listing.folder;
        AppendPathName(&path, name.c_str());
        FolderEntry e;
        if (StatInto(path.c_str(), name.c_str(), &e) != 0) continue;  // vanished meanwhile
        if ((listing.flags & kListFoldersOnly) && !(e.attributes & kFileAttrFolder)) continue;
        if (entry) *entry = e;
        return 0;
    }
    return 18;
}

LaunchHook gLaunchHook = nullptr;
void* gLaunchContext = nullptr;
std::vector<pid_t> gLaunched;

}  // namespace

uint32_t StatEntry(const char* path, FolderEntry* entry) {
    std::string name;
    SplitFilePath(path, nullptr, &name);
    // A path such as "/" has no last part, so the whole path serves as the name.
    if (name.empty()) name = path;
    return StatInto(path, name.c_str(), entry);
}

// Collects the names, then fetches the first entry before storing the listing, so a failure leaves
// nothing in the store and the handle stays -1. With kListExactPath, or without wildcards, the
// folder is not read: the one name is simply looked up.
uint32_t ListingOpen(const char* pattern, uint32_t flags, int32_t* handle, FolderEntry* first) {
    *handle = -1;
    if (!pattern || !*pattern) return 2;
    std::string folder, glob;
    SplitFilePath(pattern, &folder, &glob);
    // A bare pattern such as "*.txt" lists the current folder.
    if (folder.empty() && pattern[0] != '/') folder = ".";
    Listing listing;
    listing.folder = folder;
    listing.flags = flags;
    bool exact = (flags & kListExactPath) != 0;
    if (exact && glob.empty()) {
        // The root itself.
        FolderEntry e;
        uint32_t r = StatEntry(pattern, &e);
        if (r) return r;
        if (first) *first = e;
        int32_t id = gNextListing++;
        if (gNextListing < 1) gNextListing = 1;
        // Stored without names: the root has already been delivered, so the next call reports 18
        // at once.
        Listings()[id] = std::move(listing);
        *handle = id;
        return 0;
    }
    if (exact || !HasWildcard(glob)) {
        listing.names.push_back(glob);
    } else {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return SystemErrorFromErrno(errno);
        while (struct dirent* d = readdir(dir)) {
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
            if (MatchesPattern(glob, d->d_name)) listing.names.emplace_back(d->d_name);
        }
        closedir(dir);
        // readdir gives no useful order; sorting here makes the listing repeatable.
        std::sort(listing.names.begin(), listing.names.end());
    }
    uint32_t e = NextOf(listing, first);
    if (e != 0) {
        // A single name that is missing reports "not found"; an exhausted pattern "no more".
        if ((exact || !HasWildcard(glob)) && !(flags & kListFoldersOnly)) return 2;
        return e;
    }
    int32_t id = gNextListing++;
    if (gNextListing < 1) gNextListing = 1;
    // `next` already points past the delivered entry, so ListingNext goes on with the second one.
    Listings()[id] = std::move(listing);
    *handle = id;
    return 0;
}

// Reaching the end does not remove the listing; it stays in the store until ListingClose.
uint32_t ListingNext(int32_t handle, FolderEntry* entry) {
    auto it = Listings().find(handle);
    if (it == Listings().end()) return 6;
    return NextOf(it->second, entry);
}

uint32_t ListingClose(int32_t handle) {
    return Listings().erase(handle) ? 0 : 6;
}

// A missing folder and a pattern without matches both come back as kFsEndOfFile. On failure the
// entry is cleared and a handle that was opened is closed again; without a pair the listing is
// closed even on success, as the caller could not continue it.
StatusCode FindFirstEntry(const char* pattern, bool useWorker, FindHandlePair* pair, FolderEntry* entry,
                          uint32_t flags) {
    FolderEntry local;
    FileOpRequest r;
    r.op = kFileOpFindFirst;
    r.a = const_cast<char*>(pattern);
    r.b = &local;
    // Only the flags that the listing code knows are passed on; the pair keeps the caller's full
    // set.
    r.x = flags & (kListFoldersOnly | kListExactPath);
    uint32_t e = RunFileRequest(&r, useWorker);
    int32_t handle = r.findHandle;
    // 18 is translated here and not by MapFileSystemError, so that a normal end of listing is not
    // logged.
    StatusCode code = e == 18 ? kFsEndOfFile : MapFileSystemError(e);
    if (code == kFsNotFound) code = kFsEndOfFile;
    if (code != 0) {
        if (entry) *entry = FolderEntry{};
        if (handle != -1) {
            FileOpRequest c;
            c.op = kFileOpFindClose;
            c.x = handle;
            RunFileRequest(&c, useWorker);
            handle = -1;
        }
    } else if (entry) {
        *entry = local;
    }
    if (pair) {
        pair->handle = handle;
        pair->flags = flags;
    } else if (handle != -1) {
        ListingClose(handle);
    }
    return code;
}

// Any failure, the normal end included, closes the listing through FindEnd and sets the handle to
// -1. A loop that runs to the end therefore needs no FindEnd; calling it then returns kFsInvalid.
StatusCode FindNextEntry(FindHandlePair* pair, FolderEntry* entry, bool useWorker) {
    if (!pair || pair->handle == -1) return kFsInvalid;
    FolderEntry local;
    FileOpRequest r;
    r.op = kFileOpFindNext;
    r.a = &pair->handle;
    r.b = &local;
    r.x = pair->flags & kListFoldersOnly;
    uint32_t e = RunFileRequest(&r, useWorker);
    StatusCode code = e == 18 ? kFsEndOfFile : MapFileSystemError(e);
    if (code == kFsNotFound) code = kFsEndOfFile;
    if (code != 0) {
        if (entry) *entry = FolderEntry{};
        FindEnd(pair, useWorker);
    } else if (entry) {
        *entry = local;
    }
    return code;
}

StatusCode FindEnd(FindHandlePair* pair, bool useWorker) {
    if (!pair) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "phFind != 0", "files/folderlist", __LINE__);
        return kFsInvalid;
    }
    int32_t handle = pair->handle;
    // Cleared before the close request, so the pair counts as closed even if that request fails,
    // and a second call cannot close the same handle again.
    pair->handle = -1;
    if (handle == -1) return kFsInvalid;
    FileOpRequest r;
    r.op = kFileOpFindClose;
    r.x = handle;
    return MapFileSystemError(RunFileRequest(&r, useWorker));
}

StatusCode GetPathFindData(const char* path, FolderEntry* entry, bool useWorker) {
    if (!entry) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "pffd != 0", "files/folderlist", __LINE__);
        return kFsInvalid;
    }
    if (!path || !*path) return kFsNotFound;
    std::string exact(path);
    // With "/a/b/" the part after the last separator would be empty; stripping it makes "b" the
    // name to look up.
    StripTrailingSeparator(&exact);
    // One path: a listing of exactly that name, opened and closed at once (a name holding
    // wildcard characters is taken literally).
    FindHandlePair pair;
    StatusCode code = FindFirstEntry(exact.c_str(), useWorker, &pair, entry, kListExactPath);
    // FindFirstEntry folds "not found" into the end of the listing; for a single path it is turned
    // back.
    if (code == kFsEndOfFile) return kFsNotFound;
    if (code == 0) FindEnd(&pair, useWorker);
    return code;
}

StatusCode GetPathFileInfo(const char* path, FolderEntry* entry, bool useWorker) {
    if (!entry) return kFsInvalid;
    *entry = FolderEntry{};
    // Reading into a local copy keeps the caller's entry at its cleared state when the lookup
    // fails.
    FolderEntry local;
    StatusCode code = GetPathFindData(path, &local, useWorker);
    if (code != 0) return code;
    *entry = local;
    entry->resourceForkLength = 0;
    entry->fileType = 0;
    entry->creator = 0;
    return RequestAFPInfo(path, &entry->resourceForkLength, &entry->fileType, &entry->creator, useWorker);
}

StatusCode GetPathFileInfoP(const unsigned char* ppath, FolderEntry* entry, bool useWorker) {
    // The first byte is the length. A null pointer becomes an empty path, which GetPathFindData
    // answers with kFsNotFound.
    std::string path = ppath ? std::string(reinterpret_cast<const char*>(ppath + 1), ppath[0]) : std::string();
    return GetPathFileInfo(path.c_str(), entry, useWorker);
}

// 0 is not proof of a missing file: times before 1904 are clamped to 0 as well.
uint32_t GetPathModTime(const char* path, bool useWorker) {
    FolderEntry entry;
    if (GetPathFindData(path, &entry, useWorker) != 0) return 0;
    return entry.modificationTime;
}

// Every failure counts as absent, not only "not found".
int FileExists(const char* path, bool useWorker) {
    FolderEntry entry;
    return GetPathFindData(path, &entry, useWorker) == 0 ? 1 : 0;
}

StatusCode GetAFPInfo(const char* path, uint32_t* forkLength, FourCC* type, FourCC* creator) {
    // The outputs are cleared before the length check, so they are 0 even when the path is
    // refused. A null path is accepted.
    if (forkLength) *forkLength = 0;
    if (type) *type = 0;
    if (creator) *creator = 0;
    if (path && std::strlen(path) > kMaxPathBytes) return kFsTooLong;
    return 0;
}

StatusCode RequestAFPInfo(const char* path, uint32_t* forkLength, FourCC* type, FourCC* creator,
                          bool useWorker) {
    FileOpRequest r;
    r.op = kFileOpGetAFPInfo;
    r.a = const_cast<char*>(path);
    r.b = forkLength;
    r.c = type;
    r.d = creator;
    return MapFileSystemError(RunFileRequest(&r, useWorker));
}

int IsFolderPath(const char* path) {
    if (!path || !*path) return 0;
    return HasFolderAttribute(path);
}

int IsFolder(const char* path, bool useWorker) {
    if (!useWorker) return IsFolderPath(path);
    FileOpRequest r;
    r.op = kFileOpIsDir;
    r.a = const_cast<char*>(path);
    // For this request the result is the answer itself and not an error number, so it must not go
    // through MapFileSystemError.
    return RunFileRequest(&r, useWorker) == 1 ? 1 : 0;
}

int IsFolderP(const unsigned char* ppath, bool useWorker) {
    if (!ppath) return 0;
    std::string path(reinterpret_cast<const char*>(ppath + 1), ppath[0]);
    return IsFolder(path.c_str(), useWorker);
}

int HasFolderAttribute(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int64_t SeekFile(int fd, int64_t distance, int method, bool useWorker) {
    if (method < 0 || method > 2) return kFsInvalid;
    FileOpRequest r;
    r.op = kFileOpSeek;
    r.fd = fd;
    r.x = distance;
    r.y = method;
    if (RunFileRequest(&r, useWorker) != 0) return -1;
    // `x` carries the distance in and the new position out.
    return r.x;
}

StatusCode AppendResourceForkSuffix(std::string* path, int32_t fork) {
    (void)path;
    return fork == 1 ? kFsUnsupported : 0;
}

// Clamps to the range of 32 bits: the epoch of 1970 in UTC gives 2082844800, and from early 2040
// on the result stays at 0xFFFFFFFF.
uint32_t Seconds1904FromUnix(int64_t unixSeconds) {
    int64_t local = unixSeconds + LocalOffset(unixSeconds) + kSeconds1904To1970;
    if (local < 0) return 0;
    if (local > 0xFFFFFFFFll) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(local);
}

int64_t UnixFromSeconds1904(uint32_t seconds1904) {
    int64_t local = static_cast<int64_t>(seconds1904) - kSeconds1904To1970;
    // The offset depends on the UTC time being sought, so it is looked up twice. Where clocks go
    // from UTC-5 to UTC-4 at 07:00 UTC, local 03:30 first uses -5 and guesses 08:30; the offset
    // there is -4, which gives the correct 07:30.
    int64_t guess = local - LocalOffset(local);
    return local - LocalOffset(guess);
}

// ---- opening documents ----

namespace {
// Document types the desktop's handler may open: pages, texts, tables, pictures, saved analyses.
constexpr const char* kDocumentExtensions[] = {
    "html", "htm", "txt", "log", "csv", "tsv", "css", "xml", "png", "jpg", "jpeg", "gif", "bmp",
    "pdf", "rtf", "qnl",
};

std::string LowerExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext;
}
}  // namespace

bool IsLaunchableDocument(const char* path) {
    if (!path || !*path) return false;
    struct stat st;
    if (stat(path, &st) != 0) return false;
    // Folders are accepted before the execute test below, because their execute bits only mean
    // that they may be entered.
    if (S_ISDIR(st.st_mode)) return true;
    if (!S_ISREG(st.st_mode)) return false;
    // One execute bit is enough to refuse a file, even with a listed extension: "report.html" with
    // mode 0755 is not opened.
    if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return false;
    std::string ext = LowerExtension(path);
    for (const char* allowed : kDocumentExtensions) {
        if (ext == allowed) return true;
    }
    return false;
}

bool HasLaunchHook() { return gLaunchHook != nullptr; }

// The context is handed back to the hook unchanged. A null hook restores the starting of real
// processes.
void SetLaunchHook(LaunchHook hook, void* context) {
    gLaunchHook = hook;
    gLaunchContext = context;
}

StatusCode ShellOpenFile(const char* path, const char* parameters) {
    (void)parameters;  // never handed on: they could change what the handler does
    if (!path || !*path) return kFsInvalid;
    char resolved[PATH_MAX];
    // The check and the launch both use the resolved path, so a link is judged by its target's
    // extension and mode. The result is absolute and starts with '/', so the handler cannot
    // mistake it for an option.
    if (!realpath(path, resolved)) return MapErrno(errno);
    if (!IsLaunchableDocument(resolved)) {
        FileLogLine("Refused to open \"%s\": not a document or folder", resolved);
        return kFsAccessDenied;
    }
    return LaunchDesktopHandler(resolved);
}

StatusCode LaunchDesktopHandler(const std::string& argument) {
    std::vector<std::string> argv = {"xdg-open", argument};
    if (gLaunchHook) return gLaunchHook(argv, gLaunchContext);
    // Reap handlers started earlier that have ended.
    for (auto it = gLaunched.begin(); it != gLaunched.end();) {
        // waitpid returns 0 only while the child still runs. An ended child, or one that can no
        // longer be waited for, leaves the list; without this step ended handlers would remain as
        // zombies.
        if (waitpid(*it, nullptr, WNOHANG) != 0) it = gLaunched.erase(it);
        else ++it;
    }
    // These pointers refer to the strings in `argv`, which must outlive the spawn call.
    char* args[] = {const_cast<char*>(argv[0].c_str()), const_cast<char*>(argv[1].c_str()), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, args, environ);
    // posix_spawnp returns the error number directly, so `err` is mapped and not errno.
    if (err != 0) return MapErrno(err);
    gLaunched.push_back(pid);
    return 0;
}
