// Geometry of CDIBitmap: flips, quarter turns, the fast scaler (sampling or averaging), the Lanczos
// resampler for 32-bit images, the dither to one bit, and MakeScaledImage, which makes a bitmap (or
// JPEG data within a byte budget) of a wanted size.
#pragma once
#include <cstdint>

#include "graphics/dibitmap.h"
#include "runtime/memhandle.h"

// Every operation but the flips builds its result aside: a failure or a cancelling progress
// callback leaves the bitmap as it was; success swaps the new pixels in and resets the reader.
int32_t FlipVertical(CDIBitmap& bitmap);
int32_t FlipHorizontal(CDIBitmap& bitmap);
int32_t Rotate180(CDIBitmap& bitmap);
int32_t RotateRight(CDIBitmap& bitmap);
int32_t RotateLeft(CDIBitmap& bitmap);
// Samples (or, for grey 8-bit and 1-bit images made smaller, averages) to the new size; with fit
// the picture keeps its proportions, centred, and the rest of the new bitmap is zero.
int32_t Scale(CDIBitmap& bitmap, int32_t newWidth, int32_t newHeight, int32_t fit);
// Both 32-bit; the destination, already created at the wanted size, receives the pixels.
// Sides of 9001 or more are refused (with a traceback) and leave the destination untouched.
int32_t ResampleLanczos(CDIBitmap& source, CDIBitmap& destination);
constexpr int32_t kMaxResampleSide = 9000;
uint32_t BlockAverage8(const uint8_t* row, int32_t rowBytes, int32_t rows, int32_t firstColumn, int32_t columns);
double Sinc(double x);
double Lanczos3(double x);
// Floyd-Steinberg dither of an 8-bit grey bitmap to one bit per pixel (white above 150).
int32_t DitherToMono(CDIBitmap& bitmap);
// An 8-bit bitmap made grey (by luminance) when it is not, then dithered.
int32_t ConvertToMono(CDIBitmap& bitmap);

// Modes of MakeScaledImage: fit inside keeping proportions, fill centre-cropped, top-left crop.
constexpr int32_t kScaleFit = 0, kScaleCentreCrop = 1, kScaleCornerCrop = 2;
// 0, or -1 on failure; both outputs are set to 0 first. With handleOut the result is JPEG data
// (quality 0 means 80), made smaller up to twice more while it passes byteLimit (0: no limit);
// when the third encoding is still too large both outputs stay 0 and the answer is 0.
int32_t MakeScaledImage(CDIBitmap& source, int32_t width, int32_t height, int32_t mode, CDIBitmap** bitmapOut,
                        MemHandle* handleOut, uint32_t byteLimit, int32_t quality);
// A resource file in a memory handle holding a JPEG preview ('JPEG' 32765) of the image data (read
// from the file when imageHandle is 0, at most kMaxPreviewFileBytes); 0 on any failure.
constexpr uint32_t kMaxPreviewFileBytes = 16000000;
class ZWFile;
MemHandle MakeJPEGPreviewFile(int32_t width, int32_t height, MemHandle imageHandle, ZWFile* file,
                              uint32_t byteLimit);
