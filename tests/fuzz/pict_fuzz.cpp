// Fuzzes the PICT renderer onto a small section (bitmaps placed anywhere, clipped) and the decoder.
#include "graphics/codecs/pict.h"
#include "image_fuzz_common.h"
#include "platform/gdi/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    // The DC and its section are made once and kept, so each run draws over what earlier ones
    // left.
    static HDC dc = [] {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 64;
        // A negative height makes the section top-down, with row 0 first in memory.
        info.bmiHeader.biHeight = -64;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        HDC mem = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        SelectObject(mem, CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        return mem;
    }();
    const RECT dest{0, 0, 64, 64};
    // The size test comes first so that empty input never reads data[0], whose low bit sets the
    // last argument.
    qnimg::DrawPICT(dc, data, size, dest, dest, size > 0 && (data[0] & 1));
    CDIBitmap b;
    if (qnimg::ReadPICT(data, size, &b) == 0) WriteBack(&b, qnimg::kFormatPNG);
    return 0;
}
