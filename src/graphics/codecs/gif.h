// GIF: the reader with its LZW decoder, the GIF 89a writer with a classic LZW coder, and the writer
// whose code stream holds runs of one pixel value only (no string table is ever built).
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/codecs/image_write.h"
#include "graphics/dibitmap.h"

namespace qnimg {

// A byte of data (0..255) or a negative status (-1: the data ended).
using GIFByteSource = int32_t (*)(void* context);
// Pixels in order; a non-zero answer stops the decoder with that status.
using GIFPixelSink = int32_t (*)(void* context, const uint8_t* pixels, int32_t count);
// The next pixel (0..255), -1 at the end, or another negative status.
using GIFPixelSource = int32_t (*)(void* context);
// Bytes of the file; a non-zero answer stops the coder with that status.
using GIFByteSink = int32_t (*)(void* context, const uint8_t* bytes, size_t count);

// 0 after the end code; -2 no memory, -3 a code size outside 2..9 or a string too long for the
// 4095-entry stack, or the negative status of the source or sink.
int32_t DecodeGIFLZW(GIFByteSource source, void* sourceContext, GIFPixelSink sink, void* sinkContext);
// 0, -2 no memory, -3 a bad code size, or a negative status of the source or sink.
int32_t CompressGIFLZW(int32_t codeSize, GIFPixelSource source, void* sourceContext, GIFByteSink sink,
                       void* sinkContext);

// 0, 4202, or the decoder's status (-4 when a pixel cannot be stored or the read was cancelled).
StatusCode ReadGIF(const uint8_t* data, size_t length, CDIBitmap* bitmap);
bool GetGIFInfo(const uint8_t* data, size_t length, ImageInfo* info);
MemHandle WriteGIF89(CDIBitmap* bitmap);
MemHandle WriteGIFRunLength(CDIBitmap* bitmap);
int32_t GIFBitsForColours(int32_t colours);

// Writes GIF files whose code stream uses runs of one pixel value only.
class CGifEncoder {
public:
    virtual ~CGifEncoder() = default;
    // The next pixel (0..255), or -1 at the end.
    virtual int32_t NextPixel() = 0;
    virtual void WriteBytes(const uint8_t* bytes, size_t count) = 0;

    void WriteFile(int32_t width, int32_t height, int32_t interlace, int32_t background, int32_t transparent,
                   int32_t bits, const DIBColour* palette, int32_t paletteCount);

private:
    void Reset();
    void WriteCode(int32_t code);
    void WritePlain(int32_t code);
    void FlushRun();
    void FlushFromClear(int32_t count);
    void RestoreClearLimit(int32_t saved);
    int32_t TriangleCost(int32_t count) const;
    void FlushBits();

    uint32_t accumulator_ = 0;
    int32_t bitCount_ = 0;
    uint8_t block_[256] = {};
    int32_t blockLength_ = 0;
    int32_t clearCode_ = 0, endCode_ = 0, baseCode_ = 0;
    int32_t initialWidth_ = 0, width_ = 0;
    int32_t initialBump_ = 0, bump_ = 0, initialClearLimit_ = 0, clearLimit_ = 0, outCount_ = 0;
    int32_t maxCodes_ = 0;
    int32_t runPixel_ = 0, runLength_ = 0, tablePixel_ = 0, tableMax_ = 0;
    bool justCleared_ = true;
};

}  // namespace qnimg
