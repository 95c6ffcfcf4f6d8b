// PICT and colour-icon writing (BitmapToPICT, BitmapToColorIcon, PackBitsRow, PICTToBitmap) and
// the picture data forms (ConvertPictureFileHeader, the DIB operations, CPictureDataItem).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/bitmap_to_pict.h"
#include "graphics/codecs/mac_icons.h"
#include "graphics/codecs/pict.h"
#include "graphics/device_image.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "graphics/picture_data_item.h"
#include "image_test_support.h"
#include "platform/gdi/gdi.h"
#include "support/test_support.h"

namespace {

// Builds small GDI bitmaps from pixel functions, turns them into PICT, colour-icon or BMP bytes,
// checks header fields at fixed offsets and then reads the bytes back to compare pixels.
// IndexedSection and RgbSection make the input, while HandleBytes and FromBytes move data between
// memory handles and vectors. The PictureForms tests work on hand-made DIB bytes and a small PICT
// to see headers added and removed, bad data refused and the handle left as it was. Where the
// netpbm tools are installed, some results are also decoded by them as an independent check.
uint32_t BE16(const std::vector<uint8_t>& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }

// An indexed DIB section: pixel (x, y) (top row 0) gets index(x, y); palette entry i is colours[i].
HBITMAP IndexedSection(int w, int h, int bpp, const std::vector<RGBQUAD>& colours,
                       const std::function<int(int, int)>& index) {
    // Room for the 40-byte header and the largest palette of 256 entries of 4 bytes, so colours
    // must hold no more than 256 or the memcpy below runs past the buffer.
    std::vector<uint8_t> info(40 + 4 * 256, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = 40;
    bi->bmiHeader.biWidth = w;
    // A negative height makes the section top-down, so byte row y of the bits is picture row y and
    // the fill loop needs no flip.
    bi->bmiHeader.biHeight = -h;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = WORD(bpp);
    bi->bmiHeader.biClrUsed = DWORD(colours.size());
    std::memcpy(info.data() + 40, colours.data(), colours.size() * 4);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b || !bits) return nullptr;
    // GDI pads rows to 4 bytes: 40 pixels at 1 bit give (40 + 31) / 32 = 2 words, 8 bytes, and 12
    // pixels at 8 bits give exactly 12.
    const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    auto* p = static_cast<uint8_t*>(bits);
    // Pixels of 4 and 1 bits are ORed into shared bytes, so the rows must start at zero.
    std::memset(p, 0, stride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = index(x, y);
            uint8_t* row = p + size_t(y) * stride;
            // At 4 bits the even x takes the high nibble; at 1 bit x = 0 is the top bit, and an
            // index other than zero counts as 1.
            if (bpp == 8) row[x] = uint8_t(v);
            else if (bpp == 4) row[x / 2] |= uint8_t((x & 1) ? v : v << 4);
            else if (v) row[x / 8] |= uint8_t(0x80 >> (x & 7));
        }
    return b;
}

// A 32-bit section filled by colour(x, y) (0xRRGGBB).
HBITMAP RgbSection(int w, int h, const std::function<uint32_t(int, int)>& colour) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b) return nullptr;
    auto* p = static_cast<uint32_t*>(bits);
    // A row of 32-bit pixels is already a multiple of 4 bytes, so y * w + x needs no padding; the
    // top byte is set to 0xFF whatever colour returns.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[y * w + x] = 0xFF000000u | colour(x, y);
    return b;
}

const std::vector<RGBQUAD> kBlackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// Treat the handle as used up after this call: a test that still needs it passes CloneHandle(h)
// instead.
std::vector<uint8_t> HandleBytes(MemHandle h) { return imgtest::TakeBytes(h); }

MemHandle FromBytes(const std::vector<uint8_t>& b) {
    MemHandle h = 0;
    EXPECT_EQ(HandleFromBytes(b.data(), &h, uint32_t(b.size())), 0);
    return h;
}

// ---------------------------------------------------------------------------------------------

TEST(BitmapToPict, PackBitsRowCodesRunsAndLiterals) {
    struct Case {
        std::vector<uint8_t> row, coded;
    };
    // A count byte c above 128 repeats the next byte 257 - c times: 0x82 is 130, so 127 copies,
    // and 0xFE adds 3 more to make 130.
    std::vector<uint8_t> equal130(130, 7);
    std::vector<uint8_t> literal130(130);
    for (size_t i = 0; i < literal130.size(); ++i) literal130[i] = uint8_t(i);
    // A count byte c below 128 is followed by c + 1 literal bytes. Literal stretches are cut at
    // 127 here: 126 announces 127 bytes, then 2 announces the last 3.
    std::vector<uint8_t> literalCoded = {126};
    literalCoded.insert(literalCoded.end(), literal130.begin(), literal130.begin() + 127);
    literalCoded.push_back(2);
    literalCoded.insert(literalCoded.end(), literal130.begin() + 127, literal130.end());
    // A pair of equal bytes is not worth a run: 9, 9, 1 stays one literal of three, whereas 5, 5,
    // 5 becomes a run, and a lone 1 before four 2s is a literal of one (count 0).
    const Case cases[] = {
        {equal130, {0x82, 7, 0xFE, 7}},
        {{1, 2, 3}, {2, 1, 2, 3}},
        {{5, 5, 5, 1, 2}, {0xFE, 5, 1, 1, 2}},
        {{1, 2, 2, 2, 2}, {0, 1, 0xFD, 2}},
        {{9, 9, 1}, {2, 9, 9, 1}},
        {literal130, literalCoded},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.row.size() + c.row.size() / 127 + 2);
        const size_t n = PackBitsRow(c.row.data(), out.data(), c.row.size());
        out.resize(n);
        EXPECT_EQ(out, c.coded) << c.row.size();
    }
}

TEST(BitmapToPict, OneBitRowsAreInvertedAndPackedFromEightRowBytes) {
    struct Case {
        int width;
        uint32_t opcode;
    };
    // The two widths lie on either side of the packing limit: 40 pixels pad to 8 row bytes and are
    // packed (0x0098), 32 pixels take 4 row bytes and are stored raw (0x0090).
    for (const Case c : {Case{40, 0x0098}, Case{32, 0x0090}}) {
        HBITMAP b = IndexedSection(c.width, 4, 1, kBlackWhite, [](int x, int y) { return (x + y) % 3 == 0; });
        ASSERT_TRUE(b);
        const std::vector<uint8_t> pict = HandleBytes(BitmapToPICT(b, nullptr));
        ASSERT_GT(pict.size(), 126u);
        EXPECT_EQ(BE16(pict, 0), pict.size() & 0xFFFF);
        EXPECT_EQ(pict.size() % 2, 0u);
        EXPECT_EQ(BE16(pict, 52), c.opcode) << c.width;
        // The top bit of the row-bytes field marks a pixel map with its own colour table rather
        // than a plain bitmap.
        EXPECT_EQ(BE16(pict, 54), 0x8000u | (c.width == 40 ? 8u : 4u));
        EXPECT_EQ(BE16(pict, 82), 1u);       // pixel size
        EXPECT_EQ(BE16(pict, 106), 1u);      // two colours
        // entry 0 is DIB colour 1 (white), entry 1 DIB colour 0 (black)
        EXPECT_EQ(pict[110], 255);
        EXPECT_EQ(pict[118], 0);
        EXPECT_EQ(BE16(pict, pict.size() - 2), 0x00FFu);
        if (c.opcode == 0x0090) {
            // unpacked rows from 126 + 8n: top row bits inverted
            const uint8_t top = pict[126 + 16];
            // Pixels 0, 3 and 6 are bits 7, 4 and 1, which make 0x92; since white is now entry 0,
            // the stored byte is the inverse, 0x6D.
            EXPECT_EQ(top, uint8_t(~0x92));  // x = 0, 3, 6 set in the bitmap
        }
        // the renderer reads the picture back: white where the DIB has index 1
        CDIBitmap back;
        ASSERT_EQ(qnimg::ReadPICT(pict.data(), pict.size(), &back), 0);
        EXPECT_EQ(back.width, c.width);
        const imgtest::Pnm rgb = imgtest::ToRgb(back);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(rgb.samples[size_t(y * c.width + x) * 3], (x + y) % 3 == 0 ? 255 : 0) << x << "," << y;
        DeleteObject(b);
    }
}

TEST(BitmapToPict, EightBitTableListsTheUsedColoursAndRoundTrips) {
    std::vector<RGBQUAD> colours(256, RGBQUAD{0, 0, 0, 0});
    colours[3] = {0, 0, 255, 0};     // red
    colours[40] = {0, 255, 0, 0};    // green
    colours[200] = {255, 0, 0, 0};   // blue
    HBITMAP b = IndexedSection(20, 6, 8, colours, [](int x, int y) { return x < 7 ? 3 : (y < 3 ? 40 : 200); });
    ASSERT_TRUE(b);
    const std::vector<uint8_t> pict = HandleBytes(BitmapToPICT(b, nullptr));
    ASSERT_GT(pict.size(), 150u);
    EXPECT_EQ(BE16(pict, 52), 0x0098u);
    EXPECT_EQ(BE16(pict, 106), 2u);
    // A table entry takes 8 bytes: a two-byte number, then red, green and blue as two bytes
    // apiece, so the high colour bytes sit at offsets 2, 4 and 6.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(BE16(pict, 108 + 8 * i), i);
    // highest index first: 200 (blue), 40 (green), 3 (red)
    EXPECT_EQ(pict[108 + 6], 255);
    EXPECT_EQ(pict[116 + 4], 255);
    EXPECT_EQ(pict[124 + 2], 255);
    CDIBitmap back;
    ASSERT_EQ(qnimg::ReadPICT(pict.data(), pict.size(), &back), 0);
    const imgtest::Pnm rgb = imgtest::ToRgb(back);
    ASSERT_EQ(rgb.width, 20);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t* px = &rgb.samples[size_t(y * 20 + x) * 3];
            const int want = x < 7 ? 0 : (y < 3 ? 1 : 2);
            ASSERT_EQ(px[want], 255) << x << "," << y;
        }
    DeleteObject(b);
}

TEST(BitmapToPict, WideRowsStoreTwoByteCounts) {
    std::vector<RGBQUAD> colours = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    HBITMAP b = IndexedSection(300, 3, 8, colours, [](int x, int) { return x & 1; });
    const std::vector<uint8_t> pict = HandleBytes(BitmapToPICT(b, nullptr));
    ASSERT_GT(pict.size(), 130u);
    // The pixel rows follow the table: 126 fixed bytes plus 8 for each of the 2 colours, so the
    // first row's count is at 142.
    const size_t rows = 126 + 8 * 2;
    // alternating bytes: literal runs of 127, 127, 46 => 3 + 300 coded bytes, counted in 16 bits
    EXPECT_EQ(BE16(pict, rows), 303u);
    CDIBitmap back;
    ASSERT_EQ(qnimg::ReadPICT(pict.data(), pict.size(), &back), 0);
    EXPECT_EQ(back.width, 300);
    DeleteObject(b);
}

// A 32-bit source has no palette to copy, so its pixels are matched to palette colours first and
// the picture comes out with 8 bits a pixel.
TEST(BitmapToPict, DeepBitmapsAreMatchedToThePaletteAndReadBack) {
    HBITMAP b = RgbSection(16, 8, [](int x, int) { return x < 8 ? 0xFF0000u : 0x0000FFu; });
    const std::vector<uint8_t> pict = HandleBytes(BitmapToPICT(b, nullptr));
    ASSERT_FALSE(pict.empty());
    EXPECT_EQ(BE16(pict, 82), 8u);
    EXPECT_EQ(BE16(pict, 106), 1u);  // two colours used
    CDIBitmap back;
    ASSERT_EQ(qnimg::ReadPICT(pict.data(), pict.size(), &back), 0);
    const imgtest::Pnm rgb = imgtest::ToRgb(back);
    EXPECT_EQ(rgb.samples[0], 255);
    EXPECT_EQ(rgb.samples[15 * 3 + 2], 255);
    DeleteObject(b);
}

TEST(BitmapToPict, ColorIconHasTheRecordLengthAndReadsBack) {
    std::vector<RGBQUAD> colours = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
    // Index 0 is in the palette but no pixel uses it, so the icon's table counts two colours, not
    // three.
    HBITMAP b = IndexedSection(12, 5, 8, colours, [](int x, int) { return 1 + (x & 1); });
    const std::vector<uint8_t> icon = HandleBytes(BitmapToColorIcon(b, nullptr, nullptr));
    // r is the pixel row (12 bytes, already a multiple of 4), m the 1-bit row (12 bits, 2 bytes),
    // n the colours in use and h the height.
    const size_t r = 12, m = 2, n = 2, h = 5;
    // The 1-bit row counts twice, for the mask and the black-and-white icon. In numbers: 5 * (12 +
    // 4) + 16 + 90 = 186 bytes.
    EXPECT_EQ(icon.size(), h * (r + 2 * m) + 8 * n + 90);
    CDIBitmap back;
    ASSERT_EQ(qnimg::ReadColorIcon(icon.data(), icon.size(), &back), 0);
    EXPECT_EQ(back.width, 12);
    EXPECT_EQ(back.height, 5);
    const imgtest::Pnm rgb = imgtest::ToRgb(back);
    EXPECT_EQ(rgb.samples[0], 255);      // x 0: red
    EXPECT_EQ(rgb.samples[3 + 1], 255);  // x 1: green
    DeleteObject(b);
}

TEST(BitmapToPict, PictToBitmapHasTheFrameSize) {
    HBITMAP b = RgbSection(100, 50, [](int x, int y) { return (x ^ y) & 8 ? 0xFFFFFFu : 0u; });
    MemHandle pict = BitmapToPICT(b, nullptr);
    ASSERT_TRUE(pict);
    HBITMAP back = PICTToBitmap(pict);
    ASSERT_TRUE(back);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(back, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 100);
    EXPECT_EQ(bm.bmHeight, 50);
    DeleteObject(back);
    // a picture whose size field lies is no picture
    {
        // The lock lives in its own block so that it has ended before PICTToBitmap and FreeHandle
        // use the handle.
        HandleLock lock(pict);
        // Byte 1 is the low byte of the size field, so the flipped bit puts the size off by 16.
        lock.as<uint8_t>()[1] ^= 0x10;
    }
    EXPECT_EQ(PICTToBitmap(pict), nullptr);
    FreeHandle(&pict);
    DeleteObject(b);
}

TEST(BitmapToPict, AppendAsPictWritesThroughTheHook) {
    InstallBitmapToPICT();
    CDeviceImage image;
    ASSERT_EQ(image.CreateSection(RECT{0, 0, 10, 10}), 0);
    MemHandle h = 0;
    ASSERT_EQ(image.AppendAsPICT(&h), 0);
    const std::vector<uint8_t> first = HandleBytes(CloneHandle(h));
    EXPECT_TRUE(IsPICTData(first.data(), first.size()));
    // With a handle that already holds data the picture is added at the end, so the same image
    // twice gives double the length.
    ASSERT_EQ(image.AppendAsPICT(&h), 0);
    EXPECT_EQ(GetHandleLength(h), 2 * first.size());
    FreeHandle(&h);
}

// BMP data in both its forms becomes PICT data of the same pixels; the caller's data stays as it
// was, and data that is no bitmap gives nothing.
TEST(BitmapToPict, BmpToPictHandleGivesTheSamePixels) {
    InstallBitmapToPICT();
    std::vector<RGBQUAD> colours = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    HBITMAP b = IndexedSection(30, 7, 8, colours, [](int x, int y) { return 1 + (x + y) % 3; });
    ASSERT_TRUE(b);
    CDeviceImage image;
    ASSERT_EQ(image.SetBitmap(b), 0);
    MemHandle file = 0;
    ASSERT_EQ(image.WriteBMP(&file), 0);
    const std::vector<uint8_t> fileBytes = HandleBytes(CloneHandle(file));
    ASSERT_GT(fileBytes.size(), 14u);
    ASSERT_EQ(fileBytes[0], 'B');
    MemHandle bare = FromBytes(fileBytes);
    ASSERT_EQ(ConvertPictureFileHeader(bare, kDataTypeBMP, false), 0);
    const std::vector<uint8_t> bareBytes = HandleBytes(CloneHandle(bare));
    for (MemHandle* bmp : {&file, &bare}) {
        const std::vector<uint8_t> before = HandleBytes(CloneHandle(*bmp));
        MemHandle pict = BMPToPICTHandle(bmp);
        ASSERT_TRUE(pict) << (bmp == &file ? "file form" : "clipboard form");
        EXPECT_EQ(HandleBytes(CloneHandle(*bmp)), before);
        const std::vector<uint8_t> bytes = HandleBytes(pict);
        CDIBitmap back;
        ASSERT_EQ(qnimg::ReadPICT(bytes.data(), bytes.size(), &back), 0);
        const imgtest::Pnm rgb = imgtest::ToRgb(back);
        ASSERT_EQ(rgb.width, 30);
        ASSERT_EQ(rgb.height, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 30; ++x) {
                const uint8_t* px = &rgb.samples[size_t(y * 30 + x) * 3];
                const int want = (x + y) % 3;  // index 1 red, 2 green, 3 blue
                ASSERT_EQ(px[want], 255) << x << "," << y;
                ASSERT_EQ(px[(want + 1) % 3], 0) << x << "," << y;
            }
    }
    EXPECT_EQ(HandleBytes(CloneHandle(bare)), bareBytes);
    FreeHandle(&file);
    FreeHandle(&bare);
    // no bitmap, no handle, an empty handle
    MemHandle junk = FromBytes({'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // The BM mark and a length above 14 bytes are not enough; what follows has to be a usable DIB
    // header.
    EXPECT_EQ(BMPToPICTHandle(&junk), 0u);
    EXPECT_EQ(GetHandleLength(junk), 17u);
    FreeHandle(&junk);
    EXPECT_EQ(BMPToPICTHandle(nullptr), 0u);
    MemHandle none = 0;
    EXPECT_EQ(BMPToPICTHandle(&none), 0u);
}

TEST(BitmapToPict, ConvertImageHandleTurnsPictIntoPngOnly) {
    std::vector<RGBQUAD> colours = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 0, 0}};
    HBITMAP b = IndexedSection(24, 9, 8, colours, [](int x, int y) { return (x + y) % 3; });
    MemHandle pict = BitmapToPICT(b, nullptr);
    DeleteObject(b);
    ASSERT_TRUE(pict);
    MemHandle png = 0;
    ASSERT_EQ(qnimg::ConvertImageHandle(pict, qnimg::kFormatPICT, &png, qnimg::kFormatPNG, nullptr, 0), 0);
    MemHandle again = 0;
    // PICT to PICT is refused with error 4200, and the source handle stays usable: its bytes are
    // read next.
    EXPECT_EQ(qnimg::ConvertImageHandle(pict, qnimg::kFormatPICT, &again, qnimg::kFormatPICT, nullptr, 0), 4200);
    const std::vector<uint8_t> pictBytes = HandleBytes(pict);
    const std::vector<uint8_t> pngBytes = HandleBytes(png);
    CDIBitmap read;
    ASSERT_EQ(qnimg::ReadPICT(pictBytes.data(), pictBytes.size(), &read), 0);
    const imgtest::Pnm want = imgtest::ToRgb(read);
    if (!imgtest::Have("pngtopam")) GTEST_SKIP() << "netpbm missing";
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("p.png"), std::string(pngBytes.begin(), pngBytes.end()));
    ASSERT_TRUE(imgtest::Run("pngtopam " + dir.file("p.png") + " > " + dir.file("p.pam") + " 2>/dev/null"));
    const imgtest::Pnm got = imgtest::AsRgb(imgtest::ParsePnm(qntest::ReadFileBytes(dir.file("p.pam"))));
    ASSERT_EQ(got.width, 24);
    EXPECT_EQ(got.samples, want.samples);
}

// ---------------------------------------------------------------------------------------------

// A bare 8-bit DIB: 40-byte header, 256-entry table, w x h rows.
std::vector<uint8_t> BareDib(int w, int h, uint32_t coloursUsed = 0) {
    const size_t stride = ((size_t(w) * 8 + 31) / 32) * 4;
    const size_t table = (coloursUsed ? coloursUsed : 256) * 4;
    std::vector<uint8_t> d(40 + table + stride * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    d[12] = 1;
    d[14] = 8;
    put32(32, coloursUsed);
    // A grey ramp; the second condition stops at the end of a shortened table so that the ramp
    // does not spill into the rows.
    for (size_t i = 0; i < 256 && 40 + i * 4 + 3 < 40 + table; ++i) d[40 + i * 4] = d[41 + i * 4] = d[42 + i * 4] = uint8_t(i);
    for (size_t i = 40 + table; i < d.size(); ++i) d[i] = uint8_t(i * 7);
    return d;
}

TEST(PictureForms, BareDibGainsAndLosesItsFileHeader) {
    const std::vector<uint8_t> dib = BareDib(100, 40);  // 40 + 1024 + 4000
    ASSERT_EQ(dib.size(), 5064u);
    MemHandle h = FromBytes(dib);
    // Type 10 is treated as BMP here, and true asks for the 14-byte file header: 5064 + 14 = 5078.
    ASSERT_EQ(ConvertPictureFileHeader(h, 10, true), 0);
    std::vector<uint8_t> file = HandleBytes(CloneHandle(h));
    ASSERT_EQ(file.size(), 5078u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[2] | (file[3] << 8) | (file[4] << 16), 5078);
    // The pixel offset skips both headers and the table: 14 + 40 + 1024 = 1078.
    EXPECT_EQ(file[10] | (file[11] << 8), 1078);
    EXPECT_EQ(ConvertPictureFileHeader(h, 10, true), 0);  // already a file
    EXPECT_EQ(GetHandleLength(h), 5078u);
    if (imgtest::Have("bmptopnm")) {
        qntest::TempDir dir;
        qntest::WriteFileBytes(dir.file("a.bmp"), std::string(file.begin(), file.end()));
        EXPECT_TRUE(imgtest::Run("bmptopnm " + dir.file("a.bmp") + " > " + dir.file("a.ppm") + " 2>/dev/null"));
        EXPECT_EQ(imgtest::ParsePnm(qntest::ReadFileBytes(dir.file("a.ppm"))).width, 100);
    }
    ASSERT_EQ(ConvertPictureFileHeader(h, 10, false), 0);
    EXPECT_EQ(HandleBytes(h), dib);
}

TEST(PictureForms, BadDibsLeaveTheHandleAsItWas) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The table is 16 entries long, so the data is 40 + 64 + 4000 = 4104 bytes, far less than the
    // 16384 that a table of 4096 colours would need.
    std::vector<uint8_t> manyColours = BareDib(100, 40, 16);
    manyColours[32] = 0;
    manyColours[33] = 0x10;  // 4096 colours: the rows would lie past the data
    std::vector<uint8_t> shortRows = BareDib(100, 40);
    shortRows.resize(shortRows.size() - 1);
    std::vector<uint8_t> badHeader = BareDib(8, 8);
    badHeader[0] = 41;
    const Case cases[] = {{"colours used", manyColours}, {"short rows", shortRows}, {"header size", badHeader},
                          {"tiny", {1, 2, 3}}};
    for (const Case& c : cases) {
        MemHandle h = FromBytes(c.bytes);
        EXPECT_EQ(ConvertPictureFileHeader(h, 10, true), -1) << c.what;
        EXPECT_EQ(HandleBytes(h), c.bytes) << c.what;
    }
    MemHandle h = FromBytes({1, 2, 3});
    EXPECT_EQ(ConvertPictureFileHeader(h, 24, true), -1);
    EXPECT_EQ(ConvertPictureFileHeader(h, 7, true), -1);
    FreeHandle(&h);
}

std::vector<uint8_t> SmallPict() {
    HBITMAP b = IndexedSection(16, 4, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}}, [](int x, int) { return x & 1; });
    std::vector<uint8_t> p = HandleBytes(BitmapToPICT(b, nullptr));
    DeleteObject(b);
    return p;
}

TEST(PictureForms, PictLosesItsHeaderOnce) {
    const std::vector<uint8_t> bare = SmallPict();
    ASSERT_FALSE(bare.empty());
    // A PICT file starts with 512 bytes ahead of the picture; zeros are what the later conversion
    // must write, as its result is compared with this vector.
    std::vector<uint8_t> file(512, 0);
    file.insert(file.end(), bare.begin(), bare.end());
    MemHandle h = FromBytes(file);
    ASSERT_EQ(ConvertPictureFileHeader(h, 7, false), 0);
    EXPECT_EQ(GetHandleLength(h), file.size() - 512);
    ASSERT_EQ(ConvertPictureFileHeader(h, 7, false), 0);
    EXPECT_EQ(HandleBytes(CloneHandle(h)), bare);
    ASSERT_EQ(ConvertPictureFileHeader(h, 7, true), 0);
    ASSERT_EQ(ConvertPictureFileHeader(h, 7, true), 0);
    EXPECT_EQ(HandleBytes(h), file);
    // a size field that lies is no picture
    std::vector<uint8_t> lying = bare;
    lying[1] ^= 2;
    h = FromBytes(lying);
    EXPECT_EQ(ConvertPictureFileHeader(h, 7, true), -1);
    EXPECT_EQ(HandleBytes(h), lying);
}

TEST(PictureForms, PictureDataItemGivesPictAsBmp) {
    MemHandle h = FromBytes(SmallPict());
    // The item takes over the handle, and the caller's variable is set to 0 so that it cannot be
    // released twice.
    auto* item = new CPictureDataItem(&h, 7);
    EXPECT_EQ(h, 0u);
    // A handle of 0 asks whether the item can give a type: PICT data (7) is also offered as BMP
    // (10), type 24 is not (6004), and there is no second item (6005).
    EXPECT_EQ(item->GetData(0, 0, 10), 0);
    EXPECT_EQ(item->GetData(0, 0, 7), 0);
    EXPECT_EQ(item->GetData(0, 0, 24), 6004);
    EXPECT_EQ(item->GetData(1, 0, 7), 6005);
    // To receive data the caller supplies an existing handle, here an empty one that GetData
    // fills.
    MemHandle out = AllocHandle(0);
    ASSERT_EQ(item->GetData(0, out, 10), 0);
    const std::vector<uint8_t> bmp = HandleBytes(out);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    if (imgtest::Have("bmptopnm")) {
        qntest::TempDir dir;
        qntest::WriteFileBytes(dir.file("p.bmp"), std::string(bmp.begin(), bmp.end()));
        ASSERT_TRUE(imgtest::Run("bmptopnm " + dir.file("p.bmp") + " > " + dir.file("p.ppm") + " 2>/dev/null"));
        const imgtest::Pnm pnm = imgtest::ParsePnm(qntest::ReadFileBytes(dir.file("p.ppm")));
        EXPECT_EQ(pnm.width, 16);
        EXPECT_EQ(pnm.height, 4);
    }
    DragItemInfo info;
    EXPECT_EQ(item->GetItemInfo(0, nullptr, &info), 0);
    EXPECT_EQ(info.dataType, 7);
    EXPECT_EQ(item->GetItemInfo(0, "x", &info), 6004);
    item->Dispose();

    MemHandle none = 0;
    CPictureDataItem empty(&none, 7);
    EXPECT_EQ(empty.GetData(0, 0, 7), 6001);
    EXPECT_EQ(empty.HasData(0), 0);

    auto* image = new CDeviceImage();
    ASSERT_EQ(image->CreateSection(RECT{0, 0, 6, 3}), 0);
    CPictureDataItem fromImage(image);
    EXPECT_EQ(fromImage.HasData(0), 1);
    MemHandle written = AllocHandle(0);
    ASSERT_EQ(fromImage.GetData(0, written, 10), 0);
    EXPECT_EQ(HandleBytes(written)[0], 'B');
    EXPECT_EQ(fromImage.GetItemInfo(0, nullptr, &info), 0);
    EXPECT_EQ(info.rect.right, 6);
}

TEST(PictureForms, CountUsedColoursNumbersFromTheHighestIndex) {
    // Two rows of four bytes using 3 and 200. The highest value gets number 0, so 200 becomes 0
    // and 3 becomes 1.
    std::vector<uint8_t> bits = {3, 200, 200, 3, 3, 3, 200, 3};
    uint8_t oldToNew[256] = {}, newToOld[256] = {};
    EXPECT_EQ(CountUsedColours(oldToNew, newToOld, 4, 2, bits.data(), 8), 2);
    EXPECT_EQ(oldToNew[200], 0);
    EXPECT_EQ(oldToNew[3], 1);
    EXPECT_EQ(newToOld[0], 200);
    EXPECT_EQ(newToOld[1], 3);
    uint8_t o4[256] = {}, n4[256] = {};
    // The nibbles read 5, 10, 10, 5: two colours, with 10 numbered first.
    const uint8_t nibbles[] = {0x5A, 0xA5};
    EXPECT_EQ(CountUsedColours(o4, n4, 2, 1, nibbles, 4), 2);
    EXPECT_EQ(o4[10], 0);
    uint8_t o1[256] = {}, n1[256] = {};
    EXPECT_EQ(CountUsedColours(o1, n1, 4, 1, bits.data(), 1), 2);
    // Index 1 comes first, which is why one-bit pictures list DIB colour 1 ahead of colour 0 and
    // store inverted bits.
    EXPECT_EQ(n1[0], 1);
    // CopyRowsFlipped: last row first, mapped
    std::vector<uint8_t> flipped(8);
    CopyRowsFlipped(bits.data(), flipped.data(), 4, 2, oldToNew, 8);
    // The last row 3, 3, 200, 3 becomes 1, 1, 0, 1 and comes out ahead of the first row, 1, 0, 0,
    // 1.
    EXPECT_EQ(flipped, (std::vector<uint8_t>{1, 1, 0, 1, 1, 0, 0, 1}));
    // Without a map, one-bit data is inverted byte by byte, which swaps the two indices.
    CopyRowsFlipped(bits.data(), flipped.data(), 4, 2, nullptr, 1);
    EXPECT_EQ(flipped[0], uint8_t(~3));
}

TEST(PictureForms, DibColourCounts) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    struct Case {
        int bits;
        uint32_t used, count, bytes;
    };
    // Zero used colours falls back to 2 to the power of the bit count, a stated count wins (5
    // gives 5), and 24 bits have no table; entries take 4 bytes.
    for (const Case c : {Case{1, 0, 2, 8}, Case{4, 0, 16, 64}, Case{8, 0, 256, 1024}, Case{8, 5, 5, 20}, Case{24, 0, 0, 0}}) {
        h.biBitCount = WORD(c.bits);
        h.biClrUsed = c.used;
        EXPECT_EQ(DIBColourCount(&h), c.count) << c.bits;
        EXPECT_EQ(DIBColourTableSize(&h), c.bytes) << c.bits;
    }
    // The older 12-byte core header: its bit count lies at offset 10 and its table entries have 3
    // bytes, so 4 bits give 16 colours and 48 bytes.
    uint8_t core[12] = {12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 4, 0};
    EXPECT_EQ(DIBColourCount(reinterpret_cast<BITMAPINFOHEADER*>(core)), 16u);
    EXPECT_EQ(DIBColourTableSize(reinterpret_cast<BITMAPINFOHEADER*>(core)), 48u);
}

TEST(PictureForms, HBitmapToDibOfADeepBitmapIsEightBit) {
    HBITMAP b = RgbSection(10, 3, [](int x, int) { return x < 5 ? 0xFF0000u : 0x00FF00u; });
    BITMAPINFOHEADER* header = nullptr;
    uint32_t rowBytes = 0;
    uint8_t* bits = HBITMAPToDIB(b, nullptr, &header, &rowBytes);
    ASSERT_TRUE(bits);
    EXPECT_EQ(header->biBitCount, 8);
    EXPECT_EQ(header->biHeight, 3);
    EXPECT_EQ(rowBytes, 12u);
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<uint8_t*>(header) + 40);
    // Pixels are indices, so they are looked up in the table; the rows are alike, so it does not
    // matter which one comes first.
    EXPECT_EQ(table[bits[0]].rgbRed, 255);
    EXPECT_EQ(table[bits[9]].rgbGreen, 255);
    // The pixels and the header are two separate malloc blocks, both left to the caller.
    std::free(bits);
    std::free(header);
    DeleteObject(b);
}

}  // namespace
