// The resource container's bytes: reading and checking a map from untrusted input, and writing a
// whole container (header, data area, map) from a map held in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/base_types.h"

// Status codes of the container (file-system codes pass through unchanged).
constexpr StatusCode kRezNoMemory = 4701;      // lists or data cannot be held
constexpr StatusCode kRezDamaged = 4702;       // header or map inconsistent, bad data length
constexpr StatusCode kRezInconsistent = 4703;  // the map failed its consistency check
constexpr StatusCode kRezTooLarge = 4704;      // data would lie beyond the 24-bit offset limit
constexpr StatusCode kRezNotFound = 4705;      // no such resource, type or cached handle

// File-system codes used by the container.
constexpr StatusCode kRezErrNoData = 4101;
constexpr StatusCode kRezErrLineTooLong = 4103;
constexpr StatusCode kRezErrNotOpenWrite = 4104;
constexpr StatusCode kRezErrNotOpen = 4105;
constexpr StatusCode kRezErrEOF = 4107;
constexpr StatusCode kRezErrMemory = 4108;
constexpr StatusCode kRezErrRejected = 4110;
constexpr StatusCode kRezErrOpenRejected = 4111;
constexpr StatusCode kRezErrBadArgument = 4125;
constexpr StatusCode kRezErrSeek = 4128;

constexpr uint32_t kRezNoDataOffset = 0xFFFFFF;  // a reference whose data is not in the file yet
constexpr int32_t kRezDefaultDataOffset = 256;
constexpr int kRezHeaderSize = 16;
constexpr int kRezMapHeaderSize = 30;
constexpr int kRezTypeEntrySize = 8;
constexpr int kRezRefEntrySize = 12;
constexpr uint8_t kRezAttrChanged = 0x02;
constexpr uint8_t kRezAttrRemovePending = 0x80;

// Trace lines of the container (consistency messages at level 2, rewrite details at 4 and 5).
// The default sink hands them to the framework's trace hook; tests may capture them.
using RezTraceSink = void (*)(int level, const std::string& text);
RezTraceSink SetRezTraceSink(RezTraceSink sink);
void RezTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where a container's bytes come from: a file object, a memory buffer.
class RezByteSource {
public:
    virtual ~RezByteSource() = default;
    // The container's length in bytes.
    virtual int64_t Size() = 0;
    // Reads up to len bytes at a container-relative position; *got receives the count. A short
    // count at the end is not an error here; read errors are returned unchanged.
    virtual StatusCode ReadAt(int64_t pos, void* buffer, size_t len, size_t* got) = 0;
};

class RezMemorySource : public RezByteSource {
public:
    RezMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int64_t Size() override { return static_cast<int64_t>(size_); }
    StatusCode ReadAt(int64_t pos, void* buffer, size_t len, size_t* got) override;
private:
    const uint8_t* data_;
    size_t size_;
};

// One reference entry as kept in memory.
struct RezRef {
    int16_t id = 0;
    bool hasName = false;
    std::string name;                      // at most 255 bytes
    uint32_t nameOrder = 0;                // the name's place in the name list
    uint8_t attributes = 0;                // stored bits other than changed and removal pending
    uint32_t dataOffset = kRezNoDataOffset;  // from the start of the data area (24-bit)
    bool changed = false;                  // the owner holds new data that must be written
    uint32_t cache = 0;                    // the owner's cached data (a memory handle), 0 = none
};

struct RezTypeEntry {
    FourCC type = 0;
    std::vector<RezRef> refs;
};

struct RezMap {
    int32_t dataOffset = kRezDefaultDataOffset;
    int32_t mapOffset = kRezDefaultDataOffset;
    int32_t dataLength = 0;
    int32_t mapLength = kRezMapHeaderSize;
    uint8_t reserved[8] = {};  // next map, file reference, map attributes: kept from the file read
    std::vector<uint8_t> reservedArea;  // bytes 16 .. data offset of the file read (empty = zeros)
    std::vector<RezTypeEntry> types;
    uint32_t nextNameOrder = 0;

    size_t RefCount() const;
    RezTypeEntry* FindType(FourCC type);
    const RezTypeEntry* FindType(FourCC type) const;
    // The first reference of the type with that id (ids compare as signed 16-bit values).
    RezRef* Find(FourCC type, int16_t id);
    // The first reference of the type whose name equals `name` ignoring ASCII case.
    RezRef* FindNamed(FourCC type, const std::string& name);
    // Sizes the map would take when written.
    size_t EntriesSize() const;  // type entries and reference entries
    size_t NamesSize() const;
};

// Reads and checks the map of a container. Results: 0; a read error unchanged; 4107 for a
// container shorter than its header; 4702 for inconsistent headers or offsets; 4111 when the
// consistency check fails (its messages are traced). Every offset and name is checked against
// the container's size, so nothing is read or allocated beyond it.
StatusCode ReadRezMap(RezByteSource& source, RezMap* map);

// The consistency check of a map in memory: 0, or the number of the last failing check.
int CheckRezMap(const RezMap& map);

// Reads the stored length in front of a resource's data and checks that the data lies inside the
// data area. 0 with *position (after the length) and *length; 4702 when damaged.
StatusCode LocateRezData(RezByteSource& source, const RezMap& map, const RezRef& ref,
                         int64_t* position, int32_t* length);

// Reads a resource's data (checked as above) into `out`.
StatusCode ReadRezData(RezByteSource& source, const RezMap& map, const RezRef& ref,
                       std::vector<uint8_t>* out);

// Supplies the bytes of a changed reference when the container is written.
using RezDataProvider = std::function<bool(const RezRef& ref, std::vector<uint8_t>* out)>;

// Writes the whole container for `map` into `out`. Resources that are unchanged are copied from
// `source` (may be null when there are none); changed ones come from `provide`. The layout is
// compacted: resources that kept their size stay in the order of their old offsets, new and grown
// ones follow in reference order. On success `newOffsets` receives each reference's new data
// offset (in reference order over all types). 4704 when some data would start at or beyond the
// 24-bit limit; nothing is returned in `out` then. An empty `out` lends its room to the image.
StatusCode BuildRezImage(const RezMap& map, RezByteSource* source, const RezDataProvider& provide,
                         std::vector<uint8_t>* out, std::vector<uint32_t>* newOffsets);

// After a successful write: the new offsets, header and lengths become the map's, and the changed
// flags are cleared.
void CommitRezImage(RezMap* map, const std::vector<uint8_t>& image,
                    const std::vector<uint32_t>& newOffsets);

// The 286 bytes of a new empty container.
std::vector<uint8_t> EmptyRezImage();

// Big-endian helpers.
inline uint32_t RezGet32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint16_t RezGet16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void RezPut32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void RezPut16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }

// Four-character codes as text ("TEST") and back; false when the text is not four bytes.
std::string FourCCText(FourCC type);
bool ParseFourCC(const std::string& text, FourCC* type);
