// Fuzzes format detection with its size probes and the dispatch's decode of whatever it recognised:
// pictures come from files, the clipboard, drops and downloads.
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    if (size == 0) return 0;
    qnimg::ImageInfo info;
    const int32_t hint = data[size - 1] % 11;
    const int32_t format = qnimg::DetectImageFormat(data, size, &info, hint, data[0] % 3);
    if (format > 0) {
        CDIBitmap b;
        qnimg::DecodeImageEx(data, size, format, data[0] % 3, &b, data[size - 1] & 1);
    }
    return 0;
}
