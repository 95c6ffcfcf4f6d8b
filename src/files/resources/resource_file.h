// The abstract resource file: resources addressed by a four-character type and a signed 16-bit
// id, with optional names and indexed string lists ('STR#') and single strings ('STR ').
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"
#include "runtime/objectbase.h"
#include "runtime/pstring.h"

class ZWFile;

// The framework's value for "the current code page" and the current code page of this system.
constexpr uint16_t kCodePageCurrent = 20000;
constexpr uint16_t kCodePageUtf8 = 65001;

constexpr FourCC kTypeStringList = MakeFourCC('S', 'T', 'R', '#');
constexpr FourCC kTypeString = MakeFourCC('S', 'T', 'R', ' ');
constexpr FourCC kTypeCodePage = MakeFourCC('Z', 'W', 'c', 's');

// Callbacks of the walks: a result of 1 ends the walk.
using ResourceWalkProc = int (*)(FourCC type, int32_t id, ConstStringPtr name, uint16_t codePage,
                                 void* userValue);
using TypeWalkProc = int (*)(FourCC type, void* userValue);

class CResourceFile : public CObjectBase {
public:
    CResourceFile() = default;
    ~CResourceFile() override = default;

    virtual StatusCode Open(ZWFile** file, bool readOnly) = 0;
    virtual StatusCode Create(ZWFile** file, FourCC fileType, FourCC creator) = 0;
    // Ids are compared as signed 16-bit values: an id outside that range never matches.
    virtual MemHandle GetResource(FourCC type, int32_t id) = 0;
    virtual MemHandle GetNamedResource(FourCC type, ConstStringPtr name) = 0;
    virtual MemHandle GetDetachedResource(FourCC type, int32_t id) = 0;
    virtual MemHandle GetDetachedNamedResource(FourCC type, ConstStringPtr name) = 0;
    virtual int32_t GetResourceSize(FourCC type, int32_t id) = 0;
    virtual StatusCode ForEachResource(FourCC type, ResourceWalkProc callback, void* userValue) = 0;
    virtual StatusCode ForEachType(TypeWalkProc callback, void* userValue) = 0;
    virtual StatusCode GetResourceName(FourCC type, int32_t id, StringPtr name) = 0;
    virtual StatusCode GetResourceId(FourCC type, ConstStringPtr name, int32_t* id) = 0;
    virtual StatusCode SetResourceName(FourCC type, int32_t id, ConstStringPtr name) = 0;
    virtual StatusCode RemoveResource(FourCC type, int32_t id) = 0;
    virtual StatusCode ChangedResource(FourCC type, int32_t id) = 0;
    // The file takes ownership of the handle.
    virtual StatusCode AddResource(MemHandle handle, FourCC type, int32_t id, ConstStringPtr name) = 0;
    virtual StatusCode UpdateFile() = 0;
    virtual StatusCode ReleaseResource(MemHandle* handle) = 0;
    virtual void PurgeResources() = 0;
    virtual StatusCode ReloadResource(MemHandle handle) = 0;
    virtual bool IsChanged() { return false; }

    // Item `index` (from 1) of string list `listId`, at most max bytes, in `codePage`.
    virtual bool GetListString(StringPtr destination, int32_t listId, int32_t index, int32_t max,
                               uint16_t codePage);
    virtual int32_t CountListStrings(int32_t listId);
    // The text of 'STR ' id as a C string of at most max bytes (the buffer holds max + 1).
    virtual bool GetString(char* destination, int32_t id, int32_t max, uint16_t codePage);
    // The query without arguments that every resource file answers with 0.
    virtual int32_t QueryKind() { return 0; }
    virtual void SetCodePage(uint16_t codePage) { codePage_ = codePage; }

    uint16_t GetCodePage() const { return codePage_; }

protected:
    uint16_t codePage_ = kCodePageCurrent;
};

// Items of a 'STR#' resource held in memory, checked against its size: false when the item is
// absent or the list is damaged. `text`/`length` point into `data`.
bool FindStringListItem(const uint8_t* data, size_t size, int32_t index, const uint8_t** text,
                        int* length);
int32_t CountStringListItems(const uint8_t* data, size_t size);

// Two codes are equal when their characters are equal after upper-casing.
bool CompareTypeCodesNoCase(FourCC a, FourCC b);

// Whether a text in `from` must be converted to reach `to` (20000 means "current").
bool CodePagesDiffer(uint16_t from, uint16_t to);
