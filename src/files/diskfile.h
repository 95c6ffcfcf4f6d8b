// The disk file: the file interface over POSIX files and folders, with 64-bit positions and
// lengths, reads through the shared block cache (readcache.h) and sorted folder listings.
#pragma once
#include <cstdint>
#include <string>

#include "files/zwfile.h"

struct CacheBlock;
struct FileBlockIndex;

class CDiskFile : public ZWFile {
public:
    static CDiskFile* New();

    CDiskFile();
    ~CDiskFile() override;

    StatusCode ChooseFileFromList(int32_t mode, int32_t ignored, int16_t listId) override;
    StatusCode ChooseFile(int32_t ignored, int32_t mode, uint32_t flags,
                          const unsigned char* prompt) override;
    StatusCode SetDrive(int16_t volumeId) override;
    StatusCode Reserved1(int32_t, int32_t, int32_t) override;
    StatusCode SetSpecialFolder(int32_t kind) override;
    StatusCode SetProgramFolder() override;
    StatusCode SetProgramDrive() override;
    StatusCode SetParentFolder() override;
    StatusCode ChangeFolder(const char* name, bool allowMissing) override;
    StatusCode ChangeFolderP(const unsigned char* name, bool allowMissing) override;
    StatusCode SetName(const char* name, bool sanitize) override;
    StatusCode SetNameP(const unsigned char* name, bool sanitize) override;
    StatusCode Read(void* buffer, int64_t* count) override;
    StatusCode Write(const void* buffer, int64_t count) override;
    StatusCode SetEOF(int64_t length) override;
    int64_t Seek(int64_t offset, int32_t mode) override;
    int64_t Sense() override;
    StatusCode Flush() override;
    StatusCode Reserved2() override;
    StatusCode Close(int32_t ignored = 0) override;
    StatusCode ReadAt(void* buffer, int64_t* count, int64_t offset, int32_t mode) override;
    StatusCode WriteAt(const void* buffer, int64_t count, int64_t offset, int32_t mode) override;
    StatusCode ReadAtExact(void* buffer, int64_t* count, int64_t offset, int32_t mode) override;
    StatusCode GetName(std::string* out) override;
    StatusCode GetNameP(unsigned char* out) override;
    StatusCode GetFolderPart(int16_t index, std::string* out) override;
    StatusCode GetFolderPartP(int16_t index, unsigned char* out) override;
    StatusCode Reserved3(int32_t, int32_t, int32_t) override;
    StatusCode GetDrive(int16_t* volumeId) override;
    uint32_t GetKindFlags() override;
    // The file's length in bytes; 0 when it cannot be found out.
    int64_t GetLength() override;
    bool Exists() override;
    bool IsOpen() override;
    bool NamesFolder() override;
    StatusCode GetFileInfo(FileInfo* info, uint32_t flags) override;
    StatusCode SetFileInfo(const FileInfo* info) override;
    uint32_t GetModificationDate() override;
    StatusCode CountFolderItems(int32_t ignored, int32_t* counts) override;
    // 4106 when the file exists, 4120 when its folder is missing, 4125 without a name.
    StatusCode Create() override;
    StatusCode CreateFolder() override;
    // Creates a file (or folder) with a new name L, LA, LB ... in this object's folder.
    StatusCode CreateUnique(bool folder, unsigned char* outName) override;
    StatusCode MoveFile(ZWFile* destination, unsigned char* outUniqueName) override;
    // Renames (a case-only change is a real rename), or moves when the new name is a full path.
    StatusCode Rename(const unsigned char* newName) override;
    StatusCode Delete() override;
    StatusCode DeleteFolder() override;
    // Opens the file with the desktop's handler (documents and folders only; see ShellOpenFile).
    StatusCode Launch(const char* parameters) override;
    StatusCode ListFirst(FolderEntry* entry, uint32_t flags) override;
    StatusCode ListFirstP(FolderEntry* entry, uint32_t flags) override;
    StatusCode ListNext(FolderEntry* entry) override;
    StatusCode ListNextP(FolderEntry* entry) override;
    StatusCode ListEnd() override;
    StatusCode SetPathC(const char* path) override;
    StatusCode SetPath(const unsigned char* ppath) override;
    StatusCode SetPathParts(const unsigned char* root, const unsigned char* folder,
                            const unsigned char* name, const unsigned char* extension) override;
    StatusCode GetFullPath(char* buffer, size_t size) override;
    StatusCode GetPathP(unsigned char* out, int16_t size) override;
    StatusCode GetPathParts(unsigned char* drive, unsigned char* folder, unsigned char* baseName,
                            unsigned char* extension) override;
    int ResetLocation(bool unused = false) override;
    StatusCode Reserved5(int16_t* out) override;
    StatusCode Reserved6(int32_t* out) override;
    StatusCode SetSpec(const FileSpec* fileSpec) override;
    StatusCode Reserved7(int32_t, int32_t) override;
    StatusCode Reserved8(int32_t) override;
    StatusCode GetSpec(FileSpec* fileSpec) override;
    StatusCode LocationChanged() override;
    StatusCode OpenHandle(int32_t access, int32_t share) override;

    // Uncached transfers (the cache and the public transfers use these).
    StatusCode RawReadAt(void* buffer, int64_t* count, int64_t offset);
    StatusCode RawWriteAt(const void* buffer, int64_t count, int64_t offset, int32_t mode);
    // Closes this file and takes over the other's descriptor.
    StatusCode TakeHandle(CDiskFile* other);
    // After a replacing save renamed its temporary over this file: closes the replaced file and
    // goes on with `fd`, the temporary's descriptor, as if the new file had been opened again.
    // Only for a file the caller opened for reading and writing (as the temporary is). False,
    // with nothing changed, when this file is not open or opens with write-through (which a
    // descriptor cannot take afterwards): the caller then opens the file again itself.
    bool AdoptReplacement(int fd);

    // The location as texts (no limit on their length).
    const std::string& FolderPath() const { return folder_; }
    const std::string& FileName() const { return name_; }
    int Descriptor() const { return fd_; }

    // Read-cache bookkeeping (readcache.cpp).
    FileBlockIndex* BlockIndex() { return blockIndex_; }
    int32_t ReadsInProgress() const { return readsInProgress_; }
    // The cached bytes of the file from `offset` to the end of the cache block that holds it,
    // loading the block when needed; *available is 0 at or after the end of the file. The bytes
    // stay valid only until the next transfer of any file. kFsInvalid when the cache cannot serve
    // the offset (the caller reads the ordinary way).
    StatusCode ViewCachedBytes(int64_t offset, const char** data, int64_t* available);
    // Makes block n of this file present in the cache and reads it from the disk; null (with the
    // read's error, or 0 when memory ran out) when it cannot.
    CacheBlock* LoadCacheBlock(int64_t n, StatusCode* result);

protected:
    StatusCode FullPathString(std::string* out);
    void SetLocationFromPath(const std::string& path);
    StatusCode CopyEntryOut(FolderEntry* entry, StatusCode result);

    int64_t position_ = 0;
    uint32_t listingFlags_ = 0;
    FileBlockIndex* blockIndex_ = nullptr;
    void* lastView_ = nullptr;  // the cache block of the last ViewCachedBytes, while still valid
    uint64_t lastViewGeneration_ = 0;
    int32_t readsInProgress_ = 0;
    int32_t writesInProgress_ = 0;
    bool nestedWrite_ = false;
    std::string folder_;
    std::string name_;
    int fd_ = -1;
    FindHandlePair listing_;
    FolderEntry listEntry_;
    bool opening_ = false;

    friend struct ReadCacheAccess;
};

// File-system start-up: clears the options and reads [QNSetup] ReportMissing.
void InitFileSystem();
struct FileSystemOptions {
    int16_t overlapped = 0;
    int16_t writeThrough = 0;
};
void SetFileSystemOptions(const FileSystemOptions* options);
void GetFileSystemOptions(FileSystemOptions* options);
// Whether missing folders are reported to the debug log ([QNSetup] ReportMissing).
bool ReportMissingFolders();
void SetReportMissingFolders(bool on);
// [QNSetup] CachedIOLimit (default 128), read when the first disk file is made.
int32_t CachedIOLimit();
