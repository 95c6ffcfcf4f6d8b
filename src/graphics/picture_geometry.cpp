// Turning, decoding and handing over the bitmap a picture window shows.
#include "graphics/picture_geometry.h"

#include "graphics/bitmap_transforms.h"
#include "graphics/image_dispatch.h"

int32_t RotateBitmap(CDIBitmap& bitmap, int32_t angle) {
    switch (angle) {
    case 90: return RotateRight(bitmap);
    case 180: return Rotate180(bitmap);
    case 270: return RotateLeft(bitmap);
    default: return 1;
    }
}

int32_t DecodePictureData(MemHandle handle, int32_t format, CDIBitmap* bitmap) {
    if (!handle || !bitmap || GetHandleLength(handle) == 0) return -1;
    return qnimg::DecodeImageHandle(handle, format, bitmap);
}

void SetPicture(CPictureWindow* window, std::unique_ptr<CDIBitmap>* holder, int32_t flag) {
    if (!window) return;
    if (holder && *holder) {
        std::unique_ptr<CDIBitmap> picture = std::move(*holder);
        // a picture window draws palette and colour pixels: one-bit pictures become grey
        if (picture->kind == kDIBMono) picture->ExpandToGrey();
        window->TakePicture(std::move(picture));
        window->SetPictureFlag(flag);
        window->RedrawPicture();
        return;
    }
    window->SetPictureFlag(flag);
}
