// 'PNGi' images by id: read from the resource chain, checked, decoded with Cairo once and kept;
// drawn scaled into a rectangle with the highlight, dim, pressed and disabled forms.
#include "graphics/drawing/icon_resources.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/drawing_shapes.h"
#include "runtime/memhandle.h"
#include "runtime/resource_hooks.h"

namespace {

constexpr FourCC kPngImageType = MakeFourCC('P', 'N', 'G', 'i');

struct DecodedImage {
    HBITMAP bitmap = nullptr;  // premultiplied ARGB, as Cairo decodes it
    int width = 0;
    int height = 0;
    ~DecodedImage() {
        if (bitmap) DeleteObject(bitmap);
    }
};

// The resource chain when it runs, else the program's own resources (through the runtime's
// resource hooks, which follow the chain once it starts). Data over the limit is not copied.
bool ChainSource(int16_t id, std::vector<uint8_t>* out) {
    int32_t size = GetResourceSize(kPngImageType, id);
    if (size > 0 && size_t(size) > kMaxImageDataBytes) {
        out->clear();
        return true;
    }
    return HookedResource(kPngImageType, id, out);
}

ImageDataSource gSource = &ChainSource;
ImageLayerHooks gLayer;
// Decoded images by id; a null entry remembers an id without a usable image.
std::map<int, std::unique_ptr<DecodedImage>>& Images() {
    static std::map<int, std::unique_ptr<DecodedImage>> images;
    return images;
}

struct PngReader {
    const uint8_t* data;
    size_t length;
    size_t offset;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (length > r->length - r->offset) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

std::unique_ptr<DecodedImage> Decode(const std::vector<uint8_t>& bytes) {
    int w = 0, h = 0;
    if (!CheckPngHeader(bytes.data(), bytes.size(), &w, &h)) return nullptr;
    PngReader reader{bytes.data(), bytes.size(), 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
    std::unique_ptr<DecodedImage> image;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) == w &&
        cairo_image_surface_get_height(s) == h) {
        cairo_surface_t* argb = s;
        if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
            // grey and opaque images come as RGB24 or A8: draw them onto an ARGB canvas
            argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        HBITMAP bitmap = GdiCreateBitmapFromSurface(argb);
        if (argb != s) cairo_surface_destroy(argb);
        if (bitmap) {
            image = std::make_unique<DecodedImage>();
            image->bitmap = bitmap;
            image->width = w;
            image->height = h;
        }
    }
    cairo_surface_destroy(s);
    return image;
}

const DecodedImage* GetImage(int id) {
    if (id < 0) id = -id;
    if (id > 32767) return nullptr;
    auto& images = Images();
    auto it = images.find(id);
    if (it != images.end()) return it->second.get();
    std::vector<uint8_t> bytes;
    std::unique_ptr<DecodedImage> image;
    if (gSource && gSource(int16_t(id), &bytes)) image = Decode(bytes);
    const DecodedImage* result = image.get();
    images[id] = std::move(image);
    return result;
}

void Blend(HDC dc, const RECT& r, HBITMAP bitmap, int w, int h) {
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, bitmap);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, w, h, blend);
    SelectObject(mem, old);
    DeleteDC(mem);
}

struct DisabledDraw {
    const DecodedImage* image;
};

BOOL DrawForEmboss(HDC dc, LPARAM data, WPARAM, int cx, int cy) {
    const auto* d = reinterpret_cast<const DisabledDraw*>(data);
    Blend(dc, RECT{0, 0, cx, cy}, d->image->bitmap, d->image->width, d->image->height);
    return TRUE;
}

void DrawImage(const RECT& rect, const DecodedImage& image, int mode) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || RectIsEmpty(rect)) return;
    if (mode & kIconDisabled) {
        // the platform's embossed form: the shape in highlight, shifted, under it in shadow
        DisabledDraw d{&image};
        DrawStateA(dc, nullptr, &DrawForEmboss, reinterpret_cast<LPARAM>(&d), 0, rect.left, rect.top,
                   rect.right - rect.left, rect.bottom - rect.top, DST_COMPLEX | DSS_DISABLED);
        return;
    }
    if (mode & (kIconHighlight | 3 | kIconDim | kIconPressed)) {
        BITMAP info{};
        GetObjectW(image.bitmap, sizeof info, &info);
        std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height));
        if (GetBitmapBits(image.bitmap, LONG(pixels.size() * 4), pixels.data()) != LONG(pixels.size() * 4)) return;
        ApplyImageEffect(reinterpret_cast<uint8_t*>(pixels.data()), image.width * 4, image.height, image.width, mode, 1);
        HBITMAP copy = CreateBitmap(image.width, image.height, 1, 32, pixels.data());
        if (!copy) return;
        Blend(dc, rect, copy, image.width, image.height);
        DeleteObject(copy);
        return;
    }
    Blend(dc, rect, image.bitmap, image.width, image.height);
}

}  // namespace

bool CheckPngHeader(const uint8_t* data, size_t length, int* width, int* height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || length < 33 || length > kMaxImageDataBytes) return false;
    if (std::memcmp(data, kSignature, 8) != 0 || Be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    uint32_t w = Be32(data + 16), h = Be32(data + 20);
    if (w < 1 || h < 1 || w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide)) return false;
    if (width) *width = int(w);
    if (height) *height = int(h);
    return true;
}

ImageDataSource SetImageDataSource(ImageDataSource source) {
    ImageDataSource old = gSource;
    gSource = source ? source : &ChainSource;
    ForgetDecodedImages();
    return old;
}

ImageDataSource GetImageDataSource() { return gSource; }

void ForgetDecodedImages() { Images().clear(); }

ImageLayerHooks SetImageLayerHooks(const ImageLayerHooks& hooks) {
    ImageLayerHooks old = gLayer;
    gLayer = hooks;
    return old;
}

const ImageLayerHooks& GetImageLayerHooks() { return gLayer; }

int DrawIconResource(const RECT& rect, int id, int mode) {
    if (gLayer.drawImage) {
        if (gLayer.drawImage(rect, id < 0 ? -id : id, mode)) return 1;
        return DrawIconById(rect, id, mode);
    }
    if (const DecodedImage* image = GetImage(id)) {
        DrawImage(rect, *image, mode);
        return 1;
    }
    return DrawIconById(rect, id, mode);
}

int GetPictureResourceBounds(RECT* out, int id, int keepSign) {
    if (gLayer.imageBounds) {
        RECT r{0, 0, 0, 0};
        if (gLayer.imageBounds(id < 0 ? -id : id, &r)) {
            if (out) *out = r;
            return 1;
        }
        return GetIconResourceSize(out, id, keepSign);
    }
    if (const DecodedImage* image = GetImage(id)) {
        if (out) *out = RECT{0, 0, image->width, image->height};
        return 1;
    }
    return GetIconResourceSize(out, id, keepSign);
}

int DrawIconCentred(int x, int y, int id, int mode, int shift) {
    RECT bounds;
    if (!GetPictureResourceBounds(&bounds, id, 0) || shift < 1 || shift > 16) return 0;
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    RECT r;
    r.left = x - (w >> shift);
    r.top = y - (h >> shift);
    r.right = r.left + (w >> (shift - 1));
    r.bottom = r.top + (h >> (shift - 1));
    DrawIconResource(r, id, mode);
    return 1;
}

int DrawIconPair(int x, int y, int firstId, int secondId, int shift) {
    int dx = firstId == 11 ? -1 : firstId == 15 ? 1 : 0;
    int dy = (firstId == 11 || firstId == 15) ? 1 : 0;
    int first = DrawIconCentred(x, y, firstId, 0, 1);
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
        if (!hooks.getScreenArea || !hooks.getScreenArea(wanted, &area)) area = RECT{0, 0, 0x7FFF, 0x7FFF};
    }
    int top = y, left = x;
    if (y + height > area.bottom) top = y < height ? area.top : area.bottom - height;
    if (x + width > area.right) left = x < width ? area.left : area.right - width;
    *out = RECT{left, top, left + width, top + height};
}

void InvertFrame(RECT* rect, int inset, int t) {
    if (!rect) return;
    GrowRect(rect, -inset, -inset);
    const RECT& r = *rect;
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
                b /= 2;
                g /= 2;
                r = r >= 128 ? 255 : r * 2;
            }
            if (flags & kIconPressed) {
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

int ScaleSpan(RECT* out, int position, int length, int total, int extent, int axes, int gap) {
    if (!out || total <= 0) return 0;
    int count = length ? length : 1;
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
    long long position = (long long)offset * total / (extent + gap);
    long long first = position * (extent + gap) / total;
    long long last = (position + 1) * (extent + gap) / total - gap;
    if (offset < first || offset >= last) return 0;
    *out = int(position);
    return 1;
}
