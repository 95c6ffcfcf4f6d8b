// Fuzzes the GIF probe, reader and LZW decoder, and writes what was read back out with both writers.
#include "graphics/codecs/gif.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    qnimg::ImageInfo info;
    qnimg::GetGIFInfo(data, size, &info);
    CDIBitmap b;
    if (qnimg::ReadGIF(data, size, &b) == 0 && b.width * int64_t(b.height) <= 65536) {
        CDIBitmap copy(b);
        WriteBack(&b, qnimg::kFormatGIF);
        WriteBack(&copy, qnimg::kFormatGIFRunLength);
    }
    return 0;
}
