// Saved-analysis bytes: a read-only view of a stored file or of bytes in memory, with every
// resource read checked against the container, and the image the writer builds from scratch.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/resources/rez_container.h"

class QnlSource {
public:
    QnlSource();
    ~QnlSource();
    QnlSource(const QnlSource&) = delete;
    QnlSource& operator=(const QnlSource&) = delete;
    // Opens read-only; 0, a file-system status, or the container's status for a damaged map.
    StatusCode OpenFile(const std::string& path);
    // Over bytes the caller keeps alive.
    StatusCode OpenMemory(const uint8_t* data, size_t size);
    bool IsOpen() const { return open_; }
    bool Has(FourCC type, int32_t id);
    // The resource's bytes; false when absent or damaged.
    bool Get(FourCC type, int32_t id, std::string* out);
    void Close();

private:
    StatusCode ReadMap(std::unique_ptr<RezByteSource> source);
    std::unique_ptr<RezByteSource> source_;
    RezMap map_;
    int fd_ = -1;
    bool open_ = false;
};

// A new container built in writer order: types in the order first added, resources in the order
// added within their type.
class QnlImage {
public:
    void Add(FourCC type, int32_t id, std::string bytes);
    bool Has(FourCC type, int32_t id) const;
    // False once a resource would start beyond the container's 24-bit data offsets.
    bool Fits() const { return lastStart_ < kRezNoDataOffset; }
    // False once the container's map cannot list every resource: its offsets are 16-bit, so that
    // it holds some 5,440 resources at most, whatever their size.
    bool MapFits() const {
        return kRezMapHeaderSize + types_.size() * kRezTypeEntrySize + entries_.size() * kRezRefEntrySize <= 0xFFFF;
    }
    size_t ResourceCount() const { return entries_.size(); }
    // The container's bytes in file order as pieces: the resources' own bytes, and the header,
    // length fields and map laid out in `fixed`; no resource is copied. The pieces stay valid
    // while the image and `fixed` are unchanged. 0, or 4704 when a resource would start beyond
    // the 24-bit data offsets (4703 for a map too large to hold).
    StatusCode Pieces(std::vector<std::string_view>* pieces, std::string* fixed) const;
    // The container's bytes in one array; 0 or the status Pieces gives.
    StatusCode Build(std::vector<uint8_t>* out) const;
    void Clear() {
        entries_.clear();
        types_.clear();
        dataLength_ = lastStart_ = 0;
    }
private:
    std::vector<FourCC> types_;  // in the order first added
    struct Entry {
        FourCC type;
        int16_t id;
        std::string bytes;
    };
    std::vector<Entry> entries_;
    uint64_t dataLength_ = 0;  // length fields and data of every entry
    uint64_t lastStart_ = 0;   // where the last entry's length field starts
};
