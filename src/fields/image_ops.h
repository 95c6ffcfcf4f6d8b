// The picture operations the fields use (detect, decode, scale, encode, draw), declared here and
// filled by the image layer above the fields at start-up. Without them nothing is recognised.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/base_types.h"
#include "platform/win_types.h"

// Codec numbers.
constexpr int kCodecNone = 0, kCodecRle = 1, kCodecGif = 2, kCodecPng = 3, kCodecBmp = 4, kCodecPict = 5,
              kCodecPcx = 6, kCodecColorIcon = 7, kCodecJpeg = 9, kCodecDcx = 10;
// Status of an encoder that does not exist for the codec.
constexpr StatusCode kErrNoEncoder = 4200;

// A decoded picture: 32-bit pixels, premultiplied ARGB in native order, rows without padding.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Scaling modes: 0 fit inside keeping proportions, 1 fill the size centre-cropped, 2 crop to the
// size from the top left.
struct ImageOps {
    int (*detect)(const uint8_t* bytes, size_t length) = nullptr;
    StatusCode (*decode)(const uint8_t* bytes, size_t length, int codec, DecodedImage* out) = nullptr;
    StatusCode (*scale)(const DecodedImage& image, int width, int height, int mode, int quality,
                        DecodedImage* out) = nullptr;
    StatusCode (*encode)(const DecodedImage& image, int codec, int quality, std::vector<uint8_t>* out) = nullptr;
    void (*draw)(const DecodedImage& image, const RECT& rect) = nullptr;
};
void SetImageOps(const ImageOps& ops);
const ImageOps& GetImageOps();

int DetectImageFormat(const uint8_t* bytes, size_t length);
StatusCode DecodeImage(const uint8_t* bytes, size_t length, int codec, DecodedImage* out);
StatusCode MakeScaledImage(const DecodedImage& image, int width, int height, int mode, int quality, DecodedImage* out);
StatusCode EncodeImage(const DecodedImage& image, int codec, int quality, std::vector<uint8_t>* out);
void DrawDecodedImage(const DecodedImage& image, const RECT& rect);
// The file extension of a codec (".png" ...), "" for none.
const char* GetImageExtension(int codec);
// The four-character data type of a codec's pictures ('PNGf' ...), 0 for none.
FourCC ImageFormatToDataType(int codec);
