// Picture fields' thumbnails (a JPEG of the field's picture size stored after the picture) and
// their viewer window (the picture, or with Shift the thumbnail).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fields/blob_field.h"
#include "files/resources/resource_chain.h"
#include "files/zwfile.h"
#include "graphics/clipboard_picture.h"
#include "graphics/image_codecs.h"
#include "graphics/image_viewer.h"
#include "graphics/picture.h"
#include "image_test_support.h"
#include "picture_hooks_reset.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/wind.h"
#include "windows/window_utils.h"
#include "windows_fixture.h"

namespace {

// A w x h JPEG of a gradient (which does not shrink to nothing).
std::vector<uint8_t> MakeJpeg(int width, int height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    // The width is widened to size_t before multiplying, so the pixel count is not computed in
    // int.
    image.pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[size_t(y) * width + x] = 0xFF000000u | (uint32_t(x * 255 / width) << 16) | uint32_t(y * 255 / height);
    std::vector<uint8_t> jpeg;
    EXPECT_EQ(EncodeImage(image, kCodecJpeg, 90, &jpeg), 0);
    return jpeg;
}

// Held at file scope because AnswerWithPath goes in as a plain function pointer and cannot reach
// the fixture's path_. SetUp fills it before a test body runs.
std::string gChosenPath;
// Answers the file dialog without showing one: the chosen path goes straight into the caller's
// ZWFile. An empty path gives status 4110 and leaves the file untouched.
StatusCode AnswerWithPath(ZWFile* file, int32_t, uint32_t, const unsigned char*) {
    if (gChosenPath.empty()) return 4110;
    return file->SetPathC(gChosenPath.c_str());
}

// Reads four bytes, most significant first: 0, 0, 1, 0x2C give 300. There is no bounds check, so
// callers first assert that the blob is longer than its 74-byte header.
uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Each test gets a running application, a 400 x 300 JPEG on disk and an editable field without a
// picture. The insert command reaches that JPEG through the file dialog hook, so no user input is
// needed.
class BlobThumbnail : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        qnwtest::WindowsTest::SetUp();
        InstallImageCodecs();
        InstallPictureHooks();
        // The earlier hooks are kept so that TearDown can put them back for later tests.
        previousHooks_ = SetFileDialogHooks(FileDialogHooks{nullptr, &AnswerWithPath});
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(false), 0);
        // Same 4 to 3 shape as the 200 x 150 field below but twice its width, so an image's width
        // tells the picture (400) from its thumbnail (at most 200).
        const std::vector<uint8_t> jpeg = MakeJpeg(400, 300);
        path_ = dir_.file("photo.jpg");
        qntest::WriteFileBytes(path_, std::string(jpeg.begin(), jpeg.end()));
        gChosenPath = path_;
        field_.Init(kBoxEditable, 1, RECT{0, 0, 200, 150});
        field_.UpdateAbsoluteRects();
    }
    // Order matters: clearing the picture closes an open viewer, and Settle lets that finish while
    // the application still exists. The hooks and the base fixture go last.
    void TearDown() override {
        field_.ClearPicture();
        Settle();
        delete app_;
        SetFileDialogHooks(previousHooks_);
        SetImageOps(ImageOps{});
        RemovePictureHooks();
        qnwtest::WindowsTest::TearDown();
    }
    // Pumps messages and drains events in turn, since handling one kind can give rise to the
    // other. Five rounds bound the wait. Window changes are checked after this has run.
    void Settle() {
        for (int i = 0; i < 5; ++i) {
            qnui::PumpMessages();
            DrainEventQueue();
        }
    }
    // The buffer is sized from the announced length, then cut to the count actually copied, so
    // size checks see real bytes.
    std::vector<uint8_t> Blob() {
        std::vector<uint8_t> b(size_t(field_.GetPictureDataLength()));
        b.resize(size_t(field_.GetPictureData(b.data(), int32_t(b.size()))));
        return b;
    }
    // Null both when no viewer is open and when its first pane is of another type, so tests assert
    // on it before using the image.
    CImageViewerPane* ViewerPane() {
        CWind* viewer = field_.Viewer();
        return viewer ? dynamic_cast<CImageViewerPane*>(viewer->FirstPane()) : nullptr;
    }

    qntest::TempDir dir_;
    std::string path_;
    FileDialogHooks previousHooks_;
    CFrameApplication* app_ = nullptr;
    CBlobField field_;
};

TEST_F(BlobThumbnail, InsertingAJpegStoresAThumbnailAfterThePicture) {
    ASSERT_EQ(field_.DoCommand(kCmdInsertPicture), 1);
    const std::vector<uint8_t> blob = Blob();
    ASSERT_GT(blob.size(), 74u);
    // The header holds its own length at byte 10 (two bytes), the picture length at 58 and the
    // thumbnail length at 62. The thumbnail therefore starts at g + l and the blob ends at g + l +
    // t.
    const uint32_t g = (uint32_t(blob[10]) << 8) | blob[11], l = BE32(blob, 58), t = BE32(blob, 62);
    EXPECT_EQ(g, 74u);
    EXPECT_GT(t, 0u);
    EXPECT_EQ(g + l + t, blob.size());
    // the thumbnail is resource "JPEG" 32765 of the image after the picture
    int32_t length = 0;
    const uint8_t* jpeg = FindForkImageResource(blob.data() + g + l, int32_t(t), MakeFourCC('J', 'P', 'E', 'G'), 32765,
                                                &length);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_GT(length, 0);
    EXPECT_LE(length, 1500);
    std::vector<uint8_t> viaField;
    ASSERT_TRUE(field_.GetThumbnailBytes(&viaField));
    EXPECT_EQ(viaField, std::vector<uint8_t>(jpeg, jpeg + length));
    // Decoding with an outside tool is an extra check; where djpeg is absent the rest of the test
    // still runs.
    if (imgtest::Have("djpeg")) {
        qntest::WriteFileBytes(dir_.file("t.jpg"), std::string(viaField.begin(), viaField.end()));
        ASSERT_TRUE(imgtest::Run("djpeg " + dir_.file("t.jpg") + " > " + dir_.file("t.ppm") + " 2>/dev/null"));
        const imgtest::Pnm pnm = imgtest::ParsePnm(qntest::ReadFileBytes(dir_.file("t.ppm")));
        EXPECT_GT(pnm.width, 0);
        EXPECT_LE(pnm.width, 200);
        // the field's proportions: 4 to 3
        EXPECT_NEAR(double(pnm.width) / pnm.height, 200.0 / 150.0, 0.1);
    }
    // inserting again keeps one thumbnail
    ASSERT_EQ(field_.DoCommand(kCmdInsertPicture), 1);
    // Bytes left over from the first insertion would make the blob longer than its header's
    // lengths add up to.
    const std::vector<uint8_t> again = Blob();
    EXPECT_EQ(74 + BE32(again, 58) + BE32(again, 62), again.size());
}

TEST_F(BlobThumbnail, APastedPictureGetsAThumbnailAfterItsUnchangedBytes) {
    InstallClipboardPictureHooks();
    const std::vector<uint8_t> jpeg = MakeJpeg(240, 180);
    // Offers a single target, image/jpeg, and refuses to render others, so the paste has to take
    // the JPEG bytes themselves.
    struct JpegOffer : qnui::ClipboardOffer {
        std::string bytes;
        std::vector<std::string> Targets() override { return {"image/jpeg"}; }
        bool Render(const std::string& target, std::string* out) override {
            if (target != "image/jpeg") return false;
            *out = bytes;
            return true;
        }
    };
    auto offer = std::make_shared<JpegOffer>();
    offer->bytes.assign(jpeg.begin(), jpeg.end());
    qnui::SetClipboardOffer(offer);
    ASSERT_EQ(field_.DoCommand(kCmdPastePicture), 1);
    qnui::SetClipboardOffer(nullptr);
    SetBlobClipboardHooks(BlobClipboardHooks{});
    const std::vector<uint8_t> blob = Blob();
    ASSERT_GT(blob.size(), 74u);
    EXPECT_EQ(std::string(blob.begin() + 16, blob.begin() + 20), "JPEG");
    const uint32_t l = BE32(blob, 58), t = BE32(blob, 62);
    EXPECT_EQ(l, jpeg.size());
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), blob.begin() + 74));
    EXPECT_GT(t, 0u);
    EXPECT_EQ(74 + l + t, blob.size());
    std::vector<uint8_t> thumbnail;
    EXPECT_TRUE(field_.GetThumbnailBytes(&thumbnail));
    EXPECT_FALSE(thumbnail.empty());
}

TEST_F(BlobThumbnail, WithoutAMakerThePictureStaysWithoutThumbnail) {
    // Empty hooks replace those SetUp installed. Insertion must still succeed, with a thumbnail
    // length of 0 and the blob ending right after the picture.
    SetBlobPictureHooks(BlobPictureHooks{});
    ASSERT_EQ(field_.DoCommand(kCmdInsertPicture), 1);
    const std::vector<uint8_t> blob = Blob();
    EXPECT_EQ(BE32(blob, 62), 0u);
    EXPECT_EQ(74 + BE32(blob, 58), blob.size());
    EXPECT_EQ(field_.Picture().width, 400);
}

TEST_F(BlobThumbnail, DoubleClickOpensTheViewerAndClearingClosesIt) {
    ASSERT_EQ(field_.DoCommand(kCmdInsertPicture), 1);
    EXPECT_EQ(field_.MouseDownAt(10, 10), 1);
    Settle();
    CWind* viewer = field_.Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->WhichView(), 101);
    ASSERT_NE(ViewerPane(), nullptr);
    ASSERT_NE(ViewerPane()->GetImage(), nullptr);
    EXPECT_EQ(ViewerPane()->GetImage()->Width(), 400);
    // a second double click brings the same window forward
    EXPECT_EQ(field_.MouseDownAt(10, 10), 1);
    EXPECT_EQ(field_.Viewer(), viewer);
    // a new picture shows in the open viewer
    const std::vector<uint8_t> other = MakeJpeg(64, 32);
    // These are bare JPEG bytes without the 74-byte header. The viewer is checked with no Settle
    // in between, so the change must reach it during this call.
    ASSERT_EQ(field_.SetPictureData(other.data(), int32_t(other.size())), int32_t(other.size()));
    EXPECT_EQ(ViewerPane()->GetImage()->Width(), 64);
    field_.ClearPicture();
    Settle();
    EXPECT_EQ(field_.Viewer(), nullptr);
    // The old pointer serves just as a value to look up here; the window is gone and must not be
    // dereferenced.
    EXPECT_FALSE(IsWindowAlive(viewer));
    EXPECT_EQ(field_.MouseDownAt(10, 10), 0);  // nothing loaded: no viewer
}

TEST_F(BlobThumbnail, ShiftShowsTheThumbnail) {
    ASSERT_EQ(field_.DoCommand(kCmdInsertPicture), 1);
    // Asks for the thumbnail directly, without simulating the Shift key. Success is 0 here,
    // whereas DoCommand reports 1.
    ASSERT_EQ(field_.OpenViewer(true), 0);
    Settle();
    ASSERT_NE(ViewerPane(), nullptr);
    EXPECT_LE(ViewerPane()->GetImage()->Width(), 200);
    // the image hands itself out as a bare DIB
    MemHandle dib = 0;
    ASSERT_EQ(ViewerPane()->GetImage()->EncodeAsDIB(&dib), 0);
    const std::vector<uint8_t> bytes = imgtest::TakeBytes(dib);
    ASSERT_GT(bytes.size(), 40u);
    // A bare DIB starts with its info header, whose first little-endian field is its own size, 40.
    // A BMP file would start with 'B' (66) instead.
    EXPECT_EQ(bytes[0], 40);
}

}  // namespace
