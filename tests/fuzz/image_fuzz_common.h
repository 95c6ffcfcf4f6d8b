// What every image fuzz target shares: the lowered byte cap (16 MB of rows), so that a header
// claiming a large picture costs little, and writing a decoded bitmap back out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/dibitmap.h"
#include "graphics/image_dispatch.h"

inline void LowerImageCap() {
    static bool lowered = [] {
        CDIBitmap::SetMaxImageBytes(16u << 20);
        return true;
    }();
    (void)lowered;
}

// Encodes what was read in the format, and frees the result.
inline void WriteBack(CDIBitmap* bitmap, int32_t format) {
    MemHandle out = 0;
    if (qnimg::EncodeImage(bitmap, &out, format, 50) == 0 && out) FreeHandle(&out);
}
