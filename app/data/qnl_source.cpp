// Reading saved-analysis resources read-only, and building a new container image.
#include "data/qnl_source.h"

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A read-only file read with pread: the file is never opened for writing by a check or a load.
class FdSource : public RezByteSource {
public:
    FdSource(int fd, int64_t size) : fd_(fd), size_(size) {}
    int64_t Size() override { return size_; }
    StatusCode ReadAt(int64_t pos, void* buffer, size_t len, size_t* got) override {
        *got = 0;
        if (pos < 0) return kRezErrSeek;
        auto* p = static_cast<uint8_t*>(buffer);
        while (*got < len) {
            const ssize_t n = ::pread(fd_, p + *got, len - *got, static_cast<off_t>(pos + static_cast<int64_t>(*got)));
            if (n < 0) {
                if (errno == EINTR) continue;
                return kRezErrNoData;
            }
            if (n == 0) break;
            *got += static_cast<size_t>(n);
        }
        return 0;
    }
private:
    int fd_;
    int64_t size_;
};
}  // namespace

QnlSource::QnlSource() = default;
QnlSource::~QnlSource() { Close(); }

void QnlSource::Close() {
    source_.reset();
    map_ = RezMap{};
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    open_ = false;
}

StatusCode QnlSource::OpenFile(const std::string& path) {
    Close();
    // Opened without waiting: a FIFO (or a device) given the name of a saved analysis would
    // otherwise hold the open until a writer came, for ever. Only a regular file is read; the
    // check is made on what was opened, so the name cannot be swapped in between.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return errno == ENXIO ? kRezErrOpenRejected : kRezErrNotOpen;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return kRezErrOpenRejected;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return ReadMap(std::make_unique<FdSource>(fd_, static_cast<int64_t>(st.st_size)));
}

StatusCode QnlSource::OpenMemory(const uint8_t* data, size_t size) {
    Close();
    return ReadMap(std::make_unique<RezMemorySource>(data, size));
}

StatusCode QnlSource::ReadMap(std::unique_ptr<RezByteSource> source) {
    source_ = std::move(source);
    const StatusCode err = ReadRezMap(*source_, &map_);
    if (err) {
        Close();
        return err;
    }
    open_ = true;
    return 0;
}

bool QnlSource::Has(FourCC type, int32_t id) {
    if (!open_ || id < INT16_MIN || id > INT16_MAX) return false;
    return map_.Find(type, static_cast<int16_t>(id)) != nullptr;
}

bool QnlSource::Get(FourCC type, int32_t id, std::string* out) {
    out->clear();
    if (!open_ || id < INT16_MIN || id > INT16_MAX) return false;
    const RezRef* ref = map_.Find(type, static_cast<int16_t>(id));
    if (!ref || ref->dataOffset == kRezNoDataOffset) return false;
    std::vector<uint8_t> bytes;
    if (ReadRezData(*source_, map_, *ref, &bytes) != 0) return false;
    out->assign(bytes.begin(), bytes.end());
    return true;
}

void QnlImage::Add(FourCC type, int32_t id, std::string bytes) {
    lastStart_ = dataLength_;
    dataLength_ += 4 + bytes.size();
    if (std::find(types_.begin(), types_.end(), type) == types_.end()) types_.push_back(type);
    entries_.push_back(Entry{type, static_cast<int16_t>(id), std::move(bytes)});
}

bool QnlImage::Has(FourCC type, int32_t id) const {
    for (const Entry& e : entries_) {
        if (e.type == type && e.id == static_cast<int16_t>(id)) return true;
    }
    return false;
}

// The layout a resource container writer gives a new container: the data area at the default
// offset, the resources' data in reference order (types in the order first added, each type's
// resources in the order added), then the map with no names and no attributes.
StatusCode QnlImage::Pieces(std::vector<std::string_view>* pieces, std::string* fixed) const {
    pieces->clear();
    fixed->clear();
    std::vector<FourCC> types;
    std::vector<std::vector<uint32_t>> refsOfType;
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t t = 0;
        while (t < types.size() && types[t] != entries_[i].type) ++t;
        if (t == types.size()) {
            types.push_back(entries_[i].type);
            refsOfType.emplace_back();
        }
        refsOfType[t].push_back(static_cast<uint32_t>(i));
    }
    std::vector<uint32_t> order;  // entries in reference order
    order.reserve(entries_.size());
    for (const auto& refs : refsOfType) order.insert(order.end(), refs.begin(), refs.end());

    std::vector<uint32_t> offsets(order.size());
    uint64_t dataLength = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t size = entries_[order[k]].bytes.size();
        if (dataLength >= kRezNoDataOffset || size > static_cast<size_t>(INT32_MAX) - 0x1000000 - 4) return kRezTooLarge;
        offsets[k] = static_cast<uint32_t>(dataLength);
        dataLength += 4 + size;
    }
    const size_t entriesSize = types.size() * kRezTypeEntrySize + order.size() * kRezRefEntrySize;
    if (kRezMapHeaderSize + entriesSize > 0xFFFF) return kRezInconsistent;
    const uint64_t mapOffset = static_cast<uint64_t>(kRezDefaultDataOffset) + dataLength;
    const size_t mapLength = kRezMapHeaderSize + entriesSize;
    if (mapOffset + mapLength > static_cast<uint64_t>(INT32_MAX)) return kRezTooLarge;

    // fixed: the header and the zeros up to the data, the length fields, the map.
    const size_t lengthsAt = kRezDefaultDataOffset, mapAt = lengthsAt + 4 * order.size();
    fixed->assign(mapAt + mapLength, '\0');
    auto* p = reinterpret_cast<uint8_t*>(fixed->data());
    RezPut32(p, static_cast<uint32_t>(kRezDefaultDataOffset));
    RezPut32(p + 4, static_cast<uint32_t>(mapOffset));
    RezPut32(p + 8, static_cast<uint32_t>(dataLength));
    RezPut32(p + 12, static_cast<uint32_t>(mapLength));
    for (size_t k = 0; k < order.size(); ++k) {
        RezPut32(p + lengthsAt + 4 * k, static_cast<uint32_t>(entries_[order[k]].bytes.size()));
    }
    uint8_t* m = p + mapAt;
    std::memcpy(m, p, kRezHeaderSize);
    RezPut16(m + 24, 28);
    RezPut16(m + 26, static_cast<uint16_t>(mapLength));
    RezPut16(m + 28, static_cast<uint16_t>(static_cast<int>(types.size()) - 1));
    uint8_t* typeEntries = m + kRezMapHeaderSize;
    uint8_t* refEntries = typeEntries + types.size() * kRezTypeEntrySize;
    size_t refIndex = 0;
    for (size_t t = 0; t < types.size(); ++t) {
        uint8_t* te = typeEntries + t * kRezTypeEntrySize;
        RezPut32(te, types[t]);
        RezPut16(te + 4, static_cast<uint16_t>(static_cast<int>(refsOfType[t].size()) - 1));
        RezPut16(te + 6, static_cast<uint16_t>(2 + kRezTypeEntrySize * types.size() + kRezRefEntrySize * refIndex));
        for (size_t r = 0; r < refsOfType[t].size(); ++r, ++refIndex) {
            uint8_t* e = refEntries + refIndex * kRezRefEntrySize;
            RezPut16(e, static_cast<uint16_t>(entries_[order[refIndex]].id));
            RezPut16(e + 2, 0xFFFF);  // no name
            RezPut32(e + 4, offsets[refIndex] & 0xFFFFFF);
        }
    }

    const std::string_view all(*fixed);
    pieces->reserve(2 * order.size() + 2);
    pieces->push_back(all.substr(0, lengthsAt));
    for (size_t k = 0; k < order.size(); ++k) {
        pieces->push_back(all.substr(lengthsAt + 4 * k, 4));
        const std::string& bytes = entries_[order[k]].bytes;
        if (!bytes.empty()) pieces->emplace_back(bytes);
    }
    pieces->push_back(all.substr(mapAt));
    return 0;
}

StatusCode QnlImage::Build(std::vector<uint8_t>* out) const {
    std::vector<std::string_view> pieces;
    std::string fixed;
    if (const StatusCode err = Pieces(&pieces, &fixed)) return err;
    size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    out->clear();
    out->reserve(size);
    for (std::string_view piece : pieces) out->insert(out->end(), piece.begin(), piece.end());
    return 0;
}
