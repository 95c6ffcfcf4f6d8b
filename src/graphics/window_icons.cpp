// Window icons: the icon's bitmaps from a colour icon record or a PNG picture with alpha.
#include "graphics/window_icons.h"

#include <map>
#include <utility>

#include "graphics/color_icons.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace {

constexpr FourCC kColorIcon = MakeFourCC("cicn");
constexpr FourCC kPNGi = MakeFourCC("PNGi");

// Reads through the image cache's resource source, so that tests see the same resources.
bool ReadResource(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    ImageResourceSource source = SetImageResourceSource(ImageResourceSource{});
    SetImageResourceSource(source);
    return source.byId && source.byId(type, id, out);
}

// The colour bitmap is made black wherever the mask is set.
void BlackUnderMask(HDC dc, HBITMAP colour, HBITMAP mask, int w, int h) {
    HDC c = CreateCompatibleDC(dc);
    HDC m = CreateCompatibleDC(dc);
    if (c && m) {
        HGDIOBJ oc = SelectObject(c, colour);
        HGDIOBJ om = SelectObject(m, mask);
        SetBkColor(c, RGB(255, 255, 255));
        SetTextColor(c, RGB(0, 0, 0));
        BitBlt(c, 0, 0, w, h, m, 0, 0, 0x00220326);  // the destination AND NOT the mask
        SelectObject(c, oc);
        SelectObject(m, om);
    }
    if (c) DeleteDC(c);
    if (m) DeleteDC(m);
}

}  // namespace

bool GetColorIconResource(int16_t id, std::vector<uint8_t>* out) {
    return out && ReadResource(kColorIcon, id, out) && !out->empty();
}

namespace {

// The record an icon is made from: its 'cicn', else its 'PNGi'.
struct IconRecord {
    FourCC type = 0;
    std::vector<uint8_t> data;
};

bool ReadIconRecord(int16_t id, IconRecord* out) {
    if (GetColorIconResource(id, &out->data)) {
        out->type = kColorIcon;
        return true;
    }
    if (ReadResource(kPNGi, id, &out->data)) {
        out->type = kPNGi;
        return true;
    }
    return false;
}

bool MakeIconBitmapsFrom(const IconRecord& record, HDC dc, HBITMAP* mask, HBITMAP* colour) {
    if (!dc || !mask || !colour) return false;
    *mask = *colour = nullptr;
    const std::vector<uint8_t>& data = record.data;
    int w = 0, h = 0;
    if (record.type == kColorIcon) {
        ColorIconBitmaps set;
        if (!MakeColorIconBitmaps(&set, data.data(), data.size(), dc, 0, kIconWantImage | kIconWantMask)) return false;
        *mask = set.mask;
        *colour = set.image;
        w = set.width;
        h = set.height;
    } else if (record.type == kPNGi) {
        CDIBitmap dib;
        if (qnimg::DecodeImageEx(data.data(), data.size(), qnimg::kFormatPNG, 0, &dib, 1) != 0 ||
            !dib.ConvertToKind(kDIBRGBA))
            return false;
        w = dib.width;
        h = dib.height;
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        const size_t rb = size_t((w + 15) / 16) * 2;
        std::vector<uint8_t> bits(rb * size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = dib.GetRowAddress(y);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + x * 4;
                const bool clear = dib.alphaBits && p[3] < 128;
                if (clear) bits[size_t(y) * rb + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
                px[size_t(y) * w + x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
        }
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = 40;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        *colour = CreateDIBitmap(dc, &bi.bmiHeader, CBM_INIT, px.data(), &bi, DIB_RGB_COLORS);
        *mask = CreateBitmap(w, h, 1, 1, bits.data());
    } else {
        return false;
    }
    if (!*mask || !*colour) {
        if (*mask) DeleteObject(*mask);
        if (*colour) DeleteObject(*colour);
        *mask = *colour = nullptr;
        return false;
    }
    BlackUnderMask(dc, *colour, *mask, w, h);
    return true;
}

// The bitmaps last made for each window icon id, with the record they were made from: a window
// opened again takes copies of them instead of decoding and masking the same picture again.
struct MadeIcon {
    IconRecord record;
    HBITMAP mask = nullptr, colour = nullptr;
};
std::map<int16_t, MadeIcon>& MadeIcons() {
    static std::map<int16_t, MadeIcon> icons;
    return icons;
}

}  // namespace

bool MakeIconBitmaps(int16_t id, HDC dc, HBITMAP* mask, HBITMAP* colour) {
    if (!dc || !mask || !colour) return false;
    *mask = *colour = nullptr;
    IconRecord record;
    return ReadIconRecord(id, &record) && MakeIconBitmapsFrom(record, dc, mask, colour);
}

HICON MakeWindowIcon(HWND window, int16_t id) {
    if (!window) return nullptr;
    IconRecord record;
    if (!ReadIconRecord(id, &record)) return nullptr;
    MadeIcon& made = MadeIcons()[id];
    if (!made.mask || made.record.type != record.type || made.record.data != record.data) {
        HDC dc = GetDC(window);
        if (!dc) return nullptr;
        HBITMAP mask = nullptr, colour = nullptr;
        const bool ok = MakeIconBitmapsFrom(record, dc, &mask, &colour);
        ReleaseDC(window, dc);
        if (!ok) return nullptr;
        if (made.mask) DeleteObject(made.mask);
        if (made.colour) DeleteObject(made.colour);
        made = MadeIcon{std::move(record), mask, colour};
    }
    // The icon takes copies of the bitmaps.
    ICONINFO info{TRUE, 0, 0, made.mask, made.colour};
    return CreateIconIndirect(&info);
}
