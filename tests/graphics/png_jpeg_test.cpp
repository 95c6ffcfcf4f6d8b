// PNG and JPEG through the libraries: quantisation tables against cjpeg's, status texts, colour
// spaces, alpha and background composition, palette and transparency chunks, caps and cut files.
#include <gtest/gtest.h>

#include <csetjmp>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "graphics/codecs/jpeg_png.h"
#include "graphics/image_dispatch.h"
#include "image_test_support.h"
#include "support/test_support.h"

namespace {

using namespace qnimg;

// The bytes of every DQT segment of a JPEG, in order.
std::vector<uint8_t> QuantTables(const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> tables;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        const size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
        if (marker == 0xDA) break;
        if (marker == 0xDB) tables.insert(tables.end(), jpeg.begin() + static_cast<long>(at + 4),
                                          jpeg.begin() + static_cast<long>(at + 2 + length));
        at += 2 + length;
    }
    return tables;
}

// The data of the first chunk of that type, or nothing.
std::vector<uint8_t> Chunk(const std::vector<uint8_t>& png, const char* type) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t n = ReadBE32(png.data() + at);
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return std::vector<uint8_t>(png.begin() + static_cast<long>(at + 8),
                                        png.begin() + static_cast<long>(at + 8 + n));
        at += 12 + n;
    }
    return {};
}

CDIBitmap Gradient(int w, int h) {
    CDIBitmap b;
    EXPECT_EQ(b.Create(w, h, kDIBRGBA), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixelRGBA(x, y, static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h), 128, 255);
    return b;
}

std::vector<uint8_t> CmykJpeg() {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_CMYK);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(32, 100);
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

TEST(PngJpeg, QualityClampsAndTheTablesOfCjpeg) {
    if (!imgtest::Have("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    qntest::TempDir dir;
    CDIBitmap b = Gradient(16, 16);
    qntest::WriteFileBytes(dir.file("a.ppm"), imgtest::PpmBytes(imgtest::ToRgb(b)));
    ASSERT_TRUE(imgtest::Run("cjpeg -quality 25 -baseline " + dir.file("a.ppm") + " > " + dir.file("q25.jpg")));
    ASSERT_TRUE(imgtest::Run("cjpeg -quality 80 " + dir.file("a.ppm") + " > " + dir.file("q80.jpg")));
    char status[kJPEGStatusSize];
    const std::vector<uint8_t> ten = imgtest::TakeBytes(WriteJPEG(&b, 10, status));
    EXPECT_STREQ(status, "Successful");
    EXPECT_EQ(QuantTables(ten), QuantTables(imgtest::Bytes(qntest::ReadFileBytes(dir.file("q25.jpg")))));
    MemHandle h = 0;
    ASSERT_EQ(EncodeImage(&b, &h, kFormatJPEG, 0), 0);
    const std::vector<uint8_t> eighty = imgtest::TakeBytes(h);
    EXPECT_EQ(QuantTables(eighty), QuantTables(imgtest::Bytes(qntest::ReadFileBytes(dir.file("q80.jpg")))));
    EXPECT_NE(QuantTables(eighty), QuantTables(ten));
}

TEST(PngJpeg, JpegStatusTextsAndColourSpaces) {
    char status[kJPEGStatusSize];
    CDIBitmap palette(4, 4);
    EXPECT_EQ(WriteJPEG(&palette, 80, status), 0u);
    EXPECT_STREQ(status, "Only save the RGB color mode Image to JPEG");
    const std::vector<uint8_t> cmyk = CmykJpeg();
    CDIBitmap b;
    EXPECT_EQ(ReadJPEG(cmyk.data(), cmyk.size(), &b, status), -1);
    EXPECT_STREQ(status, "Unknown format output_components = 4, out_color_space = 4");
    // A file cut in half is an error with the library's message, not a picture padded out.
    CDIBitmap g = Gradient(64, 64);
    const std::vector<uint8_t> whole = imgtest::TakeBytes(WriteJPEG(&g, 90, status));
    ASSERT_GT(whole.size(), 200u);
    const std::vector<uint8_t> half(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    CDIBitmap cut;
    EXPECT_EQ(ReadJPEG(half.data(), half.size(), &cut, status), -1);
    EXPECT_STREQ(status, "Premature end of JPEG file");
    EXPECT_EQ(DecodeImage(half.data(), half.size(), kFormatJPEG, &cut), -1);
    EXPECT_FALSE(cut.HasPixels());
    // The whole file reads, 32-bit, close to what was written.
    CDIBitmap back;
    ASSERT_EQ(ReadJPEG(whole.data(), whole.size(), &back, status), 0);
    EXPECT_STREQ(status, "Successful");
    EXPECT_EQ(back.kind, kDIBRGBA);
    EXPECT_GT(imgtest::Psnr(imgtest::ToRgb(back), imgtest::ToRgb(g)), 30.0);
    ImageInfo info;
    ASSERT_TRUE(GetJPEGInfo(whole.data(), whole.size(), &info));
    EXPECT_EQ(info.width, 64);
    EXPECT_FALSE(GetJPEGInfo(whole.data(), 10, &info));
}

TEST(PngJpeg, AGreyJpegReadsEightBitWithAGreyRamp) {
    if (!imgtest::Have("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    qntest::TempDir dir;
    CDIBitmap b = Gradient(16, 8);
    qntest::WriteFileBytes(dir.file("a.ppm"), imgtest::PpmBytes(imgtest::ToRgb(b)));
    ASSERT_TRUE(imgtest::Run("cjpeg -quality 80 -grayscale " + dir.file("a.ppm") + " > " + dir.file("g.jpg")));
    const std::vector<uint8_t> grey = imgtest::Bytes(qntest::ReadFileBytes(dir.file("g.jpg")));
    CDIBitmap read;
    ASSERT_EQ(DecodeImage(grey.data(), grey.size(), kFormatJPEG, &read), 0);
    EXPECT_EQ(read.kind, kDIBIndexed);
    ASSERT_EQ(read.paletteCount, 256);
    for (int i = 0; i < 256; i += 51) EXPECT_EQ(read.palette[i].green, i);
}

TEST(PngJpeg, PngAlphaBackgroundAndPalettes) {
    // RGBA written by us, read with option 0: composed over black, opaque.
    CDIBitmap rgba;
    ASSERT_EQ(rgba.Create(2, 1, kDIBRGBA), 1);
    rgba.alphaBits = 8;
    rgba.SetPixelRGBA(0, 0, 200, 100, 50, 128);
    rgba.SetPixelRGBA(1, 0, 10, 20, 30, 255);
    const std::vector<uint8_t> png = imgtest::TakeBytes(WritePNG(&rgba));
    EXPECT_EQ(png[25], 6);  // colour type RGBA
    EXPECT_TRUE(Chunk(png, "tRNS").empty());
    CDIBitmap composed;
    ASSERT_EQ(ReadPNG(png.data(), png.size(), &composed, 0), 0);
    ASSERT_EQ(composed.kind, kDIBRGBA);
    uint8_t r, g, b, a;
    composed.GetPixelRGBA(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(a, 255);
    EXPECT_NEAR(r, 100, 1);
    EXPECT_NEAR(g, 50, 1);
    CDIBitmap kept;
    ASSERT_EQ(ReadPNG(png.data(), png.size(), &kept, 1), 0);
    kept.GetPixelRGBA(0, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{200, 100, 50, 128}));
    EXPECT_EQ(kept.alphaBits, 8);
    // A 3-colour bitmap with transparent index 2: 2 bits, palette, tRNS 255, 255, 0.
    CDIBitmap three;
    ASSERT_EQ(three.Create(3, 1, kDIBIndexed), 1);
    three.SetPaletteEntry(0, 1, 2, 3);
    three.SetPaletteEntry(1, 4, 5, 6);
    three.SetPaletteEntry(2, 7, 8, 9);
    three.SetPixel8(1, 0, 1);
    three.SetPixel8(2, 0, 2);
    three.transparentIndex = 2;
    const std::vector<uint8_t> palettePng = imgtest::TakeBytes(WritePNG(&three));
    EXPECT_EQ(palettePng[24], 2);  // bit depth
    EXPECT_EQ(palettePng[25], 3);  // palette
    EXPECT_EQ(Chunk(palettePng, "PLTE"), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Chunk(palettePng, "tRNS"), (std::vector<uint8_t>{255, 255, 0}));
    // Read back: a palette with tRNS reads 32-bit with alpha.
    CDIBitmap withAlpha;
    ASSERT_EQ(ReadPNG(palettePng.data(), palettePng.size(), &withAlpha, 0), 0);
    EXPECT_EQ(withAlpha.kind, kDIBRGBA);
    withAlpha.GetPixelRGBA(2, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{7, 8, 9, 0}));
    withAlpha.GetPixelRGBA(1, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{4, 5, 6, 255}));
    // Without a transparent index it stays a palette image.
    three.transparentIndex = -1;
    const std::vector<uint8_t> opaquePng = imgtest::TakeBytes(WritePNG(&three));
    CDIBitmap indexed;
    ASSERT_EQ(ReadPNG(opaquePng.data(), opaquePng.size(), &indexed, 0), 0);
    EXPECT_EQ(indexed.kind, kDIBIndexed);
    EXPECT_EQ(indexed.paletteCount, 3);
    EXPECT_EQ(std::vector<uint8_t>(indexed.pixels, indexed.pixels + 3), (std::vector<uint8_t>{0, 1, 2}));
    // A 32-bit bitmap without alpha names its transparent colour in tRNS.
    CDIBitmap keyed;
    ASSERT_EQ(keyed.Create(1, 1, kDIBRGBA), 1);
    keyed.transparentIndex = 0;
    keyed.SetTransparentColour(DIBColour{10, 20, 30});
    EXPECT_EQ(Chunk(imgtest::TakeBytes(WritePNG(&keyed)), "tRNS"), (std::vector<uint8_t>{0, 10, 0, 20, 0, 30}));
}

TEST(PngJpeg, PngFromTheNetpbmTools) {
    if (!imgtest::Have("pnmtopng")) GTEST_SKIP() << "netpbm is not installed";
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("c.ppm"), "P6\n2 1\n255\n\xC8\x64\x32\x0A\x14\x1E");
    qntest::WriteFileBytes(dir.file("a.pgm"), std::string("P5\n2 1\n255\n\x80\xFF", 13));
    qntest::WriteFileBytes(dir.file("g.pgm"), std::string("P5\n2 1\n255\n\x40\xC0", 13));
    ASSERT_TRUE(imgtest::Run("pnmtopng -force -alpha " + dir.file("a.pgm") + " -background=rgb:ff/00/00 " +
                             dir.file("c.ppm") + " > " + dir.file("bkgd.png")));
    ASSERT_TRUE(imgtest::Run("pnmtopng -force -alpha " + dir.file("a.pgm") + " " + dir.file("g.pgm") + " > " +
                             dir.file("ga.png")));
    // RGBA with a bKGD colour, option 0: composed over red.
    const std::vector<uint8_t> bkgd = imgtest::Bytes(qntest::ReadFileBytes(dir.file("bkgd.png")));
    ASSERT_FALSE(Chunk(bkgd, "bKGD").empty());
    CDIBitmap composed;
    ASSERT_EQ(ReadPNG(bkgd.data(), bkgd.size(), &composed, 0), 0);
    uint8_t r, g, b, a;
    composed.GetPixelRGBA(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(a, 255);
    EXPECT_NEAR(r, (200 * 128 + 255 * 127) / 255, 2);
    EXPECT_NEAR(g, 100 * 128 / 255, 2);
    // Grey with alpha, alpha kept: 32-bit with alpha (not a row-length failure).
    const std::vector<uint8_t> ga = imgtest::Bytes(qntest::ReadFileBytes(dir.file("ga.png")));
    CDIBitmap grey;
    ASSERT_EQ(ReadPNG(ga.data(), ga.size(), &grey, 1), 0);
    ASSERT_EQ(grey.kind, kDIBRGBA);
    grey.GetPixelRGBA(0, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0x40, 0x40, 0x40, 0x80}));
    // The same read with option 0: composed over black, 8-bit grey.
    CDIBitmap flat;
    ASSERT_EQ(ReadPNG(ga.data(), ga.size(), &flat, 0), 0);
    EXPECT_EQ(flat.kind, kDIBIndexed);
    EXPECT_EQ(flat.pixels[1], 0xC0);
}

TEST(PngJpeg, PngSizesAreCheckedBeforeAnythingIsAllocated) {
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const uint8_t ihdr[13] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0};  // 100,000 x 100,000
    huge.insert(huge.end(), ihdr, ihdr + 13);
    huge.insert(huge.end(), {0, 0, 0, 0});
    CDIBitmap b;
    EXPECT_EQ(ReadPNG(huge.data(), huge.size(), &b, 1), kImgNoData);
    EXPECT_EQ(DecodeImage(huge.data(), huge.size(), kFormatPNG, &b), kImgNoData);
    ImageInfo info;
    ASSERT_TRUE(GetPNGInfo(huge.data(), huge.size(), &info));
    EXPECT_EQ(info.width, 100000);
    // A damaged PNG is a library error.
    CDIBitmap ok = Gradient(20, 20);
    std::vector<uint8_t> png = imgtest::TakeBytes(WritePNG(&ok));
    png.resize(png.size() / 2);
    EXPECT_EQ(ReadPNG(png.data(), png.size(), &b, 1), -1);
    EXPECT_EQ(ReadPNG(png.data(), 20, &b, 1), kImgBadImage);
}

// Where the marker at `at` ends: after its length for a segment, after its entropy-coded data for
// a scan (which ends at the next marker other than a stuffed byte or a restart).
size_t JpegSegmentEnd(const std::string& d, size_t at) {
    size_t end = at + 2 + ((size_t(uint8_t(d[at + 2])) << 8) | uint8_t(d[at + 3]));
    if (uint8_t(d[at + 1]) != 0xDA) return end;
    while (end + 1 < d.size() &&
           !(uint8_t(d[end]) == 0xFF && uint8_t(d[end + 1]) != 0 && (uint8_t(d[end + 1]) & 0xF8) != 0xD0))
        ++end;
    return end;
}

// A flat grey progressive JPEG of one DC scan and one AC scan, the AC scan (with its table)
// repeated `repeats` times: every repeat is decoded over the whole image.
std::string RepeatedScanJpeg(const qntest::TempDir& dir, int side, int repeats) {
    std::string pgm = "P5 " + std::to_string(side) + " " + std::to_string(side) + " 255\n";
    pgm.append(size_t(side) * size_t(side), char(128));
    qntest::WriteFileBytes(dir.file("g.pgm"), pgm);
    qntest::WriteFileBytes(dir.file("scans.txt"), "0: 0-0, 0, 0;\n0: 1-63, 0, 0;\n");
    if (!imgtest::Run("cjpeg -grayscale -scans " + dir.file("scans.txt") + " " + dir.file("g.pgm") + " > " +
                      dir.file("p.jpg")))
        return {};
    const std::string d = qntest::ReadFileBytes(dir.file("p.jpg"));
    // The first scan's end is where the second scan's table starts; the picture ends with EOI.
    size_t at = 2, firstScanEnd = 0;
    while (at + 4 <= d.size() && !firstScanEnd) {
        const size_t end = JpegSegmentEnd(d, at);
        if (uint8_t(d[at + 1]) == 0xDA) firstScanEnd = end;
        at = end;
    }
    if (!firstScanEnd || d.size() < firstScanEnd + 2 || d.compare(d.size() - 2, 2, "\xFF\xD9") != 0) return {};
    const std::string second = d.substr(firstScanEnd, d.size() - 2 - firstScanEnd);
    std::string out = d.substr(0, firstScanEnd);
    out.reserve(out.size() + second.size() * size_t(repeats) + 2);
    for (int i = 0; i < repeats; ++i) out += second;
    return out + "\xFF\xD9";
}

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

TEST(PngJpeg, AScanRepeatedThousandsOfTimesIsRefusedAfterTwoHundred) {
    if (!imgtest::Have("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    qntest::TempDir dir;
    // The same file with its scan once and repeated: a few scans decode, thousands are refused.
    const std::string once = RepeatedScanJpeg(dir, 4096, 1);
    const std::string bomb = RepeatedScanJpeg(dir, 4096, 2000);
    ASSERT_FALSE(once.empty());
    ASSERT_GT(bomb.size(), 2000u * 20u);
    char status[kJPEGStatusSize];
    CDIBitmap good;
    ASSERT_EQ(ReadJPEG(reinterpret_cast<const uint8_t*>(once.data()), once.size(), &good, status), 0) << status;
    EXPECT_EQ(good.width, 4096);
    const std::string tenTimes = RepeatedScanJpeg(dir, 64, 10);
    CDIBitmap small;
    EXPECT_EQ(ReadJPEG(reinterpret_cast<const uint8_t*>(tenTimes.data()), tenTimes.size(), &small, status), 0)
        << status;
    CDIBitmap b;
    const double start = CpuSeconds();
    EXPECT_EQ(ReadJPEG(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size(), &b, status), -1);
    const double spent = CpuSeconds() - start;
    RecordProperty("cpu_seconds", std::to_string(spent));
    // Refused at the 201st scan, not after decoding all 2,000 (the time spent is recorded only: it
    // is the machine's load that decides it)
    EXPECT_STREQ(status, "JPEG data has more than 200 scans");
    EXPECT_FALSE(b.HasPixels());
    EXPECT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size(), kFormatJPEG, &b), -1);
}

TEST(PngJpeg, AnOrdinaryProgressiveJpegStillDecodes) {
    if (!imgtest::Have("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    qntest::TempDir dir;
    CDIBitmap b = Gradient(40, 30);
    qntest::WriteFileBytes(dir.file("a.ppm"), imgtest::PpmBytes(imgtest::ToRgb(b)));
    ASSERT_TRUE(imgtest::Run("cjpeg -quality 90 -progressive " + dir.file("a.ppm") + " > " + dir.file("p.jpg")));
    const std::vector<uint8_t> jpeg = imgtest::Bytes(qntest::ReadFileBytes(dir.file("p.jpg")));
    CDIBitmap read;
    char status[kJPEGStatusSize];
    ASSERT_EQ(ReadJPEG(jpeg.data(), jpeg.size(), &read, status), 0) << status;
    EXPECT_STREQ(status, "Successful");
    EXPECT_EQ(read.width, 40);
    EXPECT_EQ(read.height, 30);
    EXPECT_GT(imgtest::Psnr(imgtest::ToRgb(read), imgtest::ToRgb(b)), 30.0);
}

}  // namespace
