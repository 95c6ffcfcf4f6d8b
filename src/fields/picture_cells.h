// The decoded pictures of a table pane's picture cells: each cell's image data decoded once and
// kept, least recently used first out, at most 256 per pane; emptied when the data source changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <utility>

#include "fields/image_ops.h"

class CDataSource;

class CPictureCellCache {
public:
    static constexpr size_t kMaxCells = 256;
    // The cell's picture (empty for data that is no picture), decoded when the cell's bytes were
    // not decoded before.
    const DecodedImage& Get(const CDataSource* source, int32_t row, int32_t column, const uint8_t* bytes, size_t length);
    void Clear();
    size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        std::pair<int32_t, int32_t> key;
        uint64_t hash = 0;
        size_t length = 0;
        DecodedImage image;
    };
    const CDataSource* source_ = nullptr;
    std::list<Entry> entries_;  // most recently used first
    std::map<std::pair<int32_t, int32_t>, std::list<Entry>::iterator> index_;
};

// The rectangle of a w x h picture fitted into rect keeping its proportions, centred.
RECT FitPictureInCell(int32_t width, int32_t height, const RECT& rect);
// Pictures decoded for cells so far (tests count them).
int64_t PictureCellDecodeCount();
