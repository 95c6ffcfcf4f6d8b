// qn-imgtool: detection lines, decodes equal to the netpbm tools' and conversions djpeg reads, and
// its exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/codecs/image_write.h"
#include "image_test_support.h"
#include "support/test_support.h"

#ifdef QN_IMGTOOL_PATH

namespace {

using imgtest::Pnm;

// Exit status of the tool with the arguments; its stdout in *out.
int Tool(const std::string& args, std::string* out = nullptr) {
    const std::string command = std::string(QN_IMGTOOL_PATH) + " " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    // The output has been read to its end by now, so the tool cannot block on a full pipe while
    // pclose waits for it.
    const int status = pclose(p);
    if (out) *out = text;
    // A tool ended by a signal gives -1, so a crash cannot pass for one of the expected exit
    // statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds a PCX file of one plane with one bit per pixel: a 128-byte header, then the rows. A 40 x
// 20 picture has 5 bytes a row and 228 in all, an 8 x 8 one 136.
std::vector<uint8_t> Pcx1Bit(int width, int height) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 1;
    // The header holds the last column and row, not the size: 39 and 19 for 40 x 20. The first
    // ones stay 0.
    qnimg::PutLE16(f.data() + 8, static_cast<uint32_t>(width - 1));
    qnimg::PutLE16(f.data() + 10, static_cast<uint32_t>(height - 1));
    f[65] = 1;
    const int line = (width + 7) / 8;
    qnimg::PutLE16(f.data() + 66, static_cast<uint32_t>(line));
    // Both pattern bytes are below 0xC0, so the run-length coding takes them as literal bytes and
    // no run counts are needed.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < line; ++x) f.push_back(static_cast<uint8_t>((x + y) % 2 ? 0x55 : 0x0F));
    return f;
}

TEST(ImgTool, DetectsADcxByItsFirstPage) {
    qntest::TempDir dir;
    const std::vector<uint8_t> first = Pcx1Bit(40, 20), other = Pcx1Bit(8, 8);
    // Four bytes of signature, three page offsets and a zero offset that ends the list make 20
    // bytes.
    std::vector<uint8_t> dcx(20, 0);
    qnimg::PutLE32(dcx.data(), 0x3ADE68B1u);
    // The first page follows the header, so the offsets come to 20, 20 + 228 = 248 and 248 + 136 =
    // 384.
    uint32_t at = 20;
    for (int i = 0; i < 3; ++i) {
        qnimg::PutLE32(dcx.data() + 4 + 4 * i, at);
        at += static_cast<uint32_t>(i == 0 ? first.size() : other.size());
    }
    dcx.insert(dcx.end(), first.begin(), first.end());
    dcx.insert(dcx.end(), other.begin(), other.end());
    dcx.insert(dcx.end(), other.begin(), other.end());
    qntest::WriteFileBytes(dir.file("three.dcx"), std::string(dcx.begin(), dcx.end()));
    std::string out;
    EXPECT_EQ(Tool("detect " + dir.file("three.dcx"), &out), 0);
    EXPECT_EQ(out, "10 40 20 2 3\n");
    // The later pages are both 8 x 8, so their size in the answer shows that the first page was
    // not used.
    EXPECT_EQ(Tool("detect " + dir.file("three.dcx") + " --page 2", &out), 0);
    EXPECT_EQ(out, "10 8 8 2 3\n");
    qntest::WriteFileBytes(dir.file("text.txt"), "no picture");
    // Unrecognised data is no error for detect: the hint comes back with zeros and the status is
    // 0.
    EXPECT_EQ(Tool("detect " + dir.file("text.txt") + " --hint 9", &out), 0);
    EXPECT_EQ(out, "9 0 0 0 0\n");
}

TEST(ImgTool, DecodesEqualTheNetpbmDecodes) {
    if (!imgtest::Have("pnmtopng") || !imgtest::Have("djpeg")) GTEST_SKIP() << "netpbm or libjpeg-turbo-progs missing";
    qntest::TempDir dir;
    // Four levels per channel allow at most 64 colours, which a GIF palette holds without loss.
    // The odd width of 29 makes BMP rows need padding: 87 bytes become 88.
    qntest::WriteFileBytes(dir.file("a.ppm"), imgtest::PpmBytes(imgtest::RandomPpm(29, 17, 7, 4)));
    struct Case {
        const char* make;    // writes the fixture from a.ppm
        const char* decode;  // the tools' decode of the fixture
    } cases[] = {
        {"ppmtobmp -bpp 24", "bmptopnm"},  {"ppmtopcx -24bit", "pcxtoppm"}, {"pamtogif", "giftopnm"},
        {"pnmtopng -interlace", "pngtopam"}, {"cjpeg -quality 80", "djpeg -ppm"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string fixture = dir.file("f" + std::to_string(n++));
        ASSERT_TRUE(imgtest::Run(std::string(c.make) + " " + dir.file("a.ppm") + " > " + fixture)) << c.make;
        // The reference is the tools' own decode of the fixture, not a.ppm, so the lossy JPEG can
        // be compared exactly too.
        ASSERT_TRUE(imgtest::Run(std::string(c.decode) + " " + fixture + " > " + fixture + ".theirs")) << c.decode;
        EXPECT_EQ(Tool("decode " + fixture + " " + fixture + ".ours --alpha " + fixture + ".alpha"), 0) << c.make;
        const Pnm ours = imgtest::ParsePnm(qntest::ReadFileBytes(fixture + ".ours"));
        // The tools may write grey or RGBA pictures, so theirs is brought to three channels before
        // the comparison.
        const Pnm theirs = imgtest::AsRgb(imgtest::ParsePnm(qntest::ReadFileBytes(fixture + ".theirs")));
        // Two pictures that both failed to parse would have equal, empty samples, so this must
        // hold first.
        ASSERT_TRUE(ours.ok()) << c.make;
        EXPECT_EQ(ours.samples, theirs.samples) << c.make;
        const Pnm alpha = imgtest::ParsePnm(qntest::ReadFileBytes(fixture + ".alpha"));
        // The alpha file has one sample per pixel. The size is asserted before the first sample is
        // read.
        ASSERT_EQ(alpha.samples.size(), 29u * 17);
        EXPECT_EQ(alpha.samples[0], 255);
    }
}

TEST(ImgTool, ConvertsAndSaysWhatWentWrong) {
    if (!imgtest::Have("pnmtopng") || !imgtest::Have("djpeg")) GTEST_SKIP() << "netpbm or libjpeg-turbo-progs missing";
    qntest::TempDir dir;
    const Pnm source = imgtest::RandomPpm(31, 23, 3, 256);
    qntest::WriteFileBytes(dir.file("a.ppm"), imgtest::PpmBytes(source));
    ASSERT_TRUE(imgtest::Run("pnmtopng " + dir.file("a.ppm") + " > " + dir.file("a.png")));
    EXPECT_EQ(Tool("convert " + dir.file("a.png") + " " + dir.file("b.jpg") + " --to 9 --quality 90"), 0);
    ASSERT_TRUE(imgtest::Run("djpeg -ppm " + dir.file("b.jpg") + " > " + dir.file("b.ppm")));
    const Pnm back = imgtest::ParsePnm(qntest::ReadFileBytes(dir.file("b.ppm")));
    // JPEG changes the samples, so only the size is compared with the source.
    EXPECT_EQ(back.width, 31);
    EXPECT_EQ(back.height, 23);
    EXPECT_EQ(Tool("convert " + dir.file("a.png") + " " + dir.file("c.bmp") + " --to 4"), 0);
    // Here it is enough that bmptopnm accepts the file; its pixels are not compared.
    ASSERT_TRUE(imgtest::Run("bmptopnm " + dir.file("c.bmp") + " > " + dir.file("c.ppm")));
    // Exit statuses: usage, an unreadable file, a format that cannot be written, data that is no image.
    EXPECT_EQ(Tool(""), 1);
    // Without --to the conversion counts as a usage error.
    EXPECT_EQ(Tool("convert " + dir.file("a.png") + " x"), 1);
    EXPECT_EQ(Tool("detect " + dir.file("missing.png")), 2);
    EXPECT_EQ(Tool("convert " + dir.file("a.png") + " " + dir.file("d.pct") + " --to 5"), 3);
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 60 bytes keep the picture's
    // size but cut its data short.
    qntest::WriteFileBytes(dir.file("bad.png"), std::string(qntest::ReadFileBytes(dir.file("a.png")), 0, 60));
    EXPECT_EQ(Tool("decode " + dir.file("bad.png") + " " + dir.file("bad.ppm")), 3);
}

}  // namespace

#endif
