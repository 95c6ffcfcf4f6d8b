// The size probe of PICT pictures: the version marker, the end-of-picture byte and the frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/codecs/image_write.h"

namespace qnimg {

// true when the data is a version 1 or 2 picture (marker at offset 10 or 11, or 512 bytes later
// behind a file header) ending in 0xFF; info (optional) gets the frame's width and height.
bool GetPICTInfo(const uint8_t* data, size_t length, ImageInfo* info);

}  // namespace qnimg
