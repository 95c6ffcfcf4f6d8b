// Fuzzes the JPEG probe and reader through libjpeg with its memory source, and writes what was read
// back out.
#include "graphics/codecs/jpeg_png.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    qnimg::ImageInfo info;
    qnimg::GetJPEGInfo(data, size, &info);
    CDIBitmap b;
    char status[qnimg::kJPEGStatusSize];
    if (qnimg::ReadJPEG(data, size, &b, status) == 0 && b.width * int64_t(b.height) <= 65536) {
        if (b.kind != kDIBRGBA) b.ExpandToRGB();
        WriteBack(&b, qnimg::kFormatJPEG);
    }
    return 0;
}
