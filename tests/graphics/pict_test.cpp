// The PICT renderer and decoder: ppmtopict's pictures decode to their PPMs; version 1 pictures,
// extended version 2 headers, direct bits and white substitution built byte by byte; bad pictures
// stop drawing without reading past their data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/codecs/pict.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/image_dispatch.h"
#include "canvas.h"
#include "image_test_support.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_depth.h"
#include "support/test_support.h"

namespace {

using namespace qnimg;

// Big-endian byte writer.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(int x) {
        v.push_back(uint8_t(x));
        return *this;
    }
    Bytes& u16(int x) { return u8(x >> 8).u8(x); }
    Bytes& u32(uint32_t x) { return u16(int(x >> 16)).u16(int(x & 0xFFFF)); }
    Bytes& rect(int top, int left, int bottom, int right) { return u16(top).u16(left).u16(bottom).u16(right); }
    Bytes& raw(const std::vector<uint8_t>& b) {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& pad() {
        if (v.size() & 1) u8(0);
        return *this;
    }
};

// An 8-bit PackBitsRect record (after the opcode): w x h pixels of `rows` (one byte per pixel,
// written as literal runs), colour table of the given RGB entries, placed at (top, left).
std::vector<uint8_t> PackBitsRect(int top, int left, int w, int h, const std::vector<uint32_t>& table,
                                  const std::vector<uint8_t>& pixels) {
    Bytes b;
    b.u16(0x8000 | w).rect(top, left, top + h, left + w);
    b.u16(0).u16(0).u32(0).u32(0x480000).u32(0x480000).u16(0).u16(8).u16(1).u16(8).u32(0).u32(0).u32(0);
    b.u32(0).u16(0).u16(int(table.size()) - 1);
    for (size_t i = 0; i < table.size(); ++i)
        b.u16(int(i)).u16(int((table[i] >> 16) & 0xFF) * 257).u16(int((table[i] >> 8) & 0xFF) * 257).u16(int(table[i] & 0xFF) * 257);
    b.rect(top, left, top + h, left + w).rect(top, left, top + h, left + w).u16(0);
    for (int y = 0; y < h; ++y) {
        b.u8(w + 1).u8(w - 1);  // one literal run
        for (int x = 0; x < w; ++x) b.u8(pixels[size_t(y * w + x)]);
    }
    return b.v;
}

// A version 2 picture of the frame; `extended` gives the header's own source rectangle.
Bytes Version2(int fTop, int fLeft, int fBottom, int fRight, const RECT* extended) {
    Bytes b;
    b.u16(0).rect(fTop, fLeft, fBottom, fRight).u16(0x0011).u16(0x02FF).u16(0x0C00);
    if (extended) {
        b.u16(0xFFFE).u16(0).u32(0x480000).u32(0x480000).rect(extended->top, extended->left, extended->bottom, extended->right).u32(0);
    } else {
        b.u16(0xFFFF).u16(0xFFFF).rect(fTop, fLeft, fBottom, fRight).u32(0).u32(0).u32(0);
    }
    return b;
}

std::vector<uint8_t> Finish(Bytes b, bool version2) {
    if (version2) b.pad().u16(0x00FF);
    else b.u8(0xFF);
    const size_t n = b.v.size();
    b.v[0] = uint8_t(n >> 8);
    b.v[1] = uint8_t(n);
    return b.v;
}

using imgtest::Canvas;

const std::vector<uint32_t> kTable = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
const std::vector<uint8_t> kPixels = {0, 1, 2, 3, 3, 2, 1, 0};  // 4 x 2

TEST(PictCodec, PpmtopictPicturesDecodeToTheirPpm) {
    if (!imgtest::Have("ppmtopict")) GTEST_SKIP() << "netpbm missing";
    qntest::TempDir dir;
    for (int width : {8, 33, 300}) {
        const imgtest::Pnm source = imgtest::RandomPpm(width, 7, unsigned(width), 6);
        qntest::WriteFileBytes(dir.file("in.ppm"), imgtest::PpmBytes(source));
        ASSERT_TRUE(imgtest::Run("ppmtopict " + dir.file("in.ppm") + " > " + dir.file("out.pict") + " 2>/dev/null"));
        const std::vector<uint8_t> bytes = imgtest::Bytes(qntest::ReadFileBytes(dir.file("out.pict")));
        ImageInfo info;
        ASSERT_EQ(DetectImageFormat(bytes.data(), bytes.size(), &info, 0, 0), kFormatPICT) << width;
        EXPECT_EQ(info.width, width);
        CDIBitmap bitmap;
        ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), kFormatPICT, &bitmap), 0) << width;
        const imgtest::Pnm ours = imgtest::ToRgb(bitmap);
        EXPECT_EQ(ours.width, source.width);
        EXPECT_EQ(ours.height, source.height);
        EXPECT_TRUE(ours.samples == source.samples) << "width " << width;
    }
}

TEST(PictCodec, Version1DrawsAtTheDestinationTopLeftUnscaled) {
    Bytes b;
    b.u16(0).rect(10, 10, 30, 30).u8(0x11).u8(0x01).u8(0x98).raw(PackBitsRect(10, 10, 4, 2, kTable, kPixels));
    const std::vector<uint8_t> pict = Finish(b, false);
    Canvas canvas(50, 50, 0xFF000000u);
    const RECT dest{5, 5, 45, 45};  // twice the frame: the bitmap is still drawn at its own size
    EXPECT_FALSE(DrawPICT(canvas.dc, pict.data(), pict.size(), dest, dest, false));
    EXPECT_EQ(canvas.rgb(5, 5), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(6, 5), 0x00FF00u);
    EXPECT_EQ(canvas.rgb(8, 5), 0xFFFFFFu);
    EXPECT_EQ(canvas.rgb(5, 6), 0xFFFFFFu);
    EXPECT_EQ(canvas.rgb(9, 5), 0u);  // nothing past the bitmap's own width
    EXPECT_EQ(canvas.rgb(5, 7), 0u);
}

TEST(PictCodec, ExtendedHeaderPlacesBitmapsByItsSourceRectangle) {
    const RECT source{50, 40, 90, 80};  // left, top, right, bottom
    Bytes b = Version2(0, 0, 40, 40, &source);
    b.u16(0x0098).raw(PackBitsRect(40, 50, 4, 2, kTable, kPixels));
    const std::vector<uint8_t> pict = Finish(b, true);
    Canvas canvas(40, 40, 0xFF000000u);
    const RECT dest{0, 0, 40, 40};
    EXPECT_FALSE(DrawPICT(canvas.dc, pict.data(), pict.size(), dest, dest, false));
    EXPECT_EQ(canvas.rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(3, 1), 0xFF0000u);
}

TEST(PictCodec, SubstituteWhiteDrawsTheButtonFace) {
    GdiSetSysColor(COLOR_BTNFACE, RGB(212, 208, 200));
    Bytes b = Version2(0, 0, 2, 4, nullptr);
    b.u16(0x0098).raw(PackBitsRect(0, 0, 4, 2, kTable, kPixels));
    // a direct-bits row (pack type 4, three planes) of white and black below it
    b.pad().u16(0x009A).u32(0xFF);
    b.u16(0x8000 | 8).rect(2, 0, 3, 2).u16(0).u16(4).u32(0).u32(0x480000).u32(0x480000).u16(16).u16(32).u16(3).u16(8)
        .u32(0).u32(0).u32(0);
    b.rect(2, 0, 3, 2).rect(2, 0, 3, 2).u16(0);
    b.u8(7).u8(5).u8(255).u8(0).u8(255).u8(0).u8(255).u8(0);  // planes R, G, B of two pixels
    std::vector<uint8_t> pict = Finish(b, true);
    pict[6] = 0, pict[7] = 3;  // frame bottom 3
    Canvas canvas(4, 3, 0xFF000000u);
    const RECT dest{0, 0, 4, 3};
    EXPECT_FALSE(DrawPICT(canvas.dc, pict.data(), pict.size(), dest, dest, true));
    EXPECT_EQ(canvas.rgb(3, 0), 0xD4D0C8u);  // white entry
    EXPECT_EQ(canvas.rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(0, 2), 0xD4D0C8u);  // white direct pixel
    EXPECT_EQ(canvas.rgb(1, 2), 0u);
    Canvas plain(4, 3, 0xFF000000u);
    EXPECT_FALSE(DrawPICT(plain.dc, pict.data(), pict.size(), dest, dest, false));
    EXPECT_EQ(plain.rgb(3, 0), 0xFFFFFFu);
    EXPECT_EQ(plain.rgb(0, 2), 0xFFFFFFu);
}

TEST(PictCodec, DirectBitsOf555Pixels) {
    Bytes b = Version2(0, 0, 1, 2, nullptr);
    b.u16(0x009A).u32(0xFF);
    b.u16(0x8000 | 4).rect(0, 0, 1, 2).u16(0).u16(3).u32(0).u32(0x480000).u32(0x480000).u16(16).u16(16).u16(3).u16(5)
        .u32(0).u32(0).u32(0);
    b.rect(0, 0, 1, 2).rect(0, 0, 1, 2).u16(0);
    b.u8(5).u8(1).u16(0x7C00).u16(0x001F);  // a literal run of two words: red, blue
    const std::vector<uint8_t> pict = Finish(b, true);
    CDIBitmap bitmap;
    ASSERT_EQ(ReadPICT(pict.data(), pict.size(), &bitmap), 0);
    uint8_t r, g, bl, a;
    bitmap.GetPixelRGBA(0, 0, &r, &g, &bl, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(bl, 0);
    bitmap.GetPixelRGBA(1, 0, &r, &g, &bl, &a);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(bl, 255);
}

// An indexed PackBitsRect record of pixel size 4 (after the opcode): rows of w pixels, two a byte.
std::vector<uint8_t> PackBitsRect4(int w, const std::vector<uint32_t>& table, const std::vector<uint8_t>& pixels) {
    const int rowBytes = (w + 1) / 2;
    Bytes b;
    b.u16(0x8000 | rowBytes).rect(0, 0, 1, w);
    b.u16(0).u16(0).u32(0).u32(0x480000).u32(0x480000).u16(0).u16(4).u16(1).u16(4).u32(0).u32(0).u32(0);
    b.u32(0).u16(0).u16(int(table.size()) - 1);
    for (size_t i = 0; i < table.size(); ++i)
        b.u16(int(i)).u16(int((table[i] >> 16) & 0xFF) * 257).u16(int((table[i] >> 8) & 0xFF) * 257).u16(int(table[i] & 0xFF) * 257);
    b.rect(0, 0, 1, w).rect(0, 0, 1, w).u16(0);
    b.u8(rowBytes + 1).u8(rowBytes - 1);
    for (int x = 0; x < rowBytes; ++x)
        b.u8((pixels[size_t(2 * x)] << 4) | (2 * x + 1 < w ? pixels[size_t(2 * x + 1)] : 0));
    return b.v;
}

// The colour of the application palette's nearest entry.
uint32_t AppPaletteColour(uint32_t rgb) {
    const int index = NearestAppPaletteIndex(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    PALETTEENTRY e{};
    GetPaletteEntries(GetAppPalette(), UINT(index), 1, &e);
    return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
}

TEST(PictCodec, PaletteDisplaysGetPaletteOrStandardColours) {
    CreateAppPalette();
    // colours off the palette: an orange, a mid grey, a light grey and a dark blue
    const std::vector<uint32_t> table = {0xC86428, 0x646464, 0xAAAAAA, 0x101070};
    const std::vector<uint8_t> pixels = {0, 1, 2, 3};
    struct Case {
        int depth;
        bool printing;
        int pixelSize;
        std::vector<uint32_t> expected;
        const char* what;
    };
    const std::vector<uint32_t> palette = {AppPaletteColour(0xC86428), AppPaletteColour(0x646464),
                                           AppPaletteColour(0xAAAAAA), AppPaletteColour(0x101070)};
    const std::vector<Case> cases = {
        {32, false, 8, table, "true colour: the table's own colours"},
        {8, false, 8, palette, "256 colours: the application palette's nearest entries"},
        {8, false, 4, palette, "256 colours, 4-bit pixels: the same"},
        {4, false, 8, {0x808000, 0x808080, 0xC0C0C0, 0x000080}, "16 colours, 8-bit pixels: the standard colours"},
        {4, false, 4, palette, "16 colours, 4-bit pixels: palette indexes"},
        {8, true, 8, table, "printing: the table's own colours"},
    };
    for (const Case& c : cases) {
        GdiSetScreenDepth(c.depth);
        SetPrinting(c.printing);
        Bytes b = Version2(0, 0, 1, 4, nullptr);
        b.u16(0x0098).raw(c.pixelSize == 8 ? PackBitsRect(0, 0, 4, 1, table, pixels) : PackBitsRect4(4, table, pixels));
        const std::vector<uint8_t> pict = Finish(b, true);
        Canvas canvas(4, 1, 0xFF000000u);
        HPALETTE old = SelectPalette(canvas.dc, GetAppPalette(), FALSE);
        const RECT dest{0, 0, 4, 1};
        EXPECT_FALSE(DrawPICT(canvas.dc, pict.data(), pict.size(), dest, dest, false)) << c.what;
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.rgb(x, 0), c.expected[size_t(x)]) << c.what << ", pixel " << x;
        SelectPalette(canvas.dc, old, FALSE);
    }
    GdiSetScreenDepth(32);
    SetPrinting(false);
    EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(nullptr, NUMCOLORS), -1);
}

struct BadCase {
    const char* what;
    std::vector<uint8_t> pict;
    bool failure;     // DrawPICT's answer
    bool drewBitmap;  // whether the trailing bitmap was drawn
};

TEST(PictCodec, BadPicturesStopWithoutOverreading) {
    auto withTail = [](Bytes b) {
        b.pad().u16(0x0098).raw(PackBitsRect(0, 0, 4, 2, kTable, kPixels));
        return Finish(b, true);
    };
    std::vector<BadCase> cases;
    {
        Bytes b = Version2(0, 0, 2, 4, nullptr);
        b.u16(0x00A1).u16(0).u16(0x7FF0);  // a comment longer than the data
        cases.push_back({"long comment", withTail(b), false, false});
    }
    {
        Bytes b = Version2(0, 0, 2, 4, nullptr);
        b.u16(0x0012).u16(1);  // pixel pattern of type 1
        cases.push_back({"pattern type 1", withTail(b), false, false});
    }
    {
        Bytes b = Version2(0, 0, 2, 4, nullptr);
        b.u16(0x00D0).u32(0xFFFFFFF0u);
        cases.push_back({"long 32-bit length", withTail(b), false, false});
    }
    {
        // a row whose count passes the end: the picture ends there
        Bytes b = Version2(0, 0, 2, 4, nullptr);
        std::vector<uint8_t> rect = PackBitsRect(0, 0, 4, 2, kTable, kPixels);
        rect[rect.size() - 6] = 200;  // second row's byte count
        b.u16(0x0098).raw(rect);
        std::vector<uint8_t> pict = b.v;
        pict.resize(pict.size() - 3);
        pict.push_back(0xFF);
        cases.push_back({"row count", pict, false, true});
    }
    {
        Bytes b = Version2(0, 0, 2, 4, nullptr);
        std::vector<uint8_t> rect = PackBitsRect(0, 0, 4, 2, kTable, kPixels);
        rect[52] = rect[53] = 0xFF;  // colour table size field 0xFFFF
        b.u16(0x0098).raw(rect);
        cases.push_back({"table size", Finish(b, true), true, false});
    }
    {
        Bytes b;
        b.u16(0).rect(0, 0, 2, 4).u16(0x0012).u8(0xFF);
        cases.push_back({"no version", b.v, true, false});
    }
    for (const BadCase& c : cases) {
        // an exact-size copy, so that ASan sees any read past the end
        std::vector<uint8_t> exact(c.pict);
        Canvas canvas(4, 2, 0xFF000000u);
        const RECT dest{0, 0, 4, 2};
        EXPECT_EQ(DrawPICT(canvas.dc, exact.data(), exact.size(), dest, dest, false), c.failure) << c.what;
        EXPECT_EQ(canvas.rgb(0, 0) == 0xFF0000u, c.drewBitmap) << c.what;
    }
}

TEST(PictCodec, DataThatIsNotAPicture) {
    Bytes b;
    b.u16(0).rect(0, 0, 2, 4).u8(0x11).u8(0x01).u8(0x00);
    std::vector<uint8_t> pict = b.v;
    CDIBitmap bitmap;
    EXPECT_EQ(ReadPICT(pict.data(), pict.size(), &bitmap), -1);  // last byte not 0xFF
    EXPECT_EQ(ReadPICT(nullptr, 0, &bitmap), -1);
    pict.back() = 0xFF;
    pict[6] = 0x80;  // a negative frame
    EXPECT_EQ(ReadPICT(pict.data(), pict.size(), &bitmap), -1);
}

TEST(PictCodec, ALargeFrameIsDrawnInItsOwnPixelsWithoutASecondBlock) {
    // 14 bytes: a version 2 picture of an 8192 x 8192 frame and no opcodes, 256 MB of pixels.
    Bytes b;
    b.u16(0).rect(0, 0, 8192, 8192).u16(0x0011).u16(0x02FF);
    ASSERT_EQ(b.v.size(), 14u);
    CDIBitmap bitmap;
    StatusCode status = -1;
    const int64_t grown =
        imgtest::PeakResidentGrowth([&] { status = ReadPICT(b.v.data(), b.v.size(), &bitmap); });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(bitmap.width, 8192);
    EXPECT_EQ(bitmap.height, 8192);
    uint32_t corner = 0;
    ASSERT_EQ(bitmap.GetPixel32(8191, 8191, &corner), 1);
    EXPECT_EQ(corner, 0xFF000000u);
    RecordProperty("peak_growth_bytes", std::to_string(grown));
    if (grown < 0) GTEST_SKIP() << "the peak resident size cannot be reset here";
    // the bitmap's own 256 MB (and, under the address sanitizer, an eighth of that in its shadow),
    // not a drawing surface of the same size beside it
    EXPECT_LT(grown, int64_t(256 + 48) << 20);
}

}  // namespace
