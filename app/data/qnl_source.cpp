// Reading saved-analysis resources read-only, and building a new container image.
#include "data/qnl_source.h"

#include <cerrno>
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
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return kRezErrNotOpen;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return kRezErrOpenRejected;
    }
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
    entries_.push_back(Entry{type, static_cast<int16_t>(id), std::move(bytes)});
}

bool QnlImage::Has(FourCC type, int32_t id) const {
    for (const Entry& e : entries_) {
        if (e.type == type && e.id == static_cast<int16_t>(id)) return true;
    }
    return false;
}

StatusCode QnlImage::Build(std::vector<uint8_t>* out) const {
    RezMap map;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        RezTypeEntry* type = map.FindType(e.type);
        if (!type) {
            map.types.push_back(RezTypeEntry{e.type, {}});
            type = &map.types.back();
        }
        RezRef ref;
        ref.id = e.id;
        ref.changed = true;
        ref.cache = static_cast<uint32_t>(i);
        type->refs.push_back(ref);
    }
    std::vector<uint32_t> offsets;
    return BuildRezImage(
        map, nullptr,
        [this](const RezRef& ref, std::vector<uint8_t>* bytes) {
            const std::string& b = entries_[ref.cache].bytes;
            bytes->assign(b.begin(), b.end());
            return true;
        },
        out, &offsets);
}
