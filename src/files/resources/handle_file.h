// CHandleFile: a file object whose contents live in one movable memory handle; used to build
// resource containers in memory. Operations that need a real file system answer 4110.
#pragma once
#include <cstdint>
#include <string>

#include "files/zwfile.h"
#include "runtime/memhandle.h"

class CHandleFile : public ZWFile {
public:
    CHandleFile() = default;
    ~CHandleFile() override;

    StatusCode ChooseFileFromList(int32_t mode, int32_t ignored, int16_t listId) override;
    StatusCode ChooseFile(int32_t ignored, int32_t mode, uint32_t flags, const unsigned char* prompt) override;
    StatusCode SetDrive(int16_t volumeId) override;
    StatusCode Reserved1(int32_t, int32_t, int32_t) override;
    StatusCode SetProgramFolder() override;
    StatusCode SetProgramDrive() override;
    StatusCode SetParentFolder() override;
    StatusCode ChangeFolder(const char* name, bool allowMissing) override;
    StatusCode ChangeFolderP(const unsigned char* name, bool allowMissing) override;
    StatusCode SetName(const char* name, bool sanitize) override;
    StatusCode SetNameP(const unsigned char* name, bool sanitize) override;
    // 0 when a data handle is present, else 4105; access and share are ignored.
    StatusCode Open(int32_t access, int32_t share) override;
    StatusCode Read(void* buffer, int64_t* count) override;
    StatusCode Write(const void* buffer, int64_t count) override;
    StatusCode SetEOF(int64_t length) override;
    int64_t Seek(int64_t offset, int32_t mode) override;
    int64_t Sense() override;
    StatusCode Close(int32_t ignored = 0) override;
    StatusCode GetName(std::string* out) override;
    StatusCode GetNameP(unsigned char* out) override;
    StatusCode GetFolderPart(int16_t index, std::string* out) override;
    StatusCode GetFolderPartP(int16_t index, unsigned char* out) override;
    StatusCode Reserved3(int32_t, int32_t, int32_t) override;
    uint32_t GetKindFlags() override;
    int64_t GetLength() override;
    bool Exists() override;
    bool IsOpen() override;
    bool NamesFolder() override;
    StatusCode GetFileInfo(FileInfo* info, uint32_t flags) override;
    StatusCode SetFileInfo(const FileInfo* info) override;
    uint32_t GetModificationDate() override;
    StatusCode Create() override;
    StatusCode CreateFolder() override;
    StatusCode CreateUnique(bool folder, unsigned char* outName) override;
    StatusCode Rename(const unsigned char* newName) override;
    StatusCode Delete() override;
    StatusCode DeleteFolder() override;
    StatusCode Launch(const char* parameters) override;
    StatusCode ListFirst(FolderEntry* entry, uint32_t flags) override;
    StatusCode ListFirstP(FolderEntry* entry, uint32_t flags) override;
    StatusCode ListNext(FolderEntry* entry) override;
    StatusCode ListNextP(FolderEntry* entry) override;
    StatusCode ListEnd() override;
    // Reads the next line (CR, LF or CR LF ends it) into a buffer of *length bytes; *length
    // receives the count. A line longer than the buffer comes in pieces: each call returns the
    // next piece with 4103 and moves on, so a loop until 4107 always ends.
    StatusCode ReadLine(char* buffer, int32_t* length) override;
    StatusCode SetPathC(const char* path) override;
    StatusCode SetPath(const unsigned char* ppath) override;
    StatusCode SetPathParts(const unsigned char* root, const unsigned char* folder, const unsigned char* name,
                            const unsigned char* extension) override;
    StatusCode GetFullPath(char* buffer, size_t size) override;
    StatusCode GetPathP(unsigned char* out, int16_t size) override;
    StatusCode GetPathParts(unsigned char* drive, unsigned char* folder, unsigned char* baseName,
                            unsigned char* extension) override;
    StatusCode GetSpec(FileSpec* fileSpec) override;
    StatusCode LocationChanged() override;
    StatusCode OpenHandle(int32_t access, int32_t share) override;

    // Uses the handle without owning it; 4111 for a null handle.
    StatusCode SetHandle(MemHandle handle);
    // Adopts the variable's handle (the file then owns it) and clears the variable.
    StatusCode TakeHandle(MemHandle* handle);
    // Copies another file object's whole contents into a new owned handle.
    StatusCode LoadFromFile(ZWFile* other);
    // Hands the data handle to the caller and forgets it.
    MemHandle DetachHandle();
    StatusCode Reserved14(int32_t);
    StatusCode Reserved15(int32_t);

    MemHandle GetHandle() const { return handle_; }

private:
    void DropHandle();
    StatusCode Result(StatusCode code) {
        lastResult_ = code;
        return code;
    }

    MemHandle handle_ = 0;
    bool owned_ = false;
    int32_t position_ = 0;
    int32_t length_ = 0;
    std::string name_;  // at most 63 bytes, only reported back
    std::string path_;  // at most 255 bytes, only reported back
    uint32_t kindFlags_ = 0;
};
