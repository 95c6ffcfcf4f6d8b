// CRezFmt: a resource file over the container format held in any file object (a disk file for
// saved analyses and localisation files, a handle file for containers built in memory).
#pragma once
#include <cstdint>
#include <vector>

#include "files/resources/resource_file.h"
#include "files/resources/rez_container.h"

class ZWFile;

class CRezFmt : public CResourceFile {
public:
    CRezFmt() = default;
    ~CRezFmt() override;

    // Opens the container in the file object; on success the container owns it and clears the
    // variable. A null variable (or one holding null) reopens the container's own file.
    StatusCode Open(ZWFile** file, bool readOnly) override;
    StatusCode Create(ZWFile** file, FourCC fileType, FourCC creator) override;
    MemHandle GetResource(FourCC type, int32_t id) override;
    MemHandle GetNamedResource(FourCC type, ConstStringPtr name) override;
    MemHandle GetDetachedResource(FourCC type, int32_t id) override;
    MemHandle GetDetachedNamedResource(FourCC type, ConstStringPtr name) override;
    int32_t GetResourceSize(FourCC type, int32_t id) override;
    StatusCode ForEachResource(FourCC type, ResourceWalkProc callback, void* userValue) override;
    StatusCode ForEachType(TypeWalkProc callback, void* userValue) override;
    StatusCode GetResourceName(FourCC type, int32_t id, StringPtr name) override;
    StatusCode GetResourceId(FourCC type, ConstStringPtr name, int32_t* id) override;
    StatusCode SetResourceName(FourCC type, int32_t id, ConstStringPtr name) override;
    StatusCode RemoveResource(FourCC type, int32_t id) override;
    StatusCode ChangedResource(FourCC type, int32_t id) override;
    StatusCode AddResource(MemHandle handle, FourCC type, int32_t id, ConstStringPtr name) override;
    // Writes all changes. A disk file is rewritten through a temporary file in the same folder
    // that replaces the original only when complete; a failed save (4704 included) leaves the
    // file as it was.
    StatusCode UpdateFile() override;
    StatusCode ReleaseResource(MemHandle* handle) override;
    void PurgeResources() override;
    StatusCode ReloadResource(MemHandle handle) override;
    bool IsChanged() override;
    // Stores the code page and writes it as 'ZWcs' 0, then updates the file.
    void SetCodePage(uint16_t codePage) override;

    StatusCode ReadMap(ZWFile* file);
    StatusCode CreateFile(ZWFile** file, ConstStringPtr folder, ConstStringPtr name, FourCC fileType,
                          FourCC creator);
    // As Create, without taking ownership of the file object.
    StatusCode CreateInFile(ZWFile* file, FourCC fileType, FourCC creator);
    StatusCode SetResourceId(FourCC type, int32_t id, int32_t newId);
    StatusCode SetResourceType(FourCC type, int32_t id, FourCC newType);
    // Position (after the stored length) and length of a resource's data; a name selects instead
    // of the id when given.
    StatusCode GetResourceLocation(FourCC type, int32_t id, ConstStringPtr name, int32_t* position,
                                   int32_t* length);
    void SetBaseOffset(int32_t offset, int32_t length);

    void Lock();
    void Unlock();

    ZWFile* GetFile() const { return file_; }
    const RezMap& Map() const { return map_; }

private:
    void ReleaseAll();
    RezRef* FindRef(FourCC type, int32_t id);
    RezRef* FindRefNamed(FourCC type, ConstStringPtr name);
    MemHandle Load(RezRef* ref, bool detached);
    StatusCode CreateIn(ZWFile* file, ConstStringPtr folder, ConstStringPtr name, FourCC fileType,
                        FourCC creator, bool useLocation);
    StatusCode WriteImage(const std::vector<uint8_t>& image);
    void ReadCodePage();

    ZWFile* file_ = nullptr;
    bool ownsFile_ = false;
    bool writable_ = false;
    int32_t openAccess_ = 0;
    int32_t openShare_ = 0;
    int32_t baseOffset_ = 0;
    int32_t length_ = -1;
    bool hasMap_ = false;
    bool mapChanged_ = false;
    int lockCount_ = 0;
    RezMap map_;
    // The buffer the last save built its image in, kept while small: the next save of a settings
    // file writes into memory already touched instead of fresh pages.
    std::vector<uint8_t> imageBuffer_;
    // The bytes of the whole disk file as the last save wrote them, kept while small: the next
    // save copies the unchanged resources from them instead of reading the file back.
    std::vector<uint8_t> savedImage_;
    bool savedImageValid_ = false;
};
