// The codecs against the netpbm and libjpeg tools: files the tools write decode to their source
// (JPEG: exactly to djpeg's pixels), and files our writers write read back unchanged by the tools
// (JPEG: within 30 dB).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/codecs/bmp_pcx.h"
#include "graphics/image_dispatch.h"
#include "image_test_support.h"
#include "support/test_support.h"

namespace {

using namespace qnimg;
using imgtest::Pnm;

// A picture of w x h pixels whose colours come from the list, in runs of random lengths.
Pnm FromColours(int w, int h, const std::vector<uint32_t>& colours, unsigned seed) {
    Pnm p;
    p.width = w;
    p.height = h;
    p.channels = 3;
    std::mt19937 random(seed);
    uint32_t c = colours[0];
    int left = 0;
    for (int i = 0; i < w * h; ++i) {
        // left starts at 0, so the first pixel always picks a colour. The picking pixel is
        // followed by left more of the same, so a run is 1 to 7 pixels: a draw of 3 gives 4. Two
        // picks in a row may hit the same colour and join into a longer run.
        if (left-- <= 0) {
            c = colours[random() % colours.size()];
            left = static_cast<int>(random() % 7);
        }
        p.samples.push_back(static_cast<uint8_t>(c >> 16));
        p.samples.push_back(static_cast<uint8_t>(c >> 8));
        p.samples.push_back(static_cast<uint8_t>(c));
    }
    return p;
}

// Draws random 24-bit values and drops repeats until n different ones are found, so the list never
// holds a colour twice. The standard fixes the output of std::mt19937 for a seed, so each run of
// the tests sees the same colours.
std::vector<uint32_t> Colours(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> out;
    while (static_cast<int>(out.size()) < n) {
        const uint32_t c = random() & 0xFFFFFF;
        bool seen = false;
        for (uint32_t o : out) seen = seen || o == c;
        if (!seen) out.push_back(c);
    }
    return out;
}

// Red grows with x, green with y and blue with both. At 64 x 48 each pixel has its own red and
// green pair, 3072 colours in all, far more than a 256-entry palette can hold. Red ends at 63 *
// 255 / 64 = 251.
Pnm Smooth(int w, int h) {
    Pnm p;
    p.width = w;
    p.height = h;
    p.channels = 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p.samples.push_back(static_cast<uint8_t>(x * 255 / w));
            p.samples.push_back(static_cast<uint8_t>(y * 255 / h));
            p.samples.push_back(static_cast<uint8_t>((x + y) * 127 / (w + h)));
        }
    return p;
}

class ImageOracles : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test reaches the shell
        // commands without these two tools.
        if (!imgtest::Have("ppmtobmp") || !imgtest::Have("djpeg")) GTEST_SKIP() << "netpbm or libjpeg-turbo-progs missing";
        // The widths 37, 41 and 53 are multiples of neither 4 nor 8, so packed rows end in a
        // partly used byte or need padding. At 1 bit per pixel, 37 pixels fill 4 bytes and 5 bits
        // of a fifth.
        qntest::WriteFileBytes(dir_.file("mono.ppm"), imgtest::PpmBytes(FromColours(37, 21, {0, 0xFFFFFF}, 1)));
        qntest::WriteFileBytes(dir_.file("c16.ppm"), imgtest::PpmBytes(FromColours(41, 19, Colours(16, 2), 3)));
        // 200 is an upper bound: 53 * 29 = 1537 pixels in runs of about 4 give some 380 picks,
        // which need not reach each colour in the list.
        qntest::WriteFileBytes(dir_.file("c200.ppm"), imgtest::PpmBytes(FromColours(53, 29, Colours(200, 4), 5)));
        qntest::WriteFileBytes(dir_.file("smooth.ppm"), imgtest::PpmBytes(Smooth(64, 48)));
    }
    std::string F(const std::string& name) const { return dir_.file(name); }
    Pnm Source(const std::string& name) const { return imgtest::ParsePnm(qntest::ReadFileBytes(F(name))); }
    // Our decode of a file, as RGB.
    Pnm Ours(const std::string& name, CDIBitmap* out = nullptr) const {
        const std::vector<uint8_t> bytes = imgtest::Bytes(qntest::ReadFileBytes(F(name)));
        CDIBitmap b;
        // The format is found from the bytes alone; the file name is used only in failure
        // messages. The tests can therefore name their files without extensions.
        const int format = DetectImageFormat(bytes.data(), bytes.size(), nullptr, 0, 0);
        // These are EXPECTs because the ASSERT macros return without a value, which a function
        // returning a Pnm does not allow. After a failure the function still goes on to convert
        // whatever b holds.
        EXPECT_GT(format, 0) << name;
        EXPECT_EQ(DecodeImage(bytes.data(), bytes.size(), format, &b), 0) << name;
        Pnm rgb = imgtest::ToRgb(b);
        // The swap comes after the RGB copy is taken, since it leaves b with the caller's old
        // contents.
        if (out) out->Swap(b);
        return rgb;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        qntest::WriteFileBytes(F(name), std::string(bytes.begin(), bytes.end()));
    }
    qntest::TempDir dir_;
};

TEST_F(ImageOracles, ToolFilesDecodeToTheirSource) {
    struct Case {
        const char* command;  // {in} and {out} are replaced
        const char* source;
        int kind;
    } cases[] = {
        {"ppmtobmp -bpp 1 {in}", "mono.ppm", kDIBMono},
        {"ppmtobmp -bpp 4 {in}", "c16.ppm", kDIBIndexed},
        {"ppmtobmp -bpp 8 {in}", "c200.ppm", kDIBIndexed},
        {"ppmtobmp -bpp 24 {in}", "smooth.ppm", kDIBRGBA},
        {"ppmtopcx {in}", "mono.ppm", -1},
        {"ppmtopcx -8bit {in}", "c200.ppm", kDIBIndexed},
        {"ppmtopcx -24bit {in}", "smooth.ppm", kDIBRGBA},
        {"ppmtopcx -planes 4 {in}", "c16.ppm", kDIBIndexed},
        {"pamtogif {in}", "c200.ppm", kDIBIndexed},
        {"pamtogif -interlace {in}", "c200.ppm", kDIBIndexed},
        {"pamtogif {in}", "mono.ppm", -1},
        {"pnmtopng {in}", "c200.ppm", kDIBIndexed},
        {"pnmtopng -interlace {in}", "smooth.ppm", kDIBRGBA},
        {"pnmtopng -force {in}", "c16.ppm", kDIBRGBA},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string command = c.command;
        // The 4 is the length of "{in}". A command without that marker would make replace throw,
        // as find would return npos. The tool's output reaches its file through the redirection
        // below.
        command.replace(command.find("{in}"), 4, F(c.source));
        const std::string out = "f" + std::to_string(n++);
        ASSERT_TRUE(imgtest::Run(command + " > " + F(out))) << command;
        CDIBitmap b;
        // Ours fills b as well, so this comparison has to come before the check of b.kind.
        EXPECT_EQ(Ours(out, &b).samples, Source(c.source).samples) << command;
        // A kind of -1 marks the two-colour PCX and GIF cases, where the pixels are compared but
        // not how the bitmap stores them.
        if (c.kind >= 0) {
            EXPECT_EQ(b.kind, c.kind) << command;
        }
    }
}

TEST_F(ImageOracles, ANegativeHeightBmpDecodesToItsSource) {
    ASSERT_TRUE(imgtest::Run("ppmtobmp -bpp 24 " + F("smooth.ppm") + " > " + F("up.bmp")));
    std::vector<uint8_t> f = imgtest::Bytes(qntest::ReadFileBytes(F("up.bmp")));
    // In a BMP header the offset of the pixels is at byte 10 and the height at byte 22.
    const uint32_t offset = ReadLE32(f.data() + 10);
    const int32_t h = static_cast<int32_t>(ReadLE32(f.data() + 22));
    // The row length comes from the file itself, padding included: 64 pixels of 3 bytes make 192,
    // and 48 such rows make 9216. This holds only if the pixels run to the end of the file.
    const size_t stride = (f.size() - offset) / static_cast<size_t>(h);
    std::vector<uint8_t> flipped(f.begin(), f.begin() + offset);
    // The tool stores the bottom row first, so copying from the last stored row back to the first
    // gives top-down order. The counter is signed because the loop ends when it drops below 0.
    for (int32_t row = h - 1; row >= 0; --row)
        flipped.insert(flipped.end(), f.begin() + static_cast<long>(offset + row * stride),
                       f.begin() + static_cast<long>(offset + (row + 1) * stride));
    // A negative height declares the rows top-down; 48 becomes -48, stored as 0xFFFFFFD0. Without
    // this the reversed rows would decode upside down.
    PutLE32(flipped.data() + 22, static_cast<uint32_t>(-h));
    Write("down.bmp", flipped);
    EXPECT_EQ(Ours("down.bmp").samples, Source("smooth.ppm").samples);
}

TEST_F(ImageOracles, TransparencyFromTheTools) {
    // pamtogif names its transparent colour; pnmtopng writes tRNS for it.
    ASSERT_TRUE(imgtest::Run("pamtogif -transparent=rgb:00/00/00 " + F("mono.ppm") + " > " + F("t.gif")));
    CDIBitmap gif;
    Ours("t.gif", &gif);
    // An ASSERT, because the index is used on the palette next and -1 stands for no transparent
    // colour.
    ASSERT_GE(gif.transparentIndex, 0);
    EXPECT_EQ(gif.palette[gif.transparentIndex].red, 0);
    EXPECT_EQ(gif.palette[gif.transparentIndex].green, 0);
    ASSERT_TRUE(imgtest::Run("pamtogif " + F("mono.ppm") + " > " + F("o.gif")));
    CDIBitmap opaque;
    Ours("o.gif", &opaque);
    EXPECT_EQ(opaque.transparentIndex, -1);
    ASSERT_TRUE(imgtest::Run("pnmtopng -transparent=rgb:00/00/00 " + F("mono.ppm") + " > " + F("t.png")));
    CDIBitmap png;
    const std::vector<uint8_t> bytes = imgtest::Bytes(qntest::ReadFileBytes(F("t.png")));
    // The last argument is 1 here and 0 in the DCX test; with it the test expects a 32-bit bitmap
    // whose alpha carries the transparency.
    ASSERT_EQ(DecodeImageEx(bytes.data(), bytes.size(), kFormatPNG, 0, &png, 1), 0);
    ASSERT_EQ(png.kind, kDIBRGBA);
    const Pnm source = Source("mono.ppm");
    const Pnm rgba = imgtest::ToRgb(png, true);
    // The source has 3 samples per pixel and the converted bitmap 4, hence the two strides. The
    // picture is only black and white, so red alone tells a transparent black pixel from an opaque
    // white one.
    for (size_t i = 0; i < source.samples.size() / 3; ++i)
        ASSERT_EQ(rgba.samples[i * 4 + 3], source.samples[i * 3] == 0 ? 0 : 255) << i;
}

TEST_F(ImageOracles, JpegPixelsEqualDjpegs) {
    ASSERT_TRUE(imgtest::Run("cjpeg -quality 80 " + F("smooth.ppm") + " > " + F("c.jpg")));
    ASSERT_TRUE(imgtest::Run("cjpeg -quality 80 -grayscale " + F("smooth.ppm") + " > " + F("g.jpg")));
    for (const char* name : {"c.jpg", "g.jpg"}) {
        ASSERT_TRUE(imgtest::Run("djpeg -ppm " + F(name) + " > " + F("dj.ppm")));
        // The comparison is with djpeg's output and not with smooth.ppm, because JPEG loses
        // detail. For the greyscale file djpeg writes one sample per pixel, which AsRgb widens to
        // three.
        EXPECT_EQ(Ours(name).samples, imgtest::AsRgb(Source("dj.ppm")).samples) << name;
    }
}

TEST_F(ImageOracles, DcxPagesFromPcxPages) {
    ASSERT_TRUE(imgtest::Run("ppmtopcx -8bit " + F("c200.ppm") + " > " + F("p1.pcx")));
    ASSERT_TRUE(imgtest::Run("ppmtopcx -24bit " + F("smooth.ppm") + " > " + F("p2.pcx")));
    const std::vector<uint8_t> p1 = imgtest::Bytes(qntest::ReadFileBytes(F("p1.pcx")));
    const std::vector<uint8_t> p2 = imgtest::Bytes(qntest::ReadFileBytes(F("p2.pcx")));
    // The header is four 32-bit words: the signature, two page offsets and a zero that ends the
    // page list. The zero comes from the vector's initial fill.
    std::vector<uint8_t> dcx(16, 0);
    PutLE32(dcx.data(), 0x3ADE68B1u);
    PutLE32(dcx.data() + 4, 16);
    // Page one starts right after the 16 header bytes and page two right after page one: with a
    // first page of 1000 bytes the offset is 1016. The two inserts below must keep this order.
    PutLE32(dcx.data() + 8, static_cast<uint32_t>(16 + p1.size()));
    dcx.insert(dcx.end(), p1.begin(), p1.end());
    dcx.insert(dcx.end(), p2.begin(), p2.end());
    for (int page = 0; page < 2; ++page) {
        CDIBitmap b;
        ASSERT_EQ(DecodeImageEx(dcx.data(), dcx.size(), kFormatDCX, page, &b, 0), 0) << page;
        EXPECT_EQ(imgtest::ToRgb(b).samples, Source(page == 0 ? "c200.ppm" : "smooth.ppm").samples) << page;
    }
}

TEST_F(ImageOracles, OurFilesReadBackByTheTools) {
    struct Case {
        const char* source;
        int format;
        const char* reader;  // writes a netpbm file to stdout
    } cases[] = {
        {"mono.ppm", kFormatBMP, "bmptopnm"},  {"c16.ppm", kFormatBMP, "bmptopnm"},
        {"c200.ppm", kFormatBMP, "bmptopnm"},  {"smooth.ppm", kFormatBMP, "bmptopnm"},
        {"mono.ppm", kFormatPCX, "pcxtoppm"},  {"c200.ppm", kFormatPCX, "pcxtoppm"},
        {"c16.ppm", kFormatPCX, "pcxtoppm"},   {"mono.ppm", kFormatGIF, "giftopnm"},
        {"c200.ppm", kFormatGIF, "giftopnm"},  {"c16.ppm", kFormatGIFRunLength, "giftopnm"},
        {"c200.ppm", kFormatGIFRunLength, "giftopnm"}, {"mono.ppm", kFormatGIFRunLength, "giftopnm"},
        {"smooth.ppm", kFormatPNG, "pngtopam -alphapam"}, {"c200.ppm", kFormatPNG, "pngtopam -alphapam"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::vector<uint8_t> ppm = imgtest::Bytes(qntest::ReadFileBytes(F(c.source)));
        CDIBitmap b;
        ASSERT_EQ(DecodeImage(ppm.data(), ppm.size(), kFormatNone, &b), kImgBadFormat);  // PPM is no format of ours
        // The source as a palette image when it has few colours, else 32-bit.
        const Pnm source = Source(c.source);
        ASSERT_EQ(b.Create(source.width, source.height, kDIBRGBA), 1);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                // Samples lie row by row, three to a pixel: at width 41, pixel (2,1) starts at (41
                // + 2) * 3 = 129.
                const uint8_t* s = &source.samples[(static_cast<size_t>(y) * source.width + x) * 3];
                b.SetPixelRGBA(x, y, s[0], s[1], s[2], 255);
            }
        // The other sources have at most 200 colours and must fit a palette; smooth.ppm has 3072
        // and stays 32-bit.
        if (std::string(c.source) != "smooth.ppm") {
            ASSERT_EQ(b.ReduceToPalette(), 1);
        }
        MemHandle h = 0;
        ASSERT_EQ(EncodeImage(&b, &h, c.format, 0), 0);
        const std::string out = "w" + std::to_string(n++);
        Write(out, imgtest::TakeBytes(h));
        ASSERT_TRUE(imgtest::Run(std::string(c.reader) + " " + F(out) + " > " + F(out + ".pnm"))) << c.reader << " " << c.source;
        Pnm back = Source(out + ".pnm");
        // pngtopam with -alphapam writes a fourth channel. It must be fully opaque, and is then
        // dropped so the samples line up with the three-channel source.
        if (back.channels == 4) {
            for (size_t i = 0; i < back.samples.size() / 4; ++i) EXPECT_EQ(back.samples[i * 4 + 3], 255);
            Pnm rgb;
            rgb.width = back.width;
            rgb.height = back.height;
            rgb.channels = 3;
            for (size_t i = 0; i < back.samples.size(); ++i)
                if (i % 4 != 3) rgb.samples.push_back(back.samples[i]);
            back = rgb;
        }
        EXPECT_EQ(imgtest::AsRgb(back).samples, source.samples) << c.reader << " " << c.source << " format " << c.format;
    }
}

TEST_F(ImageOracles, SingleColourAndJpegFilesReadBackByTheTools) {
    for (int format : {kFormatGIFRunLength, kFormatGIF}) {
        CDIBitmap b;
        // No pixel is set after Create, so the test relies on a new indexed bitmap being filled
        // with index 0. That gives the encoders 10,000 equal pixels in a row, the longest run in
        // these tests.
        ASSERT_EQ(b.Create(100, 100, kDIBIndexed), 1);
        b.SetPaletteEntry(0, 12, 34, 56);
        MemHandle h = 0;
        ASSERT_EQ(EncodeImage(&b, &h, format, 0), 0);
        Write("one.gif", imgtest::TakeBytes(h));
        ASSERT_TRUE(imgtest::Run("giftopnm " + F("one.gif") + " > " + F("one.ppm"))) << format;
        const Pnm back = imgtest::AsRgb(Source("one.ppm"));
        ASSERT_EQ(back.width, 100);
        ASSERT_EQ(back.height, 100);
        for (size_t i = 0; i < back.samples.size(); i += 3)
            ASSERT_EQ((std::vector<int>{back.samples[i], back.samples[i + 1], back.samples[i + 2]}),
                      (std::vector<int>{12, 34, 56}))
                << format << " " << i;
    }
    CDIBitmap colour;
    const std::vector<uint8_t> ppm = imgtest::Bytes(qntest::ReadFileBytes(F("smooth.ppm")));
    const Pnm source = Source("smooth.ppm");
    ASSERT_EQ(colour.Create(source.width, source.height, kDIBRGBA), 1);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const uint8_t* s = &source.samples[(static_cast<size_t>(y) * source.width + x) * 3];
            colour.SetPixelRGBA(x, y, s[0], s[1], s[2], 255);
        }
    MemHandle h = 0;
    ASSERT_EQ(EncodeImage(&colour, &h, kFormatJPEG, 85), 0);
    Write("ours.jpg", imgtest::TakeBytes(h));
    ASSERT_TRUE(imgtest::Run("djpeg -ppm " + F("ours.jpg") + " > " + F("ours.ppm")));
    // JPEG does not keep exact pixels, so closeness is measured. With a peak of 255, 30 dB
    // corresponds to a root mean square error of about 8 levels.
    EXPECT_GE(imgtest::Psnr(Source("ours.ppm"), source), 30.0);
}

}  // namespace
