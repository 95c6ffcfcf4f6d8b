// The picture data item (picture bytes or a device image offered as a data item), the clipboard
// and file forms of PICT and BMP data, and the bitmap-to-DIB and colour-table operations the
// PICT writer uses.
#pragma once
#include <cstdint>

#include "graphics/device_image.h"
#include "platform/gdi/gdi.h"
#include "runtime/memhandle.h"
#include "windows/timer_task.h"

constexpr int32_t kDataTypePICT = 7, kDataTypeBMP = 10;

class CPictureDataItem : public CHandleDataItem {
public:
    // Owns the picture bytes of that data type (the handle variable is cleared).
    CPictureDataItem(MemHandle* handle, int32_t dataType);
    // Offers the image (owned) as data type 10.
    explicit CPictureDataItem(CDeviceImage* image);
    ~CPictureDataItem() override;
    // index not 0: 6005; nothing held: 6001; the item's own type, or BMP (10) from PICT bytes (7):
    // 0 (with a destination, the data written into it); any other type: 6004.
    StatusCode GetData(int32_t index, MemHandle destination, int32_t kind) override;
    int32_t GetItemCount() override { return 1; }
    int HasData(int32_t index) override { return index == 0 && (data_ || image_) ? 1 : 0; }
    StatusCode GetItemInfo(int32_t index, const void* data, DragItemInfo* record) override;
    // The item's data as it is held, into *handle (an image: the handle is replaced by BMP data).
    StatusCode CopyData(MemHandle* handle);
    // The item's PICT bytes as BMP data into *handle: 6004 when they give no bitmap.
    StatusCode PICTToBMP(MemHandle* handle);

private:
    CDeviceImage* image_ = nullptr;
};

// PICT (7) and BMP (10) data between the clipboard form (bare picture, bare DIB) and the file form
// (512-byte zero header; 14-byte "BM" header). Every size is checked before the handle changes:
// 0, or -1 with the handle as it was.
int32_t ConvertPictureFileHeader(MemHandle handle, int32_t dataType, bool toFile);

// BMP data (file or clipboard form) as a new PICT handle, through a temporary picture; 0 when the
// data gives no image. The caller's handle stays the caller's, unchanged.
MemHandle BMPToPICTHandle(const MemHandle* bmp);

// Entries of a DIB header's colour table, and its bytes.
uint32_t DIBColourCount(const BITMAPINFOHEADER* header);
uint32_t DIBColourTableSize(const BITMAPINFOHEADER* header);

// The bitmap's pixels as a bottom-up DIB of at most 8 bits a pixel (deeper bitmaps are matched to
// the palette; none: the application palette). Returns the bits and, through *header, the header
// with its colour table; both allocated with std::malloc and freed by the caller with std::free.
// Null on failure.
uint8_t* HBITMAPToDIB(HBITMAP bitmap, HPALETTE palette, BITMAPINFOHEADER** header, uint32_t* rowBytes);

// Numbers the colours the rows use, highest old index first (1 bit: old 1 -> new 0, old 0 -> new
// 1). Both tables hold 256 entries. `width` limits the pixels looked at in each row (0: every
// byte of the row, padding included). Returns the number of colours.
int32_t CountUsedColours(uint8_t* oldToNew, uint8_t* newToOld, uint32_t rowBytes, uint32_t rows, const uint8_t* bits,
                         int32_t bitsPerPixel, int32_t width = 0);
// Copies the rows last first, mapping each pixel (1 bit a pixel: each byte inverted).
void CopyRowsFlipped(const uint8_t* source, uint8_t* destination, uint32_t rowBytes, uint32_t rows,
                     const uint8_t* oldToNew, int32_t bitsPerPixel);
// count PICT colour-table entries (8 bytes each, big-endian) from a table of blue, green, red, 0
// quadruples in the order newToOld gives.
void BuildColorSpecTable(const RGBQUAD* table, uint8_t* entries, int32_t count, const uint8_t* newToOld);
