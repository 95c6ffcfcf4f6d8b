// The picture-cell cache of table panes.
#include "fields/picture_cells.h"

#include <algorithm>
#include <cmath>

namespace {
// Caches decoded cell pictures so that redrawing a table need not decode them again. A list holds
// the entries with the latest used in front, and a map finds them by row and column. Get compares
// hash and length to notice changed bytes, decodes when needed and drops entries from the back.
int64_t gDecodes = 0;

uint64_t HashBytes(const uint8_t* bytes, size_t length) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}
}  // namespace

int64_t PictureCellDecodeCount() { return gDecodes; }

void CPictureCellCache::Clear() {
    entries_.clear();
    index_.clear();
}

const DecodedImage& CPictureCellCache::Get(const CDataSource* source, int32_t row, int32_t column,
                                           const uint8_t* bytes, size_t length) {
    // The keys hold no source, so entries of another source would be mistaken for this one's.
    if (source != source_) {
        Clear();
        source_ = source;
    }
    const auto key = std::make_pair(row, column);
    const uint64_t hash = bytes ? HashBytes(bytes, length) : 0;
    auto found = index_.find(key);
    if (found != index_.end()) {
        auto it = found->second;
        if (it->hash == hash && it->length == length) {
            // Splicing moves the node without copying the image, and the iterator kept in index_
            // stays valid.
            entries_.splice(entries_.begin(), entries_, it);
            return it->image;
        }
        entries_.erase(it);
        index_.erase(found);
    }
    Entry entry;
    entry.key = key;
    entry.hash = hash;
    entry.length = length;
    if (bytes && length > 0) {
        ++gDecodes;
        const int codec = DetectImageFormat(bytes, length);
        // A failed decode is cached as an empty image, so bad bytes are not tried again at each
        // draw.
        if (codec == kCodecNone || DecodeImage(bytes, length, codec, &entry.image) != 0) entry.image = DecodedImage();
    }
    entries_.push_front(std::move(entry));
    index_[key] = entries_.begin();
    while (entries_.size() > kMaxCells) {
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
    // The reference lasts only until the entry is replaced, dropped or cleared by a later call.
    return entries_.front().image;
}

RECT FitPictureInCell(int32_t width, int32_t height, const RECT& rect) {
    const int32_t cw = rect.right - rect.left, ch = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || cw <= 0 || ch <= 0) return RECT{rect.left, rect.top, rect.left, rect.top};
    // The smaller ratio keeps the proportions: 200 by 100 in a 50 by 50 cell becomes 50 by 25,
    // placed 12 below the top. Small pictures are enlarged.
    const double scale = std::min(double(cw) / width, double(ch) / height);
    const int32_t w = std::max(1, int32_t(std::lround(width * scale)));
    // A 1000 by 1 picture in that cell would round to height 0; it keeps one pixel.
    const int32_t h = std::max(1, int32_t(std::lround(height * scale)));
    const int32_t left = rect.left + (cw - w) / 2, top = rect.top + (ch - h) / 2;
    return RECT{left, top, left + w, top + h};
}
