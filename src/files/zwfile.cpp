// The file interface's own behaviour: the location search over the special folders, creation
// under Documents, Open with its copy-to-Documents retry, location copies and the base copy.
#include "files/zwfile.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "diagnostics/base/tasks.h"
#include "files/diskfile.h"
#include "files/fslog.h"
#include "files/pathutil.h"

namespace {

// Holds at most 63 bytes and the NUL. When it is empty, the search and CreateLocation leave this
// folder level out.
char gAppFolderName[64] = "Quillane";
bool gDefaultUseWorker = true;
uint32_t gDefaultOptions = 0;
// The constructor does not copy this pair; an object takes it over when SetYieldCallback is called
// with a null callback.
int32_t gDefaultYieldArgument = 0;
FileYieldCallback gDefaultYieldCallback = nullptr;
FileDialogHooks gDialogHooks;

// The first byte is the length and the text follows without a NUL, so at most 255 bytes; null
// gives an empty string.
std::string FromP(const unsigned char* p) {
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}


}  // namespace

// Returns the hooks that were in force, so that a caller can put them back afterwards.
FileDialogHooks SetFileDialogHooks(const FileDialogHooks& hooks) {
    FileDialogHooks previous = gDialogHooks;
    gDialogHooks = hooks;
    return previous;
}

const FileDialogHooks& GetFileDialogHooks() { return gDialogHooks; }

ZWFile* ZWFile::New() { return CDiskFile::New(); }

ZWFile::ZWFile() {
    ZWFile::ResetLocation();
    optionA_ = false;
    useWorker_ = gDefaultUseWorker;
    // The two flag bits are masked out because optionA_ and useWorker_ carry them. SetOptionBits
    // and SetSpec mask them too, and GetSpec joins them in again.
    options_ = gDefaultOptions & ~(kSpecOptionA | kSpecUseWorker);
    yieldArgument_ = 0;
    yieldCallback_ = nullptr;
}

ZWFile::~ZWFile() = default;

// Null counts as the empty name. A name of 64 bytes or more is refused and the old one stays,
// since the copy needs room for its NUL.
StatusCode ZWFile::SetAppFolderName(const char* name) {
    if (!name) name = "";
    size_t n = std::strlen(name);
    if (n >= sizeof(gAppFolderName)) return kFsTooLong;
    std::memcpy(gAppFolderName, name, n + 1);
    return 0;
}

StatusCode ZWFile::SetAppFolderNameP(const unsigned char* name) {
    std::string s = FromP(name);
    return SetAppFolderName(s.c_str());
}

const char* ZWFile::GetAppFolderName() { return gAppFolderName; }
void ZWFile::SetDefaultUseWorker(bool flag) { gDefaultUseWorker = flag; }
void ZWFile::SetDefaultOptions(uint32_t options) { gDefaultOptions = options; }
void ZWFile::SetDefaultYieldCallback(int32_t argument, FileYieldCallback callback) {
    gDefaultYieldArgument = argument;
    gDefaultYieldCallback = callback;
}

// The process-wide callback goes first; the task yield is used only when no callback is set and
// the worker default is on.
void ZWFile::YieldDefault() {
    if (gDefaultYieldCallback) gDefaultYieldCallback(gDefaultYieldArgument);
    else if (gDefaultUseWorker) ZWTaskYield();
}

void ZWFile::SetOptionBits(uint32_t bits, bool on) {
    bits &= ~(kSpecOptionA | kSpecUseWorker);
    if (on) options_ |= bits;
    else options_ &= ~bits;
}

// A null callback means the process-wide default, and the argument passed with it is ignored. The
// default is copied now, so a later SetDefaultYieldCallback does not reach this object.
void ZWFile::SetYieldCallback(int32_t argument, FileYieldCallback callback) {
    if (callback) {
        yieldArgument_ = argument;
        yieldCallback_ = callback;
    } else {
        yieldArgument_ = gDefaultYieldArgument;
        yieldCallback_ = gDefaultYieldCallback;
    }
}

void ZWFile::Yield() {
    if (yieldCallback_) yieldCallback_(yieldArgument_);
    else if (useWorker_) ZWTaskYield();
}

StatusCode ZWFile::WriteCString(const char* text) {
    if (!text) return 0;
    return Write(text, static_cast<int64_t>(std::strlen(text)));
}

StatusCode ZWFile::WritePString(const unsigned char* ptext) {
    if (!ptext) return 0;
    // The length byte sets the count, so NUL bytes inside the text are written as well.
    return Write(ptext + 1, ptext[0]);
}

std::string ZWFile::FullPath() {
    std::string path(kMaxPathBytes + 1, '\0');
    if (GetFullPath(path.data(), path.size()) != 0) return {};
    // Cuts the buffer back from its full size to the text before the first NUL.
    path.resize(std::strlen(path.c_str()));
    return path;
}

std::string ZWFile::NameText() {
    std::string name;
    if (GetName(&name) != 0) return {};
    return name;
}

// ---- location record ----

StatusCode ZWFile::InitResolvedLocation() {
    // An existing record is cleared and reused. Kind 0 in the fresh record means that no location
    // has been found yet.
    if (!location_) {
        location_.reset(new (std::nothrow) ResolvedLocation());
        if (!location_) return kFsNoMemory;
    } else {
        *location_ = ResolvedLocation{};
    }
    return 0;
}

// A null source removes this object's record, which also turns off the copy retry in Open and the
// merged listing.
StatusCode ZWFile::CopyResolvedLocation(const ResolvedLocation* source) {
    if (!source) {
        location_.reset();
        return 0;
    }
    // Without this test, copying the record onto itself would clear it in InitResolvedLocation
    // before it is read.
    if (location_.get() == source) return 0;
    StatusCode e = InitResolvedLocation();
    if (e) return e;
    *location_ = *source;
    return 0;
}

// ---- special folders and the location search ----

StatusCode ZWFile::SetSpecialFolder(int32_t kind) {
    std::string folder;
    switch (kind) {
    case kFolderDocuments:
        if (!GetDocumentsFolder(&folder)) return kFsNotFound;
        break;
    case kFolderProgram:
    case kFolderProgramSelf:
        if (!GetProgramFolder(&folder)) return kFsNotFound;
        break;
    case kFolderProgramDrive:
        if (!GetProgramFolder(&folder)) return kFsNotFound;
        TruncateToDriveRoot(&folder);
        break;
    case kFolderTemp:
        if (!GetTempFolder(&folder)) return kFsNotFound;
        break;
    default:
        // The base knows kinds 7 to 11 only. For kinds 1 to 4 it ends here, and SetLocation then
        // simply goes on to the next kind.
        return kFsUnsupported;
    }
    return SetPathC(folder.c_str());
}

StatusCode ZWFile::SetProgramFolder() { return SetSpecialFolder(kFolderProgram); }
StatusCode ZWFile::SetProgramDrive() { return SetSpecialFolder(kFolderProgramDrive); }
StatusCode ZWFile::SetDocumentsFolder() { return SetSpecialFolder(kFolderDocuments); }
StatusCode ZWFile::SetTempFolder() { return SetSpecialFolder(kFolderTemp); }

// Builds the path step by step in this object, so a failed try leaves the object pointing at the
// place last tried. The record is filled in only when the file or folder exists.
StatusCode ZWFile::TryLocationKind(int32_t kind, const char* folder, const char* name) {
    StatusCode result = SetSpecialFolder(kind);
    // With folder "Data" and name "a.txt", kind 1 gives Quillane/Data/a.txt under its special
    // folder, kinds 5, 7 and 8 give Data/a.txt, and kind 9 gives a.txt alone.
    if (result == 0 && kind != 5 && kind != 7 && kind != 8 && kind != 9 && gAppFolderName[0]) {
        result = ChangeFolder(gAppFolderName, false);
    }
    if (result == 0 && kind != 9 && folder && *folder) result = ChangeFolder(folder, false);
    if (result == 0) result = SetName(name ? name : "", false);
    if (result == 0) {
        if (!Exists()) return kFsNotFound;
        if (location_) {
            location_->folder = folder ? folder : "";
            location_->kind = kind;
        }
    }
    return result;
}

// The lowest kind that has the file wins. When none has it, the record keeps kind 0 and the result
// is the error from kind 9.
StatusCode ZWFile::SetLocation(const char* folder, const char* name) {
    StatusCode result = InitResolvedLocation();
    if (result) return result;
    location_->kind = 0;
    for (int32_t kind = 1; kind <= 9; ++kind) {
        result = TryLocationKind(kind, folder, name);
        if (result == 0) break;
    }
    return result;
}

StatusCode ZWFile::SetLocationP(const unsigned char* folder, const unsigned char* name) {
    std::string f = FromP(folder), n = FromP(name);
    return SetLocation(f.c_str(), n.c_str());
}

StatusCode ZWFile::CreateLocation(const char* folder, const char* name) {
    StatusCode result = InitResolvedLocation();
    if (result) return result;
    location_->kind = 0;
    result = SetDocumentsFolder();
    if (gAppFolderName[0]) {
        result = SetName(gAppFolderName, false);
        if (result == 0) {
            // The result is not looked at because the folder may already be there; the
            // ChangeFolder that follows decides whether it can be used.
            CreateFolder();
            result = ChangeFolder(gAppFolderName, false);
        }
    }
    if (folder && *folder && result == 0) {
        result = SetName(folder, false);
        if (result == 0) {
            CreateFolder();
            result = ChangeFolder(folder, false);
        }
    }
    if (result == 0) {
        result = SetName(name ? name : "", false);
        if (result == 0) result = Create();
    }
    if (result) return result;
    if (!Exists()) return kFsNotFound;
    if (location_) {
        location_->folder = folder ? folder : "";
        // Kind 1 marks the file as lying under Documents, so Open does not try to make another
        // copy of it.
        location_->kind = 1;
    }
    return 0;
}

StatusCode ZWFile::CreateLocationP(const unsigned char* folder, const unsigned char* name) {
    std::string f = FromP(folder), n = FromP(name);
    return CreateLocation(f.c_str(), n.c_str());
}

// ---- open ----

StatusCode ZWFile::OpenReadWrite() { return Open(fsRead | fsWrite, kShareNone); }

// The retry runs only for an access with the write bit (2 or 3) and a record of kind 2 or higher.
// Until SetSpec below, a failure leaves this object naming the original file, and the caller gets
// the first error.
StatusCode ZWFile::Open(int32_t access, int32_t share) {
    StatusCode first = OpenHandle(access, share);
    if (first == 0 || !location_ || (access != 2 && access != 3) || location_->kind == 0 ||
        location_->kind == 1) {
        return first;
    }
    // The file was found somewhere the user may not write (the program's folder, a shared data
    // folder): work on a copy under Documents instead, and say so in the log.
    std::unique_ptr<CDiskFile, void (*)(CDiskFile*)> copy(CDiskFile::New(), [](CDiskFile* f) {
        // The copy is released through Dispose on every return path, in place of a plain delete.
        if (f) f->Dispose();
    });
    if (!copy) return first;
    // Taken now for the log line, because SetSpec below makes this object name the copy.
    std::string original = FullPath();
    std::string name;
    if (GetName(&name) != 0) return first;
    if (copy->CreateLocation(location_->folder.c_str(), name.c_str()) != 0) return first;
    // CopyTo opens this file with fsRead, and the copy has kind 1, so the nested Open calls cannot
    // enter this retry again.
    if (CopyTo(copy.get()) != 0) {
        // Removes a partly written copy, which a later search could otherwise find in place of the
        // original.
        copy->Delete();
        return first;
    }
    // Tests that the copy opens as asked before this object is changed. It is closed again because
    // this object opens the file through its own handle.
    if (copy->OpenHandle(access, share) != 0) return first;
    copy->Close();
    FileSpec fileSpec;
    // The text pointers in the record belong to the copy object, so the copy must stay alive until
    // SetSpec has read them.
    if (copy->GetSpec(&fileSpec) != 0) return first;
    if (SetSpec(&fileSpec) != 0) return first;
    if (CopyResolvedLocation(copy->GetResolvedLocation()) != 0) return first;
    StatusCode result = OpenHandle(access, share);
    if (result == 0) {
        if (location_) location_->kind = 1;
        FileLogLine("Open: \"%s\" cannot be written; writing to the copy \"%s\" instead", original.c_str(),
                    FullPath().c_str());
    }
    return result;
}

// ---- base operations ----

StatusCode ZWFile::CopyLocationFrom(ZWFile* other) {
    if (!other) return kFsInvalid;
    uint32_t mine = GetKindFlags();
    // The source must have at least the kind flags of this object: flags 1 accept a source with 3,
    // while flags 3 refuse a source with 1.
    if ((other->GetKindFlags() & mine) != mine) return kFsInvalid;
    FileSpec fileSpec;
    StatusCode e = other->GetSpec(&fileSpec);
    if (e == 0) e = SetSpec(&fileSpec);
    // A source without a record clears the record here, so the new location does not keep the old
    // kind.
    if (e == 0) e = CopyResolvedLocation(other->location_.get());
    return e;
}

StatusCode ZWFile::Flush() { return 0; }
StatusCode ZWFile::Reserved2() { return 0; }
// The base has no data to transfer. CopyTo relies on ReadAt and WriteAt, so it works only between
// objects that override them.
StatusCode ZWFile::ReadAt(void*, int64_t*, int64_t, int32_t) { return kFsInvalid; }
StatusCode ZWFile::WriteAt(const void*, int64_t, int64_t, int32_t) { return kFsInvalid; }
StatusCode ZWFile::ReadAtExact(void*, int64_t*, int64_t, int32_t) { return kFsInvalid; }
StatusCode ZWFile::SetFork(int32_t fork) {
    fork_ = fork;
    return 0;
}
int32_t ZWFile::GetFork() { return fork_; }
StatusCode ZWFile::GetDrive(int16_t*) { return kFsInvalid; }
uint32_t ZWFile::GetKindFlags() { return 0; }
int32_t ZWFile::GetLengthResult() { return lastResult_; }

// Adds the lengths of both forks. An error code comes back as if it were a length, so callers must
// ask GetLengthResult to tell the two apart.
int64_t ZWFile::GetLength() {
    FileInfo info;
    StatusCode e = GetFileInfo(&info, 0);
    lastResult_ = e;
    if (e) return e;
    return info.dataLength + info.resourceForkLength;
}

StatusCode ZWFile::CountFolderItems(int32_t, int32_t*) { return kFsUnsupported; }
StatusCode ZWFile::MoveFile(ZWFile*, unsigned char*) { return kFsUnsupported; }

// Copies in pieces of 65536 bytes. With 100000 bytes, the first piece goes to offset 0 and the
// remaining 34464 to offset 65536; the end of file then sets the length to 100000. After an error
// the part already written stays in the target.
StatusCode ZWFile::CopyTo(ZWFile* other) {
    if (!other) return kFsInvalid;
    constexpr int64_t kPiece = 65536;
    std::unique_ptr<char[]> block(new (std::nothrow) char[kPiece]);
    if (!block) return kFsNoMemory;
    bool openedThis = false, openedOther = false;
    StatusCode e = 0;
    // Only a file opened here is closed at the end; one that the caller had open stays open.
    if (!IsOpen()) {
        e = Open(fsRead, 0);
        if (e) return e;
        openedThis = true;
    }
    if (!other->IsOpen()) {
        e = other->Open(fsWrite, kShareNone);
        if (e == kFsNotFound) {
            // The result of Create is not needed, because the second Open shows whether the file
            // is there now.
            other->Create();
            e = other->Open(fsWrite, kShareNone);
        }
        if (e) {
            if (openedThis) Close();
            return e;
        }
        openedOther = true;
    }
    int64_t offset = 0;
    for (;;) {
        int64_t count = kPiece;
        // Absolute offsets keep the file positions untouched, which matters when the caller had
        // either file open already.
        StatusCode r = ReadAt(block.get(), &count, offset, kAtAbsoluteKeepPosition);
        // The end of file is not a failure here: the last read may still deliver bytes, which are
        // written before the loop ends.
        bool last = r == kFsEndOfFile;
        if (r != 0 && !last) {
            e = r;
            break;
        }
        ZWTaskYield();
        if (count > 0) {
            r = other->WriteAt(block.get(), count, offset, kAtAbsoluteKeepPosition);
            if (r) {
                e = r;
                break;
            }
        }
        ZWTaskYield();
        offset += count;
        if (last) {
            // Cuts off what is left of a longer old target; writing alone would keep its tail.
            e = other->SetEOF(offset);
            break;
        }
    }
    if (openedOther) other->Close();
    if (openedThis) Close();
    return e;
}

StatusCode ZWFile::ReadLine(char*, int32_t*) { return kFsInvalid; }
StatusCode ZWFile::WriteLine(const void*, int64_t*) { return kFsInvalid; }
StatusCode ZWFile::PrintF(const char*, ...) { return kFsInvalid; }
StatusCode ZWFile::WriteText(const char*, int64_t*) { return kFsInvalid; }
StatusCode ZWFile::SetReadLimit(int64_t) { return kFsInvalid; }
StatusCode ZWFile::SetLineTerminator(const char*) { return kFsInvalid; }
void ZWFile::Reserved4(int32_t) {}

// Resets the fork and the last result but leaves the location_ record as it is.
int ZWFile::ResetLocation(bool) {
    fork_ = 0;
    lastResult_ = 0;
    return 1;
}

StatusCode ZWFile::Reserved5(int16_t* out) {
    if (out) *out = 0;
    return kFsInvalid;
}
StatusCode ZWFile::Reserved6(int32_t* out) {
    if (out) *out = 0;
    return kFsInvalid;
}

StatusCode ZWFile::SetSpec(const FileSpec* fileSpec) {
    if (!fileSpec) return kFsInvalid;
    // Splits the flag word: 0x2000004 gives options_ 4, useWorker_ true and optionA_ false. The
    // base reads nothing else from the record; fork, name and folder are left to overrides.
    options_ = fileSpec->flags & ~(kSpecOptionA | kSpecUseWorker);
    optionA_ = (fileSpec->flags & kSpecOptionA) != 0;
    useWorker_ = (fileSpec->flags & kSpecUseWorker) != 0;
    return 0;
}

StatusCode ZWFile::GetSpec(FileSpec* fileSpec) {
    if (!fileSpec) return kFsInvalid;
    *fileSpec = FileSpec{};
    fileSpec->flags = options_ | (optionA_ ? kSpecOptionA : 0) | (useWorker_ ? kSpecUseWorker : 0);
    return 0;
}

StatusCode ZWFile::Reserved7(int32_t, int32_t) { return kFsInvalid; }
StatusCode ZWFile::Reserved8(int32_t) { return kFsInvalid; }
StatusCode ZWFile::Reserved9(int32_t, int32_t) { return kFsInvalid; }
StatusCode ZWFile::Reserved10(int32_t, int32_t) { return kFsInvalid; }
void ZWFile::Reserved11(int32_t, int32_t) {}
void ZWFile::Reserved12(int32_t) {}
bool ZWFile::Reserved13() { return false; }

// ---- merged listing ----

namespace {
// The list holds each name followed by a NUL, as in "a", NUL, "bc", NUL. Whole names are compared
// byte by byte, so "a" does not match "ab", and case counts.
bool SeenName(const std::string& seen, const char* name) {
    size_t pos = 0;
    while (pos < seen.size()) {
        size_t end = seen.find('\0', pos);
        if (end == std::string::npos) end = seen.size();
        if (seen.compare(pos, end - pos, name) == 0 && std::strlen(name) == end - pos) return true;
        pos = end + 1;
    }
    return false;
}
}  // namespace

// Moves the location on to the next kind (up to 8) in which the record's folder exists.
bool ZWFile::AdvanceListingKind() {
    // A copy is needed because TryLocationKind writes to the record's folder while it still reads
    // the text passed to it.
    std::string folder = location_->folder;
    // Kind 9 is left out because TryLocationKind ignores the relative folder there.
    while (location_->kind < 8) {
        location_->kind++;
        int32_t kind = location_->kind;
        // The null name becomes an empty one, so the existence test applies to the folder itself.
        if (TryLocationKind(kind, folder.c_str(), nullptr) == 0) return true;
        // Puts back this round's kind and folder, so the loop's progress does not depend on what
        // the calls inside TryLocationKind did to the record.
        location_->kind = kind;
        location_->folder = folder;
    }
    return false;
}

// Needs the record that SetLocation or CreateLocation makes; without it the answer is kFsInvalid.
// The flags are kept for ListNextAll, which starts the listing anew in each further folder.
StatusCode ZWFile::ListFirstAll(FolderEntry* entry, uint32_t flags) {
    if (!location_ || !entry) return kFsInvalid;
    location_->listingFlags = flags;
    StatusCode e = ListFirst(entry, flags);
    // Any error from ListFirst, not just an empty folder, moves the listing on to the next kind.
    // The last error is returned when no kind is left.
    while (e != 0) {
        if (location_->kind > 7 || !AdvanceListingKind()) return e;
        e = ListFirst(entry, flags);
    }
    // Assigning rather than appending drops the names of an earlier listing.
    location_->seenNames.assign(entry->name);
    location_->seenNames.push_back('\0');
    return 0;
}

StatusCode ZWFile::ListNextAll(FolderEntry* entry) {
    if (!location_ || !entry) return kFsInvalid;
    // The inner loop finds the next entry, changing folders as needed; the outer one drops names
    // already returned. If kind 1 holds a and b and kind 8 holds b and c, the caller gets a, b, c,
    // with b from kind 1.
    for (;;) {
        StatusCode e = ListNext(entry);
        while (e != 0) {
            if (location_->kind > 7 || !AdvanceListingKind()) return e;
            e = ListFirst(entry, location_->listingFlags);
        }
        if (!SeenName(location_->seenNames, entry->name)) break;
    }
    location_->seenNames.append(entry->name);
    location_->seenNames.push_back('\0');
    return 0;
}

StatusCode ZWFile::ListFirstAllP(FolderEntry* entry, uint32_t flags) { return ListFirstAll(entry, flags); }
StatusCode ZWFile::ListNextAllP(FolderEntry* entry) { return ListNextAll(entry); }
