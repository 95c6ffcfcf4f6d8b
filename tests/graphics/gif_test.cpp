// GIF against files laid out byte by byte here: colour tables, transparency from the graphic control
// extension, two-entry local tables, interlace passes, bad code streams, and the writers' headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/codecs/gif.h"
#include "graphics/image_dispatch.h"
#include "image_test_support.h"

namespace {

using namespace qnimg;

// Codes (value, width) packed least significant bit first into data sub-blocks, ended by a
// zero-length block.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
    std::vector<uint8_t> bytes;
    // Bits wait in the accumulator until a whole byte is there. The codes 4, 1, 2, 5 at three bits
    // each give 0x8C after the third code with one bit left over, then 0x0A, so the result is 02
    // 8C 0A 00.
    uint32_t accumulator = 0;
    int bits = 0;
    for (const auto& [code, width] : codes) {
        accumulator |= static_cast<uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.push_back(static_cast<uint8_t>(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    // The last code may end inside a byte; the unused high bits stay zero.
    if (bits > 0) bytes.push_back(static_cast<uint8_t>(accumulator));
    std::vector<uint8_t> blocks;
    // A sub-block's length is a single byte, so longer data is split after every 255 bytes.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - at);
        blocks.push_back(static_cast<uint8_t>(n));
        blocks.insert(blocks.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
    }
    blocks.push_back(0);
    return blocks;
}

// The parts of a one-image file that Gif() lays out. The defaults give a 2x1 image without any
// colour table, so a test has to set a table unless its absence is the point.
struct GifParts {
    int width = 2, height = 1;
    std::vector<uint8_t> globalTable;  // r, g, b per entry (size a power of two)
    std::vector<uint8_t> localTable;
    std::vector<uint8_t> extensions;   // placed before the image descriptor
    bool interlaced = false;
    // With code size 2 the clear code is 4, the end code 5 and the first free code 6, and codes
    // start three bits wide.
    int codeSize = 2;
    std::vector<uint8_t> stream;       // packed codes
};

// The format stores a table's size as n for 2^(n+1) entries of three bytes. Six bytes give 0,
// twelve give 1 and 48 give 3. Sizes that are no power of two are rounded up, and the table would
// then be shorter than the header says.
int SizeField(size_t bytes) {
    int n = 0;
    while ((3u << (n + 1)) < bytes) ++n;
    return n;
}

// Writes signature, screen descriptor, global table, extensions, image descriptor, local table,
// code size, code blocks and trailer, in the order the format demands. Nothing is checked against
// anything else, which lets the tests build files whose parts contradict each other.
std::vector<uint8_t> Gif(const GifParts& p) {
    std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    // Six bytes of signature and seven of screen descriptor; what is not set below stays zero.
    f.resize(13, 0);
    PutLE16(f.data() + 6, static_cast<uint32_t>(p.width));
    PutLE16(f.data() + 8, static_cast<uint32_t>(p.height));
    // Bit 7 says that a global table follows and the low three bits hold its size: four colours
    // give 0x81.
    if (!p.globalTable.empty()) f[10] = static_cast<uint8_t>(0x80 | SizeField(p.globalTable.size()));
    f.insert(f.end(), p.globalTable.begin(), p.globalTable.end());
    f.insert(f.end(), p.extensions.begin(), p.extensions.end());
    // The image descriptor: left and top stay zero, so the image starts at the screen's corner and
    // covers all of it.
    uint8_t d[10] = {0x2C};
    PutLE16(d + 5, static_cast<uint32_t>(p.width));
    PutLE16(d + 7, static_cast<uint32_t>(p.height));
    d[9] = static_cast<uint8_t>((p.interlaced ? 0x40 : 0) |
                                (p.localTable.empty() ? 0 : 0x80 | SizeField(p.localTable.size())));
    f.insert(f.end(), d, d + 10);
    f.insert(f.end(), p.localTable.begin(), p.localTable.end());
    f.push_back(static_cast<uint8_t>(p.codeSize));
    f.insert(f.end(), p.stream.begin(), p.stream.end());
    f.push_back(0x3B);
    return f;
}

// clear, 1, 2, end at width 3: two pixels of a four-colour image.
std::vector<uint8_t> TwoPixels() { return PackCodes({{4, 3}, {1, 3}, {2, 3}, {5, 3}}); }

// Black, red, green and blue, so index 1 can be recognised by its full red.
const std::vector<uint8_t> kFourColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

// One image read three times: without an extension, with the transparency flag set and with the
// flag clear. The probe is then given ever shorter pieces of the first file.
TEST(GifCodec, ColourTablesAndTransparency) {
    GifParts p;
    p.globalTable = kFourColours;
    p.stream = TwoPixels();
    const std::vector<uint8_t> opaque = Gif(p);
    CDIBitmap b;
    ASSERT_EQ(ReadGIF(opaque.data(), opaque.size(), &b), 0);
    EXPECT_EQ(b.kind, kDIBIndexed);
    EXPECT_EQ(b.paletteCount, 4);
    EXPECT_EQ(b.transparentIndex, -1);  // no graphic control extension: every colour shows
    EXPECT_EQ(std::vector<uint8_t>(b.pixels, b.pixels + 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(b.palette[1].red, 255);
    // The extension's flag and index decide; without the flag there is none.
    p.extensions = {0x21, 0xF9, 0x04, 0x01, 0, 0, 3, 0};
    CDIBitmap t;
    const std::vector<uint8_t> named = Gif(p);
    ASSERT_EQ(ReadGIF(named.data(), named.size(), &t), 0);
    EXPECT_EQ(t.transparentIndex, 3);
    // The index 3 is still in the block; only the flag bit has gone, so a reader that looked at
    // the index alone would fail here.
    p.extensions = {0x21, 0xF9, 0x04, 0x00, 0, 0, 3, 0};
    const std::vector<uint8_t> unflagged = Gif(p);
    CDIBitmap u;
    ASSERT_EQ(ReadGIF(unflagged.data(), unflagged.size(), &u), 0);
    EXPECT_EQ(u.transparentIndex, -1);
    // The probe works from the 13-byte header on.
    ImageInfo info;
    ASSERT_TRUE(GetGIFInfo(opaque.data(), opaque.size(), &info));
    // The file has 41 bytes: 13 of header, 12 of table, 10 of descriptor, the code size, 4 of code
    // blocks and the trailer. The probe must therefore manage with less than 64.
    EXPECT_LT(opaque.size(), 64u);
    EXPECT_EQ((std::vector<int>{info.width, info.height, info.colours, info.pages}), (std::vector<int>{2, 1, 4, 1}));
    std::vector<uint8_t> screenOnly(opaque.begin(), opaque.begin() + 13);
    screenOnly[10] = 0;  // no global table
    ASSERT_TRUE(GetGIFInfo(screenOnly.data(), 13, &info));
    EXPECT_EQ(info.width, 2);
    // These 13 bytes still carry the table flag in byte 10 and so promise twelve more bytes that
    // are not there.
    EXPECT_FALSE(GetGIFInfo(opaque.data(), 13, &info));  // its table does not fit
    EXPECT_FALSE(GetGIFInfo(opaque.data(), 12, &info));
}

// A local table whose two entries are the same colour would show nothing. The reader gives a
// one-bit image in which entry 1 keeps the colour and entry 0 gets an opposite one: 20, 200, 20
// becomes 255, 0, 255.
TEST(GifCodec, TwoEqualLocalEntriesReadOneBitWithEntryZeroOpposite) {
    GifParts p;
    p.localTable = {20, 200, 20, 20, 200, 20};
    // The code size stays 2 although one bit would do for two colours, because GIF allows no
    // smaller one. The pixels are 1 and then 0.
    p.stream = PackCodes({{4, 3}, {1, 3}, {0, 3}, {5, 3}});
    const std::vector<uint8_t> f = Gif(p);
    CDIBitmap b;
    ASSERT_EQ(ReadGIF(f.data(), f.size(), &b), 0);
    ASSERT_EQ(b.kind, kDIBMono);
    EXPECT_EQ((std::vector<int>{b.palette[0].red, b.palette[0].green, b.palette[0].blue}),
              (std::vector<int>{255, 0, 255}));
    EXPECT_EQ(b.palette[1].green, 200);
    int32_t bit = 0;
    b.GetBit(0, 0, &bit);
    EXPECT_EQ(bit, 1);
    b.GetBit(1, 0, &bit);
    EXPECT_EQ(bit, 0);
}

// A pixel source for the coder: the context is a pair of next value and end value. {0, 10} yields
// 0 to 9 and then -1 on every further call, which ends the image.
int32_t NextOf(void* context) {
    auto* p = static_cast<std::pair<int, int>*>(context);
    return p->first < p->second ? p->first++ : -1;
}

// A byte sink for the coder that appends to the vector in the context. It gives 0 each time, so
// the coder never meets a failed write here.
int32_t Collect(void* context, const uint8_t* bytes, size_t count) {
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), bytes,
                                                         bytes + count);
    return 0;
}

TEST(GifCodec, InterlacedRowsComeInTheirPassOrder) {
    // Pixel k of the stream is k, one pixel per row: each row shows when it was filled.
    std::pair<int, int> counter{0, 10};
    std::vector<uint8_t> stream;
    ASSERT_EQ(CompressGIFLZW(4, &NextOf, &counter, &Collect, &stream), 0);
    GifParts p;
    p.width = 1;
    p.height = 10;
    // Sixteen entries match code size 4. Their colours may all be the same because the test reads
    // indices, not colours.
    p.globalTable.assign(16 * 3, 0);
    p.interlaced = true;
    p.codeSize = 4;
    p.stream.assign(stream.begin() + 1, stream.end());  // the coder wrote the code size itself
    const std::vector<uint8_t> f = Gif(p);
    CDIBitmap b;
    ASSERT_EQ(ReadGIF(f.data(), f.size(), &b), 0);
    // Indexed by pixel value, so order[k] is the row that the k-th pixel of the stream landed in.
    // The passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows.
    std::vector<int> order(10);
    for (int y = 0; y < 10; ++y) order[b.GetRowAddress(y)[0]] = y;
    EXPECT_EQ(order, (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
}

TEST(GifCodec, BadStreamsGiveTheDecodersStatus) {
    // The image is far larger than its few codes can fill, so the decoder cannot finish before it
    // meets the bad part. In the looping stream, code 7 comes while 6 is the next free entry; the
    // 6 after it then fills entry 7 with 7 as its prefix. That fills the three-bit codes, which is
    // why the last two are four bits wide.
    GifParts big;
    big.width = 100;
    big.height = 100;
    big.globalTable = kFourColours;
    // A code that names itself as its own prefix would loop for ever: the stack stops it.
    big.stream = PackCodes({{4, 3}, {0, 3}, {7, 3}, {6, 3}, {7, 4}, {5, 4}});
    GifParts wideCodes = big;
    // Palette indices have at most eight bits, so a code size of 10 is refused.
    wideCodes.codeSize = 10;
    GifParts noTable;
    noTable.stream = TwoPixels();
    GifParts cut = big;
    cut.stream = PackCodes({{4, 3}, {1, 3}, {2, 3}});
    // The remaining codes fill one block of two bytes, and the data stops right behind it.
    cut.stream.pop_back();  // no zero-length block and no end code
    const std::vector<uint8_t> whole = Gif(big);
    const std::vector<uint8_t> cutBytes = [&] {
        std::vector<uint8_t> f = Gif(cut);
        // The trailer has to go as well: left in place, it would be read as the length of another
        // block.
        f.pop_back();
        return f;
    }();
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        StatusCode status;
    } cases[] = {
        {"a looping table overflows the stack", whole, -3},
        {"code size 10", Gif(wideCodes), -3},
        {"no colour table", Gif(noTable), -4},
        {"data ending early", cutBytes, -1},
        {"a header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 12), -1},
    };
    // Each failure must give its own status and also leave the bitmap without pixels, so that no
    // partly decoded picture gets out.
    for (const Case& c : cases) {
        CDIBitmap b;
        EXPECT_EQ(DecodeImageEx(c.data.data(), c.data.size(), kFormatGIF, 0, &b, 0), c.status) << c.what;
        EXPECT_FALSE(b.HasPixels()) << c.what;
    }
}

// Checks bytes at fixed offsets. The run-length writer puts a four-entry table of 12 bytes behind
// the 13-byte header, the GIF 89a writer a table of 768 bytes, so the next block starts at 25 or
// at 781.
TEST(GifCodec, TheWritersHeaders) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(4, 2, kDIBIndexed), 1);
    b.SetPaletteEntry(0, 10, 0, 0);
    b.SetPaletteEntry(1, 20, 0, 0);
    b.SetPaletteEntry(2, 30, 0, 0);
    for (int x = 0; x < 4; ++x) b.SetPixel8(x, 0, static_cast<uint8_t>(x % 3));
    // Copied before an index is set, so b itself stays without a transparent colour.
    CDIBitmap transparent(b);
    const std::vector<uint8_t> rle = imgtest::TakeBytes(WriteGIFRunLength(&b));
    ASSERT_GT(rle.size(), 13u + 12 + 10);
    EXPECT_EQ(std::string(rle.begin(), rle.begin() + 6), "GIF87a");
    EXPECT_EQ(rle[10], 0x80 | 1 << 4 | 1);  // a 4-entry table
    EXPECT_EQ(rle[13 + 12], 0x2C);          // no extension
    EXPECT_EQ(rle[13 + 12 + 10], 2);        // code size
    transparent.transparentIndex = 2;
    const std::vector<uint8_t> named = imgtest::TakeBytes(WriteGIFRunLength(&transparent));
    // The graphic control extension belongs to GIF 89a, so the signature changes as soon as one is
    // written.
    EXPECT_EQ(std::string(named.begin(), named.begin() + 6), "GIF89a");
    // The extension now stands at offset 25, where the image descriptor was in the opaque file.
    EXPECT_EQ(std::vector<uint8_t>(named.begin() + 25, named.begin() + 33),
              (std::vector<uint8_t>{0x21, 0xF9, 0x04, 0x01, 0, 0, 2, 0}));
    // The GIF 89a writer names a transparent index only for a bitmap that has one.
    CDIBitmap opaque(b);
    opaque.transparentIndex = -1;
    const std::vector<uint8_t> plain = imgtest::TakeBytes(WriteGIF89(&opaque));
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 6), "GIF89a");
    EXPECT_EQ(plain[13 + 768], 0x2C);
    CDIBitmap read;
    ASSERT_EQ(ReadGIF(plain.data(), plain.size(), &read), 0);
    EXPECT_EQ(read.transparentIndex, -1);
    // Compared as colours, because the palette read back need not have the size of the one
    // written.
    EXPECT_EQ(imgtest::ToRgb(read).samples, imgtest::ToRgb(opaque).samples);
    opaque.transparentIndex = 1;
    const std::vector<uint8_t> withIndex = imgtest::TakeBytes(WriteGIF89(&opaque));
    EXPECT_EQ(std::vector<uint8_t>(withIndex.begin() + 13 + 768, withIndex.begin() + 13 + 768 + 8),
              (std::vector<uint8_t>{0x21, 0xF9, 0x04, 0x01, 0, 0, 1, 0}));
    // The function gives the smallest number of bits that holds the count, so 3 colours need 2
    // bits, and 0 when eight bits are not enough.
    EXPECT_EQ(GIFBitsForColours(257), 0);
    EXPECT_EQ(GIFBitsForColours(256), 8);
    EXPECT_EQ(GIFBitsForColours(3), 2);
    EXPECT_EQ(GIFBitsForColours(2), 1);
}

// A round trip through both writers with an image that mixes short and long runs.
TEST(GifCodec, WrittenImagesReadBackThroughOurReader) {
    // Runs of every length and single pixels, through both writers.
    CDIBitmap b;
    ASSERT_EQ(b.Create(97, 61, kDIBIndexed), 1);
    // All six colours differ, so a swapped index shows up in the comparison by colour.
    for (int i = 0; i < 6; ++i) b.SetPaletteEntry(i, static_cast<uint8_t>(i * 40), static_cast<uint8_t>(200 - i * 30), 9);
    // A fixed seed gives the same image in every run, so a failure can be repeated.
    unsigned state = 12345;
    // The run left over is kept from row to row, so runs also cross row ends.
    int value = 0, left = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            if (left == 0) {
                state = state * 1103515245u + 12345u;
                value = static_cast<int>((state >> 16) % 6);
                // Rows 0 to 29 start runs of 1 to 3 pixels. Later rows start runs of 1 to 400,
                // which can cover more than four whole rows of 97.
                left = static_cast<int>((state >> 8) % (y < 30 ? 3 : 400)) + 1;
            }
            --left;
            b.SetPixel8(x, y, static_cast<uint8_t>(value));
        }
    for (int format : {kFormatGIFRunLength, kFormatGIF}) {
        // The encoder gets a copy, so b remains the reference whatever encoding does to its
        // source.
        CDIBitmap source(b);
        MemHandle h = 0;
        ASSERT_EQ(EncodeImage(&source, &h, format, 0), 0);
        const std::vector<uint8_t> bytes = imgtest::TakeBytes(h);
        CDIBitmap back;
        ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), format, &back), 0) << format;
        EXPECT_EQ(imgtest::ToRgb(back).samples, imgtest::ToRgb(b).samples) << format;
    }
}

}  // namespace
