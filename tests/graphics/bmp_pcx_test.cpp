// BMP, PCX and DCX against files laid out byte by byte here: depths, row order, masks, palettes,
// the run-length coding, DCX pages, and damaged headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/codecs/bmp_pcx.h"
#include "graphics/image_dispatch.h"
#include "image_test_support.h"

namespace {

using namespace qnimg;

void Put16(std::vector<uint8_t>* v, size_t at, uint32_t x) { PutLE16(v->data() + at, x); }
void Put32(std::vector<uint8_t>* v, size_t at, uint32_t x) { PutLE32(v->data() + at, x); }

// A BMP file: 14-byte file header, 40-byte info header, palette (b, g, r, 0), optional masks after
// the header (bit fields), then the rows as given (already padded).
std::vector<uint8_t> Bmp(int32_t width, int32_t height, int bits, uint32_t compression,
                         const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows,
                         const std::vector<uint32_t>& masks = {}) {
    const size_t tables = palette.size() + masks.size() * 4;
    std::vector<uint8_t> f(54 + tables, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(&f, 2, static_cast<uint32_t>(54 + tables + rows.size()));
    Put32(&f, 10, static_cast<uint32_t>(54 + tables));
    Put32(&f, 14, 40);
    Put32(&f, 18, static_cast<uint32_t>(width));
    Put32(&f, 22, static_cast<uint32_t>(height));
    Put16(&f, 26, 1);
    Put16(&f, 28, static_cast<uint32_t>(bits));
    Put32(&f, 30, compression);
    Put32(&f, 46, static_cast<uint32_t>(palette.size() / 4));
    size_t at = 54;
    for (uint32_t m : masks) {
        Put32(&f, at, m);
        at += 4;
    }
    if (!palette.empty()) std::memcpy(f.data() + at, palette.data(), palette.size());
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

TEST(BmpPcxDcx, BmpRowsDepthsAndOrder) {
    // 24 bits, 2 x 2, bottom-up: the first row in the file is the bottom row.
    const std::vector<uint8_t> rows24 = {1, 2, 3, 4, 5, 6, 0, 0,  // bottom: (b1 g2 r3) (b4 g5 r6)
                                         7, 8, 9, 10, 11, 12, 0, 0};
    CDIBitmap b;
    ASSERT_EQ(ReadBMP(Bmp(2, 2, 24, 0, {}, rows24).data(), Bmp(2, 2, 24, 0, {}, rows24).size(), &b), 0);
    ASSERT_EQ(b.kind, kDIBRGBA);
    uint8_t r, g, bl, a;
    b.GetPixelRGBA(0, 0, &r, &g, &bl, &a);
    EXPECT_EQ((std::vector<int>{r, g, bl}), (std::vector<int>{9, 8, 7}));
    b.GetPixelRGBA(1, 1, &r, &g, &bl, &a);
    EXPECT_EQ((std::vector<int>{r, g, bl}), (std::vector<int>{6, 5, 4}));
    // The same rows with a negative height are top-down.
    const std::vector<uint8_t> down = Bmp(2, -2, 24, 0, {}, rows24);
    ASSERT_EQ(ReadBMP(down.data(), down.size(), &b), 0);
    b.GetPixelRGBA(0, 0, &r, &g, &bl, &a);
    EXPECT_EQ((std::vector<int>{r, g, bl}), (std::vector<int>{3, 2, 1}));
    // 1 bit, 33 wide: 5 bytes of data in a stride of 8.
    std::vector<uint8_t> rows1(16, 0);
    rows1[0] = 0x80;       // bottom row, pixel 0
    rows1[8 + 4] = 0x80;   // top row, pixel 32
    rows1[5] = 0xFF;       // padding is not read
    const std::vector<uint8_t> mono = Bmp(33, 2, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, rows1);
    ASSERT_EQ(ReadBMP(mono.data(), mono.size(), &b), 0);
    ASSERT_EQ(b.kind, kDIBMono);
    int32_t bit = 0;
    b.GetBit(32, 0, &bit);
    EXPECT_EQ(bit, 1);
    b.GetBit(0, 1, &bit);
    EXPECT_EQ(bit, 1);
    b.GetBit(0, 0, &bit);
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(b.paletteCount, 2);
    EXPECT_EQ(b.palette[1].red, 255);
    // 4 bits, high nibble first, palette blue-green-red.
    const std::vector<uint8_t> four = Bmp(3, 1, 4, 0, {0, 0, 0, 0, 30, 20, 10, 0, 60, 50, 40, 0}, {0x12, 0x00, 0, 0});
    ASSERT_EQ(ReadBMP(four.data(), four.size(), &b), 0);
    ASSERT_EQ(b.kind, kDIBIndexed);
    uint8_t v = 0;
    b.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 1);
    b.GetPixel8(1, 0, &v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(b.palette[2].red, 40);
    EXPECT_EQ(b.palette[2].blue, 60);
    // A 2-bit file is a depth this reader does not take.
    const std::vector<uint8_t> two = Bmp(4, 1, 2, 0, std::vector<uint8_t>(16, 0), {0x1B, 0, 0, 0});
    EXPECT_EQ(ReadBMP(two.data(), two.size(), &b), kImgBadDepth);
}

TEST(BmpPcxDcx, SixteenBitPixelsReadFiveFiveFiveUnlessMasksSayOtherwise) {
    // One pixel 0x7FFF (white in 5-5-5), one 0x001F (blue).
    const std::vector<uint8_t> rows = {0xFF, 0x7F, 0x1F, 0x00};
    struct Case {
        const char* what;
        uint32_t compression;
        std::vector<uint32_t> masks;
        int secondRed, secondBlue;
    } cases[] = {
        {"no bit fields", 0, {}, 0, 248},
        {"zero masks", 3, {0, 0, 0}, 0, 248},
        {"5-6-5 masks", 3, {0xF800, 0x07E0, 0x001F}, 0, 248},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> f = Bmp(2, 1, 16, c.compression, {}, rows, c.masks);
        CDIBitmap b;
        ASSERT_EQ(ReadBMP(f.data(), f.size(), &b), 0) << c.what;
        uint8_t r, g, bl, a;
        b.GetPixelRGBA(1, 0, &r, &g, &bl, &a);
        EXPECT_EQ(r, c.secondRed) << c.what;
        EXPECT_EQ(bl, c.secondBlue) << c.what;
        b.GetPixelRGBA(0, 0, &r, &g, &bl, &a);
        if (c.masks.empty() || c.masks[0] == 0) {
            EXPECT_EQ((std::vector<int>{r, g, bl}), (std::vector<int>{248, 248, 248}));
        }
    }
}

TEST(BmpPcxDcx, ATwoColourBitmapIsWrittenAsOneBitBmp) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(10, 2, kDIBIndexed), 1);
    for (int i = 0; i < 8; ++i) b.SetPaletteEntry(i, static_cast<uint8_t>(i), 0, 0);
    b.SetPaletteEntry(5, 200, 100, 50);
    // Colours 3 and 5 only: 3 becomes entry 0, 5 entry 1.
    for (int x = 0; x < 10; ++x) {
        b.SetPixel8(x, 0, 3);
        b.SetPixel8(x, 1, x % 2 ? 5 : 3);
    }
    const std::vector<uint8_t> f = imgtest::TakeBytes(WriteBMP(&b));
    ASSERT_EQ(f.size(), 54u + 8 + 2 * 4);
    EXPECT_EQ(ReadLE32(f.data() + 10), 62u);
    EXPECT_EQ(ReadLE16(f.data() + 28), 1);
    EXPECT_EQ(ReadLE32(f.data() + 46), 2u);
    EXPECT_EQ(ReadLE32(f.data() + 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 54, f.begin() + 62), (std::vector<uint8_t>{0, 0, 3, 0, 50, 100, 200, 0}));
    // The bottom row (alternating) comes first: 0101010101 packed most significant bit first.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 62, f.begin() + 66), (std::vector<uint8_t>{0x55, 0x40, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 66, f.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A PCX header for the given layout; rows follow as given.
std::vector<uint8_t> Pcx(int version, int bits, int planes, int width, int height, int bytesPerLine,
                         const std::vector<uint8_t>& rows) {
    // Sized once: GCC 12 at -O2 misreads a header grown by insert as an out-of-bounds copy.
    std::vector<uint8_t> f(128 + rows.size(), 0);
    std::copy(rows.begin(), rows.end(), f.begin() + 128);
    f[0] = 10;
    f[1] = static_cast<uint8_t>(version);
    f[2] = 1;
    f[3] = static_cast<uint8_t>(bits);
    Put16(&f, 8, static_cast<uint32_t>(width - 1));
    Put16(&f, 10, static_cast<uint32_t>(height - 1));
    for (int i = 0; i < 16; ++i) f[16 + i * 3] = static_cast<uint8_t>(i * 10);  // header reds 0, 10, 20 ...
    f[65] = static_cast<uint8_t>(planes);
    Put16(&f, 66, static_cast<uint32_t>(bytesPerLine));
    return f;
}

TEST(BmpPcxDcx, PcxPlanesPalettesAndRuns) {
    // 2 bits in one plane: four pixels to a byte, values 0 to 3.
    const std::vector<uint8_t> two = Pcx(5, 2, 1, 4, 1, 2, {0x1B, 0x00});
    CDIBitmap b;
    ASSERT_EQ(ReadPCX(two.data(), two.size(), &b), 0);
    ASSERT_EQ(b.kind, kDIBIndexed);
    EXPECT_EQ(std::vector<uint8_t>(b.pixels, b.pixels + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    // 8 bits, version 5: a run (0xC3 = 3 times 9) then a literal; the 769-byte trailer wins.
    std::vector<uint8_t> eight = Pcx(5, 8, 1, 4, 1, 4, {0xC3, 9, 7});
    eight.push_back(12);
    for (int i = 0; i < 256; ++i) {
        eight.push_back(static_cast<uint8_t>(255 - i));
        eight.push_back(1);
        eight.push_back(2);
    }
    ASSERT_EQ(ReadPCX(eight.data(), eight.size(), &b), 0);
    EXPECT_EQ(std::vector<uint8_t>(b.pixels, b.pixels + 4), (std::vector<uint8_t>{9, 9, 9, 7}));
    EXPECT_EQ(b.paletteCount, 256);
    EXPECT_EQ(b.palette[9].red, 246);
    // Without the 12 marker the 16 header colours are used.
    eight[eight.size() - 769] = 11;
    CDIBitmap headerColours;
    ASSERT_EQ(ReadPCX(eight.data(), eight.size(), &headerColours), 0);
    EXPECT_EQ(headerColours.paletteCount, 16);
    EXPECT_EQ(headerColours.palette[9].red, 90);
    // Four 1-bit planes make 16 colours, bit p from plane p.
    const std::vector<uint8_t> planes = Pcx(5, 1, 4, 2, 1, 1, {0x80, 0x40, 0xC1, 0xC0, 0x00});
    ASSERT_EQ(ReadPCX(planes.data(), planes.size(), &b), 0);
    EXPECT_EQ(std::vector<uint8_t>(b.pixels, b.pixels + 2), (std::vector<uint8_t>{5, 6}));
    // A run of 64 equal bytes is coded in pieces of at most 63.
    CImageWrite out;
    ASSERT_TRUE(out.Open());
    const std::vector<uint8_t> line(64, 0x21);
    ASSERT_EQ(EncodePCXRow(line.data(), line.size(), &out), 1);
    EXPECT_EQ(std::vector<uint8_t>(out.Data(), out.Data() + out.Used()), (std::vector<uint8_t>{255, 0x21, 193, 0x21}));
    // Single bytes: below 192 as they are, others behind a count of 1.
    CImageWrite single;
    ASSERT_TRUE(single.Open());
    const uint8_t mixed[3] = {5, 200, 6};
    EncodePCXRow(mixed, 3, &single);
    EXPECT_EQ(std::vector<uint8_t>(single.Data(), single.Data() + single.Used()), (std::vector<uint8_t>{5, 193, 200, 6}));
    // Long lines of long runs and of single high bytes come back as they were.
    for (const std::vector<uint8_t>& longLine : {std::vector<uint8_t>(20000, 0x07), std::vector<uint8_t>(3000, 0xF0)}) {
        CImageWrite coded;
        ASSERT_TRUE(coded.Open());
        ASSERT_EQ(EncodePCXRow(longLine.data(), longLine.size(), &coded), 1);
        std::vector<uint8_t> decoded(longLine.size());
        size_t used = 0;
        ASSERT_TRUE(DecodePCXRow(coded.Data(), coded.Used(), &used, decoded.data(), decoded.size()));
        EXPECT_EQ(used, coded.Used());
        EXPECT_EQ(decoded, longLine);
    }
    // A run never continues into the next line.
    const uint8_t runs[4] = {0xC5, 1, 0xC1, 2};
    uint8_t lineOut[3];
    size_t at = 0;
    ASSERT_TRUE(DecodePCXRow(runs, 4, &at, lineOut, 3));
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(std::vector<uint8_t>(lineOut, lineOut + 3), (std::vector<uint8_t>{1, 1, 1}));
}

TEST(BmpPcxDcx, PcxWrittenAndReadBack) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(5, 3, kDIBIndexed), 1);
    for (int i = 0; i < 20; ++i) b.SetPaletteEntry(i, static_cast<uint8_t>(i * 12), static_cast<uint8_t>(i), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) b.SetPixel8(x, y, static_cast<uint8_t>((x * 3 + y) % 20));
    const std::vector<uint8_t> f = imgtest::TakeBytes(WritePCX(&b));
    ASSERT_GT(f.size(), 128u + 769);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(ReadLE16(f.data() + 66), 8);  // 5 rounded up to a multiple of 4
    EXPECT_EQ(f[f.size() - 769], 12);
    CDIBitmap back;
    ASSERT_EQ(ReadPCX(f.data(), f.size(), &back), 0);
    EXPECT_EQ(imgtest::ToRgb(back).samples, imgtest::ToRgb(b).samples);
    CDIBitmap colour;
    ASSERT_EQ(colour.Create(2, 2, kDIBRGBA), 1);
    EXPECT_EQ(WritePCX(&colour), 0u);
}

TEST(BmpPcxDcx, DcxPagesAndTheirInfo) {
    const std::vector<uint8_t> page = Pcx(5, 1, 1, 40, 20, 5, std::vector<uint8_t>(100, 0x00));
    std::vector<uint8_t> dcx(5000 + page.size(), 0);
    Put32(&dcx, 0, 0x3ADE68B1u);
    Put32(&dcx, 4, 128);
    Put32(&dcx, 8, 5000);
    Put32(&dcx, 12, 0);
    std::memcpy(dcx.data() + 128, page.data(), page.size());
    std::memcpy(dcx.data() + 5000, page.data(), page.size());
    EXPECT_EQ(CountDCXPages(dcx.data(), dcx.size()), 2);
    size_t offset = 0, length = 0;
    ASSERT_TRUE(LocateDCXPage(dcx.data(), dcx.size(), 1, &offset, &length));
    EXPECT_EQ(offset, 5000u);
    EXPECT_EQ(length, dcx.size() - 5000);
    ASSERT_TRUE(LocateDCXPage(dcx.data(), dcx.size(), 0, &offset, &length));
    EXPECT_EQ(length, 5000u - 128);
    EXPECT_FALSE(LocateDCXPage(dcx.data(), dcx.size(), 2, &offset, &length));
    EXPECT_FALSE(LocateDCXPage(dcx.data(), dcx.size(), -1, &offset, &length));
    ImageInfo info;
    EXPECT_EQ(DetectImageFormat(dcx.data(), dcx.size(), &info, 0, 1), kFormatDCX);
    EXPECT_EQ((std::vector<int>{info.width, info.height, info.colours, info.pages}), (std::vector<int>{40, 20, 2, 2}));
    CDIBitmap b;
    EXPECT_EQ(ReadDCXPage(dcx.data(), dcx.size(), 1, &b), 0);
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(ReadDCXPage(dcx.data(), dcx.size(), 2, &b), -1);
}

TEST(BmpPcxDcx, DamagedFilesGiveTheirStatus) {
    std::vector<uint8_t> offsetPast = Bmp(2, 2, 24, 0, {}, std::vector<uint8_t>(16, 0));
    Put32(&offsetPast, 10, 5000);
    std::vector<uint8_t> rle = Bmp(4, 1, 8, 1, std::vector<uint8_t>(1024, 0), {0, 0, 0, 0});
    std::vector<uint8_t> cutRows = Bmp(100, 100, 24, 0, {}, std::vector<uint8_t>(1000, 0));
    std::vector<uint8_t> hugeArea = Bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, {}, std::vector<uint8_t>(16, 0));
    std::vector<uint8_t> pcxBackwards = Pcx(5, 8, 1, 4, 1, 4, {0xC4, 1});
    Put16(&pcxBackwards, 4, 10);  // xmin 10, xmax 3
    std::vector<uint8_t> pcxCut = Pcx(5, 8, 1, 100, 100, 100, {0xC4, 1});
    std::vector<uint8_t> pcxHuge = Pcx(5, 8, 3, 30000, 30000, 30000, {0xC4, 1});
    std::vector<uint8_t> dcxPast(16, 0);
    Put32(&dcxPast, 0, 0x3ADE68B1u);
    Put32(&dcxPast, 4, 99999);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* data;
        int format;
        StatusCode status;
    } cases[] = {
        {"BMP pixel offset past the end", &offsetPast, kFormatBMP, kImgBadImage},
        {"run-length BMP", &rle, kFormatBMP, kImgBadImage},
        {"BMP rows cut short", &cutRows, kFormatBMP, kImgBadImage},
        {"BMP claiming a vast area", &hugeArea, kFormatBMP, kImgBadImage},
        {"PCX xmax below xmin", &pcxBackwards, kFormatPCX, -1},
        {"PCX data ending early", &pcxCut, kFormatPCX, -1},
        {"PCX too large to hold", &pcxHuge, kFormatPCX, kImgNoData},
        {"DCX offset past the data", &dcxPast, kFormatDCX, -1},
    };
    for (const Case& c : cases) {
        CDIBitmap b;
        EXPECT_EQ(DecodeImageEx(c.data->data(), c.data->size(), c.format, 0, &b, 0), c.status) << c.what;
        EXPECT_FALSE(b.HasPixels()) << c.what;
    }
}

TEST(BmpPcxDcx, APcxTooShortForItsRowsIsRefusedBeforeAnyPixelsAreMade) {
    // A bare header declaring 16384 x 16384 eight-bit pixels: 256 MB of rows from 128 bytes.
    const std::vector<uint8_t> bomb = Pcx(5, 8, 1, 16384, 16384, 16384, {});
    CDIBitmap b;
    StatusCode status = 0;
    const int64_t grown = imgtest::PeakResidentGrowth([&] { status = ReadPCX(bomb.data(), bomb.size(), &b); });
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(b.HasPixels());
    RecordProperty("peak_growth_bytes", std::to_string(grown));
    if (grown < 0) GTEST_SKIP() << "the peak resident size cannot be reset here";
    EXPECT_LT(grown, int64_t(16) << 20);
    // Rows packed as tightly as runs allow (63 bytes from every two) still decode, and a byte
    // fewer than the rows can hold is refused.
    std::vector<uint8_t> runs;
    for (int i = 0; i < 10 * 4; ++i) runs.insert(runs.end(), {0xFF, static_cast<uint8_t>(i / 10 + 1)});
    const std::vector<uint8_t> tight = Pcx(5, 8, 1, 630, 4, 630, runs);
    CDIBitmap read;
    ASSERT_EQ(ReadPCX(tight.data(), tight.size(), &read), 0);
    uint8_t v = 0;
    ASSERT_EQ(read.GetPixel8(629, 3, &v), 1);
    EXPECT_EQ(v, 4);
    const std::vector<uint8_t> cut(tight.begin(), tight.end() - 1);
    EXPECT_EQ(ReadPCX(cut.data(), cut.size(), &read), -1);
}

}  // namespace
