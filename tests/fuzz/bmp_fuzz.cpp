// Fuzzes the BMP header parser, probe and reader, and writes what was read back out.
#include "graphics/codecs/bmp_pcx.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    qnimg::ImageInfo info;
    qnimg::GetBMPInfo(data, size, &info);
    CDIBitmap b;
    if (qnimg::ReadBMP(data, size, &b) == 0) WriteBack(&b, qnimg::kFormatBMP);
    return 0;
}
