// The pictures page. Its pictures are made here, byte by byte, so that the page depends on no file:
// a version 2 PICT of 8-bit PackBits rows, a 4-bit 'cicn' with a round mask, a checked tile and a
// PNG whose alpha falls from left to right.
#include "pictures_page.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device_image.h"
#include "graphics/drawing/bitmap_draw.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "graphics/image_layer.h"

namespace {

constexpr int16_t kPictId = 1, kIconId = 2;

struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(int x) {
        v.push_back(uint8_t(x));
        return *this;
    }
    Bytes& u16(int x) { return u8(x >> 8).u8(x); }
    Bytes& u32(uint32_t x) { return u16(int(x >> 16)).u16(int(x & 0xFFFF)); }
    Bytes& rect(int top, int left, int bottom, int right) { return u16(top).u16(left).u16(bottom).u16(right); }
};

// 64 x 48: bands of eight colours across, darker downwards.
std::vector<uint8_t> MakePict() {
    const int w = 64, h = 48;
    Bytes b;
    b.u16(0).rect(0, 0, h, w).u16(0x0011).u16(0x02FF).u16(0x0C00);
    b.u16(0xFFFF).u16(0xFFFF).rect(0, 0, h, w).u32(0).u32(0).u32(0);
    b.u16(0x001E).u16(0x0098);
    b.u16(0x8000 | w).rect(0, 0, h, w);
    b.u16(0).u16(0).u32(0).u32(0x480000).u32(0x480000).u16(0).u16(8).u16(1).u16(8).u32(0).u32(0).u32(0);
    b.u32(0).u16(0).u16(8 * 4 - 1);
    static const uint8_t kColours[8][3] = {{220, 40, 40}, {240, 150, 30}, {240, 220, 40}, {60, 170, 70},
                                           {40, 160, 200}, {50, 70, 190}, {140, 60, 170}, {255, 255, 255}};
    for (int shade = 0; shade < 4; ++shade)
        for (int c = 0; c < 8; ++c) {
            const int k = shade * 8 + c;
            b.u16(k);
            for (int ch = 0; ch < 3; ++ch) b.u16(kColours[c][ch] * (4 - shade) / 4 * 257);
        }
    b.rect(0, 0, h, w).rect(0, 0, h, w).u16(0);
    for (int y = 0; y < h; ++y) {
        // runs of eight pixels: a repeat count byte each
        Bytes row;
        for (int c = 0; c < 8; ++c) row.u8(257 - 8).u8((y / 12) * 8 + c);
        b.u8(int(row.v.size()));
        b.v.insert(b.v.end(), row.v.begin(), row.v.end());
    }
    b.u16(0x00FF);
    b.v[0] = uint8_t(b.v.size() >> 8);
    b.v[1] = uint8_t(b.v.size());
    return b.v;
}

// 32 x 32 at 4 bits: a red disc with a yellow cross, transparent outside the disc.
std::vector<uint8_t> MakeIcon() {
    const int w = 32, h = 32, rb = 16, mb = 4;
    Bytes b;
    b.u32(0).u16(0x8000 | rb).rect(0, 0, h, w).u16(0).u16(0).u32(0).u32(0x480000).u32(0x480000).u16(0);
    b.u16(4).u16(1).u16(4).u32(0).u32(0).u32(0);
    b.u32(0).u16(mb).rect(0, 0, h, w).u32(0).u16(mb).rect(0, 0, h, w).u32(0);
    std::vector<uint8_t> mask(size_t(mb * h), 0), bits(size_t(mb * h), 0), pixels(size_t(rb * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x - 31, dy = 2 * y - 31;
            if (dx * dx + dy * dy > 30 * 30) continue;
            mask[size_t(y * mb + x / 8)] |= uint8_t(0x80 >> (x % 8));
            const bool cross = std::abs(x - y) < 3 || std::abs(x + y - 31) < 3;
            if (cross) bits[size_t(y * mb + x / 8)] |= uint8_t(0x80 >> (x % 8));
            const int value = cross ? 2 : (dx * dx + dy * dy > 26 * 26 ? 3 : 1);
            pixels[size_t(y * rb + x / 2)] |= uint8_t(value << (x % 2 ? 0 : 4));
        }
    b.v.insert(b.v.end(), mask.begin(), mask.end());
    b.v.insert(b.v.end(), bits.begin(), bits.end());
    b.u32(0).u16(0).u16(3);
    b.u16(0).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF);
    b.u16(1).u16(200 * 257).u16(30 * 257).u16(40 * 257);
    b.u16(2).u16(250 * 257).u16(220 * 257).u16(40 * 257);
    b.u16(3).u16(90 * 257).u16(10 * 257).u16(20 * 257);
    b.v.insert(b.v.end(), pixels.begin(), pixels.end());
    return b.v;
}

bool PageResources(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    if (type == MakeFourCC("PICT") && id == kPictId) *out = MakePict();
    else if (type == MakeFourCC("cicn") && id == kIconId) *out = MakeIcon();
    else return false;
    return true;
}

CDeviceImage* MakeTile() {
    CDIBitmap b;
    b.Create(20, 20, kDIBRGBA);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool dark = (x < 10) != (y < 10);
            b.SetPixelRGBA(x, y, dark ? 176 : 214, dark ? 196 : 226, dark ? 222 : 238, 255);
        }
    auto* image = new CDeviceImage();
    image->LoadFromDIBitmap(b);
    return image;
}

// A PNG of 120 x 40: a blue-to-green ramp whose alpha falls from 255 to 0, made into a device image.
CDeviceImage* MakeBlended() {
    CDIBitmap b;
    b.Create(120, 40, kDIBRGBA);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) b.SetPixelRGBA(x, y, 20, uint8_t(x * 2), uint8_t(240 - x * 2), uint8_t(255 - x * 2));
    b.alphaBits = 8;
    MemHandle png = 0;
    if (qnimg::EncodeImage(&b, &png, qnimg::kFormatPNG, 0) != 0 || !png) return nullptr;
    CDeviceImage* image = MakeDeviceImageFromHandle(png, 0, nullptr, nullptr, 0);
    FreeHandle(&png);
    return image;
}

void Label(int x, int y, const char* text) {
    SetSystemColor(kColorWindowText, 0);
    DrawTextAligned(RECT{x, y, x + 200, y + 14}, 0, text, int(std::strlen(text)), 2);
}

}  // namespace

void StartPicturesPage() {
    SetImageResourceSource(ImageResourceSource{&PageResources, nullptr});
    InstallImageLayer();
    SetBackgroundImage(MakeTile());
}

void DrawPicturesPage(const RECT& client) {
    SetSystemColor(kColorWindowBack, 0);
    PaintRectangle(client);
    SetSystemColor(kColorWindowText, 0);
    // the PICT at its own size and placed into a larger rectangle (its rows stay unscaled)
    Label(10, 12, "PICT");
    DrawPictureOrBitmap(nullptr, RECT{10, 30, 74, 78}, kPictId, 0);
    DrawPictureOrBitmap(nullptr, RECT{90, 30, 218, 126}, kPictId, 0);
    // the colour icon: plain, darkened, grey, reddened, lightened, disabled, squeezed, stretched
    Label(10, 142, "Colour icon");
    static const int kFlags[] = {0, 0x80, 3, 0x400, 0x1000, 0x800};
    for (int i = 0; i < 6; ++i) DrawIconById(RECT{10 + i * 44, 160, 42 + i * 44, 192}, kIconId, kFlags[i]);
    DrawIconById(RECT{280, 168, 296, 184}, kIconId, 0);
    DrawIconById(RECT{310, 160, 374, 192}, kIconId, 0x100);
    // the background picture tiled under a band
    Label(10, 212, "Background");
    PaintBackground(RECT{10, 230, 390, 290}, 0, 0);
    // the PNG blended over the tiles, plain and translucent
    Label(10, 312, "Blended PNG");
    PaintBackground(RECT{10, 330, 390, 390}, 0, 0);
    if (CDeviceImage* image = MakeBlended()) {
        const RECT a{20, 340, 140, 380}, b{200, 340, 320, 380};
        image->Draw(client, &a, 0);
        image->Draw(client, &b, kImageTranslucent);
        delete image;
    }
}
