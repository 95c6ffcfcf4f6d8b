// Device bitmaps written as version 2 'PICT' pictures and as 'cicn' colour-icon records (both
// big-endian, as the PICT renderer and the colour-icon reader read them), and 'PICT' data drawn
// back into a device bitmap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "runtime/memhandle.h"

// A new handle holding the picture, or 0. No palette: the application palette.
MemHandle BitmapToPICT(HBITMAP bitmap, HPALETTE palette);
// A new handle holding the record (h x (r + 2m) + 8n + 90 bytes), or 0. The mask is a bottom-up
// 1-bit DIB of the bitmap's size (rows padded to 4 bytes, 1 = transparent); none: fully opaque.
MemHandle BitmapToColorIcon(HBITMAP bitmap, HPALETTE palette, const uint8_t* maskBits);
// The picture (bare or behind its 512-byte file header) at its frame's size in a bitmap compatible
// with the screen; null for data that is no picture or a frame above the codecs' caps.
HBITMAP PICTToBitmap(MemHandle pict);
// PackBits code of one row into output (room for length + (length + 126) / 127 bytes); the bytes
// written.
size_t PackBitsRow(const uint8_t* row, uint8_t* output, size_t length);

// Makes CDeviceImage::AppendAsPICT write through BitmapToPICT (start-up).
void InstallBitmapToPICT();
