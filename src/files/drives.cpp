// Drives and volumes over the mount table: each mounted file system is a drive, and each
// sub-folder of a "Volumes" folder (in Documents, else in the program's folder) a logical volume.
#include "files/drives.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <sys/statvfs.h>
#include <vector>

#include "files/diskfile.h"
#include "files/fileops.h"
#include "files/folderlist.h"
#include "files/fserrors.h"
#include "files/fslog.h"
#include "files/pathutil.h"
#include "runtime/services/settings.h"

namespace {

// The first three fields of one mount-table line, with the escapes in source and point undone. The
// position of an entry in VolumeTable::mounts is its drive number.
struct Mount {
    std::string source;
    std::string point;
    std::string type;
};

// The one shared state behind volumes and drives. Volumes have ids and cover both mounts and
// logical volumes; drives are plain indexes into mounts. The two flags are separate so that drive
// functions can read the mounts without scanning for volumes. The table owns its records, and a
// refresh updates or adds records but removes none, so ids and record pointers outlive it.
struct VolumeTable {
    std::vector<VolumeRecord*> entries;  // in order of creation; entries[i]->next links them too
    int16_t counter = 0;
    int16_t defaultId = kNoVolume;
    bool needsRefresh = true;
    bool mountsRead = false;
    std::vector<Mount> mounts;
    ~VolumeTable() {
        for (VolumeRecord* v : entries) delete v;
    }
};

VolumeTable& Table() {
    static VolumeTable table;
    return table;
}

std::string gMountTablePath = "/proc/self/mounts";
bool gFloppyOffline = false;

// [QNSetup] SkipVol: mount points to treat as absent, separated by blanks, commas or semicolons.
struct SkipList {
    bool read = false;
    std::vector<std::string> points;
};

SkipList& Skipped() {
    static SkipList list;
    return list;
}

void ReadSkipList() {
    SkipList& list = Skipped();
    if (list.read) return;
    // Set before the setting is read, so that an empty list is also read only once.
    list.read = true;
    char text[80] = {};
    GetSettingString("QNSetup", "SkipVol", "", text, sizeof(text));
    std::string token;
    for (const char* p = text;; ++p) {
        // The terminating zero counts as a separator too, so the last token is stored before the
        // loop ends. In "/mnt/a, /mnt/b" the comma stores "/mnt/a", the blank finds an empty token
        // and stores nothing, and the end stores "/mnt/b".
        if (*p == 0 || *p == ' ' || *p == ',' || *p == ';' || *p == '\t') {
            if (!token.empty()) {
                // IsSkipped compares whole texts, and mount points are listed without a closing
                // slash, so "/mnt/a/" has to become "/mnt/a" to match.
                StripTrailingSeparator(&token);
                list.points.push_back(token);
            }
            token.clear();
            if (*p == 0) break;
        } else {
            token.push_back(*p);
        }
    }
    if (!list.points.empty()) {
        std::string line = "INI directive to ignore (mark as offline) volumes";
        for (const std::string& point : list.points) line += " " + point;
        FileLogLine("%s", line.c_str());
    }
}

// Only the exact mount point is skipped: "/mnt/a" in the list leaves a mount at "/mnt/a/b" in use.
bool IsSkipped(const std::string& point) {
    ReadSkipList();
    for (const std::string& p : Skipped().points) {
        if (p == point) return true;
    }
    return false;
}

// Mount-table fields escape blanks and backslashes as octal sequences.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7') {
            // The three octal digits weigh 64, 8 and 1: \040 gives 0 + 32 + 0 = 32, a blank, and
            // \134 gives 64 + 24 + 4 = 92, a backslash.
            int v = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
            out.push_back(static_cast<char>(v));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// File systems of these types get no drive number at all. The type tmpfs is not among them, so it
// stays in the table and is reported as a RAM disk.
bool IsPseudoFileSystem(const std::string& type) {
    static const char* const kPseudo[] = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs",
        "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "nsfs",
        "rpc_pipefs", "efivarfs", "devtmpfs", "selinuxfs",
    };
    for (const char* p : kPseudo) {
        if (type == p) return true;
    }
    return false;
}

// Fills the mount list once; later calls return at once until RefreshVolumes(true) clears
// mountsRead. When the table cannot be opened the list still gets its root entry, so drive 0 is
// there in every case.
void ReadMounts() {
    VolumeTable& t = Table();
    if (t.mountsRead) return;
    t.mountsRead = true;
    t.mounts.clear();
    // The "e" makes the descriptor close on exec, so programs started meanwhile do not inherit it.
    FILE* f = std::fopen(gMountTablePath.c_str(), "re");
    std::vector<Mount> found;
    if (f) {
        char line[4096];
        while (std::fgets(line, sizeof(line), f)) {
            char source[1024], point[2048], type[256];
            // Each width is one less than its buffer, leaving room for the terminating zero. Lines
            // with fewer than three fields are passed over.
            if (std::sscanf(line, "%1023s %2047s %255s", source, point, type) != 3) continue;
            Mount m{Unescape(source), Unescape(point), type};
            if (IsPseudoFileSystem(m.type)) continue;
            bool dup = false;
            for (Mount& old : found) {
                if (old.point == m.point) {
                    old = m;  // the later mount hides the earlier one
                    dup = true;
                }
            }
            if (!dup) found.push_back(m);
        }
        std::fclose(f);
    }
    // The root comes first: it is the one fixed volume every path falls back to.
    bool haveRoot = false;
    for (const Mount& m : found) {
        if (m.point == "/") {
            // Mounts listed as "/boot", "/", "/home" end up as "/", "/boot", "/home", so the root
            // is drive 0 and the others keep their order.
            t.mounts.insert(t.mounts.begin(), m);
            haveRoot = true;
        } else {
            t.mounts.push_back(m);
        }
    }
    if (!haveRoot) t.mounts.insert(t.mounts.begin(), Mount{"", "/", ""});
}

// Meant for real drive numbers. Logical volumes all share kLogicalVolumeDrive, which is why
// AddLogicalVolume compares the name as well.
VolumeRecord* FindMutableByDrive(int16_t drive) {
    for (VolumeRecord* v : Table().entries) {
        if (v->drive == drive) return v;
    }
    return nullptr;
}

void Append(VolumeRecord* v) {
    VolumeTable& t = Table();
    if (!t.entries.empty()) t.entries.back()->next = v;
    t.entries.push_back(v);
}

StatusCode AddDriveVolume(int16_t drive, const std::string& root) {
    VolumeRecord* v = FindMutableByDrive(drive);
    if (!v) {
        v = new (std::nothrow) VolumeRecord();
        if (!v) return kFsNoMemory;
        // The counter is raised before use, so the first id is 1. A drive that already has a
        // record keeps its id, and only its path is brought up to date.
        v->id = ++Table().counter;
        v->drive = drive;
        v->name = root;
        Append(v);
    }
    v->path = root;
    return 0;
}

// Adds the volume or, when a logical volume of that name is known, points the existing record to
// the folder's present path and keeps its id.
StatusCode AddLogicalVolume(const char* name, CDiskFile* folder) {
    if (std::strlen(name) > kMaxNameBytes) return kFsTooLong;
    std::string path = folder->FullPath();
    if (path.empty()) return kFsTooLong;
    VolumeRecord* v = nullptr;
    for (VolumeRecord* e : Table().entries) {
        if (e->drive == kLogicalVolumeDrive && e->name == name) v = e;
    }
    if (!v) {
        v = new (std::nothrow) VolumeRecord();
        if (!v) return kFsNoMemory;
        v->id = ++Table().counter;
        v->drive = kLogicalVolumeDrive;
        Append(v);
    }
    v->name = name;
    v->path = path;
    v->reference = 0;
    return 0;
}

StatusCode ScanLogicalVolumes() {
    std::unique_ptr<CDiskFile> dir(CDiskFile::New());
    if (!dir) return kFsNoMemory;
    StatusCode e = dir->SetSpecialFolder(kFolderDocuments);
    if (e == 0) e = dir->ChangeFolder("Volumes", false);
    // The program's folder is tried only when Documents, or a "Volumes" folder inside it, cannot
    // be reached. The two places are not merged.
    if (e != 0) {
        e = dir->SetProgramFolder();
        if (e == 0) e = dir->ChangeFolder("Volumes", false);
    }
    if (e != 0) return kFsNotFound;
    FolderEntry entry;
    e = dir->ListFirst(&entry, 0);
    while (e == 0) {
        std::unique_ptr<CDiskFile> sub(CDiskFile::New());
        // ChangeFolder with allowMissing false succeeds only for an existing folder, so plain
        // files in the listing drop out here. The separate object leaves dir in place for the rest
        // of the listing.
        if (sub && sub->CopyLocationFrom(dir.get()) == 0 && sub->ChangeFolder(entry.name, false) == 0) {
            AddLogicalVolume(entry.name, sub.get());
        }
        e = dir->ListNext(&entry);
    }
    dir->ListEnd();
    // Reaching the end of the listing is the normal way out and counts as success; other errors
    // are passed on.
    return e == kFsEndOfFile ? 0 : e;
}

void ScanDrives() {
    ReadMounts();
    const std::vector<Mount>& mounts = Table().mounts;
    // Drive numbers are int16_t, hence the upper bound. An absent mount gets no volume but still
    // uses up its index, so the numbers of those after it do not shift. GetDriveKind calls
    // ReadMounts again, which does nothing by now, so the reference to the list stays valid.
    for (size_t i = 0; i < mounts.size() && i < 0x7FFF; ++i) {
        if (GetDriveKind(static_cast<int16_t>(i)) != kDriveAbsent) {
            AddDriveVolume(static_cast<int16_t>(i), mounts[i].point);
        }
    }
}

void EnsureTable() {
    if (Table().needsRefresh) RefreshVolumes(false);
}

// Picks the volume with the longest path that holds the given one. With volumes at "/" and
// "/srv/data", the path "/srv/data/a.txt" fits both, and length 9 beats length 1. Between equal
// lengths the earlier entry stays, as the comparison is strict.
const VolumeRecord* FindLongestHolder(const char* path) {
    const VolumeRecord* best = nullptr;
    for (const VolumeRecord* v : Table().entries) {
        if (PathStartsWith(v->path.c_str(), path) && (!best || v->path.size() > best->path.size())) best = v;
    }
    return best;
}

// Writes a length byte and then the text, cut to max bytes. The buffer needs max + 1 bytes, and
// max must not exceed 255, the most that the length byte can hold.
void ToP(const std::string& s, unsigned char* out, size_t max) {
    size_t n = std::min(s.size(), max);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, s.data(), n);
}

}  // namespace

// Puts the table and the skip list back to their starting state, so the next lookup scans again
// from the given file, or from the system's own table for null. The records are deleted, so
// pointers from the FindVolume functions must not be used after this.
void SetMountTableForTest(const char* path) {
    gMountTablePath = path ? path : "/proc/self/mounts";
    VolumeTable& t = Table();
    for (VolumeRecord* v : t.entries) delete v;
    t.entries.clear();
    t.counter = 0;
    t.defaultId = kNoVolume;
    t.needsRefresh = true;
    t.mountsRead = false;
    t.mounts.clear();
    Skipped() = SkipList{};
}

// Types that are not listed, the empty one included, count as fixed disks; only a null type is
// unknown.
int32_t DriveKindForFileSystem(const char* type) {
    if (!type) return kDriveUnknown;
    std::string t(type);
    if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "sshfs" ||
        t == "fuse.sshfs" || t == "9p") {
        return kDriveNetwork;
    }
    if (t == "iso9660" || t == "udf") return kDriveCdRom;
    if (t == "tmpfs" || t == "ramfs") return kDriveRamDisk;
    if (t == "vfat" || t == "exfat" || t == "msdos") return kDriveRemovable;
    return kDriveFixed;
}

void RefreshVolumes(bool force) {
    VolumeTable& t = Table();
    if (!t.needsRefresh && !force) return;
    // Cleared before the scans, so that a lookup made while they run finds the table marked as
    // fresh and does not start another refresh through EnsureTable.
    t.needsRefresh = false;
    // Without force the mounts already read are used again; with it the mount table is read anew.
    if (force) t.mountsRead = false;
    ScanDrives();
    // The result is ignored because having no "Volumes" folder is an ordinary case. This has to
    // come before the default is chosen, as a logical volume may be the closest holder of the
    // program's folder.
    ScanLogicalVolumes();
    // Once found, the default volume is kept through later refreshes, forced ones included.
    if (t.defaultId == kNoVolume) {
        std::string folder;
        if (GetProgramFolder(&folder)) {
            if (const VolumeRecord* v = FindLongestHolder(folder.c_str())) t.defaultId = v->id;
        }
    }
}

int ZWDrivesAvailable() { return 1; }

int16_t ZWGetDefaultDrive() {
    EnsureTable();
    return Table().defaultId;
}

StatusCode ZWGetIndDrive(int16_t index, int16_t* volumeId) {
    if (!volumeId) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "pDriveID != 0", "files/drives", __LINE__);
        return kFsInvalid;
    }
    // Index 0 starts a new enumeration and so reads the mounts again; higher indexes go on with
    // the same table. Callers count up from 0 until kFsEndOfFile. The index is a position in the
    // table, not a volume id.
    if (index == 0) RefreshVolumes(true);
    else EnsureTable();
    const auto& entries = Table().entries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) {
        *volumeId = kNoVolume;
        return kFsEndOfFile;
    }
    *volumeId = entries[index]->id;
    return 0;
}

// The record still belongs to the table. A later refresh may change its path in place, so copy
// what has to stay the same.
const VolumeRecord* FindVolumeById(int16_t id) {
    EnsureTable();
    for (const VolumeRecord* v : Table().entries) {
        if (v->id == id) return v;
    }
    return nullptr;
}

const VolumeRecord* FindVolumeByDrive(int16_t drive) {
    EnsureTable();
    return FindMutableByDrive(drive);
}

const VolumeRecord* FindVolumeByName(const char* name) {
    EnsureTable();
    if (!name) return nullptr;
    // The comparison is exact and the earliest match wins. A drive's name is the mount point it
    // was created with, a logical volume's the name of its folder.
    for (const VolumeRecord* v : Table().entries) {
        if (v->name == name) return v;
    }
    return nullptr;
}

StatusCode GetVolumeIdByName(const char* name, int16_t* id) {
    const VolumeRecord* v = FindVolumeByName(name);
    if (id) *id = v ? v->id : kNoVolume;
    return v ? 0 : kFsVolumeUnavailable;
}

int32_t GetVolumeCount() {
    EnsureTable();
    return static_cast<int32_t>(Table().entries.size());
}

int16_t GetVolumeDrive(int16_t id) {
    const VolumeRecord* v = FindVolumeById(id);
    // An unknown id gives the same answer as a logical volume, so this result alone does not show
    // that the volume exists.
    return v ? v->drive : kLogicalVolumeDrive;
}

int16_t GetDriveVolume(int16_t drive) {
    const VolumeRecord* v = FindVolumeByDrive(drive);
    return v ? v->id : kNoVolume;
}

// The drive of a volume: its own, or for a logical volume the mount that holds its folder.
static int16_t DriveOfVolume(const VolumeRecord* v) {
    if (v->drive != kLogicalVolumeDrive) return v->drive;
    int16_t drive = kLogicalVolumeDrive;
    // Callers take kLogicalVolumeDrive to mean that no drive was found, and report the volume as
    // absent or unavailable.
    if (DriveNumberFromPath(v->path.c_str(), &drive) != 0) return kLogicalVolumeDrive;
    return drive;
}

int ZWIsDriveOnline(int16_t volumeId) {
    const VolumeRecord* v = FindVolumeById(volumeId);
    if (!v) return 0;
    // A drive is online when its mount is neither skipped nor missing its folder; a logical volume
    // only needs its own path to exist.
    if (v->drive != kLogicalVolumeDrive) return DriveExists(v->drive);
    return FileExists(v->path.c_str(), true);
}

// A logical volume reports the kind of the mount that holds it, so one kept on an nfs mount is a
// network drive.
int32_t ZWGetDriveKind(int16_t volumeId) {
    const VolumeRecord* v = FindVolumeById(volumeId);
    if (!v) return kDriveAbsent;
    int16_t drive = DriveOfVolume(v);
    return drive == kLogicalVolumeDrive ? kDriveAbsent : GetDriveKind(drive);
}

StatusCode ZWGetDriveName(int16_t volumeId, std::string* out) {
    const VolumeRecord* v = FindVolumeById(volumeId);
    if (!v) return kFsVolumeUnavailable;
    if (out) *out = v->name;
    return 0;
}

StatusCode ZWGetDrivePath(int16_t volumeId, std::string* out) {
    const VolumeRecord* v = FindVolumeById(volumeId);
    if (!v) return kFsVolumeUnavailable;
    // The output may be null, in which case the call only tells whether the id is known.
    if (out) *out = v->path;
    return 0;
}

StatusCode ZWGetDriveOfPath(const char* path, int16_t* volumeId) {
    EnsureTable();
    if (volumeId) *volumeId = kNoVolume;
    if (!path || path[0] != '/') return kFsVolumeUnavailable;
    // Logical volumes take part in the search, so a path inside one gives that volume's id and not
    // the id of the mount beneath it.
    const VolumeRecord* v = FindLongestHolder(path);
    if (!v) return kFsVolumeUnavailable;
    if (volumeId) *volumeId = v->id;
    return 0;
}

StatusCode ZWGetDriveSpace(int16_t volumeId, uint32_t* freeKB, uint32_t* totalKB) {
    const VolumeRecord* v = FindVolumeById(volumeId);
    if (!v) return kFsVolumeUnavailable;
    int16_t drive = DriveOfVolume(v);
    if (drive == kLogicalVolumeDrive) return kFsVolumeUnavailable;
    return GetDiskSpace32(drive, freeKB, totalKB);
}

StatusCode ZWGetDriveInfo(int16_t volumeId, bool useWorker, uint32_t flags, DriveInfo* info) {
    // The request carries the volume id in x, the flags in y and the caller's DriveInfo in a. The
    // result goes through MapFileSystemError before it is returned.
    FileOpRequest r;
    r.op = kFileOpVolInfo;
    r.x = volumeId;
    r.y = static_cast<int32_t>(flags);
    r.a = info;
    StatusCode code = MapFileSystemError(RunFileRequest(&r, useWorker));
    if (code) FileLogLine("Debug: ZWGetDriveInfo(%d) returned error %d.", volumeId, code);
    return code;
}

StatusCode ZWGetDriveInfoDirect(int16_t volumeId, uint32_t flags, DriveInfo* info) {
    if (!info) return kFsInvalid;
    const VolumeRecord* v = FindVolumeById(volumeId);
    if (!v) return kFsVolumeUnavailable;
    int16_t drive = DriveOfVolume(v);
    if (drive == kLogicalVolumeDrive) return kFsVolumeUnavailable;
    StatusCode e = GetDriveVolumeInfo(drive, flags, info);
    // GetDriveVolumeInfo works by drive and stores the drive number as the id; it is replaced by
    // the volume id the caller knows, on failure as well.
    info->id = volumeId;
    return e;
}

void ZWSetFloppyOffline(bool on) { gFloppyOffline = on; }

// ---- drive side ----

int32_t GetDriveKindAndRoot(int16_t drive, std::string* root) {
    ReadMounts();
    const std::vector<Mount>& mounts = Table().mounts;
    if (drive < 0 || static_cast<size_t>(drive) >= mounts.size()) return kDriveAbsent;
    const Mount& m = mounts[drive];
    if (IsSkipped(m.point)) return kDriveAbsent;
    // The root is handed out before the folder test, so it can be filled in even when the answer
    // is kDriveAbsent. Go by the returned kind.
    if (root) *root = m.point;
    if (!IsFolderPath(m.point.c_str())) return kDriveAbsent;
    int32_t kind = DriveKindForFileSystem(m.type.c_str());
    if (kind == kDriveFloppy && gFloppyOffline) return kDriveAbsent;
    return kind;
}

int32_t GetDriveKind(int16_t drive) { return GetDriveKindAndRoot(drive, nullptr); }
int DriveExists(int16_t drive) { return GetDriveKind(drive) != kDriveAbsent ? 1 : 0; }

StatusCode DriveNumberFromPath(const char* path, int16_t* drive) {
    if (drive) *drive = kLogicalVolumeDrive;
    if (!path || path[0] != '/') return kFsVolumeUnavailable;
    ReadMounts();
    const std::vector<Mount>& mounts = Table().mounts;
    int best = -1;
    for (size_t i = 0; i < mounts.size(); ++i) {
        // The longest mount point that holds the path wins, as in FindLongestHolder, but over
        // drives only. The skip list is not looked at here, so the number found may belong to a
        // drive that GetDriveKind calls absent.
        if (PathStartsWith(mounts[i].point.c_str(), path) &&
            (best < 0 || mounts[i].point.size() > mounts[best].point.size())) {
            best = static_cast<int>(i);
        }
    }
    if (best < 0) return kFsVolumeUnavailable;
    if (drive) *drive = static_cast<int16_t>(best);
    return 0;
}

StatusCode GetDriveLetterName(int16_t drive, std::string* out) {
    ReadMounts();
    if (drive < 0 || static_cast<size_t>(drive) >= Table().mounts.size()) return kFsBadArgument;
    if (out) *out = Table().mounts[drive].point;
    return 0;
}

StatusCode GetIndexedDriveNumber(int16_t index, int16_t* drive) {
    if (!drive) {
        FileLogLine("Assertion failed: %s, file %s, line %d", "pDrive != 0", "files/drives", __LINE__);
        return kFsInvalid;
    }
    if (index < 0) return kFsInvalid;
    ReadMounts();
    if (static_cast<size_t>(index) >= Table().mounts.size()) return kFsEndOfFile;
    *drive = index;
    return 0;
}

int16_t GetProgramDrive() {
    static int16_t programDrive = kLogicalVolumeDrive;
    // The starting value doubles as the mark for not yet found: a failed search is tried again at
    // the next call, while a success is kept for the life of the process.
    if (programDrive == kLogicalVolumeDrive) {
        std::string folder;
        if (GetProgramFolder(&folder)) DriveNumberFromPath(folder.c_str(), &programDrive);
    }
    return programDrive;
}

StatusCode GetDiskSpaceBytes(int16_t drive, uint64_t* freeBytes, uint64_t* totalBytes) {
    // The outputs are zeroed first, so they hold 0 on every failure; the KB versions below pass
    // these zeros on.
    if (freeBytes) *freeBytes = 0;
    if (totalBytes) *totalBytes = 0;
    std::string root;
    if (GetDriveKindAndRoot(drive, &root) == kDriveAbsent) return kFsNotFound;
    struct statvfs s;
    if (statvfs(root.c_str(), &s) != 0) return kFsNotFound;
    // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
    // of f_frsize. The cast comes before the multiplication so that it is done in 64 bits:
    // 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, too many for 32.
    if (freeBytes) *freeBytes = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
    if (totalBytes) *totalBytes = static_cast<uint64_t>(s.f_blocks) * s.f_frsize;
    return 0;
}

StatusCode GetDiskSpaceUnits(int16_t drive, uint64_t* freeKB, uint64_t* totalKB) {
    uint64_t f = 0, t = 0;
    StatusCode e = GetDiskSpaceBytes(drive, &f, &t);
    // The division rounds down, so 1535 bytes count as 1 KB.
    if (freeKB) *freeKB = f / 1024;
    if (totalKB) *totalKB = t / 1024;
    return e;
}

StatusCode GetDiskSpace32(int16_t drive, uint32_t* freeKB, uint32_t* totalKB) {
    uint64_t f = 0, t = 0;
    StatusCode e = GetDiskSpaceUnits(drive, &f, &t);
    // Sizes are capped at the largest signed 32-bit value, just under 2 TiB in KB, and do not wrap
    // round: 3 TiB is 3221225472 KB and is reported as 2147483647.
    if (freeKB) *freeKB = static_cast<uint32_t>(std::min<uint64_t>(f, 2147483647u));
    if (totalKB) *totalKB = static_cast<uint32_t>(std::min<uint64_t>(t, 2147483647u));
    return e;
}

// Gives the source field of the mount. The kind is not checked, so a local drive gives its own
// source here.
StatusCode GetNetworkDriveName(int16_t drive, std::string* out) {
    if (out) out->clear();
    ReadMounts();
    if (drive < 0 || static_cast<size_t>(drive) >= Table().mounts.size()) return kFsVolumeUnavailable;
    if (out) *out = Table().mounts[drive].source;
    return 0;
}

StatusCode GetDriveVolumeInfo(int16_t drive, uint32_t flags, DriveInfo* info) {
    if (!info) return kFsInvalid;
    std::string root;
    int32_t kind = GetDriveKindAndRoot(drive, &root);
    *info = DriveInfo{};
    info->id = drive;
    // The id, the kind if asked for and the CD-ROM flags are stored before the absent drive is
    // turned away, so a caller can read them even after that error.
    if (flags & kDriveInfoKind) info->kind = kind;
    if (kind == kDriveCdRom) info->flags |= 4 | 8;
    if (kind == kDriveAbsent) return kFsVolumeUnavailable;
    // A request for the space alone skips the naming work and goes straight to the sizes below.
    if (flags != kDriveInfoSpace) {
        if (flags & kDriveInfoRoot) ToP(root, info->root, 255);
        struct statvfs s;
        if (statvfs(root.c_str(), &s) != 0 && kind != kDriveNetwork) return kFsVolumeUnavailable;
        // A file system has no label here: the mount point's last name stands in, the root for "/".
        std::string label;
        SplitFilePath(root.c_str(), nullptr, &label);
        if (label.empty()) label = root;
        std::string remote;
        if (kind == kDriveNetwork) {
            StatusCode e = GetNetworkDriveName(drive, &remote);
            if (e) return e;
        }
        // A drive with no remote name shows its label in brackets: a local mount at "/mnt/data"
        // has the label "data" and appears as "[data]". A network drive shows its mount source.
        std::string display = remote.empty() ? "[" + label + "]" : remote;
        if (flags & kDriveInfoLabel) ToP(label, info->label, 255);
        if (flags & kDriveInfoDisplayName) ToP(display, info->displayName, 171);
        if (flags & kDriveInfoSerial) info->serial = static_cast<uint32_t>(s.f_fsid);
        if (!(flags & kDriveInfoSpace)) return 0;
    }
    uint32_t freeKB = 0, totalKB = 0;
    // The sizes are 0 when this fails, and the fields filled in above are kept alongside the
    // error.
    StatusCode e = GetDiskSpace32(drive, &freeKB, &totalKB);
    info->freeKB = freeKB;
    info->totalKB = totalKB;
    return e;
}
