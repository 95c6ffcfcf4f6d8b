// The in-memory raster image every codec fills and reads: 1-bit, 8-bit palette or 32-bit pixels,
// its palette and transparency, kind changes, composition, drawing through GDI, fitting, progress.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/drawing/drawing_types.h"

// Kinds of pixels.
constexpr int32_t kDIBMono = 0, kDIBIndexed = 1, kDIBRGBA = 2;
// No bitmap has a side above this many pixels.
constexpr int32_t kMaxDIBSide = 16384;
// No bitmap holds more bytes of rows than this (unless lowered with SetMaxImageBytes).
constexpr uint64_t kDefaultMaxImageBytes = 268435456;

struct DIBColour {
    uint8_t red = 0, green = 0, blue = 0;
};

// Progress callback: called with the bitmap's progress data; a non-zero answer stops the operation.
using DIBProgressProc = int32_t (*)(int32_t data);

// Result of RenderTextBits: a monochrome picture of text, rows word-aligned as GetBitmapBits gives.
struct TextBits {
    int32_t height = 0, width = 0, rowBytes = 0;
    std::vector<uint8_t> bits;
};

// A plain class. Its pixels are one block owned by the bitmap (not a GDI section: on this platform a
// section keeps a 32-bit shadow of 1- and 8-bit pixels, and every GDI call here takes the pixel
// pointer with a header built on the fly, so nothing would be gained). Operations that build new
// pixels build them completely and swap them in, so a failure or a cancel leaves the bitmap as it
// was. The destructor frees the pixels.
class CDIBitmap {
public:
    CDIBitmap();
    CDIBitmap(int32_t width, int32_t height);
    CDIBitmap(const CDIBitmap& other);
    CDIBitmap& operator=(const CDIBitmap& other);
    ~CDIBitmap();

    // ---- Life cycle and storage
    void Reset();
    // 1 when the bitmap has pixels of that size and kind; a kind other than 0..2, a side outside
    // 1..16384 or rows beyond the byte cap give 0 and change nothing.
    int32_t Create(int32_t width, int32_t height, int32_t kind);
    void FreeBitmap();
    int32_t CopyFrom(const CDIBitmap& other);
    // Exchanges the pixels with other and takes other's geometry; other keeps its own geometry.
    void TakePixels(CDIBitmap& other);
    // Exchanges everything with other (pixels, geometry, palette, settings).
    void Swap(CDIBitmap& other) noexcept;
    uint8_t* GetRowAddress(int32_t y) const;
    void ClearPixels();
    // Bytes a row of that width and kind takes (4-byte aligned), -1 for a bad kind.
    static int64_t RowBytesFor(int32_t width, int32_t kind);
    // Whether Create would accept the size (sides and the byte cap).
    static bool SizeAllowed(int32_t width, int32_t height, int32_t kind);
    // The byte cap for rows of every bitmap; tests and fuzzing lower it.
    static void SetMaxImageBytes(uint64_t bytes);
    static uint64_t GetMaxImageBytes();

    int32_t GetPaletteCount() const { return paletteCount; }
    void SetPaletteCount(int32_t n) { paletteCount = n < 0 ? 0 : (n > 256 ? 256 : n); }
    int32_t GetAlphaBits() const { return alphaBits; }
    void SetAlphaBits(int32_t bits) { alphaBits = bits; }
    int32_t GetTransparentIndex() const { return transparentIndex; }
    void SetTransparentIndex(int32_t index) { transparentIndex = index; }
    int32_t GetRowBytes() const { return rowBytes; }
    bool HasPixels() const { return pixels != nullptr; }

    // ---- Pixel access (1 on success, 0 outside the bitmap or for the wrong kind)
    int32_t GetBit(int32_t x, int32_t y, int32_t* out) const;
    int32_t SetBit(int32_t x, int32_t y, int32_t on);
    int32_t GetPixel8(int32_t x, int32_t y, uint8_t* out) const;
    int32_t SetPixel8(int32_t x, int32_t y, uint8_t value);
    int32_t GetPixelRGBA(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;
    int32_t SetPixelRGBA(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    int32_t GetPixel32(int32_t x, int32_t y, uint32_t* out) const;
    int32_t SetPixel32(int32_t x, int32_t y, uint32_t value);
    void ResetReader() { readColumn = readRow = 0; }
    // The next pixel of an 8-bit bitmap in reading order; 0 past the end (the cursor then restarts).
    int32_t ReadNextPixel8(uint8_t* out);

    // ---- Palette and colour
    void SetPaletteEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b);
    void SetGreyRamp(int32_t bits);
    void SetColourCube();
    void SetBlackWhitePalette();
    static int32_t ColourCubeIndex(COLORREF colour);
    double PaletteLuminance(int32_t index) const;
    int32_t CompactPalette();
    int32_t GetTransparentColour(DIBColour* out) const;
    void SetTransparentColour(DIBColour colour);
    int32_t MakeAlphaMask();
    void PremultiplyAlpha();
    void ApplyChannelTables(const uint8_t* redTable, const uint8_t* greenTable, const uint8_t* blueTable,
                            const uint8_t* alphaTable);
    void ScaleChannels(float redFactor, float greenFactor, float blueFactor, float alphaFactor);
    void Desaturate();

    // ---- Kind changes and composition
    int32_t CopyRect(const CDIBitmap& source, const RECT& rect, int32_t expandMono);
    int32_t ExpandToGrey();
    int32_t ExpandToRGB();
    int32_t ConvertToKind(int32_t kind);
    int32_t Overlay(int32_t x, int32_t y, CDIBitmap& source);
    int32_t DrawTextInto(int32_t x, int32_t y, const char* text, int32_t length);
    // Octree reduction of a 32-bit bitmap to at most 256 colours (1, or 0 for another kind or no memory).
    int32_t ReduceToPalette();
    // Distinct colours of a 32-bit bitmap, counting stops at the limit; 1 for other kinds.
    int32_t CountColours(int32_t limit) const;

    // ---- GDI interchange
    // The header GDI receives: 40-byte header, top-down rows, then 256 colour entries for kinds 0
    // and 1. Empty when there is no kind to describe.
    std::vector<uint8_t> BuildBitmapInfo() const;

    // ---- Progress
    void SetProgressProc(DIBProgressProc proc, int32_t data, uint32_t interval);
    void GetProgressProc(DIBProgressProc* proc, int32_t* data, uint32_t* interval) const;
    // Calls the callback after row `row` when (row + 1) is a multiple of the interval.
    int32_t TickProgress(int32_t row) const;

    // Fields, as the codecs and drawing read them.
    int32_t width = 0;
    int32_t height = 0;
    int32_t kind = kDIBIndexed;
    int32_t rowBytes = 0;
    uint8_t* pixels = nullptr;
    int64_t imageSize = 0;
    int32_t bitsPerPixel = 8;
    int32_t paletteCount = 0;
    DIBColour palette[256];
    int32_t transparentIndex = -1;
    DIBColour transparentColour;
    int32_t isGrey = 0;
    int32_t alphaBits = 0;
    DIBProgressProc progressProc = nullptr;
    int32_t progressData = 0;
    uint32_t progressInterval = 250;
    int32_t readColumn = 0, readRow = 0;

private:
    // Takes the pixels and geometry of a freshly built bitmap, frees the old pixels, resets the reader.
    void SwapInPixels(CDIBitmap& built);
    // Zeroed pixel blocks: large ones are mapped on their own in huge pages (a 48 MB picture in 4 KB
    // pages costs more in page faults than decoding it), small ones come from the heap.
    static uint8_t* AllocatePixels(size_t bytes, size_t* mappedBytes);
    static void ReleasePixels(uint8_t* block, size_t mappedBytes);

    size_t mappedBytes_ = 0;  // length of the mapping that holds the pixels, 0 for a heap block
};

// ---- Drawing (the current drawing context unless a device context is given)
int32_t FromHBITMAP(HBITMAP bitmap, HPALETTE palette, CDIBitmap* dib);
void DrawDIBitmapToDC(HDC dc, int32_t x, int32_t y, const CDIBitmap& dib);
void DrawDIBitmapAt(int32_t x, int32_t y, const CDIBitmap& dib);
void StretchDIBitmap(const CDIBitmap& dib, const RECT* sourceRect, const RECT& destRect);
void DrawDIBitmap(const RECT& destRect, const CDIBitmap& dib, const RECT* sourceRect);
void DrawDIBitmapFit(const RECT& destRect, const CDIBitmap& dib);
// Fits an image of the size into destRect (adjusted in place) and gives the source rectangle.
void FitImageInRect(RECT* destRect, RECT* sourceOut, int32_t imageHeight, int32_t imageWidth);
void FitRectToAspect(const RECT& rect, RECT* out, int32_t aspectHeight, int32_t aspectWidth);

// ---- Text measuring (a fresh memory context's default font)
int32_t MeasureTextBlock(const char* text, int32_t length, int32_t* widthOut, int32_t* heightOut);
int32_t RenderTextBits(const char* text, int32_t length, TextBits* result);
