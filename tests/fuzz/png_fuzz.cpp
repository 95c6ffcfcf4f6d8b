// Fuzzes the PNG probe and reader (both alpha options) through libpng, and writes what was read
// back out.
#include "graphics/codecs/jpeg_png.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    qnimg::ImageInfo info;
    qnimg::GetPNGInfo(data, size, &info);
    for (int32_t keepAlpha = 0; keepAlpha < 2; ++keepAlpha) {
        CDIBitmap b;
        if (qnimg::ReadPNG(data, size, &b, keepAlpha) == 0 && keepAlpha) WriteBack(&b, qnimg::kFormatPNG);
    }
    return 0;
}
