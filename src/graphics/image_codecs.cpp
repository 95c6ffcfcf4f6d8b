// PNG pictures through Cairo: detection, decoding with the header checked first, scaling by the
// three modes, encoding, and drawing on the current drawing context.
#include "graphics/image_codecs.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fields/image_ops.h"
#include "graphics/drawing/bitmap_draw.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/gdi/gdi.h"

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct ReadCursor {
    const uint8_t* bytes;
    size_t length;
    size_t at;
};

cairo_status_t ReadChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (length > c->length - c->at) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, c->bytes + c->at, length);
    c->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A Cairo surface over a copy of the image's pixels (Cairo's stride may differ from the width).
cairo_surface_t* SurfaceFrom(const DecodedImage& image) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * stride, &image.pixels[static_cast<size_t>(y) * image.width],
                    static_cast<size_t>(image.width) * 4);
    cairo_surface_mark_dirty(s);
    return s;
}

bool ImageFrom(cairo_surface_t* s, DecodedImage* out) {
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    if (w <= 0 || h <= 0 || !data) return false;
    out->width = w;
    out->height = h;
    out->pixels.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out->pixels[static_cast<size_t>(y) * w], data + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    return true;
}

int Detect(const uint8_t* bytes, size_t length) {
    if (length >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0)
        return kCodecPng;
    return kCodecNone;
}

StatusCode Decode(const uint8_t* bytes, size_t length, int codec, DecodedImage* out) {
    if (codec != kCodecPng || !bytes) return 6001;
    // The header's sides and the data size are checked before Cairo allocates anything.
    int w = 0, h = 0;
    if (!CheckPngHeader(bytes, length, &w, &h)) return 6001;
    ReadCursor cursor{bytes, length, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&ReadChunk, &cursor);
    const bool ok = ImageFrom(s, out);
    cairo_surface_destroy(s);
    return ok ? 0 : 6001;
}

StatusCode Scale(const DecodedImage& image, int width, int height, int mode, int, DecodedImage* out) {
    if (image.empty() || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return 6001;
    const double sx = double(width) / image.width, sy = double(height) / image.height;
    int outW = width, outH = height;
    double scale = 1.0, offsetX = 0, offsetY = 0;
    if (mode == 0) {
        scale = std::min(sx, sy);
        outW = std::max(1, static_cast<int>(std::lround(image.width * scale)));
        outH = std::max(1, static_cast<int>(std::lround(image.height * scale)));
    } else if (mode == 1) {
        scale = std::max(sx, sy);
        offsetX = (width - image.width * scale) / 2;
        offsetY = (height - image.height * scale) / 2;
    } else {
        outW = std::min(width, image.width);
        outH = std::min(height, image.height);
    }
    cairo_surface_t* source = SurfaceFrom(image);
    if (!source) return 6001;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
    cairo_t* cr = cairo_create(target);
    cairo_translate(cr, offsetX, offsetY);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = ImageFrom(target, out);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return ok ? 0 : 6001;
}

StatusCode Encode(const DecodedImage& image, int codec, int, std::vector<uint8_t>* out) {
    if (codec != kCodecPng) return kErrNoEncoder;
    if (image.empty()) return 6001;
    cairo_surface_t* s = SurfaceFrom(image);
    if (!s) return 6001;
    out->clear();
    const cairo_status_t st = cairo_surface_write_to_png_stream(s, &WriteChunk, out);
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS ? 0 : 6001;
}

void Draw(const DecodedImage& image, const RECT& rect) {
    HBITMAP bitmap = CreateBitmap(image.width, image.height, 1, 32, image.pixels.data());
    if (!bitmap) return;
    DrawBitmapInRect(rect, bitmap, 0, 1);
    DeleteObject(bitmap);
}

}  // namespace

void InstallImageCodecs() {
    ImageOps ops;
    ops.detect = &Detect;
    ops.decode = &Decode;
    ops.scale = &Scale;
    ops.encode = &Encode;
    ops.draw = &Draw;
    SetImageOps(ops);
}
