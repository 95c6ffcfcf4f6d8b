// The disk file over POSIX: life cycle, opening and closing, positions and lengths, uncached
// transfers, creation, deletion, moving, renaming, file information and folder listings.
#include "files/diskfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/tasks.h"
#include "files/fileops.h"
#include "files/fs_internal.h"
#include "files/fslog.h"
#include "files/pathutil.h"
#include "runtime/pstring.h"
#include "files/readcache.h"
#include "runtime/services/settings.h"

namespace {

// The value -1 means "not read yet"; CachedIOLimit() replaces it with the setting on its first
// call.
int32_t gCachedIOLimit = -1;
FileSystemOptions gOptions;
bool gReportMissing = false;


}  // namespace

// Starts from default options, so a second call would discard what SetFileSystemOptions had
// stored. The current gReportMissing serves as the default of its setting: a value given earlier
// through SetReportMissingFolders survives when the setting is absent.
void InitFileSystem() {
    SetFileSystemOptions(nullptr);
    gReportMissing = GetSettingInt("QNSetup", "ReportMissing", gReportMissing ? 1 : 0) != 0;
}

// Null puts back the defaults. Otherwise the two switches are stored as exactly 0 or 1, whatever
// non-zero value the caller used. OpenHandle reads writeThrough when it opens a file, so a change
// does not reach descriptors that are already open.
void SetFileSystemOptions(const FileSystemOptions* options) {
    if (!options) {
        gOptions = FileSystemOptions{};
        return;
    }
    gOptions.overlapped = options->overlapped ? 1 : 0;
    gOptions.writeThrough = options->writeThrough ? 1 : 0;
}

void GetFileSystemOptions(FileSystemOptions* options) {
    if (options) *options = gOptions;
}

bool ReportMissingFolders() { return gReportMissing; }
void SetReportMissingFolders(bool on) { gReportMissing = on; }

// Reads the setting once, with 128 as the default, and then answers from memory, so a later change
// of the setting goes unnoticed while the program runs.
int32_t CachedIOLimit() {
    if (gCachedIOLimit == -1) gCachedIOLimit = GetSettingInt("QNSetup", "CachedIOLimit", 128);
    return gCachedIOLimit;
}

// ---- life cycle ----

CDiskFile* CDiskFile::New() { return new CDiskFile(); }

CDiskFile::CDiskFile() {
    // The file system's switches are read once, when the first disk file is made.
    static const bool started = (InitFileSystem(), true);
    (void)started;
    blockIndex_ = NewFileBlockIndex();
    // The result is dropped on purpose: the call only makes sure the limit has been read into
    // memory before any transfer of this object.
    CachedIOLimit();
    CDiskFile::ResetLocation();
}

// The order matters: Close and the last flush both hand this object to the cache, so the block
// index must still exist then and is deleted after them. A file or listing the caller left open is
// ended here.
CDiskFile::~CDiskFile() {
    // Transfers run to completion on the calling thread, so none can still be in progress here.
    if (readsInProgress_ || writesInProgress_) {
        FileLogLine("CDiskFile destroyed with transfers in progress: %s", folder_.c_str());
    }
    if (IsOpen()) Close();
    ListEnd();
    FlushFileCache(this);
    DeleteFileBlockIndex(blockIndex_);
    blockIndex_ = nullptr;
}

// ---- dialogs (window system) ----

StatusCode CDiskFile::ChooseFileFromList(int32_t mode, int32_t, int16_t listId) {
    if (IsOpen()) return kFsFileIsOpen;
    const FileDialogHooks& hooks = GetFileDialogHooks();
    // Without an installed hook there is no dialog to show, and the caller gets kFsUnsupported
    // instead of a call through a null pointer.
    if (!hooks.chooseFileFromList) return kFsUnsupported;
    return hooks.chooseFileFromList(this, mode, listId);
}

StatusCode CDiskFile::ChooseFile(int32_t, int32_t mode, uint32_t flags, const unsigned char* prompt) {
    if (IsOpen()) return kFsFileIsOpen;
    const FileDialogHooks& hooks = GetFileDialogHooks();
    if (!hooks.chooseFile) return kFsUnsupported;
    return hooks.chooseFile(this, mode, flags, prompt);
}

// ---- reserved operations ----

StatusCode CDiskFile::Reserved1(int32_t, int32_t, int32_t) {
    // The location is reset although the call reports failure, so a caller must not count on the
    // old location afterwards.
    ResetLocation();
    return kFsInvalid;
}
StatusCode CDiskFile::Reserved2() { return 0; }
StatusCode CDiskFile::Reserved3(int32_t, int32_t, int32_t) { return kFsInvalid; }
StatusCode CDiskFile::Reserved5(int16_t* out) {
    if (out) *out = 0;
    return kFsInvalid;
}
StatusCode CDiskFile::Reserved6(int32_t* out) {
    if (out) *out = 0;
    return kFsInvalid;
}
StatusCode CDiskFile::Reserved7(int32_t, int32_t) {
    // The refusal comes before the reset, so an open file keeps its location.
    if (IsOpen()) return kFsFileIsOpen;
    ResetLocation();
    return kFsInvalid;
}
StatusCode CDiskFile::Reserved8(int32_t) {
    if (IsOpen()) return kFsFileIsOpen;
    ResetLocation();
    return kFsInvalid;
}

uint32_t CDiskFile::GetKindFlags() { return kFileKindDisk; }
// MoveFile returns this result as its own, after the file has already moved.
StatusCode CDiskFile::LocationChanged() { return 0; }

// ---- open files ----

StatusCode CDiskFile::OpenHandle(int32_t access, int32_t share) {
    (void)share;  // sharing cannot be enforced here; other openers are never locked out
    while (opening_) ZWTaskYield();
    // Checked after the wait above. A second call that arrives during an open waits until opening_
    // is cleared; if the first open succeeded it then gets kFsFileIsOpen here and does not
    // overwrite fd_, which would lose the first descriptor.
    if (IsOpen()) return kFsFileIsOpen;
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    e = AppendResourceForkSuffix(&path, fork_);
    if (e) return e;
    FlushFileCache(this);
    if (!(access & fsRead) && !(access & fsWrite)) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "((AccessBits&fsRead)|(AccessBits&fsWrite))",
                    "files/diskfile", __LINE__);
        return kFsInvalid;
    }
    // Both bits give O_RDWR and writing alone gives O_WRONLY. What remains can only be reading
    // alone, since a request with neither bit was turned away above.
    int flags = (access & fsRead) && (access & fsWrite) ? O_RDWR : (access & fsWrite) ? O_WRONLY : O_RDONLY;
    // With O_DSYNC each write returns only once its data has reached the storage device, which is
    // slower but needs no separate Flush for the data.
    if (gOptions.writeThrough) flags |= O_DSYNC;
    opening_ = true;
    FileOpRequest r;
    r.op = kFileOpOpen;
    r.a = path.data();
    r.x = flags;
    uint32_t result = RunFileRequest(&r, useWorker_);
    // A failed request leaves fd_ at -1, so IsOpen() stays false. fd_ is set before opening_ is
    // cleared, so a waiting caller sees the outcome and not the state before it.
    fd_ = result == 0 ? r.fd : -1;
    opening_ = false;
    return MapFileSystemError(result);
}

StatusCode CDiskFile::Close(int32_t) {
    if (!IsOpen()) return kFsNotOpen;
    // Flushed while fd_ still holds the open descriptor, before the object starts to count as
    // closed.
    FlushFileCache(this);
    int fd = fd_;
    // Cleared before the request runs, so the object already counts as closed while the descriptor
    // is being closed, and stays closed even if the request fails. No second attempt is made on
    // the same number, which the system may already have given to another file.
    fd_ = -1;
    position_ = 0;
    FileOpRequest r;
    r.op = kFileOpClose;
    r.fd = fd;
    uint32_t result = RunFileRequest(&r, useWorker_);
    FlushFileCache(this);
    return MapFileSystemError(result);
}

StatusCode CDiskFile::Flush() {
    if (!IsOpen()) return kFsNotOpen;
    FileOpRequest r;
    r.op = kFileOpFlush;
    r.fd = fd_;
    return MapFileSystemError(RunFileRequest(&r, useWorker_));
}

// The cache is flushed before and after the change, so that no block read under the old length
// outlives it. position_ is not adjusted: with the position at 500, SetEOF(100) leaves Sense() at
// 500.
StatusCode CDiskFile::SetEOF(int64_t length) {
    FlushFileCache(this);
    if (!IsOpen()) return kFsNotOpen;
    if (length < 0) return kFsInvalid;
    FileOpRequest r;
    r.op = kFileOpSetEOF;
    r.fd = fd_;
    r.x = length;
    uint32_t result = RunFileRequest(&r, useWorker_);
    FlushFileCache(this);
    return MapFileSystemError(result);
}

// Moves only the position kept in this object; the raw transfers name their offset themselves and
// do not depend on the system's own file offset. A failure returns -1 and leaves position_ as it
// was: at position 100, an offset of -150 from the current position gives -50 and is refused. A
// mode other than end or current counts as absolute. Only seeking from the end needs an open file,
// because the length must be asked for.
int64_t CDiskFile::Seek(int64_t offset, int32_t mode) {
    int64_t result;
    if (mode == kSeekFromEnd) {
        if (!IsOpen()) return -1;
        result = SeekFile(fd_, offset, 2, useWorker_);
        if (result == -1) return -1;
    } else if (mode == kSeekFromCurrent) {
        if (__builtin_add_overflow(position_, offset, &result)) return -1;
    } else {
        result = offset;
    }
    if (result < 0) return -1;
    position_ = result;
    return result;
}

int64_t CDiskFile::Sense() { return IsOpen() ? position_ : -1; }
bool CDiskFile::IsOpen() { return fd_ != -1; }

// Ownership of the descriptor passes to this object, and the other is set to -1 so that its
// destructor does not close it. The other object's position and location are not carried over. A
// file open here is closed first, even when other is null.
StatusCode CDiskFile::TakeHandle(CDiskFile* other) {
    if (IsOpen()) Close();
    if (!other) return kFsInvalid;
    fd_ = other->fd_;
    other->fd_ = -1;
    return 0;
}

// On true this object owns fd and the position is back at 0, set by Close; on false nothing has
// changed and fd still belongs to the caller. Write-through and a fork other than 0 are refused
// because OpenHandle gives those files an extra flag or another path, which a ready-made
// descriptor cannot be assumed to have.
bool CDiskFile::AdoptReplacement(int fd) {
    if (!IsOpen() || fd < 0 || gOptions.writeThrough || fork_ != 0) return false;
    Close();
    fd_ = fd;
    return true;
}

// A closed file is opened for reading just for the question and closed again, which also sets
// position_ to 0. Failure gives 0 as well, so the result alone does not tell an empty file from
// one that cannot be opened.
int64_t CDiskFile::GetLength() {
    bool wasOpen = IsOpen();
    if (!wasOpen && Open(fsRead, 0) != 0) return 0;
    int64_t length = SeekFile(fd_, 0, 2, useWorker_);
    if (!wasOpen) Close();
    return length < 0 ? 0 : length;
}

// ---- uncached transfers ----

StatusCode CDiskFile::RawReadAt(void* buffer, int64_t* count, int64_t offset) {
    // count carries the bytes wanted on the way in and the bytes read on the way out, and is 0
    // after a failure. Reading fewer bytes than asked is not an error here, so callers must look
    // at count. position_ is neither used nor moved.
    if (!count) return kFsInvalid;
    if (!IsOpen()) {
        *count = 0;
        return kFsNotOpen;
    }
    FileOpRequest r;
    r.op = kFileOpRead;
    r.fd = fd_;
    r.a = buffer;
    r.count = *count;
    r.x = offset;
    uint32_t result = RunFileRequest(&r, useWorker_);
    if (result != 0) {
        *count = 0;
        return MapFileSystemError(result);
    }
    *count = r.count;
    return 0;
}

StatusCode CDiskFile::RawWriteAt(const void* buffer, int64_t count, int64_t offset, int32_t mode) {
    // Taken before the request, so the new position is reckoned from where the call began. With
    // position 1000, mode kSeekFromCurrent, offset 0 and 512 bytes, the data goes to 1000 and the
    // position becomes 1512.
    int64_t noted = position_;
    // Writing nothing succeeds before any other check, even on a closed file.
    if (count == 0) return 0;
    if (!IsOpen()) return kFsNotOpen;
    if (count < 0) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "len>=0L", "files/diskfile", __LINE__);
        return kFsInvalid;
    }
    int64_t target;
    if (mode == 0 || mode == kAtAbsoluteKeepPosition) {
        target = offset;
    } else if (mode == kSeekFromCurrent) {
        if (__builtin_add_overflow(position_, offset, &target)) return kFsTooLong;
    } else {
        return kFsInvalid;
    }
    if (target < 0) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "WriteOffset>=0L", "files/diskfile", __LINE__);
        return kFsTooLong;
    }
    FileOpRequest r;
    r.op = kFileOpWrite;
    r.fd = fd_;
    r.a = const_cast<void*>(buffer);
    r.count = count;
    r.x = target;
    uint32_t result = RunFileRequest(&r, useWorker_);
    if (result != 0) return MapFileSystemError(result);
    int64_t written = r.count;
    if (mode != kAtAbsoluteKeepPosition) {
        int64_t moved;
        if (__builtin_add_overflow(noted, written, &moved) || moved <= noted) return kFsTooLong;
        position_ = moved;
    }
    // A partial write is reported as a full disk, but what was written stays. If 1000 of 4096
    // bytes were written, the position has already moved on by 1000, unless the mode keeps it.
    return written < count ? kFsDiskFull : 0;
}

// ---- items ----

StatusCode CDiskFile::Create() {
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    if (name_.empty()) return kFsInvalid;
    if (FileExists(path.c_str(), useWorker_)) return kFsExists;
    // Checked ahead of the request so that a missing folder is reported as kFsNoFolder.
    if (!IsFolder(folder_.c_str(), useWorker_)) return kFsNoFolder;
    if (IsOpen()) return kFsFileIsOpen;
    e = AppendResourceForkSuffix(&path, fork_);
    if (e) return e;
    FileOpRequest r;
    r.op = kFileOpCreate;
    r.a = path.data();
    return MapFileSystemError(RunFileRequest(&r, useWorker_));
}

StatusCode CDiskFile::CreateFolder() {
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    // Only an existing folder is caught here; an ordinary file of the same name is left for the
    // request to report.
    if (IsFolder(path.c_str(), useWorker_)) return kFsExists;
    FileOpRequest r;
    r.op = kFileOpMkDir;
    r.a = path.data();
    return MapFileSystemError(RunFileRequest(&r, useWorker_));
}

namespace {

// The next name of the unique-name sequence: the suffix counts in capital letters, the last one
// changing fastest; false once it would need 8 letters.
bool NextUniqueSuffix(std::string* suffix) {
    if (suffix->empty()) {
        *suffix = "A";
        return true;
    }
    // Trailing Z letters are passed over to find the one to raise, and are then set back to A:
    // from "AZZ" the first letter is raised and the result is "BAA".
    int i = static_cast<int>(suffix->size()) - 1;
    while (i >= 0 && (*suffix)[i] == 'Z') --i;
    // All letters are Z, so the name grows by one: "Z" is followed by "AA" and "ZZ" by "AAA".
    // Seven letters are the longest suffix; after "ZZZZZZZ" the sequence ends.
    if (i < 0) {
        if (suffix->size() + 1 >= 8) return false;
        suffix->assign(suffix->size() + 1, 'A');
        return true;
    }
    (*suffix)[i]++;
    for (size_t j = i + 1; j < suffix->size(); ++j) (*suffix)[j] = 'A';
    return true;
}

}  // namespace

// Works only on a location that names a folder, that is, with name_ empty. The new name is
// returned in outName and this object's location stays on the folder. A name has at most 8
// letters, so outName needs 9 bytes with its length byte.
StatusCode CDiskFile::CreateUnique(bool folder, unsigned char* outName) {
    if (outName) outName[0] = 0;
    std::string base;
    StatusCode e = FullPathString(&base);
    if (e) return e;
    if (!name_.empty()) return kFsInvalid;
    if (base.empty() || base.back() != '/') base.push_back('/');
    // The clock picks the first letter, which spreads names over the alphabet, and it stays fixed
    // for the whole search. A count of 55 gives 55 % 26 = 3, so the names tried are D, DA, DB and
    // so on.
    char first = static_cast<char>('A' + TickCount() % 26);
    std::string suffix;
    for (;;) {
        std::string name = std::string(1, first) + suffix;
        std::string path = base + name;
        StatusCode result;
        if (FileExists(path.c_str(), useWorker_)) {
            result = kFsExists;
        } else {
            FileOpRequest r;
            r.op = folder ? kFileOpMkDir : kFileOpCreate;
            r.a = path.data();
            result = MapFileSystemError(RunFileRequest(&r, useWorker_));
        }
        if (result == 0) {
            if (outName) StringToPStr(name, outName);
            return 0;
        }
        // kFsExists, whether from the check or from the request itself, means trying the next
        // name. Any other error would meet the next name too, so it ends the search.
        if (result != kFsExists) return result;
        if (!NextUniqueSuffix(&suffix)) return kFsCannotCreate;
    }
}

StatusCode CDiskFile::Delete() {
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    // An empty name_ means that the location is a folder, which DeleteFolder handles.
    if (name_.empty()) return kFsInvalid;
    FileOpRequest r;
    r.op = kFileOpDelete;
    r.a = path.data();
    return MapFileSystemError(RunFileRequest(&r, useWorker_));
}

StatusCode CDiskFile::DeleteFolder() {
    if (!name_.empty()) return kFsNoFolder;
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    if (IsFolder(path.c_str(), useWorker_)) {
        // This object's own listing may be running over the folder, so it is ended before the
        // folder goes.
        ListEnd();
        FileOpRequest r;
        r.op = kFileOpRmDir;
        r.a = path.data();
        return MapFileSystemError(RunFileRequest(&r, useWorker_));
    }
    // Something that exists but is not a folder gives kFsNoFolder; nothing at all gives
    // kFsNotFound.
    return FileExists(path.c_str(), useWorker_) ? kFsNoFolder : kFsNotFound;
}

// Keeps the rule other methods rely on: name_ is empty exactly when the location is a folder.
// MoveFile and Rename call it after they succeed, so the object follows the moved item.
void CDiskFile::SetLocationFromPath(const std::string& path) {
    if (IsFolderPath(path.c_str())) {
        folder_ = path;
        name_.clear();
    } else {
        SplitFilePath(path.c_str(), &folder_, &name_);
    }
}

StatusCode CDiskFile::MoveFile(ZWFile* destination, unsigned char* outUniqueName) {
    if (!destination) return kFsNotFound;
    std::string from;
    StatusCode e = FullPathString(&from);
    if (e) return e;
    if (IsOpen()) return kFsFileIsOpen;
    ListEnd();
    std::string to = destination->FullPath();
    if (to.empty()) return kFsTooLong;
    // A destination that exists is taken as the place to move into, so the file's own name is
    // added to it; otherwise its path is itself the new path.
    if (FileExists(to.c_str(), useWorker_)) {
        if (!AppendPathName(&to, name_.c_str())) return kFsTooLong;
    }
    if (!outUniqueName) {
        uint32_t result = MovePathNoReplace(from.c_str(), to.c_str());
        if (result) return MapFileSystemError(result);
    } else {
        // Only the folder part of the target is kept, and a generated name takes the place of the
        // last component. The search runs as in CreateUnique, with the move itself as the attempt.
        StripLastComponent(&to);
        if (to.empty() || to.back() != '/') to.push_back('/');
        char first = static_cast<char>('A' + TickCount() % 26);
        std::string suffix;
        for (;;) {
            std::string name = std::string(1, first) + suffix;
            std::string path = to + name;
            StatusCode result = kFsExists;
            if (!FileExists(path.c_str(), useWorker_)) result = MapFileSystemError(MovePathNoReplace(from.c_str(), path.c_str()));
            if (result == 0) {
                StringToPStr(name, outUniqueName);
                // Carries the name that worked out of the loop, so that the location below is set
                // to where the file really went.
                to = path;
                break;
            }
            if (result != kFsExists) return result;
            if (!NextUniqueSuffix(&suffix)) return kFsCannotCreate;
        }
    }
    SetLocationFromPath(to);
    return LocationChanged();
}

StatusCode CDiskFile::Rename(const unsigned char* newName) {
    if (!newName || newName[0] == 0) return kFsUnexpected;
    std::string from;
    StatusCode e = FullPathString(&from);
    if (e) return e;
    std::string requested = PStrToString(newName);
    std::string to;
    // The name is not empty, as checked at the top, so its first character can be read. A leading
    // slash makes it a full path, which lets a rename also change the folder.
    if (requested[0] == '/') {
        to = requested;
    } else if (!name_.empty()) {
        to = folder_;
        if (!AppendPathName(&to, requested.c_str())) return kFsTooLong;
    } else {
        // The location is a folder, so the new name replaces the last component of folder_ and
        // does not go inside it.
        to = folder_;
        StripLastComponent(&to);
        if (!AppendPathName(&to, requested.c_str())) return kFsTooLong;
    }
    // Names that differ only by case are different names here, so only an identical path is a no-op.
    if (to == from) return 0;
    // Ended only once a real change is due; a rename to the identical path leaves a running
    // listing alone.
    ListEnd();
    uint32_t result = MovePathNoReplace(from.c_str(), to.c_str());
    if (result) return MapFileSystemError(result);
    SetLocationFromPath(to);
    return 0;
}

StatusCode CDiskFile::Launch(const char* parameters) {
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    return ShellOpenFile(path.c_str(), parameters);
}

// ---- information ----

StatusCode CDiskFile::GetFileInfo(FileInfo* info, uint32_t flags) {
    if (!info) return kFsInvalid;
    std::string path;
    StatusCode e = FullPathString(&path);
    *info = FileInfo{};
    if (e) return e;
    FolderEntry entry;
    // Either of the two low flag bits asks for the fuller lookup. Without them the fork length,
    // type and creator keep the cleared values set above.
    e = (flags & 3) ? GetPathFileInfo(path.c_str(), &entry, useWorker_)
                    : GetPathFindData(path.c_str(), &entry, useWorker_);
    if (e) return e;
    StringToPStr(entry.name, info->name);
    info->flags = 0;
    info->creationDate = entry.creationTime;
    info->modificationDate = entry.modificationTime;
    info->dataLength = entry.dataLength;
    if (flags & 3) {
        info->resourceForkLength = entry.resourceForkLength;
        info->fileType = entry.fileType;
        info->creator = entry.creator;
    }
    return 0;
}

StatusCode CDiskFile::SetFileInfo(const FileInfo* info) {
    bool wasOpen = IsOpen();
    if (!info) return kFsInvalid;
    // Reading access is enough to set the times of one's own file.
    if (!wasOpen) {
        StatusCode e = Open(fsRead, 0);
        if (e) return e;
    }
    // Of the whole FileInfo only modificationDate is used, for both the access and the
    // modification time.
    FileOpRequest r;
    r.op = kFileOpSetInfo;
    r.fd = fd_;
    r.x = info->modificationDate;  // last access
    r.y = static_cast<int32_t>(info->modificationDate);
    uint32_t result = RunFileRequest(&r, useWorker_);
    // A file opened only for this call is closed again, and one the caller had open stays open.
    // The status returned is that of setting the times, not of this Close.
    if (!wasOpen) Close();
    return MapFileSystemError(result);
}

uint32_t CDiskFile::GetModificationDate() {
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return static_cast<uint32_t>(e);
    return GetPathModTime(path.c_str(), useWorker_);
}

StatusCode CDiskFile::CountFolderItems(int32_t, int32_t* counts) {
    if (!counts) return kFsInvalid;
    // counts must have room for two numbers: folders in the first, everything else in the second.
    // The search uses its own handle pair, so a listing running on this object is not disturbed.
    counts[0] = counts[1] = 0;
    if (!NamesFolder()) return kFsNoFolder;
    std::string pattern;
    StatusCode e = FullPathString(&pattern);
    if (e) return e;
    if (!AppendPathName(&pattern, "*")) return kFsTooLong;
    FindHandlePair pair;
    FolderEntry entry;
    e = FindFirstEntry(pattern.c_str(), useWorker_, &pair, &entry, 0);
    int n = 0;
    while (e == 0) {
        if (entry.attributes & kFileAttrFolder) counts[0]++;
        else counts[1]++;
        // Gives other tasks a turn after every hundredth entry: a folder with 250 entries yields
        // twice. Without the worker nothing is counted and no turn is given.
        if (useWorker_ && ++n % 100 == 0) Yield();
        e = FindNextEntry(&pair, &entry, useWorker_);
    }
    if (pair.handle != -1) FindEnd(&pair, useWorker_);
    // Running out of entries is the normal end and becomes 0. After any other error, counts holds
    // what was found up to then.
    return e == kFsEndOfFile ? 0 : e;
}

// ---- listing ----

StatusCode CDiskFile::CopyEntryOut(FolderEntry* entry, StatusCode result) {
    // On failure the caller's entry is left untouched. On success it gets a copy of listEntry_,
    // with the fork length, type and creator cleared unless the listing was started with one of
    // the two low flag bits.
    if (result) return result;
    if (entry) *entry = listEntry_;
    if (entry && !(listingFlags_ & 3)) {
        entry->resourceForkLength = 0;
        entry->fileType = 0;
        entry->creator = 0;
    }
    return 0;
}

StatusCode CDiskFile::ListFirst(FolderEntry* entry, uint32_t flags) {
    std::string pattern;
    StatusCode e = FullPathString(&pattern);
    if (e) return e;
    // A location that names a folder lists all its contents; with a file name set, that name
    // itself is the pattern.
    if (name_.empty() && !AppendPathName(&pattern, "*")) return kFsTooLong;
    // An object holds one listing at a time. The old one must end before listing_ is overwritten,
    // or its handle would be lost.
    ListEnd();
    // Kept for the whole listing, so that ListNext fills entries by the same rule as this first
    // call.
    listingFlags_ = flags;
    e = FindFirstEntry(pattern.c_str(), useWorker_, &listing_, &listEntry_, flags);
    return CopyEntryOut(entry, e);
}

StatusCode CDiskFile::ListFirstP(FolderEntry* entry, uint32_t flags) { return ListFirst(entry, flags); }

StatusCode CDiskFile::ListNext(FolderEntry* entry) {
    if (listing_.handle == -1) return kFsInvalid;
    StatusCode e = FindNextEntry(&listing_, &listEntry_, useWorker_);
    return CopyEntryOut(entry, e);
}

StatusCode CDiskFile::ListNextP(FolderEntry* entry) { return ListNext(entry); }

// With no listing running this does nothing and returns 0, which is why the destructor, ListFirst
// and the methods that move or delete items can call it without asking first.
StatusCode CDiskFile::ListEnd() {
    if (listing_.handle == -1) return 0;
    return FindEnd(&listing_, useWorker_);
}
