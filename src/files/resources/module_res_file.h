// CModuleResFile: the read-only resource file over the program's own embedded resources (a
// resource container compiled into the program and read as data), or over a resource container
// opened from a path. Texts live in a string table addressed by 16-bit entry numbers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/resources/resource_file.h"
#include "files/resources/rez_container.h"

// The type under which the string table's entries are stored in the embedded container: entry e
// is the resource with id e (as a signed 16-bit value) and the text's UTF-8 bytes as data.
constexpr FourCC kModuleStringTableType = MakeFourCC('Z', 'W', 's', 't');

// A module's resources: the container bytes and their map, checked when made.
struct ModuleImage {
    std::vector<uint8_t> ownedBytes;  // empty when the bytes are the program's own
    const uint8_t* data = nullptr;
    size_t size = 0;
    RezMap map;
    bool valid = false;
    // Per type of the map: whether its entries stand in rising id order, so that an id is found by
    // halving (texts are looked up by id hundreds of times at every start).
    std::vector<bool> idsRising;
};
using ModuleHandle = const ModuleImage*;

// Registers the program's embedded container; called from a static initialiser of the embedded
// store. Until the resource chain starts, the runtime's resource hooks answer from it.
void RegisterModuleResourceImage(const uint8_t* data, size_t size);
// The program's own module (null when nothing is embedded or the container is damaged).
ModuleHandle GetProgramModule();
// For tests: makes `image` the program module (null restores the registered one) and returns the
// previous one. The caller keeps `image` alive while it is in use.
ModuleHandle SetProgramModuleForTesting(ModuleHandle image);
// Builds a module image over a copy of the bytes; null when the container is damaged.
std::unique_ptr<ModuleImage> MakeModuleImage(const uint8_t* data, size_t size);

// Points the runtime's resource hooks at the program module alone (used before the chain starts
// and after it stops).
void InstallModuleResourceHooks();

// String-table entry `entry` of the program module; false when absent.
bool GetModuleTableString(uint32_t entry, std::string* out);

class CModuleResFile : public CResourceFile {
public:
    CModuleResFile();
    ~CModuleResFile() override;

    // Releases, then takes the module without owning it. Result 0.
    StatusCode Attach(ModuleHandle module);
    // Opens a resource container from the file's path, read as data; 4105 when the file does not
    // exist, 4111 when it cannot be read as a container.
    StatusCode Open(ZWFile** file, bool ignored) override;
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
    StatusCode UpdateFile() override;
    StatusCode ReleaseResource(MemHandle* handle) override;
    void PurgeResources() override {}
    StatusCode ReloadResource(MemHandle handle) override;
    // Item `index` of list `listId`: string-table entry (listId * 16 + index - 1) mod 65536 of
    // the program module, at most min(max, 255) - 1 bytes.
    bool GetListString(StringPtr destination, int32_t listId, int32_t index, int32_t max,
                       uint16_t codePage) override;
    // String-table entry `id` of the program module into a buffer of `size` bytes (at most
    // size - 2 characters, terminated).
    bool GetString(char* destination, int32_t id, int32_t size, uint16_t codePage) override;

    ModuleHandle GetModuleHandle() const { return module_; }
    size_t CacheCapacity() const { return cache_.capacity(); }
    size_t CacheCount() const { return cache_.size(); }

private:
    struct CacheEntry {
        FourCC type = 0;
        int32_t id = 0;
        bool hasName = false;
        std::string name;
        MemHandle handle = 0;
    };
    void Release();
    const RezRef* Find(FourCC type, int32_t id, const std::string* name) const;
    MemHandle Load(FourCC type, int32_t id, const std::string* name) const;
    MemHandle CachedLoad(FourCC type, int32_t id, const std::string* name);

    ModuleHandle module_ = nullptr;
    std::unique_ptr<ModuleImage> owned_;
    std::vector<CacheEntry> cache_;
};

// The one module resource file of the program (made on first use, attached to the program module).
CModuleResFile* GetModuleResFile();
