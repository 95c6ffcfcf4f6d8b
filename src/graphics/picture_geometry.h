// The bitmap half of the picture window's geometry: turning a bitmap by a right angle, decoding a
// picture's data, and handing a decoded bitmap to a picture window (the picture edit pane is one).
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/dibitmap.h"
#include "runtime/memhandle.h"

// What SetPicture needs of a window that shows one bitmap.
class CPictureWindow {
public:
    virtual ~CPictureWindow() = default;
    // Drops the previous picture and takes this one (never null).
    virtual void TakePicture(std::unique_ptr<CDIBitmap> picture) = 0;
    // Stores the caller's flag (kept whether or not a picture came with it).
    virtual void SetPictureFlag(int32_t flag) = 0;
    // Asks for the whole window to be drawn again.
    virtual void RedrawPicture() = 0;
};

// Turns the bitmap clockwise by 90, 180 or 270 degrees; any other angle leaves it. 1, or 0 when
// the turn could not be made (the bitmap is then unchanged).
int32_t RotateBitmap(CDIBitmap& bitmap, int32_t angle);
// Decodes the data of the handle in the format into the bitmap: the codec's status, -1 without data.
int32_t DecodePictureData(MemHandle handle, int32_t format, CDIBitmap* bitmap);
// With a holder, the window drops its picture and takes the holder's bitmap (a 1-bit bitmap is
// widened to 8-bit grey first) and redraws; the flag is stored in any case. The holder is left empty.
void SetPicture(CPictureWindow* window, std::unique_ptr<CDIBitmap>* holder, int32_t flag);
