// Fuzzes the PICT and BMP data forms as they arrive from the clipboard and drops: the file-header
// conversion both ways for PICT (7) and BMP (10), PICT to bitmap, BMP to PICT through a picture,
// and decoding what results. The first byte chooses the type and the direction; the rest is the data.
#include "graphics/bitmap_to_pict.h"
#include "graphics/picture_data_item.h"
#include "image_fuzz_common.h"
#include "platform/gdi/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LowerImageCap();
    static const bool installed = (InstallBitmapToPICT(), true);
    (void)installed;
    if (size < 1 || size > (1u << 20)) return 0;
    const int32_t type = (data[0] & 1) ? 10 : 7;
    const bool toFile = (data[0] & 2) != 0;
    MemHandle h = 0;
    if (HandleFromBytes(data + 1, &h, uint32_t(size - 1)) != 0) return 0;
    if (ConvertPictureFileHeader(h, type, toFile) == 0) ConvertPictureFileHeader(h, type, !toFile);
    if (type == 7) {
        if (HBITMAP bitmap = PICTToBitmap(h)) DeleteObject(bitmap);
    } else {
        MemHandle pict = BMPToPICTHandle(&h);
        FreeHandle(&pict);
    }
    CDIBitmap bitmap;
    const int32_t format = qnimg::DetectImageHandle(h, nullptr, 0, 0);
    if (format > 0) qnimg::DecodeImageHandle(h, format, &bitmap);
    FreeHandle(&h);
    return 0;
}
