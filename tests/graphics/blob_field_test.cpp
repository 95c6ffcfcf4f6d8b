// Blob fields: resource references and blobs, the picture fitted or cropped to the field, names
// shortened before their extension, blobs whose sizes do not add up, and pictures from and to files.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <string>
#include <vector>

#include "fields/blob_field.h"
#include "files/zwfile.h"
#include "graphics/image_codecs.h"
#include "image_test_support.h"
#include "platform/os/regular_file.h"
#include "support/test_support.h"

namespace {

// The picture has a single colour, so scaled or re-encoded copies can still be checked by red 0x33
// and blue 0xCC.
std::vector<uint8_t> MakePng(int width, int height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0xFF3366CCu);
    std::vector<uint8_t> png;
    EXPECT_EQ(EncodeImage(image, kCodecPng, 50, &png), 0);
    return png;
}

// The path the fake dialog answers with. Empty stands for a cancelled dialog.
std::string gChosenPath;
// The modes of the last two dialogs, the newest in slot 1. A value of -1 means that no dialog was
// shown.
int gDialogModes[2] = {-1, -1};
// Takes the place of the file dialog. It records the mode before it looks at the path, so
// cancelled dialogs are counted too: from {-1, -1}, opening once gives {-1, 0}.
StatusCode AnswerWithPath(ZWFile* file, int32_t mode, uint32_t, const unsigned char*) {
    gDialogModes[0] = gDialogModes[1];
    gDialogModes[1] = mode;
    if (gChosenPath.empty()) return 4110;  // cancelled
    return file->SetPathC(gChosenPath.c_str());
}

class BlobField : public ::testing::Test {
protected:
    void SetUp() override {
        InstallImageCodecs();
        // The hooks are global, so the earlier ones are kept and put back in TearDown.
        previousHooks_ = SetFileDialogHooks(FileDialogHooks{nullptr, &AnswerWithPath});
        gChosenPath.clear();
    }
    void TearDown() override {
        SetFileDialogHooks(previousHooks_);
        SetImageOps(ImageOps{});
    }
    // Init sets the rectangle and UpdateAbsoluteRects must follow it. Without attributes the field
    // cannot be edited, which the insert tests use for their locked field.
    static void Place(CBlobField* f, int width, int height, uint32_t attrs = 0) {
        f->Init(attrs, 1, RECT{0, 0, width, height});
        f->UpdateAbsoluteRects();
    }
    // Asks for the length before the data and trims to the count returned, so an empty field gives
    // an empty vector.
    static std::vector<uint8_t> DataOf(CBlobField* f) {
        std::vector<uint8_t> b(static_cast<size_t>(f->GetPictureDataLength()));
        if (!b.empty()) b.resize(static_cast<size_t>(f->GetPictureData(b.data(), static_cast<int32_t>(b.size()))));
        return b;
    }
    FileDialogHooks previousHooks_;
};

TEST_F(BlobField, EightBytesAreAResourceReferenceOtherLengthsABlob) {
    CBlobField f;
    // Four type characters are followed by the resource number, high byte first: 0x041E is 4 * 256
    // + 30 = 1054.
    const uint8_t reference[8] = {'P', 'I', 'C', 'T', 0, 0, 0x04, 0x1E};
    f.SetPictureData(reference, 8);  // no such resource here: the reference stays, nothing loads
    EXPECT_EQ(f.resType_, static_cast<int32_t>(MakeFourCC('P', 'I', 'C', 'T')));
    EXPECT_EQ(f.ResourceID(), 1054);
    EXPECT_EQ(f.Data(), 0u);
    EXPECT_EQ(f.GetPictureDataLength(), 8);
    EXPECT_EQ(DataOf(&f), std::vector<uint8_t>(reference, reference + 8));
    // The lengths on either side of 8, with the same leading bytes, show that the length alone
    // makes a reference.
    for (int32_t n : {7, 9}) {
        CBlobField b;
        const uint8_t bytes[9] = {'P', 'I', 'C', 'T', 0, 0, 0x04, 0x1E, 0};
        b.SetPictureData(bytes, n);
        EXPECT_EQ(b.resType_, 0) << n;
        EXPECT_EQ(b.ResourceID(), 0) << n;
        ASSERT_NE(b.Data(), 0u) << n;
        EXPECT_EQ(b.GetPictureDataLength(), n);
        int32_t id = 0, type = 0;
        b.GetValueProperty(&id, &type);
        EXPECT_EQ(id, 28);
        EXPECT_EQ(type, propHandle);
    }
    CBlobField empty;
    EXPECT_EQ(empty.GetPictureDataLength(), 0);
    uint8_t buffer[8];
    // Room for eight bytes is offered, but an empty field copies none.
    EXPECT_EQ(empty.GetPictureData(buffer, 8), 0);
}

TEST_F(BlobField, AWidePictureIsFittedOrCroppedAsTheFieldAsks) {
    const std::vector<uint8_t> png = MakePng(400, 300);
    struct Case {
        int w, h;
        int16_t constrain, crop;
        // Fitting keeps the proportions: 400 x 300 in 200 x 200 is halved to 200 x 150. Cropping
        // cuts without scaling, so a 200 x 400 field shows 200 x 300.
        int shownW, shownH;  // 0: drawn as it is
    } cases[] = {{200, 400, 0, 0, 0, 0},     {200, 400, 1, 0, 200, 150}, {200, 200, 0, 0, 200, 150},
                 {200, 200, 1, 0, 200, 150}, {200, 400, 0, 1, 200, 300}, {500, 500, 1, 0, 0, 0},
                 {500, 500, 0, 1, 400, 300}};
    for (const Case& c : cases) {
        CBlobField f;
        Place(&f, c.w, c.h);
        f.constrainToBounds_ = c.constrain;
        f.cropToBounds_ = c.crop;
        // On success the return value is the number of bytes given.
        ASSERT_EQ(f.SetPictureData(png.data(), static_cast<int32_t>(png.size())), static_cast<int32_t>(png.size()));
        EXPECT_EQ(f.Codec(), kCodecPng);
        // The loaded picture keeps its full size. The fitted or cropped one is held apart as the
        // display image, whose width is 0 when there is none.
        EXPECT_EQ(f.Picture().width, 400);
        EXPECT_EQ(f.DisplayImage().width, c.shownW) << c.w << "x" << c.h << " " << c.constrain << c.crop;
        EXPECT_EQ(f.DisplayImage().height, c.shownH) << c.w << "x" << c.h << " " << c.constrain << c.crop;
    }
}

TEST_F(BlobField, LongNamesKeepTheirExtension) {
    const std::string forty = std::string(35, 'n') + ".jpeg";
    ASSERT_EQ(forty.size(), 40u);
    // Names are limited to 31 bytes: ".jpeg" takes 5, which leaves 26 for the stem.
    EXPECT_EQ(ShortenBlobName(forty), std::string(26, 'n') + ".jpeg");
    // Without an extension the name is simply cut at 31.
    EXPECT_EQ(ShortenBlobName(std::string(40, 'x')), std::string(31, 'x'));
    EXPECT_EQ(ShortenBlobName("short.png"), "short.png");
    // the cut never splits a character: a whole "é" stays, a split one goes
    const std::string accented = std::string(25, 'a') + "\xC3\xA9" + std::string(10, 'b') + ".png";
    // Here 25 + 2 + 4 is exactly 31, so the two-byte character just fits.
    EXPECT_EQ(ShortenBlobName(accented), std::string(25, 'a') + "\xC3\xA9" + ".png");
    const std::string straddling = std::string(25, 'a') + "\xC3\xA9" + std::string(10, 'b') + ".jpeg";
    // The longer extension leaves 26 bytes, which would keep only half of the character. It is
    // dropped whole and the name ends up 30 bytes long.
    EXPECT_EQ(ShortenBlobName(straddling), std::string(25, 'a') + ".jpeg");
    BlobHeader h;
    h.name = forty;
    const std::vector<uint8_t> bytes = EncodeBlobHeader(h);
    ASSERT_EQ(bytes.size(), 74u);
    // A full name fills bytes 27 to 57, right up to the data size at 58.
    EXPECT_EQ(bytes[26], 31);
    EXPECT_EQ(std::string(bytes.begin() + 27, bytes.begin() + 58), std::string(26, 'n') + ".jpeg");
}

TEST_F(BlobField, BlobLayoutsWithSizesThatDoNotAddUp) {
    BlobHeader h;
    h.dataSize = 0xFFFFFFF0u;
    std::vector<uint8_t> blob = EncodeBlobHeader(h);
    // The 74 header bytes are followed by 26 bytes of content.
    blob.resize(100, 0x5A);
    // The first numbers are written into the header, total is the length passed on, and the rest
    // is the expected layout. The blob is split only when header, picture and thumbnail sizes add
    // up to the total: 74 + 16 + 10 = 100. Otherwise everything after the header counts as the
    // picture, as with 74 + 16 + 0 = 90.
    struct Case {
        const char* what;
        uint32_t dataSize, thumbnailSize;
        uint16_t headerSize;
        uint32_t total;
        bool valid;
        uint32_t pictureOffset, pictureSize, thumbnailSize2;
    } cases[] = {
        {"claims far too much", 0xFFFFFFF0u, 0, 74, 100, true, 74, 26, 0},
        {"sizes add up", 16, 10, 74, 100, true, 74, 16, 10},
        {"no thumbnail size", 16, 0, 74, 100, true, 74, 26, 0},
        {"overflowing sum", 0xFFFFFFFFu, 27, 74, 100, true, 74, 26, 0},
        {"header too small", 16, 10, 60, 100, false, 0, 0, 0},
        {"header beyond the blob", 16, 10, 120, 100, false, 0, 0, 0},
        {"cut inside the header", 0, 0, 74, 50, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = blob;
        // Numbers in the header are stored high byte first.
        b[10] = static_cast<uint8_t>(c.headerSize >> 8);
        b[11] = static_cast<uint8_t>(c.headerSize);
        for (int i = 0; i < 4; ++i) {
            // For i = 0 the shift is 24, so the highest byte goes to offset 58 and the lowest to
            // 61.
            b[58 + i] = static_cast<uint8_t>(c.dataSize >> (24 - 8 * i));
            b[62 + i] = static_cast<uint8_t>(c.thumbnailSize >> (24 - 8 * i));
        }
        // In the overflow case 0xFFFFFFFF + 27 wraps to 26 in 32 bits, and with 74 that makes
        // exactly 100. The sum must therefore be taken in a wider type, or the wrong sizes would
        // be accepted.
        const BlobLayout l = ReadBlobLayout(b.data(), c.total);
        EXPECT_EQ(l.valid, c.valid) << c.what;
        EXPECT_EQ(l.pictureOffset, c.pictureOffset) << c.what;
        EXPECT_EQ(l.pictureSize, c.pictureSize) << c.what;
        EXPECT_EQ(l.thumbnailSize, c.thumbnailSize2) << c.what;
    }
    // without the header the whole blob is the picture
    const BlobLayout plain = ReadBlobLayout(reinterpret_cast<const uint8_t*>("abcdef"), 6);
    EXPECT_TRUE(plain.valid);
    EXPECT_EQ(plain.pictureSize, 6u);
    // the field reads such a blob as header and picture and finds no thumbnail
    CBlobField f;
    f.SetPictureData(blob.data(), static_cast<int32_t>(blob.size()));
    std::vector<uint8_t> picture, thumbnail;
    ASSERT_TRUE(f.GetPictureBytes(&picture));
    // The claimed size is far larger than the blob, so the picture is the 26 bytes that are really
    // there.
    EXPECT_EQ(picture, std::vector<uint8_t>(26, 0x5A));
    EXPECT_FALSE(f.GetThumbnailBytes(&thumbnail));
    // These filler bytes are no known picture format, so nothing is decoded although the bytes can
    // be read back.
    EXPECT_EQ(f.Codec(), kCodecNone);
}

TEST_F(BlobField, InsertingAFileBuildsTheHeaderAndShowsThePicture) {
    qntest::TempDir dir;
    const std::vector<uint8_t> png = MakePng(40, 30);
    const std::string path = dir.file("chart-of-the-week.png");
    qntest::WriteFileBytes(path, std::string(png.begin(), png.end()));
    CBlobField f;
    Place(&f, 200, 200, kBoxEditable);
    // a cancelled dialog changes nothing
    f.DoCommand(kCmdInsertPicture);
    // The chosen path is still empty here, so the dialog answered with the cancel code.
    EXPECT_EQ(f.Data(), 0u);
    gChosenPath = path;
    EXPECT_EQ(f.DoCommand(kCmdInsertPicture), 1);
    EXPECT_EQ(gDialogModes[1], 0);  // an open dialog
    ASSERT_NE(f.Data(), 0u);
    const std::vector<uint8_t> blob = DataOf(&f);
    // The file is stored as it was read, with the header in front.
    ASSERT_EQ(blob.size(), 74 + png.size());
    // These ten characters mark a blob that has a header.
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 10), "QNBlob Hdr");
    EXPECT_EQ((blob[10] << 8) | blob[11], 74);
    // A file stored unchanged gets no type code, in contrast to a shrunk picture, which is encoded
    // again and has its type written here.
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 16, blob.begin() + 26), std::vector<uint8_t>(10, 0));
    EXPECT_EQ(blob[26], 21);
    EXPECT_EQ(std::string(blob.begin() + 27, blob.begin() + 48), "chart-of-the-week.png");
    // The top byte is widened to unsigned first, since shifting a promoted int by 24 could reach
    // its sign bit.
    const uint32_t dataSize = (uint32_t(blob[58]) << 24) | (blob[59] << 16) | (blob[60] << 8) | blob[61];
    EXPECT_EQ(dataSize, png.size());
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 62, blob.begin() + 66), std::vector<uint8_t>(4, 0));
    const uint32_t modified = (uint32_t(blob[70]) << 24) | (blob[71] << 16) | (blob[72] << 8) | blob[73];
    // The limit lies above the largest signed 32-bit number, so the date has to be read as
    // unsigned.
    EXPECT_GT(modified, 3000000000u);  // a date after 1999
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 74, blob.end()), png);
    EXPECT_EQ(f.Codec(), kCodecPng);
    EXPECT_EQ(f.Picture().width, 40);
    // a field that cannot be edited takes nothing in
    CBlobField locked;
    Place(&locked, 200, 200);
    // The path is still set, so a dialog would have been answered. The field stays empty because
    // it lacks the edit attribute.
    locked.DoCommand(kCmdInsertPicture);
    EXPECT_EQ(locked.Data(), 0u);
}

TEST_F(BlobField, APictureTooLargeForAConstrainedFieldIsStoredShrunk) {
    qntest::TempDir dir;
    const std::vector<uint8_t> png = MakePng(400, 300);
    gChosenPath = dir.file("big.png");
    qntest::WriteFileBytes(gChosenPath, std::string(png.begin(), png.end()));
    CBlobField f;
    Place(&f, 200, 200, kBoxEditable);
    // Must be set before the insertion, which decides then whether to shrink the picture.
    f.constrainToBounds_ = 1;
    f.DoCommand(kCmdInsertPicture);
    // Inserting shrinks the picture itself, unlike SetPictureData, which keeps the full size and
    // adds a display image.
    EXPECT_EQ(f.Picture().width, 200);
    EXPECT_EQ(f.Picture().height, 150);
    // The stored picture already fits, so no second image is needed.
    EXPECT_FALSE(f.HasDisplayImage());
    const std::vector<uint8_t> blob = DataOf(&f);
    ASSERT_GT(blob.size(), 74u);
    EXPECT_EQ(std::string(blob.begin() + 16, blob.begin() + 20), "PNGf");
    std::vector<uint8_t> picture;
    ASSERT_TRUE(f.GetPictureBytes(&picture));
    DecodedImage back;
    // Decoding the stored bytes shows that the small version was really written to the blob, and
    // not just displayed.
    ASSERT_EQ(DecodeImage(picture.data(), picture.size(), kCodecPng, &back), 0);
    EXPECT_EQ(back.width, 200);
    EXPECT_EQ(back.height, 150);
}

// The stored type of a picture follows the data-type table; a BMP is 'BMPf'.
TEST_F(BlobField, EachCodecNamesItsStoredDataType) {
    const struct {
        int codec;
        const char* type;
    } cases[] = {{kCodecRle, "GIFf"}, {kCodecGif, "GIFf"}, {kCodecPng, "PNGf"}, {kCodecBmp, "BMPf"},
                 {kCodecPict, "PICT"}, {kCodecColorIcon, "cicn"}, {kCodecJpeg, "JPEG"}};
    for (const auto& c : cases) {
        const FourCC code = ImageFormatToDataType(c.codec);
        // The first character sits in the highest byte. The array has no terminator, so the string
        // below is built with an explicit length.
        const char got[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
        EXPECT_EQ(std::string(got, 4), c.type) << c.codec;
    }
    // Codecs without a stored type give 0.
    for (int codec : {kCodecNone, kCodecPcx, kCodecDcx, 8, 11}) EXPECT_EQ(ImageFormatToDataType(codec), 0u) << codec;
}

// A BMP shrunk into a constrained field is stored as 'BMPf'; a blob written earlier with 'BMP '
// in its header still shows.
TEST_F(BlobField, ABitmapIsStoredAsBMPfAndOlderBlobsStillRead) {
    const std::vector<uint8_t> png = MakePng(80, 40);
    DecodedImage picture;
    ASSERT_EQ(DecodeImage(png.data(), png.size(), kCodecPng, &picture), 0);
    std::vector<uint8_t> bmp;
    ASSERT_EQ(EncodeImage(picture, kCodecBmp, 90, &bmp), 0);
    qntest::TempDir dir;
    gChosenPath = dir.file("wide.bmp");
    qntest::WriteFileBytes(gChosenPath, std::string(bmp.begin(), bmp.end()));
    CBlobField f;
    Place(&f, 40, 40, kBoxEditable);
    // An 80 x 40 picture in a 40 x 40 field is halved, which forces it to be encoded again and
    // given a type.
    f.constrainToBounds_ = 1;
    f.DoCommand(kCmdInsertPicture);
    EXPECT_EQ(f.Picture().width, 40);
    const std::vector<uint8_t> blob = DataOf(&f);
    ASSERT_GT(blob.size(), 74u);
    EXPECT_EQ(std::string(blob.begin() + 16, blob.begin() + 20), "BMPf");

    for (const char* type : {"BMP ", "BMPf"}) {
        BlobHeader h;
        h.type = MakeFourCC(type[0], type[1], type[2], type[3]);
        h.name = "old.bmp";
        // The size must match the bytes appended below, so that header and picture add up to the
        // whole blob.
        h.dataSize = static_cast<uint32_t>(bmp.size());
        std::vector<uint8_t> old = EncodeBlobHeader(h);
        old.insert(old.end(), bmp.begin(), bmp.end());
        CBlobField g;
        Place(&g, 100, 100);
        ASSERT_EQ(g.SetPictureData(old.data(), static_cast<int32_t>(old.size())), static_cast<int32_t>(old.size()));
        // Both spellings of the type lead to the same codec and the same full-size picture.
        EXPECT_EQ(g.Codec(), kCodecBmp) << type;
        EXPECT_EQ(g.Picture().width, 80) << type;
        EXPECT_EQ(g.Picture().height, 40) << type;
    }
}

TEST_F(BlobField, SavingWritesThePictureBytesOverTheChosenFile) {
    qntest::TempDir dir;
    const std::vector<uint8_t> png = MakePng(20, 10);
    BlobHeader h;
    h.name = "p.png";
    h.dataSize = static_cast<uint32_t>(png.size());
    std::vector<uint8_t> blob = EncodeBlobHeader(h);
    blob.insert(blob.end(), png.begin(), png.end());
    CBlobField f;
    Place(&f, 100, 100);
    f.SetPictureData(blob.data(), static_cast<int32_t>(blob.size()));
    ASSERT_EQ(f.Codec(), kCodecPng);
    gChosenPath = dir.file("out.png");
    // The file exists already with other content, so the test covers replacing it and not just
    // creating it.
    qntest::WriteFileBytes(gChosenPath, "an older file");
    EXPECT_EQ(f.DoCommand(kCmdSavePicture), 1);
    EXPECT_EQ(gDialogModes[1], 1);  // a save dialog
    // The saved file holds the picture bytes alone, without the blob header.
    EXPECT_EQ(qntest::ReadFileBytes(gChosenPath), std::string(png.begin(), png.end()));
    // No temporary file may be left beside the target once the save is done.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(IsSiblingTempName(entry.path().filename().string())) << entry.path();
    // without a picture nothing is asked or written
    CBlobField none;
    // Reset so that a dialog shown for the empty field would be noticed.
    gDialogModes[1] = -1;
    none.DoCommand(kCmdSavePicture);
    EXPECT_EQ(gDialogModes[1], -1);
}

TEST_F(BlobField, EveryFormatShowsLikeThePng) {
    const std::vector<uint8_t> png = MakePng(60, 40);
    DecodedImage picture;
    ASSERT_EQ(DecodeImage(png.data(), png.size(), kCodecPng, &picture), 0);
    for (int codec : {kCodecJpeg, kCodecGif, kCodecBmp, kCodecPcx}) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeImage(picture, codec, 90, &bytes), 0) << codec;
        // The format is found from the bytes alone, as no name or type is passed.
        EXPECT_EQ(DetectImageFormat(bytes.data(), bytes.size()), codec);
        CBlobField f;
        Place(&f, 30, 30);
        f.constrainToBounds_ = 1;
        ASSERT_EQ(f.SetPictureData(bytes.data(), static_cast<int32_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()))
            << codec;
        EXPECT_EQ(f.Codec(), codec);
        EXPECT_EQ(f.Picture().width, 60);
        EXPECT_EQ(f.Picture().height, 40);
        // The 60 x 40 picture is halved to fit 30 x 30.
        EXPECT_EQ(f.DisplayImage().width, 30) << codec;
        // The colour survives (JPEG within its loss).
        const uint32_t p = f.Picture().pixels[20 * 60 + 30];
        // The pixel is taken from the middle of the picture, at row 20 and column 30. The margin
        // of 4 allows for JPEG rounding.
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x33, 4) << codec;
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xCC, 4) << codec;
    }
}

TEST_F(BlobField, APictPictureShows) {
    if (!imgtest::Have("ppmtopict")) GTEST_SKIP() << "netpbm missing";
    qntest::TempDir dir;
    imgtest::Pnm source = imgtest::RandomPpm(40, 20, 7, 4);
    // Red and blue are fixed in every pixel while green stays random, so the picture varies but
    // two channels can be checked anywhere.
    for (size_t i = 0; i < source.samples.size(); i += 3) source.samples[i] = 0x33, source.samples[i + 2] = 0xCC;
    qntest::WriteFileBytes(dir.file("p.ppm"), imgtest::PpmBytes(source));
    ASSERT_TRUE(imgtest::Run("ppmtopict " + dir.file("p.ppm") + " > " + dir.file("p.pict") + " 2>/dev/null"));
    const std::vector<uint8_t> bytes = imgtest::Bytes(qntest::ReadFileBytes(dir.file("p.pict")));
    EXPECT_EQ(DetectImageFormat(bytes.data(), bytes.size()), kCodecPict);
    CBlobField f;
    Place(&f, 20, 20);
    f.constrainToBounds_ = 1;
    ASSERT_EQ(f.SetPictureData(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(f.Codec(), kCodecPict);
    EXPECT_EQ(f.Picture().width, 40);
    EXPECT_EQ(f.DisplayImage().width, 20);
    EXPECT_EQ(f.DisplayImage().height, 10);
    const uint32_t p = f.Picture().pixels[5 * 40 + 7];
    // No margin is needed here, because these two channels must come through unchanged.
    EXPECT_EQ((p >> 16) & 0xFF, 0x33u);
    EXPECT_EQ(p & 0xFF, 0xCCu);
}

TEST_F(BlobField, ACutJpegLoadsNothingAndKeepsItsBytes) {
    CBlobField f;
    Place(&f, 100, 100);
    DecodedImage image;
    image.width = image.height = 16;
    image.pixels.assign(256, 0xFF808080u);
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeImage(image, kCodecJpeg, 50, &jpeg), 0);
    ASSERT_GT(jpeg.size(), 100u);
    // Half the file keeps the opening bytes, so the format is still recognised while decoding
    // fails.
    jpeg.resize(jpeg.size() / 2);
    EXPECT_EQ(DetectImageFormat(jpeg.data(), jpeg.size()), kCodecJpeg);
    // A picture that cannot be decoded is reported as -1, but its bytes are stored all the same.
    EXPECT_EQ(f.SetPictureData(jpeg.data(), static_cast<int32_t>(jpeg.size())), -1);
    EXPECT_EQ(f.Codec(), kCodecNone);
    EXPECT_NE(f.Data(), 0u);  // the bytes are kept
    EXPECT_EQ(f.GetPictureDataLength(), static_cast<int32_t>(jpeg.size()));
    // Formats without a writer say so.
    std::vector<uint8_t> out;
    // Having a codec number does not mean that the format can be written.
    EXPECT_EQ(EncodeImage(image, kCodecDcx, 50, &out), kErrNoEncoder);
    EXPECT_EQ(EncodeImage(image, kCodecPict, 50, &out), kErrNoEncoder);
    // a damaged PNG decodes to nothing
    std::vector<uint8_t> png = MakePng(8, 8);
    png.resize(png.size() / 2);
    // The field still holds the cut JPEG, so this also covers a failed load on top of another.
    EXPECT_EQ(f.SetPictureData(png.data(), static_cast<int32_t>(png.size())), -1);
    EXPECT_EQ(f.Codec(), kCodecNone);
}

}  // namespace
