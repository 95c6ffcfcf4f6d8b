// The PICT probe. All numbers are big-endian; a frame is top, left, bottom, right.
#include "graphics/codecs/pict_info.h"

namespace qnimg {

namespace {

// Twelve bytes past base are required, so offsets 10 and 11 exist and so does the frame at offsets
// 2 to 9, which GetPICTInfo reads without another check.
bool MarkerAt(const uint8_t* data, size_t length, size_t base) {
    if (length < base + 12) return false;
    return data[base + 10] == 0x11 || (data[base + 10] == 0x00 && data[base + 11] == 0x11);
}

// The cast to int16_t keeps the sign: an edge stored as FF F6 reads as -10, so a frame from -10 to
// 90 measures 100.
int32_t BE16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1])); }

}  // namespace

bool GetPICTInfo(const uint8_t* data, size_t length, ImageInfo* info) {
    if (!data) return false;
    size_t base = 0;
    if (!MarkerAt(data, length, 0)) {
        if (!MarkerAt(data, length, 512)) return false;
        base = 512;
    }
    if (data[length - 1] != 0xFF) return false;
    if (info) {
        const uint8_t* frame = data + base + 2;
        info->width = BE16(frame + 6) - BE16(frame + 2);
        info->height = BE16(frame + 4) - BE16(frame);
        info->colours = 0;
        info->pages = 1;
    }
    return true;
}

}  // namespace qnimg
