// The codec dispatch: format detection from the first bytes, the dispatch's statuses, the tables of
// data types and extensions, conversions between formats, and the data types' display names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/resources/module_res_file.h"
#include "graphics/codecs/bmp_pcx.h"
#include "graphics/image_dispatch.h"
#include "image_test_support.h"
#include "runtime/resource_hooks.h"
#include "windows/window_utils.h"

namespace {

using namespace qnimg;

// Checks how picture data is recognised, decoded, encoded and converted through the shared entry
// points. Small byte arrays built by hand drive detection and the refusals, while whole pictures
// go through encoding and back. A refused call must leave the caller's bitmap or handle alone,
// which the tests prove by setting a known value first. Resource hooks and the tick counter are
// global, so the tests that use them set them up themselves.
std::vector<uint8_t> Of(std::initializer_list<int> bytes) {
    std::vector<uint8_t> v;
    for (int b : bytes) v.push_back(static_cast<uint8_t>(b));
    return v;
}

// Leaves out the closing zero, so the length given to detection is exactly that of the visible
// text.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

TEST(ImageDispatch, DetectionByTheFirstBytes) {
    std::vector<uint8_t> pict(40, 0);
    pict[10] = 0x00;
    pict[11] = 0x11;
    pict.back() = 0xFF;
    std::vector<uint8_t> pcxLike = Of({0x0A, 5, 1, 8});
    // A PICT file has 512 bytes ahead of the picture, so the version at offset 10 of the picture
    // lands at 522.
    std::vector<uint8_t> pictInFile(600, 0);
    pictInFile[522] = 0x11;
    pictInFile.back() = 0xFF;
    std::vector<uint8_t> exif = Of({0xFF, 0xD8, 0xFF, 0xE1, 0x12, 0x34, 'E', 'x', 'i', 'f', 0, 0});
    std::vector<uint8_t> jfif = Of({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
    std::vector<uint8_t> jfif9(jfif.begin(), jfif.begin() + 9);
    // The hint matters in two ways. With hint 1, GIF data is reported as 1 instead of 2. When no
    // signature fits, the hint itself comes back, as 9 does for plain text, except that hint 1
    // gives 0.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int hint, format;
    } cases[] = {
        {"GIF89a, hint 0", Text("GIF89a"), 0, 2},
        {"GIF89a, hint 1", Text("GIF89a"), 1, 1},
        {"GI is no GIF", Text("GI"), 0, 0},
        {"BM of two bytes", Text("BM"), 0, 4},
        {"nine JFIF bytes", jfif9, 3, 3},
        {"ten JFIF bytes", jfif, 0, 9},
        {"Exif", exif, 0, 9},
        {"DCX magic", Of({0xB1, 0x68, 0xDE, 0x3A}), 0, 10},
        {"PNG signature", Of({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), 0, 3},
        {"PICT, version 2 marker", pict, 0, 5},
        {"PICT behind a file header", pictInFile, 0, 5},
        {"0x0A that is not PICT", pcxLike, 0, 6},
        {"unknown, hint 9", Text("hello there"), 9, 9},
        {"unknown, hint 1", Text("hello there"), 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectImageFormat(c.data.data(), c.data.size(), nullptr, c.hint, 0), c.format) << c.what;
    }
    // Null data gives -1, which keeps it apart from 0 for data that was read but not recognised.
    EXPECT_EQ(DetectImageFormat(nullptr, 10, nullptr, 9, 0), -1);
    // The PICT probe gives the frame (top, left, bottom, right, big-endian) as width and height.
    pict[4] = 0;
    // The frame is now left 5, top 0, right 35, bottom 25, so the width is 35 - 5 = 30 and the
    // height 25 - 0 = 25.
    pict[5] = 5;    // left 5
    pict[7] = 25;   // bottom 25
    pict[9] = 35;   // right 35
    ImageInfo frame;
    ASSERT_EQ(DetectImageFormat(pict.data(), pict.size(), &frame, 0, 0), 5);
    EXPECT_EQ(frame.width, 30);
    EXPECT_EQ(frame.height, 25);
    // A PICT whose last byte is not 0xFF is not one.
    pict.back() = 0;
    EXPECT_NE(DetectImageFormat(pict.data(), pict.size(), nullptr, 0, 0), 5);
    // A bare bitmap header (no "BM") is a BMP.
    std::vector<uint8_t> bare(60, 0);
    // The first field of the header is its own size, 40. Without the 14-byte file header the width
    // is at offset 4, the height at 8 and the bits per pixel at 14.
    bare[0] = 40;
    bare[4] = 2;   // width 2
    bare[8] = 1;   // height 1
    bare[14] = 24;
    EXPECT_EQ(DetectImageFormat(bare.data(), bare.size(), nullptr, 0, 0), 4);
    // Info is zeroed and filled by the format's probe.
    ImageInfo info;
    // A leftover value that must not survive: the probe replaces it with 2, and the failed
    // detection at the end resets the field to 0.
    info.width = 99;
    EXPECT_EQ(DetectImageFormat(bare.data(), bare.size(), &info, 0, 0), 4);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 1);
    EXPECT_EQ(info.pages, 1);
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call.
    EXPECT_EQ(DetectImageFormat(Text("hello").data(), 5, &info, 0, 0), 0);
    EXPECT_EQ(info.width, 0);
}

TEST(ImageDispatch, StatusesOfTheDispatch) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(2, 2, kDIBRGBA), 1);
    // A made-up handle value, there to show that a refused encode does not write to the output.
    MemHandle h = 12345;
    EXPECT_EQ(EncodeImage(&b, &h, 5, 0), kImgNotWritable);
    EXPECT_EQ(EncodeImage(&b, &h, 10, 0), kImgNotWritable);
    EXPECT_EQ(h, 12345u);  // untouched
    const uint8_t some[4] = {1, 2, 3, 4};
    // 11 is one past the highest format number, 10.
    EXPECT_EQ(DecodeImageEx(some, 4, 11, 0, &b, 0), kImgBadFormat);
    EXPECT_EQ(DecodeImageEx(nullptr, 4, 3, 0, &b, 0), kImgNoData);
    // A failed read leaves the bitmap as it was.
    uint8_t* before = b.pixels;
    EXPECT_NE(DecodeImageEx(some, 4, kFormatBMP, 0, &b, 0), 0);
    EXPECT_EQ(b.pixels, before);
    EXPECT_EQ(b.kind, kDIBRGBA);
    // Pictures and icons are drawn, not decoded, here.
    EXPECT_EQ(DecodeImageEx(some, 4, kFormatPICT, 0, &b, 0), kImgBadImage);
}

TEST(ImageDispatch, FormatsDataTypesAndExtensions) {
    struct Name {
        const char* name;
        int format;
    } names[] = {{"A.JPEG", 9}, {"a.gif.bak", 0}, {".gif", 0}, {"x.Gif", 2}, {"p.pcx", 6},
                 {"s.rle", 1},  {"d.DCX", 10},    {"b.bmp", 4}, {"jpg", 0},   {"q.pct", 5}};
    // The last extension decides, whatever its case, so "a.gif.bak" is unknown. Something must
    // stand before the dot and there must be a dot, so ".gif" and "jpg" give 0.
    for (const Name& n : names) EXPECT_EQ(ImageFormatFromFileName(n.name), n.format) << n.name;
    // The type code gives format 1, while the extension ".gif" above gives 2; the two tables are
    // not interchangeable.
    EXPECT_EQ(DataTypeCodeToImageFormat(MakeFourCC("GIFf")), 1);
    EXPECT_EQ(DataTypeCodeToImageFormat(MakeFourCC("cicn")), 0);
    EXPECT_EQ(DataTypeCodeToImageFormat(MakeFourCC("JPEG")), 9);
    EXPECT_EQ(DataTypeCodeToImageFormat(MakeFourCC("zzzz")), 0);
    EXPECT_EQ(ImageFormatToDataType(2), 23);
    EXPECT_EQ(ImageFormatToDataType(7), 8);
    // Format 6, PCX, has no data type of its own. Its number is 0, and format 10 likewise gets the
    // code "NULL".
    EXPECT_EQ(ImageFormatToDataType(6), 0);
    EXPECT_EQ(ImageFormatToDataTypeCode(4), MakeFourCC("BMPf"));
    EXPECT_EQ(ImageFormatToDataTypeCode(10), MakeFourCC("NULL"));
    EXPECT_STREQ(ImageFormatExtension(9), ".jpg");
    EXPECT_STREQ(ImageFormatExtension(7), "");
    EXPECT_EQ(DataTypeCode(41), MakeFourCC("ut16"));
    EXPECT_EQ(DataTypeCode(42), MakeFourCC("NULL"));
}

TEST(ImageDispatch, ConvertingAColourPngKeepsOrReducesItsKind) {
    CDIBitmap colour;
    ASSERT_EQ(colour.Create(30, 10, kDIBRGBA), 1);
    // Red takes 30 values and green 10, which makes 300 different colours. That is more than a
    // palette of 256 can hold, so the 8-bit BMP below needs a real reduction.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            colour.SetPixelRGBA(x, y, static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 25), 7, 255);
    MemHandle png = 0;
    ASSERT_EQ(EncodeImage(&colour, &png, kFormatPNG, 0), 0);
    ASSERT_NE(png, 0u);
    MemHandle bmp = 0, jpeg = 0;
    ImageInfo info;
    ASSERT_EQ(ConvertImageHandle(png, kFormatPNG, &bmp, kFormatBMP, &info, 0), 0);
    const std::vector<uint8_t> bmpBytes = imgtest::TakeBytes(bmp);
    ASSERT_GT(bmpBytes.size(), 54u);
    // Offset 28 is the low byte of the bit depth: 14 bytes of file header plus 14 into the info
    // header.
    EXPECT_EQ(bmpBytes[28], 8);  // bits per pixel
    EXPECT_EQ(info.width, 30);
    EXPECT_GT(info.colours, 16);
    EXPECT_EQ(info.pages, 1);
    ASSERT_EQ(ConvertImageHandle(png, kFormatPNG, &jpeg, kFormatJPEG, &info, 90), 0);
    const std::vector<uint8_t> jpegBytes = imgtest::TakeBytes(jpeg);
    CDIBitmap back;
    ASSERT_EQ(DecodeImage(jpegBytes.data(), jpegBytes.size(), kFormatJPEG, &back), 0);
    EXPECT_EQ(back.kind, kDIBRGBA);
    // A JPEG has no palette, so the colour count is 0 here, where the BMP reported more than 16.
    EXPECT_EQ(info.colours, 0);
    MemHandle none = 0;
    EXPECT_EQ(ConvertImageHandle(png, kFormatPNG, &none, kFormatPICT, nullptr, 0), kImgNotWritable);
    // The conversions read from this handle without using it up, so one PNG serves all three and
    // is freed here.
    FreeHandle(&png);
}

TEST(ImageDispatch, DataTypeNamesFromTheProgramsStrings) {
    // The hooks are global. The earlier set is saved so that it can be put back once the program's
    // own strings have been read.
    const ResourceHooks saved = GetResourceHooks();
    InstallModuleResourceHooks();
    struct Item {
        int n;
        const char* name;
    } items[] = {{1, "File"},
                 {4, "Quillane Server Object"},
                 {10, "Windows Bitmap Image"},
                 {23, "Compressed GIF  Image"},
                 {24, "Compressed PNG Image"},
                 {28, "JPEG Image"},
                 {41, "Plain Unicode Text"}};
    for (const Item& i : items) {
        std::string name;
        EXPECT_TRUE(GetStandardMessage(i.n, &name, 255)) << i.n;
        // The names are compared character for character, so the two spaces in the name of type 23
        // count.
        EXPECT_EQ(name, i.name) << i.n;
    }
    int count = 0;
    for (int n = 1; n <= 41; ++n) {
        std::string name;
        if (GetStandardMessage(n, &name, 255) && !name.empty()) ++count;
    }
    EXPECT_EQ(count, 41);
    SetResourceHooks(saved);
}

int32_t gTicks = 0;
// The callback is a plain function pointer and cannot carry state, so the count lives in a global.
// Starting from 0, the first call returns 0 and lets the read go on, and the second returns 1 and
// stops it.
int32_t CancelOnSecondTick(int32_t) { return ++gTicks >= 2; }

TEST(ImageDispatch, ACancelledReadLeavesTheBitmapAsItWas) {
    // A 24-bit BMP of 2 x 600 pixels: the second progress call (after row 500) cancels.
    std::vector<uint8_t> bmp(54 + 8 * 600, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutLE32(bmp.data() + 10, 54);
    PutLE32(bmp.data() + 14, 40);
    PutLE32(bmp.data() + 18, 2);
    PutLE32(bmp.data() + 22, 600);
    PutLE16(bmp.data() + 26, 1);
    PutLE16(bmp.data() + 28, 24);
    CDIBitmap b;
    ASSERT_EQ(b.Create(3, 3, kDIBIndexed), 1);
    // With a step of 250 rows the calls come after rows 250 and 500, so a picture of 600 rows is
    // long enough for the second one.
    b.SetProgressProc(&CancelOnSecondTick, 7, 250);
    uint8_t* before = b.pixels;
    gTicks = 0;
    EXPECT_EQ(DecodeImage(bmp.data(), bmp.size(), kFormatBMP, &b), kImgBadImage);
    // Exactly 2 means that the read stopped at the cancelling call and did not ask again.
    EXPECT_EQ(gTicks, 2);
    EXPECT_EQ(b.pixels, before);
    EXPECT_EQ(b.width, 3);
    // Starting at -100, the few calls for 600 rows cannot bring the count to 2, so the same
    // callback now lets the read finish.
    gTicks = -100;
    ASSERT_EQ(DecodeImage(bmp.data(), bmp.size(), kFormatBMP, &b), 0);
    EXPECT_EQ(b.height, 600);
    EXPECT_EQ(b.progressProc, &CancelOnSecondTick);  // the settings stay with the bitmap
}

}  // namespace
