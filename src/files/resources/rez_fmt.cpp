// CRezFmt: the map in memory, resource data read on demand into cached handles, and complete
// rewrites of the container.
#include "files/resources/rez_fmt.h"

#include <cctype>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "files/diskfile.h"
#include "files/fserrors.h"
#include "files/zwfile.h"
#include "platform/os/regular_file.h"
#include "runtime/debuglog.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/services/address_utils.h"

namespace rezdetail {
// The static installer further down points this at a lambda, so container code can trace without
// knowing about TraceHook.
extern void (*gDefaultTraceWriter)(int level, const std::string& text);
}

namespace {

// The container's bytes as a window of a file object (base offset, optional length).
class FileSource : public RezByteSource {
public:
    // The file is borrowed, not owned, so it has to outlive the source. A negative length means
    // that the window runs to the end of the file.
    FileSource(ZWFile* file, int64_t base, int64_t length) : file_(file), base_(base), length_(length) {}
    int64_t Size() override {
        // A fixed length is reported as given, without asking the file. An open-ended window is
        // measured on each call: base 100 in a file of 350 bytes gives 250, and in a file of 80
        // bytes gives 0, not a negative size.
        if (length_ >= 0) return length_;
        const int64_t total = file_->GetLength();
        return total > base_ ? total - base_ : 0;
    }
    // A short read is a success here, so callers have to compare got with what they asked for.
    // With a window of 250 bytes, 64 bytes asked for at position 240 are cut to 10, and a position
    // of 250 or more gives no bytes and no error.
    StatusCode ReadAt(int64_t pos, void* buffer, size_t len, size_t* got) override {
        *got = 0;
        const int64_t size = Size();
        if (pos >= size) return kNoErr;
        if (int64_t(len) > size - pos) len = static_cast<size_t>(size - pos);
        if (file_->Seek(base_ + pos, kSeekFromStart) != base_ + pos) return kRezDamaged;
        // The count goes in as the bytes wanted and comes back as the bytes read.
        int64_t count = static_cast<int64_t>(len);
        StatusCode err = file_->Read(buffer, &count);
        if (count > 0) *got = static_cast<size_t>(count);
        // The end of the file is not passed on as an error, because got already shows how much
        // arrived.
        if (err == kFsEndOfFile) return kNoErr;
        return err;
    }
private:
    ZWFile* file_;
    int64_t base_;
    int64_t length_;
};

// A null name becomes the empty string.
std::string NameText(ConstStringPtr name) { return name ? PStrToString(name) : std::string(); }

// Entries hold their id as int16_t. The range is checked before narrowing, because 40000 would
// otherwise wrap to -25536 and could match a different resource.
bool ValidId(int32_t id) { return id >= INT16_MIN && id <= INT16_MAX; }

// Turns the errno values from replacing a disk file into file-layer codes; a value without its own
// case becomes kFsIoError.
StatusCode ErrnoStatus(int e) {
    switch (e) {
    case ENOSPC: case EDQUOT: return kFsDiskFull;
    case EACCES: case EPERM: return kFsAccessDenied;
    case EROFS: return kFsWriteProtected;
    case ENOENT: return kFsNotFound;
    default: return kFsIoError;
    }
}

// Trace lines of the container go through the framework's trace hook, which decides by level
// what reaches the debug log.
struct TraceWriterInstaller {
    TraceWriterInstaller() {
        // TraceHook is looked up on each call, so a hook set or cleared later takes effect. The
        // text goes through "%s" so that a percent sign in it is not taken for a format.
        rezdetail::gDefaultTraceWriter = [](int level, const std::string& text) {
            if (TraceHook) TraceHook(level, "%s", text.c_str());
        };
    }
} gTraceWriterInstaller;

// Temporaries of saves that were killed midway are removed when the file is next opened for
// writing.
void RemoveStaleTemporaries(const std::string& filePath) {
    for (const std::string& removed : RemoveStaleSiblingTemps(filePath)) {
        DebugPrintLine("Removed %s, left by an interrupted save", removed.c_str());
    }
}

}  // namespace

CRezFmt::~CRezFmt() { ReleaseAll(); }

// Unsaved changes are dropped along with the map. The base offset, length and code page are kept,
// so Open can use the same window after calling this.
void CRezFmt::ReleaseAll() {
    // The map holds bare handles, so they have to be freed while the entries that name them still
    // exist.
    for (auto& t : map_.types)
        for (auto& r : t.refs)
            if (r.cache) FreeHandle(&r.cache);
    map_ = RezMap{};
    hasMap_ = false;
    mapChanged_ = false;
    savedImageValid_ = false;
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<uint8_t>().swap(savedImage_);
    // A file taken without ownership, as by CreateInFile, is only forgotten here; its caller still
    // has to dispose of it.
    if (file_ && ownsFile_) file_->Dispose();
    file_ = nullptr;
    ownsFile_ = false;
    writable_ = false;
}

// This is a plain counter, not a mutex: no thread waits on it. The message appears when earlier
// unmatched Unlock calls have left the count below zero.
void CRezFmt::Lock() {
    ++lockCount_;
    if (lockCount_ <= 0)
        DebugPrintLine("CRezFmt:Lock ResTypeAndRefListsLock bad ref count(%d)", lockCount_);
}

void CRezFmt::Unlock() {
    if (lockCount_ <= 0)
        DebugPrintLine("CRezFmt:Unlock ResTypeAndRefListsLock bad ref count(%d)", lockCount_);
    --lockCount_;
}

// The map is read into a local first, so a failed read leaves the current one in place. Success
// overwrites the old map without freeing its cached handles, which is why Open calls ReleaseAll
// beforehand.
StatusCode CRezFmt::ReadMap(ZWFile* file) {
    if (!file) return kFsInvalid;
    FileSource source(file, baseOffset_, length_);
    RezMap map;
    StatusCode err = ReadRezMap(source, &map);
    if (err) return err;
    map_ = std::move(map);
    hasMap_ = true;
    mapChanged_ = false;
    savedImageValid_ = false;
    return kNoErr;
}

// The current code page stands unless the container holds a resource of exactly two bytes under
// this type and id 0. The lookup reads through file_, so this has to run after file_ is set.
void CRezFmt::ReadCodePage() {
    codePage_ = GetCurrentCodePage();
    MemHandle h = GetResource(kTypeCodePage, 0);
    if (h && GetHandleLength(h) == 2) {
        HandleLock lock(h);
        if (lock) codePage_ = RezGet16(lock.as<uint8_t>());
    }
}

StatusCode CRezFmt::Open(ZWFile** fileVar, bool readOnly) {
    ZWFile* file = fileVar ? *fileVar : nullptr;
    const bool reopening = file == nullptr;
    // The file is detached from the members before ReleaseAll runs, since ReleaseAll would
    // otherwise dispose of the object that is about to be opened again.
    if (reopening) {
        if (!file_ || !ownsFile_) return kFsInvalid;
        file = file_;
        file->Close();
        file_ = nullptr;
        ownsFile_ = false;
    }
    ReleaseAll();

    // Holds the result of an open that worked only in part: when a writable reopen falls back to
    // reading, the container is usable but the caller still gets kFsOpenFailed.
    StatusCode final = kNoErr;
    StatusCode err;
    if (readOnly) {
        err = file->Open(fsRead, kShareOthersRead);
        openAccess_ = fsRead;
        openShare_ = kShareOthersRead;
        writable_ = false;
    } else {
        err = file->Open(fsRead | fsWrite, kShareNone);
        openAccess_ = fsRead | fsWrite;
        openShare_ = kShareNone;
        writable_ = err == kNoErr;
        // Only a reopen falls back to read-only. A file handed in by a caller fails outright, so
        // the caller can decide what to do with it.
        if (err && reopening) {
            err = file->Open(fsRead, kShareOthersRead);
            openAccess_ = fsRead;
            openShare_ = kShareOthersRead;
            final = kFsOpenFailed;
        }
    }
    if (!err) err = ReadMap(file);
    if (err) {
        file->Close();
        hasMap_ = false;
        map_ = RezMap{};
        // The container keeps a file it already owned; a caller's file stays the caller's.
        if (reopening) {
            file_ = file;
            ownsFile_ = true;
        }
        return err;
    }
    // Ownership passes only after the map has been read, so on each earlier error the caller's
    // variable still holds its file.
    file_ = file;
    ownsFile_ = true;
    if (fileVar) *fileVar = nullptr;
    ReadCodePage();
    // The same test as in WriteImage: only a whole disk file is saved through a temporary, so only
    // there can one be left behind.
    if (writable_ && (file->GetKindFlags() & kFileKindDisk) && baseOffset_ == 0 && length_ < 0)
        RemoveStaleTemporaries(file->FullPath());
    return final;
}

// Leaves an open, empty container already written to the file. The file is held without ownership
// here, so a failure leaves it with the caller; CreateFile claims it afterwards.
StatusCode CRezFmt::CreateIn(ZWFile* file, ConstStringPtr folder, ConstStringPtr name, FourCC fileType,
                             FourCC creator, bool useLocation) {
    if (!file) return kFsInvalid;
    ReleaseAll();
    if (useLocation && (folder || name)) {
        file->CreateLocationP(folder, name);
    } else {
        file->Create();
    }
    // Setting the type and creator is a best effort: if the file information cannot be read or
    // set, creation goes on.
    if (fileType || creator) {
        FileInfo info;
        if (file->GetFileInfo(&info, 0) == kNoErr) {
            info.fileType = fileType;
            info.creator = creator;
            file->SetFileInfo(&info);
        }
    }
    StatusCode err = file->Open(fsRead | fsWrite, kShareOthersRead);
    if (err) {
        file->Close();
        return err;
    }
    file_ = file;
    ownsFile_ = false;
    writable_ = true;
    openAccess_ = fsRead | fsWrite;
    openShare_ = kShareOthersRead;
    map_ = RezMap{};
    hasMap_ = true;
    // An empty map has no changed resources, so without this flag UpdateFile would return early
    // and the new file would never get its container.
    mapChanged_ = true;
    codePage_ = GetCurrentCodePage();
    err = UpdateFile();
    if (err) {
        file->Close();
        file_ = nullptr;
        hasMap_ = false;
        mapChanged_ = false;
        return err;
    }
    return kNoErr;
}

// With neither folder nor name, CreateIn creates the file at the location the object already has.
StatusCode CRezFmt::Create(ZWFile** file, FourCC fileType, FourCC creator) {
    return CreateFile(file, nullptr, nullptr, fileType, creator);
}

StatusCode CRezFmt::CreateFile(ZWFile** file, ConstStringPtr folder, ConstStringPtr name, FourCC fileType,
                               FourCC creator) {
    if (!file || !*file) return kFsInvalid;
    StatusCode err = CreateIn(*file, folder, name, fileType, creator, true);
    if (err) return err;
    // Ownership is taken only once creation has succeeded, and the caller's variable is cleared so
    // that the file has one owner.
    ownsFile_ = true;
    *file = nullptr;
    return kNoErr;
}

// The caller keeps ownership and has to keep the file object alive for as long as the container
// uses it.
StatusCode CRezFmt::CreateInFile(ZWFile* file, FourCC fileType, FourCC creator) {
    return CreateIn(file, nullptr, nullptr, fileType, creator, false);
}

// The result points into the map's vectors, so it must not be used after an entry has been added
// or removed.
RezRef* CRezFmt::FindRef(FourCC type, int32_t id) {
    if (!ValidId(id)) return nullptr;
    return map_.Find(type, static_cast<int16_t>(id));
}

RezRef* CRezFmt::FindRefNamed(FourCC type, ConstStringPtr name) {
    if (!name) return nullptr;
    return map_.FindNamed(type, NameText(name));
}

// Gives the resource's handle from the cache, or reads it from the file at the first request. When
// detached is false the container keeps the handle; when it is true the caller owns the result. A
// return of 0 covers both a missing resource and a failed read.
MemHandle CRezFmt::Load(RezRef* ref, bool detached) {
    if (!ref) return 0;
    if (ref->cache) {
        // A purged handle is refilled rather than replaced, so code that still holds it sees the
        // data again.
        if (IsHandlePurged(ref->cache)) {
            std::vector<uint8_t> data;
            FileSource source(file_, baseOffset_, length_);
            if (!file_ || ReadRezData(source, map_, *ref, &data) ||
                ReloadHandle(ref->cache, static_cast<uint32_t>(data.size())) ||
                SetHandleBytes(data.data(), ref->cache, static_cast<uint32_t>(data.size()))) {
                // A purged resource that cannot be read again is forgotten, not kept half-valid.
                FreeHandle(&ref->cache);
                return 0;
            }
        }
        if (!detached) return ref->cache;
        // Data not yet written stays with the container; the caller gets a copy of it.
        if (ref->changed) return CloneHandle(ref->cache);
        // Unchanged data can be read again, so the cached handle itself is handed over without a
        // copy. Clearing the cache keeps ReleaseAll from freeing what the caller now owns.
        MemHandle h = ref->cache;
        ref->cache = 0;
        return h;
    }
    // A resource that was added but not yet saved has no data in the file to read.
    if (!file_ || ref->dataOffset == kRezNoDataOffset) return 0;
    std::vector<uint8_t> data;
    FileSource source(file_, baseOffset_, length_);
    if (ReadRezData(source, map_, *ref, &data)) return 0;
    MemHandle h = 0;
    if (HandleFromBytes(data.data(), &h, static_cast<uint32_t>(data.size())) || !h) return 0;
    if (!detached) ref->cache = h;
    return h;
}

// The handle stays the container's: give it back through ReleaseResource, and do not free it
// directly.
MemHandle CRezFmt::GetResource(FourCC type, int32_t id) { return Load(FindRef(type, id), false); }
MemHandle CRezFmt::GetNamedResource(FourCC type, ConstStringPtr name) {
    return Load(FindRefNamed(type, name), false);
}
// The handle belongs to the caller, and changes made to it do not reach the container.
MemHandle CRezFmt::GetDetachedResource(FourCC type, int32_t id) { return Load(FindRef(type, id), true); }
MemHandle CRezFmt::GetDetachedNamedResource(FourCC type, ConstStringPtr name) {
    return Load(FindRefNamed(type, name), true);
}

int32_t CRezFmt::GetResourceSize(FourCC type, int32_t id) {
    RezRef* ref = FindRef(type, id);
    if (!ref) return -1;
    // A loaded handle gives the size, because it may hold edits that the file does not have yet.
    // Otherwise the length is looked up in the file without loading the data. Failure is -1, so 0
    // can mean an empty resource.
    if (ref->cache && !IsHandlePurged(ref->cache)) return static_cast<int32_t>(GetHandleLength(ref->cache));
    if (!file_) return -1;
    FileSource source(file_, baseOffset_, length_);
    int64_t position = 0;
    int32_t length = 0;
    if (LocateRezData(source, map_, *ref, &position, &length)) return -1;
    return length;
}

// Describes the data as stored in the file, so edits that are not yet saved do not show in the
// length.
StatusCode CRezFmt::GetResourceLocation(FourCC type, int32_t id, ConstStringPtr name, int32_t* position,
                                        int32_t* length) {
    RezRef* ref = name ? FindRefNamed(type, name) : FindRef(type, id);
    if (!ref) return kRezNotFound;
    if (!file_) return kFsNotOpen;
    FileSource source(file_, baseOffset_, length_);
    int64_t pos = 0;
    int32_t len = 0;
    StatusCode err = LocateRezData(source, map_, *ref, &pos, &len);
    if (err) return err;
    if (position) *position = static_cast<int32_t>(pos);
    if (length) *length = len;
    return kNoErr;
}

StatusCode CRezFmt::ForEachResource(FourCC type, ResourceWalkProc callback, void* userValue) {
    const RezTypeEntry* t = map_.FindType(type);
    if (!t) return kRezNotFound;
    // The walk works on a copy, so that the callback may change the container.
    struct Item { int16_t id; Str255 name; };
    std::vector<Item> items;
    for (const auto& r : t->refs) {
        Item item{};
        item.id = r.id;
        StringToPStr(r.hasName ? r.name : std::string(), item.name);
        items.push_back(item);
    }
    // Only a return of 1 stops the walk, and stopping is not an error. Since the list was taken
    // beforehand, a resource that the callback removes is still reported later in the walk.
    for (auto& item : items)
        if (callback && callback(type, item.id, item.name, codePage_, userValue) == 1) break;
    return kNoErr;
}

StatusCode CRezFmt::ForEachType(TypeWalkProc callback, void* userValue) {
    if (!hasMap_) return kFsNotOpen;
    // The types are copied first, because a callback that adds or removes resources can move the
    // entries of map_.types.
    std::vector<FourCC> types;
    for (const auto& t : map_.types) types.push_back(t.type);
    for (FourCC t : types)
        if (callback && callback(t, userValue) == 1) break;
    return kNoErr;
}

StatusCode CRezFmt::GetResourceName(FourCC type, int32_t id, StringPtr name) {
    RezRef* ref = FindRef(type, id);
    // The name is emptied before the lookup is judged, so the caller has a valid string even on
    // kRezNotFound. An unnamed resource gives success with an empty name.
    if (name) name[0] = 0;
    if (!ref) return kRezNotFound;
    if (name && ref->hasName) StringToPStr(ref->name, name);
    return kNoErr;
}

StatusCode CRezFmt::GetResourceId(FourCC type, ConstStringPtr name, int32_t* id) {
    if (!name || !id) return kFsInvalid;
    RezRef* ref = FindRefNamed(type, name);
    if (!ref) return kRezNotFound;
    *id = ref->id;
    return kNoErr;
}

// A null or empty name removes the name. The edit is made before the map is checked, so it stays
// in place even when kRezInconsistent is returned.
StatusCode CRezFmt::SetResourceName(FourCC type, int32_t id, ConstStringPtr name) {
    RezRef* ref = FindRef(type, id);
    if (!ref) return kRezNotFound;
    if (name && name[0]) {
        ref->hasName = true;
        ref->name = PStrToString(name);
        ref->nameOrder = map_.nextNameOrder++;  // a replaced name moves to the end of the list
    } else {
        ref->hasName = false;
        ref->name.clear();
    }
    mapChanged_ = true;
    return CheckRezMap(map_) ? kRezInconsistent : kNoErr;
}

StatusCode CRezFmt::SetResourceId(FourCC type, int32_t id, int32_t newId) {
    RezRef* ref = FindRef(type, id);
    if (!ref) return kRezNotFound;
    if (!ValidId(newId)) return kFsInvalid;
    // Only the id changes: the name, data offset and cached handle stay with the entry, so no data
    // has to be read or marked as changed.
    ref->id = static_cast<int16_t>(newId);
    mapChanged_ = true;
    return kNoErr;
}

StatusCode CRezFmt::SetResourceType(FourCC type, int32_t id, FourCC newType) {
    RezTypeEntry* t = map_.FindType(type);
    RezRef* ref = FindRef(type, id);
    if (!t || !ref) return kRezNotFound;
    if (newType == type) return kNoErr;
    // The entry is copied out because erasing it makes ref invalid. The copy carries the cached
    // handle along, so the handle must not be freed here.
    RezRef moved = *ref;
    if (!moved.hasName) {
        moved.hasName = true;  // an unnamed resource gets an empty name
        moved.name.clear();
    }
    moved.nameOrder = map_.nextNameOrder++;
    t->refs.erase(t->refs.begin() + (ref - t->refs.data()));
    // A type without resources is dropped from the map. That shifts the entries after it: with
    // types A and B, emptying A moves B from index 1 to 0, so the target type is looked up only
    // afterwards.
    if (t->refs.empty()) map_.types.erase(map_.types.begin() + (t - map_.types.data()));
    if (RezTypeEntry* target = map_.FindType(newType)) {
        target->refs.push_back(std::move(moved));
    } else {
        RezTypeEntry entry;
        entry.type = newType;
        entry.refs.push_back(std::move(moved));
        map_.types.push_back(std::move(entry));
    }
    mapChanged_ = true;
    return CheckRezMap(map_) ? kRezInconsistent : kNoErr;
}

// The handle becomes the container's once the entry is stored. The refusals at the top come before
// that and leave it with the caller.
StatusCode CRezFmt::AddResource(MemHandle handle, FourCC type, int32_t id, ConstStringPtr name) {
    if (!ValidId(id) || !handle) return kFsInvalid;
    if (!hasMap_) return kFsNotOpen;
    // The map's offsets are 16-bit and the name list's signed 16-bit: refuse what cannot be stored.
    const size_t growth = map_.FindType(type) ? kRezRefEntrySize : kRezRefEntrySize + kRezTypeEntrySize;
    // A new type also costs a type entry, hence the two growth values. For names, the length byte
    // counts too: with 32760 bytes in use, a name of 6 characters brings the list to 32767 and
    // fits, while one of 7 reaches 32768 and is refused.
    if (kRezMapHeaderSize + map_.EntriesSize() + growth > 0xFFFF ||
        (name && map_.NamesSize() + name[0] + 1 >= 32768))
        return kRezNoMemory;
    RezRef ref;
    ref.id = static_cast<int16_t>(id);
    ref.cache = handle;
    ref.changed = true;
    // Marks the data as existing only in memory, so Load does not look for it in the file.
    ref.dataOffset = kRezNoDataOffset;
    // Null means no name, but an empty string is stored as an empty name, unlike in
    // SetResourceName, where it removes the name.
    if (name) {
        ref.hasName = true;
        ref.name = PStrToString(name);
        ref.nameOrder = map_.nextNameOrder++;
    }
    if (RezTypeEntry* t = map_.FindType(type)) {
        t->refs.push_back(std::move(ref));
    } else {
        RezTypeEntry entry;
        entry.type = type;
        entry.refs.push_back(std::move(ref));
        map_.types.push_back(std::move(entry));
    }
    mapChanged_ = true;
    return CheckRezMap(map_) ? kRezInconsistent : kNoErr;
}

StatusCode CRezFmt::RemoveResource(FourCC type, int32_t id) {
    RezTypeEntry* t = map_.FindType(type);
    RezRef* ref = FindRef(type, id);
    if (!t || !ref) return kRezNotFound;
    // The cached handle is freed with the entry, so a caller that got it from GetResource must
    // stop using it. The file keeps the data until the next UpdateFile.
    if (ref->cache) FreeHandle(&ref->cache);
    t->refs.erase(t->refs.begin() + (ref - t->refs.data()));
    if (t->refs.empty()) map_.types.erase(map_.types.begin() + (t - map_.types.data()));
    mapChanged_ = true;
    return CheckRezMap(map_) ? kRezInconsistent : kNoErr;
}

// To be called after editing the handle from GetResource. It sets the flag on the resource, not on
// the map, since no entry has changed.
StatusCode CRezFmt::ChangedResource(FourCC type, int32_t id) {
    RezRef* ref = FindRef(type, id);
    if (!ref) return kRezNotFound;
    if (!ref->cache && !Load(ref, false)) return kRezNotFound;
    ref->changed = true;
    return kNoErr;
}

// The resource is found by its handle and its entry stays in the map, so a later GetResource reads
// the data from the file again.
StatusCode CRezFmt::ReleaseResource(MemHandle* handle) {
    if (!handle || !*handle) return kRezNotFound;
    for (auto& t : map_.types)
        for (auto& r : t.refs)
            if (r.cache == *handle) {
                FreeHandle(&r.cache);
                // Unwritten data goes with its handle: the file keeps what it had.
                r.changed = false;
                *handle = 0;
                return kNoErr;
            }
    return kRezNotFound;
}

// Changed resources are skipped because memory holds the only copy of their edits, and locked ones
// because someone is using their bytes. The purged handles stay in the cache, and Load refills
// them on the next request.
void CRezFmt::PurgeResources() {
    for (auto& t : map_.types)
        for (auto& r : t.refs)
            if (r.cache && !r.changed && !IsHandleLocked(r.cache)) MarkHandlePurgeable(r.cache);
    PurgeHandles(UINT32_MAX);
}

StatusCode CRezFmt::ReloadResource(MemHandle handle) {
    if (!handle) return kRezNotFound;
    for (auto& t : map_.types)
        for (auto& r : t.refs)
            if (r.cache == handle) {
                if (!file_) return kFsNotOpen;
                std::vector<uint8_t> data;
                FileSource source(file_, baseOffset_, length_);
                // The data is read into a local buffer first, so a failed read leaves the handle
                // and its unsaved edits as they were. Success discards those edits.
                StatusCode err = ReadRezData(source, map_, r, &data);
                if (err) return err;
                // A purged handle has no storage, so it needs some before the bytes can be copied
                // in.
                if (IsHandlePurged(handle) && ReloadHandle(handle, static_cast<uint32_t>(data.size())))
                    return kRezNoMemory;
                if (SetHandleBytes(data.data(), handle, static_cast<uint32_t>(data.size()))) return kRezNoMemory;
                r.changed = false;
                return kNoErr;
            }
    return kRezNotFound;
}

// Changes are recorded in two places: mapChanged_ for entries added, removed or renamed, and a
// flag on each resource for edited data.
bool CRezFmt::IsChanged() {
    if (mapChanged_) return true;
    for (const auto& t : map_.types)
        for (const auto& r : t.refs)
            if (r.changed) return true;
    return false;
}

void CRezFmt::SetCodePage(uint16_t codePage) {
    codePage_ = codePage;
    uint8_t bytes[2];
    RezPut16(bytes, codePage);
    // An existing resource is edited through its cached handle and then marked, since changing the
    // bytes alone would not make UpdateFile write them.
    if (MemHandle h = GetResource(kTypeCodePage, 0)) {
        SetHandleBytes(bytes, h, 2);
        ChangedResource(kTypeCodePage, 0);
    } else {
        MemHandle n = 0;
        if (HandleFromBytes(bytes, &n, 2) || !n) return;
        if (AddResource(n, kTypeCodePage, 0, nullptr)) FreeHandle(&n);
    }
    // If the save fails, the change flags stay set and the next UpdateFile tries again.
    UpdateFile();
}

// Moves the window for later reads and saves without reading the map again, so it belongs before
// Open. A negative offset counts as 0 and a negative length as open-ended. The saved image is
// dropped because it holds the bytes of the earlier window.
void CRezFmt::SetBaseOffset(int32_t offset, int32_t length) {
    baseOffset_ = offset < 0 ? 0 : offset;
    length_ = length;
    savedImageValid_ = false;
}

StatusCode CRezFmt::WriteImage(const std::vector<uint8_t>& image) {
    const bool wholeDiskFile = (file_->GetKindFlags() & kFileKindDisk) && baseOffset_ == 0 && length_ < 0;
    if (!wholeDiskFile) {
        // A container in memory, or one inside a host file: written in place.
        if (file_->Seek(baseOffset_, kSeekFromStart) != baseOffset_) return kFsSeekError;
        StatusCode err = file_->Write(image.data(), static_cast<int64_t>(image.size()));
        if (err) return err;
        if (length_ < 0) {
            // Cuts off what is left of a longer predecessor: if 500 bytes are replaced by 300, the
            // file ends at the base offset plus 300.
            err = file_->SetEOF(int64_t(baseOffset_) + int64_t(image.size()));
            if (err) return err;
        } else {
            // A window of fixed length takes the new image's size instead, and the end of the host
            // file is not moved.
            length_ = static_cast<int32_t>(image.size());
        }
        return file_->Flush();
    }
    // A disk file is replaced as a whole: the new container goes to a temporary file in the same
    // folder, reaches the disk, and only then takes the original's name. Any failure before the
    // rename leaves the original untouched. Through a symbolic link the file it names is replaced,
    // not the link; only a regular file is ever replaced: a FIFO, a device or a dangling link under
    // the name is left as it is.
    std::string path = file_->FullPath();
    if (path.empty()) return kFsNotFound;
    FileReplacement replacement;
    // EINVAL is how the replacement reports a path that does not name a regular file; other errors
    // are translated as they are.
    if (const int error = replacement.Begin(path)) {
        if (error != EINVAL) return ErrnoStatus(error);
        DebugPrintLine("CRezFmt: %s is not a regular file; not written", path.c_str());
        return kFsAccessDenied;
    }
    // The temporary's descriptor reads and writes the file under its name once it is in place: the
    // file object goes on with it instead of opening the name again (the container is open for
    // reading and writing whenever it saves).
    auto* disk = dynamic_cast<CDiskFile*>(file_);
    const bool adopt = disk && openAccess_ == (fsRead | fsWrite);
    if (!replacement.Write(image.data(), image.size())) return ErrnoStatus(errno);
    if (const int error = replacement.Commit(ReplaceSteps{}, adopt)) return ErrnoStatus(error);
    const int fd = replacement.TakeDescriptor();
    if (adopt && fd >= 0 && disk->AdoptReplacement(fd)) return kNoErr;
    // Without adoption the file object still has the replaced file open, so it is closed and
    // opened again by name, with the access and share mode remembered from the last open. The
    // unused descriptor is closed first so that it does not leak.
    if (fd >= 0) ::close(fd);
    file_->Close();
    return file_->Open(openAccess_, openShare_);
}

// Builds the complete new container in memory, writes it, and only then brings the map up to date.
// If building or writing fails, the change flags and the map's offsets stay as they were, so the
// save can be tried again.
StatusCode CRezFmt::UpdateFile() {
    if (!file_) return kFsNotFound;
    // This comes before the test for writing, so saving an unchanged read-only container succeeds.
    if (!IsChanged()) return kNoErr;
    if (!writable_) return kFsNotOpen;
    FileSource fileSource(file_, baseOffset_, length_);
    RezMemorySource savedSource(savedImage_.data(), savedImage_.size());
    RezByteSource* source = &fileSource;
    // The saved image has the same bytes at the same offsets as the file, so the map's offsets fit
    // either source.
    if (savedImageValid_) source = &savedSource;
    // Supplies the bytes of a resource that is in memory, changed or not. It returns false when
    // there is no handle or the handle cannot be locked, for instance for a resource that was
    // never loaded.
    auto provide = [](const RezRef& ref, std::vector<uint8_t>* out) {
        if (!ref.cache) return false;
        HandleLock lock(ref.cache);
        if (!lock) return false;
        const uint8_t* p = lock.as<uint8_t>();
        out->assign(p, p + GetHandleLength(ref.cache));
        return true;
    };
    // This is the member buffer under a short name; clearing it keeps its capacity for the new
    // image.
    std::vector<uint8_t>& image = imageBuffer_;
    image.clear();
    std::vector<uint32_t> offsets;
    StatusCode err = BuildRezImage(map_, source, provide, &image, &offsets);
    const bool wholeDiskFile = (file_->GetKindFlags() & kFileKindDisk) && baseOffset_ == 0 && length_ < 0;
    if (!err) err = WriteImage(image);
    // The map's offsets describe the old file until the write has succeeded. Updating them earlier
    // would make Load read from the wrong places after a failed save.
    if (!err) CommitRezImage(&map_, image, offsets);
    // Only a small image's room is kept; a large container's is returned at once.
    constexpr size_t kKeptImageBytes = size_t(1) << 20;
    savedImageValid_ = false;
    // The limit is 1,048,576 bytes inclusive. A container that is not a whole disk file is read
    // back through the file object at the next save.
    if (!err && wholeDiskFile && image.size() <= kKeptImageBytes) {
        // The file now holds exactly these bytes; the buffer they replace builds the next image.
        savedImage_.swap(image);
        savedImageValid_ = true;
    }
    image.clear();
    // After clear the size is 0, so the capacity shows how much memory is still held.
    if (image.capacity() > kKeptImageBytes) std::vector<uint8_t>().swap(image);
    if (err) return err;
    mapChanged_ = false;
    return CheckRezMap(map_) ? kRezInconsistent : kNoErr;
}
