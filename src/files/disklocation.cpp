// Locations of the disk file: setting them from paths, parts, volumes and special folders,
// moving in the folder tree, reading paths back whole or in parts, and the existence tests.
#include "files/diskfile.h"

#include <cstring>

#include "files/drives.h"
#include "files/fslog.h"
#include "files/pathutil.h"
#include "runtime/pstring.h"

// Keeps a file's place as a folder text, a name text and a fork number, and joins the two texts
// only when a whole path is asked for. Setters that start afresh, such as SetPathC and SetDrive,
// call ResetLocation, which refuses while the file is open, then fill in the texts and finish with
// LocationChanged. ChangeFolder and SetParentFolder work from the folder already set, and SetName
// needs one to be there. An empty name means that the object stands for the folder itself, which
// is what NamesFolder tests. Joined paths are limited to kMaxPathBytes, and a longer one gives
// kFsTooLong with empty output.
StatusCode CDiskFile::FullPathString(std::string* out) {
    out->assign(folder_);
    if (!name_.empty() && !AppendPathName(out, name_.c_str())) {
        out->clear();
        return kFsTooLong;
    }
    // This also covers a folder without a name, which has not been through AppendPathName.
    if (out->size() > kMaxPathBytes) {
        out->clear();
        return kFsTooLong;
    }
    return 0;
}

// Returns 0 and changes nothing while the file is open, otherwise 1; callers turn the 0 into
// kFsFileIsOpen. A running listing is ended before the folder text it was started from is cleared.
int CDiskFile::ResetLocation(bool unused) {
    if (IsOpen()) return 0;
    ListEnd();
    ZWFile::ResetLocation(unused);
    folder_.clear();
    name_.clear();
    position_ = 0;
    return 1;
}

StatusCode CDiskFile::GetSpec(FileSpec* fileSpec) {
    if (!fileSpec) return kFsInvalid;
    if (folder_.empty()) return kFsNotFound;
    ZWFile::GetSpec(fileSpec);
    fileSpec->fork = fork_;
    // Both pointers lead into this object's own strings, so they hold only until the location
    // changes or the object is destroyed.
    fileSpec->name = name_.c_str();
    fileSpec->folder = folder_.c_str();
    return 0;
}

StatusCode CDiskFile::SetSpec(const FileSpec* fileSpec) {
    if (!fileSpec) return kFsInvalid;
    if (!ResetLocation()) return kFsFileIsOpen;
    ZWFile::SetSpec(fileSpec);
    // The texts may belong to this very object: copy before assigning.
    std::string folder = fileSpec->folder ? fileSpec->folder : "";
    std::string name = fileSpec->name ? fileSpec->name : "";
    folder_ = folder;
    name_ = name;
    fork_ = fileSpec->fork;
    return LocationChanged();
}

// The old location is dropped before the new path is checked, so a bad path does not bring it
// back. An existing folder becomes the folder with no name; anything else is split, and then only
// the folder part has to exist. A path to a file that is yet to be created is therefore accepted.
StatusCode CDiskFile::SetPathC(const char* path) {
    if (!ResetLocation()) return kFsFileIsOpen;
    if (!path || !*path) return kFsInvalid;
    if (std::strlen(path) > kMaxPathBytes) return kFsTooLong;
    std::string p(path);
    StripTrailingSeparator(&p);
    if (IsFolder(p.c_str(), useWorker_)) {
        folder_ = p;
        name_.clear();
    } else {
        SplitFilePath(p.c_str(), &folder_, &name_);
        if (folder_.empty() || !IsFolder(folder_.c_str(), useWorker_)) {
            if (ReportMissingFolders()) FileLogLine("Path (%s) is not a valid directory.", folder_.c_str());
            return kFsNotFound;
        }
    }
    return LocationChanged();
}

StatusCode CDiskFile::SetPath(const unsigned char* ppath) {
    if (!ResetLocation()) return kFsFileIsOpen;
    if (!ppath || ppath[0] == 0) return kFsInvalid;
    std::string p = PStrToString(ppath);
    return SetPathC(p.c_str());
}

// Builds the location from its parts without asking the disk whether the folder exists. Root is
// required; the other parts may be null.
StatusCode CDiskFile::SetPathParts(const unsigned char* root, const unsigned char* folder,
                                   const unsigned char* name, const unsigned char* extension) {
    if (!ResetLocation()) return kFsFileIsOpen;
    if (!root || root[0] == 0) return kFsInvalid;
    folder_ = PStrToString(root);
    if (folder) {
        std::string part = PStrToString(folder);
        if (!AppendPathName(&folder_, part.c_str())) return kFsTooLong;
    }
    name_.clear();
    if (name) {
        if (name[0] > kMaxNameBytes - 1) return kFsInvalid;
        name_ = PStrToString(name);
    }
    if (extension) {
        std::string ext = PStrToString(extension);
        // The dot is supplied only when the extension lacks one: "report" with "txt" or with
        // ".txt" gives "report.txt" both times. An empty extension adds nothing, not even a dot.
        if (!ext.empty() && ext[0] != '.') {
            name_.push_back('.');
            if (name_.size() >= kMaxNameBytes) return kFsTooLong;
        }
        if (name_.size() + ext.size() > kMaxNameBytes) return kFsTooLong;
        name_ += ext;
    }
    return LocationChanged();
}

StatusCode CDiskFile::GetFullPath(char* buffer, size_t size) {
    if (!buffer || size < 2) return kFsTooLong;
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    // One byte is needed for the terminating zero: a path of 10 bytes needs a size of at least 11.
    if (path.size() >= size) return kFsTooLong;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

StatusCode CDiskFile::GetPathP(unsigned char* out, int16_t size) {
    if (!out) return kFsInvalid;
    out[0] = 0;
    std::string path;
    StatusCode e = FullPathString(&path);
    if (e) return e;
    // A path that a length-prefixed string cannot hold is refused rather than cut into another path.
    if (path.size() > 255) return kFsTooLong;
    // A negative size sets no limit. The size counts text bytes without the length byte in front
    // of them.
    if (size >= 0 && path.size() > static_cast<size_t>(size)) path.resize(static_cast<size_t>(size));
    StringToPStr(path, out);
    return 0;
}

StatusCode CDiskFile::GetPathParts(unsigned char* drive, unsigned char* folder, unsigned char* baseName,
                                   unsigned char* extension) {
    if (folder_.empty()) return kFsInvalid;
    if (drive) drive[0] = 0;
    if (folder) {
        if (folder_.size() > 255) return kFsTooLong;
        StringToPStr(folder_, folder);
    }
    // The name is split at its first dot and the extension keeps that dot: "archive.tar.gz" gives
    // "archive" and ".tar.gz", and ".profile" gives an empty base name. The drive part is left
    // empty, as the folder text already starts at the root.
    size_t dot = name_.find('.');
    if (baseName) StringToPStr(dot == std::string::npos ? name_ : name_.substr(0, dot), baseName);
    if (extension) StringToPStr(dot == std::string::npos ? std::string() : name_.substr(dot), extension);
    return 0;
}

StatusCode CDiskFile::GetName(std::string* out) {
    if (!out) return kFsTooLong;
    *out = name_;
    return 0;
}

StatusCode CDiskFile::GetNameP(unsigned char* out) {
    if (!out) return kFsTooLong;
    StringToPStr(name_, out);
    return 0;
}

StatusCode CDiskFile::GetFolderPart(int16_t index, std::string* out) {
    if (!out) return kFsInvalid;
    out->clear();
    // Index -1 asks for the innermost folder: for "/srv/data" the last slash is at 4, so the text
    // from 5 on, "data", is returned. Other negative indexes are refused, and the rest are left to
    // GetPathComponent.
    if (index == -1) {
        if (folder_.empty()) return kFsEndOfFile;
        size_t slash = folder_.rfind('/');
        if (slash == std::string::npos) *out = folder_;
        else if (slash + 1 == folder_.size()) *out = folder_;  // the root itself
        else *out = folder_.substr(slash + 1);
        return 0;
    }
    if (index < 0) return kFsInvalid;
    return GetPathComponent(folder_.c_str(), index, out);
}

StatusCode CDiskFile::GetFolderPartP(int16_t index, unsigned char* out) {
    if (!out) return kFsInvalid;
    out[0] = 0;
    std::string part;
    StatusCode e = GetFolderPart(index, &part);
    if (e == 0) StringToPStr(part, out);
    return e;
}

StatusCode CDiskFile::SetDrive(int16_t volumeId) {
    if (!ResetLocation()) return kFsFileIsOpen;
    std::string root;
    StatusCode e = ZWGetDrivePath(volumeId, &root);
    if (e) return e;
    if (!IsFolder(root.c_str(), useWorker_)) {
        if (ReportMissingFolders()) FileLogLine("Drive %u (%s) is not a valid directory.", static_cast<unsigned>(volumeId), root.c_str());
        return kFsNotFound;
    }
    folder_ = root;
    return LocationChanged();
}

StatusCode CDiskFile::GetDrive(int16_t* volumeId) {
    if (!volumeId) return kFsInvalid;
    // Having no folder is reported as an error with id 0, before the volume table is consulted.
    if (folder_.empty()) {
        *volumeId = 0;
        return kFsInvalid;
    }
    return ZWGetDriveOfPath(folder_.c_str(), volumeId);
}

StatusCode CDiskFile::SetSpecialFolder(int32_t kind) {
    static const int kCsidl[] = {kCsidlPersonal, kCsidlLocalAppData, kCsidlAppData, kCsidlCommonAppData};
    // Kinds 1 to 4 index the table as kind - 1; all others go to the base class.
    if (kind >= 1 && kind <= 4) {
        std::string folder;
        if (!GetShellFolderPath(kCsidl[kind - 1], &folder)) return kFsNotFound;
        StatusCode e = SetPathC(folder.c_str());
        // SetPathC also succeeds when only the parent exists, taking the last part as a file name.
        // NamesFolder is false in that case, so a missing special folder is reported as not found.
        if (e == 0 && !NamesFolder()) e = kFsNotFound;
        return e;
    }
    return ZWFile::SetSpecialFolder(kind);
}

StatusCode CDiskFile::SetProgramFolder() {
    if (!ResetLocation()) return kFsFileIsOpen;
    GetProgramFolder(&folder_);
    return LocationChanged();
}

StatusCode CDiskFile::SetProgramDrive() {
    if (!ResetLocation()) return kFsFileIsOpen;
    GetProgramFolder(&folder_);
    TruncateToDriveRoot(&folder_);
    return LocationChanged();
}

StatusCode CDiskFile::SetParentFolder() {
    if (IsOpen()) return kFsFileIsOpen;
    if (folder_.empty()) return kFsNotFound;
    // The copy is needed because ResetLocation clears folder_ before it can be split. The file
    // name goes too, so "/srv/data" with the name "a.txt" becomes the folder "/srv".
    std::string old = folder_;
    ResetLocation();
    SplitFilePath(old.c_str(), &folder_, nullptr);
    // Where the split yields no parent, the object stays in the folder it had instead of losing
    // its location.
    if (folder_.empty()) folder_ = old;
    return LocationChanged();
}

StatusCode CDiskFile::ChangeFolder(const char* name, bool allowMissing) {
    if (IsOpen()) return kFsFileIsOpen;
    if (!name || !*name) return kFsNoFolder;
    if (folder_.empty()) {
        ResetLocation();
        return kFsInvalid;
    }
    // NamesFolder below answers true only with an empty name and fork 0, so both are cleared
    // before the new folder is tested.
    name_.clear();
    fork_ = 0;
    if (!AppendPathName(&folder_, name)) {
        if (ReportMissingFolders()) FileLogLine("Relative folder change (%s) is not a valid directory.", folder_.c_str());
        ResetLocation();
        return kFsNotFound;
    }
    if (allowMissing || NamesFolder()) return LocationChanged();
    if (ReportMissingFolders()) FileLogLine("Relative folder change (%s) does not exist.", folder_.c_str());
    ResetLocation();
    return kFsNotFound;
}

StatusCode CDiskFile::ChangeFolderP(const unsigned char* name, bool allowMissing) {
    std::string n = PStrToString(name);
    return ChangeFolder(n.c_str(), allowMissing);
}

// Only the name changes; neither the disk nor LocationChanged is involved. A null name clears it,
// which makes the object stand for its folder.
StatusCode CDiskFile::SetName(const char* name, bool sanitize) {
    if (folder_.empty()) {
        ResetLocation();
        return kFsNotFound;
    }
    if (IsOpen()) return kFsFileIsOpen;
    if (!name) {
        name_.clear();
        return 0;
    }
    if (sanitize) {
        std::string clean(name);
        MakeValidFileName(&clean, false);
        name_ = clean;
        return 0;
    }
    // A name that is too long costs the whole location, folder included, so the caller has to set
    // the folder again before trying another name.
    if (std::strlen(name) > kMaxNameBytes) {
        ResetLocation();
        return kFsNotFound;
    }
    name_ = name;
    return 0;
}

StatusCode CDiskFile::SetNameP(const unsigned char* name, bool sanitize) {
    if (!name) return SetName(nullptr, sanitize);
    std::string n = PStrToString(name);
    return SetName(n.c_str(), sanitize);
}

bool CDiskFile::Exists() {
    std::string path;
    // A path that cannot be built, or is empty, counts as not existing, so callers get no separate
    // error for it.
    if (FullPathString(&path) != 0 || path.empty()) return false;
    return FileExists(path.c_str(), useWorker_) != 0;
}

bool CDiskFile::NamesFolder() {
    if (fork_ != 0 || !name_.empty() || folder_.empty()) return false;
    if (folder_.size() > kMaxPathBytes) return false;
    return IsFolder(folder_.c_str(), useWorker_) != 0;
}
