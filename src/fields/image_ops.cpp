// The picture operations' hook record and the calls through it.
#include "fields/image_ops.h"

namespace {
// Holds one record of function pointers and passes each picture operation through it. A wrapper
// checks that its hook is set, and where needed its output pointer or input, before calling, so
// callers get a status or "none" instead of a null call. The two codec lookups at the end need no
// hooks.
ImageOps gOps;
}  // namespace

// The whole record is replaced, so a pointer left null in the new one switches that operation off.
void SetImageOps(const ImageOps& ops) { gOps = ops; }
const ImageOps& GetImageOps() { return gOps; }

int DetectImageFormat(const uint8_t* bytes, size_t length) {
    if (!gOps.detect || !bytes || length == 0) return kCodecNone;
    return gOps.detect(bytes, length);
}

StatusCode DecodeImage(const uint8_t* bytes, size_t length, int codec, DecodedImage* out) {
    if (!gOps.decode || !out) return 6001;
    return gOps.decode(bytes, length, codec, out);
}

StatusCode MakeScaledImage(const DecodedImage& image, int width, int height, int mode, int quality, DecodedImage* out) {
    if (!gOps.scale || !out) return 6001;
    return gOps.scale(image, width, height, mode, quality, out);
}

StatusCode EncodeImage(const DecodedImage& image, int codec, int quality, std::vector<uint8_t>* out) {
    // A missing encoder hook gives the same status as a codec that has no encoder, so callers
    // handle both alike.
    if (!gOps.encode || !out) return kErrNoEncoder;
    return gOps.encode(image, codec, quality, out);
}

void DrawDecodedImage(const DecodedImage& image, const RECT& rect) {
    if (gOps.draw && !image.empty()) gOps.draw(image, rect);
}

const char* GetImageExtension(int codec) {
    switch (codec) {
    case kCodecRle: return ".rle";
    case kCodecGif: return ".gif";
    case kCodecPng: return ".png";
    case kCodecBmp: return ".bmp";
    case kCodecPict: return ".pct";
    case kCodecPcx: return ".pcx";
    case kCodecJpeg: return ".jpg";
    case kCodecDcx: return ".dcx";
    default: return "";
    }
}

FourCC ImageFormatToDataType(int codec) {
    switch (codec) {
    case kCodecPng: return MakeFourCC('P', 'N', 'G', 'f');
    case kCodecJpeg: return MakeFourCC('J', 'P', 'E', 'G');
    case kCodecBmp: return MakeFourCC('B', 'M', 'P', 'f');
    // RLE pictures share the GIF data type though their extensions differ, so the type alone
    // cannot tell the codec. PCX and DCX have extensions but give 0 here.
    case kCodecRle:
    case kCodecGif: return MakeFourCC('G', 'I', 'F', 'f');
    case kCodecPict: return MakeFourCC('P', 'I', 'C', 'T');
    case kCodecColorIcon: return MakeFourCC('c', 'i', 'c', 'n');
    default: return 0;
    }
}
