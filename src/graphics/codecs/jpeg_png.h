// JPEG and PNG through libjpeg(-turbo) and libpng: memory input and output, pixel conversion row by
// row, progress and cancelling, and library errors brought back as statuses.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/codecs/image_write.h"
#include "graphics/dibitmap.h"

namespace qnimg {

// Room the JPEG status texts need.
constexpr size_t kJPEGStatusSize = 200;

// A 32-bit bitmap as JFIF at the quality (clamped to 25..100); 0 with the reason in `status`.
MemHandle WriteJPEG(CDIBitmap* bitmap, int32_t quality, char* status);
// 0, or -1 with the reason (the library's message, or the colour space it cannot show) in `status`.
StatusCode ReadJPEG(const uint8_t* data, size_t length, CDIBitmap* bitmap, char* status);
bool GetJPEGInfo(const uint8_t* data, size_t length, ImageInfo* info);

MemHandle WritePNG(CDIBitmap* bitmap);
// 0, 4202 (too large or no memory), 4203, or -1 for a library error. With keepAlpha 0 an image
// with an alpha channel and no tRNS chunk is composed over its background colour (or black).
StatusCode ReadPNG(const uint8_t* data, size_t length, CDIBitmap* bitmap, int32_t keepAlpha);
bool GetPNGInfo(const uint8_t* data, size_t length, ImageInfo* info);
// Whether the bytes start with the PNG signature.
bool StartsAsPng(const uint8_t* data, size_t length);
// The width and height of the header chunk, which must come first, straight from the bytes; false
// when the data does not start like a PNG.
bool PeekPngHeader(const uint8_t* data, size_t length, uint32_t* width, uint32_t* height);

}  // namespace qnimg
