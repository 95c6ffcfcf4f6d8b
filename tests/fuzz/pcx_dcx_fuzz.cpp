// Fuzzes the PCX reader and the DCX page table (counting, location, probes, every page's read),
// and writes what was read back out.
#include "graphics/codecs/bmp_pcx.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    qnimg::ImageInfo info;
    qnimg::GetPCXInfo(data, size, &info);
    CDIBitmap b;
    if (qnimg::ReadPCX(data, size, &b) == 0) WriteBack(&b, qnimg::kFormatPCX);
    const int32_t pages = qnimg::CountDCXPages(data, size);
    for (int32_t page = 0; page < pages && page < 4; ++page) {
        qnimg::GetDCXInfo(data, size, page, &info);
        CDIBitmap p;
        qnimg::ReadDCXPage(data, size, page, &p);
    }
    return 0;
}
