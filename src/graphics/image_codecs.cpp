// The fields' picture operations over the codec dispatch: detection, decoding into premultiplied
// pixels, encoding through a 32-bit bitmap, scaling by the three modes, and drawing.
#include "graphics/image_codecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fields/image_ops.h"
#include "graphics/bitmap_transforms.h"
#include "graphics/dibitmap.h"
#include "graphics/image_dispatch.h"
#include "graphics/image_layer.h"
#include "graphics/paper_pixels.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/icon_resources.h"
#include "runtime/memhandle.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pdf.h"

namespace {

int Detect(const uint8_t* bytes, size_t length) {
    const int32_t format = qnimg::DetectImageFormat(bytes, length, nullptr, 0, 0);
    return format > 0 ? format : kCodecNone;
}

// Decoded with alpha kept, into premultiplied 32-bit pixels: palette images through their colours
// (the transparent index clear), 1-bit images through their two entries.
StatusCode Decode(const uint8_t* bytes, size_t length, int codec, DecodedImage* out) {
    if (!bytes || !out) return 6001;
    CDIBitmap bitmap;
    const StatusCode st = qnimg::DecodeImageEx(bytes, length, codec, 0, &bitmap, 1);
    if (st != 0) return st;
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) return 6001;
    const int w = bitmap.width, h = bitmap.height;
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w) * h);
    uint32_t colours[256];
    if (bitmap.kind != kDIBRGBA) {
        for (int i = 0; i < 256; ++i) {
            const DIBColour& c = bitmap.palette[i];
            colours[i] = 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
        }
        if (bitmap.kind == kDIBMono && bitmap.paletteCount == 0) {
            colours[0] = 0xFF000000u;
            colours[1] = 0xFFFFFFFFu;
        }
        if (bitmap.transparentIndex >= 0 && bitmap.transparentIndex < 256) colours[bitmap.transparentIndex] = 0;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bitmap.GetRowAddress(y);
        uint32_t* dst = &image.pixels[static_cast<size_t>(y) * w];
        if (bitmap.kind == kDIBIndexed) {
            for (int x = 0; x < w; ++x) dst[x] = colours[row[x]];
        } else if (bitmap.kind == kDIBMono) {
            for (int x = 0; x < w; ++x) dst[x] = colours[(row[x / 8] >> (7 - x % 8)) & 1];
        } else if (bitmap.alphaBits == 8) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + x * 4;
                const uint32_t a = p[3];
                dst[x] = (a << 24) | (uint32_t(p[2] * a / 255) << 16) | (uint32_t(p[1] * a / 255) << 8) | (p[0] * a / 255);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + x * 4;
                dst[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
        }
    }
    *out = std::move(image);
    return 0;
}

bool IsOpaque(const DecodedImage& image) {
    for (uint32_t v : image.pixels)
        if ((v >> 24) != 0xFF) return false;
    return true;
}

// Through MakeScaledImage on a 32-bit bitmap of the premultiplied pixels (the resampler treats the
// four channels alike, so the colours stay within their alpha once clamped).
StatusCode Scale(const DecodedImage& image, int width, int height, int mode, int, DecodedImage* out) {
    if (image.empty() || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return 6001;
    if (image.pixels.size() < static_cast<size_t>(image.width) * image.height) return 6001;
    CDIBitmap bitmap;
    if (!bitmap.Create(image.width, image.height, kDIBRGBA)) return 6001;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(bitmap.GetRowAddress(y), &image.pixels[static_cast<size_t>(y) * image.width],
                    static_cast<size_t>(image.width) * 4);
    bitmap.alphaBits = 8;
    CDIBitmap* scaled = nullptr;
    if (MakeScaledImage(bitmap, width, height, mode, &scaled, nullptr, 0, 0) != 0 || !scaled) return 6001;
    out->width = scaled->width;
    out->height = scaled->height;
    out->pixels.assign(static_cast<size_t>(scaled->width) * scaled->height, 0);
    // An opaque picture stays opaque: the resampler's rounding at the edges must not leave it a
    // few clear pixels, which would have it drawn blended instead of copied.
    const bool opaque = IsOpaque(image);
    for (int y = 0; y < scaled->height; ++y) {
        const uint8_t* row = scaled->GetRowAddress(y);
        uint32_t* dst = &out->pixels[static_cast<size_t>(y) * scaled->width];
        for (int x = 0; x < scaled->width; ++x) {
            const uint8_t* p = row + x * 4;
            const uint32_t a = opaque ? 255 : p[3];
            dst[x] = (a << 24) | (uint32_t(std::min<uint32_t>(p[2], a)) << 16) |
                     (uint32_t(std::min<uint32_t>(p[1], a)) << 8) | std::min<uint32_t>(p[0], a);
        }
    }
    delete scaled;
    return 0;
}

// Encoded through a 32-bit bitmap (alpha kept when a pixel is not opaque); the formats that want a
// palette get the image reduced to one first, as conversions do.
StatusCode Encode(const DecodedImage& image, int codec, int quality, std::vector<uint8_t>* out) {
    if (codec != kCodecPng && codec != kCodecJpeg && codec != kCodecGif && codec != kCodecRle &&
        codec != kCodecBmp && codec != kCodecPcx)
        return kErrNoEncoder;
    if (image.empty() || !out || image.pixels.size() < static_cast<size_t>(image.width) * image.height) return 6001;
    CDIBitmap bitmap;
    if (!bitmap.Create(image.width, image.height, kDIBRGBA)) return 6001;
    bool opaque = true;
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* src = &image.pixels[static_cast<size_t>(y) * image.width];
        uint8_t* row = bitmap.GetRowAddress(y);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t v = src[x];
            const uint32_t a = v >> 24;
            uint8_t* p = row + x * 4;
            if (a == 255 || a == 0) {
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
                p[2] = static_cast<uint8_t>(v >> 16);
            } else {
                // Undo the premultiplication, rounding to the nearest value.
                p[0] = static_cast<uint8_t>(std::min<uint32_t>(255, ((v & 0xFF) * 255 + a / 2) / a));
                p[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (((v >> 8) & 0xFF) * 255 + a / 2) / a));
                p[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (((v >> 16) & 0xFF) * 255 + a / 2) / a));
            }
            p[3] = static_cast<uint8_t>(a);
            if (a != 255) opaque = false;
        }
    }
    bitmap.alphaBits = opaque ? 0 : 8;
    if (codec != kCodecPng && codec != kCodecJpeg && !bitmap.ReduceToPalette()) return 6001;
    MemHandle handle = 0;
    const StatusCode st = qnimg::EncodeImage(&bitmap, &handle, codec, quality);
    if (st != 0) return st;
    if (!handle) return 6001;
    const uint32_t n = GetHandleLength(handle);
    {
        HandleLock lock(handle);
        if (!lock) {
            FreeHandle(&handle);
            return 6001;
        }
        out->assign(lock.as<const uint8_t>(), lock.as<const uint8_t>() + n);
    }
    FreeHandle(&handle);
    return 0;
}

// An opaque picture is stretched onto the rectangle straight from the decoded pixels (a top-down
// 32-bit image the transfer reads in place): no bitmap is made and filled for every draw. A picture
// with transparent parts is blended over what the box drew beneath it (its pixels are already
// premultiplied, as the blend takes them); copied straight, its clear parts would come out black.
// A printer page has nothing beneath to blend with: there the picture lies on white paper.
void Draw(const DecodedImage& image, const RECT& rect) {
    if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height) return;
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (IsOpaque(image)) {
        StretchDIBits(dc, rect.left, rect.top, width, height, 0, 0, image.width, image.height, image.pixels.data(),
                      &info, DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    if (GdiIsPrinterDC(dc)) {
        StretchOnWhitePaper(dc, rect, image.pixels.data(), image.width, image.height);
        return;
    }
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        return;
    }
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(uint32_t));
    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
        HGDIOBJ previous = SelectObject(memory, section);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc, rect.left, rect.top, width, height, memory, 0, 0, image.width, image.height, blend);
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    DeleteObject(section);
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
    InstallImageLayer();
}
