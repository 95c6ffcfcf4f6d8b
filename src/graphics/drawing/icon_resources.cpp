// Icons and pictures by id through the image layer's hooks (the image cache draws 'PNGi' images,
// colour icons and 'PICT' pictures); without the hooks there are none. The per-pixel effects and
// the rectangle utilities.
#include "graphics/drawing/icon_resources.h"

#include <algorithm>
#include <cstring>

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/drawing_shapes.h"

namespace {

// Draws and measures icons through the hooks kept in gLayer, and offers rectangle and pixel
// helpers. A draw tries the image hook first, then the colour icon hook, and otherwise reports
// that nothing was drawn. Size queries take the same order but end in a default of 32 by 32. The
// pixel effects and the span arithmetic use no hooks and work only on what they are given.
ImageLayerHooks gLayer;

}  // namespace

// Gives the old record by value, so a caller can install its own hooks for a time and put the
// former ones back.
ImageLayerHooks SetImageLayerHooks(const ImageLayerHooks& hooks) {
    ImageLayerHooks old = gLayer;
    gLayer = hooks;
    return old;
}

const ImageLayerHooks& GetImageLayerHooks() { return gLayer; }

// The image hook always gets a positive id, and DrawIconById drops the sign for the icon hook.
int DrawIconResource(const RECT& rect, int id, int mode) {
    if (gLayer.drawImage && gLayer.drawImage(rect, id < 0 ? -id : id, mode)) return 1;
    return DrawIconById(rect, id, mode);
}

// keepSign matters only in the icon step; the image hook is asked for the positive id either way.
// A result of 0 still leaves the default size in `out`.
int GetPictureResourceBounds(RECT* out, int id, int keepSign) {
    RECT r{0, 0, 0, 0};
    if (gLayer.imageBounds && gLayer.imageBounds(id < 0 ? -id : id, &r)) {
        if (out) *out = r;
        return 1;
    }
    return GetIconResourceSize(out, id, keepSign);
}

int DrawIconCentred(int x, int y, int id, int mode, int shift) {
    RECT bounds;
    // The range keeps both shift counts below valid, as shift - 1 must not be negative. An id with
    // no known bounds is not drawn, even though a default size was filled in.
    if (!GetPictureResourceBounds(&bounds, id, 0) || shift < 1 || shift > 16) return 0;
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    RECT r;
    // Shift 1 draws at natural size, and each further step halves it. For a width of 32 and shift
    // 2, left is x - 8 and the width 16, so the icon stays centred on x.
    r.left = x - (w >> shift);
    r.top = y - (h >> shift);
    r.right = r.left + (w >> (shift - 1));
    r.bottom = r.top + (h >> (shift - 1));
    DrawIconResource(r, id, mode);
    // Tells that the bounds were found, not that the icon was drawn.
    return 1;
}

int DrawIconPair(int x, int y, int firstId, int secondId, int shift) {
    // First icon 11 moves the second one pixel left and down, 15 one pixel right and down; other
    // ids leave both on the same centre.
    int dx = firstId == 11 ? -1 : firstId == 15 ? 1 : 0;
    int dy = (firstId == 11 || firstId == 15) ? 1 : 0;
    int first = DrawIconCentred(x, y, firstId, 0, 1);
    // Runs even when the first icon failed; the result is 1 only if both calls succeeded. Only
    // this icon is scaled by `shift`.
    int second = DrawIconCentred(x + dx, y + dy, secondId, 0, shift);
    return first && second ? 1 : 0;
}

int DrawIconById(const RECT& rect, int id, int flags) {
    if (id < 0) id = -id;
    if (gLayer.drawColorIcon && gLayer.drawColorIcon(rect, id, flags)) return 1;
    return DrawWindowsIcon(rect, id, flags);
}

int DrawWindowsIcon(const RECT&, int, int) {
    // There are no platform icon resources (nor the fallback icon 12727): nothing is drawn.
    return 0;
}

int GetIconResourceSize(RECT* out, int id, int keepSign) {
    if (!keepSign && id < 0) id = -id;
    RECT r{0, 0, 0, 0};
    if (gLayer.colorIconSize && gLayer.colorIconSize(id, &r)) {
        if (out) *out = r;
        return 1;
    }
    // The default is written although the answer is 0, so a caller that ignores the result still
    // has a usable rectangle.
    if (out) *out = RECT{0, 0, 32, 32};
    return 0;
}

void FitRectOnScreen(RECT* out, int x, int y, int width, int height, const RECT* bounds) {
    if (!out) return;
    RECT area{0, 0, 0, 0};
    if (bounds) {
        area = *bounds;
    } else {
        RECT wanted{x, y, x + width, y + height};
        const DrawingHooks& hooks = GetDrawingHooks();
        // With neither bounds nor a screen area, the limit is 32767 on both axes.
        if (!hooks.getScreenArea || !hooks.getScreenArea(wanted, &area)) area = RECT{0, 0, 0x7FFF, 0x7FFF};
    }
    int top = y, left = x;
    // The size never changes, only the position. With area 0 to 1000, y = 900 and height 200 end
    // at 1100, so top becomes 800. With y = 100 and height 950, y is below the height and top goes
    // to the area's top.
    if (y + height > area.bottom) top = y < height ? area.top : area.bottom - height;
    if (x + width > area.right) left = x < width ? area.left : area.right - width;
    *out = RECT{left, top, left + width, top + height};
}

void InvertFrame(RECT* rect, int inset, int t) {
    if (!rect) return;
    // Changes the caller's rectangle: it comes back moved in by `inset`.
    GrowRect(rect, -inset, -inset);
    const RECT& r = *rect;
    // The top and bottom strips leave out the corners, which the side strips cover. No pixel is
    // inverted twice, which would restore it, as long as t is at most half of each side.
    InvertRectangle(RECT{r.left + t, r.top, r.right - t, r.top + t});
    InvertRectangle(RECT{r.left, r.top, r.left + t, r.bottom});
    InvertRectangle(RECT{r.left + t, r.bottom - t, r.right - t, r.bottom});
    InvertRectangle(RECT{r.right - t, r.top, r.right, r.bottom});
}

// Always asks the context: counting every rectangle visible would draw rows that clipping hides.
int RectIsVisible(const RECT& rect) {
    HDC dc = GetCurrentDrawingContext();
    return dc && RectVisible(dc, &rect) ? 1 : 0;
}

void InflateDefaultButtonRect(RECT* rect, int) {
    if (rect) GrowRect(rect, 4, 4);
}

// Works in place on four-byte pixels in the order blue, green, red, alpha; alpha is never changed.
// The steps run in a fixed order: undo premultiplying, highlight or grey, dim, pressed,
// premultiply again. A negative rowStep walks rows that lie backwards in memory.
void ApplyImageEffect(uint8_t* first, int rowStep, int rows, int perRow, int flags, int premultiplied) {
    if (!first || rows <= 0 || perRow <= 0) return;
    if (!(flags & (kIconHighlight | 3 | kIconDim | kIconPressed))) return;
    bool grey = (flags & 3) == 3;
    for (int row = 0; row < rows; ++row) {
        uint8_t* p = first + ptrdiff_t(row) * rowStep;
        for (int i = 0; i < perRow; ++i, p += 4) {
            int b = p[0], g = p[1], r = p[2];
            double a = p[3] / 255.0;
            if (premultiplied) {
                // Zero alpha would mean a division by zero; such a pixel becomes black.
                if (p[3] == 0) {
                    r = g = b = 0;
                } else {
                    r = int(r / a);
                    g = int(g / a);
                    b = int(b / a);
                }
            }
            if (flags & kIconHighlight) {
                if (grey) {
                    // The weights add up to 7/8, so white comes out as 127 + 31 + 63 = 221, and
                    // highlighting lowers that to 55 + 110 = 165.
                    int v = g / 2 + b / 8 + r / 4;
                    r = g = b = v / 4 + v / 2;
                } else {
                    r = r / 4 + r / 2;
                    g = g / 4 + g / 2;
                    b = b / 4 + b / 2;
                }
            } else if (grey) {
                r = g = b = g / 2 + b / 8 + r / 4;
            }
            if (flags & kIconDim) {
                // Shifts the colour towards red: red 100, green 80, blue 60 become 200, 40, 30.
                // Red from 128 up is set to 255, as doubling would pass the byte range.
                b /= 2;
                g /= 2;
                r = r >= 128 ? 255 : r * 2;
            }
            if (flags & kIconPressed) {
                // Adds a quarter, 100 becoming 125; values from 191 up go straight to 255.
                r = r < 191 ? r + r / 4 : 255;
                g = g < 191 ? g + g / 4 : 255;
                b = b < 191 ? b + b / 4 : 255;
            }
            if (premultiplied) {
                r = int(r * a);
                g = int(g * a);
                b = int(b * a);
            }
            p[0] = uint8_t(std::clamp(b, 0, 255));
            p[1] = uint8_t(std::clamp(g, 0, 255));
            p[2] = uint8_t(std::clamp(r, 0, 255));
        }
    }
}

// Divides extent + gap into `total` cells and takes the gap off the end of the span. With total 4,
// extent 97 and gap 3, position 1 covers 25 to 47 and position 3 ends exactly at 97. Length 0
// counts as 1. Axis bit 1 sets left and right, bit 2 top and bottom; the other sides stay
// untouched.
int ScaleSpan(RECT* out, int position, int length, int total, int extent, int axes, int gap) {
    if (!out || total <= 0) return 0;
    int count = length ? length : 1;
    // The 64-bit product keeps large positions from overflowing before the division.
    long long first = (long long)position * (extent + gap) / total;
    long long last = (long long)(position + count) * (extent + gap) / total - gap;
    if (axes & 1) {
        out->left = int(first);
        out->right = int(last);
    }
    if (axes & 2) {
        out->top = int(first);
        out->bottom = int(last);
    }
    return int(last);
}

int PositionFromOffset(int* out, int offset, int total, int extent, int gap) {
    if (!out || extent + gap <= 0 || total <= 0) return 0;
    // Estimates the cell, then checks it against the edges ScaleSpan would give. With total 4,
    // extent 97 and gap 3, offset 30 gives position 1 (25 to 47), while 48 lies in the gap and
    // gives 0 with `out` unchanged.
    long long position = (long long)offset * total / (extent + gap);
    long long first = position * (extent + gap) / total;
    long long last = (position + 1) * (extent + gap) / total - gap;
    if (offset < first || offset >= last) return 0;
    *out = int(position);
    return 1;
}
