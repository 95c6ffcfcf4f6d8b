// Fuzzes the 'cicn' and icon-pair decoders and the colour icon bitmaps and drawing of a record.
#include "graphics/codecs/mac_icons.h"
#include "graphics/color_icons.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    // A new memory DC holds only a one-pixel monochrome bitmap, so a 48 by 48, 32-bit one is
    // selected once and shared by all runs.
    static HDC dc = [] {
        HDC mem = CreateCompatibleDC(nullptr);
        SelectObject(mem, CreateBitmap(48, 48, 1, 32, nullptr));
        return mem;
    }();
    qnimg::ImageInfo info;
    qnimg::GetColorIconInfo(data, size, &info);
    CDIBitmap b;
    if (qnimg::ReadColorIcon(data, size, &b) == 0) WriteBack(&b, qnimg::kFormatPNG);
    ColorIconBitmaps set;
    // The input's last byte doubles as an argument, with 0 for empty input. The set is deleted
    // only when making it succeeded.
    if (MakeColorIconBitmaps(&set, data, size, dc, size > 0 ? data[size - 1] : 0, kIconWantImage | kIconWantMask | kIconWantBits))
        set.Delete();
    DrawColorIconRecord(RECT{0, 0, 48, 40}, data, size, dc, 0);
    CDIBitmap pair;
    if (qnimg::ReadIconPair(data, size, &pair) == 0) WriteBack(&pair, qnimg::kFormatPNG);
    return 0;
}
