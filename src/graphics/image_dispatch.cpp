// Format detection, the decode and encode dispatch, conversion between formats, and the tables of
// data types and file-name extensions.
#include "graphics/image_dispatch.h"

#include <cctype>
#include <cstring>

#include "graphics/codecs/bmp_pcx.h"
#include "graphics/codecs/gif.h"
#include "graphics/codecs/jpeg_png.h"
#include "graphics/codecs/mac_icons.h"
#include "graphics/codecs/pict.h"
#include "graphics/codecs/pict_info.h"
#include "runtime/debuglog.h"

namespace qnimg {

namespace {

// A data type is its index in this table, so the order is fixed: the two translation functions
// below use bare indexes such as 7 for 'PICT', 23 for 'GIFf' and 28 for 'JPEG'. An entry put in
// the middle would shift them.
constexpr FourCC kCodes[kDataTypeCount] = {
    MakeFourCC("NULL"), MakeFourCC("hfs "), MakeFourCC("QNdr"), MakeFourCC("QNcf"), MakeFourCC("QNms"),
    MakeFourCC("TEXT"), MakeFourCC("txt "), MakeFourCC("PICT"), MakeFourCC("cicn"), MakeFourCC("snd "),
    MakeFourCC("BMPf"), MakeFourCC("WAVE"), MakeFourCC("RTF "), MakeFourCC("ZWST"), MakeFourCC("styl"),
    MakeFourCC("URLp"), MakeFourCC("QNpt"), MakeFourCC("QNfl"), MakeFourCC("QNfo"), MakeFourCC("URLn"),
    MakeFourCC("QNfc"), MakeFourCC("QNbf"), MakeFourCC("QNtp"), MakeFourCC("GIFf"), MakeFourCC("PNGf"),
    MakeFourCC("Upix"), MakeFourCC("Utxt"), MakeFourCC("HTML"), MakeFourCC("JPEG"), MakeFourCC("QNuf"),
    MakeFourCC("QNft"), MakeFourCC("QNfs"), MakeFourCC("QNSD"), MakeFourCC("STR#"), MakeFourCC("STR "),
    MakeFourCC("QNRT"), MakeFourCC("XML "), MakeFourCC("Mp3 "), MakeFourCC("ustl"), MakeFourCC("utf8"),
    MakeFourCC("utxt"), MakeFourCC("ut16"),
};

// One file-name ending and its format number. A format may have several endings; the earliest in
// the table is the one ImageFormatExtension gives out.
struct Extension {
    const char* text;
    int32_t format;
};
// In search order.
constexpr Extension kExtensions[] = {{".rle", 1}, {".gif", 2}, {".png", 3},  {".pcx", 6}, {".bmp", 4},
                                     {".pct", 5}, {".dcx", 10}, {".jpg", 9}, {".jpeg", 9}};

// Ten bytes are compared, so the two before 'JFIF' must match as well. The Exif test skips its
// bytes 4 and 5 instead and looks for 'Exif' at 6.
const uint8_t kJfif[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
const uint8_t kExifStart[4] = {0xFF, 0xD8, 0xFF, 0xE1};
const uint8_t kDCXMagic[4] = {0xB1, 0x68, 0xDE, 0x3A};

// Shared by JPEG reads and writes, and overwritten by each of them. LastJPEGStatus returns this
// buffer itself, so a caller that wants to keep the text has to copy it.
char gJPEGStatus[kJPEGStatusSize] = "Successful";

// Runs the size probe of an already settled format. Both GIF numbers share one probe, and `page`
// matters to DCX alone.
void FillInfo(const uint8_t* d, size_t length, int32_t format, int32_t page, ImageInfo* info) {
    switch (format) {
    case kFormatGIFRunLength:
    case kFormatGIF: GetGIFInfo(d, length, info); break;
    case kFormatPNG: GetPNGInfo(d, length, info); break;
    case kFormatBMP: GetBMPInfo(d, length, info); break;
    case kFormatPICT: GetPICTInfo(d, length, info); break;
    case kFormatPCX: GetPCXInfo(d, length, info); break;
    case kFormatJPEG: GetJPEGInfo(d, length, info); break;
    case kFormatDCX: GetDCXInfo(d, length, page, info); break;
    case kFormatColourIcon: GetColorIconInfo(d, length, info); break;
    case kFormatIconPair: GetIconPairInfo(d, length, info); break;
    default: break;
    }
}

}  // namespace

FourCC DataTypeCode(int32_t dataType) {
    return dataType >= 0 && dataType < kDataTypeCount ? kCodes[dataType] : kCodes[0];
}

// The tests run from distinctive signatures to weak ones, and the hint decides when none fits.
// Icons have no test here, so formats 7 and 8 can come from the hint alone.
int32_t DetectImageFormat(const void* data, size_t length, ImageInfo* info, int32_t hint, int32_t page) {
    if (!data) return -1;
    if (info) *info = ImageInfo{};
    const auto* d = static_cast<const uint8_t*>(data);
    int32_t format = 0;
    // Hint 1 asks for the run-length reading of a GIF: the same bytes give 1 with that hint and 2
    // with another.
    if (length >= 3 && std::memcmp(d, "GIF", 3) == 0) {
        format = hint == 1 ? kFormatGIFRunLength : kFormatGIF;
    } else {
        // Outside GIF data the hint 1 means nothing; left in place it would come back as the
        // format of unrecognised bytes.
        if (hint == 1) hint = 0;
        // The order matters below. PCX is known by a single byte, 0x0A, so it waits until the
        // longer signatures and the PICT probe have failed, and a bitmap header without 'BM' is
        // tried last.
        if (StartsAsPng(d, length)) format = kFormatPNG;
        else if (length >= 2 && d[0] == 'B' && d[1] == 'M') format = kFormatBMP;
        else if (length >= 10 && (std::memcmp(d, kJfif, 10) == 0 ||
                                  (std::memcmp(d, kExifStart, 4) == 0 && std::memcmp(d + 6, "Exif", 4) == 0)))
            format = kFormatJPEG;
        else if (length >= 4 && std::memcmp(d, kDCXMagic, 4) == 0) format = kFormatDCX;
        else if (GetPICTInfo(d, length, nullptr)) format = kFormatPICT;
        else if (length >= 1 && d[0] == 0x0A) format = kFormatPCX;
        else if (ParseBMPHeader(nullptr, d, length) == 0) format = kFormatBMP;
        else format = hint;
    }
    // The hint is returned unchecked, so `format` may be 0 or a number outside the codecs; `info`
    // then stays cleared.
    if (info && format >= 1 && format <= 10) FillInfo(d, length, format, page, info);
    return format;
}

// A null handle, or one that cannot be locked, gives 0 and not the -1 that DetectImageFormat
// returns for null data.
int32_t DetectImageHandle(MemHandle handle, ImageInfo* info, int32_t hint, int32_t page) {
    if (!handle) return 0;
    HandleLock lock(handle);
    if (!lock) return 0;
    return DetectImageFormat(lock.data(), GetHandleLength(handle), info, hint, page);
}

StatusCode DecodeImageEx(const void* data, size_t length, int32_t format, int32_t page, CDIBitmap* bitmap,
                         int32_t option) {
    if (!data) return kImgNoData;
    if (!bitmap) return kImgNoData;
    const auto* d = static_cast<const uint8_t*>(data);
    // Read into a bitmap of its own, swapped in only when the read succeeds.
    CDIBitmap read;
    // The reader works on the fresh bitmap, so the caller's progress callback has to be carried
    // over for it to be reported to.
    read.SetProgressProc(bitmap->progressProc, bitmap->progressData, bitmap->progressInterval);
    StatusCode status;
    switch (format) {
    case kFormatGIFRunLength:
    case kFormatGIF: status = ReadGIF(d, length, &read); break;
    case kFormatPNG: status = ReadPNG(d, length, &read, option); break;
    case kFormatBMP: status = ReadBMP(d, length, &read); break;
    // Whatever the PICT reader's failure was, callers see the one code kImgBadImage.
    case kFormatPICT: status = ReadPICT(d, length, &read) == 0 ? 0 : kImgBadImage; break;
    case kFormatColourIcon: status = ReadColorIcon(d, length, &read); break;
    case kFormatIconPair: status = ReadIconPair(d, length, &read); break;
    case kFormatPCX: status = ReadPCX(d, length, &read); break;
    case kFormatJPEG:
        status = ReadJPEG(d, length, &read, gJPEGStatus);
        if (status != 0) DebugPrint("JPEG: %s\n", gJPEGStatus);
        break;
    case kFormatDCX: status = ReadDCXPage(d, length, page, &read); break;
    default: return kImgBadFormat;
    }
    // The swap leaves the caller's former pixels in `read`, which releases them on return. On
    // failure the half-read bitmap goes the same way.
    if (status == 0) {
        read.ResetReader();
        bitmap->Swap(read);
    }
    return status;
}

// Page 0 with option 0, so a PNG read this way does not keep its alpha; callers that need it use
// DecodeImageEx with option 1.
StatusCode DecodeImage(const void* data, size_t length, int32_t format, CDIBitmap* bitmap) {
    return DecodeImageEx(data, length, format, 0, bitmap, 0);
}

// The lock lasts until the decode returns, because the readers work directly on the handle's
// memory.
StatusCode DecodeImageHandleEx(MemHandle handle, int32_t format, int32_t page, CDIBitmap* bitmap, int32_t option) {
    if (!handle) return kImgNoData;
    HandleLock lock(handle);
    if (!lock) return kImgNoData;
    return DecodeImageEx(lock.data(), GetHandleLength(handle), format, page, bitmap, option);
}

StatusCode DecodeImageHandle(MemHandle handle, int32_t format, CDIBitmap* bitmap) {
    return DecodeImageHandleEx(handle, format, 0, bitmap, 0);
}

// A writer that fails gives a zero handle while the status is still 0, so callers have to test
// both.
StatusCode EncodeImage(CDIBitmap* bitmap, MemHandle* handleOut, int32_t format, int32_t quality) {
    MemHandle h = 0;
    switch (format) {
    case kFormatGIFRunLength: h = WriteGIFRunLength(bitmap); break;
    case kFormatGIF: h = WriteGIF89(bitmap); break;
    case kFormatPNG: h = WritePNG(bitmap); break;
    case kFormatBMP: h = WriteBMP(bitmap); break;
    case kFormatPCX: h = WritePCX(bitmap); break;
    case kFormatJPEG:
        h = WriteJPEG(bitmap, quality == 0 ? 80 : quality, gJPEGStatus);
        if (!h) DebugPrint("JPEG: %s\n", gJPEGStatus);
        break;
    default: return kImgNotWritable;
    }
    // With no out pointer nobody could free the result, so it is freed here.
    if (handleOut) *handleOut = h;
    else if (h) FreeHandle(&h);
    return 0;
}

// Decodes page 0, brings the pixels to a kind the target's writer takes, and encodes.
StatusCode ConvertImageHandle(MemHandle source, int32_t sourceFormat, MemHandle* handleOut, int32_t targetFormat,
                              ImageInfo* info, int32_t quality) {
    CDIBitmap image;
    const StatusCode decoded = DecodeImageHandleEx(source, sourceFormat, 0, &image, 0);
    if (decoded != 0) return decoded;
    // Targets other than JPEG and PNG get a palette image: one that has a palette is compacted,
    // the others are reduced to one. For PNG the decoded pixels go on as they are.
    if (targetFormat != kFormatJPEG && targetFormat != kFormatPNG) {
        if (image.kind == kDIBIndexed) image.CompactPalette();
        else image.ReduceToPalette();
    } else if (targetFormat == kFormatJPEG && image.kind != kDIBRGBA) {
        // JPEG holds colour pixels only: a palette image is widened first rather than written as nothing.
        if (image.kind == kDIBMono) image.ExpandToGrey();
        if (!image.ExpandToRGB()) return kImgNoData;
    }
    const StatusCode encoded = EncodeImage(&image, handleOut, targetFormat, quality);
    // Filled even when encoding failed, and from the bitmap after the palette changes above, so
    // `colours` may differ from the source's count. `pages` counts the source's pages, though one
    // was converted.
    if (info) {
        info->width = image.width;
        info->height = image.height;
        info->colours = image.paletteCount;
        info->pages = sourceFormat == kFormatDCX ? CountDCXPagesInHandle(source) : 1;
    }
    return encoded;
}

const char* LastJPEGStatus() { return gJPEGStatus; }

// The results are indexes into kCodes. PCX, icon pairs and DCX have no data type and give 0.
int32_t ImageFormatToDataType(int32_t format) {
    switch (format) {
    case 1:
    case 2: return 23;
    case 3: return 24;
    case 4: return 10;
    case 5: return 7;
    case 7: return 8;
    case 9: return 28;
    default: return 0;
    }
}

// Not an exact inverse: format 2 gives type 23, which comes back as 1. Decoding treats the two
// alike, but encoding picks a different GIF writer.
int32_t DataTypeToImageFormat(int32_t dataType) {
    switch (dataType) {
    case 7: return 5;
    case 10: return 4;
    case 23: return 1;
    case 24: return 3;
    case 28: return 9;
    default: return 0;
    }
}

int32_t DataTypeCodeToImageFormat(FourCC code) {
    for (int32_t i = 0; i < kDataTypeCount; ++i)
        if (kCodes[i] == code) return DataTypeToImageFormat(i);
    return 0;
}

FourCC ImageFormatToDataTypeCode(int32_t format) { return DataTypeCode(ImageFormatToDataType(format)); }

// The first entry wins, so 9 gives ".jpg" and not ".jpeg". A format without an entry gives an
// empty string, not null.
const char* ImageFormatExtension(int32_t format) {
    for (const Extension& e : kExtensions)
        if (e.format == format) return e.text;
    return "";
}

// The text must be longer than the suffix: a name that is just ".gif" does not match. The casts
// keep bytes above 127 from reaching toupper as negative values.
bool EndsWithNoCase(const std::string& suffix, const std::string& text) {
    if (suffix.size() >= text.size()) return false;
    const size_t from = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(suffix[i])) != std::toupper(static_cast<unsigned char>(text[from + i])))
            return false;
    return true;
}

int32_t ImageFormatFromFileName(const std::string& name) {
    for (const Extension& e : kExtensions)
        if (EndsWithNoCase(e.text, name)) return e.format;
    return 0;
}

}  // namespace qnimg
