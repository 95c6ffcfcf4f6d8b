// BMP, PCX and DCX readers and writers, their size probes, and the row expanders that widen packed
// pixels in place.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/codecs/image_write.h"
#include "graphics/dibitmap.h"

namespace qnimg {

// What ParseBMPHeader finds; pointers point into the data.
struct BMPHeaderView {
    const uint8_t* header = nullptr;
    const uint8_t* pixelData = nullptr;
    const uint8_t* paletteData = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t paletteEntrySize = 4;
    int32_t coloursUsed = 0;
    int32_t compression = 0;
    bool topDown = false;
    uint32_t masks[3] = {0, 0, 0};
};

// 0 when the data is a BMP file or a bare bitmap header whose pixels it holds, -1 otherwise.
int32_t ParseBMPHeader(BMPHeaderView* out, const uint8_t* data, size_t length);
bool GetBMPInfo(const uint8_t* data, size_t length, ImageInfo* info);
StatusCode ReadBMP(const uint8_t* data, size_t length, CDIBitmap* bitmap);
MemHandle WriteBMP(CDIBitmap* bitmap);

// 0, -1 for a bad header or data, 4202 when the bitmap cannot be made.
StatusCode ReadPCX(const uint8_t* data, size_t length, CDIBitmap* bitmap);
bool GetPCXInfo(const uint8_t* data, size_t length, ImageInfo* info);
MemHandle WritePCX(CDIBitmap* bitmap);
// One scan line: true when the line was filled; *used receives the bytes consumed.
bool DecodePCXRow(const uint8_t* data, size_t length, size_t* at, uint8_t* line, size_t lineBytes);
// Appends the run-length code of a line.
int32_t EncodePCXRow(const uint8_t* line, size_t lineBytes, CImageWrite* out);

int32_t CountDCXPages(const uint8_t* data, size_t length);
bool LocateDCXPage(const uint8_t* data, size_t length, int32_t page, size_t* offset, size_t* pageLength);
bool GetDCXInfo(const uint8_t* data, size_t length, int32_t page, ImageInfo* info);
StatusCode ReadDCXPage(const uint8_t* data, size_t length, int32_t page, CDIBitmap* bitmap);
int32_t CountDCXPagesInHandle(MemHandle handle);

// In place, from the end of the row backwards; `row` holds room for the widened pixels.
void Expand1To8(uint8_t* row, int32_t pixels);
void Expand2To8(uint8_t* row, int32_t pixels);
void Expand4To8(uint8_t* row, int32_t pixels);
void Expand16To32(uint8_t* row, int32_t pixels, const uint32_t masks[3]);
void Expand24To32(uint8_t* row, int32_t pixels);

}  // namespace qnimg
