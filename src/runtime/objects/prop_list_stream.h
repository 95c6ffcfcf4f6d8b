// Property lists: a plain sequence of big-endian typed records (length, id, type, data) in which
// objects save their properties and child objects, and from which object trees are rebuilt.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"
#include "runtime/objectbase.h"
#include "runtime/objects/property_root.h"

// Record ids with a fixed meaning.
constexpr int32_t propListCodePage = 38;
constexpr int32_t propListCheck = 249;
constexpr int32_t propListClass = 250;
constexpr int32_t propListBegin = 251;
constexpr int32_t propListEnd = 252;
constexpr int32_t propListVersion = 253;
constexpr int32_t propListTerminator = 255;

class ZWFile;

// The file layer lies above the runtime: it installs these so that a stream can be read from and
// written to a file object. readWhole sizes `target` to the file's length and fills it (4107 for a
// short read); writeWhole opens for writing, writes, sets the end and closes.
struct PropStreamFileHooks {
    StatusCode (*readWhole)(ZWFile* file, MemHandle target, uint32_t* length) = nullptr;
    StatusCode (*writeWhole)(ZWFile* file, const void* data, uint32_t length) = nullptr;
};
void SetPropStreamFileHooks(const PropStreamFileHooks& hooks);

// A record that does not lie inside the stream (or cannot be decoded) ends a walk with this status.
constexpr StatusCode kErrPropListDamaged = 4800;
// Growth step of the record handle.
constexpr uint32_t kPropListGrowth = 4000;

class CPropListStream : public CObjectBase {
public:
    CPropListStream();
    ~CPropListStream() override;

    virtual int HandleRecord(int32_t id, const void* data, int32_t length, int32_t type, void* context);

    void Reset();
    StatusCode WriteProperty(int32_t id, const void* data, int32_t length, int32_t type);
    StatusCode BeginGroup();
    StatusCode EndGroup();
    StatusCode WriteTerminator();
    StatusCode ForEachRecord(PropertyProc callback, void* userData);
    StatusCode ReadObject(CPropertyRoot* root);
    StatusCode LoadFromHandle(MemHandle source);
    StatusCode CopyToHandle(MemHandle target);
    // The whole stream from and to a file (through the file layer's hooks; -1 without them).
    StatusCode LoadFromFile(ZWFile* file);
    StatusCode SaveToFile(ZWFile* file);
    // The whole stream from plain bytes.
    StatusCode LoadFromBytes(const void* bytes, uint32_t length);
    bool IsEmpty() const { return used_ <= 5; }
    bool Equals(const CPropListStream& other) const;
    uint16_t CheckValue();

    MemHandle Handle() const { return handle_; }
    uint32_t Used() const { return used_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t ScanPosition() const { return scanPosition_; }
    uint16_t StreamCodePage() const { return streamCodePage_; }
    uint16_t FrameworkCodePage() const { return frameworkCodePage_; }
    void SetStreamCodePage(uint16_t codePage) { streamCodePage_ = codePage; }

private:
    MemHandle handle_ = 0;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;
    uint32_t scanPosition_ = 0;
    uint16_t streamCodePage_ = 0;
    uint16_t frameworkCodePage_ = 0;
};

// The value of a 1-, 2- or 4-byte record as a signed 32-bit number.
int32_t PropDataToLong(const void* data, int32_t length, bool* ok = nullptr);

// State of one ReadObject: the object stack has one entry per depth; entry 0 is the root.
struct PropListReadContext {
    StatusCode status = 0;
    int32_t depth = 0;
    CPropListStream* stream = nullptr;
    CPropertyRoot* stack[10] = {};
};
