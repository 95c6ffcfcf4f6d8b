// The icon codecs: 'cicn' colour icon records (codec 7) into 8-bit bitmaps with palette index 0
// transparent, and 16 x 16 one-bit icons with their masks (codec 8).
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/codecs/image_write.h"
#include "graphics/dibitmap.h"

namespace qnimg {

// Offsets in a 'cicn' record (big-endian): the pixel map, mask and icon headers take 82 bytes; the
// mask rows, icon rows, colour table and pixel rows follow.
constexpr size_t kColorIconHeaderBytes = 82;

// The parts of a 'cicn' record, each checked to lie inside it.
struct ColorIconLayout {
    int32_t width = 0, height = 0, pixelSize = 0;
    size_t rowBytes = 0, maskRowBytes = 0, iconRowBytes = 0;
    int32_t maskHeight = 0, iconHeight = 0;
    size_t maskAt = 0, iconAt = 0, tableAt = 0, pixelsAt = 0;
    uint32_t tableSize = 0;  // the size field: entries - 1
};
// 0, or 4203 when a size is not positive, the pixel size is not 1, 2, 4 or 8, the table's size
// field is 256 or more, or any row area, the table or the mask does not lie inside the record.
StatusCode ParseColorIcon(const uint8_t* data, size_t length, ColorIconLayout* out);

StatusCode ReadColorIcon(const uint8_t* data, size_t length, CDIBitmap* bitmap);
bool GetColorIconInfo(const uint8_t* data, size_t length, ImageInfo* info);
StatusCode ReadIconPair(const uint8_t* data, size_t length, CDIBitmap* bitmap);
bool GetIconPairInfo(const uint8_t* data, size_t length, ImageInfo* info);

}  // namespace qnimg
