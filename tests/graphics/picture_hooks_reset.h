// Takes back what InstallPictureHooks installs (the program's start-up keeps them for its life), so
// that a test leaves the next one in the same process the bare libraries: no thumbnails made on
// insertion, no PICT conversion, no picture freeing or broadcasting.
#pragma once
#include "graphics/device_image.h"
#include "fields/blob_field.h"
#include "graphics/image_cache.h"

inline void RemovePictureHooks() {
    SetBitmapToPictHook(nullptr);
    SetFreeAllPictureDataHook(nullptr);
    SetBroadcastFreeImagesHook(nullptr);
    SetBlobPictureHooks(BlobPictureHooks{});
}
