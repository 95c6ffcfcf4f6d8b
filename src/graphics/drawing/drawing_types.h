// Records shared by every drawing routine: colour records, packed colours, font descriptions and font
// info. Rectangles and points are the platform's RECT and POINT.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

// Red, green, blue and a zero byte: its memory image is a COLORREF (0x00BBGGRR).
struct ColorRecord {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t zero = 0;
};
static_assert(sizeof(ColorRecord) == 4, "a colour record is one COLORREF");

inline COLORREF ColorRecordToRGB(const ColorRecord& c) { return RGB(c.red, c.green, c.blue); }
inline ColorRecord RGBToColorRecord(COLORREF rgb) {
    return ColorRecord{GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), 0};
}
// A packed colour word 0xRRGGBB00 (red in the top byte) as an RGB value.
inline COLORREF PackedToRGB(uint32_t packed) {
    return RGB((packed >> 24) & 0xFF, (packed >> 16) & 0xFF, (packed >> 8) & 0xFF);
}

// Style bits of a font setting; bold wins over thin.
constexpr int kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleThin = 8;

struct FontSpec {
    int16_t number = 1;
    int16_t size = 0;  // points; 0 = the default size
    int16_t style = 0;
};

// Ascent, descent, widest character, internal leading and line height (ascent + descent).
struct FontInfo {
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t widMax = 0;
    int16_t leading = 0;
    int16_t height = 0;
};

// Extended system colour indexes: the platform's indexes plus these three.
constexpr int kColorWindowBack = 30, kColorWindowText = 31, kColorTeal = 32;

// Rectangle helpers: empty when top >= bottom or left >= right.
inline bool RectIsEmpty(const RECT& r) { return r.top >= r.bottom || r.left >= r.right; }
inline void GrowRect(RECT* r, int dx, int dy) {
    r->left -= dx;
    r->top -= dy;
    r->right += dx;
    r->bottom += dy;
}
inline void ShiftRect(RECT* r, int dx, int dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}
