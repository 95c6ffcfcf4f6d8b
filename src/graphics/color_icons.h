// 'cicn' colour icon records drawn transparently into a device context: the bitmaps made from a
// record (colour image, mask, one-bit icon), the colour effects, placement, and the embossed
// disabled form.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"

// Draw flags of colour icons.
constexpr int32_t kIconStretch = 0x100, kIconDarken = 0x80, kIconRedden = 0x400, kIconLighten = 0x1000,
                  kIconEmbossed = 0x800;
// Which bitmaps MakeColorIconBitmaps makes.
constexpr int32_t kIconWantImage = 1, kIconWantMask = 2, kIconWantBits = 4;
// The raster operation that paints the brush where the source is 0 and keeps the destination
// where it is 1.
constexpr DWORD kRopBrushUnderZero = 0x00B8074A;

struct ColorIconBitmaps {
    HBITMAP image = nullptr;  // the colour pixels
    HBITMAP mask = nullptr;   // one bit: 1 where the icon is transparent
    HBITMAP bits = nullptr;   // the record's black-and-white image (0 black)
    int32_t width = 0, height = 0;
    void Delete();
};

// A colour-table entry under the draw flags (darkened, grey, reddened, lightened).
void ApplyColorIconEffect(int32_t flags, uint8_t* red, uint8_t* green, uint8_t* blue);
// Fills the set (all or nothing); false when the record is bad or a bitmap cannot be made.
bool MakeColorIconBitmaps(ColorIconBitmaps* out, const uint8_t* record, size_t length, HDC dc, int32_t flags,
                          int32_t which);
// Where an icon of w x h lands in the rectangle: filled with kIconStretch, else centred at its own
// size in each direction the rectangle is large enough for, squeezed in the others.
RECT PlaceColorIcon(const RECT& rect, int32_t w, int32_t h, int32_t flags);
int32_t DrawColorIconRecord(const RECT& rect, const uint8_t* record, size_t length, HDC dc, int32_t flags);
int32_t DrawColorIconDisabled(const RECT& rect, const uint8_t* record, size_t length, HDC dc);
// A new bitmap of the figure of a one-bit bitmap embossed over the background at the rectangle.
HBITMAP EmbossBitmap(HBITMAP bitmap, const RECT& rect);
// Turns the 82-byte header between big- and little-endian in place; false below 82 bytes.
bool SwapPixMapHeader(uint8_t* record, size_t length);
