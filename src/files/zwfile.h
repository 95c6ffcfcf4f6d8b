// The framework's abstract file: one object names one file or folder by a location (folder path,
// file name, fork) and offers every operation on it. CDiskFile (diskfile.h) and CTextFile
// (textfile.h) implement it over the disk; create them with ZWFile::New or NewTextFile.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "files/folderlist.h"
#include "files/fserrors.h"
#include "platform/os/base_types.h"

#include "runtime/objectbase.h"
#include "runtime/format_check.h"

// Access bits of Open and OpenHandle.
constexpr int32_t fsRead = 1;
constexpr int32_t fsWrite = 2;
// Share modes of Open (advisory only on this system: others are never locked out).
constexpr int32_t kShareOthersWrite = 1;
constexpr int32_t kShareOthersRead = 2;
constexpr int32_t kShareNone = 3;
constexpr int32_t kShareAll = 0;

// Kind flags (GetKindFlags).
constexpr uint32_t kFileKindDisk = 1;
constexpr uint32_t kFileKindText = 2;

// Seek and transfer modes.
constexpr int32_t kSeekFromStart = 0;
constexpr int32_t kSeekFromCurrent = 1;
constexpr int32_t kSeekFromEnd = 2;
constexpr int32_t kAtAbsoluteKeepPosition = 3;  // ReadAt/WriteAt: absolute, position untouched

// Special folder kinds of SetSpecialFolder.
constexpr int32_t kFolderDocumentsShell = 1;
constexpr int32_t kFolderLocalAppData = 2;
constexpr int32_t kFolderRoamingAppData = 3;
constexpr int32_t kFolderCommonAppData = 4;
constexpr int32_t kFolderDocuments = 7;
constexpr int32_t kFolderProgram = 8;
constexpr int32_t kFolderProgramSelf = 9;
constexpr int32_t kFolderProgramDrive = 10;
constexpr int32_t kFolderTemp = 11;

// Bits of the FileSpec flag word that carry the two per-object flags.
constexpr uint32_t kSpecOptionA = 0x1000000;
constexpr uint32_t kSpecUseWorker = 0x2000000;

// The record through which a location is copied from one file object to another. The two text
// pointers stay valid only while the object that filled the record lives and is not changed.
struct FileSpec {
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    int32_t fork = 0;
    const char* name = nullptr;
    const char* folder = nullptr;
    uint32_t reserved3 = 0;
    uint32_t flags = 0;
};

// File information (GetFileInfo, SetFileInfo).
struct FileInfo {
    FourCC fileType = 0;
    FourCC creator = 0;
    uint16_t flags = 0;
    unsigned char name[256] = {};   // length-prefixed; the whole name (at most 255 bytes here)
    int64_t dataLength = 0;         // true length in bytes
    uint32_t resourceForkLength = 0;
    uint32_t creationDate = 0;      // seconds since 1 January 1904, local time
    uint32_t modificationDate = 0;
};

// Where SetLocation found the file (kinds 1-9), for the copy-to-Documents retry of Open and the
// merged listing.
struct ResolvedLocation {
    int32_t kind = 0;
    std::string folder;              // the relative folder that was searched for
    std::string seenNames;           // NUL-terminated names of the merged listing
    uint32_t listingFlags = 0;
};

using FileYieldCallback = void (*)(int32_t argument);

class ZWFile : public CObjectBase {
public:
    // A new disk file (CDiskFile), or null when memory runs out.
    static ZWFile* New();

    ZWFile();
    virtual ~ZWFile();
    ZWFile(const ZWFile&) = delete;
    ZWFile& operator=(const ZWFile&) = delete;

    virtual StatusCode CopyLocationFrom(ZWFile* other);
    // File dialogs come from the window system (SetFileDialogHooks); without them 4110.
    virtual StatusCode ChooseFileFromList(int32_t mode, int32_t ignored, int16_t listId) = 0;
    virtual StatusCode ChooseFile(int32_t ignored, int32_t mode, uint32_t flags,
                                  const unsigned char* prompt) = 0;
    virtual StatusCode SetDrive(int16_t volumeId) = 0;
    virtual StatusCode Reserved1(int32_t, int32_t, int32_t) = 0;
    virtual StatusCode SetSpecialFolder(int32_t kind);
    // Searches the location kinds 1 to 9 for folder/name; 0 when found somewhere.
    virtual StatusCode SetLocation(const char* folder, const char* name);
    virtual StatusCode SetLocationP(const unsigned char* folder, const unsigned char* name);
    // Creates Documents/Quillane/folder/name (folders as needed); 4106 when the file exists.
    virtual StatusCode CreateLocation(const char* folder, const char* name);
    virtual StatusCode CreateLocationP(const unsigned char* folder, const unsigned char* name);
    virtual StatusCode SetProgramFolder();
    virtual StatusCode SetProgramDrive();
    virtual StatusCode SetDocumentsFolder();
    virtual StatusCode SetTempFolder();
    virtual StatusCode SetParentFolder() = 0;
    virtual StatusCode ChangeFolder(const char* name, bool allowMissing) = 0;
    virtual StatusCode ChangeFolderP(const unsigned char* name, bool allowMissing) = 0;
    virtual StatusCode SetName(const char* name, bool sanitize) = 0;
    virtual StatusCode SetNameP(const unsigned char* name, bool sanitize) = 0;
    virtual StatusCode OpenReadWrite();
    // Opens with access bits fsRead/fsWrite. When a write open fails for a file that SetLocation
    // found outside Documents, the file is copied to Documents/Quillane/<folder> and the copy is
    // opened; the object then names the copy, and the redirection is written to the debug log.
    virtual StatusCode Open(int32_t access, int32_t share);
    virtual StatusCode Read(void* buffer, int64_t* count) = 0;
    virtual StatusCode Write(const void* buffer, int64_t count) = 0;
    virtual StatusCode SetEOF(int64_t length) = 0;
    // New position, or -1.
    virtual int64_t Seek(int64_t offset, int32_t mode) = 0;
    virtual int64_t Sense() = 0;
    virtual StatusCode Flush();
    virtual StatusCode Reserved2();
    virtual StatusCode Close(int32_t ignored = 0) = 0;
    virtual StatusCode ReadAt(void* buffer, int64_t* count, int64_t offset, int32_t mode);
    virtual StatusCode WriteAt(const void* buffer, int64_t count, int64_t offset, int32_t mode);
    virtual StatusCode ReadAtExact(void* buffer, int64_t* count, int64_t offset, int32_t mode);
    virtual StatusCode SetFork(int32_t fork);
    virtual int32_t GetFork();
    virtual StatusCode GetName(std::string* out) = 0;
    virtual StatusCode GetNameP(unsigned char* out) = 0;
    virtual StatusCode GetFolderPart(int16_t index, std::string* out) = 0;
    virtual StatusCode GetFolderPartP(int16_t index, unsigned char* out) = 0;
    virtual StatusCode Reserved3(int32_t, int32_t, int32_t) = 0;
    virtual StatusCode GetDrive(int16_t* volumeId);
    virtual uint32_t GetKindFlags();
    virtual int32_t GetLengthResult();
    // The length in bytes, or (base) the error code; see GetLengthResult.
    virtual int64_t GetLength();
    virtual bool Exists() = 0;
    virtual bool IsOpen() = 0;
    virtual bool NamesFolder() = 0;
    virtual StatusCode GetFileInfo(FileInfo* info, uint32_t flags) = 0;
    virtual StatusCode SetFileInfo(const FileInfo* info) = 0;
    virtual uint32_t GetModificationDate() = 0;
    // counts[0] = folders, counts[1] = other entries.
    virtual StatusCode CountFolderItems(int32_t ignored, int32_t* counts);
    virtual StatusCode Create() = 0;
    virtual StatusCode CreateFolder() = 0;
    virtual StatusCode CreateUnique(bool folder, unsigned char* outName) = 0;
    virtual StatusCode CopyTo(ZWFile* other);
    virtual StatusCode MoveFile(ZWFile* destination, unsigned char* outUniqueName);
    virtual StatusCode Rename(const unsigned char* newName) = 0;
    virtual StatusCode Delete() = 0;
    virtual StatusCode DeleteFolder() = 0;
    virtual StatusCode Launch(const char* parameters) = 0;
    virtual StatusCode ListFirst(FolderEntry* entry, uint32_t flags) = 0;
    virtual StatusCode ListFirstP(FolderEntry* entry, uint32_t flags) = 0;
    virtual StatusCode ListNext(FolderEntry* entry) = 0;
    virtual StatusCode ListNextP(FolderEntry* entry) = 0;
    virtual StatusCode ListEnd() = 0;
    // Text operations (CTextFile); the base answers 4125.
    virtual StatusCode ReadLine(char* buffer, int32_t* length);
    virtual StatusCode WriteLine(const void* data, int64_t* length);
    virtual StatusCode PrintF(const char* format, ...) QN_FORMAT(2, 3);
    virtual StatusCode WriteText(const char* text, int64_t* length);
    virtual StatusCode SetReadLimit(int64_t offset);
    virtual StatusCode SetLineTerminator(const char* text);
    virtual void Reserved4(int32_t);
    virtual StatusCode SetPathC(const char* path) = 0;
    virtual StatusCode SetPath(const unsigned char* ppath) = 0;
    virtual StatusCode SetPathParts(const unsigned char* root, const unsigned char* folder,
                                    const unsigned char* name, const unsigned char* extension) = 0;
    // folder/name into the buffer; 4103 when it does not fit.
    virtual StatusCode GetFullPath(char* buffer, size_t size) = 0;
    virtual StatusCode GetPathP(unsigned char* out, int16_t size) = 0;
    virtual StatusCode GetPathParts(unsigned char* drive, unsigned char* folder,
                                    unsigned char* baseName, unsigned char* extension) = 0;
    virtual int ResetLocation(bool unused = false);
    virtual StatusCode Reserved5(int16_t* out);
    virtual StatusCode Reserved6(int32_t* out);
    virtual StatusCode SetSpec(const FileSpec* fileSpec);
    virtual StatusCode Reserved7(int32_t, int32_t);
    virtual StatusCode Reserved8(int32_t);
    virtual StatusCode GetSpec(FileSpec* fileSpec);
    virtual StatusCode LocationChanged() = 0;
    virtual StatusCode Reserved9(int32_t, int32_t);
    virtual StatusCode Reserved10(int32_t, int32_t);
    virtual void Reserved11(int32_t, int32_t);
    virtual void Reserved12(int32_t);
    virtual StatusCode OpenHandle(int32_t access, int32_t share) = 0;
    virtual bool Reserved13();

    // Convenience: the whole path (folder/name) as text; empty when there is no location.
    std::string FullPath();
    // Convenience: the name as text.
    std::string NameText();

    // Process-wide settings that new file objects copy.
    static StatusCode SetAppFolderName(const char* name);
    static StatusCode SetAppFolderNameP(const unsigned char* name);
    static const char* GetAppFolderName();
    static void SetDefaultUseWorker(bool flag);
    static void SetDefaultOptions(uint32_t options);
    static void SetDefaultYieldCallback(int32_t argument, FileYieldCallback callback);
    static void YieldDefault();

    void SetUseWorker(bool flag) { useWorker_ = flag; }
    bool GetUseWorker() const { return useWorker_; }
    void SetOptionBits(uint32_t bits, bool on);
    uint32_t GetOptions() const { return options_; }
    void SetYieldCallback(int32_t argument, FileYieldCallback callback);
    void Yield();
    StatusCode WriteCString(const char* text);
    StatusCode WritePString(const unsigned char* ptext);

    // The merged listing over the location kinds, skipping names already returned.
    StatusCode ListFirstAll(FolderEntry* entry, uint32_t flags);
    StatusCode ListNextAll(FolderEntry* entry);
    StatusCode ListFirstAllP(FolderEntry* entry, uint32_t flags);
    StatusCode ListNextAllP(FolderEntry* entry);

    const ResolvedLocation* GetResolvedLocation() const { return location_.get(); }

protected:
    StatusCode InitResolvedLocation();
    StatusCode CopyResolvedLocation(const ResolvedLocation* source);
    StatusCode TryLocationKind(int32_t kind, const char* folder, const char* name);
    bool AdvanceListingKind();

    bool optionA_ = false;
    bool useWorker_ = true;
    uint32_t options_ = 0;
    std::unique_ptr<ResolvedLocation> location_;
    int32_t yieldArgument_ = 0;
    FileYieldCallback yieldCallback_ = nullptr;
    int32_t fork_ = 0;
    int32_t lastResult_ = 0;
};

// File dialogs: the window system installs the implementation; tests install fakes.
struct FileDialogHooks {
    StatusCode (*chooseFileFromList)(ZWFile* file, int32_t mode, int16_t listId) = nullptr;
    StatusCode (*chooseFile)(ZWFile* file, int32_t mode, uint32_t flags,
                             const unsigned char* prompt) = nullptr;
};
FileDialogHooks SetFileDialogHooks(const FileDialogHooks& hooks);
const FileDialogHooks& GetFileDialogHooks();
